// Reading a temporary-register dump into a problem, and its report; the
// window's commands that clear and read the register of the current problem.
#pragma once

#include <filesystem>
#include <string>

class TChessProblem;
class TMainWindow;

// Reads the dump at `path` into the problem's temporary register and reports
// the result in a box. A quiet call shows nothing unless the file held
// invalid positions (or could not be read). With bOwnFile (the autosave's
// and the default name) only a regular file under the name itself is read.
void ReadTemporaryRegisterFile(TChessProblem& problem, const std::wstring& path, bool bQuiet,
                               bool bOwnFile = false);
inline void ReadRegisterFromFile(TChessProblem& problem, const std::wstring& path, bool bQuiet,
                                 bool bOwnFile = false) {
    ReadTemporaryRegisterFile(problem, path, bQuiet, bOwnFile);
}

// The default dump file of a problem: "SavedTmpRegisterData" below the
// start-up directory, named after its start position.
std::filesystem::path GetDefaultRegisterFileName(const TChessProblem& problem);

// Binds the clear (177), save (178, 193) and read (179, 194) register
// commands.
void InitRegisterFileCommands(TMainWindow& window);
