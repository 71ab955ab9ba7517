// Repetitions in a safe search: near the top of the line a white move that
// recreates an earlier position is cut only when the repetition is short or
// when the earlier position itself repeats one further up; deeper nodes cut
// every repetition, shallow ones none.
#include <gtest/gtest.h>

#include <cstring>

#include "search/search_context.h"
#include "search/search_results.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using testing_support::Mv;

namespace {

using Root = testing_support::SearchRoot;

// Bare kings walking triangles: White a1-b1-a2, Black h8-g8-h7. Each side
// needs three moves to return, so a position comes back after six plies.
constexpr const char* kFen = "7k/8/8/8/8/8/8/K7";
const std::pair<const char*, const char*> kCycle[] = {
    {"a1", "b1"}, {"h8", "g8"}, {"b1", "a2"}, {"g8", "h7"}, {"a2", "a1"}, {"h7", "h8"}};

struct Case {
    const char* what;
    int cycles;       // full cycles played from the root before the node
    int searchPlies;  // the problem's plies (repetitions above them do not count)
    bool fourPlyBack; // Black steps back once more so Kb1 repeats four plies up
    bool cut;
    int recorded;     // stop entry of the node when cut: the repeated position's plies
};

} // namespace

TEST(SafeSearchRepetition, CutsAtFifteenPliesOnlyShortOrChainedRepetitions) {
    const Case cases[] = {
        // Kb1 repeats the position six plies up, which repeats the one six
        // plies above it: cut, recording the nearer one.
        {"chain", 2, 27, false, true, 20},
        // The further repetition lies above the problem's plies: searched.
        {"chain above the problem", 2, 25, false, false, 0},
        // A single six-ply repetition without a chain: searched.
        {"single long repetition", 1, 21, false, false, 0},
        // Four plies up: a short repetition is always cut.
        {"short repetition", 1, 21, true, true, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int rootPlies = 15 + 6 * c.cycles + (c.fourPlyBack ? 4 : 0);
        Root tp(kFen, rootPlies);
        tp.m_problem.m_shSearchPlies = uint16_t(c.searchPlies);
        tp.m_problem.m_bSafeMode = 1;
        TChessboard* at = &*tp;
        for (int k = 0; k < c.cycles; ++k)
            for (const auto& [from, to] : kCycle) {
                at = tp.Play(*at, Mv(from, to));
                ASSERT_NE(at, nullptr);
            }
        if (c.fourPlyBack) {
            // Kb1 Kg8 Ka1 Kh8: the node stands where Kb1 was played four plies up.
            for (const auto& [from, to] :
                 {std::pair{"a1", "b1"}, std::pair{"h8", "g8"}, std::pair{"b1", "a1"}, std::pair{"g8", "h8"}}) {
                at = tp.Play(*at, Mv(from, to));
                ASSERT_NE(at, nullptr);
            }
        }
        ASSERT_EQ(at->m_shPliesLeft, 15);
        // Only Kb1 is searched, handed over as a worker's list.
        TChessMove only[1] = {Mv("a1", "b1")};
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_nWorkerMode = 1;
        ctx.m_nWorkerListCount = 1;
        ctx.m_pWorkerList = only;
        ctx.m_aStopPly[15] = 0;

        const uint64_t nodesBefore = ctx.m_nPassNodes;
        const uint8_t r = at->FindMateWhite<0, 0>(true);
        const uint64_t whiteNodes = ctx.m_nPassNodes - nodesBefore;
        if (c.cut) {
            // Nothing below the node was searched.
            EXPECT_EQ(whiteNodes, 1u);
            EXPECT_EQ(r, MR_STOPPED);
            EXPECT_EQ(ctx.m_aStopPly[15], c.recorded);
        } else {
            // Searched; bare kings never mate.
            EXPECT_GT(whiteNodes, 1u);
            EXPECT_NE(r, MR_MATE);
        }
    }
}
