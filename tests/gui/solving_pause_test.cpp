// A long solve in the window paused, resumed and stopped: the stop acts at
// once, the threads end, and the pause is no solving time on the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "solving_window_fixture.h"
#include "gui/board_input.h"
#include "gui/solving_progress.h"
#include "platform/settings.h"
#include "problem/autosave.h"
#include "register/register_dump.h"
#include "register/register_memory.h"

namespace {

// Ed. Lasker - Thomas, London 1912: a #7 whose every-key solve runs for
// minutes.
constexpr const char* kProblems = R"(UTF-8

5 #7
{
	Description: Ed. Lasker - Thomas, London 1912
	FEN: rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R
}
)";

class SolvingPauseTest : public TSolvingWindowFixture {
protected:
    SolvingPauseTest() : TSolvingWindowFixture(kProblems, "quorvane_solving_pause_") {}
    void SetUp() override {
        TSolvingWindowFixture::SetUp();
        m_nLevels = MultithreadingLevels.load();
    }
    void TearDown() override {
        MultithreadingLevels = m_nLevels;
        TSolvingWindowFixture::TearDown();
    }
    uint8_t m_nLevels = 1;
};

} // namespace

TEST_F(SolvingPauseTest, StopAfterAPauseAndAResumeEndsAtOnceAndThePauseIsNotSolvingTime) {
    // One and two multithreading levels (the window takes two on a machine
    // of eight cores or more).
    for (const uint8_t levels : {uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(int(levels));
        MultithreadingLevels = levels;
        g_nThreadCount = 2;
        Show(5);
        m_pWindow->OnCommand(141); // every key
        Pump(1500);
        ASSERT_TRUE(Running(5)) << "the solve ended before the pause";
        PauseSolving(false);
        EXPECT_FALSE(IsProblemClockRunning(5));
        Pump(3000);
        ResumeSolving();
        EXPECT_TRUE(IsProblemClockRunning(5));
        Pump(500);
        const Clock::time_point stop = Clock::now();
        StopSolving();
        // The fault this guards took 30 s; the stop acts within 100 ms.
        EXPECT_LT(MsSince(stop), 2000);
        EXPECT_FALSE(Running(5));
        ASSERT_TRUE(WaitForThreads(5, 10000));
        EXPECT_LT(MsSince(stop), 5000) << "the solver threads ended late";
        // 1.5 s and 0.5 s of solving, the stop's moments aside; the 3 s of
        // the pause would make it 5.
        EXPECT_FALSE(IsProblemClockRunning(5));
        EXPECT_LE(GetProblemClockSeconds(5), 3);
    }
}

namespace {
std::atomic<bool> g_bPackEntered{false}, g_bPackReleased{false}, g_bPackLeft{false};
} // namespace

// An autosave that falls due while the solve runs packs the register's
// stream for long when the register is large (held here); a pause, a resume
// and a stop meanwhile end the solve at once, and the autosave gives up.
TEST_F(SolvingPauseTest, AStopWhileAnAutosavePacksEndsAtOnce) {
    g_bPackEntered = false;
    g_bPackReleased = false;
    g_bPackLeft = false;
    SetAutoSavePackHookForTests([] {
        g_bPackEntered = true;
        for (int i = 0; i < 1000 && !g_bPackReleased.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        g_bPackLeft = true;
    });
    SetAutoSaveIntervalForTests(200);
    InstallAutoSaveHook();
    g_nThreadCount = 2;
    Show(5);
    m_pWindow->OnCommand(141);
    Pump(300);
    PauseSolving(false);
    Pump(500);
    ResumeSolving();
    const Clock::time_point waited = Clock::now();
    while (!g_bPackEntered.load() && MsSince(waited) < 10000) Pump(5);
    ASSERT_TRUE(g_bPackEntered.load()) << "no autosave fell due";
    const Clock::time_point stop = Clock::now();
    StopSolving();
    const int64_t took = MsSince(stop);
    g_bPackReleased = true;
    EXPECT_LT(took, 2000) << "the stop waited for the autosave's packing";
    EXPECT_TRUE(WaitForThreads(5, 10000));
    const Clock::time_point left = Clock::now();
    while (!g_bPackLeft.load() && MsSince(left) < 10000) Pump(5);
    SetRegisterAutoSaveHook(nullptr);
    SetAutoSaveIntervalForTests(0);
    SetAutoSavePackHookForTests(nullptr);
    // The abandoned autosave left no dump of its own and no temporary.
    EXPECT_FALSE(std::filesystem::exists(GetAutoSaveRegisterPath()));
    Pump(200);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(GetAutoSaveFolder(), ec))
        EXPECT_EQ(entry.path().filename().string().find(".quorvane-save-"), std::string::npos) << entry.path();
}
