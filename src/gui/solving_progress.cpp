#include "gui/solving_progress.h"
#include "gui/queued_hand_over.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands_threads.h"
#include "gui/solving_state.h"
#include "gui/tray.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "heuristics/special_heuristic_names.h"
#include "platform/global_objects.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/ticks.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "problem/position_analysis.h"
#include "problem/solve_problem.h"
#include "problem/text_utils.h"
#include "search/search_context.h"
#include "solver/solve_status.h"

#include <pthread.h>

std::atomic<int16_t> g_nSelectedProgressLine{-1};
std::atomic<uint16_t> g_nSelectedLineThreadId{0};
std::atomic<uint8_t> g_bClockRunning{0};
std::atomic<int32_t> g_nRunningTasks{0};
std::atomic<int32_t> g_nPausedTasks{0};
std::atomic<uint32_t> g_nBusyIconFrame{0};

namespace {

// Per-problem line numbers, found moves and found-so-far texts; taken after
// the panel's status lock, never before it.
std::mutex g_csProgressMaps;
std::map<int32_t, std::map<uint64_t, int16_t>> g_mapProgressLines;
std::map<int32_t, TMoveSet> g_mapFoundMoves;
std::map<int32_t, std::wstring> g_mapFoundText;
std::atomic<uint64_t> g_nLastProgressTick{0};

// Seconds of solving per problem, counted by the problem's clock timer.
std::mutex g_csProblemClock;
std::map<int32_t, int32_t> g_mapProblemClock;
// The problems whose clock timer is to run, under g_csProblemClock: solver
// threads switch a clock and the window's thread starts or kills its timer
// after the fact, so the timer follows the last switch whatever the order.
std::set<int32_t> g_clockTimersOn;
// The window's thread only: the clock timer of each problem (id = number).
std::map<int32_t, QPointer<QTimer>> g_clockTimers;

std::mutex g_csBusyCount;
std::atomic<int> g_nLargeIcon{300};
std::atomic<int> g_nSmallIcon{301};
std::atomic<bool> g_bBusyAnimating{false};
// What the notification-area icon shows while there is one.
std::atomic<int> g_nTrayIcon{301};

QPointer<TMainWindow> g_pWindow;
QPointer<QTimer> g_pBusyTimer;

const QColor kPanelColour(255, 255, 255);
const QColor kClockText(0, 0, 0);
const QColor kSquareHighlight(34, 204, 34);

bool IsQtGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs `task` on the window's thread (at once when called there); nothing
// without a window.
template <class F>
void OnWindowThread(F task) {
    TMainWindow* window = g_pWindow.data();
    if (!window) return;
    if (IsQtGuiThread())
        task(window);
    else
        // Through the task receiver: the window's event filters would read
        // the event before the hand-over mark. A window gone by then is skipped.
        PostQueuedTask(GuiThreadTaskReceiver(), [task, target = QPointer<TMainWindow>(window)] {
            if (target) task(target.data());
        });
}

int32_t CurrentNumber() { return g_nCurrentProblemNumber.load(); }

QImage IconImage(int id, int size) {
    QImage image = ProgramIconImage(size);
    if (id == 300 || id == 301) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal r = size / 2.0;
    if (id == 303) {
        // Paused: two bars.
        painter.setBrush(QColor(200, 120, 0));
        painter.drawRect(QRectF(r * 0.55, r * 0.5, r * 0.3, r));
        painter.drawRect(QRectF(r * 1.15, r * 0.5, r * 0.3, r));
    } else if (id == 302) {
        painter.setBrush(QColor(200, 0, 0));
        painter.drawEllipse(QPointF(r, r), r * 0.35, r * 0.35);
    } else if (id >= 311 && id <= 318) {
        // A dot running round the edge.
        const double angle = (id - 311) * 3.14159265358979 / 4;
        painter.setBrush(QColor(200, 0, 0));
        painter.drawEllipse(QPointF(r + r * 0.65 * std::cos(angle), r - r * 0.65 * std::sin(angle)), r * 0.25, r * 0.25);
    }
    return image;
}

void ApplyIcons(TMainWindow* window) {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(IconImage(g_nSmallIcon.load(), 16)));
    icon.addPixmap(QPixmap::fromImage(IconImage(g_nLargeIcon.load(), 32)));
    window->setWindowIcon(icon);
    if (TTrayIcon* tray = window->TrayIcon()) {
        const int id = g_nTrayIcon.load();
        const bool bSmall = id == 301 || (id >= 311 && id <= 318);
        tray->SetIcon(QIcon(QPixmap::fromImage(IconImage(id, bSmall ? 16 : 32))));
    }
}

