#include "gui/regression_test.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_ops.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "gui/commands.h"
#include "gui/fen_check.h"
#include "gui/main_window.h"
#include "gui/problem_files.h"
#include "gui/register_files.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/gui_log.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "problem/solve_problem.h"
#include "problem/tags_variants.h"
#include "problem/text_utils.h"
#include "register/temporary_register.h"
#include "solver/root_filter.h"

namespace {

using namespace std::chrono_literals;

std::thread g_regressionThread;
// The window the test shows its problems in (null in tests without one).
QPointer<TMainWindow> g_pRegressionWindow;

bool TestRunning() { return g_bRegressionTestRunning.load() != 0; }

void Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// ---- Preconditions ----

// Precalculated data exist for the kings on f8 and h8 and one piece per
// letter of the clause on a2, b2, c2, ... A letter that names no piece, or a
// king, is refused: the position would be of another piece set, and its data
// would satisfy the clause wrongly.
bool ClauseHasData(const std::string& clause) {
    constexpr int kFirstSquare = 8; // a2
    if (clause.size() > size_t(64 - kFirstSquare - 8)) return false;
    TChessboard board{};
    std::memset(board.m_aWatchedFigures, 255, sizeof board.m_aWatchedFigures);
    board.m_aSquares[SquareOf(5, 7)] = WK;
    board.m_aSquares[SquareOf(7, 7)] = BK;
    for (size_t i = 0; i < clause.size(); ++i) {
        const uint8_t code = g_aPieceCodeOfLetter[uint8_t(clause[i])];
        if (code == 0 || code == WK || code == BK) return false;
        board.m_aSquares[kFirstSquare + i] = code;
    }
    board.m_shPliesLeft = board.m_shPliesAtRoot = 1;
    if (!board.TrySetUpFromSquares(true)) return false;
    TGlobalRegister* reg = LoadGlobalRegisterForPosition(&board);
    if (!reg) return false;
    g_globalRegisterSet.ReleaseRegister(reg, false);
    return true;
}

void Log(const TChessProblem& problem, const std::string& text) { AppendRegressionLog(problem, text); }

bool IsCoveredByTablebases(const TChessProblem& problem) {
    if (LichessLevels.load() < 1 && problem.m_shLichessLevels < 1) return true;
    TChessboard* start = problem.m_pStartPosition;
    if (!start) return true;
    // Decided as a search node decides it, so the start position's flag
    // tells the same.
    if (TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, start)) {
        start->m_shSearchFlags |= SF_PRECALCULATED_DATA;
        g_globalRegisterSet.ReleaseRegister(reg, false);
        return true;
    }
    start->m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
    if (CountMen(*start) > 7) return true;
    // A query in flight leaves its placeholder in the cache, and a failed one
    // leaves it for good: neither is an answer.
    while (g_nLiChessQueriesInFlight.load() != 0) std::this_thread::yield();
    const std::shared_ptr<const TLiChessAnswer> answer = FindLiChessAnswer(start);
    return answer && answer->m_shMoveCount != -1;
}

// ---- Driving the window ----

// Runs on the GUI thread (or at once with a headless host).
void OnGui(const std::function<void()>& task) { WindowHost().Invoke(task); }

// Makes the problem current and shows its start position with no found
// moves: every move shown on the board is taken back.
void ShowFromStart(TChessProblem& problem) {
    OnGui([&problem] {
        const int number = int(problem.m_nNumber);
        if (CurrentProblem() != &problem) {
            TMainWindow* window = g_pRegressionWindow.data();
            if (window && window->m_commandBindings.navigateToProblem)
                window->m_commandBindings.navigateToProblem(number, true, true, true);
            if (CurrentProblem() != &problem) {
                SetCurrentProblemByNumber(number);
                LoadProblemEditCopy(false);
                PushHistory(number);
            }
        }
        if (CurrentProblem() == &problem && problem.m_pStartPosition) ShowProblem(problem.m_pStartPosition, false, true);
        ClearFoundMoves(number);
    });
    WindowHost().Repaint(false);
}

void StartSolvingOnGui(bool bAllSolutions) {
    OnGui([bAllSolutions] { StartSolving(bAllSolutions, 0); });
}

