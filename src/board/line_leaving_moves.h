// Colour-generic pieces of the checking-move generators: castling tests and
// the king and pawn moves that leave a line to the enemy king (the moves that
// unmask an own line piece behind them). W selects White as the mover.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace line_moves {

template <bool W>
struct TSide {
    static constexpr uint8_t kOwn = W ? 0x40 : 0x80;
    static constexpr uint8_t kEnemy = W ? 0x80 : 0x40;
    static constexpr uint8_t kStraightMask = W ? 0x48 : 0x88; // rook or queen
    static constexpr uint8_t kDiagonalMask = W ? 0x44 : 0x84; // bishop or queen
    static constexpr uint8_t kRook = W ? WR : BR;
    static constexpr uint8_t kEnemyPawn = W ? BP : WP;
    static constexpr int kForward = W ? 1 : -1;
    static constexpr int kHome = W ? 0 : 56;        // a1 / a8
    static constexpr int kHomeRank = W ? 0 : 7;
    static constexpr int kDoubleStepRank = W ? 1 : 6;
    static constexpr int kEnPassantRank = W ? 4 : 3; // where the capturing pawn stands
    static constexpr int kPromotingRank = W ? 6 : 1; // a push from here promotes
    static constexpr int kLastRank = W ? 7 : 0;

    static int EnemyKingFile(const TChessboard& b) { return W ? b.m_nBlackKingFile : b.m_nWhiteKingFile; }
    static int EnemyKingRank(const TChessboard& b) { return W ? b.m_nBlackKingRank : b.m_nWhiteKingRank; }
    static uint8_t OwnChecker(const TChessboard& b) { return W ? b.m_nWhiteChecker : b.m_nBlackChecker; }
    static bool IsAttackedByEnemy(const TChessboard& b, int file, int rank) {
        if constexpr (W)
            return b.IsSquareAttackedByBlack(int8_t(file), int8_t(rank));
        else
            return b.IsSquareAttackedByWhite(int8_t(file), int8_t(rank));
    }
};

// File of the enemy pawn that has just made its double step onto the square
// beside (file, rank), or -1: the en-passant chance of the pawn there.
template <bool W>
inline int EnPassantFileBeside(const TChessboard& b, int file, int rank) {
    using S = TSide<W>;
    if (rank != S::kEnPassantRank || !b.m_pParent) return -1;
    const int from = b.m_move.m_nFrom, to = b.m_move.m_nTo;
    if ((W ? from - to : to - from) != 16 || RankOf(to) != rank) return -1;
    if (b.m_aSquares[to] != S::kEnemyPawn) return -1;
    const int victimFile = FileOf(to);
    return (victimFile - file == 1 || file - victimFile == 1) ? victimFile : -1;
}

// Castling tests; the caller knows that the king stands on its home square.
// Board squares first, the history and the attack tests last.
template <bool W>
inline bool CanCastleKingSide(const TChessboard& b) {
    using S = TSide<W>;
    const uint8_t* s = b.m_aSquares;
    constexpr int h = S::kHome;
    if (s[h + 5] || s[h + 6] || s[h + 7] != S::kRook || S::OwnChecker(b) != 255) return false;
    if (!b.IsSquareUntouchedSinceRoot(h + 7) || !b.IsSquareUntouchedSinceRoot(h + 4)) return false;
    return !S::IsAttackedByEnemy(b, 5, S::kHomeRank) && !S::IsAttackedByEnemy(b, 6, S::kHomeRank);
}

template <bool W>
inline bool CanCastleQueenSide(const TChessboard& b) {
    using S = TSide<W>;
    const uint8_t* s = b.m_aSquares;
    constexpr int h = S::kHome;
    if (s[h + 3] || s[h + 2] || s[h + 1] || s[h] != S::kRook || S::OwnChecker(b) != 255) return false;
    if (!b.IsSquareUntouchedSinceRoot(h) || !b.IsSquareUntouchedSinceRoot(h + 4)) return false;
    return !S::IsAttackedByEnemy(b, 3, S::kHomeRank) && !S::IsAttackedByEnemy(b, 2, S::kHomeRank);
}

// King moves off its line to the enemy king: steps that leave the kind of
// line (file/rank or diagonal) the two kings share, then castling when the
// rook would land on the home rank between the kings. No attack test for the
// steps.
template <bool W>
inline uint8_t GenerateKingMovesOffLine(const TChessboard& b, int file, int rank, TChessMove* moves) {
    using S = TSide<W>;
    static constexpr int8_t kStepFile[8] = {0, -1, 1, 0, -1, 1, -1, 1};
    static constexpr int8_t kStepRank[8] = {-1, -1, -1, 1, 1, 1, 0, 0};
    const uint8_t* s = b.m_aSquares;
    const int kf = S::EnemyKingFile(b), kr = S::EnemyKingRank(b);
    const int from = SquareOf(file, rank);
    const bool straight = file == kf || rank == kr;
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        const int tf = file + kStepFile[i], tr = rank + kStepRank[i];
        if (!IsOnBoard(tf, tr)) continue;
        const int to = SquareOf(tf, tr);
        if (s[to] & S::kOwn) continue;
        if (straight ? (tf == kf || tr == kr) : std::abs(tf - kf) == std::abs(tr - kr)) continue;
        PutMove(moves + n++, from, to);
    }
    if (from == S::kHome + 4 && kr == S::kHomeRank && IsBetweenEmpty(s, from, SquareOf(kf, kr))) {
        if (CanCastleKingSide<W>(b)) PutMove(moves + n++, from, from + 2);
        if (CanCastleQueenSide<W>(b)) PutMove(moves + n++, from, from - 2);
    }
    return uint8_t(n);
}

// Pawn moves off its line to the enemy king (no in-check switch here).
template <bool W>
inline uint8_t GeneratePawnMovesOffLine(const TChessboard& b, int file, int rank, TChessMove* moves) {
    using S = TSide<W>;
    const uint8_t* s = b.m_aSquares;
    const int kf = S::EnemyKingFile(b), kr = S::EnemyKingRank(b);
    const int from = SquareOf(file, rank);
    const int ahead = from + 8 * S::kForward;
    int n = 0;
    // A push stays on the king's file and leaves a rank or diagonal.
    if (file != kf && !s[ahead]) {
        if (rank == S::kPromotingRank) {
            n += PutPromotions(moves + n, from, ahead);
        } else {
            PutMove(moves + n++, from, ahead);
            if (rank == S::kDoubleStepRank && !s[ahead + 8 * S::kForward])
                PutMove(moves + n++, from, ahead + 8 * S::kForward);
        }
    }
    const bool onDiagonal = file != kf && rank != kr;
    const int epFile = EnPassantFileBeside<W>(b, file, rank);
    const int tr = rank + S::kForward;
    for (int side = -1; side <= 1; side += 2) {
        const int tf = file + side;
        if (unsigned(tf) > 7u) continue;
        // On a diagonal only a capture onto another diagonal line leaves it.
        // En passant along the line is skipped too: it stays on the line, and
        // the pawn it takes never stands on a line to the enemy king, so it
        // cannot check.
        if (onDiagonal && std::abs(tf - kf) == std::abs(tr - kr)) continue;
        const int to = SquareOf(tf, tr);
        if (s[to] & S::kEnemy) {
            if (rank == S::kPromotingRank)
                n += PutPromotions(moves + n, from, to);
            else
                PutMove(moves + n++, from, to);
        }
        if (epFile == tf) PutMove(moves + n++, from, to);
    }
    return uint8_t(n);
}

} // namespace line_moves
