// Pieces of the node filter's main scoring loop that its stages and tests
// share: the score byte, the exit cap, the stop test and the per-move stages
// of this loop's own files.
#pragma once

#include <cstdint>

#include "search/node_filter_frame.h"

namespace main_loop {

// Score bytes with a fixed meaning.
inline constexpr int8_t kRefusedScore = 127;
inline constexpr int8_t kRepetitionScore = 126;
inline constexpr int8_t kFailsScore = 125;
inline constexpr int8_t kMatesScore = -127;

// The clamped score byte of a scored move: the fine score with the offset
// read as a signed byte, the weighted score four times, the tablebase rank
// (255 none) around 5.
int8_t AssembleScoreByte(int8_t weighted, uint8_t fine, uint8_t offset, bool tablebaseRanks, uint8_t rank);

// Moves kept after the cap on long lists under SH_SKIPWORSTWHITEMOVES; both
// passes of the node filter end with it.
uint8_t CapKeptMoves(uint8_t kept, TSpecialHeuristics heuristics);

// A stop for every thread is raised (checked again under the run-state lock).
bool IsStopForEveryThread(TChessProblem& problem);

// The move that produced the position is reversible (no pawn moved, nothing
// taken, or a pass).
bool IsReversibleMove(const TChessboard& position);

// Black's castling state 0..3 of the position against the search root.
uint8_t BlackCastlingState(const TChessboard& position, const TChessboard* root);

// The child repeats a position four, six, ... plies back within the plies of
// the search.
bool RepeatsEarlierPosition(const TChessboard& child);

// The first three stages: true when the move's score byte is settled.
bool ScoreDecisiveVerdicts(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);

// Capture terms, then the material and common terms.
EMainLoopStage ScoreCaptureTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);
EMainLoopStage ScoreMaterialAndCommonTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);

// 1 when the knight can still reach the pawn's path in time, else 0.
uint8_t IsKnightInPawnPathReach(uint8_t knight, uint8_t pawn);

// Rook or queen moves taking the piece that checks White next to the black king.
void ScoreCheckerCaptureTerm(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);

// Node features computed once before the loop.
void ComputeMainLoopNodeFeatures(TChessboard& node, TNodeFilterFrame& f);

// White to move: White can take a black officer (the checker first when in
// check) with its cheapest attacker without losing the capturer at once.
bool CanWhiteTakeBlackOfficerSafely(TChessboard& b);

// Piece values by kind: king 10, pawn 1, bishop 3, rook 5, queen 9, knight 3.
uint8_t PieceValue(uint8_t code);

// Edge distance of a file or rank 0..7: 0, 1, 2, 3, 3, 2, 1, 0.
inline int EdgeDistance(int line) { return line < 4 ? line : 7 - line; }

} // namespace main_loop
