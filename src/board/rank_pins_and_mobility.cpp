// Pins met along a rank and the neighbour-step mobility of black pieces, for
// the post-move rules and the per-node hooks of the search.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Pieces on the board's edge can only be pinned along that very edge line.
bool CanBlackPieceBePinned(const TChessboard& b, int file, int rank) {
    if (file >= 1 && file <= 6 && rank >= 1 && rank <= 6) return true;
    if (b.BlackKingEdgeDistance() != 0) return false;
    return (file == b.m_nBlackKingFile && (file == 0 || file == 7)) ||
           (rank == b.m_nBlackKingRank && (rank == 0 || rank == 7));
}

bool IsFreeForBlack(const TChessboard& b, int file, int rank) {
    return IsOnBoard(file, rank) && !IsBlackPiece(b.m_aSquares[SquareOf(file, rank)]);
}

} // namespace

uint8_t TChessboard::FindPinnedBlackPieceOnRank(uint8_t square) const {
    if (square >= 64) return 0;
    const int file = FileOf(square), rank = RankOf(square);
    if (file == m_nBlackKingFile) return 0;
    const int step = Sign(m_nBlackKingFile - file);
    for (int f = file + step; f >= 0 && f <= 7; f += step) {
        const uint8_t s = SquareOf(f, rank);
        const uint8_t code = m_aSquares[s];
        if (!code) continue;
        if (!IsBlackPiece(code) || code == BK) return 0;
        if (!AreAligned(s, BlackKingSquare())) return 0;
        if (!CanBlackPieceBePinned(*this, f, rank)) return 0;
        if (rank == m_nBlackKingRank) return 0; // the pin would run along the walk
        return IsPinLineToBlackKing(int8_t(f), int8_t(rank)) ? s : 0;
    }
    return 0;
}

bool TChessboard::CanBlackQueenStep(int8_t file, int8_t rank) const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df != 0 || dr != 0) && IsFreeForBlack(*this, file + df, rank + dr)) return true;
    return false;
}

// Pins and checks are not considered: only whether a first step is free.
bool TChessboard::CanBlackPieceMove(int8_t file, int8_t rank) {
    if (!IsOnBoard(file, rank)) return false;
    const uint8_t square = SquareOf(file, rank);
    const uint8_t code = m_aSquares[square];
    switch (IsBlackPawnKind(code) ? uint8_t(BP) : code) {
    case BK:
        return HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank);
    case BP: {
        if (rank == 0) return false;
        // A marked pawn may not advance (its push is refused), only capture.
        if (code == BP && m_aSquares[SquareOf(file, rank - 1)] == 0) return true;
        for (int df : {-1, 1})
            if (IsOnBoard(file + df, rank - 1) && IsWhitePiece(m_aSquares[SquareOf(file + df, rank - 1)]))
                return true;
        if (rank == 3)
            for (int df : {-1, 1}) {
                if (!IsOnBoard(file + df, rank)) continue;
                const uint8_t beside = SquareOf(file + df, rank);
                if (m_aSquares[beside] == WP && m_move.m_nTo == beside &&
                    m_move.m_nFrom == SquareOf(file + df, 1))
                    return true;
            }
        return false;
    }
    case BQ: return CanBlackQueenStep(file, rank);
    case BR:
    case BB: {
        const bool rook = m_aSquares[square] == BR;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df == 0 && dr == 0) || (df != 0 && dr != 0) == rook) continue;
                if (IsFreeForBlack(*this, file + df, rank + dr)) return true;
            }
        return false;
    }
    case BN: {
        for (const auto& j : kKnightJumpsClockwise)
            if (IsFreeForBlack(*this, file + j[0], rank + j[1])) return true;
        return false;
    }
    default:
        return false;
    }
}
