// Small services around a running solve: the thread-count label of the
// regression log, the console progress line, the line shown by the progress
// panel and the piece-code test of the board drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/chess_types.h"

class TChessboard;

// One move of the line being analysed, as the progress panel shows it.
struct TProgressLineEntry {
    TChessMove m_move;
    std::string m_sText;     // long notation
    uint16_t m_shPliesLeft;  // before the move
    uint16_t m_shDepth;      // below the solve's root
    int16_t m_shThreadId;
    uint8_t m_aSquares[64];  // after the move
    uint64_t m_nReserved1;
    uint64_t m_nReserved2;
};

// Written by the thread of the engine progress callback; its callers
// serialise access.
extern std::vector<TProgressLineEntry> g_aProgressLine;

// "SnglSolution, 4^2thrd(s)" and the like, for the regression log lines.
std::string& FormatThreadCountText(std::string& out, uint8_t solveMode, size_t threadCount, size_t levels);
// The regression line's name for it.
inline std::string& SolveModeText(std::string& out, uint8_t solveMode, size_t threadCount,
                                  size_t levels) {
    return FormatThreadCountText(out, solveMode, threadCount, levels);
}

// Size of the buffer that receives one progress line.
constexpr size_t kProgressLineSize = 2048;

// The search observer of console solving: prints the position's progress line
// (the runners name it PrintSearchProgress).
void PrintSearchProgressLine(TChessboard* position, std::string* text);
// The solve driver's name for it.
inline constexpr auto& PrintSearchedPositionToConsole = PrintSearchProgressLine;

// Codes the board painter may draw: empty, the twelve pieces, and the marked
// black pawn of the heuristic set-up.
bool IsDrawablePieceCode(uint8_t code);
