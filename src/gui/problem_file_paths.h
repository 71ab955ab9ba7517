// Where the program's own files lie.
#pragma once

#include <filesystem>
#include <string>

// "myChessProblems.cp" in the start-up directory.
std::wstring GetDefaultProblemFilePath();
// "sample_problems.cp" in the start-up directory.
std::wstring GetSampleProblemFilePath();
