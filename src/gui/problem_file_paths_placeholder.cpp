// Stands in until the board and position commands bring their own.
#include "gui/problem_file_paths.h"

#include "platform/file_ops.h"

std::wstring GetDefaultProblemFilePath() { return (GetStartupDirectory() / "myChessProblems.cp").wstring(); }

std::wstring GetSampleProblemFilePath() { return (GetStartupDirectory() / "sample_problems.cp").wstring(); }
