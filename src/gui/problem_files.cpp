#include "gui/problem_files.h"

void InitProblemFileCommands(TMainWindow&) {}
