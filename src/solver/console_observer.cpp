/*
 * Ends its line with a carriage return, so the next call overwrites it.
 */
#include "solver/console_observer.h"

#include <cstdio>

void PrintSolveSecondsLine(int problemNumber, bool bMirrored, int seconds) {
    std::fprintf(stderr, "%d%s... %d sec(s)...     \r", problemNumber, bMirrored ? "(m)" : "", seconds);
    std::fflush(stderr);
}
