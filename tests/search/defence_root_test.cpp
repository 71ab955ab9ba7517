// The root of the analysis of Black's defence, its reply statistics and the
// search-cost map of the problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "problem/move_entry.h"
#include "search/defence_root.h"
#include "search/move_statistics.h"
#include "search/search_context.h"
#include "support/scoped_temp_dir.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// ---- Commit of the reply statistics ----

TReplyStatistics Rec(const char* from, const char* to, int64_t cost, uint32_t ms, bool shortMate) {
    // The case texts below call a record with shortMate false unmarked; the bool is stored as a
    // byte of 0 or 1.
    return TReplyStatistics{Mv(from, to), cost, ms, uint8_t(shortMate)};
}

// One run of the commit: the records in the order they were measured, which matters because the
// choice depends on it, and the index of the one expected as best try.
struct TCommitCase {
    const char* what;
    std::vector<TReplyStatistics> records;
    int entered; // index of the record entered as best try, -1 none
};

// Each case commits its records to a fresh problem and checks three results: the emptied list, the
// reply cost map and the single entry in the refutation list.
TEST(DefenceStatistics, CommitChoosesTheBestTry) {
    // Two limits are pinned from both sides. With a first record of 51 ms, a reply of 16 ms is
    // below a third of that (3 * 16 = 48) and loses despite its higher cost, while 17 ms (3 * 17 =
    // 51) is not below and wins. A cost of 32 still counts as small, so times matter, but 33 wins
    // with the same 16 ms.
    const TCommitCase cases[] = {
        {"one record", {Rec("a7", "a6", 5, 10, false)}, 0},
        {"the first unmarked record after record 0 replaces the seed",
         {Rec("a7", "a6", 90, 10, false), Rec("b7", "b6", 40, 10, false)}, 1},
        {"an unmarked record replaces the provisional best, a later costlier one wins",
         {Rec("a7", "a6", 90, 10, true), Rec("b7", "b6", 40, 10, true), Rec("c7", "c6", 10, 10, false),
          Rec("d7", "d6", 20, 10, true)},
         3},
        {"small costs: the clearly longest reply", {Rec("a7", "a6", 1, 51, true), Rec("b7", "b6", 32, 16, true)}, 0},
        {"small costs, best time not below a third", {Rec("a7", "a6", 1, 51, true), Rec("b7", "b6", 32, 17, true)}, 1},
        {"a cost above 32 wins whatever the times", {Rec("a7", "a6", 1, 51, true), Rec("b7", "b6", 33, 16, true)}, 1},
        {"the seed keeps best time 0", {Rec("a7", "a6", 20, 40, true), Rec("b7", "b6", 5, 60, true)}, 1},
        {"equal costs keep the earlier record",
         {Rec("a7", "a6", 7, 1, true), Rec("b7", "b6", 9, 1, false), Rec("c7", "c6", 9, 1, false)}, 1},
        {"all costs 0: nothing entered", {Rec("a7", "a6", 0, 1, false), Rec("b7", "b6", 0, 1, false)}, -1},
        {"negative best cost: nothing entered", {Rec("a7", "a6", -4, 1, false), Rec("b7", "b6", -2, 1, false)}, -1},
    };
    for (const TCommitCase& c : cases) {
        TestPosition tp("k7/8/8/8/8/8/8/K7", 2);
        TChessProblem& problem = tp.m_problem;
        problem.m_replyCostMap[12345] = 1; // an earlier analysis: cleared
        TReplyStatisticsList list;
        list.m_pProblem = &problem;
        // A copy, because the commit empties the list while the case's own records are still
        // needed for the expectations below.
        list.m_records = c.records;
        CommitMoveStatisticsToProblem(list);
        EXPECT_TRUE(list.m_records.empty()) << c.what;

        // The expected map is built from all records, not just the best. Only a cost of exactly 0
        // is left out, so in the last case -4 and -2 are both in the map although no best try is
        // entered. Comparing whole maps also proves that the entry 12345 is gone.
        std::map<uint32_t, int64_t> costs;
        for (const TReplyStatistics& r : c.records)
            if (r.m_nCost != 0) costs[MoveToUint32(r.m_move)] = r.m_nCost;
        EXPECT_EQ(problem.m_replyCostMap, costs) << c.what;
        if (c.entered < 0) {
            EXPECT_TRUE(problem.m_refutations.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(problem.m_refutations.size(), 1u) << c.what;
        EXPECT_TRUE(IsSameMove(problem.m_refutations[0], c.records[size_t(c.entered)].m_move))
            << c.what << ": entered " << MoveText(problem.m_refutations[0]);
        // The flag true marks an entry as best try; a real refutation carries false. The flags run
        // parallel to m_refutations, one for each entry.
        EXPECT_EQ(problem.m_refutationFlags, std::vector<bool>({true})) << c.what;
    }
}

TEST(DefenceStatistics, CommitLeavesAListedRefutationAndAnEmptyListAlone) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 2);
    TChessProblem& problem = tp.m_problem;
    // This entry must survive both of the next two commits, the one without records and the one
    // that finds a refutation already listed. It is checked once, after the second.
    problem.m_replyCostMap[7] = 3;
    TReplyStatisticsList list;
    list.m_pProblem = &problem;
    CommitMoveStatisticsToProblem(list); // no record
    EXPECT_TRUE(problem.m_refutations.empty());

    // With a real refutation listed there is no best try to name: the commit drops its record of
    // cost 50 without touching the refutation list or the cost map.
    problem.AddRefutation(Mv("h7", "h6"), false);
    list.m_records = {Rec("a7", "a6", 50, 1, false)};
    CommitMoveStatisticsToProblem(list);
    EXPECT_TRUE(list.m_records.empty());
    EXPECT_EQ(problem.m_refutations.size(), 1u);
    EXPECT_EQ(problem.m_replyCostMap, (std::map<uint32_t, int64_t>{{7, 3}}));

    // Two records of one move: the map keeps the later cost.
    problem.m_refutations.clear();
    // Cleared together with the refutations, since the two vectors have to stay the same length.
    problem.m_refutationFlags.clear();
    list.m_records = {Rec("a7", "a6", 50, 1, false), Rec("a7", "a6", 8, 1, false)};
    CommitMoveStatisticsToProblem(list);
    // The key is the move alone, so the second record overwrites 50 with 8. The old entry for 7 is
    // gone as well, because this time the commit goes through and rebuilds the map.
    EXPECT_EQ(problem.m_replyCostMap, (std::map<uint32_t, int64_t>{{MoveToUint32(Mv("a7", "a6")), 8}}));
}

