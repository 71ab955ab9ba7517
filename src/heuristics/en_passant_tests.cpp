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
bool IsFirstPieceOnRay(const uint8_t* b, int f, int r, int df, int dr, uint8_t mask) {
    for (f += df, r += dr; IsOnBoard(f, r); f += df, r += dr) {
        uint8_t c = b[r * 8 + f];
        if (c) return (c & mask) == mask;
    }
    return false;
}

// Shared by both colours: pawnRank is the rank of both pawns, the masks are
// those of the enemy's diagonal and straight sliders.
bool DoesEnPassantOpenLine(uint8_t* b, const TChessMove& move, int kingFile, int kingRank, int pawnRank,
                           uint8_t diagonalMask, uint8_t straightMask) {
    const int e = FileOf(move.m_nTo);
    const int king = kingRank * 8 + kingFile;
    const int df = Sign(kingFile - e), dr = Sign(kingRank - pawnRank);
    if (std::abs(e - kingFile) == std::abs(pawnRank - kingRank)) {
        if (!IsWayToKingEmpty(b, e, pawnRank, df, dr, king)) return false;
        return IsFirstPieceOnRay(b, e, pawnRank, -df, -dr, diagonalMask);
    }
    if (kingRank != pawnRank) return false;
    const uint8_t pawn = b[move.m_nFrom];
    b[move.m_nFrom] = 0;
    const bool open = IsWayToKingEmpty(b, e, pawnRank, df, 0, king) &&
                      IsFirstPieceOnRay(b, e, pawnRank, -df, 0, straightMask);
    b[move.m_nFrom] = pawn;
    return open;
}

} // namespace

bool TChessboard::IsBlackEnPassantCaptureIllegal(const TChessMove& move) {
    return DoesEnPassantOpenLine(m_aSquares, move, m_nBlackKingFile, m_nBlackKingRank, 3, 0x44, 0x48);
}

bool TChessboard::IsWhiteEnPassantCaptureIllegal(const TChessMove& move) {
    return DoesEnPassantOpenLine(m_aSquares, move, m_nWhiteKingFile, m_nWhiteKingRank, 4, 0x84, 0x88);
}