// A start still pending counts as a solve: its thread may not exist yet, and
// a wait that ended then would compare moves before the solve had run (a
// false "Failed" line).
bool SolveStarting() {
    return g_mainWindowFlags.m_bSolveStartPending.load() != 0 || g_bSolveThreadActive.load() != 0;
}

// The main solving thread and every move animation have ended.
void WaitForMainSolve() {
    Sleep(50ms);
    while (SolveStarting() || g_nMoveAnimations.load() != 0) Sleep(15ms);
}

void WaitForCounter(const std::atomic<int64_t>& threads) {
    Sleep(50ms);
    while (SolveStarting() || threads.load() != 0 || g_nMoveAnimations.load() != 0) Sleep(15ms);
}

// No solver thread of any kind runs and no problem is registered as running.
void WaitUntilIdle() {
    for (;;) {
        Sleep(100ms);
        if (SolveStarting() || g_nBlackDefenceThreads.load() != 0 || g_nMateSearchThreads.load() != 0 ||
            g_nMoveAnimations.load() != 0)
            continue;
        TCriticalSectionLock hold(g_csRunningProblems);
        if (NoProblemRunning()) return;
    }
}

// ---- Mirroring ----

uint8_t MirrorSquare(uint8_t square) {
    return square < 64 ? SquareOf(7 - FileOf(square), RankOf(square)) : square;
}

void MirrorMoves(std::vector<TChessMove>& moves) {
    for (TChessMove& move : moves) {
        move.m_nFrom = MirrorSquare(move.m_nFrom);
        move.m_nTo = MirrorSquare(move.m_nTo);
    }
}


// ---- Main-variant checks ----

// The expected move's mark: its arrival square was occupied.
bool TakesOnArrival(const uint8_t* before, const TChessMove& move) {
    return move.m_nFrom < 64 && move.m_nTo < 64 && before[move.m_nTo] != 0;
}

// The found move's mark: also a pawn that changed file onto an empty square.
bool IsCapture(const uint8_t* before, const TChessMove& move) {
    if (move.m_nFrom >= 64 || move.m_nTo >= 64) return false;
    if (before[move.m_nTo] != 0) return true;
    const uint8_t piece = before[move.m_nFrom] & 0x1F;
    return piece == PK_PAWN && FileOf(move.m_nFrom) != FileOf(move.m_nTo);
}

std::string LongText(const TChessMove& move, uint8_t piece, bool capture) {
    char text[kMoveTextSize] = {};
    MoveToText(move, text, piece, capture);
    return text;
}

// Compares the last move made on the board with the expected one; empty
// when they agree, else the two moves as the log writes them.
std::string CompareLastMove(const TChessMove& expected, const char* what) {
    std::string result;
    OnGui([&] {
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        const TChessboard* before = shown ? shown->m_pParent : nullptr;
        if (!shown || !before) {
            result = std::string("Error in ") + what + ":\n\nexpected " +
                     LongText(expected, 0, false) + "\nfound \n";
            return;
        }
        const TChessMove& found = shown->m_move;
        if (found.m_nFrom == expected.m_nFrom && found.m_nTo == expected.m_nTo &&
            (found.m_nPromotion & 0x1F) == (expected.m_nPromotion & 0x1F))
            return;
        const uint8_t* squares = before->m_aSquares;
        const uint8_t expectedPiece = expected.m_nFrom < 64 ? squares[expected.m_nFrom] : 0;
        uint8_t foundPiece = found.m_nFrom < 64 ? squares[found.m_nFrom] : 0;
        if (foundPiece == 0 && found.m_nTo < 64) foundPiece = shown->m_aSquares[found.m_nTo];
        result = std::string("Error in ") + what + ":\n\nexpected " +
                 LongText(expected, expectedPiece, TakesOnArrival(squares, expected)) + "\nfound " +
                 LongText(found, foundPiece, IsCapture(squares, found)) + "\n";
    });
    return result;
}

bool BoardHasMoves() {
    bool moves = false;
    OnGui([&moves] {
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        moves = shown && shown->m_pParent;
    });
    return moves;
}

