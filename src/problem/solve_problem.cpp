/*
 * Runs a chess problem through one solve, or through a brute-force pass and then a second pass,
 * and records and reports the outcome. SolveProblemHybrid sets mode, stage and settings for each
 * pass and calls SolveProblem, which prepares the position, may consult the solved register, and
 * otherwise starts a root driver while a watcher thread autosaves and counts seconds. The driver
 * may ask for another thread count, which repeats part of the pass. Scope guards undo per-solve
 * state on return or exception. The waiting list is shared with the callback that receives online
 * tablebase answers.
 */
#include "problem/solve_problem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/file_ops.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "online/lichess_client.h"
#include "platform/settings.h"
#include "platform/ticks.h"
#include "precalc/global_register.h"
#include "precalc/search_observer.h"
#include "problem/autosave.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_notation.h"
#include "problem/text_utils.h"
#include "register/register_memory.h"
#include "register/solved_register.h"
#include "register/temporary_register.h"
#include "search/mini_search_memo.h"
#include "search/search_context.h"
#include "solver/console_observer.h"
#include "solver/root_filter.h"
#include "solver/solve_root.h"
#include "solver/solve_status.h"
#include "solver/thread_scheduler.h"

std::atomic<int32_t> g_nProblemBeingSolved{0};
std::atomic<uint8_t> g_bMirroredPassMarker{0};
// Seconds shown on the progress line. SolveProblem zeroes it in each round of preparation, not
// when a watcher starts, so a restarted watcher counts on from the last value.
std::atomic<int32_t> g_nWatcherSeconds{0};
std::atomic<int64_t> g_nLastSolveMilliseconds{0};
std::atomic<uint8_t> g_bRegressionRunning{0};
// While set, a request for another thread count is accepted without a question. Accepting a
// request clears it, so a later one can be asked about again.
std::atomic<uint8_t> g_bAcceptThreadRequestOnce{0};
// Read and cleared in one step near the start of a solve, so it spares the autosave from just one
// retirement there.
std::atomic<uint8_t> g_bSkipAutoSaveRetirement{0};

namespace {

constexpr const char* kRegressionLogName = "RegressionTest.log";
// As a signed byte this is still positive, so the driver loop ends on it instead of reading it as
// a request for threads.
constexpr uint8_t kMissingHeuristicResult = 127;

// The first move of the problem's main variant, taken when the pass starts:
// the result line is judged against it, whatever the interface language is
// by the time the line is written.
struct TMainLine {
    TChessMove m_move{0, 0, 0, 0};
    std::string m_sText;
    std::wstring m_sWideText;

    // Without a main variant, or with an empty one, the zero move and empty texts stay. They are
    // no valid standard to judge by, so WriteResultLine tests for both cases before it compares.
    void Take(const TChessProblem& problem) {
        const TProblemVariant* main = problem.GetMainVariant();
        if (!main || main->m_moves.empty()) return;
        m_move = main->m_moves.front().m_move;
        m_sText = main->m_moves.front().m_sText;
        m_sWideText = Utf8ToWide(m_sText);
    }
};

// Problems whose online-tablebase query is in flight.
std::mutex g_waitingListMutex;
// Pointers only, not owned. Access needs g_waitingListMutex, and whoever erases an entry also
// lowers that problem's m_shPendingQueries by one.
std::deque<TChessProblem*> g_waitingList;

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // A va_list is used up by one vsnprintf call, so the measuring call gets a copy and the
    // writing call gets the original.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // vsnprintf also writes a closing NUL, so the text is one byte longer during the call and
        // is cut afterwards: for " M1" n is 3, the buffer 4 and the result 3. A failed or empty
        // format gives an empty string.
        text.resize(size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(size_t(n));
    }
    va_end(args);
    return text;
}

// Gives a field a value for a scope and puts the old one back on every exit.
template <typename T>
class TScopedValue {
public:
    // m_saved is initialised from the field before the body overwrites it, so passing the field's
    // own value simply saves it for later. The field must outlive this object, which keeps a
    // reference.
    TScopedValue(T& field, T value) : m_field(field), m_saved(field) { m_field = value; }
    ~TScopedValue() { m_field = m_saved; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& m_field;
    T m_saved;
};

// The per-second progress line of a root search (quiet with a window or when
// the driver writes its own). Lives exactly as long as one root-driver call.
class TWatcher {
public:
    TWatcher(TChessProblem& problem, bool bQuiet) : m_problem(problem), m_bQuiet(bQuiet) { Start(); }
    ~TWatcher() { Stop(); }
    TWatcher(const TWatcher&) = delete;
    TWatcher& operator=(const TWatcher&) = delete;

