// The queen cap: after a White move that leaves a white queen on its arrival
// square, against fewer than three unwatched black officers off the edge
// (counted before the move), Black's replies are searched with a move cap of
// at most 4; otherwise, and in the variants without the cap, with one less.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "search/ffm_search.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TEntry {
    uint16_t moveCap;
    uint16_t plies;
};
std::vector<TEntry> g_entries;

void Record(const TChessboard& b, const TFFMVariant&, uint16_t cap) { g_entries.push_back({cap, b.m_shPliesLeft}); }

TEST(FFMQueenCap, ChildCapByWhiteMoveBlackOfficersAndNodeCap) {
    const struct {
        const char* what;
        const char* fen;
        TChessMove move;
        const char* watched; // a watched black officer's square, or null
        uint16_t nodeCap;
        const char* marked; // a piece given the set-up mark, or null
        uint16_t cappedChild; // with the queen cap on
    } cases[] = {
        {"queen move, no black officer", "k7/pp6/8/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 20, nullptr, 4},
        {"queen move, two inner officers", "k7/pp6/2bn4/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 20, nullptr, 4},
        {"queen move, three inner officers", "k7/pp6/2bnr3/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 20, nullptr, 19},
        {"three inner officers, one watched", "k7/pp6/2bnr3/8/8/8/8/K6Q", Mv("h1", "h4"), "e6", 20, nullptr, 4},
        {"officers on the edge do not count", "kbnr4/pp6/8/7n/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 20, nullptr, 4},
        {"a third officer on the h-file", "k7/pp6/2b1r2n/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 20, nullptr, 4},
        {"a third officer on the a-file", "k7/pp6/n1b1r3/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 20, nullptr, 4},
        {"the captured officer still counts", "k7/pp6/1b6/4r3/8/2n5/8/K3Q3", Mv("e1", "e5"), nullptr, 20, nullptr, 19},
        {"promotion to a queen", "8/pp2P3/k7/8/8/8/8/K7", Mv("e7", "e8", PK_QUEEN), nullptr, 20, nullptr, 4},
        {"promotion to a rook", "8/pp2P3/k7/8/8/8/8/K7", Mv("e7", "e8", PK_ROOK), nullptr, 20, nullptr, 19},
        {"rook move", "k7/pp6/8/8/8/8/8/K6R", Mv("h1", "h4"), nullptr, 20, nullptr, 19},
        {"king move with a queen elsewhere", "k7/pp6/8/8/8/8/8/K6Q", Mv("a1", "b1"), nullptr, 20, nullptr, 19},
        {"the dispatchers' cap", "k7/pp6/8/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 32767, nullptr, 4},
        {"node cap 6", "k7/pp6/8/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 6, nullptr, 4},
        {"node cap 5", "k7/pp6/8/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 5, nullptr, 4},
        {"node cap 4", "k7/pp6/8/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 4, nullptr, 3},
        {"a marked black officer is not counted", "k7/pp6/2bnr3/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 20, "e6", 4},
        {"a marked queen does not cap", "k7/pp6/8/8/8/8/8/K6Q", Mv("h1", "h4"), nullptr, 20, "h1", 19},
    };
    for (const auto& c : cases) {
        for (int queenCap : {1, 0}) {
            TestPosition tp(c.fen, 5);
            tp.m_problem.m_shLFQMDepth = 0; // the unbounded bound with depth 0: no quicker-mate step
            tp.m_problem.m_shSearchPlies = 5;
            if (c.marked) tp->m_aSquares[Sq(c.marked)] |= MARK;
            if (c.watched) {
                tp->m_aWatchedFigures[0] = Sq(c.watched);
                tp.m_pContext->m_nWatchedFigureCount = 1;
            }
            TChessMove only[1] = {c.move};
            tp.m_pContext->m_nWorkerMode = 1;
            tp.m_pContext->m_nWorkerListCount = 1;
            tp.m_pContext->m_pWorkerList = only;
            g_entries.clear();
            g_pfnFFMNodeEntryHook = &Record;
            FindMateFFM(*tp, TFFMVariant{3, 1, 0, 1, uint8_t(queenCap), 32767}, c.nodeCap);
            g_pfnFFMNodeEntryHook = nullptr;
            const std::string what = std::string(c.what) + (queenCap ? "" : ", queen cap off");
            std::vector<uint16_t> childCaps;
            for (const TEntry& e : g_entries)
                if (e.plies == 3) childCaps.push_back(e.moveCap);
            ASSERT_FALSE(childCaps.empty()) << what;
            // Every reply's child gets the same cap.
            for (uint16_t cap : childCaps)
                EXPECT_EQ(cap, queenCap ? c.cappedChild : uint16_t(c.nodeCap - 1)) << what;
        }
    }
}

} // namespace
