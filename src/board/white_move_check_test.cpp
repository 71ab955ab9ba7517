// Whether a white move that has not been played yet gives check, by the
// moving piece's own geometry and by the line it opens; and the white king
// steps that uncover a line of a white piece through the king.
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/discovered_check.h"

namespace {

bool AreAlignedSquares(int a, int b) {
    const int df = std::abs(FileOf(a) - FileOf(b)), dr = std::abs(RankOf(a) - RankOf(b));
    return a != b && (df == 0 || dr == 0 || df == dr);
}

bool IsDiagonalLine(int a, int b) { return FileOf(a) != FileOf(b) && RankOf(a) != RankOf(b); }

// Every square strictly between two aligned squares is empty, the two
// squares given as vacated counted empty.
bool IsLineOpen(const uint8_t* squares, int a, int b, int vacated1, int vacated2 = -1) {
    const int step = LineStep(a, b);
    for (int q = a + step; q != b; q += step)
        if (squares[q] && q != vacated1 && q != vacated2) return false;
    return true;
}

// The first piece beyond `square`, walking away from `from` along their
// line, is a white slider of that line.
bool IsWhiteSliderBeyond(const uint8_t* squares, int from, int square, int vacated1, int vacated2 = -1) {
    const int df = Sign(FileOf(square) - FileOf(from)), dr = Sign(RankOf(square) - RankOf(from));
    const uint8_t mask = (df != 0 && dr != 0) ? 0x04 : 0x08;
    for (int f = FileOf(square) + df, r = RankOf(square) + dr; IsOnBoard(f, r); f += df, r += dr) {
        const int q = SquareOf(f, r);
        if (!squares[q] || q == vacated1 || q == vacated2) continue;
        return IsWhitePiece(squares[q]) && (squares[q] & mask) != 0;
    }
    return false;
}

// The discovered-check test of a move from F to A; `vacated` is a further
// square counted empty (the pawn taken en passant).
bool OpensLineToBlackKing(const uint8_t* squares, int king, int from, int to, int vacated = -1) {
    if (!AreAlignedSquares(from, king) || !IsLineOpen(squares, from, king, vacated)) return false;
    // The mover stays on the line: nothing is uncovered.
    const int step = LineStep(from, king);
    if (AreAlignedSquares(from, to) && (LineStep(from, to) == step || LineStep(from, to) == -step)) return false;
    return IsWhiteSliderBeyond(squares, king, from, from, vacated);
}

// A piece with the line bits `mask` on `to` attacks the king; `from` is empty.
bool LineCheck(const uint8_t* squares, int king, int to, int from, bool diagonal, bool straight) {
    if (!AreAlignedSquares(to, king)) return false;
    if (IsDiagonalLine(to, king) ? !diagonal : !straight) return false;
    return IsLineOpen(squares, to, king, from);
}

bool KnightCheck(int king, int to) {
    return std::abs(FileOf(king) - FileOf(to)) * std::abs(RankOf(king) - RankOf(to)) == 2;
}

} // namespace

bool white_move_check::UncoversCheckOnBlackKing(const TChessboard& b, const TChessMove& move) {
    return OpensLineToBlackKing(b.m_aSquares, b.BlackKingSquare(), move.m_nFrom, move.m_nTo);
}

bool TChessboard::DoesWhitePromotionGiveCheck(const TChessMove& move) const {
    const int from = move.m_nFrom, to = move.m_nTo, king = BlackKingSquare();
    switch (move.PromotionKind()) {
    case PK_BISHOP:
        if (LineCheck(m_aSquares, king, to, from, true, false)) return true;
        break;
    case PK_ROOK:
        if (LineCheck(m_aSquares, king, to, from, false, true)) return true;
        break;
    case PK_QUEEN:
        if (LineCheck(m_aSquares, king, to, from, true, true)) return true;
        break;
    case PK_KNIGHT:
        if (KnightCheck(king, to)) return true;
        break;
    default: break;
    }
    // A pawn that changes file onto an empty square is judged as an en-passant
    // capture; that test only borrows squares and puts them back.
    if (FileOf(from) != FileOf(to) && m_aSquares[to] == 0)
        return const_cast<TChessboard*>(this)->DoesWhiteMoveDiscoverCheck(move);
    return OpensLineToBlackKing(m_aSquares, king, from, to);
}

