// The console output of a solve without a window: the lines of moves the
// search reports and the per-second progress line.
#pragma once

#include <string>

class TChessboard;

// Writes the line of moves from the root to the reported position to the
// standard output, beside the result lines. The text is not used.
void PrintSearchedPositionToConsole(TChessboard* pPosition, std::string* pText);

// The per-second line "N... s sec(s)..." on the standard error, rewritten in
// place on a terminal.
void PrintSolveSecondsLine(int problemNumber, bool bMirrored, int seconds);
