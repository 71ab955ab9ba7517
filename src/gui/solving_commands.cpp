// The command layer between the window and the solver threads: it starts one
// solver thread for the current problem and steers running solves only by
// writing the run-control fields of their problems.
#include "gui/solving_commands.h"
#include "precalc/precalc_jobs.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gui/analysis_settings.h"
#include "gui/black_defence.h"
#include "gui/board_input.h"
#include "gui/commands.h"
#include "gui/doubtful_test.h"
#include "gui/engine_move_thread.h"
#include "gui/main_window.h"
#include "gui/mate_search_thread.h"
#include "gui/navigation.h"
#include "gui/progress_panel.h"
#include "gui/solve_thread.h"
#include "gui/solving_commands_threads.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/variant_commands.h"
#include "gui/window_state.h"
#include "platform/enter_move_dialog.h"
#include "platform/global_objects.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/loader_queue.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "problem/text_utils.h"
#include "solver/processor_count.h"

namespace {

// The window the commands were bound to; read on the GUI thread only.
QPointer<TMainWindow> g_pSolvingWindow;

// The position-setting command of the board.
constexpr int kPositionSettingCommand = 137;
// A ply bound that stands for the problem's number of moves.
constexpr uint16_t kWholeProblemPlyBound = 599;
// How long a start waits for the previous main thread to take its problem.
constexpr uint32_t kStartHandOverWaitMs = 2000;
// A solver thread of the problem that has reported its end gets this long to
// leave before a new solve of the problem is refused.
constexpr uint32_t kOtherThreadEndWaitMs = 2000;
// How long closing the window waits for the stopped solver threads.
constexpr uint32_t kQuitStopWaitMs = 5000;

// Tries of a thread creation: the solving threads are retried 1 ms apart
// for about a second, the engine-move thread is created once.
constexpr int kSolvingThreadTries = 1000;

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void Repaint() { WindowHost().Repaint(); }
void RefreshMenus() { WindowHost().RefreshMenuState(); }

} // namespace

// The current problem with its owner, looked up so that another thread may
// ask too.
std::shared_ptr<TChessProblem> CurrentProblemShared() {
    TMainWindowState& state = WindowState();
    TCriticalSectionLock hold(state.m_collectionLock);
    TChessProblem* current = state.m_pCurrentProblem.load();
    if (!current) return nullptr;
    auto it = state.m_collection.m_problems.find(int(current->m_nNumber));
    if (it != state.m_collection.m_problems.end() && it->second.get() == current) return it->second;
    for (const auto& [number, problem] : state.m_collection.m_problems)
        if (problem.get() == current) return problem;
    return nullptr;
}

