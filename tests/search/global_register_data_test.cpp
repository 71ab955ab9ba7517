// Both searches of the global register read a verdict of the precalculated
// data against the plies left of the node.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/settings.h"
#include "precalc/data_checksum.h"
#include "precalc/global_register.h"
#include "problem/solution_tree.h"
#include "search/search_context.h"
#include "support/plain_cut_off_scope.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr uint64_t kQCount = 10 * 64 * 64; // positions of K+Q against K
const char* const kQPosition = "7k/8/8/8/8/8/8/KQ6";

// A data file of type Q that calls the test position a mate in three (5
// plies), loaded into the set for the test.
class GlobalRegisterData : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedBudget = g_globalRegisterSet.m_nMemoryBudget.load();
        m_savedDisk = GlobalRegisterForceDiskAccess.load();
        m_savedPacked = UseDataPackedForRandomAccess.load();
        g_globalRegisterSet.ReleaseRegisters(false);
        g_globalRegisterSet.m_nMemoryBudget = 200000;
        GlobalRegisterForceDiskAccess = 0;
        UseDataPackedForRandomAccess = 2;
        std::vector<uint8_t> image(kQCount, 0);
        {
            TGlobalRegister r(PositionTypeCodeOfString("Q"));
            TestPosition p(kQPosition);
            image[r.GetPositionIndexTriangle(*p)] = 3;
        }
        const std::filesystem::path path = m_dir.Path() / "Precalc" / "Q.precalc";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                    std::streamsize(image.size()));
        ASSERT_TRUE(WriteDataChecksum(path, "Q"));
        TestPosition p(kQPosition);
        m_pRegister = GetGlobalRegister(&*p);
        ASSERT_NE(m_pRegister, nullptr);
        ASSERT_EQ(m_pRegister->IsMateByIndex(&*p), 5);
    }
    void TearDown() override {
        if (m_pRegister) g_globalRegisterSet.ReleaseRegister(m_pRegister, false);
        g_globalRegisterSet.ReleaseRegisters(false);
        g_globalRegisterSet.m_nMemoryBudget = m_savedBudget;
        GlobalRegisterForceDiskAccess = m_savedDisk;
        UseDataPackedForRandomAccess = m_savedPacked;
    }

    TScopedTempDir m_dir;
    TGlobalRegister* m_pRegister = nullptr;
    uint64_t m_savedBudget = 0;
    uint8_t m_savedDisk = 0, m_savedPacked = 0;
};

} // namespace

TEST_F(GlobalRegisterData, RefutationSearchReadsTheMateLength) {
    TPlainCutOffScope plain;
    const struct {
        int plies;
        uint16_t flags;
        uint8_t expected;
    } cases[] = {
        {5, SF_PRECALCULATED_DATA, 0}, // a mate in exactly the plies left
        {3, SF_PRECALCULATED_DATA, 2}, // too long for the plies left
        {3, 0, 0},                     // not asked: the search grants the budget
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plies);
        TestPosition pos(kQPosition, c.plies);
        pos->m_shSearchFlags |= c.flags;
        EXPECT_EQ(pos->FindMateGlobalRegisterFirstWhite(2), c.expected);
    }
}

TEST_F(GlobalRegisterData, ProofTakesTheMateOffTheRootOnly) {
    TPlainCutOffScope plain;
    for (const int plies : {6, 4}) {
        SCOPED_TRACE(plies);
        // Black's Kg8-h8 leads to the test position.
        TestPosition pos("6k1/8/8/8/8/8/8/KQ6", plies);
        pos->m_shSearchFlags |= SF_PRECALCULATED_DATA;
        TChessboard* child = pos.Play(*pos, Mv("g8", "h8"));
        ASSERT_NE(child, nullptr);
        TSolutionNode node;
        const uint8_t r = child->ProveMateByGlobalRegisterWhite(1, nullptr, true, &node);
        EXPECT_EQ(r, plies == 6 ? 1 : 0);
        EXPECT_EQ(node.m_children.size() == 1 && node.m_children[0]->IsRegisterLeaf(), plies == 6);
    }
    // At the root the data are not asked: no mate in one.
    TestPosition root(kQPosition, 5);
    root->m_shSearchFlags |= SF_PRECALCULATED_DATA;
    EXPECT_EQ(root->ProveMateByGlobalRegisterWhite(1, nullptr, true, nullptr), 0);
}
