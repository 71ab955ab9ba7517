// Copy and paste of problems, positions, moves and variants through the
// system clipboard, and the commands of the window that run them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class QImage;
class TChessboard;
class TChessProblem;
class TMainWindow;
enum class TBoxKind;

// Binds the copy and paste commands. Called once by the window's constructor.
void InitClipboardCommands(TMainWindow& window);

// ---- Writers ----
// Replace the clipboard's content by the text; "Operation failed" when the
// clipboard does not take it. The narrow text is ASCII (FEN, moves, ids).
bool CopyTextToClipboard(TMainWindow& window, const std::string& text);
bool CopyWideTextToClipboard(TMainWindow& window, const std::wstring& text);

// ---- Copy commands ----
// FEN of the shown position (or the placement of the previewed progress line).
void CopyFENToClipboard(TMainWindow& window, bool placementOnly);
void CopyPreviewFENToClipboard(TMainWindow& window);
// The problem as the problem files hold it, from `position` (a position of
// the current problem) or, without one, from the previewed progress line.
void CopyProblemToClipboard(TMainWindow& window, const TChessboard* position, bool withVariants, bool withTags);
// The moves made on the board, numbered, each followed by a blank.
void CopyMovesToClipboard(TMainWindow& window, bool shortNotation);
void CopyVariantsToClipboard(TMainWindow& window, bool shortNotation);

// One line per variant: the main variant first, the others by the length of
// their common start with it; moves shared with the lines before are left
// out. `replayStart` (or null) adds check and mate marks.
std::wstring BuildVariantsText(const TChessProblem& problem, bool shortNotation, bool withComments,
                               const TChessboard* replayStart);

// True when the position, read on its own as a new problem, would allow a
// castling or an en passant capture that the line leading to it rules out
// (or the other way round).
bool IsIndependentReadingDifferent(const TChessboard& position);

// ---- Paste ----
// Reads the clipboard into the problem: moves, a FEN, a position id, a problem
// text, a problem-database listing or a diagram picture; `mirror` mirrors the
// pasted position left to right. Records an undo entry, dropped again on
// failure.
void PasteFromClipboard(TMainWindow& window, TChessProblem& problem, bool mirror);
// Recognises the diagram in the picture and puts its squares on the problem's
// start position. A picture not read is reported and leaves the position as
// it was.
enum class TBitmapPaste { Taken, NotRecognised };
TBitmapPaste RecognizeClipboardBitmap(TMainWindow& window, const QImage& image, TChessProblem& problem);

// The move text of a pasted text: move numbers ("12." or "3 ") are dropped.
std::string DropMoveNumbers(const std::string& text);
// Plays blank-separated moves from the position; the last position reached,
// or null when a move fails (the board stack is then as it was).
const TChessboard* MakeMoves(const TChessboard& position, const std::string& text);
// Sets the 64 squares from a position-id text, a legal position or not;
// false (position unchanged) when the text is no id.
bool SetupFromChessboardIdText(TChessboard& position, const std::string& text);

// Largest clipboard text the paste reads. A problem text is a few kilobytes;
// each reader in turn copies and scans the text, so a whole file or log left
// on the clipboard is refused at once rather than holding up the window.
constexpr size_t kMaxPastedTextBytes = 4u << 20;

// Shared by the copy and paste files: the text of the user's language and the
// window's message boxes (icon and buttons as QMessageBox has them).
std::wstring ClipboardText(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian);
int ClipboardBox(TMainWindow& window, const std::wstring& text, TBoxKind caption, int icon, int buttons);
void ShowClipboardInformation(TMainWindow& window, const std::wstring& text);
