// Can White simply win the black piece that has just moved?
#include "board/chessboard.h"

namespace {

// Decides by counting and comparing values whether White wins the black piece that made the last
// move. Cheap refusals come first, then an attacker worth less than the piece settles it, and only
// after that are the defenders listed and weighed.
inline int Value(uint8_t code) { return g_aPieceValue[code & 0x1F]; }

} // namespace

bool TChessboard::IsLastMovedPieceWinnable() const {
    const uint8_t s = m_move.m_nTo;
    if (s >= 64) return false;
    const uint8_t p = m_aSquares[s];
    if (p == BK || !IsBlackPiece(p)) return false;
    if (m_pParent) {
        const uint8_t x = m_pParent->m_aSquares[s];
        // If a piece valued 3 has just taken one valued 5, taking it back is no gain for White.
        if (x != 0 && Value(x) >= Value(p)) return false;
    }
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    uint8_t attackers[32], defenders[32];
    const uint8_t na = ListUnpinnedWhiteAttackers(f, r, attackers);
    if (na == 0) return false;
    int mostValuable = 0;
    for (uint8_t i = 0; i < na; ++i) {
        if (attackers[i] >= 64) continue;
        const int v = Value(m_aSquares[attackers[i]]);
        if (v < Value(p)) return true;
        if (v > mostValuable) mostValuable = v;
    }
    uint8_t nd;
    if (na == 1) {
        // With two or more attackers the king is left out, since a second one guards the square
        // against it.
        if (KingDistance(s, BlackKingSquare()) == 1) return false;
        // A lone white king needs only a defender, pinned or not.
        nd = m_aSquares[attackers[0] & 0x3F] == WK ? ListBlackAttackersWithXRaysExceptKing(f, r, defenders)
                                                   : ListUnpinnedBlackAttackersWithXRaysExceptKing(f, r, defenders);
    } else {
        nd = ListUnpinnedBlackAttackersWithXRaysExceptKing(f, r, defenders);
    }
    if (nd == 0) return true;
    if (nd >= na) return false;
    int cheapest = 99;
    for (uint8_t i = 0; i < nd; ++i) {
        const uint8_t d = defenders[i] & 0x7F;
        if (d >= 64) continue;
        const int v = Value(m_aSquares[d]);
        if (v < cheapest) cheapest = v;
    }
    // Reached only with more attackers than defenders: 3 and 5 against a lone 5 wins, against a
    // lone 3 it does not.
    return mostValuable <= cheapest;
}