namespace {

bool IsStopping(int32_t number) {
    TCriticalSectionLock hold(g_csRunningProblems);
    return FindRunningProblem(g_stoppingProblems, number);
}

bool IsPausedAsAWhole(const TChessProblem& problem) {
    return problem.m_nRunState.load() == RS_PAUSE && problem.m_nStopTargetId.load() == -1;
}

// The position the board shows for the problem (its start position when the
// board shows another problem's).
TChessboard* ShownPositionOf(const TChessProblem& problem) {
    return const_cast<TChessboard*>(ShownBoardOf(problem));
}

// Ends the position-setting mode of the board before a solve of the start
// position, as the position-setting command does; false when the position
// was refused (the mode is left even then, so the mode flag cannot tell).
bool EndPositionSettingMode(const TChessProblem& problem, const TChessboard* shown) {
    if (shown != problem.m_pStartPosition) return true;
    bool accepted = true;
    WindowHost().Invoke([&accepted] {
        TMainWindow* window = g_pSolvingWindow.data();
        if (!window || window->m_mouseInput.bSetupFinished) return;
        if (window->IsCommandBound(kPositionSettingCommand)) {
            accepted = TogglePositionSettingMode();
        } else {
            window->m_mouseInput.bSetupFinished = true;
        }
    });
    return accepted;
}

std::wstring CannotStartText() {
    return SelectTextByLanguage(std::wstring(L"Nie udało się uruchomić wątku rozwiązywania."),
                                std::wstring(L"The solving thread could not be started."),
                                std::wstring(L"Не вдалося запустити потік розв'язування."));
}

// Creates the thread; on failure the problem is marked not running again and
// the user is told.
bool LaunchSolverThread(TSolverThreadKind kind, void (*proc)(), const std::shared_ptr<TChessProblem>& owner,
                        TChessProblem& problem, uint16_t plies, int tries) {
    auto record = std::make_shared<TSolverThreadRecord>();
    record->m_kind = kind;
    record->m_nNumber = int32_t(problem.m_nNumber);
    record->m_pProblem = &problem;
    record->m_keepAlive = owner;
    record->m_pfnProc = proc;
    record->m_nPriority = problem.m_nWorkerPriority;
    // The stop of the window waits for the driver from the moment the
    // thread exists, not only once its pass has begun: a stop just after the
    // start would find the driver idle, return, and the solve would run on.
    if (owner) problem.m_bPassIdle = 0;
    if (StartSolverThread(record, SolverThreadStackBytes(kind, plies), tries)) return true;
    if (owner) problem.m_bPassIdle = 1;
    if (kind == TSolverThreadKind::Main) g_mainWindowFlags.m_bSolveStartPending = 0;
    if (kind != TSolverThreadKind::EngineMove) SetProblemSolving(false, int(problem.m_nNumber));
    WindowHost().ShowWarning(CannotStartText(), BoxCaption(TBoxKind::Error, LanguageId.load()));
    Repaint();
    return false;
}

std::wstring ClearingRegisterText() {
    return SelectTextByLanguage(
        std::wstring(L"Usuwanie danych tymczasowych z pamięci...\n(włączona jest opcja czyszczenia tych danych na "
                     L"starcie rozwiązywania problemu)"),
        std::wstring(L"Removing temporary data from memory...\n(the option to clear this data on start solving is "
                     L"on)"),
        std::wstring(L"Видалення тимчасових даних з пам'яті...\n(увімкнуто опцію видаляти ці дані на початку "
                     L"розв’язування)"));
}

// The progress line under the mouse (the one right-clicked for the thread
// menu): its plies left (the depth of its move loop) and its thread; false
// when there is none.
bool SelectedProgressLine(uint16_t& pliesLeft, int16_t& threadId) {
    const TPreviewedLine line = ProgressPanel().PreviewedLine();
    if (line.m_shIndex < 0 || !line.m_bPainted) return false;
    pliesLeft = line.m_line.m_shPliesLeft;
    threadId = line.m_line.m_shThreadId;
    return true;
}

void ChangeSelectedLineMove(uint8_t requeueMode, int8_t skipCount) {
    uint16_t pliesLeft = 0;
    int16_t threadId = -1;
    if (!SelectedProgressLine(pliesLeft, threadId)) return;
    ChangeAnalysedMove(pliesLeft, uint16_t(threadId), requeueMode, skipCount);
}

bool IsShiftDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }

QString QuestionCaption() { return QString::fromStdWString(BoxCaption(TBoxKind::Question, LanguageId.load())); }

const char kHybridQuestion[] =
    "Hybrid brute force run consists of two phases:\n* a standard run with heuristics to find one solution\n* a "
    "brute force run to make sure that no other solutions exist.\n\nNote that in the second phase (brute force run) "
    "many settings are overridden (number of threads, scheduler, MTL, safe mode, LFQM depth).\n\n* Select 'Yes' to "
    "proceed with standard heuristics for the first stage\n* Select 'No' to display heuristics selection window (for "
    "the first stage of hybrid brute force)";
const char kBruteForceQuestion[] =
    "Brute force run is a run without any heuristics and with many settings overridden for optimized search to "
    "exclude existence of any solutions.\n\nDo you want to continue?";

// Pumps the window until the regression thread has ended.
void WaitForRegressionThread() {
    while (g_bRegressionThreadAlive.load()) {
        PumpMessages();
        WaitForSolverThreadEvent(10);
    }
}