TEST(DefenceStatistics, MeasurementRecordsTheCounterGrowthUnlessDone) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 2);
    TChessProblem& problem = tp.m_problem;
    // A start value other than 0 shows that the difference is recorded and not the counter itself:
    // 142 - 100 = 42.
    problem.m_nProofNodeCount = 100;
    TReplyStatisticsList list;
    list.m_pProblem = &problem;
    TReplyMeasurement m;
    m.Start(Mv("a8", "b8"), list);
    problem.m_nProofNodeCount += 42;
    // Set between Start and Finish, as a search would do it, and expected unchanged in the record.
    m.m_bShortMate = 1;
    m.Finish();
    m.Finish(); // finished once only
    ASSERT_EQ(list.m_records.size(), 1u);
    EXPECT_EQ(list.m_records[0].m_nCost, 42);
    EXPECT_EQ(list.m_records[0].m_bShortMate, 1);

    m.Start(Mv("a8", "a7"), list);
    // A measurement already marked done adds nothing at Finish, so the list still holds just the
    // first record.
    m.m_bDone = 1;
    m.Finish();
    EXPECT_EQ(list.m_records.size(), 1u);
}

// ---- The search-cost map ----

TEST(DefenceCostMap, LookupsCreditTheRecordedCostUnderItsKeyOnly) {
    TestPosition tp("k7/8/8/8/8/8/8/K6R", 3);
    TChessProblem& problem = tp.m_problem;
    TChessboard& b = *tp;

    // The start value equals the current counter, so the cost would be 0. Such a record is not
    // stored, and the lookup that follows fails.
    problem.RecordPositionCounterDelta(b, 5, 9, problem.m_nProofNodeCount.load()); // counter unmoved
    EXPECT_FALSE(problem.CreditSearchCost(3, b, 5, 9));

    problem.m_nProofNodeCount = 30;
    // The cost is the counter minus the start value passed in: 30 - 20 = 10 here, then 30 - 25 = 5
    // for the same key. The later 5 is the one the credits below add.
    problem.RecordPositionCounterDelta(b, 5, 9, 20);
    problem.RecordPositionCounterDelta(b, 5, 9, 25); // the second record stands
    // Both counters start again from 0 so that the credited amounts can be read off directly.
    problem.m_nNodeCount = 0;
    problem.m_nProofNodeCount = 0;
    EXPECT_FALSE(problem.CreditSearchCost(3, b, 9, 5)) << "halves swapped: another key";
    EXPECT_FALSE(problem.CreditSearchCost(3, b, 5, 0));
    // This lookup adds the cost to both counters, while CreditSearchCostToNodeCount below adds it
    // to the node count only. Hence 5 and 5 first, then 10 and 5.
    EXPECT_TRUE(problem.CreditSearchCost(3, b, 5, 9));
    EXPECT_EQ(problem.m_nNodeCount.load(), 5u);
    EXPECT_EQ(problem.m_nProofNodeCount.load(), 5u);
    EXPECT_TRUE(problem.CreditSearchCostToNodeCount(3, b, 5, 9));
    EXPECT_EQ(problem.m_nNodeCount.load(), 10u);
    EXPECT_EQ(problem.m_nProofNodeCount.load(), 5u);

    // Only the squares of the copy are changed, by hand and without playing a move. All its other
    // fields equal those of the recorded board, so the lookup must fail on the placement of the
    // pieces.
    TChessboard other = b;
    other.m_aSquares[Sq("h1")] = 0;
    other.m_aSquares[Sq("h2")] = WR;
    EXPECT_FALSE(problem.CreditSearchCost(3, other, 5, 9));

    problem.ClearPositionCostMap();
    EXPECT_FALSE(problem.CreditSearchCost(3, b, 5, 9));
}

