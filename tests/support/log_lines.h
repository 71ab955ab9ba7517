#pragma once
// Reading back the text files the program writes (logs), for the tests.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "problem/chessboard_id.h"
#include "support/test_position.h"

namespace testing_support {

inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The identifier of a placement given as a FEN.
inline std::string IdOf(const std::string& fen) {
    TChessboard board{};
    FillSquares(board, fen);
    return ToAlphanum6(TChessboardId(board.m_aSquares));
}

}  // namespace testing_support
