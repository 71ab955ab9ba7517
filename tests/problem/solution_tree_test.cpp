/*
 * Builds small move trees by hand, appends them to a log and compares the file byte for byte with
 * the expected text. Trees grow through AddChild and AddRegisterLeaf, and writing starts from the
 * root. The fixture gives each test its own directory, so no log exists before the test writes
 * one.
 */
#include "problem/solution_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_position.h"

namespace {

using testing_support::Mv;

class SolutionTreeTest : public ::testing::Test {
protected:
    std::filesystem::path m_dir;
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("misc_solution_tree_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that broke off before TearDown may have left a log behind, and because
        // AppendToFile appends, its old text would spoil the comparison.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    static std::string Read(const std::filesystem::path& p) {
        // Binary mode keeps line ends as they are on disk, so the comparison sees the real bytes
        // on Windows too.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

const char* const kDashes = "----------------------------------------------------------\n";

TEST_F(SolutionTreeTest, WritesIndentedTreeWithRegisterLeaf) {
    TSolutionNode root;
    EXPECT_TRUE(root.IsRoot());
    TSolutionNode* e4 = root.AddChild(Mv("e2", "e4"));
    // AddChild returns the new node, so chained calls go one level deeper each time: h5-f7 ends up
    // under d1-h5 and is printed with two tabs.
    e4->AddChild(Mv("d1", "h5"))->AddChild(Mv("h5", "f7"));
    TSolutionNode* leaf = e4->AddRegisterLeaf();
    EXPECT_TRUE(leaf->IsRegisterLeaf());
    leaf->AddChild(Mv("a2", "a3")); // a register leaf's children are not printed
    // The promotion piece does not appear in the log; the line reads just "g7-g8".
    root.AddChild(Mv("g7", "g8", PK_QUEEN));

    const auto path = m_dir / "P17.log";
    root.AppendToFile(path);
    root.AppendToFile(path); // appends, never truncates
    const std::string once = std::string(kDashes) +
                             "e2-e4\n"
                             "\td1-h5\n"
                             "\t\th5-f7\n"
                             "\tFrom temporary register\n"
                             "g7-g8\n";
    EXPECT_EQ(Read(path), once + once);
}

TEST_F(SolutionTreeTest, RootWithoutChildrenCreatesNoFile) {
    TSolutionNode root;
    const auto path = m_dir / "P1.log";
    root.AppendToFile(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    root.AppendToFile(m_dir / "missing" / "P1.log"); // unopenable path: nothing happens
}

TEST_F(SolutionTreeTest, ClearChildrenFreesDeepTreeAndRootStaysUsable) {
    TSolutionNode root;
    TSolutionNode* node = &root;
    // With 200000 levels, freeing the chain by one nested call per level could exhaust the stack.
    for (int i = 0; i < 200000; ++i) node = node->AddChild(Mv(i % 2 ? "e7" : "e2", i % 2 ? "e5" : "e4"));
    root.AddRegisterLeaf();
    // From here on node points into the discarded chain, so only root may be used.
    root.ClearChildren();
    EXPECT_TRUE(root.m_children.empty());
    root.AddChild(Mv("a2", "a4"));
    const auto path = m_dir / "P2.log";
    root.AppendToFile(path);
    EXPECT_EQ(Read(path), std::string(kDashes) + "a2-a4\n");
}

} // namespace
