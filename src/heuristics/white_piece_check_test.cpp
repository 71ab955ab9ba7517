// Whether one white piece takes part in White's checking power: a legal
// move of its own gives check, or it is the rear of a line to the black king
// whose single front piece is a mobile white piece able to step off it.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/filter_first_pass.h"
#include "search/search_context.h"

namespace {

// The white piece on the square stands alone between the black king and a
// white line piece of the line's kind behind it.
bool MasksWhiteLineToBlackKing(const TChessboard& b, uint8_t square) {
    const uint8_t king = b.BlackKingSquare();
    if (square == king || !AreAligned(square, king) || !IsBetweenEmpty(b.m_aSquares, square, king)) return false;
    const int df = Sign(FileOf(square) - FileOf(king)), dr = Sign(RankOf(square) - RankOf(king));
    const uint8_t behind = FirstOccupiedSquare(b.m_aSquares, FileOf(square), RankOf(square), df, dr);
    if (behind == kNoSquare) return false;
    const uint8_t code = b.m_aSquares[behind];
    return df != 0 && dr != 0 ? IsWhiteDiagonalSlider(code) : IsWhiteStraightSlider(code);
}

// Whether a move that gave check is one of the piece's checking candidates:
// the moved piece checks itself (a pawn by push, capture or promotion), an
// en passant capture, a castling whose rook checks along its file, or any
// move off the masked line of a king, pawn, knight, rook or bishop.
bool IsCheckingCandidate(const TChessboard& b, const TChessMove& move, uint8_t checker, bool masks) {
    const uint8_t code = b.m_aSquares[move.m_nFrom];
    const bool direct = checker == move.m_nTo || checker == 64;
    switch (code) {
    case WK: {
        if (std::abs(FileOf(move.m_nTo) - FileOf(move.m_nFrom)) != 2) return masks;
        const uint8_t rookTo = move.m_nTo > move.m_nFrom ? uint8_t(move.m_nFrom + 1) : uint8_t(move.m_nFrom - 1);
        return b.m_nBlackKingFile == FileOf(rookTo) && (checker == rookTo || checker == 64);
    }
    case WP: {
        const bool enPassant = FileOf(move.m_nTo) != FileOf(move.m_nFrom) && b.m_aSquares[move.m_nTo] == 0;
        return masks || enPassant || direct;
    }
    case WQ: return direct;
    default: return masks || direct;
    }
}

// The square c lies on the line through a and b.
bool OnLineThrough(uint8_t a, uint8_t b, uint8_t c) {
    return (FileOf(b) - FileOf(a)) * (RankOf(c) - RankOf(a)) == (FileOf(c) - FileOf(a)) * (RankOf(b) - RankOf(a));
}

// Whether a legal move that left the black king in check (`child`) is one the
// first pass lists for the piece: the moved piece attacks the king from its
// new square (a promoted pawn as its new piece; a pawn's push or capture only
// against a king two ranks above it), a castling
// whose rook checks along its file, an en passant capture, or, while the piece
// masks a white line piece, a move off that line (a rook only off a diagonal,
// a bishop only off a rank or file).
bool IsFirstPassCheckCandidate(const TChessboard& b, const TChessboard& child, const TChessMove& move, bool masks) {
    const uint8_t code = b.m_aSquares[move.m_nFrom];
    const uint8_t king = b.BlackKingSquare();
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    const bool straight = FileOf(from) == FileOf(king) || RankOf(from) == RankOf(king);
    const bool offLine = masks && !OnLineThrough(from, king, to);
    switch (code) {
    case WK: {
        if (std::abs(FileOf(to) - FileOf(from)) != 2) return offLine;
        const uint8_t rookTo = to > from ? uint8_t(from + 1) : uint8_t(from - 1);
        return FileOf(king) == FileOf(rookTo) && child.DoesPieceAttackSquare(king, rookTo);
    }
    case WP: {
        // An en passant capture that checks either attacks the king from its
        // new square or opens a line through one of the two emptied squares.
        if (FileOf(to) != FileOf(from) && b.m_aSquares[to] == 0) return true;
        if (RankOf(to) == 7) return child.DoesPieceAttackSquare(king, to) || offLine;
        // A push or capture is listed only against a king two ranks above the
        // pawn: a double step checking a king three ranks up is not.
        return (RankOf(king) == RankOf(from) + 2 && child.DoesPieceAttackSquare(king, to)) || offLine;
    }
    case WQ: return child.DoesPieceAttackSquare(king, to);
    case WR: return child.DoesPieceAttackSquare(king, to) || (masks && !straight);
    case WB: return child.DoesPieceAttackSquare(king, to) || (masks && straight);
    default: return child.DoesPieceAttackSquare(king, to) || masks;
    }
}

} // namespace

