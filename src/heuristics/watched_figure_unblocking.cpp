// How much a black move would free a figure watched by SH_DONTLETFIGUREUNBLOCK.
// Runs for every black reply of the ordering: only a few board reads per figure,
// the freedom gate and the distance tests before any line walk.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Directions (file, rank) in which the piece on the square has the next two
// squares empty; stops counting at 2.
int CountOpenDirections(const uint8_t* squares, int square, bool straight, bool diagonal) {
    const int f = FileOf(square), r = RankOf(square);
    int open = 0;
    for (int i = straight ? 0 : 4; i < (diagonal ? 8 : 4) && open < 2; ++i) {
        const int f1 = f + kKingStepsStraightFirst[i][0], r1 = r + kKingStepsStraightFirst[i][1];
        const int f2 = f1 + kKingStepsStraightFirst[i][0], r2 = r1 + kKingStepsStraightFirst[i][1];
        if (IsOnBoard(f2, r2) && !squares[SquareOf(f1, r1)] && !squares[SquareOf(f2, r2)]) ++open;
    }
    return open;
}

int CountKnightExits(const uint8_t* squares, int square) {
    const int f = FileOf(square), r = RankOf(square);
    int exits = 0;
    for (const auto& j : kKnightJumpsAscending) {
        const int jf = f + j[0], jr = r + j[1];
        if (IsOnBoard(jf, jr) && !IsBlackPiece(squares[SquareOf(jf, jr)]) && ++exits >= 2) break;
    }
    return exits;
}

// Squares strictly between two aligned squares are empty.
bool IsClearBetween(const uint8_t* squares, int a, int b) {
    const int step = 8 * Sign(RankOf(b) - RankOf(a)) + Sign(FileOf(b) - FileOf(a));
    for (int q = a + step; q != b; q += step)
        if (squares[q]) return false;
    return true;
}

// T lies farther from Z than S on either coordinate.
bool GoesFarther(int z, int s, int t) {
    return std::abs(FileOf(t) - FileOf(z)) > std::abs(FileOf(s) - FileOf(z)) ||
           std::abs(RankOf(t) - RankOf(z)) > std::abs(RankOf(s) - RankOf(z));
}

} // namespace

uint8_t TChessboard::DoesMoveUnblockWatchedFigure(uint8_t from, uint8_t to) const {
    if (!m_pContext) return 0;
    const TSearchContext& context = *m_pContext;
    const bool tracking = context.m_bFollowWatchedFigures != 0;
    const int count = context.m_nWatchedFigureCount < 8 ? context.m_nWatchedFigureCount : 8;
    const int S = from, T = to;
    for (int i = 0; i < count; ++i) {
        const int O = context.m_aWatchedFigureSquares[i];
        const int Z = tracking ? m_aWatchedFigures[i] : O;
        if (Z == kNoSquare || O == kNoSquare || Z == S) continue;
        const uint8_t code = m_aSquares[Z];
        // A figure that already has two ways out is free anyway.
        switch (code) {
        case BB: if (CountOpenDirections(m_aSquares, Z, false, true) >= 2) continue; break;
        case BR: if (CountOpenDirections(m_aSquares, Z, true, false) >= 2) continue; break;
        case BQ: if (CountOpenDirections(m_aSquares, Z, true, true) >= 2) continue; break;
        case BN: if (CountKnightExits(m_aSquares, Z) >= 2) continue; break;
        default: break;
        }
        const int df = std::abs(FileOf(S) - FileOf(O)), dr = std::abs(RankOf(S) - RankOf(O));
        if (code == BN) {
            if (df * dr == 2) return 2;
            continue;
        }
        const int d = df > dr ? df : dr;
        if (!tracking || Z == O) {
            if (d == 1) {
                const int diff = std::abs(S - O);
                const bool inDirection = code == BQ || (code == BR && (diff == 1 || diff == 8)) ||
                                         (code == BB && (diff == 7 || diff == 9));
                if (!inDirection) continue;
                const int bf = 2 * FileOf(S) - FileOf(O), br = 2 * RankOf(S) - RankOf(O);
                if (!IsOnBoard(bf, br) || IsBlackPiece(m_aSquares[SquareOf(bf, br)])) return 1;
                return 2;
            }
            if (tracking && d == 2) {
                const int M = (S + O) / 2;
                const bool onLine = ((code & 0x04) && df == dr) || ((code & 0x08) && (df == 0 || dr == 0));
                if (onLine && !m_aSquares[M] && T != M) return 2;
            }
            continue;
        }
        // The figure has moved since it was listed.
        if (d > 2) continue;
        if ((code & 0x04) && AreOnDiagonal(Z, S) && IsClearBetween(m_aSquares, Z, S) && GoesFarther(Z, S, T))
            return 2;
        if (code & 0x08) {
            if (FileOf(S) != FileOf(Z) && RankOf(S) != RankOf(Z)) continue;
            if (IsClearBetween(m_aSquares, Z, S) && GoesFarther(Z, S, T)) return 2;
        }
    }
    return 0;
}
