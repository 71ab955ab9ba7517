// Ordering of Black's replies in the black nodes of the mate search: the
// replies are scored, pruned and sorted in place. A non-negative result is
// the number of replies to search (all of them legal, so the caller may make
// them as known legal); a negative one decides the node: -1 a reply defeats
// White under an active special heuristic (doubtful), -2 a reply refutes,
// -3 or below the node is interrupted or tainted.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// Mode 1: the Black-defence root; FullCutOff: the full special-heuristic
// cut-off test (0: only its reduced form); LogMoves: with the search-tree log.
// also SearchMode (for Mode), FullCutOffTest (for FullCutOff)
template <int Mode, int FullCutOff, int LogMoves>
int SortBlackReplies(TChessboard* pPosition, uint8_t count, TChessMove* moves);

// The lighter orderings: <0,0> for the short mate tests, <1,0> and <1,1>
// (without and with the log) for the black nodes below the Black-defence root.
template <int FullCutOff, int LogMoves>
int SortBlackRepliesLight(TChessboard* pPosition, uint8_t count, TChessMove* moves);