void CheckMainVariant(TChessProblem& problem, const std::vector<TVariantMove>& variant, bool bAllSolutions) {
    const bool auxiliaryMates = (problem.m_nOptionFlags & OF_GUICHECK) != 0;
    const int last = 2 * int(problem.m_shGuiCheckDepth) - 1;
    for (int i = 0; i <= last && TestRunning() && i + 1 < int(variant.size());) {
        // Black's best defence after White's entry i.
        WaitForMainSolve();
        if (BoardHasMoves()) {
            StartSolvingOnGui(bAllSolutions);
            WaitForCounter(g_nBlackDefenceThreads);
            const std::string error = CompareLastMove(variant[size_t(i) + 1].m_move, "best defence");
            if (!error.empty()) {
                Log(problem, "Failed: " + error);
                return;
            }
        }
        if (auxiliaryMates && i + 1 <= last && i + 2 < int(variant.size()) && TestRunning()) {
            StartSolvingOnGui(bAllSolutions);
            WaitForCounter(g_nMateSearchThreads);
            const std::string error = CompareLastMove(variant[size_t(i) + 2].m_move, "auxMate");
            if (!error.empty()) {
                Log(problem, "Failed: " + error);
                return;
            }
            i += 2;
        } else {
            i += 1;
        }
    }
}

// ---- One problem ----

void TestProblem(const std::shared_ptr<TChessProblem>& holder, bool bMirror) {
    TChessProblem& problem = *holder;
    for (const std::string& clause : problem.m_requires) {
        if (!ClauseHasData(clause)) {
            Log(problem, "Requires clause not satisfied\n");
            return;
        }
    }
    if (problem.m_nOptionFlags & OF_ALLSOLUTIONS) {
        for (const std::string& clause : problem.m_allSolutionsRequires) {
            if (!ClauseHasData(clause)) {
                Log(problem, "AllSolutionsRequires clause not satisfied\n");
                problem.m_nOptionFlags &= ~uint32_t(OF_ALLSOLUTIONS);
                break;
            }
        }
    }
    if (problem.m_nOptionFlags & (OF_REQUIRESSYZYGY | OF_ALLSOLUTIONSREQUIRESSYZYGY)) {
        ShowFromStart(problem);
        if (!IsCoveredByTablebases(problem)) {
            if (problem.m_nOptionFlags & OF_REQUIRESSYZYGY) {
                Log(problem, "RequiresSyzygy not satisfied\n");
                return;
            }
            Log(problem, "AllSolutionsRequiresSyzygy not satisfied\n");
            problem.m_nOptionFlags &= ~uint32_t(OF_ALLSOLUTIONS);
        }
    }

    for (int run = 0; run < (bMirror ? 2 : 1); ++run) {
        if (!TestRunning()) return;
        if (run == 0 && (problem.m_nOptionFlags & OF_MIRRORONLY)) continue;
        if (run == 1 && (problem.m_nOptionFlags & OF_NOMIRROR)) continue;
        ShowFromStart(problem);
        const std::wstring description = problem.m_description;
        if (run == 1) {
            bool mirrored = true;
            OnGui([&problem, &description, &mirrored] {
                if (!problem.m_pStartPosition) return;
                // The image of a position with castling possibilities cannot
                // castle: it is another problem, left out.
                if (!problem.m_pStartPosition->MirrorFiles()) {
                    problem.m_pStartPosition->MirrorFiles();
                    mirrored = false;
                    return;
                }
                MirrorMoves(problem.m_answerMoves.m_moves);
                problem.m_bMirrored = 1;
                problem.m_description = L"Mirror: " + description;
                if (CurrentProblem() == &problem) ShowProblem(problem.m_pStartPosition, false, true);
            });
            if (!mirrored || !problem.m_pStartPosition) continue;
        }
        const bool allSolutions = (problem.m_nOptionFlags & OF_ALLSOLUTIONS) != 0;
        TProblemVariant* main = problem.GetMainVariant();
        // The solve judges its key by the main variant's first move, so the
        // image is mirrored before the solve starts. Mirroring cuts the
        // variant at a castling move, and mirroring it back would lose the
        // cut entries for good: the run keeps the variant as it was and puts
        // it back afterwards.
        std::shared_ptr<const TProblemVariant> unmirrored;
        if (main && run == 1)
            OnGui([main, &unmirrored] {
                unmirrored = std::make_shared<const TProblemVariant>(*main);
                main->MirrorFiles();
            });
        problem.m_bMirrorPass = uint8_t(run);
        StartSolvingOnGui(allSolutions);

        if (main && (problem.m_nOptionFlags & (OF_GUICHECK | OF_GUICHECKBESTDEFENCE))) {
            const std::vector<TVariantMove> variant = main->m_moves;
            CheckMainVariant(problem, variant, allSolutions);
        }

        WaitUntilIdle();
        ShowFromStart(problem);
        OnGui([&problem, &description, run, main, unmirrored] {
            if (run == 1) {
                // Only a variant this run mirrored goes back.
                if (unmirrored) *main = *unmirrored;
                if (problem.m_pStartPosition) problem.m_pStartPosition->MirrorFiles();
                MirrorMoves(problem.m_answerMoves.m_moves);
                problem.m_description = description;
                problem.m_bMirrored = 0;
                if (CurrentProblem() == &problem && problem.m_pStartPosition)
                    ShowProblem(problem.m_pStartPosition, false, true);
            }
            problem.m_tempRegister.Clear(0, false);
        });
        problem.m_bMirrorPass = 0;
        g_globalRegisterSet.ReleaseRegisters(true);
    }
}

