// The node move filter's opening stages, run by the frame in this order
// before it chooses between the first pass and the main pass.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/node_filter_frame.h"

struct TKnownResultMap;

// A black pawn, also one the set-up marked as blocked.

// Queries the tablebase gave up waiting for another query in flight.
extern std::atomic<uint64_t> g_nLiChessQueryTimeouts;

// SH_SAVEQUEEN/ROOK for a fresh queen that is White's only officer and that
// Black cannot attack.
void ApplyQueenPromotionGuard(TChessboard& node);
// Precalculated-data flag and the online tablebase; true when the tablebase
// decides the node (f.nMoves is then the count to return, *f.pDecided set).
bool RunTablebaseStage(TChessboard& node, TNodeFilterFrame& f);
// Bit 0x2 of the search flags shortly after a capture when White has no
// forced promotion.
void ApplyNoForcedPromotionFlag(TChessboard& node);
// Key figure, repetition test, move number and sort indications.
void ComputeMoveOrderingValues(TChessboard& node, TNodeFilterFrame& f);
// The white king's next step in king-march mode.
void ComputeWhiteKingRoute(TChessboard& node, TNodeFilterFrame& f);
// Officer counts and the trapped-queen correction.
void ComputeOfficerCounts(TChessboard& node, TNodeFilterFrame& f);
// Late figure watch: may switch SH_DONTLETFIGUREUNBLOCK (and the key square
// and the king march) on for the subtree; *pDontLetFigureUnblockSet then gets
// bit 1, with bit 2 when the key square was switched on here and bit 4 when the
// king march was.
void StartLateFigureWatch(TChessboard& node, TNodeFilterFrame& f, uint8_t* pDontLetFigureUnblockSet);
// Black pieces other than pawns, the king included, on the king's 3x3 block.
uint8_t CountBlackPiecesAroundBlackKing(const TChessboard& b);
// Lone queen, pawn races, the pinned bishop and the rook against pawns.
void ComputeMaterialPatternValues(TChessboard& node, TNodeFilterFrame& f);
// True for the first pass, false for the main pass (may clear bit 0x4 of
// the search flags after a black heavy promotion).
bool ChooseFirstPass(TChessboard& node, TNodeFilterFrame& f);

// Tablebase move map services.
int16_t LiChessMateKey(int8_t result, int16_t dtm, bool bWhiteToMove);
// Every jump square on the board holds a black piece other than the king.
bool IsBlackKnightWalledIn(const TChessboard& board, uint8_t square);