void UpdateClockBox(TMainWindow* window) {
    window->update(QRect(QPoint(kClockBoxLeft, kClockBoxTop), QPoint(kClockBoxRight, kClockBoxBottom))
                       .translated(0, window->PaintOriginY()));
}

void UpdateBoardArea(TMainWindow* window) {
    window->update(QRect(QPoint(0, 30), QPoint(400, 500)).translated(0, window->PaintOriginY()));
}

void InstallProgressCallback() {
    SetSearchObserverCallback(OnEngineProgress);
}

// The problem of the number in the open file, shown or not: its analysis
// goes on while the user looks at another problem.
bool IsDefenceAnalysisOf(int32_t number) {
    TMainWindowState& state = WindowState();
    TCriticalSectionLock hold(state.m_collectionLock);
    const auto it = state.m_collection.m_problems.find(number);
    return it != state.m_collection.m_problems.end() && it->second && it->second->m_bDefenceAnalysis != 0;
}

} // namespace

void InitSolvingProgress(TMainWindow& window) {
    g_pWindow = &window;
    WindowState().m_hooks.m_pfnInstallProgressCallback = InstallProgressCallback;
    g_pBusyTimer = new QTimer(&window);
    g_pBusyTimer->setInterval(100);
    QObject::connect(g_pBusyTimer, &QTimer::timeout, &window, [] { BusyIconTimerProc(); });
}

// ---- Status and progress ----

namespace {

// The builder of a status text that follows the language and the text it
// made; guarded by the status lock. The text tells whether the status has
// been replaced since.
std::function<std::wstring()> g_fnStatusInLanguage;
std::wstring g_sStatusInLanguage;

// The problem whose stop notice the status line shows (-1 none) and the
// status it replaced; guarded by the status lock.
int32_t g_nStopNoticeProblem = -1;
std::wstring g_sStatusBeforeStopNotice;

// The text the status line shows now.
const std::wstring& ShownStatusTextLocked() { return g_bShowStatusText ? g_sStatusText : g_sFoundSoFarText; }

void SetStatusMessageLocked(const std::wstring& text) {
    g_nStopNoticeProblem = -1;
    // A status leaves the plain text of a problem just shown: held there
    // until a progress report, the answer of a solve that makes no report
    // (a stored result) would never be shown.
    g_progressPanelData.m_bPlainTextMode = false;
    g_bShowStatusText = 1;
    g_bLineHoverHighlight = 0;
    g_sStatusText = text;
    g_aProgressLine.clear();
}

} // namespace

void SetStatusMessage(const std::wstring& text) {
    std::lock_guard lock(g_csWindowState);
    g_fnStatusInLanguage = nullptr;
    SetStatusMessageLocked(text);
}

void SetStatusMessageInLanguage(std::function<std::wstring()> text) {
    SetStatusMessage(text ? text() : std::wstring());
}

void SetStatusMessageFollowingLanguage(std::function<std::wstring()> text) {
    const std::wstring shown = text ? text() : std::wstring();
    std::lock_guard lock(g_csWindowState);
    g_fnStatusInLanguage = std::move(text);
    g_sStatusInLanguage = shown;
    SetStatusMessageLocked(shown);
}

