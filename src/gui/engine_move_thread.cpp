#include "gui/engine_move_thread.h"

void EngineMoveThreadProc() {}