// The main solving thread takes its problem from g_pStartingProblem and
// clears the start-pending flag once it has it: a second start waits for
// that (for a while) before it hands over its own problem, which would
// otherwise replace the first one's before its thread read it (that thread
// would solve the wrong problem).
void WaitForPreviousMainStart() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartHandOverWaitMs);
    while (g_mainWindowFlags.m_bSolveStartPending.load() != 0 && CountSolverThreads(TSolverThreadKind::Main) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
        PumpMessages();
        WaitForSolverThreadEvent(1);
    }
}

} // namespace

void StartSolving(bool bAllSolutions, uint8_t nBruteForceMode) {
    // Threads are detached and leave the list themselves: nothing to close.
    g_nBruteForceMode = nBruteForceMode;
    const std::shared_ptr<TChessProblem> owner = CurrentProblemShared();
    TChessProblem* problem = owner ? owner.get() : WindowState().m_pCurrentProblem.load();
    if (!problem) return;
    const int32_t number = int32_t(problem->m_nNumber);
    if (IsStopping(number)) return;

    if (g_nVariantAnimationState.load() == 2 && g_nMainVariantRunState.load() != 2) {
        g_nVariantAnimationState = 1;
        RefreshMenus();
        Repaint();
        return;
    }
    if (g_nMainVariantRunState.load() == 2) {
        g_nMainVariantRunState = 1;
        const TChessboard* shown = ShownBoardOf(*problem);
        if (!shown || shown->m_shPliesLeft == 0) {
            g_nMainVariantRunState = 0;
            uint8_t paused = 2;
            g_nVariantAnimationState.compare_exchange_strong(paused, 1);
            RefreshMenus();
            Repaint();
            return;
        }
        Repaint();
    }
    // An animation plays on the start position's line with the position's
    // heuristics put aside, and the solve may build that board anew: the
    // animation ends first (two threads on one board: a data race).
    if (g_nVariantAnimationState.load() != 0) StopVariantAnimation();

    const int language = LanguageId.load();
    // A generation or verification of precalculated data hands registers
    // out without counting uses: no solve may probe them meanwhile (a
    // register released under a solve's probe is read after it is freed).
    if (IsPrecalcJobRunning()) {
        WindowHost().ShowInformation(PrecalcJobRunningText(), BoxCaption(TBoxKind::Information, language));
        return;
    }

    // Two solves of one problem would share its boards (a data race): the
    // running-problem mark alone is dropped by whichever of them ends first.
    if (IsProblemRunning(number, false) ||
        IsProblemInOtherSolverThread(problem, kOtherThreadEndWaitMs)) {
        WindowHost().ShowInformation(
            SelectTextByLanguage(std::wstring(L"Poszukiwanie mata bieżącego problemu w toku."),
                                 std::wstring(L"Search for solution of the current problem is pending"),
                                 std::wstring(L"Пошук вирішення поточної проблеми триває")),
            BoxCaption(TBoxKind::Information, language));
        return;
    }

    TChessboard* shown = ShownPositionOf(*problem);
    if (!shown) return;
    if (!EndPositionSettingMode(*problem, shown)) return;

    if (problem->m_nProblemType == 4) {
        LaunchSolverThread(TSolverThreadKind::EngineMove, EngineMoveThreadProc, owner, *problem, problem->m_shPlies,
                           1);
        return;
    }

    if (shown == problem->m_pStartPosition) {
        WaitForPreviousMainStart();
        SetProblemSolving(true, number);
        Repaint();
        // The first moves are searched on every physical core (a file's own
        // thread count still wins in the preparation of the solve); the
        // thread-count button's count serves the mate searches from a
        // position reached on the board.
        problem->m_nThreadCount = uint8_t(std::clamp<uint64_t>(g_nPhysicalCoreCount, 1, 255));
        // The preparation of the solve keeps this mode once (else it would
        // replace the command's choice: "find all" would stop at the first
        // key); a problem whose file asks for all solutions gets them from
        // either command, as the preparation's own rule gives.
        const bool allSolutions = bAllSolutions || (problem->m_nOptionFlags & OF_ALLSOLUTIONS) != 0;
        problem->m_nSolveMode = uint8_t((allSolutions ? SM_ALL_SOLUTIONS : SM_FIRST_SOLUTION) |
                                        (problem->m_nThreadCount > 1 ? SM_THREADED : 0) | SM_KEEP_ONCE);
        g_pStartingProblem = problem;
        NoteStatusBeforeSolveStart(*problem);
        if (ClearRegisterOnStartSolving.load() && g_bLookUpSolvedPositions.load() == 0) {
            g_bClearingRegister = 1;
            SetStatusMessage(ClearingRegisterText());
            Repaint();
            problem->m_tempRegister.Clear(0, false);
            g_bClearingRegister = 0;
        }
        g_mainWindowFlags.m_bSolveStartPending = 1;
        Sleep(10);
        LaunchSolverThread(TSolverThreadKind::Main, SolveThreadProc, owner, *problem, problem->m_shPlies,
                           kSolvingThreadTries);
        return;
    }

    const uint16_t pliesLeft = shown->m_shPliesLeft;
    if (pliesLeft == 0) return;
    SetProblemSolving(true, number);
    Repaint();
    if (pliesLeft % 2 == 1) {
        problem->m_nSolveMode =
            uint8_t((problem->m_nSolveMode & ~(SM_FIRST_SOLUTION | SM_ALL_SOLUTIONS)) |
                    (bAllSolutions ? SM_ALL_SOLUTIONS : SM_FIRST_SOLUTION));
        g_pMateSearchStart = shown;
        shown->m_shPliesAtRoot = pliesLeft;
        LaunchSolverThread(TSolverThreadKind::MateSearch, MateSearchThreadProc, owner, *problem,
                           shown->m_shPliesAtRoot, kSolvingThreadTries);
    } else {
        g_bBlackDefenceSingle = bAllSolutions ? 0 : 1;
        LaunchSolverThread(TSolverThreadKind::BlackDefence, BlackDefenceThreadProc, owner, *problem,
                           shown->m_shPliesAtRoot, kSolvingThreadTries);
    }
}

