// The main solving thread of a problem and the result reports that the
// solver threads share: log lines, mate qualities, move lists, completion
// and error messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/chess_types.h"

class TChessboard;
class TChessProblem;
struct TSolveStatistics;

// Works on g_pStartingProblem.
void SolveThreadProc();
// Called by the solve command before it changes the status: a solve of the
// problem that ends unsearched (heuristics refused) puts this status back.
void NoteStatusBeforeSolveStart(const TChessProblem& problem);

// One line in "chessGUI.log": the placement, " #n", the mode part and ": "
// followed by the format with the text in place of its "%s". Mode 1 all
// solutions, 2 brute force, 3 hybrid; anything else adds nothing.
void WriteSolveLogLine(const TChessboard& position, const char* format, const std::string& text, uint8_t mode);
// The line WriteSolveLogLine passes on (for the tests).
std::string FormatSolveLogLine(const TChessboard& position, const char* format, uint8_t mode);

// 0 the move does not mate or cannot be made; 1 plain, 2 model, 3 ideal mate.
uint8_t GetKeyMateQuality(TChessboard& position, TChessMove move);

// The moves in long notation with their marks ("+", "++", "x", "="); with
// qualities the mate-quality suffix follows. Pieces and captures are read
// from `position`, else from the shown board.
std::wstring FormatMoveList(const std::vector<TChessMove>& moves, const std::vector<uint8_t>* qualities,
                           TChessboard* position);

// " (12.34 sec.)": seconds with 3, 2, 1 or 0 decimals by size; a zero
// fraction is left out.
std::wstring FormatElapsedSeconds(int64_t milliseconds);

// Log mode of a finished solve: 3 a hybrid run that reached its brute-force
// phase, 2 brute force, 1 all solutions, 0 otherwise.
uint8_t SolveLogMode(const TChessProblem& problem, uint8_t bruteForceKind);

// The result text of a solve that ended while another problem was shown:
// its keys, or that none was found.
std::wstring SolveResultText(const TChessProblem& problem, const std::vector<TChessMove>& keys,
                             const TChessboard* position);
// Message box of a solve that ended while another problem was shown.
void ReportSolveResult(TChessProblem& problem, const std::vector<TChessMove>& keys, const TChessboard* position,
                       uint8_t mode = 1);
// Message box of a failed solver thread.
void ReportThreadError(const TChessProblem& problem, const std::string& message);
void ReportThreadErrorWide(const TChessProblem& problem, const std::wstring& message);
// Status and log line of an answer taken from the solved-positions database.
void ReportStoredResult(const std::vector<TChessMove>& keys, const TSolveStatistics& record, const std::wstring& suffix,
                        bool bStopped, TChessboard& position, uint8_t mode);
// The text ReportStoredResult shows.
std::wstring FormatStoredResult(const std::vector<TChessMove>& keys, const TSolveStatistics& record,
                                const std::wstring& suffix, TChessboard& position);
// Before the brute-force phase of a run: the starting problem prepared and
// shown again, its progress lines forgotten.
void PrepareDisplayForNextPhase(int32_t problemNumber);

// "Not found any solutions for #n" with the notes on skipped passes.
std::wstring FormatNoSolutionText(int n, bool bRelaxHeuristics, bool bPassWithoutHeuristics);
