// The regression test over the open file.
#pragma once

class TMainWindow;

// Binds the regression-test, FEN-check and register-file commands.
void InitRegressionCommands(TMainWindow& window);