bool MainVariantRunGoesOn(const TChessboard* shown) {
    // A board edited into a pawn on its last rank would have that pawn's
    // moves generated beyond the board by the next analysis.
    return shown && shown->m_shPliesLeft > 0 && IsPositionPlayable(*shown);
}

void StopSolving() {
    if (g_nMainVariantRunState.load() != 0 || g_nVariantAnimationState.load() != 0) {
        g_nMainVariantRunState = 0;
        if (g_nVariantAnimationState.load() != 0) {
            g_bStopVariantAnimation = 1;
            g_nVariantAnimationState = 1;
        }
        SetStatusMessage(L"");
        RefreshMenus();
        Repaint();
    }
    const std::shared_ptr<TChessProblem> owner = CurrentProblemShared();
    TChessProblem* problem = owner.get();
    if (problem && IsProblemBeingSolved(int(problem->m_nNumber), true)) {
        const int32_t number = int32_t(problem->m_nNumber);
        if (IsPausedAsAWhole(*problem)) ChangeBusyCount(2);
        problem->m_bStoppedFromOutside = 1;
        problem->RequestStop();
        Sleep(50);
        if (HasQueuedGlobalRegisterLoads())
            SetStatusMessageInLanguage([] {
                return SelectTextByLanguage(
                    std::wstring(L"Trwa wczytywanie rejestru globalnego z dysku. Zatrzymanie operacji może zająć "
                                 L"parę chwil..."),
                    std::wstring(L"Global register load pending. Stopping may take a few seconds..."),
                    std::wstring(L"Глобальне завантаження реєстру очікує. Зупинка може зайняти кілька секунд..."));
            });
        Repaint();
        // The driver may reset the run state while it starts: the stop is
        // kept in force until it has returned (a stop lost there would leave
        // this wait running for the whole solve).
        while (problem->m_bPassIdle.load() == 0) {
            if (problem->m_nRunState.load() != RS_STOP || problem->m_nStopTargetId.load() != -1) {
                problem->m_bStoppedFromOutside = 1;
                problem->RequestStop();
            }
            // No sleep: the window is served and the stop returns as soon as
            // the driver is idle; the yield leaves the processor to the
            // solver threads meanwhile.
            PumpMessages();
            std::this_thread::yield();
        }
        {
            TCriticalSectionLock hold(g_csRunningProblems);
            EraseRunningProblem(g_runningProblems, number);
            g_bCurrentProblemSolving = 0;
        }
        g_nMainVariantRunState = 0;
        {
            // The test and the notice in one step: an ending thread leaves
            // the stopping set only outside it, and restores its result
            // over a notice shown before that (else "Stop pending..." could
            // stand over the result of a thread that has ended).
            std::lock_guard status(g_csWindowState);
            if (IsStopping(number))
                SetStopNoticeStatus(number, [] {
                    return SelectTextByLanguage(std::wstring(L"Stopowanie rozwiązania w toku..."),
                                                std::wstring(L"Stop pending..."),
                                                std::wstring(L"Зупинка вирішення..."));
                });
        }
        Repaint();
    }
    g_nMainVariantRunState = 0;
}

