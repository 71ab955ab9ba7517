// Autosave of a long analysis: the register dump "AutoSave.tmpReg" (written
// as "AutoSavePending.tmp" and then moved into place), its settings file
// (the dump's name with ".ini", section "AutoSave") and the one-problem file
// "AutoSave.cp", all in "SavedTmpRegisterData" below the start-up directory.
// A finished analysis leaves its dump as the retired dump ("... .BAK").
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class TChessProblem;
class TAggregatedTemporaryChessboardRegister;

std::filesystem::path GetAutoSaveFolder();
std::filesystem::path GetAutoSavePendingPath();
std::filesystem::path GetAutoSaveRegisterPath();
std::filesystem::path GetAutoSaveSettingsPath();
std::filesystem::path GetAutoSaveProblemPath();
std::filesystem::path GetAutoSaveRetiredPath();

// The autosaved problem file: the whole problem with its options, and the
// mode of its solve (HybridBruteForce, else AllSolutions) among them; empty
// when it cannot be formed.
std::string AutoSaveProblemText(const TChessProblem& problem);
// Writes the nine keys of the settings file and, with a problem path, the
// problem file (skipped when it cannot be opened): the text the solve took
// at its start, else AutoSaveProblemText now.
void WriteAutoSave(const TChessProblem& problem, const std::filesystem::path& settingsPath,
                   const std::filesystem::path& problemPath);

// Renames without ever replacing `to`; on failure waits i x 100 ms and tries
// again for i = 0 .. count - 1. 0 on success, else the last error number.
int RenameWithRetries(const std::filesystem::path& from, const std::filesystem::path& to, int count);

// Moves "AutoSave.tmpReg" to the retired dump (deleting an older one). With
// bCheckProcess only when the settings file names this process. A dump of
// another running instance of the program is never retired.
void RetireOwnAutoSave(bool bCheckProcess);

// The settings file names another running instance of the program (its
// process id runs, is not this process, and runs the image it names).
bool IsAutoSaveOfOtherInstance();
// Start-up rule: "AutoSave.tmpReg" exists, its settings file names a
// process, and that process is not another running instance.
bool IsInterruptedAutoSavePending();
// Writes this process's "ProcessId" and "ProcessFileName" into the settings
// file (resuming takes the autosave over).
bool ClaimAutoSave();

// The autosave step of the register clean-up, also asked for by the solve
// every second (a register that never fills up must be saved too): when the
// register belongs to a problem whose solve allows it, AutoSaveMinutes and
// AutoSaveMB are not 0 and the interval has passed, dumps the register and
// rotates the files. True when an autosave was made (also when its dump
// failed).
bool AutoSaveIfDue(TAggregatedTemporaryChessboardRegister& reg);
// The same without the interval and settings checks (the problem's files).
// A dump that fails other than by a stop is a line of "chessGUI.log" and,
// the first time in a run, a warning box.
void RunAutoSave(TChessProblem& problem);
// Lets the register clean-up run AutoSaveIfDue. The program calls it once at
// start; until then no autosave is written.
void InstallAutoSaveHook();
// Test hook: an interval in milliseconds in place of AutoSaveMinutes (0:
// the setting holds again).
void SetAutoSaveIntervalForTests(uint32_t milliseconds);
