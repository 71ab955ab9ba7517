// One-problem files in the "tmp" folder of the start-up directory, written
// for a second instance of the program to open.
#pragma once

#include <filesystem>
#include <string>

// Writes "UTF-8", an empty line and the text into the first free file
// "tmp/<prefix><n>.cp" (n = 1, 2, ...; with the comment-compatibility rule
// the name ends in "x"). Creates the folder when missing. On success `path`
// receives the file's path.
bool WriteTempProblemFile(const std::string& prefix, const std::wstring& text, bool compatibility,
                          std::filesystem::path& path);
