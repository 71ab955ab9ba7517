#include "gui/precalc_commands.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QPointer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "board/chessboard.h"
#include "gui/board_commands.h"
#include "gui/board_input.h"
#include "gui/main_window.h"
#include "gui/navigation.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/window_services.h"
#include "gui/window_state.h"
#include "platform/dialogs.h"
#include "platform/global_objects.h"
#include "platform/process_control.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/precalc_jobs.h"
#include "precalc/precalc_tools.h"
#include "precalc/search_observer.h"
#include "precalc/verification.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/position_analysis.h"
#include "problem/text_utils.h"

namespace {

QPointer<TMainWindow> g_pPrecalcWindow;
std::mutex g_precalcThreadLock;
std::thread g_precalcThread;
// The problem of the running job (kept alive by the job itself).
std::atomic<TChessProblem*> g_pPrecalcProblem{nullptr};
std::atomic<bool> g_bPrecalcThreadAlive{false};
// Cleared when the window goes: nothing more is posted to it.
std::atomic<bool> g_bPrecalcWindowAlive{false};
// The end of the last run, run once: by the window's queue or by the stop.
std::mutex g_pendingFinishLock;
std::function<void()> g_pendingFinish;

void RunPendingFinish() {
    std::function<void()> finish;
    {
        std::lock_guard<std::mutex> guard(g_pendingFinishLock);
        finish.swap(g_pendingFinish);
    }
    if (finish) finish();
}

std::wstring Lang(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return SelectTextByLanguage(std::wstring(polish), std::wstring(english), std::wstring(ukrainian));
}

std::wstring Caption(TBoxKind kind) { return BoxCaption(kind, LanguageId.load()); }

void ShowInformation(const std::wstring& text) { WindowHost().ShowInformation(text, Caption(TBoxKind::Information)); }

// A question on the GUI thread through the window's box (its test hook
// answers in tests); Yes/No/Cancel as QMessageBox buttons.
int Ask(const std::wstring& text, QMessageBox::StandardButtons buttons, const std::wstring& caption) {
    if (!g_pPrecalcWindow) return QMessageBox::No;
    return g_pPrecalcWindow->ShowMessageBox(QString::fromStdWString(text), QString::fromStdWString(caption),
                                            QMessageBox::Question, int(buttons));
}
int Ask(const std::wstring& text, QMessageBox::StandardButtons buttons) {
    return Ask(text, buttons, Caption(TBoxKind::Question));
}

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Widgets (and the window pointer) only on the GUI thread; elsewhere the
// repaint is queued.
void Redraw() {
    if (OnGuiThread() && g_pPrecalcWindow) g_pPrecalcWindow->RedrawMainWindow(false);
    else WindowHost().Repaint(false);
}

TChessboard* ShownBoard() { return WindowState().m_pShownPosition.load(); }

// Refuses a data command while a run goes or a problem is being solved: the
// runs go in the background, because a run on the window's thread, with no
// message dispatch inside its wait, leaves the window unable to repaint or
// take the Stop command for the run's length (minutes or hours); so the window
// stays open to a second command that a blocking run would never have seen. A run beside
// another problem's solve would free that solve's registers under it: the run
// counts as a generation, so the solve's lookups take no use count, and the
// run's release of every register deletes the ones in use as well.
bool RefusedWhileBusy(bool bSolvingToo) {
    if (IsPrecalcJobRunning()) {
        ShowInformation(Lang(L"Trwa generowanie lub weryfikacja danych prekalkulowanych.",
                             L"A generation or verification of precalculated data is running.",
                             L"Триває генерування або перевірка попередньо обчислених даних."));
        return true;
    }
    if (bSolvingToo && !IsNoProblemBeingSolved()) {
        ShowInformation(Lang(L"Rozwi\u0105zywanie w toku.", L"Solving is pending.", L"Розв'язування триває."));
        return true;
    }
    return false;
}

void ShowToolAnswer(const TPrecalcToolAnswer& answer) {
    if (answer.m_kind == TPrecalcToolAnswer::EKind::Box) ShowInformation(answer.m_sText);
    else if (answer.m_kind == TPrecalcToolAnswer::EKind::Status) SetStatusMessage(answer.m_sText);
}

void ReportJobFailure(const std::string& text) { std::fprintf(stderr, "Precalculated data run: %s\n", text.c_str()); }

// Marks the run: the problem as being solved (unless the work marks it
// itself), the busy count, the clock reset and started, the type in use.
void BeginJob(TChessProblem& problem, const std::string& type, bool bMarkSolving) {
    const int number = int(problem.m_nNumber);
    if (bMarkSolving) SetProblemSolving(true, number);
    ChangeBusyCount(1);
    ResetProblemClock(number);
    // The clock runs for the job. The figures of an earlier solve of the
    // problem are dropped: shown beside the job's lines they would state a
    // percentage and a node count that belong to no running search.
    ForgetProgressFigures();
    SetProblemClockTimer(number, true);
    problem.m_nRunState = RS_RUN;
    // The check of all files marks each type it checks itself.
    if (!type.empty()) g_globalRegisterSet.MarkPositionTypeInUse(type, true);
    g_pPrecalcProblem = &problem;
    Redraw();
}

// Ends a run that BeginJob marked before its work started.
void AbandonJob(TChessProblem& problem, const std::string& type) {
    const int number = int(problem.m_nNumber);
    if (!type.empty()) g_globalRegisterSet.MarkPositionTypeInUse(type, false);
    SetProblemSolving(false, number);
    ChangeBusyCount(0);
    SetProblemClockTimer(number, false);
    g_pPrecalcProblem = nullptr;
    EndPrecalcJob();
    Redraw();
    WindowHost().RefreshMenuState();
}

// Runs `work` on the worker thread with the run marked (by BeginJob, here
// unless bBegun); `done` then runs on the GUI thread. The thread catches
// everything.
void StartJob(std::shared_ptr<TChessProblem> owner, const std::string& type, std::function<void()> work,
              std::function<void()> done, bool bMarkSolving = true, bool bBegun = false) {
    TChessProblem* problem = owner.get();
    const int number = int(problem->m_nNumber);
    if (!bBegun) BeginJob(*problem, type, bMarkSolving);
    std::lock_guard<std::mutex> guard(g_precalcThreadLock);
    if (g_precalcThread.joinable()) g_precalcThread.join();
    g_bPrecalcThreadAlive = true;
    g_precalcThread = std::thread([owner, number, type, bMarkSolving, work = std::move(work), done = std::move(done)] {
        try {
            work();
        } catch (const std::string& text) {
            ReportJobFailure(text);
        } catch (const std::wstring& text) {
            ReportJobFailure(WideToUtf8(text));
        } catch (const std::exception& e) {
            ReportJobFailure(e.what());
        } catch (...) {
            ReportJobFailure("unknown exception");
        }
        const auto finish = [owner, number, type, bMarkSolving, done] {
            if (!type.empty()) g_globalRegisterSet.MarkPositionTypeInUse(type, false);
            // The stop of the run ends the run only; the positions browsed
            // may belong to data the run changed or left unfinished, and
            // browsing on would show their stale mate lengths.
            owner->SpendStopAtSolveEnd();
            owner->ClearAnsweredOutsideStop();
            ClearMaxMateBrowsing();
            if (bMarkSolving) SetProblemSolving(false, number);
            ChangeBusyCount(0);
            SetProblemClockTimer(number, false);
            g_pPrecalcProblem = nullptr;
            EndPrecalcJob();
            try {
                if (done) done();
            } catch (...) {
            }
            Redraw();
            WindowHost().RefreshMenuState();
        };
        {
            std::lock_guard<std::mutex> guard(g_pendingFinishLock);
            g_pendingFinish = finish;
        }
        // The window finishes the run. Once it goes, the stop that joins
        // this thread does, so the host is never called after it.
        if (g_bPrecalcWindowAlive.load()) {
            if (WindowHost().HasWindow()) WindowHost().Post(RunPendingFinish);
            else RunPendingFinish();
        }
        g_bPrecalcThreadAlive = false;
    });
}

// Settings a run may switch off, given back when it ends.
struct TSlowSettings {
    uint8_t m_nPacked = UseDataPackedForRandomAccess.load();
    uint8_t m_nDisk = GlobalRegisterForceDiskAccess.load();
    void Restore() const {
        UseDataPackedForRandomAccess = m_nPacked;
        GlobalRegisterForceDiskAccess = m_nDisk;
    }
};

// The verification's warnings about slow settings and the extra data
// folder; false when the user ends the run.
bool AskVerificationSettings() {
    const int language = LanguageId.load();
    if (UseDataPackedForRandomAccess.load() != 0) {
        const int answer =
            Ask(PackedAccessWarningText(language), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::No) return false;
        if (answer == QMessageBox::Cancel) UseDataPackedForRandomAccess = 0;
    }
    if (GlobalRegisterForceDiskAccess.load() != 0) {
        const int answer =
            Ask(DiskAccessWarningText(language, true), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::No) return false;
        if (answer == QMessageBox::Cancel) GlobalRegisterForceDiskAccess = 0;
    }
    if (!PrecalcPath.empty() &&
        Ask(PrecalcPathQuestionText(language, PrecalcPath), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    return true;
}

// The check runs on as many threads as the machine has physical cores.
unsigned VerificationThreads() { return unsigned(g_nPhysicalCoreCount ? g_nPhysicalCoreCount : 1); }

std::string PositionTypeText(const TChessboard& board) {
    TSquareList64 fixed{}, pawns{};
    const uint64_t code = board.GetRegisterTypeCode(fixed, pawns);
    return code ? PositionTypeStringOfCode(code) : std::string();
}

// Any thread: the status text is locked and the repaint is queued.
void ShowVerificationProgress(const std::string& text) { SetStatusMessage(std::wstring(text.begin(), text.end())); }

void GenerationProgress(int mate, double percent, int black, int atLeast) {
    ReportGenerationProgress(mate, percent, black, atLeast);
    const std::string text = GetGenerationStatusText();
    SetStatusMessage(std::wstring(text.begin(), text.end()));
}

void GenerateCommand() {
    if (RefusedWhileBusy(true)) return;
    std::shared_ptr<TChessProblem> owner = CurrentProblemShared();
    if (!owner || !owner->m_pStartPosition) return;
    TChessboard& start = *owner->m_pStartPosition;
    const uint8_t promotion = FindPawnOnPromotionSquare(start);
    if (promotion == 64) {
        ShowInformation(Lang(L"Obs\u0142ugiwane s\u0105 pozycje z maksymalnie jednym pionkiem na polu promocji",
                             L"Only positions with maximum one pawn on promotion square are supported",
                             L"Підтримуються позиції з максимум однією пішаком на полі просування"));
        return;
    }
    TSquareList64 fixed{}, pawns{};
    const uint64_t code = start.GetPrecalcPositionType(fixed, pawns);
    // Odd codes without fixed men name no type; blockade types have fixed men.
    bool handled = promotion == 255 ? !(code == 0 || ((code & 1) && fixed.m_nCount == 0)) : false;
    if (promotion != 255) {
        // A pawn on its promotion square: the material must make a type.
        try {
            handled = PromotionPositionTypeCode(start) != 0;
        } catch (const ChessException&) {
            handled = false;
        }
    }
    if (!handled) {
        ShowInformation(Lang(
            L"Obs\u0142ugiwane s\u0105 pozycje od 3 do 6 bierek (oraz pozycje zgodne z SH_SINGLEQUEENMATE)",
            L"Only positions with from 3 up to 6 pieces are handled (and positions consistent with SH_SINGLEQUEENMATE)",
            L"Підтримуються позиції від 3 до 6 шахових фігур (і позиції відповідно до SH_SINGLEQUEENMATE)"));
        return;
    }
    if (!TryBeginPrecalcJob()) return;
    owner->m_pfnAskHeuristics = AskHeuristicsCallback;
    SetSearchObserverCallback(nullptr);
    // The type counted in use is the one the run writes: the start
    // position's, whatever the board shows now. The count lets the run read
    // its own unfinished files: with the board's type counted (another piece
    // set after a capture), the run's reload after its first level is
    // refused and the generation fails ("Error reading register data").
    const std::string type =
        fixed.m_nCount ? start.GetPositionTypeString() : code ? PositionTypeStringOfCode(code) : std::string();
    auto result = std::make_shared<uint8_t>(0);
    TChessProblem* problem = owner.get();
    const unsigned threads = unsigned(GetThreadCountForLevels(g_nThreadCount.load(), MultithreadingLevels.load()));
    StartJob(
        owner, type,
        [problem, code, promotion, threads, result] {
            auto reg = code ? std::make_unique<TGlobalRegister>(code) : std::make_unique<TGlobalRegister>();
            *result = promotion == 255
                          ? GeneratePrecalculatedData(reg.get(), problem, nullptr, GenerationProgress, threads ? threads : 1)
                          : GeneratePrecalculatedDataWithPromotion(reg.get(), problem, nullptr, GenerationProgress);
        },
        [result] {
            if (*result == 1) {
                ShowInformation(L"Success");
                SetStatusMessage(std::wstring());
            } else {
                SetStatusMessage(*result == 0 ? L"Failure" : L"Cancelled");
            }
        });
}

void VerifyTypeCommand(bool bPartial) {
    if (RefusedWhileBusy(true)) return;
    std::shared_ptr<TChessProblem> owner = CurrentProblemShared();
    TChessboard* shown = ShownBoard();
    if (!owner || !shown) return;
    g_bBatchVerification = 0;
    if (!TryBeginPrecalcJob()) return;
    TChessProblem* problem = owner.get();
    const std::string type = PositionTypeText(*shown);
    // The run is marked, its clock started anew, before its questions; a
    // "No" ends it there. The registers go before the questions, as the
    // run's own order has it: a "No" leaves them released and the temporary
    // register small.
    BeginJob(*problem, type, true);
    g_globalRegisterSet.ReleaseRegisters(false);
    owner->m_tempRegister.Resize(0x4000, true);
    const TSlowSettings saved;
    if (!AskVerificationSettings()) {
        saved.Restore();
        AbandonJob(*problem, type);
        return;
    }
    const int fixAnswer = Ask(L"Should program try to fix data, in case an error is encountered?\n\nNote: select CANCEL "
                              L"to ask later",
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, L"Question");
    const int8_t fixMode = fixAnswer == QMessageBox::Yes ? 1 : 0;
    // The board keeps the plies the check runs with.
    RaisePliesForVerification(*shown);
    const TChessboard position = *shown;
    auto status = std::make_shared<std::string>();
    StartJob(
        owner, type,
        [problem, position, bPartial, fixMode, status] {
            VerifyGeneratedPrecalculatedData(problem, position, bPartial, fixMode, VerificationThreads(), status.get(),
                                         false, ShowVerificationProgress);
        },
        [status, saved] {
            saved.Restore();
            // The problem is not left stopped after the check: its stop is
            // spent at the run's end, as every run's is. A stop left in force
            // blanks the progress panel, so the check's result was not shown,
            // and came up under the next check's questions as if it were
            // that check's.
            // A run that ended early (no data of the type, a second pass
            // refused) has said why in a box and leaves the status line.
            if (!status->empty()) SetStatusMessage(Utf8ToWide(*status)); // it may name a file
        },
        true, true);
}

void VerifyFilesCommand(bool bFromShownType) {
    if (RefusedWhileBusy(true)) return;
    std::shared_ptr<TChessProblem> owner = CurrentProblemShared();
    TChessboard* shown = ShownBoard();
    if (!owner || (bFromShownType && !shown)) return;
    bool verify = true;
    if (!bFromShownType)
        verify = Ask(Lang(L"Czy weryfikowa\u0107 poprawno\u015B\u0107 danych?\n\n(znacznie spowolni to dzia\u0142anie - w "
                          L"przypadku wykrycia b\u0142\u0119d\u00F3w zostan\u0105 utworzone logi b\u0142\u0119d\u00F3w)",
                          L"Should correctness of data be verified?\n\n(it would slow down significantly - in case of "
                          L"error detection, error logs will be created)",
                          L"Чи перевіряти правильність даних?\n\n(це значно сповільнить роботу - у разі виявлення "
                          L"помилок буде створено журнали помилок)"),
                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!TryBeginPrecalcJob()) return;
    TChessProblem* problem = owner.get();
    std::shared_ptr<TChessboard> from = bFromShownType ? std::make_shared<TChessboard>(*shown) : nullptr;
    const TSlowSettings saved;
    StartJob(
        owner, std::string(),
        [problem, from, verify] {
            // Every type is checked without questions: slow settings are
            // switched off for the run.
            UseDataPackedForRandomAccess = 0;
            GlobalRegisterForceDiskAccess = 0;
            // The types checked are not put on the main board: it shows the
            // current problem's own start position, so each type would
            // become the problem's edit (change mark on, no undo), which the
            // next save writes over the problem and a change of problem asks
            // to save. The log names each type checked.
            VerifyAllPrecalculatedData(verify, from.get(), problem, VerificationThreads(), nullptr,
                                       ShowVerificationProgress);
        },
        [saved] { saved.Restore(); }, false); // marked solving per type checked, by the check itself
}

// The tools that put another position of the type on the board change the
// problem itself when the board shows its start position: the position
// before goes into the undo history, so that Undo gives the problem back.
void RecordStartPositionChange(const TChessboard& before) {
    const TChessProblem* problem = CurrentProblem();
    const TChessboard* shown = ShownBoard();
    if (!problem || !shown || shown != problem->m_pStartPosition) return;
    if (std::memcmp(before.m_aSquares, shown->m_aSquares, sizeof before.m_aSquares) == 0) return;
    PushUndoEntry(before, true);
}

void MaxMateCommand(bool bPrevious) {
    if (RefusedWhileBusy(false)) return;
    TChessProblem* problem = CurrentProblem();
    TChessboard* shown = ShownBoard();
    if (!problem || !shown) return;
    if (shown->m_shPliesAtRoot != shown->m_shPliesLeft) {
        ShowInformation(Lang(L"Ta funkcja jest dost\u0119pna tylko w pozycji pocz\u0105tkowej problemu.",
                             L"This functionality is available only at the starting position of a problem.",
                             L"Ця функція доступна лише в початковій позиції задачі."));
        return;
    }
    const TChessboard before = *shown;
    const TPrecalcToolAnswer answer = ShowMaxMatePosition(
        *shown, bPrevious, [](const std::wstring& text) { return Ask(text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes; });
    RecordStartPositionChange(before);
    // Moves played from the old position no longer belong to the new one:
    // redone there, they would show another position's line as its own.
    if (answer.m_kind == TPrecalcToolAnswer::EKind::Status) ReturnToStartPosition(true, false);
    ShowToolAnswer(answer);
    Redraw();
}

void PositionInformationCommand() {
    if (RefusedWhileBusy(false)) return;
    if (TChessboard* shown = ShownBoard()) ShowToolAnswer(ShowPositionInformation(*shown));
    Redraw();
}

void StepPositionCommand(int step) {
    if (RefusedWhileBusy(false)) return;
    TChessboard* shown = ShownBoard();
    if (!shown) return;
    const TChessboard before = *shown;
    const TPrecalcToolAnswer answer = StepPositionOfType(*shown, step);
    RecordStartPositionChange(before);
    ShowToolAnswer(answer);
    Redraw();
    ShowToolAnswer(ShowPositionInformation(*shown));
}

void PasteByIndexCommand() {
    if (RefusedWhileBusy(false)) return;
    TChessboard* shown = ShownBoard();
    std::string text;
    if (!shown || !GetClipboardTextAnsi(text)) return;
    const TChessboard before = *shown;
    try {
        ShowToolAnswer(PastePositionOfTypeByIndex(*shown, text));
    } catch (const std::exception& e) {
        // Out of the command it would end the program.
        ShowInformation(Utf8ToWide(e.what()));
    }
    // The line of the position before (its mate and index) would stand as
    // the pasted one's: a wrong answer read off the status line.
    if (std::memcmp(before.m_aSquares, shown->m_aSquares, sizeof before.m_aSquares) != 0)
        SetStatusMessage(std::wstring());
    RecordStartPositionChange(before);
    Redraw();
}

} // namespace

void StopPrecalcCommandAndWait() {
    if (TChessProblem* problem = g_pPrecalcProblem.load()) problem->m_nRunState = RS_STOP;
    // The run may wait for an answer of the GUI thread: keep it served.
    while (g_bPrecalcThreadAlive.load()) {
        // The check of all files sets the run state anew for each type: a
        // stop that lands between two types is kept in force, or closing
        // would wait for every type left.
        if (TChessProblem* problem = g_pPrecalcProblem.load()) problem->m_nRunState = RS_STOP;
        if (OnGuiThread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::thread finished;
    {
        std::lock_guard<std::mutex> guard(g_precalcThreadLock);
        finished = std::move(g_precalcThread);
    }
    if (finished.joinable()) finished.join();
    // A finish still queued to the window is done now, before it goes.
    RunPendingFinish();
}

void EndPrecalcCommands() {
    g_bPrecalcWindowAlive = false;
    StopPrecalcCommandAndWait();
}

void InitPrecalcCommands(TMainWindow& window) {
    g_pPrecalcWindow = &window;
    g_bPrecalcWindowAlive = true;
    window.BindCommand(172, [] { GenerateCommand(); });
    window.BindCommand(188, [] { VerifyTypeCommand(false); });
    window.BindCommand(206, [] { VerifyTypeCommand(true); });
    window.BindCommand(189, [] { VerifyFilesCommand(false); });
    window.BindCommand(199, [] { VerifyFilesCommand(true); });
    window.BindCommand(180, [] { ShowGlobalRegisterStatus(); });
    window.BindCommand(175, [] { PositionInformationCommand(); });
    window.BindCommand(181, [] { StepPositionCommand(1); });
    window.BindCommand(182, [] { StepPositionCommand(-1); });
    window.BindCommand(205, [] { PasteByIndexCommand(); });
    window.BindCommand(173, [] { MaxMateCommand(false); });
    window.BindCommand(174, [] { MaxMateCommand(true); });
    // Closing asks about a running generation or verification before
    // anything else: the unsaved-changes question may revert the problem the
    // run works on. Once agreed the run stops (its partial level is dropped,
    // the saved levels stay for a later resume) and is waited for.
    std::function<bool()> previous = window.m_fnConfirmQuit;
    window.m_fnConfirmQuit = [previous] {
        if (IsPrecalcJobRunning()) {
            if (!ConfirmQuitWhileSolving()) return false;
            StopPrecalcCommandAndWait();
        }
        if (previous && !previous()) return false;
        StopPrecalcCommandAndWait();
        return true;
    };
}