void PauseSolving(bool bOneThread) {
    if (g_nMainVariantRunState.load() != 0) {
        g_nMainVariantRunState = 2;
        RefreshMenus();
        bOneThread = false;
    } else if (g_nVariantAnimationState.load() != 0) {
        g_nVariantAnimationState = 2;
        RefreshMenus();
        return;
    }
    TChessProblem* problem = WindowState().m_pCurrentProblem.load();
    if (!problem || !IsProblemRunning(int(problem->m_nNumber), false)) return;
    // One thread: the one whose progress line the user selected, if any.
    int16_t target = -1;
    if (bOneThread && g_nSelectedProgressLine.load() != -1) target = int16_t(g_nSelectedLineThreadId.load());
    bool wasPausedAsAWhole = false;
    bool paused = false;
    problem->LockRunState();
    // A stop is final: a pause never takes its place (the stopped threads
    // would wait paused instead of ending).
    if (problem->m_nRunState.load() != RS_STOP) {
        wasPausedAsAWhole = IsPausedAsAWhole(*problem);
        problem->m_nStopTargetId = target;
        problem->m_nRunState = RS_PAUSE;
        paused = true;
    }
    problem->UnlockRunState();
    if (paused && target == -1 && !wasPausedAsAWhole) {
        SetProblemClockRunning(int32_t(problem->m_nNumber), false);
        ChangeBusyCount(-1);
    }
    Sleep(50);
    Repaint();
    RefreshMenus();
}

namespace {

// Lets the paused threads of the problem go on; restarts the clock when the
// whole problem was paused. Only a pause is undone: a stop stays final (a
// resume must not cancel it), a pending hand-over stays pending (it returns
// to running), and a problem that was not paused as a whole keeps its clock
// and busy count, which would otherwise be counted twice and keep the busy
// icon turning after the solve.
void ResumeProblem(TChessProblem& problem) {
    bool wasPausedAsAWhole = false;
    problem.LockRunState();
    const uint8_t state = problem.m_nRunState.load();
    if (state == RS_PAUSE) {
        wasPausedAsAWhole = problem.m_nStopTargetId.load() == -1;
        problem.m_nRunState = RS_RUN;
    } else if (state == RS_HAND_OVER && problem.m_nSavedRunState == RS_PAUSE) {
        // The pending hand-over stays; the state it returns to is running.
        wasPausedAsAWhole = problem.m_nSavedStopTargetId == -1;
        problem.m_nSavedRunState = RS_RUN;
    }
    problem.UnlockRunState();
    if (wasPausedAsAWhole) {
        SetProblemClockRunning(int32_t(problem.m_nNumber), true);
        ChangeBusyCount(2);
    }
    Repaint();
    RefreshMenus();
}

} // namespace