// ---- The root node ----

TChessMove MoveFromUint32(uint32_t value) {
    TChessMove move;
    // The inverse of MoveToUint32. The copy reads sizeof(TChessMove) bytes out of a 32-bit value,
    // so the move type must not grow beyond four bytes.
    std::memcpy(&move, &value, sizeof(move));
    return move;
}

// The result callback is a plain function without a context argument, so its reports have to go to
// a global. Both fixtures clear it in their constructors: building a second fixture discards the
// reports of the first.
std::vector<std::pair<uint32_t, std::string>> g_reports;

void RecordReport(uint32_t move, const char* text, uint32_t number, const wchar_t*) {
    // Both fixtures set the problem number to 77; any other number would mean the report was made
    // for another problem.
    EXPECT_EQ(number, 77u);
    g_reports.emplace_back(move, text);
}

// A problem position with White's move played: Black to move at the root of
// the analysis.
struct TDefence {
    TestPosition tp;
    // Stays null when White's move could not be played, so each test asserts on it before use.
    TChessboard* root = nullptr;

    // A mate in n moves has 2 * n - 1 plies with White to move, for example 3 for a mate in 2. One
    // of them is used up by the move played here.
    TDefence(const char* fen, int moves, const char* from, const char* to, uint8_t promotion = 0)
        : tp(fen, 2 * moves - 1) {
        tp.m_problem.m_nNumber = 77;
        tp.m_problem.m_pfnResultCallback = RecordReport;
        tp.m_problem.m_bDefenceAnalysis = 1;
        root = tp.Play(*tp, Mv(from, to, promotion));
        // Read after Play, because the value wanted is that of the position with Black to move,
        // not the ply count the problem was set up with.
        if (root) tp.m_pContext->m_shAnalysisRootPlies = root->m_shPliesLeft;
        g_reports.clear();
    }
    TChessProblem& Problem() { return tp.m_problem; }
};

// Black's legal replies after White's move and those after which White does
// not mate in moves - 1, by the brute force.
struct TReplySets {
    // Moves are held as text, the one form that the brute force solver and the program's own moves
    // share. The two MoveText functions must therefore write a move alike.
    std::set<std::string> legal, refutations;
};