void TranslateStatusMessage() {
    std::function<std::wstring()> text;
    {
        std::lock_guard lock(g_csWindowState);
        if (!g_fnStatusInLanguage || ShownStatusTextLocked() != g_sStatusInLanguage) return;
        text = g_fnStatusInLanguage;
    }
    const std::wstring shown = text();
    std::lock_guard lock(g_csWindowState);
    // Replaced meanwhile: the newer status stands.
    if (ShownStatusTextLocked() != g_sStatusInLanguage) return;
    g_sStatusInLanguage = shown;
    g_sStatusText = shown;
}

void SetStopNoticeStatus(int32_t number, std::function<std::wstring()> text) {
    std::lock_guard lock(g_csWindowState);
    std::wstring before = ShownStatusTextLocked();
    SetStatusMessageInLanguage(std::move(text));
    g_nStopNoticeProblem = number;
    g_sStatusBeforeStopNotice = std::move(before);
}

void RestoreStatusOverStopNotice(int32_t number) {
    std::lock_guard lock(g_csWindowState);
    if (g_nStopNoticeProblem != number) return;
    const std::wstring before = g_sStatusBeforeStopNotice;
    SetStatusMessage(before);
}

std::wstring GetStatusMessage() {
    std::lock_guard lock(g_csWindowState);
    return ShownStatusTextLocked();
}

namespace {

// The calling thread's stack from the caller's frame to the stack's top:
// the frames of the nodes still being searched. Empty when the bounds
// cannot be read.
struct TLiveStack {
    uintptr_t m_nFrom = 0, m_nTop = 0;
    bool Holds(const void* p, size_t bytes) const {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        return a >= m_nFrom && a <= m_nTop && bytes <= m_nTop - a;
    }
};

TLiveStack LiveStackOfThisThread(const void* frame) {
    TLiveStack stack;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return stack;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) {
        stack.m_nFrom = reinterpret_cast<uintptr_t>(frame);
        stack.m_nTop = reinterpret_cast<uintptr_t>(low) + size;
    }
    pthread_attr_destroy(&attr);
    return stack;
}

} // namespace

