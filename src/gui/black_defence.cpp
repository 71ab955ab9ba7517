#include "gui/black_defence.h"

void BlackDefenceThreadProc() {}
