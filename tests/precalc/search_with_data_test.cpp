// The data of king and queen, rook, bishop, knight or pawn against king
// generated in one folder and used by the search: problems whose play enters
// such an ending keep their keys with fewer nodes, and the proof over the
// data proves their roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "problem/solution_tree.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/plain_cut_off_scope.h"
#include "support/problem_solving.h"
#include "support/precalc_generation.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::GenerateTypeFromSeed;
using testing_support::TPrecalcDataScope;

namespace {

class SearchWithDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_scope = new TPrecalcDataScope();
        // The pawn's data need those of its promotions.
        for (const char* type : {"Q", "R", "B", "N", "P"}) {
            const uint8_t result = GenerateTypeFromSeed(
                type[0] == 'P' ? std::string("7k/8/8/8/8/8/P7/K7") : std::string("7k/8/8/8/8/8/8/K") + type + "6", type,
                16);
            g_globalRegisterSet.ReleaseRegisters(false);
            if (result != 1) s_failed = type;
        }
        g_globalRegisterSet.m_nMemoryBudget = 1 << 24;
    }
    static void TearDownTestSuite() {
        delete s_scope;
        s_scope = nullptr;
    }
    void SetUp() override { g_pWindowHost.store(&m_host); }
    void TearDown() override { g_pWindowHost.store(nullptr); }

    THeadlessWindowHost m_host{true};
    static TPrecalcDataScope* s_scope;
    static std::string s_failed;
};

TPrecalcDataScope* SearchWithDataTest::s_scope = nullptr;
std::string SearchWithDataTest::s_failed;

struct TSolved {
    std::set<std::string> keys;
    uint64_t nodes = 0;
};

TSolved SolveOnce(const char* fen, int moves) {
    auto problem = testing_support::MakeProblem(fen, moves);
    TSolved out;
    out.keys = testing_support::UciSet(testing_support::Solve(*problem));
    out.nodes = problem->m_nNodeCount.load();
    return out;
}

// The registers of the generated types, held in memory for a solve.
struct THeldData {
    std::vector<std::unique_ptr<TGlobalRegisterHolder>> m_held;
    THeldData() {
        for (const char* fen : {"7k/8/8/8/8/8/8/KQ6", "7k/8/8/8/8/8/8/KR6", "7k/8/8/8/8/8/P7/K7"}) {
            TestPosition t(fen);
            m_held.push_back(std::make_unique<TGlobalRegisterHolder>(GetGlobalRegister(&*t)));
        }
    }
    bool Complete() const {
        for (const auto& h : m_held)
            if (!h->Get()) return false;
        return true;
    }
};

// Without any data in the set (and none loadable: every generated type is
// known as one whose load failed).
TSolved SolveWithoutData(const char* fen, int moves) {
    g_globalRegisterSet.ReleaseRegisters(false);
    for (const char* type : {"Q", "R", "B", "N", "P"}) g_globalRegisterSet.PutRegister(PositionTypeCodeOfString(type), nullptr);
    TSolved out = SolveOnce(fen, moves);
    g_globalRegisterSet.ReleaseRegisters(false);
    return out;
}

// Two rook endings and a pawn that promotes into the queen ending: the keys stay those of the brute-force search
// and of the solve without data, the nodes near the leaves fall.
TEST_F(SearchWithDataTest, SolvesKeepTheirKeysWithFewerNodes) {
    ASSERT_TRUE(s_failed.empty()) << s_failed;
    const struct {
        const char* fen;
        int moves;
    } cases[] = {
        {"8/8/8/5R2/8/8/k2K4/8", 5},
        {"8/1P6/8/8/8/8/8/1k1K4", 5},
        {"8/8/8/8/8/8/8/k1K2R2", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const TSolved plain = SolveWithoutData(c.fen, c.moves);
        TSolved with;
        {
            THeldData data;
            ASSERT_TRUE(data.Complete());
            with = SolveOnce(c.fen, c.moves);
        }
        const std::vector<std::string> keys = brute_force::FindKeys(c.fen, c.moves);
        EXPECT_FALSE(plain.keys.empty());
        EXPECT_EQ(plain.keys, std::set<std::string>(keys.begin(), keys.end()));
        EXPECT_EQ(with.keys, plain.keys);
        EXPECT_LT(with.nodes, plain.nodes);
    }
}

// Every problem of the direct-mate file, some of whose play enters the
// endings generated here: the keys with the data are the keys without them
// and the file's answers.
TEST_F(SearchWithDataTest, DirectMateFileKeepsItsKeysWithTheData) {
    ASSERT_TRUE(s_failed.empty()) << s_failed;
    TProblemMap problems;
    LoadProblemFile(std::filesystem::path(QUORVANE_SOURCE_DIR) / "tests" / "data" / "direct_mates.cp", problems, false);
    ASSERT_FALSE(problems.empty());
    for (const auto& [number, problem] : problems) {
        SCOPED_TRACE(number);
        problem->m_nThreads = 1;
        problem->m_solvedRegister.m_bNoFiles = 1;
        g_globalRegisterSet.ReleaseRegisters(false);
        const uint64_t budget = g_globalRegisterSet.m_nMemoryBudget.load();
        g_globalRegisterSet.m_nMemoryBudget = 0;
        const std::set<std::string> plain = testing_support::UciSet(testing_support::Solve(*problem));
        g_globalRegisterSet.m_nMemoryBudget = budget;
        std::set<std::string> with;
        {
            THeldData data;
            ASSERT_TRUE(data.Complete());
            with = testing_support::UciSet(testing_support::Solve(*problem));
        }
        EXPECT_EQ(plain, testing_support::UciSet(problem->m_answerMoves.m_moves));
        EXPECT_EQ(with, plain);
    }
}

// The proof over the data proves the pawn's root a short way down, where the
// data take over, with a key of the brute-force search; without the data
// the same depth proves nothing.
TEST_F(SearchWithDataTest, ProofOverTheDataProvesThePawnRoot) {
    ASSERT_TRUE(s_failed.empty()) << s_failed;
    const char* const fen = "8/1P6/8/8/8/8/8/1k1K4";
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 5);
    testing_support::TPlainCutOffScope plainScope;
    auto prove = [&](uint16_t depth, TChessMove& move) {
        TestPosition pos(fen, 9);
        pos->m_shSearchFlags |= SF_PRECALCULATED_DATA;
        TSolutionNode tree;
        return pos->ProveMateByGlobalRegisterWhite(depth, &move, true, &tree);
    };
    {
        THeldData data;
        ASSERT_TRUE(data.Complete());
        TChessMove move{};
        EXPECT_EQ(prove(1, move), 0);
        ASSERT_EQ(prove(3, move), 1);
        EXPECT_NE(std::find(keys.begin(), keys.end(), testing_support::Uci(move)), keys.end());
    }
    g_globalRegisterSet.ReleaseRegisters(false);
    const uint64_t budget = g_globalRegisterSet.m_nMemoryBudget.load();
    g_globalRegisterSet.m_nMemoryBudget = 0;
    TChessMove move{};
    EXPECT_EQ(prove(3, move), 0);
    g_globalRegisterSet.m_nMemoryBudget = budget;
}

} // namespace
