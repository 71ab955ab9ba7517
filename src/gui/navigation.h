// Moving between the problems of the open file, adding a problem, the
// position-setting mode of the board and the close confirmation. GUI thread
// only.
#pragma once

#include <cstdint>
#include <string>

class TMainWindow;
class TChessProblem;

// Binds navigation, the new-problem and position-setting commands, the
// in-place editors and the tag entry to the window; wraps the window's close
// confirmation.
void InitNavigationCommands(TMainWindow& window);

// target: a direction (+1 next, -1 previous) or, with absolute, a problem
// number. record: push the new problem onto the viewing history.
// showMainVariant is passed on to the main-variant player.
void NavigateToProblem(int target, bool absolute, bool record, bool showMainVariant);
// The status text the next change of the current problem shows (then
// forgets); the find commands set it.
void SetPendingNavigationStatus(const std::wstring& text);
void CreateNewProblem();
inline void AddNewProblem() {
    CreateNewProblem();
}
// Asks to save the changes, then whether to quit while solves run.
bool CanCloseProgram();
inline bool ConfirmQuit() {
    return CanCloseProgram();
}
// Leaving the mode checks that the position can start a solve: a refused
// one is reported and the mode is left all the same. False when the
// position was refused or the mode could not be switched.
bool TogglePositionSettingMode();
// The plies a solve of the problem's start position begins with (its
// stipulation made odd).
uint16_t SetUpPlies(const TChessProblem& problem);
// Switches the mode on without leaving it (start-up).
void PreparePositionSetting();
bool IsPositionSettingMode();
void ShowThreadButtonInfo();
inline void ShowThreadsHelp() {
    ShowThreadButtonInfo();
}
// The clipboard's text (UTF-8); an information box and false when there is
// none.
bool GetClipboardTextAnsi(std::string& text);

// The window the navigation was bound to, or null.
TMainWindow* NavigationWindow();
