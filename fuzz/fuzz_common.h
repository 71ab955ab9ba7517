// Shared pieces of the fuzz targets: a root position with a problem and a
// search context, as the readers expect one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

struct TFuzzRoot {
    TChessProblem problem;
    TChessboard board{};
    std::unique_ptr<TSearchContext> context;

    TFuzzRoot() {
        std::memset(board.m_aWatchedFigures, 255, sizeof(board.m_aWatchedFigures));
        board.m_pProblem = &problem;
        board.m_shPliesLeft = board.m_shPliesAtRoot = 3;
        context = std::make_unique<TSearchContext>(&board);
        board.m_pContext = context.get();
    }
};

[[noreturn]] inline void FuzzFail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
    std::abort();
}

// The first 512 input bytes in hex, for a failure report.
inline std::string Hex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size && i < 512; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}
