// Counts and lists of the pieces around the black king, and the squares at
// distance two still open to it. The set-up analysis, the cut-off test and
// the node filter measure a mating net with them.
#include <algorithm>
#include <cstdlib>

#include "board/chessboard.h"

namespace {

// Calls visit(code, square) for every square of the box of half-width n
// around the black king.
template <class Visit>
void VisitBox(const TChessboard& b, int n, Visit visit) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    // The box is clipped at the board edge, and the king's own square is visited too. With the
    // king on g8 and n = 2 it spans files e to h and ranks 8 down to 6, 12 squares.
    for (int r = std::min(7, kr + n); r >= std::max(0, kr - n); --r)
        for (int f = std::max(0, kf - n); f <= std::min(7, kf + n); ++f) visit(b.m_aSquares[SquareOf(f, r)], SquareOf(f, r));
}

template <class Test>
uint8_t CountInBox(const TChessboard& b, int n, Test test) {
    uint8_t count = 0;
    VisitBox(b, n, [&](uint8_t code, uint8_t) { count += test(code) ? 1 : 0; });
    return count;
}

// Only the pawn is left out, so the white king counts as an officer when it stands inside the box.
bool IsWhiteOfficerCode(uint8_t code) { return (code & WHITE) && code != WP; }

// White pawns on the given files around the king and ranks from
// max(1, kr - below) to min(6, kr + 1).
uint8_t CountWhitePawnsInZone(const TChessboard& b, int halfWidth, int below) {
    // The rank limits 1 and 6 are the outermost ranks a pawn can stand on. For a king on g8 with
    // halfWidth 2 and below 2, ranks run from max(1, 5) = 5 to min(6, 8) = 6 and files from 4 to
    // 7, so eight squares are read.
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    uint8_t count = 0;
    for (int r = std::max(1, kr - below); r <= std::min(6, kr + 1); ++r)
        for (int f = std::max(0, kf - halfWidth); f <= std::min(7, kf + halfWidth); ++f)
            if (b.m_aSquares[SquareOf(f, r)] == WP) ++count;
    return count;
}

// Walks the ring around the black king and inserts the attackers of each
// ring square that one primitive lists, each piece once.
template <bool White>
void CollectRingAttackers(const TChessboard& b, TSquareList& list, bool skipPawns) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const uint8_t pawn = White ? WP : BP;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            // The king's own square is no ring square, and the board test must come before the
            // listing call because f and r can be -1 or 8.
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            uint8_t found[32];
            // Both primitives leave the king of their side out, so the white king enters a list
            // only through PutWhiteKingFirstWhenNear.
            const uint8_t n = White ? b.ListUnpinnedWhiteAttackersExceptKing(int8_t(f), int8_t(r), found)
                                    : b.ListUnpinnedBlackAttackersExceptKing(int8_t(f), int8_t(r), found);
            for (int i = 0; i < n; ++i) {
                if (skipPawns && b.m_aSquares[found[i]] == pawn) continue;
                list.Insert(found[i]);
            }
        }
}

// The white king heads the guard lists when it stands within two squares.
void PutWhiteKingFirstWhenNear(const TChessboard& b, TSquareList& list) {
    // At distance two the kings still share a ring square: with kings on g6 and g8 the white one
    // covers g7. The call must come before CollectRingAttackers, or the king would not be first.
    if (std::max(std::abs(b.m_nWhiteKingFile - b.m_nBlackKingFile), std::abs(b.m_nWhiteKingRank - b.m_nBlackKingRank)) <= 2)
        list.Insert(b.WhiteKingSquare());
}

// A square holding a white piece still counts as free when White does not protect it. The board
// test comes first because it guards the index into m_aSquares.
bool IsOuterRingSquareFree(const TChessboard& b, int f, int r) {
    return IsOnBoard(f, r) && !(b.m_aSquares[SquareOf(f, r)] & BLACK) && !b.IsSquareAttackedByWhite(int8_t(f), int8_t(r));
}

} // namespace

uint8_t TChessboard::CountBlackPiecesNextToBlackKing() const {
    // The box contains the black king itself, which passes the colour test; the subtraction takes
    // it out again.
    return uint8_t(CountInBox(*this, 1, [](uint8_t c) { return (c & BLACK) != 0; }) - 1);
}

uint8_t TChessboard::CountBlackPiecesNearBlackKing() const {
    return uint8_t(CountInBox(*this, 2, [](uint8_t c) { return (c & BLACK) != 0; }) - 1);
}

uint8_t TChessboard::CountBlackOfficersNearBlackKing() const {
    // exact code: only code 130 is left out
    return uint8_t(CountInBox(*this, 2, [](uint8_t c) { return (c & BLACK) && c != BP; }) - 1);
}

