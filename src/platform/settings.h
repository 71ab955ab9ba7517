// Process-wide user settings ("options.ini", section "chess"), one variable
// per key, holding the reader's defaults until the options are read.
// Numbers are atomics: the options dialog and the language menu change them
// on the GUI thread while solver threads read them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// 0 Polish, 2 Ukrainian, any other value English.
extern std::atomic<int32_t> LanguageId;
extern std::atomic<uint8_t> QuickMode;
extern std::atomic<uint8_t> WarningOnLichessDataRepetition;
// Stored as the key's value plus 1.
extern std::atomic<int16_t> SchedulerLevels;
extern std::atomic<uint8_t> CheckTempRegCoherency;
extern std::atomic<uint8_t> CustomScheduler;
extern std::atomic<int16_t> ObserverLevels;
extern std::atomic<int16_t> LichessLevels;
extern std::atomic<uint8_t> WarnAboutSecondInstanceOfProgram;
extern std::atomic<uint8_t> PromptHeuristics;
// Percent of the physical memory for temporary registers.
extern std::atomic<uint8_t> MaxMemRatioForTempReg;
extern std::atomic<uint8_t> ClearRegisterOnStartSolving;
extern std::atomic<uint8_t> MaxMemRatioForPrecalculatedData;
extern std::atomic<uint8_t> LetAnalyzeTheSameMoveInTwoThreads;
extern std::atomic<uint8_t> CommentCompatibilityMode;
extern std::atomic<uint8_t> ShowMainVariant;
extern std::atomic<uint8_t> UseMainVariantAsSortIndications;
extern std::atomic<uint8_t> LogMoves;
extern std::atomic<uint8_t> RegisterInfoLog;
extern std::atomic<uint8_t> TryRelaxSpecialHeuristicsLog;
extern std::atomic<uint8_t> MinimizeToTray;
extern std::atomic<uint8_t> AskForGlobalRegisterRecompression;
extern std::atomic<uint8_t> UseDataPackedForRandomAccess;
extern std::atomic<uint8_t> GlobalRegisterForceDiskAccess;
// Written only at start-up, before other threads run.
extern std::string PrecalcPath;
// The maker's host of the news message; empty: no news is fetched. Written
// only at start-up.
extern std::string NewsHost;
// The online tablebase's host ("host[:port]", or with "https://" or
// "http://" in front); empty: no queries. Written only at start-up.
inline constexpr const char* kDefaultLichessHost = "tablebase.lichess.ovh";
extern std::string LichessHost;
// 1: a host setting that names "http://" is used as plain HTTP; 0 (the
// default): such a setting is refused, so no query goes out unencrypted.
extern std::atomic<uint8_t> AllowPlainHttp;
extern std::atomic<uint8_t> AskIfSaveAfterDecompressAllToMem;
extern std::atomic<uint8_t> MultithreadingLevels;
extern std::atomic<uint8_t> LogToFileTmpRegLoad;
extern std::atomic<uint8_t> CustomizedVersion;
extern std::atomic<uint8_t> EnableManualEngineControl;
extern std::atomic<uint8_t> ScalingWarningDismissed;
extern std::atomic<uint8_t> UsePredefinedIndications;
extern std::atomic<int32_t> AutoSaveMinutes;
extern std::atomic<int32_t> AutoSaveMB;

// Plain search: every special heuristic stays off and nothing narrows White's
// moves, so the answers can be checked against the restricted search. Not an
// options.ini key; set by the headless tools and tests.
extern std::atomic<uint8_t> SpecialHeuristicsOff;

// Derived from the physical memory when the options are read; the register
// limit starts from the default ratio, the others at 0.
extern std::atomic<uint32_t> TempRegisterLimitMiB; // the temporary register's limit g_nTempRegMemoryMB
extern std::atomic<uint32_t> SchedulerThreadCap;
extern std::atomic<uint64_t> PrecalcMemoryLimitBytes;
// The three limits above from the physical memory and the current ratios;
// called whenever the settings are read (and by the headless tools, which
// read none).
void ComputeDerivedLimits(uint64_t physicalMemoryBytes);
// The temporary-register limit in MiB of a ratio: the ratio's share of the
// memory, rounded down, and never below 1 MiB (a limit of 0 leaves the
// register no capacity, which its room check reads as no limit at all).
uint32_t TempRegisterLimitFor(uint64_t physicalMemoryBytes, uint8_t ratio);
// PrecalcMemoryLimitBytes alone, for a change of its ratio that must leave
// the temporary-data limit to RecomputeTempRegisterLimit.
void ComputePrecalcMemoryLimit(uint64_t physicalMemoryBytes);

// Special-heuristics word of the position the progress panel reports. Empty
// form: kept here until the solving control that fills it exists.
extern std::atomic<uint32_t> g_nProgressHeuristicWord;