TReplySets BruteForceReplies(const char* fen, int moves, const char* from, const char* to, uint8_t promotion) {
    using namespace brute_force;
    const Position start = ParsePlacement(fen);
    const Position afterMove = MakeMove(start, Move{Sq(from), Sq(to), promotion});
    Solver solver;
    TReplySets sets;
    for (const Move& r : LegalMoves(afterMove)) {
        sets.legal.insert(brute_force::MoveText(r));
        // White has already used one of his moves, so after a reply he has moves - 1 left: in a
        // mate in 2 he must mate at once.
        if (!solver.WhiteMates(MakeMove(afterMove, r), moves - 1)) sets.refutations.insert(brute_force::MoveText(r));
    }
    return sets;
}

// A position with the white move to play in it. The count of moves includes that move, and
// promotion is 0 when no pawn promotes.
struct TPlayed {
    const char* fen;
    int moves;
    const char* from;
    const char* to;
    uint8_t promotion;
};

std::string Describe(const TPlayed& c) { return std::string(c.fen) + " " + c.from + c.to; }

// Keys of problems of the direct-mate test file.
const TPlayed kKeys[] = {
    {"7k/8/5K2/8/8/8/8/6R1", 2, "f6", "f7", 0},
    {"k7/8/2K5/8/8/8/8/7R", 2, "c6", "c7", 0},
    {"8/5P1k/5K2/8/8/8/8/8", 2, "f7", "f8", PK_ROOK},
    {"1k6/8/1K6/8/8/8/8/7R", 2, "h1", "c1", 0},
    {"7N/6p1/7p/1R3P1k/8/4B1K1/8/8", 2, "e3", "f4", 0},
    {"7k/5K2/6P1/8/8/8/8/8", 3, "g6", "g7", 0},
    {"k7/8/2K5/8/8/8/8/7R", 3, "h1", "g1", 0},
};

TEST(DefenceRoot, AfterAKeyEveryReplyIsMatedAndTheCostliestIsTheBestTry) {
    for (const TPlayed& c : kKeys) {
        const TReplySets sets = BruteForceReplies(c.fen, c.moves, c.from, c.to, c.promotion);
        // Guards the table itself: a row that is not a key would make the expectations below
        // meaningless.
        ASSERT_TRUE(sets.refutations.empty()) << Describe(c) << ": not a key";
        TDefence d(c.fen, c.moves, c.from, c.to, c.promotion);
        ASSERT_NE(d.root, nullptr) << Describe(c);
        // The search plays and takes back moves starting from this board. The byte comparison
        // after it shows that the root is left exactly as it was.
        const TChessboard before = *d.root;
        EXPECT_EQ((d.root->FindMateBlack<0, 1>()), MR_MATE) << Describe(c);
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), d.root, sizeof(TChessboard)), 0) << Describe(c);
        EXPECT_TRUE(g_reports.empty()) << Describe(c);

        const TChessProblem& problem = d.Problem();
        ASSERT_EQ(problem.m_refutations.size(), 1u) << Describe(c) << ": one best try";
        EXPECT_EQ(problem.m_refutationFlags, std::vector<bool>({true})) << Describe(c);
        const TChessMove best = problem.m_refutations[0];
        EXPECT_EQ(sets.legal.count(MoveText(best)), 1u) << Describe(c) << ": best try " << MoveText(best);
        // The largest cost in the map. The best try must reach it, but need not be the only reply
        // that does, so the costs are compared and not the moves.
        int64_t most = 0;
        for (const auto& [move, cost] : problem.m_replyCostMap) {
            EXPECT_EQ(sets.legal.count(MoveText(MoveFromUint32(move))), 1u) << Describe(c);
            most = std::max(most, cost);
        }
        const auto found = problem.m_replyCostMap.find(MoveToUint32(best));
        ASSERT_NE(found, problem.m_replyCostMap.end()) << Describe(c) << ": best try " << MoveText(best);
        EXPECT_EQ(found->second, most) << Describe(c) << ": best try " << MoveText(best);

        // A second pass searches the listed best try again and names one anew.
        EXPECT_EQ((d.root->FindMateBlack<0, 1>()), MR_MATE) << Describe(c);
        // Still one entry: the best try of the first pass is replaced, not kept beside the new
        // one.
        EXPECT_EQ(problem.m_refutations.size(), 1u) << Describe(c);
        EXPECT_EQ(problem.m_refutationFlags, std::vector<bool>({true})) << Describe(c);
    }
}

