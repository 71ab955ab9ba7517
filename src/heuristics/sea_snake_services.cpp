// Small services of the sea-snake generator and its reply tests: the pawn
// that takes on a square, Black's checks, the black piece's approach to a
// square, the king's step onto the pendulum, and the short mates that
// settle a reply.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/sea_snake_common.h"

uint8_t TChessboard::FindWhitePawnCapturingOnSquare(int8_t file, int8_t rank) {
    if (!IsOnBoard(file, rank) || rank < 2) return kNoSquare;
    uint8_t found = kNoSquare;
    for (int df = -1; df <= 1; df += 2) {
        const int f = file + df;
        if (!IsOnBoard(f, rank - 1)) continue;
        const uint8_t from = SquareOf(f, rank - 1);
        if (m_aSquares[from] != WP) continue;
        TChessMove capture{from, SquareOf(file, rank), 0, 0};
        if (RemovePinnedWhiteMoves(&capture, 1) == 0) continue;
        if (found != kNoSquare) return 64;
        found = from;
    }
    return found;
}

// The same question as the position core's check test (legal checks only;
// in check, over the answers to the check).
bool TChessboard::HasBlackCheckingMove() { return CanBlackGiveCheck(); }

uint8_t TChessboard::GenerateBlackPieceMovesApproachingSquare(uint8_t from, uint8_t target, TChessMove* moves) {
    if (from >= 64 || target >= 64 || !IsBlackPiece(m_aSquares[from])) return 0;
    TChessMove all[kMaxMoves];
    uint8_t n = GenerateBlackPieceMoves(from, all);
    n = RemoveIllegalBlackMoves(all, n);
    // The squares strictly between the piece and the target, when aligned.
    uint64_t between = 0;
    if (AreAligned(from, target)) {
        const int step = LineStep(from, target);
        for (int s = from + step; s != target; s += step) between |= uint64_t(1) << s;
    }
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t to = all[i].m_nTo;
        if (all[i].m_nFrom != from || to >= 64) continue;
        if (KingDistance(to, target) == 1 || (between >> to & 1)) moves[count++] = all[i];
    }
    return count;
}

namespace {

// Black does not cover the square once the white king has left its own
// square (a black piece standing there is taken).
bool IsUncoveredForWhiteKing(TChessboard& b, uint8_t s) {
    trial_moves::TLiftedSquare king(b, b.WhiteKingSquare());
    trial_moves::TLiftedSquare taken(b, s);
    return !b.IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
}

} // namespace

// The king may step onto the square.
bool TChessboard::IsSeaSnakeKingSquareSafe(int8_t file, int8_t rank, const TSeaSnakeParameters&, TSquareList*,
                                           uint8_t) {
    if (!IsOnBoard(file, rank)) return false;
    const uint8_t s = SquareOf(file, rank);
    if (IsWhitePiece(m_aSquares[s]) || KingDistance(s, WhiteKingSquare()) != 1) return false;
    return IsUncoveredForWhiteKing(*this, s);
}

// The same test for any square of the board: the replacement table grades
// where the king may walk, not only its next step. Its own square stays open.
bool TChessboard::IsSeaSnakeKingSquareUsable(int8_t file, int8_t rank, const TSeaSnakeParameters&, TSquareList*,
                                             uint8_t) {
    if (!IsOnBoard(file, rank)) return false;
    const uint8_t s = SquareOf(file, rank);
    if (s == WhiteKingSquare()) return true;
    if (IsWhitePiece(m_aSquares[s])) return false;
    return IsUncoveredForWhiteKing(*this, s);
}

// The white pawn's way up its file once the black pawn standing on the file
// has taken on the square: every further square must be empty and covered
// by no black piece but the frozen ones.
bool TChessboard::IsPawnPathContested(int8_t pawnFile, int8_t pawnRank, uint8_t square) {
    if (!m_pContext || !IsOnBoard(pawnFile, pawnRank) || square >= 64) return true;
    const TSquareList64& frozen = m_pContext->m_aSeaSnakeIgnoredBlackPieces;
    // The black pawn that leaves the file for the square.
    uint8_t leaving = kNoSquare;
    for (int r = pawnRank + 1; r < 8 && leaving == kNoSquare; ++r) {
        const uint8_t s = SquareOf(pawnFile, r);
        if (m_aSquares[s] == 0) continue;
        if (IsBlackPawnKind(m_aSquares[s]) && RankOf(square) == r - 1 &&
            std::abs(FileOf(square) - pawnFile) == 1)
            leaving = s;
        break;
    }
    if (leaving == kNoSquare) return true;
    trial_moves::TLiftedSquare lifted(*this, leaving);
    for (int r = pawnRank + 1; r < 8; ++r) {
        const uint8_t s = SquareOf(pawnFile, r);
        if (IsBlackPiece(m_aSquares[s])) return true;
        uint8_t attackers[16];
        const uint8_t n = ListUnpinnedBlackAttackers(pawnFile, int8_t(r), attackers);
        for (uint8_t i = 0; i < n; ++i)
            if (!frozen.Contains(uint8_t(attackers[i] & 63))) return true;
    }
    return false;
}

// A mate in one, or a mate in two as the short forcing line.
bool TChessboard::HasWhiteQuickAnswer() {
    if (!m_pContext || m_shPliesLeft == 0) return false;
    if (HasMateInOne()) return true;
    return m_shPliesLeft >= 3 && IsMateInTwo();
}

// A mate in four by a first move after which every reply allows a mate in
// three; the move is left for the caller. With less room only the
// mate-in-three test is asked, which names no move.
bool TChessboard::FindMoveLeavingOnlyMateInThree() {
    if (!m_pContext) return false;
    if (m_shPliesLeft >= 7) return FindMateInFour();
    return IsMateInThree();
}

// Shortest king path (breadth first, so the path is also the distance) over
// free squares that are not barred and that Black does not attack with the
// white king lifted; the cache keeps each square's attack verdict.
bool TChessboard::FindKingPathOverSafeSquares(uint8_t depth, uint8_t* path, uint8_t from, uint8_t to,
                                              uint8_t* attackCache, const uint8_t* barred) {
    if (from >= 64 || to >= 64 || depth == 0 || depth > 64) return false;
    uint8_t previous[64];
    std::fill(std::begin(previous), std::end(previous), uint8_t(255));
    uint8_t queue[64];
    int head = 0, tail = 0;
    queue[tail++] = from;
    previous[from] = from;
    const uint8_t king = WhiteKingSquare();
    trial_moves::TLiftedSquare lifted(*this, king);
    auto safe = [&](uint8_t s) {
        if (attackCache[s] == 255)
            attackCache[s] = IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s))) ? 1 : 0;
        return attackCache[s] == 0;
    };
    while (head < tail && previous[to] == 255) {
        const uint8_t s = queue[head++];
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(s) + df, r = RankOf(s) + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
                const uint8_t q = SquareOf(f, r);
                if (previous[q] != 255 || (barred && barred[q])) continue;
                if (q != to && q != king && m_aSquares[q] != 0) continue;
                if (IsWhitePiece(m_aSquares[q]) || !safe(q)) continue;
                previous[q] = s;
                queue[tail++] = q;
            }
    }
    if (previous[to] == 255) return false;
    uint8_t reversed[64];
    int n = 0;
    for (uint8_t s = to; s != from; s = previous[s]) reversed[n++] = s;
    if (depth - 1 + n >= 64) return false;
    path[depth - 1] = from;
    for (int i = 0; i < n; ++i) path[depth + i] = reversed[n - 1 - i];
    return true;
}