bool TChessboard::DoesEnPassantCaptureGiveCheck(const TChessMove& move) const {
    const int from = move.m_nFrom, to = move.m_nTo, king = BlackKingSquare();
    if (RankOf(king) == RankOf(to) + 1 && std::abs(FileOf(king) - FileOf(to)) == 1) return true;
    const int captured = SquareOf(FileOf(to), RankOf(from));
    // Both pawns leave their squares.
    if (OpensLineToBlackKing(m_aSquares, king, from, to, captured)) return true;
    if (!AreAlignedSquares(captured, king) || FileOf(captured) == FileOf(king)) return false;
    if (!IsLineOpen(m_aSquares, captured, king, from)) return false;
    return IsWhiteSliderBeyond(m_aSquares, king, captured, from, captured);
}

bool TChessboard::DoesWhiteMoveGiveCheck(const TChessMove& move) const {
    const int from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64 || from == to) return false;
    const int king = BlackKingSquare();
    const uint8_t code = m_aSquares[from] & uint8_t(~MARK);
    switch (code) {
    case WK: {
        if (std::abs(FileOf(to) - FileOf(from)) <= 1) return OpensLineToBlackKing(m_aSquares, king, from, to);
        // Castling: the rook lands between the king's two squares. The board
        // after castling is tested, so that the king on c1 shields a1.
        const int corner = to > from ? from + 3 : from - 4;
        const int rookTo = (from + to) / 2;
        if (FileOf(king) != FileOf(rookTo) && RankOf(king) != RankOf(rookTo)) return false;
        uint8_t after[64];
        std::memcpy(after, m_aSquares, sizeof(after));
        after[from] = 0;
        after[corner] = 0;
        after[to] = WK;
        after[rookTo] = WR;
        return IsBetweenEmpty(after, rookTo, king);
    }
    case WP:
        if (RankOf(to) == 7) return DoesWhitePromotionGiveCheck(move);
        if (RankOf(king) == RankOf(to) + 1 && std::abs(FileOf(king) - FileOf(to)) == 1) return true;
        if (FileOf(from) != FileOf(to) && m_aSquares[to] == 0) return DoesEnPassantCaptureGiveCheck(move);
        return OpensLineToBlackKing(m_aSquares, king, from, to);
    case WB:
        return LineCheck(m_aSquares, king, to, from, true, false) || OpensLineToBlackKing(m_aSquares, king, from, to);
    case WR:
        return LineCheck(m_aSquares, king, to, from, false, true) || OpensLineToBlackKing(m_aSquares, king, from, to);
    case WQ:
        // A queen that stood on a line to the king would already give check.
        return LineCheck(m_aSquares, king, to, from, true, true);
    case WN:
        return KnightCheck(king, to) || OpensLineToBlackKing(m_aSquares, king, from, to);
    default:
        return OpensLineToBlackKing(m_aSquares, king, from, to);
    }
}

uint8_t TChessboard::ListWhiteKingMovesUncoveringSquare(int8_t file, int8_t rank, TChessMove* moves) {
    if (!IsOnBoard(file, rank)) return 0;
    const int square = SquareOf(file, rank), king = WhiteKingSquare();
    if (!AreAlignedSquares(square, king) || !IsLineOpen(m_aSquares, square, king, -1)) return 0;
    if (!IsWhiteSliderBeyond(m_aSquares, square, king, -1)) return 0;
    const int lineFile = Sign(FileOf(square) - FileOf(king)), lineRank = Sign(RankOf(square) - RankOf(king));
    uint8_t n = 0;
    const uint8_t code = m_aSquares[king];
    m_aSquares[king] = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || (df == lineFile && dr == lineRank) || (df == -lineFile && dr == -lineRank))
                continue;
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            // A step onto an own piece is no move: listing it would hand the
            // callers a move that cannot be played.
            if (!IsOnBoard(f, r) || IsWhitePiece(m_aSquares[SquareOf(f, r)])) continue;
            if (IsSquareAttackedByBlack(int8_t(f), int8_t(r))) continue;
            moves[n++] = TChessMove{uint8_t(king), SquareOf(f, r), 0, 0};
        }
    }
    m_aSquares[king] = code;
    return n;
}
