// Moving between the problems of the open file, adding a problem, the
// position-setting mode of the board and the close confirmation. GUI thread
// only.
#pragma once

#include <string>

class TMainWindow;

// Binds navigation, the new-problem and position-setting commands, the
// in-place editors and the tag entry to the window; wraps the window's close
// confirmation.
void InitNavigationCommands(TMainWindow& window);

// target: a direction (+1 next, -1 previous) or, with absolute, a problem
// number. record: push the new problem onto the viewing history.
// showMainVariant is passed on to the main-variant player.
void NavigateToProblem(int target, bool absolute, bool record, bool showMainVariant);
void CreateNewProblem();
// Asks to save the changes, then whether to quit while solves run.
bool CanCloseProgram();
void TogglePositionSettingMode();
// Switches the mode on without leaving it (start-up).
void EnterPositionSettingMode();
bool IsPositionSettingMode();
void ShowThreadButtonInfo();
// The clipboard's text (UTF-8); an information box and false when there is
// none.
bool GetClipboardTextAnsi(std::string& text);

// The window the navigation was bound to, or null.
TMainWindow* NavigationWindow();
