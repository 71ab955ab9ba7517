// Empty forms of the node move filter and its helpers until the filter is
// built: every move is kept in the order it came, nothing is proven, and no
// stored or patterned move list applies.
#include "search/node_filter.h"

uint8_t FillOtherPromotionKinds(uint8_t pieceCode, uint8_t* pOut) {
    static constexpr uint8_t kKinds[4] = {PK_BISHOP, PK_ROOK, PK_QUEEN, PK_KNIGHT};
    uint8_t n = 0;
    for (uint8_t kind : kKinds)
        if (kind != (pieceCode & 0x1F)) pOut[n++] = kind;
    return n;
}

// Empty form until the zugzwang-triangle ordering is built: order unchanged.
void MoveZugzwangTriangleMovesFirst(TChessboard&, uint8_t, TChessMove*) {}

// Empty form until the node move filter is built: the list as it came.
uint8_t TChessboard::FilterNodeMoves(uint8_t count, TChessMove*, uint8_t& decided,
                                     uint8_t& schedulerLevel, bool, uint8_t& relaxation) {
    decided = 0;
    schedulerLevel = 0;
    relaxation = 0;
    return count;
}


// Empty form until the SH_ZUGZWANG move store is built: no stored moves.
uint8_t TChessboard::ListStoredProblemMoves(TChessMove*) {
    return 0;
}

// Empty form until the zugzwang-triangle pattern is built: no match (the
// caller then drops the heuristic, which only widens the search).
bool TChessboard::MatchesZugzwangTrianglePattern(const TZugzwangTrianglePattern&) const {
    return false;
}

// Empty form until the blocked-figure list is built: not blocked.
bool TChessboard::AreListedBlackFiguresStillBlocked() {
    return false;
}

// Black not in check and without a legal move.
bool TChessboard::IsBlackStalemated() {
    if (m_nBlackChecker != 255) return false;
    TChessMove moves[kMaxMoves];
    return GenerateLegalBlackMoves(moves) == 0;
}

// Empty form until the filter's predicates are built: no running pawn.
uint8_t TChessboard::FindRunningBlackPawn() {
    return 255;
}

// Empty form until the problem move map is built: not listed.
bool TChessboard::IsLastMovePairInProblemMoveMap() const {
    return false;
}

// Empty form until the filter's predicates are built: not trapped.
bool TChessboard::IsWhiteBishopTrappedByPawns(uint8_t) {
    return false;
}

// Empty forms until the region measure is built: the widest region.
uint8_t TChessboard::MeasureBlackKingRegion() {
    return 8;
}
uint8_t TChessboard::MeasureBlackKingRegionAfterMove(uint8_t, uint8_t) {
    return 8;
}

// Empty form until the filter's capture analyses are built: the square is
// never taken as lost, so an attacked square stays closed to the king.
bool TChessboard::IsPromotionSquareLostToBlack(uint8_t) {
    return false;
}
