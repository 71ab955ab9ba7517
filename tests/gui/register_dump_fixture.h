// A small register dump for the window tests: a #3 register holding a mate
// in 2 and a no-mate in 3, written by the register's own writer.
#pragma once

#include <cstring>
#include <filesystem>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "register/register_dump.h"
#include "register/temporary_register.h"

inline TChessboard KingsAndRook(TChessProblem* problem, uint8_t whiteKing, uint8_t blackKing, uint8_t rook) {
    TChessboard b{};
    std::memset(b.m_aWatchedFigures, 255, sizeof b.m_aWatchedFigures);
    b.m_pProblem = problem;
    b.m_aSquares[whiteKing] = WK;
    b.m_aSquares[blackKing] = BK;
    b.m_aSquares[rook] = WR;
    return b;
}

// 1 when the dump was written.
inline int WriteSmallRegisterDump(const std::filesystem::path& path) {
    TChessProblem source;
    source.m_shPlies = 5;
    source.m_tempRegister.Resize(0x4000, true);
    source.m_tempRegister.Insert(3, KingsAndRook(&source, 4, 60, 7), true);
    source.m_tempRegister.Insert(5, KingsAndRook(&source, 12, 52, 0), false);
    return DumpTemporaryRegister(nullptr, source, path, false, true, 0);
}