// The moves of each progress line's ply, for the list beside the hovered
// line. Run by the reporting thread: the window reading a solver thread's
// per-ply tables at its paint would race with the search and follow list
// pointers into frames that may be gone. A ply of its own context is copied
// only when its list lies in a live frame of this thread's stack (a node that
// published no list leaves an older pointer behind), or when it is the
// threaded driver's root list, which lives in the driver's frame while its
// workers run. A ply above a split belongs to the context the split came
// from (its parent context, followed up the chain): its node there waits for
// the split, so its frame lives. A move under analysis must be the line's
// move, else the list is another node's; a ply of this thread's own with
// none under analysis (255) shows its list as it stands.
void CopyProgressLineMoveLists(const TChessboard& position, std::vector<TRootMoveListData>& lists) {
    const TSearchContext* context = position.m_pContext;
    std::array<const TSearchContext*, kBoardStackSize> owners{};
    for (const TChessboard* p = &position; p; p = p->m_pParent)
        if (p->m_shPliesLeft < kBoardStackSize && !owners[p->m_shPliesLeft]) owners[p->m_shPliesLeft] = p->m_pContext;
    const auto isParentContext = [context](const TSearchContext* owner) {
        for (const TSearchThreadData* c = context ? context->m_pParentThreadData : nullptr; c;
             c = static_cast<const TSearchContext*>(c)->m_pParentThreadData)
            if (c == owner) return true;
        return false;
    };
    const char frame = 0;
    const TLiveStack stack = LiveStackOfThisThread(&frame);
    lists.resize(g_aProgressLine.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        TRootMoveListData& list = lists[i];
        list.m_bPresent = false;
        list.m_bResults = false;
        list.m_moves.clear();
        list.m_result.clear();
        list.m_found.clear();
        list.m_depth.clear();
        const TProgressLineEntry& entry = g_aProgressLine[i];
        const uint16_t s = entry.m_shPliesLeft;
        if (!context || s >= kBoardStackSize || !owners[s]) continue;
        const TSearchContext* owner = owners[s];
        const bool own = owner == context;
        if (!own && !isParentContext(owner)) continue;
        uint16_t index = 0, fullCount = 0;
        uint8_t slot = 0;
        const TChessMove* moves = nullptr;
        const bool results = TSearchContext::ReadPlyMoveInfo(owner, s, index, fullCount, slot, moves);
        const size_t count = std::min<size_t>(fullCount, 248);
        if (!moves || count == 0) continue;
        // The driver publishes the root list and its result bytes together.
        const bool rootList = results && s == position.m_shPliesAtRoot && owner->m_pRootMoveLock;
        if (own && !rootList && !stack.Holds(moves, count * sizeof(TChessMove))) continue;
        if (index < count) {
            const TChessMove& analysed = moves[index];
            if (analysed.m_nFrom != entry.m_move.m_nFrom || analysed.m_nTo != entry.m_move.m_nTo ||
                analysed.PromotionKind() != entry.m_move.PromotionKind())
                continue;
        } else if (index != 255 || (!own && !rootList)) {
            // An index past the list is another node's; a node of another
            // context that analyses nothing published no list there.
            continue;
        }
        list.m_bPresent = true;
        list.m_nCount = uint32_t(count);
        list.m_nAnalysed = slot;
        list.m_nIndex = index;
        list.m_moves.assign(moves, moves + count);
        if (rootList) {
            // The workers write the bytes under the driver's lock.
            const size_t bytes = std::min<size_t>(owner->m_nRootMoveByteCount, 248);
            std::lock_guard hold(*owner->m_pRootMoveLock);
            list.m_result.assign(owner->m_pRootMoveResults, owner->m_pRootMoveResults + bytes);
            list.m_found.assign(owner->m_pRootMoveSearchers, owner->m_pRootMoveSearchers + bytes);
            list.m_depth.assign(owner->m_pRootMoveLevels, owner->m_pRootMoveLevels + bytes);
            list.m_bResults = true;
        }
    }
}

uint32_t ProgressLineBase(uint8_t levels, uint8_t threadsAllowed, uint8_t forcedThreads, uint32_t earlierForced) {
    const uint32_t t = threadsAllowed;
    uint32_t s = t;
    if (forcedThreads >= 2 && earlierForced > 1 && earlierForced < t) s = earlierForced & 0xFF;
    if (s > 64) s = 64;
    if (levels < 3) return t;
    uint64_t c = t;
    for (int i = 2; i < levels && c < (uint64_t(1) << 31); ++i) c *= s + 1;
    return uint32_t(std::min<uint64_t>(c, uint64_t(1) << 31));
}