// A piece on the given square is left out only while White attacks it. Unlike the count above,
// nothing is subtracted for the king.
uint8_t TChessboard::CountBlackOfficersNearBlackKingEx(uint8_t square) const {
    uint8_t count = 0;
    VisitBox(*this, 2, [&](uint8_t code, uint8_t s) {
        if (code <= BP || !(code & BLACK)) return; // exact code: above 130
        if (s == square && IsSquareAttackedByWhite(int8_t(FileOf(s)), int8_t(RankOf(s)))) return;
        ++count;
    });
    return count;
}

uint8_t TChessboard::CountWhiteOfficersNextToBlackKing() const { return CountInBox(*this, 1, IsWhiteOfficerCode); }
uint8_t TChessboard::CountWhiteOfficersNearBlackKing() const { return CountInBox(*this, 2, IsWhiteOfficerCode); }
uint8_t TChessboard::CountWhitePiecesNearBlackKing() const { return CountInBox(*this, 3, IsWhiteOfficerCode); }
uint8_t TChessboard::CountWhitePiecesInBlackKingRegion() const { return CountInBox(*this, 4, IsWhiteOfficerCode); }

uint8_t TChessboard::CountWhitePawnsInBlackKingZone() const { return CountWhitePawnsInZone(*this, 2, 2); }
uint8_t TChessboard::CountWhitePawnsInWideBlackKingZone() const { return CountWhitePawnsInZone(*this, 3, 3); }

uint8_t TChessboard::CountWhiteOfficerAttackersOfBlackKingZone() const {
    TSquareList list;
    list.Clear();
    CollectRingAttackers<true>(*this, list, true);
    return list.m_nCount;
}

uint8_t TChessboard::CountWhiteOfficerGuardsOfBlackKingZone() const {
    TSquareList list;
    list.Clear();
    PutWhiteKingFirstWhenNear(*this, list);
    CollectRingAttackers<true>(*this, list, true);
    return list.m_nCount;
}

uint8_t TChessboard::ListWhiteOfficerAttackersOfBlackKingZone(TSquareList* pList) const {
    TSquareList own;
    // Only the local list is cleared. A caller's list keeps its entries, so several calls can add
    // to one list and the returned count includes what was there before.
    TSquareList& list = pList ? *pList : own.Clear();
    CollectRingAttackers<true>(*this, list, true);
    return list.m_nCount;
}

uint8_t TChessboard::ListWhiteGuardsOfBlackKingZone(TSquareList* pList) const {
    TSquareList own;
    // Here the caller's list is emptied as well, so the white king can take the first place.
    TSquareList& list = (pList ? *pList : own).Clear();
    PutWhiteKingFirstWhenNear(*this, list);
    CollectRingAttackers<true>(*this, list, false);
    return list.m_nCount;
}

// The caller's list is not cleared; new squares are added to it and the return value is the size
// of the whole list.
uint8_t TChessboard::ListBlackDefendersOfKingZone(TSquareList& list) const {
    CollectRingAttackers<false>(*this, list, false);
    return list.m_nCount;
}

uint8_t TChessboard::ListBlackOfficersReachingKingZone(TSquareList& list) const {
    CollectRingAttackers<false>(*this, list, true);
    return list.m_nCount;
}

uint8_t TChessboard::CountBlackKingOuterRingFreeSquares() {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const uint8_t king = BlackKingSquare();
    // The king is lifted so that it does not shield squares behind it. With a white rook on e1,
    // the king on e5 and the rest of the file empty, e7 counts as attacked only while e5 is empty.
    m_aSquares[king] = 0;
    uint8_t count = 0;
    for (int df = -2; df <= 2; ++df) {
        count += IsOuterRingSquareFree(*this, kf + df, kr + 2) ? 1 : 0;
        count += IsOuterRingSquareFree(*this, kf + df, kr - 2) ? 1 : 0;
    }
    // The rows above and below already include the four corners, so the side files take only the
    // three middle ranks: 10 + 6 = 16 squares, none twice.
    for (int dr = -1; dr <= 1; ++dr) {
        count += IsOuterRingSquareFree(*this, kf + 2, kr + dr) ? 1 : 0;
        count += IsOuterRingSquareFree(*this, kf - 2, kr + dr) ? 1 : 0;
    }
    // The king's code must go back before returning, since the king's coordinates were never
    // changed.
    m_aSquares[king] = BK;
    return count;
}

// Covers the same 16 squares with the king left standing, so a square behind it on a white line
// can still count as free. In return the board is never written.
uint8_t TChessboard::CountBlackKingOuterRingFreeSquaresInPlace() const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    uint8_t count = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr)
            if ((std::abs(df) == 2 || std::abs(dr) == 2) && IsOuterRingSquareFree(*this, kf + df, kr + dr)) ++count;
    return count;
}