    // Stopping first makes a restart legal: assigning to a std::thread that is still joinable ends
    // the program. m_bDone can be reset without the lock because no watcher thread exists at that
    // point.
    void Start() {
        Stop();
        m_bDone = 0;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop() {
        if (!m_thread.joinable()) return;
        {
            // Set under the mutex so that the change cannot slip in between the watcher's test of
            // the flag and its going to sleep, which would lose the wake-up and delay the join by
            // up to a second.
            std::lock_guard<std::mutex> hold(m_mutex);
            m_bDone = 1;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void Run() {
        // An exception leaving a thread function would end the whole program. Caught here, it ends
        // just the watcher, and the search goes on without progress lines or timed autosaves.
        try {
            std::unique_lock<std::mutex> hold(m_mutex);
            while (!m_bDone) {
                // Returns false when a full second has passed and true when Stop set the flag, so
                // a stop is noticed at once instead of at the next tick.
                const bool woken = m_wake.wait_for(hold, std::chrono::seconds(1), [this] { return m_bDone != 0; });
                if (woken || m_bDone) continue;
                // A register that never fills up never runs the clean-up
                // that autosaves, so the interval is watched here too.
                hold.unlock();
                m_problem.m_tempRegister.AutoSaveWhenDue();
                hold.lock();
                // The lock was free during the autosave, so a stop may have come in meanwhile;
                // testing again keeps a line from being printed after it. A quiet watcher still
                // autosaves but does not advance the seconds.
                if (m_bQuiet || m_bDone) continue;
                const int seconds = g_nWatcherSeconds.fetch_add(1) + 1;
                PrintSolveSecondsLine(int(g_nProblemBeingSolved.load()), g_bMirroredPassMarker.load() != 0, seconds);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Progress watcher: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Progress watcher: unknown exception\n");
        }
    }

    TChessProblem& m_problem;
    const bool m_bQuiet;
    uint8_t m_bDone = 1; // written under m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

// The pass holds the solution slot and keeps the problem busy until it ends.
class TPassGuard {
public:
    explicit TPassGuard(TChessProblem& problem) : m_problem(problem) {}
    // The slot is given back only if HoldSlot was called, which SolveProblem does after
    // AcquireSolutionSlot succeeds. A pass that got no slot therefore does not release one.
    ~TPassGuard() {
        m_problem.m_bPassIdle = 1;
        if (m_bSlot) ReleaseSolutionSlot(m_problem);
    }
    TPassGuard(const TPassGuard&) = delete;
    TPassGuard& operator=(const TPassGuard&) = delete;
    void HoldSlot() { m_bSlot = true; }

private:
    TChessProblem& m_problem;
    bool m_bSlot = false;
};

bool SameMoveKind(const TChessMove& a, const TChessMove& b) { return IsSameMove(a, b); }

// The online tablebase may answer the root before the search starts; waits
// at most 1.5 s for the answer.
void AskOnlineTablebase(TChessProblem& problem, TChessboard* start) {
    LoadLiChessCacheFile(nullptr, start);
    {
        std::lock_guard<std::mutex> hold(g_waitingListMutex);
        g_waitingList.push_back(&problem);
    }
    // A matching answer lowers the counter again, so falling back to `before` ends the wait early.
    // Without an answer, fifteen sleeps of 100 ms make up the 1.5 s.
    const int16_t before = problem.m_shPendingQueries.fetch_add(1);
    if (StartLiChessQueryThread(start, LiChessAnswerArrived) == 1) {
        for (int waited = 0; waited < 1500 && problem.m_shPendingQueries.load() > before; waited += 100)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A problem left in the list could be freed before a late answer finds
    // it; the answer then finds nothing instead.
    std::lock_guard<std::mutex> hold(g_waitingListMutex);
    // An answer that came in time has already erased the entry and lowered the counter. The loop
    // then finds nothing, and the query is not counted down twice.
    for (auto it = g_waitingList.begin(); it != g_waitingList.end(); ++it) {
        if (*it == &problem) {
            g_waitingList.erase(it);
            problem.m_shPendingQueries.fetch_sub(1);
            break;
        }
    }
}

// Rebuilds the active indications from nothing. Use 0, or use 1 without a main variant, takes the
// problem's own list; use 1 takes the main variant; a higher value takes every variant. In the
// variant cases the problem's own indications are merged in afterwards, and predefined ones may be
// applied last.
void FillSortIndications(TChessProblem& problem) {
    problem.m_activeSortIndications = TSortIndications();
    const TProblemVariant* main = problem.GetMainVariant();
    const uint8_t use = problem.m_bUseMainVariantAsSortIndications;
    if (use == 0 || (use == 1 && !main)) {
        problem.m_activeSortIndications = problem.m_sortIndications;
    } else {
        if (use == 1) {
            problem.m_activeSortIndications.AddVariant(*main);
        } else {
            for (const auto& [name, variant] : problem.m_variants) problem.m_activeSortIndications.AddVariant(variant);
        }
        for (const auto& [number, items] : problem.m_sortIndications.m_mapByMove)
            for (const TSortIndication& item : items) InsertSortIndication(problem.m_activeSortIndications, item);
    }
    if (UsePredefinedIndications.load() || problem.UsesPredefinedSettings()) problem.ApplyPredefinedSortIndications();
}

// Logging and window mode are template arguments of the driver, so the run-time flags have to
// choose among the instantiations here and in RunRootDriver.
template <int LogMoves>
uint8_t RunThreadedDriver(TChessboard* start, uint16_t plies, std::vector<TChessMove>& found, bool allow,
                          bool bWindow) {
    return bWindow ? SolveRootThreaded<LogMoves, 1>(start, plies, &found, allow)
                   : SolveRootThreaded<LogMoves, 0>(start, plies, &found, allow);
}

uint8_t RunRootDriver(TChessProblem& problem, TChessboard* start, std::vector<TChessMove>& found, bool allow,
                      bool bWindow) {
    const bool log = LogMoves.load() != 0;
    // Threads times levels, with zero levels counted as one: 4 threads and 2 levels give 8, 4
    // threads and 0 levels give 4. The memo budget and the scheduler are set from this before
    // either driver starts.
    const uint32_t solvingThreads =
        uint32_t(problem.m_nThreadCount) * std::max<uint32_t>(1, problem.m_nMultithreadingLevels);
    mini_search_memo::SetMemoBudgetForThreads(solvingThreads);
    SetSchedulerThreadsForSolvingThreads(solvingThreads);
    if (problem.m_nThreadCount < 2) {
        const bool fresh = ClearRegisterOnStartSolving.load() != 0;
        return log ? SolveRoot<1>(start, problem.m_shPlies, &found, false, allow, fresh, false, true, 1)
                   : SolveRoot<0>(start, problem.m_shPlies, &found, false, allow, fresh, false, true, 1);
    }
    return log ? RunThreadedDriver<1>(start, problem.m_shPlies, found, allow, bWindow)
               : RunThreadedDriver<0>(start, problem.m_shPlies, found, allow, bWindow);
}

// A stop aimed at a single id does not count; the target must be -1.
bool IsStopForEveryThread(const TChessProblem& problem) {
    return problem.m_nRunState.load() == RS_STOP && problem.m_nStopTargetId.load() == -1;
}

std::wstring ThreadRequestQuestion(int threads) {
    const std::wstring n = std::to_wstring(threads);
    return SelectTextByLanguage(L"Silnik chce wymusić inną liczbę wątków (" + n + L"). Czy akceptujesz?",
                                L"Engine wants to force a different number of threads (" + n + L"). Do you accept it?",
                                L"Двигун хоче форсувати різну кількість потоків (" + n + L"). Ви приймаєте? ");
}

std::wstring QuestionCaption() { return SelectTextByLanguage(L"Pytanie", L"Question", L"Питання"); }

void FillStatistics(TSolveStatistics* pStatistics, uint32_t date, uint32_t time, uint32_t version,
                    uint32_t milliseconds) {
    if (!pStatistics) return;
    pStatistics->m_nDate = int32_t(date);
    pStatistics->m_nTime = int32_t(time);
    pStatistics->m_nVersion = int32_t(version);
    pStatistics->m_nMilliseconds = int32_t(milliseconds);
}

// The solved-positions register may know the answer; true on a hit.
bool LookUpSolvedRegister(TChessProblem& problem, const TChessboard& start, std::vector<TChessMove>& result,
                          TSolveStatistics* pStatistics) {
    TChessboardRegister<bool>& reg = problem.m_solvedRegister;
    const uint16_t plies = start.m_shPliesAtRoot;
    // The record of all solutions is tried first because it holds the complete list of key moves.
    // Both records are checked against the root's ply count, so an entry that is not valid for
    // that length is passed over.
    if (reg.IsAllSolutionsRecordValid(plies)) {
        const TSolvedProblemRecord record = reg.GetSolvedProblemRecord();
        FillStatistics(pStatistics, record.m_nAllDate, record.m_nAllTime, record.m_nAllVersion,
                       record.m_nAllMilliseconds);
        result = record.m_keyMoves.m_moves;
        return true;
    }
    if (reg.IsFirstSolutionRecordValid(plies)) {
        const TSolvedProblemRecord record = reg.GetSolvedProblemRecord();
        FillStatistics(pStatistics, record.m_nFirstDate, record.m_nFirstTime, record.m_nFirstVersion,
                       record.m_nFirstMilliseconds);
        result.clear();
        // A valid record without a key move means that no solution was found. The result is then
        // empty, yet the lookup is still a hit and no search is needed.
        if (record.m_nFirstHasKeyMove) {
            // The move is rebuilt from three stored bytes. Only the low five bits of the third are
            // kept, so 0x25 becomes 0x05, and the fourth member is set to zero.
            const uint8_t* m = record.m_aFirstKeyMove;
            result.push_back(TChessMove{m[0], m[1], uint8_t(m[2] & 0x1F), 0});
        }
        return true;
    }
    return false;
}

std::string FoundMovesText(const std::vector<TChessMove>& moves, const TChessboard& start) {
    if (moves.empty()) return "No solution";
    std::string text;
    for (const TChessMove& move : moves) {
        if (!text.empty()) text += ", ";
        char buffer[kMoveTextSize] = {};
        // Squares from 64 up lie outside the board array and are read as empty instead of being
        // used as an index.
        const uint8_t piece = move.m_nFrom < 64 ? start.m_aSquares[move.m_nFrom] : 0;
        const uint8_t target = move.m_nTo < 64 ? start.m_aSquares[move.m_nTo] : 0;
        // An en passant capture ends on an empty square, so a white pawn that changes file counts
        // as capturing even when no black piece stands on the target.
        const bool capture = IsBlackPiece(target) ||
                             ((piece & 0x1F) == PK_PAWN && IsWhitePiece(piece) && FileOf(move.m_nFrom) != FileOf(move.m_nTo));
        MoveToText(move, buffer, piece, capture);
        text += buffer;
    }
    return text;
}

void WriteResultLine(TChessProblem& problem, const std::vector<TChessMove>& result, const TChessboard& start,
                     const TMainLine& mainLine, int64_t elapsed, uint8_t mirrored, uint8_t regressionFlag,
                     TRegressionAliveCallback isRegressionAlive) {
    // The mirror mark is shown in regression runs alone: a mirrored pass ends in " M1", while an
    // ordinary solve shows " M0" whatever the mark was.
    const std::string suffix = Format(" M%d", regressionFlag ? int(mirrored) : 0);
    g_nLastSolveMilliseconds = elapsed;
    std::string expected =
        (problem.m_nOptionFlags & OF_EXPECTEDSORTWHITEMOVES) ? ExpectedSortWhiteMoves(problem) : std::string();
    std::string head;
    SolveModeText(head, problem.m_nSolveMode, problem.m_nThreadSlots,
                  problem.m_nMultithreadingLevels);
    const int number = int(problem.m_nNumber);
    const long long ms = elapsed;

    std::string line;
    const TProblemVariant* main = problem.GetMainVariant();
    // The order of the cases matters. A failed sort expectation outweighs the result, and a
    // problem that asks for that check alone passes without its moves being compared. Next comes
    // the comparison with the answer or main variant, and a problem with neither just has its
    // found moves listed.
    if (!expected.empty()) {
        line = Format("[%s] Test #%d%s failed: %s\n", head.c_str(), number, suffix.c_str(), expected.c_str());
    } else if (problem.m_nOptionFlags & OF_EXPECTEDSORTWHITEMOVESONLY) {
        line = Format("[%s] Test #%d%s ok (%lld msec) - ExpectedSortWhiteMovesOnly.\n", head.c_str(), number,
                      suffix.c_str(), ms);
    } else if ((problem.m_nOptionFlags & OF_ANSWER) || main) {
        // A stated answer takes precedence and must match as a set. Otherwise the result must be
        // exactly one move, the one saved in mainLine; a main variant without moves sets no
        // standard and passes.
        bool passed;
        if (problem.m_nOptionFlags & OF_ANSWER)
            passed = SameMoveSet(result, problem.m_answerMoves.m_moves);
        else
            passed = main->m_moves.empty() ||
                     (result.size() == 1 && SameMoveKind(result[0], mainLine.m_move));
        if (passed) {
            line = Format("[%s] Test #%d%s ok (%lld msec).\n", head.c_str(), number, suffix.c_str(), ms);
        } else {
            std::string found, should;
            FormatMoveList(result, &found, true, nullptr);
            FormatMoveList(problem.m_answerMoves.m_moves, &should, true, nullptr);
            line = Format("[%s] Test #%d%s failed:\n\tfound:\n%s\tshould be:\n%s", head.c_str(), number,
                          suffix.c_str(), found.c_str(), should.c_str());
        }
    } else {
        line = Format("[%s] Prob.#%d%s %s (%lld msec).\n", head.c_str(), number, suffix.c_str(),
                      FoundMovesText(result, start).c_str(), ms);
    }

    // An ordinary solve prints to the console. A regression run writes to its log instead, and
    // drops the line if the callback says that the run for this problem is no longer alive.
    if (!regressionFlag) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    } else if (!isRegressionAlive || isRegressionAlive(problem.m_nNumber)) {
        AppendRegressionLog(problem, line);
    }
}

} // namespace

// ---- Small services ----

bool SameMoveSet(const std::vector<TChessMove>& found, const std::vector<TChessMove>& expected) {
    // In lists without repeated moves, equal sizes plus finding each move of one list in the other
    // prove the sets equal. Order does not matter: a, b matches b, a.
    if (found.size() != expected.size()) return false;
    for (const TChessMove& move : found) {
        bool listed = false;
        for (const TChessMove& other : expected) {
            if (SameMoveKind(move, other)) {
                listed = true;
                break;
            }
        }
        if (!listed) return false;
    }
    return true;
}

// Numbers the moves from 1. A null pText sends the text to the console instead; otherwise the
// string's old content is replaced. With bNewLines the text starts with a line break, even for an
// empty list.
void FormatMoveList(const std::vector<TChessMove>& moves, std::string* pText, bool bNewLines, const uint8_t* squares) {
    std::string text = bNewLines ? "\n" : "";
    size_t number = 1;
    for (const TChessMove& move : moves) {
        char buffer[kMoveTextOnBoardSize] = {};
        MoveToTextOnBoard(move, buffer, squares);
        text += Format("%zd. ", number++);
        text += buffer;
        if (bNewLines) text += "\n";
    }
    if (pText) {
        *pText = text;
    } else {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
}

// A square of 64 or more marks a move as failed. The first such move gets its real squares back by
// taking off 64 and is reported with its place counted from 1: square 76 at index 2 becomes 12 and
// is reported as move 3. An empty string means that no move was marked.
std::string ExpectedSortWhiteMoves(TChessProblem& problem) {
    std::vector<TChessMove>& moves = problem.m_expectedSortWhiteMoves.m_moves;
    for (size_t i = 0; i < moves.size(); ++i) {
        TChessMove& m = moves[i];
        if (m.m_nFrom < 64 && m.m_nTo < 64) continue;
        if (m.m_nFrom >= 64) m.m_nFrom = uint8_t(m.m_nFrom - 64);
        if (m.m_nTo >= 64) m.m_nTo = uint8_t(m.m_nTo - 64);
        return "ExpectedSortWhiteMoves failed: move " + std::to_string(i + 1);
    }
    return std::string();
}

// Opens and closes the file for each entry, so the text is handed over before the function
// returns. If the file cannot be opened, the entry is dropped without a message.
void AppendRegressionLog(const TChessProblem&, const std::string& text) {
    std::FILE* file = OpenOwnFile(kRegressionLogName, TOwnAccess::Append);
    if (!file) return;
    std::fprintf(file, "%s", text.c_str());
    std::fclose(file);
}

void RotateRegressionLog() {
    const std::string backup = std::string(kRegressionLogName) + ".BAK";
    const int waits[] = {0, 100, 200};
    // Only the log's own regular file moves, and only over a regular file.
    if (!IsOwnRegularFile(kRegressionLogName)) return;
    if (IsForeignAtOwnName(backup)) {
        LogNotSavedOwnFile(backup);
        return;
    }
    // Up to four attempts are made, with pauses of 0, 100 and 200 ms between them. The limit is
    // tested before the pause, so the fourth failure returns without reading past the end of
    // waits.
    for (int attempt = 0;; ++attempt) {
        if (std::rename(kRegressionLogName, backup.c_str()) == 0) return;
        // Waiting does not bring back a file that is not there.
        if (!IsOwnRegularFile(kRegressionLogName)) return;
        if (attempt >= 3) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(waits[attempt]));
    }
}

// Eight pawns and one queen make 9, and a promotion trades one for the other, so legal play cannot
// raise the sum for a colour. Above that, a console solve prints the note and goes on, while a
// window lets the user decide; false means the solve must not start.
bool CheckQueenPawnCount(const TChessProblem& problem, TSolveWindow* window) {
    const TChessboard* start = problem.m_pStartPosition;
    if (!start) return true;
    const uint8_t* c = start->m_aPieceCounts;
    if (c[PC_WQ] + c[PC_WP] <= 9 && c[PC_BQ] + c[PC_BP] <= 9) return true;
    const std::string note = SelectTextByLanguage(
        "Uwaga: Na szachownicy znajduje się więcej niż 9 hetmanów i pionków tego samego koloru. Program jest "
        "przystosowany do analizy pozycji, w których możliwych jest nie więcej niż 218 posunięć; w przeciwnym razie "
        "jego zachowanie może być nieprzewidywalne.",
        "Note: There are more than 9 queens and pawns of the same color. Program is able to properly handle only "
        "legal positions (in which no more than 218 moves are possible); otherwise its behaviour may be "
        "unpredictable.",
        "Примітка: існує більше 9 ферзів і пішаків одного кольору. Програма здатна правильно обробляти тільки "
        "легальні позиції (в яких можливо не більше 218 ходів); інакше його поведінка може бути непередбачуваною.");
    if (!window) {
        std::printf("\n%s\n", note.c_str());
        std::fflush(stdout);
        return true;
    }
    const std::string question = SelectTextByLanguage("\nCzy mimo to chcesz kontynuować?",
                                                      "\nDo you want to continue anyway?",
                                                      "\nВи все одно хочете продовжити?");
    return window->AskYesNo(Utf8ToWide(note + question), QuestionCaption());
}

void LiChessAnswerArrived(const char* key, uint8_t) {
    if (!key) return;
    // The part before the first underscore is compared with the start of each waiting problem's
    // FEN. A key without an underscore is used whole.
    std::string cut(key);
    const size_t underscore = cut.find('_');
    if (underscore != std::string::npos) cut.resize(underscore);
    std::lock_guard<std::mutex> hold(g_waitingListMutex);
    // The lock covers the whole search, so a problem still listed cannot be withdrawn by
    // AskOnlineTablebase while its position is read. One answer settles at most one entry, the
    // first that matches.
    for (auto it = g_waitingList.begin(); it != g_waitingList.end(); ++it) {
        TChessProblem* problem = *it;
        if (!problem->m_pStartPosition) continue;
        const std::string fen = ToFENString(*problem->m_pStartPosition, false);
        if (fen.compare(0, cut.size(), cut) == 0) {
            problem->m_shPendingQueries.fetch_sub(1);
            g_waitingList.erase(it);
            return;
        }
    }
}

// A null keyMove records that the search found no solution, which LookUpSolvedRegister later
// returns as a hit with an empty list.
void RecordFirstSolution(TChessboardRegister<bool>& reg, const TChessMove* keyMove, uint16_t plies,
                         uint32_t milliseconds) {
    reg.RecordFirstSolution(keyMove, plies, milliseconds);
}

void RecordAllSolutions(TChessboardRegister<bool>& reg, const std::vector<TChessMove>& moves, uint16_t plies,
                        uint32_t milliseconds) {
    TMoveVector list;
    list.m_moves = moves;
    reg.RecordAllSolutions(list, plies, milliseconds);
}

// ---- The solve ----

std::vector<TChessMove>& SolveProblem(TChessProblem& problem, std::vector<TChessMove>& result, TSolveWindow* window,
                                      int64_t* pElapsedMilliseconds, bool bConsultRegister,
                                      TSolveStatistics* pStatistics, uint64_t* pPausedMilliseconds,
                                      int32_t requiredHeuristics, uint8_t regressionFlag,
                                      TRegressionAliveCallback isRegressionAlive) {
    // Cleared first, so that an early return hands back an empty list instead of moves from a
    // previous call. The returned reference is the caller's own vector.
    result.clear();
    problem.m_bHeuristicsRefused = 0;
    problem.EnsureSearchContext();
    TScopedValue<int32_t> requiredScope(problem.m_nRequiredHeuristics, requiredHeuristics);
    TScopedValue<uint8_t> autoSaveScope(problem.m_bAutoSaveAllowed, uint8_t(1));

    // A stop asked for while the solve starts stays in force until it ends.
    auto clearPassFlags = [&problem] {
        problem.ClearAnsweredOutsideStop();
        problem.m_bThreadCountRenegotiated = 0;
        problem.m_bStopRelaxing = 0;
        problem.m_bNodeFilterMark = 0;
    };
    clearPassFlags();
    // Its destructor also runs when an exception leaves the solve. Locals are destroyed in reverse
    // order, so being declared before the pass guard makes it act after the pass has been marked
    // idle.
    struct TSpendStop {
        TChessProblem& m_problem;
        ~TSpendStop() { m_problem.SpendStopAtSolveEnd(); }
    } spendStop{problem};
    // The caller's counter lives only as long as this call.
    struct TPausedCounter {
        // Puts the earlier pointer back, because the pass stores the caller's counter in the
        // problem, where it would dangle after the call. The store is atomic since other threads
        // may be using the same pointer.
        TChessProblem& m_problem;
        uint64_t* const m_pSaved;
        ~TPausedCounter() { std::atomic_ref<uint64_t*>(m_problem.m_pPausedMilliseconds).store(m_pSaved); }
    } pausedCounter{problem, PausedMillisecondsCounter(problem.m_pPausedMilliseconds)};
    problem.m_nProgressDone = 0;
    problem.m_nProgressRounds = 1;
    problem.m_triedHeuristicCombinations.clear();
    ResetLastRemovedPlyCount();
    problem.m_nLastAutoSaveTick = TickCount32();
    problem.m_sAutoSaveProblemText = AutoSaveProblemText(problem);
    struct TForgetAutoSaveText {
        TChessProblem& m_problem;
        ~TForgetAutoSaveText() { m_problem.m_sAutoSaveProblemText.clear(); }
    } forgetAutoSaveText{problem};
    // The flag is fetched and reset together. If it was set, this solve leaves the existing
    // autosave in place here, and the next solve retires it again.
    if (g_bSkipAutoSaveRetirement.exchange(0) == 0) RetireOwnAutoSave(true);
    problem.ClearPositionCostMap();
    problem.m_tempRegister.Resize(TemporaryRegisterBucketCount(problem.m_shPlies, TempRegisterLimitMiB.load()), true);

    // The budget is in bytes. The problem's option can set it to zero, its own value counts in MiB
    // (64 gives 67,108,864), and a negative value selects a percentage of physical memory.
    // Dividing before multiplying keeps the product small: 17,179,869,184 bytes at 25 percent give
    // 171,798,691 x 25 = 4,294,967,275.
    uint64_t precalcBudget;
    if (problem.m_nOptionFlags & OF_NOGLOBREG)
        precalcBudget = 0;
    else if (problem.m_nGlobRegMB >= 0)
        precalcBudget = uint64_t(problem.m_nGlobRegMB) << 20;
    else
        precalcBudget = GetTotalPhysicalMemory() / 100 * MaxMemRatioForPrecalculatedData.load();
    g_globalRegisterSet.m_nMemoryBudget = precalcBudget;

    // Leaves before the pass guard exists, so no slot is taken and the idle flag is not touched.
    // The guards declared above still run.
    if (!regressionFlag && (problem.m_nOptionFlags & OF_MIRRORONLY)) return result;

    // ---- The pass ----
    TPassGuard pass(problem);
    // A brute-force pass searches without any special heuristic: the root's
    // analysis reads the record and switches them all off.
    TPassRecord plainPasses;
    plainPasses.m_nPlainSearchPasses = 1;
    const bool bruteForcePass = problem.m_pSolveSettings && problem.m_pSolveSettings->m_nPassKind == 1;
    // The record is a local declared before this scope, so the pointer is put back before the
    // record itself goes away.
    TScopedValue<TPassRecord*> passRecordScope(problem.m_pPassRecord, bruteForcePass ? &plainPasses : nullptr);
    // A pass's settings hold for that pass: the quicker-mate depth its root
    // driver sets is not left to the problem's later solves (or its file).
    TScopedValue<int16_t> quickerMateDepthScope(problem.m_shLFQMDepth, problem.m_shLFQMDepth);
    // Failing to get a slot does not end the solve. A window shows a warning, and the pass goes on
    // without one.
    if (problem.m_nSolveMode & SM_ALL_SOLUTIONS) {
        if (AcquireSolutionSlot(problem))
            pass.HoldSlot();
        else if (window)
            window->ShowInformation(L"Too many problems being solved at the same time.",
                                    SelectTextByLanguage(L"Ostrzeżenie", L"Warning", L"Увага"));
    }
    // Quick mode turns safe mode off, unless the problem's option or the settings of this pass
    // demand it.
    problem.m_bSafeMode = (!QuickMode.load() || (problem.m_nOptionFlags & OF_SAFEMODE) ||
                           (problem.m_pSolveSettings && problem.m_pSolveSettings->m_nForceSafeMode > 0))
                              ? 1
                              : 0;
    clearPassFlags();
    int requestedThreads = 0;
    TMainLine mainLine;
    mainLine.Take(problem);

    // The mark is taken over and cleared at once, so it applies to this solve and is not inherited
    // by the next one.
    const uint8_t mirrored = problem.m_bMirrorPass;
    problem.m_bMirrorPass = 0;
    // Start of the measured time. It is moved forward over the tablebase wait and set anew when a
    // thread request is refused, so that neither the wait nor the abandoned run counts as solving
    // time.
    uint64_t passStart = TickCount64();

    std::vector<TChessMove> found;
    bool registerHit = false;
    uint8_t rootResult = 0;
    TChessboard* start = nullptr;

    // Loop A prepares the position and runs a second time if a single-threaded search had its
    // request for more threads granted. Loop B inside it runs the driver on the prepared position
    // and repeats when a threaded search changes its thread count in place.
    for (bool repeatPass = true; repeatPass;) { // loop A
        repeatPass = false;
        // With a window, the first round takes the problem as the caller prepared it, so the
        // caller must have done so. A round that follows a thread request has to prepare again,
        // with the new count.
        if (!window || requestedThreads > 0 || regressionFlag) {
            problem.PrepareForSolving(uint8_t(requestedThreads));
            SetSearchObserverCallback(PrintSearchedPositionToConsole);
        }
        if (window && problem.m_pfnPassCallback) problem.m_pfnPassCallback(&problem, requestedThreads);

        g_nProblemBeingSolved = int32_t(problem.m_nNumber);
        g_bMirroredPassMarker = 0;
        g_nWatcherSeconds = 0;
        problem.m_bPassIdle = 0;
        problem.m_nRunningWorkers = 0;
        problem.EnsureSearchContext();
        // Read after the preparation and the callback, so that if either of them replaces the
        // start position, the new one is searched.
        start = problem.m_pStartPosition;
        start->m_pContext->m_pRootBoard = start;

        start->PrepareSolvingStart(problem.m_shPlies, true);

        // Seven men is the size up to which the full Syzygy tables reach. The online question is
        // skipped when precalculated data already covers the position, and the time spent here is
        // added to passStart: a wait of 1500 ms moves the start 1500 ms later.
        if (problem.m_shPlies > 14 && MenOnBoard(*start) <= 7) {
            const uint64_t asked = TickCount64();
            start->DecidePrecalculatedDataFlag();
            if (!(start->m_shSearchFlags & SF_PRECALCULATED_DATA)) AskOnlineTablebase(problem, start);
            passStart += TickCount64() - asked;
        }

        // The settings of the pass win and are taken as they are. Otherwise the problem's own
        // value, if not negative, replaces the global one, and either goes through
        // LimitSchedulerLevels. A negative outcome is stored as 0.
        int levels;
        if (problem.m_pSolveSettings && problem.m_pSolveSettings->m_nSchedulerLevels >= 0) {
            levels = problem.m_pSolveSettings->m_nSchedulerLevels;
        } else {
            levels = start->LimitSchedulerLevels(int16_t(SchedulerLevels.load()));
            if (problem.m_shSchedulerLevels >= 0) levels = start->LimitSchedulerLevels(problem.m_shSchedulerLevels);
        }
        problem.m_nSchedulerLevelsInUse = uint8_t(std::max(levels, 0));
        if (levels == 0) problem.m_bCustomScheduler = 0;

        // A global value of 2 or more is used unchanged; a global 1 or the problem's option gives
        // 1; otherwise it is 0. This must be settled before FillSortIndications, which reads the
        // field.
        const uint8_t useMain = UseMainVariantAsSortIndications.load();
        problem.m_bUseMainVariantAsSortIndications =
            useMain >= 2 ? useMain : (useMain == 1 || (problem.m_nOptionFlags & OF_USEMAINVARIANTASSORTINDICATIONS)) ? 1 : 0;

        found.clear();
        problem.m_nExpectedSortVerdict = 0;
        // Moves of an earlier solve would make AddSolution skip the new
        // ones and count them for the stop rules.
        problem.m_foundSolutions.m_moves.clear();
        if (!regressionFlag && !CheckQueenPawnCount(problem, window)) {
            result.clear();
            return result;
        }

        FillSortIndications(problem);

        // A hit leaves loop A without starting a driver. registerHit then keeps the answer from
        // being recorded again and the registers from being released at the end, as no search has
        // filled them.
        if (bConsultRegister && LookUpSolvedRegister(problem, *start, found, pStatistics)) {
            registerHit = true;
            break;
        }

        start->DecidePrecalculatedDataFlag();
        // A change of thread count is open to problems whose m_nThreads is 255, and not in the
        // second stage of a hybrid solve.
        bool allowRenegotiation = problem.m_nThreads == 255 && problem.m_nHybridStage < 2;

        // Relaxation step time stamps of an earlier solve count as unset.
        problem.m_nSolveStartTime = passStart;
        for (;;) { // loop B
            problem.m_nSolveStartTick = problem.m_nSolveStartTick2 = passStart;
            std::atomic_ref<uint64_t*>(problem.m_pPausedMilliseconds).store(pPausedMilliseconds);
            problem.m_sStatusText = "initial position check pending...";
            // The threaded driver writes the per-second line itself; a second
            // writer would print it twice and count two seconds a second.
            TWatcher watcher(problem, window != nullptr || problem.m_nThreadCount >= 2);
            // Kept so that a repeated run starts from the same filter state as this one, whatever
            // the driver has changed by then.
            const uint8_t savedFilterState = g_nRootFilterState.load();
            rootResult = RunRootDriver(problem, start, found, allowRenegotiation, window != nullptr);
            // A negative signed byte is a request for threads: 252 reads as -4 and asks for 4.
            // Zero and positive values end the loop, and so does a stop for every thread, so a
            // stopped solve is not restarted by a request that came with it.
            if (int8_t(rootResult) >= 0 || IsStopForEveryThread(problem)) break;

            const int threads = -int(int8_t(rootResult));
            // Start joins the previous watcher thread before making a new one, so two never count
            // at the same time.
            watcher.Start();
            g_nRootFilterState = savedFilterState;
            bool accepted = true;
            uint64_t questionMilliseconds = 0;
            // Without a question (no window, a regression run, a resumed
            // analysis) the request is accepted.
            if (window && !regressionFlag && !g_bAcceptThreadRequestOnce.load()) {
                const uint64_t asked = TickCount64();
                accepted = window->AskYesNo(ThreadRequestQuestion(threads), QuestionCaption());
                questionMilliseconds = TickCount64() - asked;
            }
            // After a refusal the same position is searched again with renegotiation off.
            // Resetting passStart and the paused time makes the elapsed time cover this run alone.
            if (!accepted) {
                start->m_pContext->m_bBlockedFiguresAnalysed = 0;
                passStart = TickCount64();
                SetPausedMilliseconds(pPausedMilliseconds, 0);
                rootResult = RunRootDriver(problem, start, found, false, window != nullptr);
                break;
            }
            g_bAcceptThreadRequestOnce = 0;
            // Time spent waiting for the user's reply counts as paused, since the paused total is
            // subtracted when the elapsed time is worked out.
            AddPausedMilliseconds(pPausedMilliseconds, questionMilliseconds);
            requestedThreads = threads;
            // A position prepared for one thread is not switched in place. Loop A goes round again
            // and prepares it for the requested count.
            if (problem.m_nThreadCount < 2) {
                SetPausedMilliseconds(pPausedMilliseconds, 0);
                repeatPass = true;
                break;
            }
            // A threaded search keeps its position and goes round loop B with the new count.
            // Renegotiation is now off, so one change is the limit for this round of loop A.
            allowRenegotiation = false;
            if (problem.HasThreadedStartPosition())
                static_cast<TThreadedPosition*>(start)->ChangeThreadCount(uint16_t(threads));
            problem.m_nThreadSlots = uint8_t(threads);
        }
    }

    // Heuristics refused in the dialog: the search never ran, so there is
    // nothing to record or report.
    if (problem.m_bHeuristicsRefused) {
        result.clear();
        problem.m_foundSolutions.m_moves.clear();
        if (!window) {
            problem.m_tempRegister.Clear(0, false);
            g_globalRegisterSet.ReleaseRegisters(false);
        }
        RetireOwnAutoSave(true);
        return result;
    }

    // ---- After the search ----
    int64_t finish = int64_t(TickCount64());
    result = found;
    problem.m_foundSolutions.m_moves = result;
    finish -= int64_t(ReadPausedMilliseconds(pPausedMilliseconds));
    const int64_t elapsed = finish - int64_t(passStart);

    // In this case the moves are dropped and nothing is recorded or reported. pElapsedMilliseconds
    // is not written either, so the caller keeps its old value.
    if (!registerHit && rootResult == kMissingHeuristicResult) {
        result.clear();
    } else {
        const uint16_t plies = start->m_shPliesAtRoot;
        // A stopped search may have missed solutions, so it is normally not recorded. The
        // exception is a first-solution search on several threads that did find a move: one move
        // is all that was asked for. Lengths of 12 plies or fewer are not stored.
        if (!registerHit && plies > 12 &&
            (problem.m_nRunState.load() != RS_STOP ||
             (problem.m_nThreadCount > 1 && !result.empty() && (problem.m_nSolveMode & SM_FIRST_SOLUTION)))) {
            const uint32_t ms = uint32_t(std::max<int64_t>(elapsed, 0));
            if (problem.m_nSolveMode & SM_FIRST_SOLUTION)
                RecordFirstSolution(problem.m_solvedRegister, result.empty() ? nullptr : &result[0], plies, ms);
            else
                RecordAllSolutions(problem.m_solvedRegister, result, plies, ms);
        }
        // Builds the position after the key move in the context's board stack, at the index
        // m_shPlies. The start is copied first, then linked as parent, then the move is made on
        // the copy. m_pKeyMovePosition points into that stack, so it is valid only while the
        // context lives.
        if (!result.empty()) {
            if (bConsultRegister) start->m_nHeuristicStateWord = start->ComputeHeuristicStateWord();
            TChessboard& after = start->m_pContext->m_aBoardStack[problem.m_shPlies];
            after = *start;
            after.m_pParent = start;
            problem.m_pKeyMovePosition = &after;
            // MakeWhiteMove gets a copy, so the move in result stays as it was found.
            TChessMove key = result[0];
            after.MakeWhiteMove(key);
        }
        if (pElapsedMilliseconds) *pElapsedMilliseconds = elapsed;
        // The first stage of a hybrid solve writes no result line, because the second stage
        // reports for both. In a window, outside a regression run, no line is written either. Both
        // cases also skip the release of the registers below.
        if ((window && !regressionFlag) || problem.m_nHybridStage == 1) {
            RetireOwnAutoSave(true);
            return result;
        }
        ClearLiChessAnswerMap();
        WriteResultLine(problem, result, *start, mainLine, elapsed, mirrored, regressionFlag, isRegressionAlive);
    }

    // With a window the registers keep their content after the solve. Without one their memory is
    // given back, unless the answer came from the solved register.
    if (!window && !registerHit) {
        problem.m_tempRegister.Clear(0, false);
        g_globalRegisterSet.ReleaseRegisters(false);
    }
    RetireOwnAutoSave(true);
    return result;
}

// A hybrid solve runs a brute-force pass as stage 1 and then the ordinary pass as stage 2; any
// other solve runs stage 2 alone. Each stage calls SolveProblem, which clears result, so the moves
// of the last stage that ran are the ones returned.
std::vector<TChessMove>& SolveProblemHybrid(TChessProblem& problem, std::vector<TChessMove>& result,
                                            int64_t& elapsedMilliseconds, TSolveStatistics* pStatistics, bool bSkip,
                                            TSolveWindow* window, int solveLevel, bool bConsultRegister,
                                            uint64_t* pPausedMilliseconds,
                                            TRegressionAliveCallback isRegressionAlive) {
    result.clear();
    if (bSkip) return result;
    const bool hybrid = solveLevel > 1 || (problem.m_nOptionFlags & OF_HYBRIDBRUTEFORCE);
    problem.m_nHybridStage = hybrid ? 1 : 0;

    if (hybrid) {
        problem.m_nSolveMode = 5;
        // The settings are a local of this block while the problem keeps a bare pointer to them.
        // The pointer must therefore be cleared on the normal path and on the exception path
        // before the block ends.
        TSolveSettings settings{-1, 1, -1, -1, -1, 255, 0};
        problem.m_pSolveSettings = &settings;
        try {
            SolveProblem(problem, result, window, &elapsedMilliseconds, bConsultRegister, pStatistics,
                         pPausedMilliseconds, 0, 0, isRegressionAlive);
        } catch (...) {
            problem.m_pSolveSettings = nullptr;
            throw;
        }
        problem.m_pSolveSettings = nullptr;
    }

    // Refused heuristics end the solve as a stop does.
    if (!hybrid || (!problem.m_bStoppedFromOutside.load() && !problem.m_bHeuristicsRefused)) {
        // Reached without a first pass, or after one that was neither stopped from outside nor
        // refused its heuristics. When this block is skipped, the first pass's result and time
        // stand.
        TScopedValue<uint8_t> secondPass(problem.m_bHybridSecondPass, uint8_t(1));
        problem.m_nHybridStage = 2;
        problem.m_nSolveMode = 6;
        problem.m_nSolveModeRequest = 2;
        TSolveSettings settings{0, 1, 2, 0, std::numeric_limits<int64_t>::max(), 1, 2};
        problem.m_pSolveSettings = &settings;
        try {
            // SolveProblem does not prepare the first round itself when there is a window, so the
            // problem has to be made ready for the second stage here.
            if (window)
                window->PrepareProblemForDisplay(problem);
            else
                problem.PrepareForSolving(0);
            // The time of both stages is added up: 3,000 ms and 4,500 ms give 7,500. Without a
            // first stage the caller's incoming value is added to, so it has to be 0 on entry.
            // `second` stays 0 if SolveProblem returns before storing a time.
            const int64_t first = elapsedMilliseconds;
            int64_t second = 0;
            // No paused counter is passed on, so the caller's counter keeps what the first stage
            // left in it.
            SolveProblem(problem, result, window, &second, bConsultRegister, pStatistics, nullptr, 0, 0,
                         isRegressionAlive);
            elapsedMilliseconds = first + second;
        } catch (...) {
            problem.m_pSolveSettings = nullptr;
            throw;
        }
        problem.m_pSolveSettings = nullptr;
    }
    return result;
}
