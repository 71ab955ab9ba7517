// Pins made by the black piece that just moved, the static cover of a square
// by White, and the black or white line piece a move has uncovered.
#include <cstdlib>

#include "board/board_geometry.h"
#include "search/reply_tests_b.h"

using reply_tests::MayBlackPieceGoTo;
using reply_tests::MayWhitePieceGoTo;

namespace {

// The square one rank below q and one file aside holds a black piece.
bool BlackBelowSide(const TChessboard& b, int q, int side, int excluded) {
    const int f = FileOf(q) + side, r = RankOf(q) - 1;
    if (!IsOnBoard(f, r)) return false;
    const int x = SquareOf(f, r);
    return x != excluded && IsBlackPiece(b.m_aSquares[x]);
}

// Whether a pin of the white pawn on q is worth grading: the pawn, held on
// its line, could otherwise have taken a black piece or moved.
bool IsPinnedPawnGraded(const TChessboard& b, int q, int a) {
    const bool onFile = FileOf(a) == FileOf(q), onRank = RankOf(a) == RankOf(q);
    auto sides = [&](int excluded) {
        if (FileOf(q) > 0 && BlackBelowSide(b, q, -1, excluded)) return true;
        if (FileOf(q) == 7) return false;
        return BlackBelowSide(b, q, 1, excluded);
    };
    if (onFile) return sides(-1);
    if (b.m_aSquares[q - 8] == 0) return true;
    if (onRank) return sides(-1);
    return sides(a);
}

// 0 no pin by the last mover, else the pinned piece's square + 1.
[[gnu::always_inline]] inline int FindPinnedWhitePiece(const TChessboard& b) {
    const int a = b.m_move.m_nTo, k = b.WhiteKingSquare();
    if (a == k || !AreAligned(a, k)) return 0;
    const uint8_t pinner = b.m_aSquares[a];
    const bool straight = AreOnFileOrRank(a, k);
    if (straight ? !IsBlackStraightSlider(pinner) : !IsBlackDiagonalSlider(pinner)) return 0;
    const int step = LineStep(a, k);
    // Walks from the arrived piece towards the king and stops at the first piece met; reaching the
    // king itself means a check, not a pin. From 60 to a king on 4 the step is -8, so a knight on
    // 28 is found after 52, 44 and 36 and returned as 29.
    int q = a + step;
    while (q != k && b.m_aSquares[q] == 0) q += step;
    if (q == k) return 0;
    const uint8_t p = b.m_aSquares[q];
    if (!IsWhitePiece(p)) return 0;
    // A white piece that moves along this kind of line can slide on it or take the pinner, so it
    // is not reported. A bishop held on a file is, a rook there is not.
    if (straight ? IsWhiteStraightSlider(p) : IsWhiteDiagonalSlider(p)) return 0;
    if (!IsBetweenEmpty(b.m_aSquares, q, k)) return 0;
    return q + 1;
}

// Gives 1 when the pinned piece is held or can be helped, 2 when it cannot. The tests run from
// static cover to the search for a new guard, and the first that applies decides.
uint8_t GradePinnedPiece(TChessboard& b, int q) {
    const int8_t f = int8_t(FileOf(q)), r = int8_t(RankOf(q));
    if (b.IsSquareCoveredByWhitePiece(f, r)) return 1;
    const int distance = KingDistance(q, b.WhiteKingSquare());
    uint8_t list[64];
    const uint8_t attackers = b.ListBlackAttackers(f, r, list);
    // The king next to the piece guards it against a single attacker. With two attackers, even an
    // adjacent king is not enough and the last line looks for another guard.
    if (distance <= 1 && attackers <= 1) return 1;
    if (distance == 2 && attackers == 1) return b.HasWhiteMoveExceptPiece(f, r) ? 1 : 2;
    return b.CanWhiteBringGuardToSquare(f, r) ? 1 : 2;
}

} // namespace

uint8_t TChessboard::EvaluatePinByLastBlackMove() {
    const int found = FindPinnedWhitePiece(*this);
    if (!found) return 0;
    const int q = found - 1;
    if (m_aSquares[q] == WP && !IsPinnedPawnGraded(*this, q, m_move.m_nTo)) return 0;
    return GradePinnedPiece(*this, q);
}

uint8_t TChessboard::EvaluatePinOfWhiteOfficer() {
    const int found = FindPinnedWhitePiece(*this);
    if (!found || m_aSquares[found - 1] == WP) return 0;
    return GradePinnedPiece(*this, found - 1);
}

