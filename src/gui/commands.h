// Command ids of the main window, the table that maps every id to its
// handler, the keyboard accelerators, and the GUI-thread state that the
// window procedure keeps. Menus, accelerators and child controls all end in
// TMainWindow::OnCommand with one of these ids.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "problem/solve_problem.h"

// What a command does. Several ids may share one action (menu item and
// accelerator); the argument tells variants of one action apart.
enum class TCommandAction : uint8_t {
    Nothing,          // listed, but does nothing (635, 197)
    NotAvailable,     // handled by a later part of the program
    Exit,             // closes the main window
    NavigateRelative, // next (+1) / previous (-1) problem
    NavigateFirst,
    NavigateLast,
    HistoryBack,      // previously viewed problem
    HistoryForward,   // return from HistoryBack
    Language,         // argument: LanguageId
    RotateBoard,
    OpenReadme,
    OpenManual,
    Priority,         // argument: 0 high .. 4 low (ids 200 to 204)
    ShowProgram,      // tray menu
    CloseProgram,     // tray menu
};

struct TCommandEntry {
    uint16_t m_nId;
    TCommandAction m_action;
    int8_t m_nArgument;
};

// Ranges outside the table.
constexpr int kFirstVariantListCommand = 1900;
constexpr int kLastVariantListCommand = 1999;
constexpr int kFirstAffinityCommand = 2000;
constexpr int kLastAffinityCommand = 2063;
constexpr int kFirstTableCommand = 120;
constexpr int kLastTableCommand = 695;

// Ids that other code names (menus, buttons, tests).
enum TCommandId : int {
    CMD_NEW_FILE = 125,
    CMD_OPEN_DEFAULT_FILE = 120,
    CMD_OPEN_SAMPLE_FILE = 121,
    CMD_OPEN_FILE = 122,
    CMD_SAVE = 123,
    CMD_SAVE_AS = 124,
    CMD_EXIT = 129,
    CMD_SOLVE = 140,
    CMD_STOP_SOLVING = 142,
    CMD_NEXT_PROBLEM = 145,
    CMD_PREVIOUS_PROBLEM = 146,
    CMD_NEW_PROBLEM = 147,
    CMD_FIRST_PROBLEM = 159,
    CMD_LAST_PROBLEM = 160,
    CMD_HISTORY_BACK = 167,
    CMD_HISTORY_FORWARD = 168,
    CMD_ABOUT = 185,
    CMD_OPEN_README = 187,
    CMD_ROTATE_BOARD = 190,
    CMD_TOGGLE_PROGRESS_PANEL = 192,
    CMD_HELPMATE = 197,
    CMD_OPEN_MANUAL = 198,
    CMD_PRIORITY_HIGH = 200,
    CMD_PRIORITY_LOW = 204,
    CMD_LANGUAGE_POLISH = 285,
    CMD_LANGUAGE_ENGLISH = 286,
    CMD_LANGUAGE_UKRAINIAN = 287,
    CMD_SHOW_PROGRAM = 300,
    CMD_CLOSE_PROGRAM = 310,
    CMD_NO_COMMAND_CTRL_P = 635,
};

// The whole command table, ids ascending.
std::span<const TCommandEntry> CommandTable();
// The entry of an id, or null when the table does not list it.
const TCommandEntry* FindCommand(int id);

// One keyboard accelerator: Qt key code with modifiers (an int of
// Qt::KeyboardModifiers | Qt::Key, kept Qt-free here) and the command id.
struct TAccelerator {
    int m_nKey;
    uint16_t m_nId;
};
std::span<const TAccelerator> AcceleratorTable();

// ---- Texts of the window procedure, by language ----

enum class TWindowText {
    NotAvailableYet,
    LanguageDuringRegressionTest,
    ScalingWarning,
    Count
};

// UTF-8 text in the language of LanguageId (0 Polish, 2 Ukrainian, else
// English), or in the given language.
const char* WindowText(TWindowText id);
const char* WindowTextIn(TWindowText id, int languageId);

// ---- GUI-thread state kept by the window procedure ----

// Paint handlers in progress; solver threads wait for 0 before they touch
// the displayed position.
extern std::atomic<uint8_t> g_nPaintingNesting;
// Set by the painter when the measured title text is taller than 18 pixels.
extern bool g_bNonStandardScaling;
extern bool g_bScalingWarningShown;
// A regression test was started and not stopped (the engine's own flag,
// which the solve driver reads, under the window's name); its thread is
// still in its loop. Shared with that thread as single bytes.
inline std::atomic<uint8_t>& g_bRegressionTestRunning = g_bRegressionRunning;
extern std::atomic<bool> g_bRegressionThreadAlive;
// The board is drawn from Black's side.
extern bool g_bBoardFlipped;
// A screen file or rank as the board's file or rank.
int FlipBoardCoordinate(int c);
// Which of the up to five problem-source links was right-clicked.
extern uint64_t g_nSelectedLinkIndex;
// State of the check box that shows the remaining moves (read by the
// progress panel's paint).
extern std::atomic<bool> g_bShowRemainingMoves;
// True while the window is being moved or resized.
extern bool g_bInSizeMove;
// Set by the start-up thread when it resumes an autosaved analysis;
// consumed by the end of the next complete paint.
extern std::atomic<bool> g_bSolveAfterFirstPaint;
// Set at the end of every complete paint; polled by the start-up thread.
extern std::atomic<bool> g_bFirstPaintDone;
extern std::atomic<bool> g_bPaintDoneForToolTips;
