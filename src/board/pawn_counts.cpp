// Pawn counts: black pawns near promotion, ahead of a white pawn and round
// the black king, and the shortest white promotion distance.
#include <algorithm>

#include "board/chessboard.h"

uint8_t TChessboard::CountBlackPawnsNearPromotion(bool thirdRank) const {
    const int top = thirdRank ? 24 : 16; // a1..h2, or a1..h3
    uint8_t n = 0;
    for (int s = 0; s < top; ++s)
        if (IsBlackPawnKind(m_aSquares[s])) ++n;
    return n;
}

uint8_t TChessboard::CountBlackPawnsAhead(int8_t file, int8_t rank) const {
    uint8_t n = 0;
    for (int r = rank + 1; r <= 6; ++r) {
        if (IsBlackPawnKind(m_aSquares[SquareOf(file, r)])) ++n;
        if (r < rank + 2) continue;
        if (file > 0 && IsBlackPawnKind(m_aSquares[SquareOf(file - 1, r)])) ++n;
        if (file < 7 && IsBlackPawnKind(m_aSquares[SquareOf(file + 1, r)])) ++n;
    }
    return n;
}

bool TChessboard::IsWhitePawnObstructedByBlackPawns(int8_t file, int8_t rank) const {
    if (rank >= 6) return false;
    for (int r = rank + 1; r <= 6; ++r)
        for (int f = file - 1; f <= file + 1; ++f)
            if (f >= 0 && f <= 7 && IsBlackPawnKind(m_aSquares[SquareOf(f, r)])) return true;
    return false;
}

namespace {

// Pawns of one colour, by kind (a pawn the set-up marked as blocked
// included), in the box of half-width radius + 1 round the black king.
uint8_t CountPawnsInBox(const TChessboard& b, uint8_t code, uint8_t radius, bool raiseThirdRankBound) {
    const int reach = radius + 1;
    const int f0 = std::max(0, b.m_nBlackKingFile - reach), f1 = std::min(7, b.m_nBlackKingFile + reach);
    int r0 = std::max(0, b.m_nBlackKingRank - reach);
    const int r1 = std::min(7, b.m_nBlackKingRank + reach);
    if (raiseThirdRankBound && r0 == 2) r0 = 1;
    uint8_t n = 0;
    for (int r = r0; r <= r1; ++r)
        for (int f = f0; f <= f1; ++f)
            if (IsPawnKindOf(b.m_aSquares[SquareOf(f, r)], code)) ++n;
    return n;
}

} // namespace

uint8_t TChessboard::CountBlackPawnsNearBlackKing(uint8_t radius) const {
    // No pawn of either code: the box holds none. The piece count alone would
    // miss a marked pawn.
    return CountPawnsInBox(*this, BP, radius, false);
}

uint8_t TChessboard::CountWhitePawnsNearBlackKing(uint8_t radius) const {
    // A pawn on the 2nd rank is one step from the 3rd: it counts with it.
    return m_aPieceCounts[PC_WP] ? CountPawnsInBox(*this, WP, radius, true) : 0;
}

uint16_t TChessboard::MinWhitePawnPromotionDistance() const {
    uint16_t best = 0xFFFF;
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WP) continue;
        const int f = FileOf(s), rank = RankOf(s);
        uint16_t d = uint16_t(7 - rank);
        bool ahead = false, beside = false;
        for (int r = std::min(rank + 1, 7); r <= 6; ++r) {
            ahead = ahead || IsBlackPawnKind(m_aSquares[SquareOf(f, r)]);
            beside = beside || (f > 0 && IsBlackPawnKind(m_aSquares[SquareOf(f - 1, r)])) ||
                     (f < 7 && IsBlackPawnKind(m_aSquares[SquareOf(f + 1, r)]));
        }
        // A black pawn straight ahead with none beside it to trade with costs a detour.
        if (ahead && !beside) d = uint16_t(d + 2);
        best = std::min(best, d);
    }
    return best;
}