void ResumeSolving() {
    TChessProblem* problem = WindowState().m_pCurrentProblem.load();
    const bool running = problem && IsProblemRunning(int(problem->m_nNumber), false);
    if (g_nMainVariantRunState.load() != 0) {
        if (g_nMainVariantRunState.load() == 2) {
            g_nMainVariantRunState = 1;
            // Its solve is still running: that solve goes on and continues
            // the run when it ends.
            if (running) {
                ResumeProblem(*problem);
                return;
            }
            const TChessboard* shown = problem ? ShownBoardOf(*problem) : nullptr;
            if (shown && shown->m_shPliesLeft != 0) {
                Repaint();
                StartSolving(false, 0);
                return;
            }
            g_nMainVariantRunState = 0;
        }
        uint8_t paused = 2;
        g_nVariantAnimationState.compare_exchange_strong(paused, 1);
        RefreshMenus();
        Repaint();
        return;
    }
    if (g_nVariantAnimationState.load() != 0) {
        uint8_t paused = 2;
        g_nVariantAnimationState.compare_exchange_strong(paused, 1);
        RefreshMenus();
        Repaint();
        return;
    }
    if (!running) return;
    ResumeProblem(*problem);
}

void ChangeAnalysedMove(uint16_t nPlyBound, uint16_t nTargetId, uint8_t nRequeueMode, int8_t nSkipCount) {
    TChessProblem* problem = WindowState().m_pCurrentProblem.load();
    if (!problem || !IsProblemBeingSolved(int(problem->m_nNumber), false)) return;
    TChessMove entered{0, 0, 0, 0};
    if (nSkipCount <= 0) {
        entered = ShowEnterMoveDialog();
        if (entered.m_nFrom == entered.m_nTo) return;
    }
    const int16_t bound = nPlyBound == kWholeProblemPlyBound ? int16_t((problem->m_shPlies + 1) / 2)
                                                              : int16_t(nPlyBound);
    problem->LockRunState();
    const uint8_t state = problem->m_nRunState.load();
    // A stop is final (a request must not cancel it). A request on top of a
    // pending one keeps the state saved before the first, so that the state
    // is not left at "request" (every later move would be handed over).
    if (state != RS_STOP) {
        if (state != RS_HAND_OVER) {
            problem->m_nSavedStopTargetId = problem->m_nStopTargetId.load();
            problem->m_nSavedRunState = state;
        }
        problem->m_nStopTargetId = int16_t(nTargetId);
        problem->m_shHandOverMoveNumber = bound;
        problem->m_nRunState = RS_HAND_OVER;
        problem->m_nHandOverMode = nRequeueMode;
        if (nSkipCount <= 0) {
            problem->m_enteredMove = entered;
            problem->m_nHandOverSelect = 0;
        } else {
            problem->m_nHandOverSelect = uint8_t(nSkipCount);
        }
    }
    problem->UnlockRunState();
    SetStatusMessage(L"");
    Repaint();
}

bool ConfirmQuitWhileSolving() {
    size_t count;
    {
        TCriticalSectionLock hold(g_csRunningProblems);
        count = CountRunningProblems();
    }
    if (count == 0 && !g_bRegressionTestRunning.load() && !g_bRegressionThreadAlive.load()) return true;
    const std::wstring n = std::to_wstring(count);
    const std::wstring text = SelectTextByLanguage(
        L"Rozwiązywanie problemów w toku (" + n + L").\nCzy na pewno chcesz opuścić program?",
        L"Search for solution is pending for " + n + L" problem(s).\nAre you sure you want to quit?",
        L"Очікується пошук рішення для " + n + L" проблем.\nВи впевнені, що хочете вийти?");
    return WindowHost().AskYesNo(text, BoxCaption(TBoxKind::Question, LanguageId.load()));
}

void StopAllProblems() {
    size_t count;
    {
        TCriticalSectionLock hold(g_csRunningProblems);
        count = CountRunningProblems();
    }
    std::vector<std::shared_ptr<TChessProblem>> problems;
    {
        TMainWindowState& state = WindowState();
        TCriticalSectionLock hold(state.m_collectionLock);
        for (const auto& [number, problem] : state.m_collection.m_problems)
            if (problem) problems.push_back(problem);
    }
    // A running solve ends as stopped, not as finished without a result.
    for (const auto& problem : problems) {
        if (IsProblemRunning(int(problem->m_nNumber), false)) problem->m_bStoppedFromOutside = 1;
        problem->RequestStop();
    }
    if (count > 0) Sleep(300);
    TCriticalSectionLock hold(g_csRunningProblems);
    g_runningProblems.Clear();
}

std::atomic<uint8_t> g_bQuitStopsSolves{0};