// Non-keys: every refutation is listed and reported, and nothing is named
// as best try.
const TPlayed kTries[] = {
    {"7k/8/5K2/8/8/8/8/6R1", 2, "g1", "g2", 0},
    {"k7/8/2K5/8/8/8/8/7R", 2, "h1", "h2", 0},
    {"1k6/8/1K6/8/8/8/8/7R", 2, "h1", "h7", 0},
    {"7N/6p1/7p/1R3P1k/8/4B1K1/8/8", 2, "b5", "b6", 0},
    {"7N/6p1/7p/1R3P1k/8/4B1K1/8/8", 2, "e3", "a7", 0},
    {"7k/5K2/6P1/8/8/8/8/8", 3, "f7", "e7", 0},
    {"k7/8/2K5/8/8/8/8/7R", 3, "c6", "d6", 0},
};

// The root does not stop at the first refutation it finds. Its list has to equal the complete set
// from the brute force, neither missing one nor holding a reply that is mated.
TEST(DefenceRoot, AfterATryEveryRefutationIsListedAndReported) {
    for (const TPlayed& c : kTries) {
        const TReplySets sets = BruteForceReplies(c.fen, c.moves, c.from, c.to, c.promotion);
        ASSERT_FALSE(sets.refutations.empty()) << Describe(c) << ": a key";
        TDefence d(c.fen, c.moves, c.from, c.to, c.promotion);
        ASSERT_NE(d.root, nullptr) << Describe(c);
        EXPECT_EQ((d.root->FindMateBlack<0, 1>()), MR_NO_MATE) << Describe(c);

        const TChessProblem& problem = d.Problem();
        std::set<std::string> listed, reported;
        for (const TChessMove& m : problem.m_refutations) listed.insert(MoveText(m));
        for (const auto& [move, text] : g_reports) {
            reported.insert(MoveText(MoveFromUint32(move)));
            EXPECT_FALSE(text.empty()) << Describe(c);
        }
        EXPECT_EQ(listed, sets.refutations) << Describe(c);
        EXPECT_EQ(reported, sets.refutations) << Describe(c);
        // The sets hide repeated entries, so the number of reports is compared separately.
        EXPECT_EQ(g_reports.size(), sets.refutations.size()) << Describe(c) << ": each reported once";
        EXPECT_EQ(std::count(problem.m_refutationFlags.begin(), problem.m_refutationFlags.end(), true), 0)
            << Describe(c);
    }
}

TEST(DefenceRoot, ListedRefutationsAreNotSearchedAgain) {
    // Rg2 lets the king out by Kh8-h7: a try.
    const TPlayed c{"7k/8/5K2/8/8/8/8/6R1", 2, "g1", "g2", 0};
    TDefence d(c.fen, c.moves, c.from, c.to, c.promotion);
    ASSERT_NE(d.root, nullptr);
    EXPECT_EQ((d.root->FindMateBlack<0, 1>()), MR_NO_MATE);
    const size_t listed = d.Problem().m_refutations.size();
    ASSERT_GT(listed, 0u);
    // Emptied so that a report seen afterwards can only come from the second pass.
    g_reports.clear();
    EXPECT_EQ((d.root->FindMateBlack<0, 1>()), MR_NO_MATE);
    EXPECT_TRUE(g_reports.empty()) << "known refutations are taken from the list";
    EXPECT_EQ(d.Problem().m_refutations.size(), listed);

    // After a key a listed refutation still decides the node.
    TDefence key("7k/8/5K2/8/8/8/8/6R1", 2, "f6", "f7");
    ASSERT_NE(key.root, nullptr);
    // Kh8-h7 is in truth answered by Rh1 mate. MR_NO_MATE can thus only come from the planted
    // entry, which shows that a listed refutation is believed without a search.
    key.Problem().AddRefutation(Mv("h8", "h7"), false);
    EXPECT_EQ((key.root->FindMateBlack<0, 1>()), MR_NO_MATE);
    EXPECT_TRUE(g_reports.empty());
}

