// File-system helpers of the engine that the standard library lacks.
#pragma once

#include <filesystem>

// Renames `from` to `to` only when no file of that name exists (a plain
// rename would replace it). False, with errno set, when it did not happen.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The current directory the program had when it started. Taken from the
// current directory on the first call unless set before; later changes of
// the current directory do not move it.
std::filesystem::path GetStartupDirectory();
void SetStartupDirectory(const std::filesystem::path& directory);