bool first_pass::CanWhitePieceGiveCheck(TChessboard& board, uint8_t square) {
    TSearchContext* ctx = board.m_pContext;
    if (!ctx || !ctx->m_aBoardStack || board.m_shPliesLeft == 0 || board.m_shPliesLeft >= kBoardStackSize) return false;
    if (!board.IsWhiteToMove()) {
        if (board.m_nBlackChecker != kNoSquare) return false; // no pass is possible
        TChessboard& passed = trial_moves::ChildSlot(board);
        const uint8_t king = board.BlackKingSquare();
        passed.m_move = TChessMove{king, king, 0, passed.m_move.m_nScore};
        --passed.m_shPliesLeft;
        ctx->m_aStopPly[passed.m_shPliesLeft] = 0;
        passed.m_nWhiteChecker = board.m_nWhiteChecker;
        return CanWhitePieceGiveCheck(passed, square);
    }
    if (!IsWhitePiece(board.m_aSquares[square])) return false;
    const bool masks = MasksWhiteLineToBlackKing(board, square);
    TChessMove moves[kMaxMoves];
    const uint8_t n = board.GenerateWhitePieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(board);
        if (child.MakeWhiteMove(moves[i]) && child.m_nBlackChecker != kNoSquare &&
            IsFirstPassCheckCandidate(board, child, moves[i], masks))
            return true;
    }
    return false;
}

bool TChessboard::HasWhitePieceLegalMove(uint8_t square) {
    if (square >= 64 || !IsWhitePiece(m_aSquares[square])) return false;
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateWhitePieceMoves(square, moves);
    return RemoveIllegalWhiteMoves(moves, n) != 0;
}

bool TChessboard::CanWhitePieceGiveCheck(uint8_t square) {
    // The candidates are tried on the slot below: without it no check is claimed.
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft == 0 || m_shPliesLeft >= kBoardStackSize)
        return false;
    if (!IsWhiteToMove()) {
        // Black passes; the callers never ask with Black in check.
        TChessboard& passed = trial_moves::ChildSlot(*this);
        const uint8_t king = BlackKingSquare();
        passed.m_move = TChessMove{king, king, 0, passed.m_move.m_nScore};
        --passed.m_shPliesLeft;
        m_pContext->m_aStopPly[passed.m_shPliesLeft] = 0;
        passed.m_nWhiteChecker = m_nWhiteChecker;
        return passed.CanWhitePieceGiveCheck(square);
    }
    const uint8_t code = m_aSquares[square];
    if (!IsWhitePiece(code)) return false;

    // The piece's own checking moves, and while it masks a white line piece
    // aimed at the black king its moves off that line; the make-move tells
    // legality and whether Black is then in check.
    const bool masks = MasksWhiteLineToBlackKing(*this, square);
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateWhitePieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (child.MakeWhiteMove(moves[i]) && child.m_nBlackChecker != kNoSquare &&
            IsCheckingCandidate(*this, moves[i], child.m_nBlackChecker, masks))
            return true;
    }

    // Battery: the rear piece of a line with one mobile white front piece.
    const int df = FileOf(square) - m_nBlackKingFile, dr = RankOf(square) - m_nBlackKingRank;
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = std::abs(df) == std::abs(dr);
    if (!((straight && (code & 0x48) == 0x48) || (diagonal && (code & 0x44) == 0x44))) return false;
    const uint8_t front = FirstOccupiedSquare(m_aSquares, m_nBlackKingFile, m_nBlackKingRank, Sign(df), Sign(dr));
    if (front == kNoSquare || front == square || !IsBetweenEmpty(m_aSquares, front, square)) return false;
    const uint8_t frontCode = m_aSquares[front];
    if (!IsWhitePiece(frontCode) || !HasWhitePieceLegalMove(front)) return false;
    const int ff = FileOf(front), fr = RankOf(front);
    switch (frontCode) {
    case WP: {
        if (ff != m_nBlackKingFile) return true;
        // A capture to either side takes the pawn off the line.
        const bool takesLeft = ff > 0 && fr < 7 && IsBlackPiece(m_aSquares[SquareOf(ff - 1, fr + 1)]);
        const bool takesRight = ff < 7 && fr < 7 && IsBlackPiece(m_aSquares[SquareOf(ff + 1, fr + 1)]);
        if (!takesLeft && !takesRight) return false;
        const int wf = FileOf(front) - m_nWhiteKingFile, wr = RankOf(front) - m_nWhiteKingRank;
        const bool onKingLine = wf == 0 || wr == 0 || std::abs(wf) == std::abs(wr);
        return !onKingLine || !IsPinLineToWhiteKing(int8_t(ff), int8_t(fr));
    }
    case WK: {
        trial_moves::TLiftedSquare lifted(*this, front);
        const int sf = Sign(m_nBlackKingFile - ff), sr = Sign(m_nBlackKingRank - fr);
        for (int x = -1; x <= 1; ++x) {
            for (int y = -1; y <= 1; ++y) {
                if ((x == 0 && y == 0) || (x == sf && y == sr) || (x == -sf && y == -sr)) continue;
                const int f = ff + x, r = fr + y;
                if (!IsOnBoard(f, r) || IsWhitePiece(m_aSquares[SquareOf(f, r)])) continue;
                if (!IsSquareAttackedByBlack(int8_t(f), int8_t(r))) return true;
            }
        }
        return false;
    }
    default: return true;
    }
}
