// Counts of pieces taken from the position's piece-count table.
#pragma once

#include "board/attack_tables.h"
#include "board/chessboard.h"

// Queens, rooks, bishops and knights of one side.
inline int WhiteOfficers(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
}

inline int BlackOfficers(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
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
