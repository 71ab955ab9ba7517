/*
 * Feeds ComputeDerivedLimits two memory sizes and compares the process-wide limits it stores,
 * which are percentages rounded down.
 */
#include <gtest/gtest.h>

#include "platform/settings.h"

// The derived limits of a 16 GiB machine with the default ratios.
TEST(DerivedLimits, FollowThePhysicalMemoryAndTheRatios) {
    const uint8_t tempRatio = MaxMemRatioForTempReg.load(), precalcRatio = MaxMemRatioForPrecalculatedData.load();
    MaxMemRatioForTempReg = 20;
    MaxMemRatioForPrecalculatedData = 20;
    ComputeDerivedLimits(uint64_t(16) << 30);
    // 20% of 16384 MiB is 3276.8, cut to 3276.
    EXPECT_EQ(TempRegisterLimitMiB.load(), 3276u);
    EXPECT_EQ(SchedulerThreadCap.load(), 3276u);
    EXPECT_EQ(PrecalcMemoryLimitBytes.load(), 3435973836u);

    MaxMemRatioForTempReg = 50;
    ComputeDerivedLimits(uint64_t(1) << 30);
    EXPECT_EQ(TempRegisterLimitMiB.load(), 512u);
    // Still 20% of 1024 (204.8), although the register ratio is now 50.
    EXPECT_EQ(SchedulerThreadCap.load(), 204u);

    MaxMemRatioForTempReg = tempRatio;
    MaxMemRatioForPrecalculatedData = precalcRatio;
}