TEST(DefenceRoot, DecidedWithoutReplies) {
    struct Case {
        const char* fen;
        int plies;
        uint8_t expected;
    };
    // Without plies left only a mate on the board counts: Qb7 gives 1, while the rook on h7 gives
    // no check and gives 0. With two plies left the mate is seen again, and the queen on c7 leaves
    // Black stalemated, which is no mate.
    const Case cases[] = {
        {"k7/1Q6/1K6/8/8/8/8/8", 0, 1}, {"k7/8/1K6/8/8/8/8/7R", 0, 0},
        {"k7/1Q6/1K6/8/8/8/8/8", 2, 1}, {"k7/2Q5/1K6/8/8/8/8/8", 2, 0},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, c.plies);
        tp.m_problem.m_bDefenceAnalysis = 1;
        tp.m_pContext->m_shAnalysisRootPlies = uint16_t(c.plies);
        EXPECT_EQ((tp->FindMateBlack<0, 1>()), c.expected) << c.fen << " " << c.plies;
        EXPECT_TRUE(tp.m_problem.m_refutations.empty()) << c.fen;
    }
}

TEST(DefenceRoot, StopEndsTheNodeWithoutRecords) {
    TDefence d("7k/8/5K2/8/8/8/8/6R1", 2, "g1", "g2");
    ASSERT_NE(d.root, nullptr);
    // Rg2 is a try whose refutations are listed when the search runs normally. With the stop set
    // beforehand, MR_NO_MATE is only the answer of an abandoned node, so nothing may be listed or
    // reported.
    d.Problem().m_nRunState = RS_STOP;
    d.Problem().m_nStopTargetId = -1;
    EXPECT_EQ((d.root->FindMateBlack<0, 1>()), MR_NO_MATE);
    EXPECT_TRUE(d.Problem().m_refutations.empty());
    EXPECT_TRUE(g_reports.empty());
}

TEST(DefenceRoot, LogOnTwinAgrees) {
    // Declared first and so destroyed last, after both fixtures that search with the log turned
    // on.
    const testing_support::TScopedTempDir dir; // the twin's search-tree log goes there
    TDefence key("k7/8/2K5/8/8/8/8/7R", 2, "c6", "c7");
    ASSERT_NE(key.root, nullptr);
    EXPECT_EQ((key.root->FindMateBlack<1, 1>()), MR_MATE);
    TDefence tryMove("k7/8/2K5/8/8/8/8/7R", 2, "h1", "h2");
    ASSERT_NE(tryMove.root, nullptr);
    EXPECT_EQ((tryMove.root->FindMateBlack<1, 1>()), MR_NO_MATE);
}

// Replies whose mates the temporary register knows: their search cost comes
// from the problem's cost map, and the costliest is the best try.
struct TRegisteredDefence {
    RegisteredPosition rp;
    std::vector<TChessMove> replies;

    // Black to move with four plies left in a long problem.
    explicit TRegisteredDefence(const char* fen) : rp(fen, 4, 11) {
        rp.m_problem.m_bDefenceAnalysis = 1;
        rp.m_problem.m_nNumber = 77;
        rp.m_problem.m_pfnResultCallback = RecordReport;
        // Equal to the plies left given to rp above, which makes this position itself the root of
        // the analysis.
        rp.m_pContext->m_shAnalysisRootPlies = 4;
        TChessMove moves[kMaxMoves];
        const int n = GenerateAll(moves);
        replies.assign(moves, moves + n);
        g_reports.clear();
    }
    // Writes the moves of each black piece one after another, then drops the illegal ones in
    // place. The result is the number of legal moves left at the front of the array.
    int GenerateAll(TChessMove* moves) {
        int n = 0;
        for (uint8_t s = 0; s < 64; ++s)
            if (IsBlackPiece(rp->m_aSquares[s])) n += rp->GenerateBlackPieceMoves(s, moves + n);
        return rp->RemoveIllegalBlackMoves(moves, uint8_t(n));
    }
    // The position after the reply, White to move.
    TChessboard After(const TChessMove& reply) {
        TChessboard* child = rp.Play(*rp, reply);
        EXPECT_NE(child, nullptr);
        return *child;
    }
    // Enters a mate or no-mate result for the position after the reply and, unless cost is 0, a
    // search cost with it. Cost 0 leaves a register entry without a recorded cost, which the root
    // has to treat differently.
    void PlantMate(const TChessMove& reply, bool mate, int64_t cost) {
        const TChessboard child = After(reply);
        // Three plies, since the reply uses up one of the root's four.
        rp.Register().Insert(3, child, mate);
        if (cost == 0) return;
        TChessProblem& problem = rp.m_problem;
        const uint64_t start = problem.m_nProofNodeCount.load();
        // The map takes a cost as growth of the counter, so the counter is raised by the wanted
        // amount for the call and put back afterwards. The key halves come from the child itself,
        // the values a lookup for that position would use.
        problem.m_nProofNodeCount += uint64_t(cost);
        problem.RecordPositionCounterDelta(child, int32_t(child.m_nSpecialHeuristics),
                                           int32_t(child.m_nHeuristicStateWord), start);
        problem.m_nProofNodeCount = start;
    }
};