void EngineProgressCallback(TChessboard* position, std::string* keyText) {
    try {
        if (!position) {
            const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(keyText));
            std::lock_guard maps(g_csProgressMaps);
            auto it = g_mapProgressLines.find(CurrentNumber());
            if (it != g_mapProgressLines.end()) it->second.erase(key);
            return;
        }
        TChessProblem* problem = position->m_pProblem;
        TSearchContext* context = position->m_pContext;
        if (!problem || !context || int32_t(problem->m_nNumber) != CurrentNumber()) return;
        const int16_t selected = g_nSelectedProgressLine.load();
        const uint64_t now = TickCount64();
        if (selected < 0 && now - g_nLastProgressTick.load() < 500) return;

        // A linked sub-search reports on the line of the thread that started it.
        const TSearchContext* keyed = context;
        while (keyed->m_nLinkFlag != 0 && keyed->m_pLinkedContext) keyed = keyed->m_pLinkedContext;
        const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(keyed->m_aBoardStack));
        const int32_t number = int32_t(problem->m_nNumber);
        bool bSingleLine = false;
        std::unique_lock status(g_csWindowState);
        {
            std::lock_guard maps(g_csProgressMaps);
            auto& lines = g_mapProgressLines[number];
            const uint8_t levels = problem->m_nMultithreadingLevels;
            const uint32_t c =
                ProgressLineBase(levels, context->m_nThreadsAllowed, problem->m_nThreadCount,
                                 problem->GetPreviousThreadCount());
            const uint32_t id = context->m_nThreadId;
            if (position->m_shPliesLeft != position->m_shPliesAtRoot) {
                auto found = lines.find(key);
                if (found != lines.end() && found->second != 0) {
                    if (levels >= 2 && uint32_t(found->second) != id - c + 1) {
                        lines.erase(found);
                        bSingleLine = lines.size() == 1;
                        if (id >= c) lines[key] = int16_t(id - c + 1);
                    }
                } else {
                    lines[key] = 0;
                    bSingleLine = lines.size() == 1;
                    if (levels >= 2) {
                        if (id >= c) lines[key] = int16_t(id - c + 1);
                    } else {
                        lines[key] = int16_t(lines.size());
                    }
                }
            }
            if (selected >= 0) {
                auto found = lines.find(key);
                if (found == lines.end() || found->second != selected) return;
                g_nSelectedLineThreadId.store(uint16_t(id));
            }
            if (now < g_nLastProgressTick.load() + 500) return;
            if (position->m_shPliesLeft != position->m_shPliesAtRoot) g_nLastProgressTick.store(TickCount64());
            TProgressPanelData& d = g_progressPanelData;
            d.m_bPlainTextMode = false;
            g_sFoundSoFarText = g_mapFoundText[number];
            g_bShowStatusText = 0;
        }
        TProgressPanelData& d = g_progressPanelData;
        position->BuildProgressLines();
        CopyProgressLineMoveLists(*position, d.m_aLineMoveLists);
        d.m_nDeeperLevelThreads = problem->GetDeeperLevelThreadCount();
        d.m_shCaptureKnight = context->m_shCaptureKnight;
        d.m_pFiguresProblem = problem;
        // A quicker-mate deepening clears the sets of its own positions.
        const TChessboard* grandparent = position->m_pParent ? position->m_pParent->m_pParent : nullptr;
        const TChessboard* shown =
            context->m_nDeepeningNesting != 0 && grandparent ? grandparent : position;
        d.m_nHeuristics = shown == position ? position->m_nSpecialHeuristics : shown->GetShownSpecialHeuristics();
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = uint32_t(1) << b;
            d.m_aHeuristicParameters[b] =
                (d.m_nHeuristics & bit) ? GetSpecialHeuristicParameterText(bit, shown) : std::string();
        }
        d.m_nPass = position->m_nRootKind;
        d.m_nSubPass = context->m_nRelaxationStep;
        d.m_nRegisterCount = problem->m_tempRegister.GetElementCount();
        g_nObservedRegisterEntries.store(d.m_nRegisterCount);
        d.m_fPercent = double(problem->m_fProgressPercent.load());
        d.m_nNodeCount = problem->m_nNodeCount.load();
        g_nProgressHeuristicWord.store(d.m_nHeuristics);
        // The board shows the hovered line's position as the line has it now.
        const TProgressPanel::TPreviewRefresh preview = ProgressPanel().RefreshPreview(g_aProgressLine);
        status.unlock();
        if (preview != TProgressPanel::TPreviewRefresh::Unchanged || bSingleLine)
            WindowHost().Repaint(false);
        else
            RedrawProgressPanel(position);
    } catch (...) {
        // Progress never stops a search.
    }
}

void RedrawProgressPanel(TChessboard* position) {
    if (position && position->m_pContext) {
        std::lock_guard<std::mutex> guard(g_progressContextMutex);
        g_pPanelContext.store(position->m_pContext);
    }
    OnWindowThread([](TMainWindow* window) { window->InvalidateProgressPanel(); });
}

