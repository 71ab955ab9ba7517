// The commands that open, save, append and prune problem files. They run on
// the GUI thread and work on the window's collection and current problem.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TMainWindow;

// Binds the file commands of the command table to the window.
void InitProblemFileCommands(TMainWindow& window);

// Test hook: answers the file dialogs instead of showing them (save: the
// save dialog; the extension comes without its leading point). Returns the
// chosen path, empty for a cancelled dialog.
inline std::function<std::wstring(bool save, const std::wstring& extension)> g_fileDialogHook;

// The chosen path, empty when cancelled.
std::wstring ShowOpenFileDialog(TMainWindow& window, const std::wstring& extension);
std::wstring ShowSaveFileDialog(TMainWindow& window, const std::wstring& extension);

// Before problems are replaced or removed: asks whether to stop the running
// solves (and, with withRegression, the regression test), stops them and
// waits until their threads have ended. False when the user declined or
// the threads did not end.
bool StopSolvingBeforeFileChange(TMainWindow& window, bool withRegression);

// 0 go on; 1 cancelled or saving failed; 255 the changes were discarded and
// the unsaved new problem was removed.
uint8_t AskSaveChanges(TMainWindow& window);
// An empty path lets the user choose the file.
void OpenProblemFile(TMainWindow& window, const std::wstring& path, bool newFile);
void NewProblemFile(TMainWindow& window);
// True when written or when the user declined to save over a duplicate
// (`*pDeclinedDuplicate` is then set). False on an error, or when the user
// chose to keep editing an illegal position (`*pKeptEditing` is then set and
// no error box is due).
bool SaveProblemFile(TMainWindow& window, bool* pKeptEditing = nullptr, bool* pDeclinedDuplicate = nullptr);
bool SaveProblemFileAs(TMainWindow& window, bool* pKeptEditing = nullptr);
void RemoveProblemsFoundInFile(TMainWindow& window);
void AppendProblemsFromFile(TMainWindow& window);
void ImportTagsFromFile(TMainWindow& window);
// The tag names of the "//#TAGS" blocks of a file go into the known tags;
// false when the file cannot be read.
bool ReadTagNamesFromFile(const std::wstring& path);
