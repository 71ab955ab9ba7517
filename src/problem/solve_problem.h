// One complete solve of a problem from its start position, the two-pass
// hybrid solve, and the result lines of a regression run or of a solve
// without a window.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "board/chess_types.h"
#include "problem/move_lists.h"

class TChessboard;
class TChessProblem;
template <typename TValue>
class TChessboardRegister;

// What a solve needs of the window that started it. Without one (null) the
// solve asks nothing, writes its result line and clears its registers.
class TSolveWindow {
public:
    virtual ~TSolveWindow() = default;
    // A Yes/No question box with the question icon; true for Yes.
    virtual bool AskYesNo(const std::wstring& text, const std::wstring& caption) = 0;
    // An information box.
    virtual void ShowInformation(const std::wstring& text, const std::wstring& caption) = 0;
    // The solver thread's preparation of the problem for display (before the
    // brute-force pass of a hybrid solve); it also resets the selected thread.
    virtual void PrepareProblemForDisplay(TChessProblem& problem) = 0;
};

// The stored data of a solved-positions register hit.
struct TSolveStatistics {
    int32_t m_nDate = 0;    // year x 10000 + month x 100 + day
    int32_t m_nTime = 0;    // hour x 10000 + minute x 100 + second
    int32_t m_nVersion = 0; // 991
    int32_t m_nMilliseconds = 0;
};

using TRegressionAliveCallback = bool (*)(uint32_t problemNumber);

// ---- Process-wide state of the solves (written by the solver thread,
// read by the window) ----
extern std::atomic<int32_t> g_nProblemBeingSolved;
extern std::atomic<uint8_t> g_bMirroredPassMarker;
extern std::atomic<int32_t> g_nWatcherSeconds;
extern std::atomic<int64_t> g_nLastSolveMilliseconds;
// Set while a regression test is requested or runs; the window clears it to
// stop the test (the window calls it g_bRegressionTestRunning).
extern std::atomic<uint8_t> g_bRegressionRunning;
// Set when an interrupted analysis is resumed: the next thread-count request
// is accepted without asking, and the next autosave retirement is skipped.
extern std::atomic<uint8_t> g_bAcceptThreadRequestOnce;
extern std::atomic<uint8_t> g_bSkipAutoSaveRetirement;

// Solves the problem from its start position. `window` null: no questions,
// the result line goes to the standard output (or the regression log) and
// the temporary register is cleared. Exceptions of the solve preparation and
// of the root drivers pass through with the problem's solve state restored.
// The paused milliseconds of a running solve (the caller's counter, which
// the problem points to while the solve runs: the heuristics dialog's time).
// The dialog adds to them on the solving thread that asked it, the thread
// whose root driver reads them for its time limit; the accesses are atomic
// all the same, at no cost off the hot paths. Null counters are skipped.
inline uint64_t* PausedMillisecondsCounter(uint64_t*& pointer) { return std::atomic_ref<uint64_t*>(pointer).load(); }
inline void AddPausedMilliseconds(uint64_t* counter, uint64_t milliseconds) {
    if (counter) std::atomic_ref<uint64_t>(*counter).fetch_add(milliseconds);
}
inline void SetPausedMilliseconds(uint64_t* counter, uint64_t milliseconds) {
    if (counter) std::atomic_ref<uint64_t>(*counter).store(milliseconds);
}
inline uint64_t ReadPausedMilliseconds(uint64_t* counter) {
    return counter ? std::atomic_ref<uint64_t>(*counter).load() : 0;
}

std::vector<TChessMove>& SolveProblem(TChessProblem& problem, std::vector<TChessMove>& result,
                                      TSolveWindow* window, int64_t* pElapsedMilliseconds,
                                      bool bConsultRegister, TSolveStatistics* pStatistics,
                                      uint64_t* pPausedMilliseconds, int32_t requiredHeuristics,
                                      uint8_t regressionFlag, TRegressionAliveCallback isRegressionAlive);

// A heuristic pass and a brute-force pass (or the brute-force pass alone).
// `solveLevel` is the level of the solve command: 0 plain, 1 brute force,
// 2 or more hybrid. The skip flag gives an empty result at once.
std::vector<TChessMove>& SolveProblemHybrid(TChessProblem& problem, std::vector<TChessMove>& result,
                                            int64_t& elapsedMilliseconds, TSolveStatistics* pStatistics,
                                            bool bSkip, TSolveWindow* window, int solveLevel,
                                            bool bConsultRegister, uint64_t* pPausedMilliseconds,
                                            TRegressionAliveCallback isRegressionAlive);
// The solve thread's name for it (its brute-force driver).
template <typename... TArgs> std::vector<TChessMove>& SolveProblemInBruteForce(TArgs&&... args) {
    return SolveProblemHybrid(std::forward<TArgs>(args)...);
}

// False when the user declines to go on with more than 9 queens and pawns of
// one colour; without a window the note is printed and the answer is true.
bool CheckQueenPawnCount(const TChessProblem& problem, TSolveWindow* window);

// Empty when the expected order of White's first moves held; else the
// message naming the first marked entry, whose mark is cleared.
std::string ExpectedSortWhiteMoves(TChessProblem& problem);

void AppendRegressionLog(const TChessProblem& problem, const std::string& text);
void RotateRegressionLog();
inline void RotateBackupFiles() {
    RotateRegressionLog();
}

// Same number of moves and every found move among the expected ones.
bool SameMoveSet(const std::vector<TChessMove>& found, const std::vector<TChessMove>& expected);

// "1. e2-e4" per move; with bNewLines a line break first and after each
// move. A null text prints to the standard output.
void FormatMoveList(const std::vector<TChessMove>& moves, std::string* pText, bool bNewLines,
                    const uint8_t* squares);

// Completion callback of the online-tablebase query.
void LiChessAnswerArrived(const char* key, uint8_t result);

void RecordFirstSolution(TChessboardRegister<bool>& reg, const TChessMove* keyMove, uint16_t plies,
                         uint32_t milliseconds);
void RecordAllSolutions(TChessboardRegister<bool>& reg, const std::vector<TChessMove>& moves, uint16_t plies,
                        uint32_t milliseconds);