std::atomic<uint8_t> g_nResumedSolveMode{kResumeFirstSolution};

// The thread of the deferred solve start (GUI thread only).
std::thread g_solveStarterThread;

// A resumed analysis starts in the mode its autosave recorded (every key,
// hybrid), not always as a first-key search: that would end an every-key
// analysis at its first key and lose the rest of the analysis resumed.

void StartSolvingAfterFirstPaint() {
    const uint8_t mode = g_nResumedSolveMode.exchange(kResumeFirstSolution);
    g_solveStarterThread = std::thread([mode] {
        try {
            if (mode == kResumeHybrid)
                StartSolving(false, 2);
            else
                StartSolving(mode == kResumeAllSolutions, 0);
        } catch (const std::string& text) {
            std::fprintf(stderr, "Solve start: %s\n", text.c_str());
        } catch (const std::wstring& text) {
            std::fprintf(stderr, "Solve start: %s\n", WideToUtf8(text).c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Solve start: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Solve start: unknown exception\n");
        }
    });
    // Detached: a thread object still joinable when the program ends would
    // terminate it, and the start may run as long as the solve it starts.
    g_solveStarterThread.detach();
}

void InitSolvingCommands(TMainWindow& window) {
    g_pSolvingWindow = &window;
    InitDoubtfulTestCommand(window);
    TMainWindow* w = &window;
    auto bind = [w](std::initializer_list<int> ids, std::function<void()> handler) {
        for (int id : ids) w->BindCommand(id, handler);
    };
    bind({140, 152, 655}, [] { StartSolving(false, 0); });
    bind({141, 153, 675}, [] { StartSolving(true, 0); });
    bind({677}, [] {
        g_bAskHeuristicsOnStart = 1;
        StartSolving(false, 0);
    });
    bind({679}, [] {
        g_bAskHeuristicsOnStart = 1;
        StartSolving(true, 0);
    });
    bind({164, 680}, [] {
        if (IsCurrentProblemBeingSolved()) return;
        g_nMainVariantRunState = 1;
        StartSolving(IsShiftDown(), 0);
    });
    bind({288}, [w] {
        const int answer = w->ShowMessageBox(QString::fromLatin1(kHybridQuestion), QuestionCaption(),
                                             QMessageBox::Question,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
        if (answer == QMessageBox::No) g_bAskHeuristicsOnStart = 1;
        StartSolving(false, 2);
    });
    bind({234}, [w] {
        const int answer = w->ShowMessageBox(QString::fromLatin1(kBruteForceQuestion), QuestionCaption(),
                                             QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel);
        if (answer == QMessageBox::Ok) StartSolving(true, 1);
    });
    bind({223}, [] { ShowAnalysisSettings(); });
    bind({142}, [] {
        g_bRegressionTestRunning = false;
        StopSolving();
    });
    bind({143}, [] { PauseSolving(false); });
    bind({169}, [] { PauseSolving(true); });
    bind({144}, [] { ResumeSolving(); });
    bind({149}, [] { ChangeAnalysedMove(kWholeProblemPlyBound, uint16_t(-1), 0, 1); });
    bind({255}, [] { ChangeSelectedLineMove(0, 1); });
    bind({256}, [] { ChangeSelectedLineMove(1, 1); });
    bind({257}, [] { ChangeSelectedLineMove(2, 1); });
    bind({258}, [] { ChangeSelectedLineMove(0, 5); });
    bind({259}, [] { ChangeSelectedLineMove(0, -1); });

    // Closing: the questions come first (the navigation wraps this in
    // CanCloseProgram); once agreed every solve is stopped before the window
    // goes (a solver thread still running would reach the freed window and
    // problems).
    std::function<bool()> previous = window.m_fnConfirmQuit;
    window.m_fnConfirmQuit = [previous] {
        if (previous && !previous()) return false;
        g_bRegressionTestRunning = false;
        g_bQuitStopsSolves = 1;
        StopAllProblems();
        WaitForRegressionThread();
        // A thread still running after the wait keeps its results quiet.
        if (StopAndWaitForSolverThreads(-1, kQuitStopWaitMs)) g_bQuitStopsSolves = 0;
        return true;
    };
}
