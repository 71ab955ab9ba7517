#include "gui/solve_thread.h"

void SolveThreadProc() {}
