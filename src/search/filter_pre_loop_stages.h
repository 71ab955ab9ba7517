// The groups of the main pass's pre-loop analysis, in the order the analysis
// runs them, and the board services only that analysis asks.
#pragma once

#include <cstdint>

#include "search/node_filter_frame.h"

// Lone-queen targets, the black king, White's leading pawn, the classified
// black pawns and the black passed pawn.
void ComputeQueenEndingAndPawnFacts(TChessboard& node, TNodeFilterFrame& f);
// The black passed pawn on s (rank 2 or higher): can it be stopped, does it
// outrun White's pawns in a knights ending, can it advance, is it attacked.
void AnalyseBlackPassedPawn(TChessboard& node, TNodeFilterFrame& f, uint8_t s);
// Whether White promotes at once or by force.
void ComputeImmediatePromotionFacts(TChessboard& node, TNodeFilterFrame& f);
// Pawn endings, the leading pawn, the black pawn targets, the black officer
// target and the king routes of a locked position.
void ComputePawnEndingAndTargetFacts(TChessboard& node, TNodeFilterFrame& f);
// The black knight and the square White's rook attacks it from; at the root
// of a pawnless problem with one white officer, the proof by the
// precalculated data.
void ComputeCaptureKnightValues(TChessboard& node, TNodeFilterFrame& f);
// The rook target square of the capture-knight values (255 none).
uint8_t FindRookTargetSquare(int rookFile, int rookRank, int knightFile, int knightRank, int kingFile,
                             int kingRank);
// The proof's temporary-register size after a failed depth.
uint32_t RootProofBucketCount(uint16_t pliesAtRoot, uint32_t budgetMiB);
// The white checker, a white piece en prise and the kings' distances.
void ComputeCheckAndKingDistanceFacts(TChessboard& node, TNodeFilterFrame& f);

// A black piece on the square is pinned for a step to `to` (the pin tests of
// the pre-loop analysis, with their edge exception).
bool IsBlackPiecePinnedForStep(const TChessboard& b, uint8_t square, uint8_t to);
// A white pawn on the square is pinned for its move to `to`.
bool IsWhitePawnPinnedForStep(const TChessboard& b, uint8_t square, uint8_t to);

// The white king's route from `king` to `target` (route[0] the king's square,
// route[1] its first step), avoiding the square `avoid` (255 none).
bool FindWhiteKingRoute(TChessboard& board, uint8_t king, uint8_t target, uint8_t* route, uint8_t avoid);
