// Pawn measures of the set-up analysis and the value of the watched figures
// that guard a square.
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// The black pawn on p guards t (diagonally below it) unless a pin holds it
// off that diagonal.
bool DoesBlackPawnGuard(const TChessboard& b, uint8_t p, uint8_t t) {
    if (!IsBlackPawnKind(b.m_aSquares[p])) return false;
    const uint8_t king = b.BlackKingSquare();
    if (!AreAligned(p, king) || !b.IsPinLineToBlackKing(int8_t(FileOf(p)), int8_t(RankOf(p)))) return true;
    // Pinned: only a capture along the pin line itself is allowed.
    return (FileOf(t) - FileOf(p)) * (RankOf(king) - RankOf(p)) == (RankOf(t) - RankOf(p)) * (FileOf(king) - FileOf(p));
}

// Counts the targets guarded by their left pawn square or, failing it, the right one.
int CountGuarded(const TChessboard& b, const char (*triples)[3][3], int n) {
    auto sq = [](const char* t) { return SquareOf(t[0] - 'a', t[1] - '1'); };
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t target = sq(triples[i][0]);
        if (DoesBlackPawnGuard(b, sq(triples[i][1]), target) || DoesBlackPawnGuard(b, sq(triples[i][2]), target))
            ++count;
    }
    return count;
}

} // namespace

uint8_t TChessboard::SumWatchedFigureValuesAttackingSquare(uint8_t square) const {
    if (!HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) return 0;
    // The position keeps eight slots; a larger count must not read past them.
    const int n = m_pContext->m_nWatchedFigureCount < 8 ? m_pContext->m_nWatchedFigureCount : 8;
    uint8_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t w = m_aWatchedFigures[i];
        if (w >= 128) continue;
        if (KingDistance(w, square) <= 1 && DoesPieceAttackSquare(square, w))
            sum = uint8_t(sum + g_aPieceValue[m_aSquares[w] & 0x1F]);
    }
    return sum;
}

uint8_t TChessboard::CountBlackPawnsOnFirstTwoRanks() const {
    uint8_t count = 0;
    for (int s = 0; s < 16; ++s)
        if (m_aSquares[s] == BP) ++count; // exact code: the count takes code 130
    return count;
}

uint8_t TChessboard::FindLastWhitePawnSquare() const {
    if (!m_aPieceCounts[PC_WP]) return kNoSquare;
    for (int s = 63; s >= 0; --s)
        if (m_aSquares[s] == WP) return uint8_t(s);
    return kNoSquare;
}

bool TChessboard::HasBlackPawnCentre() const {
    if (!m_aPieceCounts[PC_BP]) return false;
    static const char kCentre[4][3][3] = {{"d5", "c6", "e6"}, {"e5", "d6", "f6"}, {"e4", "d5", "f5"}, {"d4", "c5", "e5"}};
    static const char kFlank[4][3][3] = {{"c4", "b5", "d5"}, {"c5", "b6", "d6"}, {"f4", "e5", "g5"}, {"f5", "e6", "g6"}};
    const int centre = CountGuarded(*this, kCentre, 4);
    if (centre <= 2) return false;
    if (centre == 4) return true;
    return CountGuarded(*this, kFlank, 4) >= 2;
}
