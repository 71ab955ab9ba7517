// Progress, clocks and status of the solves shown in the window. Every
// function here may run on a solver thread or on the GUI thread; each piece
// of shared state has its own lock. The status text, the progress lines and
// the preview live in gui/progress_panel.h under g_csWindowState, which is
// always taken before the per-problem maps' lock.
#pragma once

#include <functional>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "board/chess_types.h"

class QPainter;
class TChessboard;
class TMainWindow;
struct TThreatMap;

// Binds what the window needs of the progress display: the busy timer, the
// search observer hook (each problem's clock timer is made when it starts).
void InitSolvingProgress(TMainWindow& window);

// Replaces the status text and switches the panel to it.
void SetStatusMessage(const std::wstring& text);
// The same for a text the program has in each language: `text` builds it in
// the language set when it is called; a switch of the language leaves it.
void SetStatusMessageInLanguage(std::function<std::wstring()> text);
// The same, built again after a switch of the language while the status
// still shows it (the black-defence report's repetition line).
void SetStatusMessageFollowingLanguage(std::function<std::wstring()> text);
// After a switch of the language: a status set to follow the language is
// rebuilt in the new one; any other stays as it is.
void TranslateStatusMessage();
std::wstring GetStatusMessage();
// A stop's notice that the problem's solve is still ending, and its undoing:
// a solver thread that showed its result just before the notice (its stop
// had not been seen yet) puts that result back once it has ended, so the
// notice does not stand for good over a finished solve.
void SetStopNoticeStatus(int32_t number, std::function<std::wstring()> text);
void RestoreStatusOverStopNotice(int32_t number);

// The search observer of the window (installed with
// SetSearchObserverCallback): a position of the shown problem refreshes the
// panel at most twice a second; a null position forgets the line whose key
// the text pointer carries. (The runners name it UpdateThreadView.)
void EngineProgressCallback(TChessboard* position, std::string* key);
inline void OnEngineProgress(TChessboard* position, std::string* key) {
    EngineProgressCallback(position, key);
}
// Copies, for each progress line, the moves of its ply from the reporting
// thread's own tables (the progress report calls it on that thread).
struct TRootMoveListData;
void CopyProgressLineMoveLists(const TChessboard& position, std::vector<TRootMoveListData>& lists);
// Repaints the panel at once; a position makes its context the panel's.
void RedrawProgressPanel(TChessboard* position);
inline void PaintProgressPanelNow(TChessboard* position) {
    RedrawProgressPanel(position);
}
inline void RedrawProgressArea() {
    RedrawProgressPanel(nullptr);
}
// The problems' result callback: a text adds the move to the problem's
// found-so-far text once; a null text empties it.
void FoundMoveCallback(uint32_t move, const char* text, uint32_t problemNumber, const wchar_t* unused);
// The problem's found-so-far text ("Solutions found so far: ...").
std::wstring GetFoundSoFarText(int32_t problemNumber);
// Forgets the problem's progress-line numbers.
void ClearProgressLines(int32_t problemNumber);
// Another line was chosen for the panel: the status text, the shown line
// and the line numbers are cleared, and the next report refreshes at once.
void RestartProgressLines(int32_t problemNumber);
// The line number of a key (0 none), for the tests.
int16_t GetProgressLineNumber(int32_t problemNumber, uint64_t key);
// Base of the thread ids of a line: t x (s + 1)^(L - 2) for L >= 3, else t
// (L levels, t threads allowed, s the per-level limit or t).
uint32_t ProgressLineBase(uint8_t levels, uint8_t threadsAllowed, uint8_t forcedThreads, uint32_t earlierForced);

// Line number the user selected for pausing one thread; -1 none.
extern std::atomic<int16_t> g_nSelectedProgressLine;
// Thread id of the selected line, refreshed by the progress callback.
extern std::atomic<uint16_t> g_nSelectedLineThreadId;
// The preview of a hovered progress line (g_shPreviewLine, g_aPreviewSquares)
// is the panel's state: gui/progress_panel.h.

// ---- Clocks ----
// "m:ss" below an hour, "h:mm:ss" from then on; empty for negative seconds.
std::wstring FormatClockText(int32_t seconds);
// Draws the clock box with the seconds (negative: the box only).
void DrawProblemClock(QPainter& painter, int32_t seconds);
void DrawClockOfProblem(QPainter& painter, int32_t problemNumber);
// The seconds the problem's clock has counted.
int32_t GetProblemClockSeconds(int32_t problemNumber);
// The tick of a problem's 1 s clock timer (id = problem number): one second
// more for that problem, its clock redrawn when it is the current one.
void ClockTimerProc(int32_t timerId);
// Sets the problem's clock to 0 seconds; returns whether a regression test runs.
bool ResetProblemClock(int32_t problemNumber);
// Starts (anew) or kills the problem's clock timer; any thread.
void SetProblemClockRunning(int32_t problemNumber, bool bRunning);
inline void SetProblemClockTimer(int32_t problemNumber, bool bOn) {
    SetProblemClockRunning(problemNumber, bOn);
}
// The problem's clock timer is switched on.
bool IsProblemClockRunning(int32_t problemNumber);
// The current problem's clock runs.
extern std::atomic<uint8_t> g_bClockRunning;
// The clock box (client coordinates below the menu bar).
constexpr int kClockBoxLeft = 427, kClockBoxTop = 92, kClockBoxRight = 493, kClockBoxBottom = 128;

// ---- Busy indicator ----
// 1 a task started, 0 ended, -1 paused, 2 resumed.
void ChangeBusyCount(int8_t kind);
extern std::atomic<int32_t> g_nRunningTasks;
extern std::atomic<int32_t> g_nPausedTasks;
extern std::atomic<uint32_t> g_nBusyIconFrame;
// Icon numbers the window shows now: large (300 normal, 302 busy, 303
// paused) and small (301 normal, 311..318 busy frames, 312 paused).
struct TBusyIcons {
    int m_nLarge = 300;
    int m_nSmall = 301;
    bool m_bAnimating = false;
    int m_nTray = 301; // the notification-area icon, when there is one
};
TBusyIcons GetBusyIcons();
// The 100 ms tick of the busy animation.
void BusyIconTimerProc();

// ---- Found and engine moves on the board ----
// Shows a move on the shown position with highlights (start square, then
// arrival square), pausing `ms` each time; *pOut receives 0.
void PlayMoveOnBoard(TChessMove move, uint32_t ms, std::atomic<uint8_t>* pOut = nullptr);
// Appends "threat: a, b (#n)..." for the groups; with bSeparator "; " first.
void FormatThreats(std::wstring& text, const TThreatMap& threats, bool bSeparator);

// What the window paints of the solving state over its own drawing: the
// highlighted square and, while the problem is solved, its clock.
void PaintSolvingOverlay(QPainter& painter, int32_t problemNumber, bool bSolving, bool bFlipped);