void FoundMoveCallback(uint32_t moveValue, const char* text, uint32_t problemNumber, const wchar_t*) {
    const int32_t number = int32_t(problemNumber);
    // Asked before the maps are locked, so that the two locks never nest
    // (the collection's lock taken under the maps' one could deadlock).
    const bool refutations = text && IsDefenceAnalysisOf(number);
    std::lock_guard maps(g_csProgressMaps);
    if (!text) {
        g_mapFoundMoves.erase(number);
        g_mapFoundText.erase(number);
        return;
    }
    TChessMove move;
    std::memcpy(&move, &moveValue, sizeof(move));
    if (!g_mapFoundMoves[number].insert(move).second) return;
    std::wstring& found = g_mapFoundText[number];
    if (found.empty()) {
        if (refutations)
            found = SelectTextByLanguage(std::wstring(L"Znalezione dotychczas obalenia: "),
                                         std::wstring(L"Refutations found so far: "),
                                         std::wstring(L"Наразі знайдено спростування: "));
        else
            found = SelectTextByLanguage(std::wstring(L"Znalezione dotychczas rozwiązania: "),
                                         std::wstring(L"Solutions found so far: "),
                                         std::wstring(L"Наразі знайдені рішення: "));
    } else {
        found += L", ";
    }
    found += AnsiStringToWide(text);
}

std::wstring GetFoundSoFarText(int32_t problemNumber) {
    std::lock_guard maps(g_csProgressMaps);
    auto it = g_mapFoundText.find(problemNumber);
    return it == g_mapFoundText.end() ? std::wstring() : it->second;
}

void ClearProgressLines(int32_t problemNumber) {
    std::lock_guard maps(g_csProgressMaps);
    g_mapProgressLines.erase(problemNumber);
}

void RestartProgressLines(int32_t problemNumber) {
    // The next report refreshes the panel at once.
    g_nLastProgressTick.store(TickCount64() - 3600);
    std::lock_guard status(g_csWindowState);
    g_sStatusText.clear();
    g_sFoundSoFarText.clear();
    g_aProgressLine.clear();
    ClearProgressLines(problemNumber);
}

int16_t GetProgressLineNumber(int32_t problemNumber, uint64_t key) {
    std::lock_guard maps(g_csProgressMaps);
    auto it = g_mapProgressLines.find(problemNumber);
    if (it == g_mapProgressLines.end()) return 0;
    auto line = it->second.find(key);
    return line == it->second.end() ? 0 : line->second;
}

// ---- Clocks ----

std::wstring FormatClockText(int32_t seconds) {
    if (seconds < 0) return std::wstring();
    wchar_t buffer[32];
    if (seconds < 3600)
        std::swprintf(buffer, 32, L"%d:%02d", seconds / 60, seconds % 60);
    else
        std::swprintf(buffer, 32, L"%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buffer;
}

void DrawProblemClock(QPainter& painter, int32_t seconds) {
    const QRect box(QPoint(kClockBoxLeft, kClockBoxTop), QPoint(kClockBoxRight, kClockBoxBottom));
    painter.save();
    painter.fillRect(box, kPanelColour);
    if (seconds >= 0) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(kClockText);
        painter.setBackgroundMode(Qt::TransparentMode);
        const QRect line(box.left(), box.top() + 11, box.width(), box.height() - 11);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdWString(FormatClockText(seconds)));
    }
    painter.restore();
}

void DrawClockOfProblem(QPainter& painter, int32_t problemNumber) {
    DrawProblemClock(painter, GetProblemClockSeconds(problemNumber));
}

int32_t GetProblemClockSeconds(int32_t problemNumber) {
    std::lock_guard lock(g_csProblemClock);
    auto it = g_mapProblemClock.find(problemNumber);
    return it == g_mapProblemClock.end() ? 0 : it->second;
}

