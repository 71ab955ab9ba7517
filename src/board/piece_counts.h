// Counts of pieces taken from the position's piece-count table.
#pragma once

#include "board/attack_tables.h"
#include "board/chessboard.h"

// Queens, rooks, bishops and knights of one side (0 White, 1 Black).
inline int Officers(const TChessboard& b, int side) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ + side] + c[PC_WR + side] + c[PC_WB + side] + c[PC_WN + side];
}
inline int WhiteOfficers(const TChessboard& b) {
    return Officers(b, 0);
}
inline int BlackOfficers(const TChessboard& b) {
    return Officers(b, 1);
}

// Material of one side: queen 9, rook 5, bishop and knight 3, pawn 1.
inline int Material(const TChessboard& b, int side) {
    const uint8_t* c = b.m_aPieceCounts;
    return 9 * c[PC_WQ + side] + 5 * c[PC_WR + side] + 3 * (c[PC_WB + side] + c[PC_WN + side]) +
           c[PC_WP + side];
}

// Men of both sides by the count table, kings included.
inline int MenOnBoard(const TChessboard& b) {
    int men = 2;
    for (const uint8_t count : b.m_aPieceCounts) men += count;
    return men;
}

// Men of both sides square by square, kings included.
inline int CountMen(const TChessboard& b) {
    return attack_tables::CountSquares(attack_tables::ReadOccupied(b.m_aSquares));
}
