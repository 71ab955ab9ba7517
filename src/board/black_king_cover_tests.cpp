// Tests of the black king's own cover and of its room beyond the flight
// squares, asked when the special heuristics are relaxed.
#include "board/board_geometry.h"
#include "board/chessboard.h"

// Both tests only read the board: one fails at the first empty or white square beside the black
// king, the other looks for a black pawn that an unpinned officer guards and that can advance or
// take.
bool TChessboard::IsBlackKingSurroundedByOwnPieces() const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            // Squares off the board are skipped, so a king in the corner needs just three black
            // men around it.
            if ((df || dr) && IsOnBoard(f, r) && !IsBlackPiece(m_aSquares[SquareOf(f, r)])) return false;
        }
    return true;
}

bool TChessboard::HasActiveOfficerGuardedBlackPawn() const {
    for (uint8_t square = 0; square < 64; ++square) {
        if (!IsBlackPawnKind(m_aSquares[square])) continue;
        const int f = FileOf(square), r = RankOf(square);
        uint8_t guards[32];
        const uint8_t count = ListUnpinnedBlackAttackersExceptKing(int8_t(f), int8_t(r), guards);
        bool officerGuard = false;
        for (uint8_t i = 0; i < count && !officerGuard; ++i) officerGuard = !IsBlackPawnKind(m_aSquares[guards[i] & 63]);
        // A pawn on rank 0 has no rank below it; skipping it keeps r - 1 on the board.
        if (!officerGuard || r == 0) continue;
        const uint8_t front = m_aSquares[SquareOf(f, r - 1)];
        // A pawn with its own king directly ahead counts as active too.
        if (front == 0 || front == BK) return true;
        for (int df = -1; df <= 1; df += 2)
            if (IsOnBoard(f + df, r - 1) && IsWhitePiece(m_aSquares[SquareOf(f + df, r - 1)])) return true;
    }
    return false;
}

