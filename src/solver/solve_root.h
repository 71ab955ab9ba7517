// Root drivers of a solve: one thread (SolveRoot) and the threaded form.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/chessboard.h"

class TChessProblem;

// Result byte: 1 a solution was recorded, 0 none, 255 prepared only, and
// 256 - n (n 1..127) a request to solve again with n threads (252 the early
// form of that request).
template <int LogMoves>
uint8_t SolveRoot(TChessboard* pRoot, int nPlies, std::vector<TChessMove>* pSolutions,
                  bool bStopBeforeFinalPass, bool bMayRequestThreads, bool bFreshRegister,
                  bool bPrepareOnly, bool bReportEnd, uint8_t nFirstRootKind);

extern template uint8_t SolveRoot<0>(TChessboard*, int, std::vector<TChessMove>*, bool, bool, bool, bool, bool,
                                     uint8_t);
extern template uint8_t SolveRoot<1>(TChessboard*, int, std::vector<TChessMove>*, bool, bool, bool, bool, bool,
                                     uint8_t);

// The multithreaded root drivers (LogMoves, with a window): up to 64 root
// worker threads share the root moves. Results as SolveRoot; pTimedOut
// (may be null) is set when the time limit ended the solve.
template <int LogMoves, int WithWindow>
uint8_t SolveRootThreaded(TChessboard* pRoot, int nPlies, std::vector<TChessMove>* pSolutions,
                          bool bAllowRenegotiation, bool* pTimedOut = nullptr);

// Time limit of a threaded solve in seconds; -1 none.
extern std::atomic<int32_t> g_nSolveTimeLimitSeconds;
// Most root worker threads of one threaded solve.
constexpr int kMaxRootWorkers = 64;

// Shared with the threaded driver and its workers.
// Whether the root consults precalculated data (search flag 0x800).
bool DecideRootPrecalculatedData(TChessboard& root, bool bTrueRoot);
// Bucket count of the temporary register for a solve of the root.
uint32_t RootRegisterBucketCount(const TChessProblem& problem, const TChessboard& root);
// STOPONDUAL, STOPON3SOL and STOPON4SOL for that many solutions.
bool AreStopRulesMet(const TChessProblem& problem, size_t solutions);
// The rounds of the progress display: the relaxation steps still possible,
// the final pass and the heuristic pass.
void SetRootProgressRounds(TChessProblem& problem, TChessboard& root);
// The problem's result callback for a key move of the root.
void ReportRootSolution(TChessProblem& problem, const TChessboard& root, const TChessMove& move,
                        const wchar_t* description);

// Same from and to squares and the same promotion kind (low 5 bits).
bool IsMoveInVector(const std::vector<TChessMove>& vector, uint8_t from, uint8_t to, uint8_t promotion);
// The last element; the vector must not be empty.
TChessMove GetLastMove(const std::vector<TChessMove>& vector);
// Among the first `count` moves, those the root filter marked as having at
// most one black answer (flag bit 7) and that carry a non-zero score.
uint8_t CountMarkedScoredMoves(const TChessboard& position, uint8_t count, const TChessMove* moves);
// The FindForcedMate root for the move held in the context, its dispatcher
// chosen by the context's VerifyHeuristics, preliminary-pass and
// repeat-cycle flags; LogMoves 1 with the search-tree log.
template <int LogMoves>
uint8_t DispatchFindMateFFMRootByVerify(TChessboard* pPosition);
inline uint8_t DispatchFindMateFFMRootWithLog(TChessboard* pPosition) {
    return DispatchFindMateFFMRootByVerify<1>(pPosition);
}
