// Static room-to-move tests of one black piece: the squares next to it, the
// pins against the black king, and for the line pieces a little more than
// one free square, so that a piece shut in a one-square pocket counts as
// immobile. No move is generated.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// A square the black piece could step onto: on the board and not black.
inline bool IsFreeForBlack(const TChessboard& b, int file, int rank) {
    return IsOnBoard(file, rank) && !IsBlackPiece(b.m_aSquares[SquareOf(file, rank)]);
}

// The pin rule: the move from (f, r) towards (tf, tr) keeps the king covered.
inline bool PinAllows(const TChessboard& b, int f, int r, int tf, int tr) {
    return !b.DoesBlackMoveBreakPin(SquareOf(f, r), SquareOf(tf, tr));
}

constexpr int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// Queen order: file offset outer, rank offset inner.

// The line piece on P stepping to its free neighbour N has somewhere to go
// beyond the pocket: another free neighbour of P, or a free neighbour of N
// (in the piece's directions) that P's move could reach under the pin rule.
template <int N>
bool HasRoomBeyond(const TChessboard& b, const int (&dirs)[N][2], int pf, int pr, int nf, int nr) {
    const int df = nf - pf, dr = nr - pr;
    for (const auto& d : dirs) {
        if (d[0] == df && d[1] == dr) continue;
        const int f = pf + d[0], r = pr + d[1];
        if (IsFreeForBlack(b, f, r) && PinAllows(b, pf, pr, f, r)) return true;
    }
    for (const auto& d : dirs) {
        const int f = nf + d[0], r = nr + d[1];
        if (f == pf && r == pr) continue;
        if (IsFreeForBlack(b, f, r) && PinAllows(b, pf, pr, f, r)) return true;
    }
    return false;
}

} // namespace

bool TChessboard::CanBlackPieceOnSquareMove(int8_t file, int8_t rank) {
    if (!IsOnBoard(file, rank)) return false;
    switch (m_aSquares[SquareOf(file, rank)]) {
    case BK:
        return HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank);
    case BP: {
        if (rank == 0) return false;
        if (m_aSquares[SquareOf(file, rank - 1)] == 0 && PinAllows(*this, file, rank, file, rank - 1)) return true;
        for (int df : {-1, 1}) {
            const int f = file + df;
            if (IsOnBoard(f, rank - 1) && IsWhitePiece(m_aSquares[SquareOf(f, rank - 1)]) &&
                PinAllows(*this, file, rank, f, rank - 1))
                return true;
        }
        if (rank == 3) {
            for (int df : {-1, 1}) {
                const int f = file + df;
                if (!IsOnBoard(f, 3) || m_aSquares[SquareOf(f, 3)] != WP) continue;
                if (m_move.m_nFrom != SquareOf(f, 1) || m_move.m_nTo != SquareOf(f, 3)) continue;
                if (!PinAllows(*this, file, 3, f, 2)) continue;
                const TChessMove capture{SquareOf(file, 3), SquareOf(f, 2), 0, 0};
                if (!IsBlackEnPassantCaptureIllegal(capture)) return true;
            }
        }
        return false;
    }
    case BB: return HasBlackBishopRoom(file, rank);
    case BR: return HasBlackRookRoom(file, rank);
    case BQ: return HasBlackQueenRoom(file, rank);
    case BN: return CanBlackKnightMove(file, rank);
    default: return false;
    }
}

bool TChessboard::CanBlackKnightMove(int8_t file, int8_t rank) {
    bool anyFree = false;
    for (const auto& j : kKnightJumpsClockwise) anyFree |= IsFreeForBlack(*this, file + j[0], rank + j[1]);
    if (!anyFree) return false;
    // A knight never moves along the line to its king: any pin holds it.
    const uint8_t square = SquareOf(file, rank), king = BlackKingSquare();
    if (!AreAligned(square, king)) return true;
    const bool edgeFile = file == 0 || file == 7, edgeRank = rank == 0 || rank == 7;
    if (edgeFile || edgeRank) {
        if (BlackKingEdgeDistance() != 0) return true;
        const bool sharesEdge = (edgeFile && m_nBlackKingFile == file) || (edgeRank && m_nBlackKingRank == rank);
        if (!sharesEdge) return true;
    }
    return !IsPinLineToBlackKing(file, rank);
}

bool TChessboard::HasBlackRookRoom(int8_t file, int8_t rank) {
    for (const auto& d : kStraight) {
        const int f = file + d[0], r = rank + d[1];
        if (!IsFreeForBlack(*this, f, r) || !PinAllows(*this, file, rank, f, r)) continue;
        if (HasRookRoomBeyondNeighbour(file, rank, int8_t(f), int8_t(r))) return true;
    }
    return false;
}

bool TChessboard::HasBlackBishopRoom(int8_t file, int8_t rank) {
    for (const auto& d : kDiagonal) {
        const int f = file + d[0], r = rank + d[1];
        if (!IsFreeForBlack(*this, f, r) || !PinAllows(*this, file, rank, f, r)) continue;
        if (HasBishopRoomBeyondNeighbour(file, rank, int8_t(f), int8_t(r))) return true;
    }
    return false;
}

bool TChessboard::HasBlackQueenRoom(int8_t file, int8_t rank) {
    for (const auto& d : kKingStepsByFile) {
        const int f = file + d[0], r = rank + d[1];
        if (!IsFreeForBlack(*this, f, r) || !PinAllows(*this, file, rank, f, r)) continue;
        return HasQueenRoomBeyondNeighbour(file, rank, int8_t(f), int8_t(r));
    }
    return false;
}

bool TChessboard::HasRookRoomBeyondNeighbour(int8_t file, int8_t rank, int8_t nFile, int8_t nRank) {
    return HasRoomBeyond(*this, kStraight, file, rank, nFile, nRank);
}

bool TChessboard::HasBishopRoomBeyondNeighbour(int8_t file, int8_t rank, int8_t nFile, int8_t nRank) {
    return HasRoomBeyond(*this, kDiagonal, file, rank, nFile, nRank);
}

bool TChessboard::HasQueenRoomBeyondNeighbour(int8_t file, int8_t rank, int8_t nFile, int8_t nRank) {
    return HasRoomBeyond(*this, kKingStepsByFile, file, rank, nFile, nRank);
}

bool TChessboard::HasNonBlackNeighbourSquare(int8_t file, int8_t rank) const {
    for (const auto& d : kKingStepsStraightFirst)
        if (IsFreeForBlack(*this, file + d[0], rank + d[1])) return true;
    return false;
}