// The problems in number order, held so that none is freed under the test
// (a reload meanwhile would leave it working in freed memory).
std::vector<std::shared_ptr<TChessProblem>> ProblemsOfOpenFile() {
    std::vector<std::shared_ptr<TChessProblem>> problems;
    OnGui([&problems] {
        TMainWindowState& state = WindowState();
        TCriticalSectionLock hold(state.m_collectionLock);
        for (const auto& [number, problem] : state.m_collection.m_problems)
            if (problem) problems.push_back(problem);
    });
    return problems;
}

// A problem still in the open file (the file may have been replaced): a
// dropped one is skipped, as its number would now show another problem.
bool StillOpen(const TChessProblem* problem) {
    bool open = false;
    OnGui([&] {
        TMainWindowState& state = WindowState();
        TCriticalSectionLock hold(state.m_collectionLock);
        const auto it = state.m_collection.m_problems.find(int(problem->m_nNumber));
        open = it != state.m_collection.m_problems.end() && it->second.get() == problem;
    });
    return open;
}

void ReportFailure(const std::string& text) {
    WriteDebugLog("Regression test: %s", text.c_str());
}

// ---- Commands ----

void ShowBox(TMainWindow& window, const std::wstring& text) {
    window.ShowMessageBox(QString::fromStdWString(text),
                          QString::fromStdWString(BoxCaption(TBoxKind::Information, LanguageId.load())),
                          QMessageBox::Information, QMessageBox::Ok);
}

