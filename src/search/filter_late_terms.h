// The late scoring stages of the node move filter's main loop, one function
// per group of terms, and the small board tests they share.
#pragma once

#include <cstdint>

#include "search/node_filter_frame.h"

class TGlobalRegister;

// The two accumulators of a move: S counts four in the score byte, F one.
inline void AddWeighted(TMainLoopMove& m, int v) { m.nWeightedScore = int8_t(m.nWeightedScore + v); }
inline void AddFine(TMainLoopMove& m, int v) { m.nFineScore = uint8_t(m.nFineScore + v); }

// Lone queen against a runaway pawn and a minor piece; then the rook pair.
void ScoreLoneQueenTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);
void ScoreRookPairTerm(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);
// Black's passed pawn, the far-pawn verdict and the king routes of the
// locked pattern. MLS_RESTART when the whole loop must score again.
EMainLoopStage ScorePassedPawnTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);
// New runaway pawn, the material lists, the promotion proof and the pawn race.
void ScoreRunawayAndRaceTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);
// King and pawn moves of the rook-against-pawns ending, probed in the custom data.
void ScoreCustomPrecalcProbe(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);

// How much a move's score drops for a probe answer of v plies (v > 0).
int CustomProbeScoreDrop(uint16_t v);
// One stored answer for a reply: the mate length the probe keeps, or 0 when
// the reply is not a known mate within the plies (unknown entries included).
int16_t AcceptCustomProbeValue(int16_t stored, uint16_t pliesLeft);
// The custom data of the rook-against-pawns ending, loaded on first use;
// null when it is missing (then it is never tried again).
TGlobalRegister* GetCustomPrecalcRegister(uint64_t typeCode);

// Black can take the single checker on `c` (king, unpinned piece, or en passant).
bool CanBlackTakeChecker(TChessboard& b, uint8_t c);
// A black pawn's move from h to `to` under the filter's pin rule.
bool IsBlackPawnMoveLegal(const TChessboard& b, uint8_t h, uint8_t to);
