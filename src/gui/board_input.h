// What a release of the mouse button does in the main window: moves played
// on the board, edits of the diagram in position setting, the buttons and
// panels of the window, the Start/stop button and the navigation corners.
// The handler itself is TMainWindow::HandleMainWindowButtonUp.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/global_objects.h"

class TChessboard;
class TMainWindow;

// Binds the stipulation commands (+1, -1, +10, -10 moves) to the window.
void InitBoardInputCommands(TMainWindow& window);

// Threads for the analysis of the first moves: the one thread setting that
// the options dialog edits too (saved in "options.ini").
inline std::atomic<uint64_t>& g_nThreadCount = g_nThreadsPerLevel;
// A Stop started by the Start/stop button is running.
extern std::atomic<uint8_t> g_bStopClickInProgress;

// The thread count after a click on the upper (up) or lower half of its
// button: one more only while c + c^2 + ... + c^levels stays below 32,767;
// the result stays within 1..kThreadButtonMax.
constexpr uint32_t kThreadButtonMax = 32;
uint32_t NextThreadCount(uint32_t current, bool up, unsigned levels);

// The viewed-thread selector's next line: forward -1, 1, ..., lines, -1;
// back the other way round (-1 = the lines of several threads).
int16_t NextSelectedProgressLine(int16_t current, bool forward, uint32_t lines);

// Whether the verdict after Black's move asks the precalculated data first:
// at most 7 men, or a single-queen-mate pattern found by the search context.
bool AsksPrecalculatedDataAfterBlackMove(const TChessboard& position);

// The viewed-thread selector's number of lines for the problem's threads per
// level, its levels, its per-level doubling and the start position's root
// worker count.
uint32_t ThreadSelectorLineCount(uint64_t threads, unsigned levels, bool doubling, uint64_t workers);

// The promotion piece kind chosen by the quarter of the 50-pixel square that
// holds the release point (client coordinates): upper left queen, upper right
// rook, lower left bishop, lower right knight.
uint8_t PromotionKindAtPoint(int x, int y);