void ClockTimerProc(int32_t timerId) {
    std::lock_guard lock(g_csProblemClock);
    ++g_mapProblemClock[timerId];
    if (timerId == CurrentNumber()) OnWindowThread([](TMainWindow* window) { UpdateClockBox(window); });
}

bool ResetProblemClock(int32_t problemNumber) {
    {
        std::lock_guard lock(g_csProblemClock);
        g_mapProblemClock[problemNumber] = 0;
    }
    return g_bRegressionTestRunning.load();
}

namespace {

// On the window's thread: starts (anew, as a second start of a timer does)
// or kills the problem's clock timer as its last switch asks.
void ApplyClockTimer(TMainWindow* window, int32_t number) {
    bool bOn;
    {
        std::lock_guard lock(g_csProblemClock);
        bOn = g_clockTimersOn.count(number) != 0;
    }
    QPointer<QTimer>& timer = g_clockTimers[number];
    if (!bOn) {
        if (timer) timer->stop();
        return;
    }
    if (!timer) {
        timer = new QTimer(window);
        timer->setObjectName(QStringLiteral("clock %1").arg(number));
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, window, [number] { ClockTimerProc(number); });
    }
    timer->start();
}

} // namespace

void SetProblemClockRunning(int32_t problemNumber, bool bRunning) {
    {
        std::lock_guard lock(g_csProblemClock);
        if (bRunning)
            g_clockTimersOn.insert(problemNumber);
        else
            g_clockTimersOn.erase(problemNumber);
    }
    g_bClockRunning.store(bRunning ? 1 : 0);
    // Timers live on the window's thread.
    OnWindowThread([problemNumber](TMainWindow* window) { ApplyClockTimer(window, problemNumber); });
}

bool IsProblemClockRunning(int32_t problemNumber) {
    std::lock_guard lock(g_csProblemClock);
    return g_clockTimersOn.count(problemNumber) != 0;
}

// ---- Busy indicator ----

void ChangeBusyCount(int8_t kind) {
    std::unique_lock lock(g_csBusyCount, std::defer_lock);
    if (IsQtGuiThread()) {
        // The GUI thread never blocks here: it keeps the window alive.
        while (!lock.try_lock()) PumpMessages();
    } else {
        lock.lock();
    }
    bool bStart = false, bStop = false;
    if (kind == 2) {
        --g_nPausedTasks;
        kind = 1;
    } else if (kind == -1) {
        ++g_nPausedTasks;
        kind = 0;
    }
    if (kind == 1) {
        if (++g_nRunningTasks == 1) {
            g_nLargeIcon = 302;
            g_nTrayIcon = 302;
            bStart = true;
        }
    } else if (kind == 0) {
        if (g_nRunningTasks-- == 1) {
            bStop = true;
            if (g_nPausedTasks.load() > 0) {
                g_nSmallIcon = 312;
                g_nLargeIcon = 303;
            } else {
                g_nSmallIcon = 301;
                g_nLargeIcon = 300;
            }
            g_nTrayIcon = g_nSmallIcon.load();
        }
    }
    if (bStart) g_bBusyAnimating = true;
    if (bStop) g_bBusyAnimating = false;
    lock.unlock();
    if (bStart || bStop) {
        OnWindowThread([bStart](TMainWindow* window) {
            if (g_pBusyTimer) {
                if (bStart && g_bBusyAnimating.load())
                    g_pBusyTimer->start();
                else if (!g_bBusyAnimating.load())
                    g_pBusyTimer->stop();
            }
            ApplyIcons(window);
        });
    }
}

TBusyIcons GetBusyIcons() {
    TBusyIcons icons;
    icons.m_nLarge = g_nLargeIcon.load();
    icons.m_nSmall = g_nSmallIcon.load();
    icons.m_bAnimating = g_bBusyAnimating.load();
    icons.m_nTray = g_nTrayIcon.load();
    return icons;
}

