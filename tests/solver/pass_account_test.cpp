// The per-pass account of a solve: every node of every thread is counted,
// and a one-thread solve counts the same nodes each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "solver/pass_account.h"
#include "support/problem_solving.h"

using namespace testing_support;

namespace {

struct TAccountCase {
    const char* m_szName;
    const char* m_szPlacement;
    int m_nMoves;
    bool m_bAllSolutions;
    bool m_bHeuristicsOff;
    const char* m_szKey; // one key the solve must give
};

// The #9 is solved by the FindForcedMate cycle alone: no node at three plies
// left or fewer reaches the search's own counter, which stays 0.
const TAccountCase kAccountCases[] = {
    {"ForcedMateCycleKey", "1Nr1n3/p3p1q1/P2p1prk/4p3/1pB1n1P1/1P1R4/3b2KN/8", 9, false, false, "d3h3"},
    {"EveryKeyWithHeuristics", "8/8/8/8/3N2b1/3P4/5K1p/7k", 6, true, false, "d4b3"},
    {"EveryKeyPlainSearch", "8/8/8/8/3N2b1/3P4/5K1p/7k", 6, true, true, "d4b3"},
};

class TPlainSearchSwitch {
public:
    explicit TPlainSearchSwitch(bool off) : m_nSaved(SpecialHeuristicsOff.exchange(off ? 1 : 0)) {}
    ~TPlainSearchSwitch() { SpecialHeuristicsOff.store(m_nSaved); }

private:
    uint8_t m_nSaved;
};

uint64_t SumOfRows(const TChessProblem& problem) {
    uint64_t sum = 0;
    for (const TPassAccountRow& row : problem.m_passAccount.Rows()) sum += row.m_nNodes;
    return sum;
}

} // namespace

class PassAccount : public ::testing::TestWithParam<TAccountCase> {};

TEST_P(PassAccount, OneThreadCountsTheSameNodesInEveryRun) {
    const TAccountCase& c = GetParam();
    const TPlainSearchSwitch plain(c.m_bHeuristicsOff);
    std::vector<uint64_t> totals;
    std::vector<std::vector<TPassAccountRow>> rows;
    for (int run = 0; run < 2; ++run) {
        auto problem = MakeProblem(c.m_szPlacement, c.m_nMoves, c.m_bAllSolutions, 1, 1);
        const std::vector<TChessMove> keys = Solve(*problem);
        EXPECT_TRUE(UciSet(keys).count(c.m_szKey)) << c.m_szName;
        totals.push_back(problem->m_passAccount.TotalNodes());
        rows.push_back(problem->m_passAccount.Rows());
        EXPECT_EQ(SumOfRows(*problem), totals.back());
    }
    EXPECT_GT(totals[0], 0u);
    EXPECT_EQ(totals[0], totals[1]);
    ASSERT_EQ(rows[0].size(), rows[1].size());
    for (size_t i = 0; i < rows[0].size(); ++i) {
        EXPECT_EQ(rows[0][i].m_kind, rows[1][i].m_kind) << i;
        EXPECT_EQ(rows[0][i].m_nSet, rows[1][i].m_nSet) << i;
        EXPECT_EQ(rows[0][i].m_nNodes, rows[1][i].m_nNodes) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Solves, PassAccount, ::testing::ValuesIn(kAccountCases),
                         [](const auto& info) { return std::string(info.param.m_szName); });

// The pass structure as the account shows it: the plain search is one final
// pass; with the heuristics the last pass of an every-key solve is the final
// pass with no heuristic left.
TEST(PassAccount, PlainSearchIsOneFinalPassAndTheHeuristicSolveEndsWithIt) {
    for (bool off : {true, false}) {
        const TPlainSearchSwitch plain(off);
        auto problem = MakeProblem("8/8/8/8/3N2b1/3P4/5K1p/7k", 6, true, 1, 1);
        Solve(*problem);
        int finals = 0, restricted = 0;
        const TPassAccountRow* last = nullptr;
        const std::vector<TPassAccountRow> rows = problem->m_passAccount.Rows();
        for (const TPassAccountRow& row : rows) {
            if (row.m_kind == EPassKind::Final) ++finals;
            if (row.m_kind == EPassKind::Restricted || row.m_kind == EPassKind::FFMCycle) ++restricted;
            if (row.m_kind != EPassKind::Other) last = &row;
        }
        EXPECT_EQ(finals, 1) << off;
        EXPECT_EQ(restricted == 0, off);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->m_kind, EPassKind::Final);
        EXPECT_EQ(last->m_nSet, 0u);
        EXPECT_GT(last->m_nNodes, 0u);
    }
}

// Root workers, split workers and scheduler threads add their nodes too:
// the plain search on four threads searches every root move on the workers.
TEST(PassAccount, WorkerThreadsAddTheirNodes) {
    const TPlainSearchSwitch plain(true);
    auto one = MakeProblem("8/5K1k/1n5p/8/8/6R1/6P1/8", 6, true, 1, 1);
    Solve(*one);
    auto four = MakeProblem("8/5K1k/1n5p/8/8/6R1/6P1/8", 6, true, 1, 4);
    const std::vector<TChessMove> keys = Solve(*four);
    EXPECT_EQ(UciSet(keys), UciSet({"g3g7"}));
    const uint64_t alone = one->m_passAccount.TotalNodes();
    const uint64_t shared = four->m_passAccount.TotalNodes();
    ASSERT_GT(alone, 0u);
    // The shared register lets the threads' trees differ, never vanish.
    EXPECT_GT(shared, alone / 2);
    uint64_t cpu = 0;
    for (const TPassAccountRow& row : four->m_passAccount.Rows()) cpu += row.m_nCpuNs;
    EXPECT_GT(cpu, 0u);
}
