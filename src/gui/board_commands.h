// Board and position commands of the main window: taking moves back and
// making them again, the start position, the summary of an edited diagram,
// the new game problem, the transforms of the start position, the look-up in
// the online problem databases, a second instance of the program for a
// position, the position id and the size of the progress panel. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TChessboard;
class TMainWindow;

// Binds the board and position commands. Called once by the window's
// constructor.
void InitBoardCommands(TMainWindow& window);

// Takes the last move shown on the board back; it becomes the next redo move.
void StepBackOnBoard(bool bClearStatus, bool bNoTablebaseQuery);
// Makes the last taken-back move again.
void RedoMoveOnBoard(bool bNoTablebaseQuery);
// Takes back every move shown; only the last step asks the tablebase.
void ReturnToStartPosition(bool bClearFoundMoves, bool bClearStatus);
// "W+B" piece counts of an edited diagram, with the verdict of the
// precalculated data when they know the position.
void ShowPositionSummary(const TChessboard& position);
// A game from the initial position against the engine (no stipulation).
void NewGameProblem();

// The transforms of the start position, with their guard, confirmation and
// undo entry. Steps: -1 left, 1 right, 8 up, -8 down.
void ShiftPositionCommand(int8_t step);
void RotatePositionCommand();
void SwapColoursCommand();
void ShowAnalysisPendingMessage();
// True when the user agrees to work on the start position.
bool ConfirmStartPositionOperation();

// The search address of the position in the PDB ('P') or YACPDB ('Y')
// database; empty for another letter.
std::string BuildDatabaseLookUpUrl(const uint8_t* squares, char cDatabase);
void LookUpPositionInDatabase(char cDatabase);

// Starts the program once more with the argument (no shell); true when the
// process started.
bool StartProgramInstance(const std::string& argument);
// The position previewed in the list of moves in a new instance of the
// program, through a one-problem file in "tmp".
void ShowPositionInNewInstance();
// Ply index of the list of moves under the mouse when its context menu was
// opened; -1: the shown position.
extern int g_nContextMenuPlyIndex;

// The text of the position-id command for the squares (with the FEN line
// when `withFen`).
std::string BuildPositionIdText(const uint8_t* squares, bool withFen, const TChessboard* board);
void ShowPositionId();

// Switches the tall form of the window with the extended progress panel
// (bToggle) or fits its height to the shown problem again (false: only when
// it is on). True when the window was sized.
bool ToggleProgressPanelSize(bool bToggle);
inline bool ToggleExtendedPanel(bool bToggle) {
    return ToggleProgressPanelSize(bToggle);
}
// Fits the tall window's height to the plies again when it is on.
void ReapplyEnlargedLayout();
// Outer window height of the panel form (before the frame extra).
int ProgressPanelWindowHeight(bool extended, int pliesAtRoot);

// Test hook: a process that is not started (return the result the real
// call would give).
inline std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>
    g_startProcessHook;
