// Where the program's own problem files lie.
#pragma once

#include <string>

// "myChessProblems.cp" in the start-up directory.
std::wstring GetDefaultProblemFilePath();
// "sample_problems.cp" in the start-up directory.
std::wstring GetSampleProblemFilePath();