TEST(DefenceRoot, RegisterMatesAreChargedTheirRecordedCost) {
    TRegisteredDefence d("8/8/8/3k4/8/8/8/K6R");
    ASSERT_GE(d.replies.size(), 5u);
    // Neither the first nor the last reply, so the best try cannot come out right merely by its
    // place in the order. The king has at most eight moves, so the other costs stay between 40 and
    // 47, far below 500.
    const size_t costliest = 3;
    for (size_t i = 0; i < d.replies.size(); ++i) d.PlantMate(d.replies[i], true, i == costliest ? 500 : 40 + int64_t(i));
    // A rook and a distant king cannot mate in two moves here, so this result can only rest on the
    // planted entries.
    EXPECT_EQ((d.rp->FindMateBlack<0, 1>()), MR_MATE);
    const TChessProblem& problem = d.rp.m_problem;
    ASSERT_EQ(problem.m_refutations.size(), 1u);
    EXPECT_TRUE(IsSameMove(problem.m_refutations[0], d.replies[costliest]))
        << "best try " << MoveText(problem.m_refutations[0]);
    EXPECT_EQ(problem.m_refutationFlags, std::vector<bool>({true}));
    EXPECT_EQ(problem.m_replyCostMap.size(), d.replies.size());
    EXPECT_EQ(problem.m_replyCostMap.at(MoveToUint32(d.replies[costliest])), 500);
    EXPECT_TRUE(g_reports.empty());
}

TEST(DefenceRoot, ARegisterMateWithoutRecordedCostIsSearched) {
    // The register's mate after the last reply is false; only a search finds that out.
    TRegisteredDefence d("8/8/8/3k4/8/8/8/K6R");
    // Only the last reply gets no cost. The others are credited 7 each, and the missing cost is
    // what sends the last one into a real search, which refutes it.
    for (size_t i = 0; i < d.replies.size(); ++i) d.PlantMate(d.replies[i], true, i + 1 == d.replies.size() ? 0 : 7);
    EXPECT_EQ((d.rp->FindMateBlack<0, 1>()), MR_NO_MATE);
    const TChessProblem& problem = d.rp.m_problem;
    ASSERT_EQ(problem.m_refutations.size(), 1u);
    EXPECT_TRUE(IsSameMove(problem.m_refutations[0], d.replies.back()));
    // The flag is false because this is a real refutation found by search, not a best try.
    EXPECT_EQ(problem.m_refutationFlags, std::vector<bool>({false}));
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST(DefenceRoot, ARegisterNoMateEndsTheNodeWithoutAnEntry) {
    TRegisteredDefence d("8/8/8/3k4/8/8/8/K6R");
    // The third reply is registered as not mated. That decides the node, but unlike a refutation
    // found by search it is neither listed nor reported.
    for (size_t i = 0; i < d.replies.size(); ++i) d.PlantMate(d.replies[i], i != 2, 9);
    EXPECT_EQ((d.rp->FindMateBlack<0, 1>()), MR_NO_MATE);
    EXPECT_TRUE(d.rp.m_problem.m_refutations.empty());
    EXPECT_TRUE(g_reports.empty());
}

// A reply the register knows as mated only within 13 plies is searched when
// the automatic deepening finds a quicker mate. The capture counts that share
// the move-restriction byte are no move restriction: a line with captures
// behind it measures its replies as one without.
TEST(DefenceRoot, CaptureCountsDoNotStopTheQuickerMateOfARegisterMate) {
    // One cost map for each run, indexed by the bool: without and with capture counts.
    std::map<uint32_t, int64_t> costs[2];
    for (const bool captures : {false, true}) {
        RegisteredPosition rp("7k/p7/6K1/8/8/8/8/1Q6", 14, 21);
        rp.m_problem.m_bDefenceAnalysis = 1;
        rp.m_problem.m_nNumber = 77;
        rp.m_problem.m_pfnResultCallback = RecordReport;
        rp.m_pContext->m_shAnalysisRootPlies = 14;
        if (captures) rp->m_nMoveRestriction = uint8_t(0x04 | 0x10); // a white and a black loss
        TChessMove moves[kMaxMoves];
        int n = 0;
        for (uint8_t s = 0; s < 64; ++s)
            if (IsBlackPiece(rp->m_aSquares[s])) n += rp->GenerateBlackPieceMoves(s, moves + n);
        n = rp->RemoveIllegalBlackMoves(moves, uint8_t(n));
        // Black has Kg8, a6 and a5. Qb8 mates after each of them, far quicker than the 13 plies
        // entered in the register.
        ASSERT_EQ(n, 3);
        for (int i = 0; i < n; ++i) {
            TChessboard* child = rp.Play(*rp, moves[i]);
            ASSERT_NE(child, nullptr);
            const TChessboard after = *child;
            rp.Register().Insert(13, after, true);
            TChessProblem& problem = rp.m_problem;
            const uint64_t start = problem.m_nProofNodeCount.load();
            // The planted cost serves as a marker: a reply credited from the map would show
            // exactly 500 in the reply costs, a searched one its own count.
            problem.m_nProofNodeCount += 500;
            problem.RecordPositionCounterDelta(after, int32_t(after.m_nSpecialHeuristics),
                                               int32_t(after.m_nHeuristicStateWord), start);
            problem.m_nProofNodeCount = start;
        }
        g_reports.clear();
        EXPECT_EQ((rp->FindMateBlack<0, 1>()), MR_MATE);
        costs[captures] = rp.m_problem.m_replyCostMap;
    }
    for (const auto& [move, cost] : costs[0]) EXPECT_NE(cost, 500) << "searched, not credited";
    EXPECT_EQ(costs[0], costs[1]);
}

} // namespace

