#include "gui/regression_test.h"

void InitRegressionCommands(TMainWindow&) {}