// Judges by geometry alone: the king is not counted as cover, and a covering piece counts even if
// it is itself pinned.
bool TChessboard::IsSquareCoveredByWhitePiece(int8_t file, int8_t rank) const {
    const int s = SquareOf(file, rank);
    if (rank >= 2) {
        // The file tests stop the offsets from wrapping round the board. On file 0, rank 3 the
        // square is 24, and 24 - 9 = 15 would be a pawn on file 7.
        if (file > 0 && m_aSquares[s - 9] == WP) return true;
        if (file < 7 && m_aSquares[s - 7] == WP) return true;
    }
    if (m_aPieceCounts[PC_WN]) {
        for (const auto& j : kKnightJumpsClockwise) {
            const int f = file + j[0], r = rank + j[1];
            if (IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] == WN) return true;
        }
    }
    if (m_bPieceSquaresValid) {
        auto sees = [&](int p, bool diagonal, bool straight) {
            // A piece does not cover the square it stands on, and an entry off the board must be
            // dropped before it is used as an index.
            if (p == s || p >= 64) return false;
            if (!((diagonal && AreOnDiagonal(p, s)) || (straight && AreOnFileOrRank(p, s)))) return false;
            return IsBetweenEmpty(m_aSquares, p, s);
        };
        if (m_aPieceCounts[PC_WQ] && sees(m_aWhitePieceSquares[WPS_QUEEN], true, true)) return true;
        for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (sees(m_aWhitePieceSquares[WPS_ROOK1 + i], false, true)) return true;
        for (int i = 0; i < m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (sees(m_aWhitePieceSquares[WPS_BISHOP1 + i], true, false)) return true;
        return false;
    }
    if (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WQ]) {
        constexpr int8_t d[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (const auto& st : d) {
            const uint8_t x = FirstOccupiedSquare(m_aSquares, file, rank, st[0], st[1]);
            if (x != kNoSquare && IsWhiteDiagonalSlider(m_aSquares[x])) return true;
        }
    }
    if (m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WQ]) {
        constexpr int8_t d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& st : d) {
            const uint8_t x = FirstOccupiedSquare(m_aSquares, file, rank, st[0], st[1]);
            if (x != kNoSquare && IsWhiteStraightSlider(m_aSquares[x])) return true;
        }
    }
    return false;
}

// Looks from the given square through the one just vacated and returns the first piece beyond it,
// if that is a line piece of the mover's colour, may enter the vacated square and is itself
// guarded. In all other cases the result is kNoSquare.
uint8_t TChessboard::TestLineOpenedByLastMove(int8_t file, int8_t rank) {
    const int z = SquareOf(file, rank), from = m_move.m_nFrom;
    if (z == from || !AreAligned(z, from)) return kNoSquare;
    const int w = Sign(FileOf(from) - file), v = Sign(RankOf(from) - rank);
    const uint8_t o = FirstOccupiedSquare(m_aSquares, FileOf(from), RankOf(from), w, v);
    if (o == kNoSquare) return kNoSquare;
    const uint8_t code = m_aSquares[o];
    const uint8_t lineBit = (w != 0 && v != 0) ? PK_BISHOP : PK_ROOK;
    const int8_t of = int8_t(FileOf(o)), orank = int8_t(RankOf(o));
    uint8_t list[64];
    if (IsBlackPiece(m_aSquares[m_move.m_nTo])) {
        if (!IsBlackPiece(code) || !(code & lineBit)) return kNoSquare;
        if (!MayBlackPieceGoTo(*this, o, from)) return kNoSquare;
        // This object lives until the branch returns, so both guard tests below see the board with
        // the given square's piece lifted.
        const reply_tests::TLiftedPiece lifted(*this, uint8_t(z));
        uint8_t guard;
        if (FindUnpinnedBlackAttackerExceptKing(of, orank, &guard)) return o;
        // With no other guard the king must do, and it can retake only if White has no second
        // attacker; the list includes those lined up behind the first.
        if (KingDistance(o, BlackKingSquare()) == 1 && ListWhiteAttackersWithXRays(of, orank, list) <= 1) return o;
        return kNoSquare;
    }
    if (!IsWhitePiece(code) || !(code & lineBit)) return kNoSquare;
    if (!MayWhitePieceGoTo(*this, o, from)) return kNoSquare;
    const reply_tests::TLiftedPiece lifted(*this, uint8_t(z));
    uint8_t guard;
    if (FindUnpinnedWhiteAttackerExceptKing(of, orank, &guard)) return o;
    if (KingDistance(o, WhiteKingSquare()) == 1 && ListBlackAttackersWithXRays(of, orank, list) <= 1) return o;
    return kNoSquare;
}
