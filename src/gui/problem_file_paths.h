// Where the program's own files lie.
#pragma once

#include <filesystem>
#include <string>

// "myChessProblems.cp" in the start-up directory.
std::wstring GetDefaultProblemFilePath();
// "sample_problems.cp" as FindProgramFile finds it.
std::wstring GetSampleProblemFilePath();

// A file that ships with the program (the sample problems, the manual, the
// readme): in the start-up directory, else beside the executable, else in
// the "samples" folder beside it (where the build copies them), else in the
// "samples" folder beside the executable's folder. The start-up directory's
// path when none exists.
std::filesystem::path FindProgramFile(const std::string& name);

// "Cannot open file: " and the path, in the user's language.
std::wstring CannotOpenFileText(const std::wstring& path);
// The file exists but no program is there to show it, in the user's language.
std::wstring NoViewerForFileText(const std::wstring& path);
