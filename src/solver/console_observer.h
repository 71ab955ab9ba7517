// The console output of a solve without a window: the per-second progress
// line (the search's own progress line is PrintSearchProgressLine).
#pragma once

// The per-second line "N... s sec(s)..." on the standard error, rewritten in
// place on a terminal.
void PrintSolveSecondsLine(int problemNumber, bool bMirrored, int seconds);