void RegressionCommand(TMainWindow& window, bool bQuick) {
    if (IsAnyProblemBeingSolved() || TestRunning() || g_bRegressionThreadAlive.load()) {
        ShowBox(window, SelectTextByLanguage(L"Rozwiązywanie w toku.", L"Solving is pending.",
                                             L"Розв'язування триває."));
        return;
    }
    const int answer = window.ShowMessageBox(
        QString::fromStdWString(SelectTextByLanguage(
            L"Testy regresyjne są zwykle czasochłonne (ponadto zwykle wymagają sporo danych "
            L"przeliczonych/Nalimova na dysku)\n\nWyniki testu zostaną zapisane w pliku "
            L"RegressionTest.log\n\nCzy rozwiązać również wszystkie pozycje lustrzane (z "
            L"wyjątkiem pozycji z możliwością roszady)?",
            L"Regression tests are usually a time-consuming operation (moreover it usually requires quite "
            L"many precalculated/Nalimov data on disk)\n\nTest results will be written to file "
            L"RegressionTest.log\n\nDo you want also to solve all mirror positions (except for positions "
            L"with castling possibilities) ?",
            L"Регресійні тести зазвичай тривають довго (до того ж зазвичай потребують чимало попередньо "
            L"обчислених даних/даних Налимова на диску)\n\nРезультати тесту буде записано у файл "
            L"RegressionTest.log\n\nРозв'язати також усі дзеркальні позиції (крім позицій з можливістю "
            L"рокіровки)?")),
        QString::fromStdWString(BoxCaption(TBoxKind::Question, LanguageId.load())), QMessageBox::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
    // The test shows every problem in turn, and while it runs a change of
    // problem discards the changes without a question: the current
    // problem's changes are asked about first, and Cancel keeps them and
    // starts nothing.
    const uint8_t kept = AskSaveChanges(window);
    if (kept != 0 && kept != 255) return;
    if (g_regressionThread.joinable()) g_regressionThread.join();
    RemoveOwnFile("RegressionTest.log.BAK");
    RotateBackupFiles();
    g_bRegressionTestRunning = true;
    // A thread that cannot be made is reported; out of the command the
    // exception would end the program, and the test would stay marked running.
    try {
        StartRegressionTestThread(g_regressionThread, answer == QMessageBox::Yes, bQuick);
    } catch (const std::exception& e) {
        g_bRegressionTestRunning = false;
        window.ShowMessageBox(QString::fromUtf8(e.what()),
                              QString::fromStdWString(BoxCaption(TBoxKind::Error, LanguageId.load())),
                              QMessageBox::Warning, QMessageBox::Ok);
    }
    window.UpdateMenuState();
}

void FenCheckCommand(TMainWindow& window) {
    const std::wstring path = ShowOpenFileDialog(window, L"*");
    if (!path.empty()) CheckFenCodesAgainstOpenFile(path);
}

} // namespace

void RegressionTestThreadProc(bool bMirror, bool bQuick) {
    const bool savedAlive = g_bRegressionThreadAlive.exchange(true);
    g_solverStartIndicators.m_bRegressionStarting = 0;
    const int32_t savedLimit = g_nSolveTimeLimit.load();
    if (bQuick) g_nSolveTimeLimit = 64;
    try {
        for (const std::shared_ptr<TChessProblem>& problem : ProblemsOfOpenFile()) {
            if (!TestRunning()) break;
            if (!StillOpen(problem.get())) continue;
            TestProblem(problem, bMirror);
        }
    } catch (const std::string& text) {
        ReportFailure(text);
    } catch (const std::wstring& text) {
        ReportFailure(WideToUtf8(text));
    } catch (const ChessException& e) {
        ReportFailure(e.what());
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    } catch (...) {
        ReportFailure("unknown exception");
    }
    // A failure may leave a solve behind; the problems stay in use until it
    // ends (freed under it, they would be read after they are gone).
    try {
        WaitUntilIdle();
    } catch (...) {
    }
    g_bRegressionTestRunning = false;
    WindowHost().RefreshMenuState();
    WindowHost().Repaint(false);
    g_nSolveTimeLimit = savedLimit;
    g_bRegressionThreadAlive = savedAlive;
}

void StartRegressionTestThread(std::thread& thread, bool bMirror, bool bQuick) {
    if (thread.joinable()) thread.join();
    // std::thread throws std::system_error (resource unavailable) when it
    // cannot create the thread.
    g_solverStartIndicators.m_bRegressionStarting = 1;
    try {
        thread = std::thread(RegressionTestThreadProc, bMirror, bQuick);
    } catch (...) {
        g_solverStartIndicators.m_bRegressionStarting = 0;
        throw;
    }
}

void StopRegressionTestAndWait() {
    g_bRegressionTestRunning = false;
    StopAllProblems();
    const bool gui = OnGuiThread();
    while (g_bRegressionThreadAlive.load()) {
        if (gui) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Sleep(10ms);
    }
    if (g_regressionThread.joinable()) g_regressionThread.join();
}

void InitRegressionCommands(TMainWindow& window) {
    g_pRegressionWindow = &window;
    TMainWindow* target = &window;
    window.BindCommand(184, [target] { RegressionCommand(*target, false); });
    window.BindCommand(215, [target] { RegressionCommand(*target, true); });
    window.BindCommand(218, [target] { FenCheckCommand(*target); });
    InitRegisterFileCommands(window);
}
