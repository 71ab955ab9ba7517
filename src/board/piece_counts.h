// Counts of pieces taken from the position's piece-count table.
#pragma once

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