// A mate that takes the promoted piece answers every promotion of that pawn
// move: after Rb3 (Black has only the four promotions b2-b1), the first
// promotion searched is met by Rxb1 and the other three are not searched, so
// the whole node costs less than two searches of one promotion. (The plain
// pass with no quicker-mate depth searches every reply in the white node.)
TEST(DefenceRoot, AMateTakingThePromotedPieceAnswersTheOtherPromotions) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        const char* pawnFrom;
        const char* pawnTo;
    } cases[] = {
        {"8/8/8/8/8/R7/1p3K1p/7k", "a3", "b3", "b2", "b1"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(BruteForceReplies(c.fen, 3, c.from, c.to, 0).refutations.empty()) << c.fen;
        // The first fixture measures the yardstick: the counted nodes of searching the queen
        // promotion alone.
        TDefence one(c.fen, 3, c.from, c.to);
        ASSERT_NE(one.root, nullptr);
        // This and the depth below are set alike in both fixtures; otherwise the two node counts
        // could not be compared.
        one.root->m_nRootKind = 2;
        one.Problem().m_shLFQMDepth = 0;
        TChessboard* const promoted = one.tp.Play(*one.root, Mv(c.pawnFrom, c.pawnTo, PK_QUEEN));
        ASSERT_NE(promoted, nullptr);
        EXPECT_EQ((promoted->FindMateWhite<0, 2>(false)), MR_MATE) << c.fen;
        const uint64_t onePromotion = one.tp.m_pContext->m_nCountedNodes;
        ASSERT_GT(onePromotion, 0u);

        // A new fixture, so that its node count starts afresh and holds nothing from the
        // measurement above.
        TDefence d(c.fen, 3, c.from, c.to);
        ASSERT_NE(d.root, nullptr);
        d.root->m_nRootKind = 2;
        d.Problem().m_shLFQMDepth = 0;
        EXPECT_EQ((d.root->FindMateBlack<0, 1>()), MR_MATE) << c.fen;
        // Four promotions searched one by one would be expected to go well past this bound.
        // Staying under twice the cost of one shows that the capture on b1 was reused for the
        // others.
        EXPECT_LT(d.tp.m_pContext->m_nCountedNodes, 2 * onePromotion) << c.fen;
        // The note that a mate takes the promoted piece must not outlive the node, or it could be
        // applied to replies it was not found for.
        EXPECT_EQ(d.tp.m_pContext->m_bMateTakesPromotedPiece, 0) << c.fen;
    }
}
