// The commands that open, save, append and prune problem files.
#pragma once

class TMainWindow;

// Binds the file commands of the command table to the window.
void InitProblemFileCommands(TMainWindow& window);
