// Capture analyses of the node move filter that are not part of the
// position core's attacker lists.
#include "board/chessboard.h"

bool TChessboard::IsPromotionSquareLostToBlack(uint8_t square) {
    if (square < 56 || square > 63 || m_aSquares[square] != 0 || m_aSquares[square - 8] != WP) return false;
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    const uint8_t pawn = uint8_t(square - 8);
    uint8_t found;
    TPieceRemoval lifted(this, pawn);
    const bool covered = FindUnpinnedWhiteAttackerExceptKing(f, r, &found) != 0;
    if (covered) {
        PutPiece(pawn, lifted.m_nCode);
        return false;
    }
    uint8_t attackers[64];
    const uint8_t n = ListBlackAttackersWithXRays(f, r, attackers);
    PutPiece(pawn, lifted.m_nCode);
    return n == 1;
}
