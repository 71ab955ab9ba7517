// Small square-array helpers shared by the generators, make-moves and tests of
// the position core. They read the 64 square bytes only.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

// The knight's eight jumps as (file, rank) steps, one table per order the
// scans walk them in: scans that stop at the first square found or fill a
// list depend on the order, so each keeps its own.
// Clockwise from (1, 2).
inline constexpr int kKnightJumpsClockwise[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
// By ascending square offset, from (-1, -2).
inline constexpr int kKnightJumpsAscending[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1},
                                                    {-2, 1},  {2, 1},  {-1, 2},  {1, 2}};

// The king's eight steps, which are also the eight line directions, in the
// orders the scans walk them in.
// Clockwise round the square from (-1, -1).
inline constexpr int kKingStepsClockwise[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1},
                                                  {1, 1},   {1, 0},  {1, -1}, {0, -1}};
// By file step, then rank step, each ascending.
inline constexpr int kKingStepsByFile[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                               {0, 1},   {1, -1}, {1, 0},  {1, 1}};
// The rank below, the rank above (each from the middle square), then the
// two sides.
inline constexpr int kKingStepsBelowAbove[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {0, 1},
                                                   {-1, 1}, {1, 1},   {-1, 0}, {1, 0}};
// The file steps, then the rank steps, minus before plus, then the diagonals
// by ascending square offset.
inline constexpr int kKingStepsStraightFirst[8][2] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                                      {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
// The file steps, then the rank steps, plus before minus, then the diagonals
// by file step, then rank step, each descending.
inline constexpr int kKingStepsStraightFirstPlus[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                                          {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
// The diagonals by file step, then rank step, each ascending, then the file
// steps and the rank steps, minus before plus.
inline constexpr int kKingStepsDiagonalFirst[8][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1},
                                                      {-1, 0},  {1, 0},  {0, -1}, {0, 1}};
// The same with every step reversed.
inline constexpr int kKingStepsDiagonalFirstPlus[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1},
                                                          {1, 0}, {-1, 0}, {0, 1},  {0, -1}};

inline bool IsEdgeCoordinate(int coordinate) { return coordinate == 0 || coordinate == 7; }

// Square step from a towards b; the two squares are aligned (0 when equal).
inline int LineStep(int a, int b) { return 8 * Sign(RankOf(b) - RankOf(a)) + Sign(FileOf(b) - FileOf(a)); }

// First occupied square from (file, rank), excluded, by the steps; 255 when
// the ray leaves the board first.
inline uint8_t FirstOccupiedSquare(const uint8_t* squares, int file, int rank, int fileStep, int rankStep) {
    for (file += fileStep, rank += rankStep; IsOnBoard(file, rank); file += fileStep, rank += rankStep)
        if (squares[SquareOf(file, rank)]) return SquareOf(file, rank);
    return kNoSquare;
}

// Every square strictly between two aligned squares is empty.
inline bool IsBetweenEmpty(const uint8_t* squares, int a, int b) {
    const int step = LineStep(a, b);
    for (int q = a + step; q != b; q += step)
        if (squares[q]) return false;
    return true;
}

// The same with one square counted as empty (the square a mover leaves).
inline bool IsBetweenEmptyExcept(const uint8_t* squares, int a, int b, int vacated) {
    const int step = LineStep(a, b);
    for (int q = a + step; q != b; q += step)
        if (squares[q] && q != vacated) return false;
    return true;
}

// Writes from, to and promotion; the score byte is left as the list held it.
inline void PutMove(TChessMove* m, int from, int to, uint8_t promotion = 0) {
    m->m_nFrom = uint8_t(from);
    m->m_nTo = uint8_t(to);
    m->m_nPromotion = promotion;
}

// Queen, rook, bishop, knight: the order in which every list holds them.
inline int PutPromotions(TChessMove* m, int from, int to) {
    PutMove(m, from, to, PK_QUEEN);
    PutMove(m + 1, from, to, PK_ROOK);
    PutMove(m + 2, from, to, PK_BISHOP);
    PutMove(m + 3, from, to, PK_KNIGHT);
    return 4;
}

// One move, or the four promotions when a pawn reaches its last rank.
inline uint8_t PutMoveOrPromotions(TChessMove* m, int from, int to, bool promotes) {
    if (!promotes) {
        PutMove(m, from, to);
        return 1;
    }
    return uint8_t(PutPromotions(m, from, to));
}
