// Root drivers of a solve: one thread (SolveRoot) and the threaded form.
#pragma once

#include <cstdint>
#include <vector>

#include "board/chessboard.h"

// Result byte: 1 a solution was recorded, 0 none, 255 prepared only, and
// 256 - n (n 1..127) a request to solve again with n threads (252 the early
// form of that request).
template <int LogMoves>
uint8_t SolveRoot(TChessboard* pRoot, int nPlies, std::vector<TChessMove>* pSolutions,
                  bool bStopBeforeFinalPass, bool bMayRequestThreads, bool bFreshRegister,
                  bool bPrepareOnly, bool bReportEnd, uint8_t nFirstRootKind);

// The multithreaded root drivers (LogMoves, with a window); results as SolveRoot.
template <int LogMoves, int WithWindow>
uint8_t SolveRootThreaded(TChessboard* pRoot, int nPlies, std::vector<TChessMove>* pSolutions,
                          bool bAllowRenegotiation);