void BusyIconTimerProc() {
    if (!g_bBusyAnimating.load()) return;
    g_nSmallIcon = 311 + int(g_nBusyIconFrame.load() % 8);
    g_nTrayIcon = g_nSmallIcon.load();
    ++g_nBusyIconFrame;
    OnWindowThread([](TMainWindow* window) { ApplyIcons(window); });
}

// ---- Moves on the board ----

void PlayMoveOnBoard(TChessMove move, uint32_t ms, std::atomic<uint8_t>* pOut) {
    ++g_nMoveAnimations;
    g_bFoundMoveShowing = 1;
    g_nHighlightedSquare = int8_t(move.m_nFrom);
    OnWindowThread([](TMainWindow* window) { UpdateBoardArea(window); });
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    try {
        g_nHighlightedSquare = int8_t(move.m_nTo);
        TChessboard* shown = WindowState().m_pShownPosition.load();
        // The copy's slot must lie in the stack: a write beyond it.
        if (shown && shown->m_pContext && shown->m_shPliesLeft > 0 && shown->m_shPliesLeft < kBoardStackSize) {
            TChessboard* copy = &shown->m_pContext->m_aBoardStack[shown->m_shPliesLeft];
            *copy = *shown;
            copy->m_pParent = shown;
            bool bMade;
            TChessMove made = move;
            if (IsWhitePiece(shown->m_aSquares[move.m_nFrom & 63])) {
                bMade = copy->MakeWhiteMoveOutsideSearch(made) != 0;
            } else {
                bMade = copy->MakeBlackMoveOutsideSearch(made);
            }
            // A refused move may leave the copy half made (a white one too):
            // that board is not shown (a corrupted position on the board),
            // and the move stays in the list.
            if (bMade) ShowProblem(copy, false, true);
            if (pOut) pOut->store(0);
            if (bMade) RemoveFoundMove(move, -1);
        } else if (pOut) {
            pOut->store(0);
        }
        WindowHost().Repaint(false);
        WindowHost().RefreshMenuState();
        g_bFoundMoveShowing = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        int8_t arrival = int8_t(move.m_nTo);
        g_nHighlightedSquare.compare_exchange_strong(arrival, int8_t(-1));
        OnWindowThread([](TMainWindow* window) { UpdateBoardArea(window); });
    } catch (...) {
        g_bFoundMoveShowing = 0;
    }
    --g_nMoveAnimations;
}

void FormatThreats(std::wstring& text, const TThreatMap& threats, bool bSeparator) {
    for (const auto& [plies, moves] : threats) {
        if (moves.empty()) continue;
        bool bFirst = true;
        for (const TAnnotatedMove& move : moves) {
            if (text.empty()) {
                if (bSeparator) text += L"; ";
                text += SelectTextByLanguage(std::wstring(L"grozi "), std::wstring(L"threat: "),
                                             std::wstring(L"загроза: "));
            }
            if (!bFirst) text += L", ";
            bFirst = false;
            text += AnsiStringToWide(move.m_sText);
        }
        text += L" (#" + std::to_wstring(plies / 2 + 1) + L")";
    }
}

void PaintSolvingOverlay(QPainter& painter, int32_t problemNumber, bool bSolving, bool bFlipped) {
    const int square = g_nHighlightedSquare.load();
    if (square >= 0 && square < 64) {
        const int file = square & 7, rank = square >> 3;
        const int column = bFlipped ? 7 - file : file;
        const int row = bFlipped ? 7 - rank : rank;
        QRect frame(50 * column, 380 - 50 * row, 50, 50);
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(kSquareHighlight);
        for (int i = 0; i < 3; ++i) {
            painter.drawRect(frame.adjusted(0, 0, -1, -1));
            frame.adjust(1, 1, -1, -1);
        }
        painter.restore();
    }
    if (bSolving) DrawClockOfProblem(painter, problemNumber);
}
