/*
 * Defines the settings with their defaults and derives three limits from the size of the physical
 * memory. The limits are plain stored values: changing a ratio does not move them until the
 * matching compute function runs again.
 */
#include "platform/settings.h"

#include <algorithm>

#include "problem/text_utils.h"

std::atomic<int32_t> LanguageId{1};
std::atomic<uint8_t> QuickMode{1};
std::atomic<uint8_t> WarningOnLichessDataRepetition{0};
std::atomic<int16_t> SchedulerLevels{6};
std::atomic<uint8_t> CheckTempRegCoherency{1};
std::atomic<uint8_t> CustomScheduler{1};
std::atomic<int16_t> ObserverLevels{0};
std::atomic<int16_t> LichessLevels{1};
std::atomic<uint8_t> WarnAboutSecondInstanceOfProgram{2};
std::atomic<uint8_t> PromptHeuristics{0};
std::atomic<uint8_t> MaxMemRatioForTempReg{20};
std::atomic<uint8_t> ClearRegisterOnStartSolving{0};
std::atomic<uint8_t> MaxMemRatioForPrecalculatedData{20};
std::atomic<uint8_t> LetAnalyzeTheSameMoveInTwoThreads{1};
std::atomic<uint8_t> CommentCompatibilityMode{0};
std::atomic<uint8_t> ShowMainVariant{1};
std::atomic<uint8_t> UseMainVariantAsSortIndications{0};
std::atomic<uint8_t> LogMoves{0};
std::atomic<uint8_t> RegisterInfoLog{0};
std::atomic<uint8_t> TryRelaxSpecialHeuristicsLog{0};
std::atomic<uint8_t> MinimizeToTray{2};
std::atomic<uint8_t> AskForGlobalRegisterRecompression{0};
std::atomic<uint8_t> UseDataPackedForRandomAccess{2};
std::atomic<uint8_t> GlobalRegisterForceDiskAccess{1};
std::string PrecalcPath;
std::string NewsHost;
std::string LichessHost = kDefaultLichessHost;
std::atomic<uint8_t> AllowPlainHttp{0};
std::atomic<uint8_t> AskIfSaveAfterDecompressAllToMem{0};
std::atomic<uint8_t> MultithreadingLevels{1};
std::atomic<uint8_t> LogToFileTmpRegLoad{0};
std::atomic<uint8_t> CustomizedVersion{0};
std::atomic<uint8_t> EnableManualEngineControl{0};
std::atomic<uint8_t> ScalingWarningDismissed{0};
std::atomic<uint8_t> UsePredefinedIndications{0};
std::atomic<int32_t> AutoSaveMinutes{240};
std::atomic<int32_t> AutoSaveMB{256};
std::atomic<uint8_t> SpecialHeuristicsOff{0};

// Computed during static initialisation, before any options are read. The literal 20 matches the
// default of MaxMemRatioForTempReg above; keep the two equal, or the limit before and after the
// first ComputeDerivedLimits differs for the same ratio.
std::atomic<uint32_t> TempRegisterLimitMiB{TempRegisterLimitFor(GetTotalPhysicalMemory(), 20)};
std::atomic<uint32_t> SchedulerThreadCap{0};
std::atomic<uint64_t> PrecalcMemoryLimitBytes{0};

std::atomic<uint32_t> g_nProgressHeuristicWord{0};

void ComputeDerivedLimits(uint64_t physicalMemoryBytes) {
    const uint64_t mib = physicalMemoryBytes >> 20;
    TempRegisterLimitMiB = TempRegisterLimitFor(physicalMemoryBytes, MaxMemRatioForTempReg.load());
    // A fixed 20 percent of the MiB count, independent of both ratios: 16 GiB is 16384 MiB and
    // gives 3276.
    SchedulerThreadCap = uint32_t(mib * 20 / 100);
    ComputePrecalcMemoryLimit(physicalMemoryBytes);
}

// At least 1 MiB: a limit of 0 is no limit at all, and the register would
// grow until memory runs out.
uint32_t TempRegisterLimitFor(uint64_t physicalMemoryBytes, uint8_t ratio) {
    // Multiplying before dividing keeps small shares from being lost, and the product is 64 bits
    // wide until the final cast. With ratio 20, 16384 MiB gives 3276, while 4 MiB gives 80 / 100 =
    // 0, which is raised to 1.
    return std::max<uint32_t>(1, uint32_t((physicalMemoryBytes >> 20) * ratio / 100));
}

void ComputePrecalcMemoryLimit(uint64_t physicalMemoryBytes) {
    // Counted in bytes, not MiB, and without a lower bound: a ratio of 0 stores 0. The 64-bit
    // memory size makes the whole product 64 bits wide.
    PrecalcMemoryLimitBytes = MaxMemRatioForPrecalculatedData.load() * physicalMemoryBytes / 100;
}
