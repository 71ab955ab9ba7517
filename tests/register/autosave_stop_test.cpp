// An autosave of a large register beside a running solve: its stream is
// built in one buffer taken before the walk (growing it copied it whole at
// each doubling, and a stop waited for the copy), and a stop during the
// walk ends it before the packing, the previous dump kept whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "register/register_dump.h"
#include "register/temporary_register.h"
#include "solver/solve_status.h"
#include "support/counted_allocation.h"
#include "support/sanitized_build.h"

namespace fs = std::filesystem;

namespace {

// An allocation that large is the stream's buffer.
constexpr std::size_t kLarge = std::size_t(32) << 20;

using Clock = std::chrono::steady_clock;

// Position number i: the kings in a corner, i's bits as pawns.
TChessboard MakePosition(uint32_t i, TChessProblem* problem) {
    TChessboard b{};
    std::memset(b.m_aWatchedFigures, 255, sizeof b.m_aWatchedFigures);
    b.m_pProblem = problem;
    b.m_aSquares[60] = WK;
    b.m_aSquares[62] = BK;
    for (int k = 0; k < 24; ++k)
        if (i >> k & 1) b.m_aSquares[8 + k] = WP;
    return b;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AutosaveStopTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("quorvane_autosave_stop_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_nAutoSaveMB = AutoSaveMB.load();
        m_nBudget = TempRegisterLimitMiB.load();
        TempRegisterLimitMiB = 2048;
        AutoSaveMB = 64;
    }
    void TearDown() override {
        AutoSaveMB = m_nAutoSaveMB;
        TempRegisterLimitMiB = m_nBudget;
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path m_dir;
    int32_t m_nAutoSaveMB = 0;
    uint32_t m_nBudget = 0;
};

} // namespace

TEST_F(AutosaveStopTest, TheStreamIsBuiltInOneBufferAndAStopDuringTheWalkKeepsThePreviousDump) {
    // A stream of more than the 64 MiB first taken for a user's dump.
    constexpr uint32_t kCount = 1100000;
    TChessProblem problem;
    problem.m_shPlies = 7;
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    reg.Resize(1u << 19, true);
    for (uint32_t i = 0; i < kCount; ++i)
        reg.Insert(uint16_t(1 + 2 * (i % 4)), MakePosition(i, &problem), (i & 1) != 0);
    problem.m_nRunState = RS_RUN;
    problem.m_nStopTargetId = -1;

    const fs::path path = m_dir / "AutoSave.tmpReg";
    uint8_t result = 0;
    const int large = testing_support::AllocationsDuring(
        [&] { result = DumpTemporaryRegister({}, problem, path, true, true); }, kLarge);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(large, 1) << "the stream's buffer grew (and was copied) during the walk";

    // What the autosave wrote loads back to the same stream.
    const std::string dump = ReadAll(path);
    {
        TChessProblem loaded;
        loaded.m_shPlies = 7;
        ASSERT_TRUE(LoadTemporaryRegisterFile(loaded.m_tempRegister, path, 1u << 19, nullptr));
        EXPECT_TRUE(DumpStreamToString(loaded.m_tempRegister, 7, UINT64_MAX) ==
                    DumpStreamToString(reg, 7, UINT64_MAX));
    }

    // Stops at several moments of the next autosave's walk: each ends it when
    // the walk is done, before the packing, and the dump before stays as it was.
    for (const int delayMs : {5, 40, 120}) {
        SCOPED_TRACE(delayMs);
        problem.m_nRunState = RS_RUN;
        Clock::time_point returned;
        uint8_t stopped = 9;
        std::thread autosave([&] {
            stopped = DumpTemporaryRegister({}, problem, path, true, true);
            returned = Clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const Clock::time_point stop = Clock::now();
        problem.m_nRunState = RS_STOP;
        autosave.join();
        if (stopped != 0) continue; // finished before the stop
        // The walk's rest may still run after the stop: slower under a
        // sanitizer or beside a loaded machine.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returned - stop).count(),
                  2000 * TimingScale());
        EXPECT_TRUE(ReadAll(path) == dump);
        for (const auto& entry : fs::directory_iterator(m_dir))
            EXPECT_EQ(entry.path().filename(), path.filename()) << entry.path();
    }
    problem.m_nRunState = RS_RUN;
}
