// En passant takes two pawns off one rank at once, which an ordinary pin test
// of the capturing pawn does not see: these tests look for the line that the
// double removal opens onto the capturing side's king.
#include <cstdlib>

#include "board/chessboard.h"

namespace {

// Every square strictly between (f, r) and the king, walking by the steps, is empty.
bool IsWayToKingEmpty(const uint8_t* b, int f, int r, int df, int dr, int kingSquare) {
    for (f += df, r += dr; r * 8 + f != kingSquare; f += df, r += dr)
        if (b[r * 8 + f]) return false;
    return true;
}

// The first piece met from (f, r) (excluded) by the steps matches the mask.
bool IsFirstPieceOnRay(const TChessboard& b, int f, int r, int df, int dr, uint8_t mask) {
    for (f += df, r += dr; IsOnBoard(f, r); f += df, r += dr) {
        uint8_t c = b.m_aSquares[r * 8 + f];
        if (c) return (c & mask) == mask;
    }
    return false;
}

// Shared by both colours: pawnRank is the rank of both pawns; the away-walk
// is the enemy's diagonal or straight slider test.
template <bool WhiteCaptures>
bool DoesEnPassantOpenLine(TChessboard& board, const TChessMove& move, int kingFile, int kingRank, int pawnRank) {
    uint8_t* b = board.m_aSquares;
    const int e = FileOf(move.m_nTo);
    const int king = kingRank * 8 + kingFile;
    const int df = Sign(kingFile - e), dr = Sign(kingRank - pawnRank);
    auto sliderBeyond = [&](int stepFile, int stepRank, bool diagonal) {
        if constexpr (WhiteCaptures)
            return diagonal ? board.IsBlackBishopOrQueenFirstOnRay(int8_t(e), int8_t(pawnRank), int8_t(stepFile), int8_t(stepRank))
                            : board.IsBlackRookOrQueenFirstOnRay(int8_t(e), int8_t(pawnRank), int8_t(stepFile), int8_t(stepRank));
        else
            return IsFirstPieceOnRay(board, e, pawnRank, stepFile, stepRank, diagonal ? 0x44 : 0x48);
    };
    if (std::abs(e - kingFile) == std::abs(pawnRank - kingRank)) {
        if (!IsWayToKingEmpty(b, e, pawnRank, df, dr, king)) return false;
        return sliderBeyond(-df, -dr, true);
    }
    if (kingRank != pawnRank) return false;
    // The capturer goes back with its own code: writing 0x82 would wipe a
    // blocked-marked pawn's mark (0xA2) from the position.
    const uint8_t capturer = b[move.m_nFrom];
    b[move.m_nFrom] = 0;
    const bool open = IsWayToKingEmpty(b, e, pawnRank, df, 0, king) && sliderBeyond(-df, 0, false);
    b[move.m_nFrom] = capturer;
    return open;
}

} // namespace

bool TChessboard::IsBlackEnPassantCaptureIllegal(const TChessMove& move) {
    return DoesEnPassantOpenLine<false>(*this, move, m_nBlackKingFile, m_nBlackKingRank, 3);
}

bool TChessboard::IsWhiteEnPassantCaptureIllegal(const TChessMove& move) {
    return DoesEnPassantOpenLine<true>(*this, move, m_nWhiteKingFile, m_nWhiteKingRank, 4);
}
