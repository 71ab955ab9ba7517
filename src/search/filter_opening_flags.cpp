// Two node flags the filter sets before it looks at any move: the guard of a
// freshly promoted lone queen, and "no forced promotion" after a capture.
#include "search/filter_opening_stages.h"

namespace {

// Bit of m_shSearchFlags. ApplyNoForcedPromotionFlag sets it once the tests pass and returns at
// once when it is already there.
constexpr uint16_t kNoForcedPromotion = 0x0002;

int WhiteOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN];
}
int BlackOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
}

} // namespace

// Runs after Black's reply to a queen promotion: the parent's last move must be that promotion,
// and the new queen must be White's single officer. The parent needs a parent of its own, since a
// board without one was not reached by a move.
void ApplyQueenPromotionGuard(TChessboard& node) {
    if (node.m_nRootKind >= 2 || node.HasSpecialHeuristic(SH_SAVEQUEEN_ROOK) || WhiteOfficers(node) != 1) return;
    const TChessboard* parent = node.m_pParent;
    if (!parent || !parent->m_pParent || parent->m_move.PromotionKind() != PK_QUEEN) return;
    const uint8_t queen = parent->m_move.m_nTo;
    if (node.m_move.m_nTo == queen) return; // the queen was taken
    const uint8_t king = node.BlackKingSquare();
    // The king is lifted so that it cannot shield the squares behind it from a line piece. It must
    // be back before the pawn and attacker queries below read the board.
    node.m_aSquares[king] = 0;
    const uint8_t flights = node.CountBlackKingFlightSquares();
    node.m_aSquares[king] = BK;
    if (flights == 0) return;
    // One flight and no pawn move leaves Black almost without moves, so the guard is not set.
    if (flights == 1 && !node.HasBlackPawnMove()) return;
    uint8_t attackers[64];
    if (node.ListUnpinnedBlackAttackersWithXRaysExceptKing(int8_t(FileOf(queen)), int8_t(RankOf(queen)), attackers) !=
        0)
        return;
    // The state word is recomputed after the bit is set; computed earlier, it would be based on
    // the old heuristics.
    node.m_nSpecialHeuristics |= SH_SAVEQUEEN_ROOK;
    node.m_nHeuristicStateWord = node.ComputeHeuristicStateWord();
}

// Applies below the root, when one of the last two plies captured something. The captured piece is
// read from the board before the move, at the move's target square.
void ApplyNoForcedPromotionFlag(TChessboard& node) {
    if ((node.m_shSearchFlags & kNoForcedPromotion) || node.m_shPliesLeft >= node.m_shPliesAtRoot) return;
    const TChessboard* parent = node.m_pParent;
    if (!parent) return;
    const TChessboard* grand = parent->m_pParent;
    // A capture by Black's reply, else by White's last move.
    const uint8_t c1 = node.m_move.IsNull() ? 0 : parent->m_aSquares[node.m_move.m_nTo];
    if (c1 == 0) {
        if (!grand || parent->m_move.IsNull() || grand->m_aSquares[parent->m_move.m_nTo] == 0) return;
    }
    int pieces = 0;
    for (uint8_t c : node.m_aPieceCounts) pieces += c;
    // With five pieces or fewer the material tests are skipped. With 6 to 10, an officer must have
    // been taken, neither side may keep more than two officers, and no queen or rook may remain;
    // from 11 on the flag is not set.
    if (pieces > 5) {
        bool officerTaken = (c1 & 0x1F) >= PK_BISHOP;
        if (!officerTaken && grand && !parent->m_move.IsNull())
            officerTaken = (grand->m_aSquares[parent->m_move.m_nTo] & 0x1F) >= PK_BISHOP;
        if (!officerTaken || pieces + 2 > 12) return;
        if (pieces + 2 > 7) {
            if (WhiteOfficers(node) > 2 || BlackOfficers(node) > 2) return;
            if (node.m_aPieceCounts[PC_WQ] || node.m_aPieceCounts[PC_BQ] || node.m_aPieceCounts[PC_WR] ||
                node.m_aPieceCounts[PC_BR])
                return;
        }
    }
    if (!node.HasFlightSquareFrom(node.m_nBlackKingFile, node.m_nBlackKingRank)) return;
    if (!node.CanWhiteForcePromotion()) node.m_shSearchFlags |= kNoForcedPromotion;
}
