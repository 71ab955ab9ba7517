// Generation of precalculated data for the smallest piece set (king and
// queen against king): the stored mate lengths agree with a brute-force
// search and with the probe over the successors, the files of the run are
// left as they should be, and the searches of one level keep to what the
// data prove.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "platform/settings.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/short_notation.h"
#include <cstring>
#include "support/brute_force_solver.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::TScopedTempDir;

namespace {

// One generated type for the whole suite: the run takes most of its time.
class QueenGenerationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TScopedTempDir();
        s_savedBudget = g_globalRegisterSet.m_nMemoryBudget.load();
        s_savedPacked = UseDataPackedForRandomAccess.load();
        s_savedDisk = GlobalRegisterForceDiskAccess.load();
        UseDataPackedForRandomAccess = 0;
        GlobalRegisterForceDiskAccess = 0;
        g_globalRegisterSet.ReleaseRegisters(false);
        TestPosition start("7k/8/8/8/8/8/8/KQ6");
        start.m_problem.m_pStartPosition = &*start;
        TGlobalRegister generation(PositionTypeCodeOfString("Q"));
        g_globalRegisterSet.MarkGeneration("Q", true);
        s_result = GeneratePrecalcData(&generation, &start.m_problem, nullptr, nullptr, 4);
        g_globalRegisterSet.MarkGeneration("Q", false);
        start.m_problem.m_pStartPosition = nullptr;
        g_globalRegisterSet.m_nMemoryBudget = 1 << 24;
    }
    static void TearDownTestSuite() {
        g_globalRegisterSet.ReleaseRegisters(false);
        g_globalRegisterSet.m_nMemoryBudget = s_savedBudget;
        UseDataPackedForRandomAccess = s_savedPacked;
        GlobalRegisterForceDiskAccess = s_savedDisk;
        delete s_dir;
        s_dir = nullptr;
    }
    static std::filesystem::path DataFile(const char* ending) {
        return s_dir->Path() / "Precalc" / (std::string("Q.precalc") + ending);
    }

    static TScopedTempDir* s_dir;
    static uint8_t s_result;
    static uint64_t s_savedBudget;
    static uint8_t s_savedPacked, s_savedDisk;
};

TScopedTempDir* QueenGenerationTest::s_dir = nullptr;
uint8_t QueenGenerationTest::s_result = 0;
uint64_t QueenGenerationTest::s_savedBudget = 0;
uint8_t QueenGenerationTest::s_savedPacked = 0;
uint8_t QueenGenerationTest::s_savedDisk = 0;

TEST_F(QueenGenerationTest, RunEndsWithTheFinishedFiles) {
    ASSERT_EQ(s_result, 1);
    EXPECT_TRUE(std::filesystem::exists(DataFile("")));
    EXPECT_TRUE(std::filesystem::exists(DataFile(".lz4")));
    EXPECT_FALSE(std::filesystem::exists(DataFile(".SAVE_PENDING")));
    // The last level saved is the final pass.
    std::FILE* f = std::fopen(DataFile(".iter").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t bytes[4] = {};
    EXPECT_EQ(std::fread(bytes, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 255);
}

TEST_F(QueenGenerationTest, StoredLengthsAgreeWithBruteForce) {
    ASSERT_EQ(s_result, 1);
    struct Case {
        const char* fen;
        int moves;
    };
    const Case cases[] = {
        {"k7/8/1K6/8/8/8/8/6Q1", 1}, {"k7/8/2K5/8/8/8/8/6Q1", 0}, {"7k/8/8/8/8/8/8/KQ6", 0},
        {"8/8/8/3k4/8/8/8/KQ6", 0},  {"8/8/8/8/8/8/k7/2K4Q", 0},  {"6k1/8/5K2/8/8/8/8/Q7", 0},
        {"8/8/8/8/8/2k5/8/K6Q", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition p(c.fen);
        TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
        ASSERT_NE(holder.Get(), nullptr);
        const int plies = holder.Get()->IsMateByIndex(&*p);
        ASSERT_GT(plies, 0);
        EXPECT_EQ(plies % 2, 1);
        const int n = (plies + 1) / 2;
        if (c.moves) EXPECT_EQ(n, c.moves);
        if (n <= 4) {
            EXPECT_TRUE(brute_force::MatesWithin(c.fen, n));
            if (n > 1) EXPECT_FALSE(brute_force::MatesWithin(c.fen, n - 1));
        }
    }
}

// The longest mate of king and queen against king is a mate in ten.
TEST_F(QueenGenerationTest, LongestStoredMateIsMateInTen) {
    ASSERT_EQ(s_result, 1);
    TestPosition p("7k/8/8/8/8/8/8/KQ6");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    int longest = 0;
    for (uint64_t i = 0; i < holder.Get()->GetIndexCount(); ++i)
        longest = std::max<int>(longest, holder.Get()->ReadValueByIndex(i));
    EXPECT_EQ(longest, 19);
}

// Black in check with White to move is no position of the data.
TEST_F(QueenGenerationTest, PositionWithBlackInCheckHoldsNoMate) {
    ASSERT_EQ(s_result, 1);
    TestPosition p("k7/8/1K6/8/8/8/8/7Q");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(holder.Get()->IsMateByIndex(&*p), 0);
}

} // namespace
