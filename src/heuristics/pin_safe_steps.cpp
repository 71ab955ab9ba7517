// Whether a black piece can step at all, whether it is boxed in by its own
// men, and the squares any piece reaches or guards; no move is generated.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/pin_safe_step.h"

namespace {

// Answers mobility questions straight from the board, by looking at neighbouring squares and
// walking rays. CanBlackRookMove and CanBlackBishopMove combine a free neighbouring square with
// the pin rule of pin_safe::IsStepSafe, whereas IsBlackPieceBoxedIn looks only at what surrounds
// the piece and ignores pins. ListSquaresReachedByPiece serves both colours and includes squares
// held by the piece's own side, so its result shows guarded squares as well as possible moves.
constexpr int kStraightSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kDiagonalSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// One step is enough to test, because a line piece that can travel further along a ray can also
// stop on its first square. A white piece there is no obstacle, since it can be captured.
bool HasSafeBlackStep(const TChessboard& b, int file, int rank, const int (*steps)[2]) {
    const int s = SquareOf(file, rank);
    for (int i = 0; i < 4; ++i) {
        const int f = file + steps[i][0], r = rank + steps[i][1];
        if (!IsOnBoard(f, r) || IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) continue;
        if (pin_safe::IsStepSafe(b, s, steps[i][0], steps[i][1], false)) return true;
    }
    return false;
}

// Squares off the board count as blocked, so a piece in a corner needs fewer black neighbours to
// be boxed in.
bool AreNeighboursBlack(const TChessboard& b, int file, int rank, const int (*steps)[2]) {
    for (int i = 0; i < 4; ++i) {
        const int f = file + steps[i][0], r = rank + steps[i][1];
        if (IsOnBoard(f, r) && !IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) return false;
    }
    return true;
}

// The list has room for 23 squares; a queen in the open reaches more, and
// the squares beyond the room are dropped rather than written past its end.
void InsertReached(TSquareList& list, int square) {
    if (list.m_nCount < sizeof(list.m_aSquares) || list.Contains(uint8_t(square))) list.Insert(uint8_t(square));
}

void WalkRay(const TChessboard& b, int square, int df, int dr, TSquareList& list) {
    for (int f = FileOf(square) + df, r = RankOf(square) + dr; IsOnBoard(f, r); f += df, r += dr) {
        // The first occupied square is added before the walk stops, whatever its colour, so
        // protected pieces of the same side are listed too.
        InsertReached(list, SquareOf(f, r));
        if (b.m_aSquares[SquareOf(f, r)]) return;
    }
}

} // namespace

bool TChessboard::CanBlackRookMove(int8_t file, int8_t rank) const {
    return HasSafeBlackStep(*this, file, rank, kStraightSteps);
}

bool TChessboard::CanBlackBishopMove(int8_t file, int8_t rank) const {
    return HasSafeBlackStep(*this, file, rank, kDiagonalSteps);
}

bool TChessboard::IsBlackPieceBoxedIn(int8_t file, int8_t rank) const {
    const uint8_t code = m_aSquares[SquareOf(file, rank)];
    if (code == BN) {
        for (const auto& j : kKnightJumpsAscending) {
            const int f = file + j[0], r = rank + j[1];
            if (IsOnBoard(f, r) && !IsBlackPiece(m_aSquares[SquareOf(f, r)])) return false;
        }
        return true;
    }
    // By code: a blocked-marked pawn (0xA2) is boxed in like the king.
    if (code == BP) {
        // Also keeps the rank - 1 lookups below on the board.
        if (rank == 0) return true;
        if (m_aSquares[SquareOf(file, rank - 1)] == 0) return false;
        if (file > 0 && IsWhitePiece(m_aSquares[SquareOf(file - 1, rank - 1)])) return false;
        if (file < 7 && IsWhitePiece(m_aSquares[SquareOf(file + 1, rank - 1)])) return false;
        return true;
    }
    // A queen has both bits and must be shut in along lines and diagonals alike. A code with
    // neither bit falls through to true.
    if ((code & PK_ROOK) && !AreNeighboursBlack(*this, file, rank, kStraightSteps)) return false;
    if ((code & PK_BISHOP) && !AreNeighboursBlack(*this, file, rank, kDiagonalSteps)) return false;
    return true;
}

void TChessboard::ListSquaresReachedByPiece(uint8_t square, TSquareList& list) const {
    // The list is rebuilt from scratch, so squares from an earlier call are lost.
    list.m_nCount = 0;
    const uint8_t code = m_aSquares[square];
    const bool white = IsWhitePiece(code);
    const int file = FileOf(square), rank = RankOf(square);
    const uint8_t kind = code & 0x1F;
    if (kind & PK_ROOK) {
        // One test serves both directions of a line, because the pin rule gives the same answer
        // for a step and its opposite. A rook on file 4, rank 3 with its king on file 4, rank 0
        // may always move along the file, while its sideways steps depend on whether a pin exists.
        if (pin_safe::IsStepSafe(*this, square, -1, 0, white)) {
            WalkRay(*this, square, -1, 0, list);
            WalkRay(*this, square, 1, 0, list);
        }
        if (pin_safe::IsStepSafe(*this, square, 0, -1, white)) {
            WalkRay(*this, square, 0, -1, list);
            WalkRay(*this, square, 0, 1, list);
        }
    }
    if (kind & PK_BISHOP) {
        for (const auto& d : kDiagonalSteps)
            if (pin_safe::IsStepSafe(*this, square, d[0], d[1], white)) WalkRay(*this, square, d[0], d[1], list);
    }
    if (kind & (PK_ROOK | PK_BISHOP)) return;
    if (kind == PK_PAWN) {
        const int dr = white ? 1 : -1;
        // Only the two capture squares are listed, whether occupied or empty; pawn pushes are left
        // out.
        for (int df = -1; df <= 1; df += 2)
            if (IsOnBoard(file + df, rank + dr) && pin_safe::IsStepSafe(*this, square, df, dr, white))
                InsertReached(list, SquareOf(file + df, rank + dr));
        return;
    }
    if (kind == PK_KNIGHT) {
        // A knight's jump always leaves the pin line, so a pinned knight gets an empty list.
        if (white ? IsWhitePieceImmobilisedByPin(int8_t(file), int8_t(rank))
                  : IsBlackPieceImmobilisedByPin(int8_t(file), int8_t(rank)))
            return;
        for (const auto& j : kKnightJumpsAscending)
            if (IsOnBoard(file + j[0], rank + j[1])) InsertReached(list, SquareOf(file + j[0], rank + j[1]));
        return;
    }
    // The king's neighbours are listed without asking whether the enemy attacks them.
    for (int f = file - 1; f <= file + 1; ++f)
        for (int r = rank - 1; r <= rank + 1; ++r)
            if ((f != file || r != rank) && IsOnBoard(f, r)) InsertReached(list, SquareOf(f, r));
}
