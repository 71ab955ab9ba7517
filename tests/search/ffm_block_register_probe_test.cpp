// The temporary-register probe at the entry of a search node: the answer, the
// root kind and the node's FindForcedMate heuristic decide whether the node
// ends at once or searches; short problems and the register-off variants
// never probe.
#include <gtest/gtest.h>

#include <string>

#include "heuristics/special_heuristics.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "search/ffm_search.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

int g_entries = 0;
void Count(const TChessboard&, const TFFMVariant&, uint16_t) { ++g_entries; }

enum class TPlant { None, Mate, NoMate, Doubtful };

TEST(FFMRegisterProbe, AnswerRootKindAndHeuristicDecideTheNode) {
    const char* const kMateInTwo = "7k/1p6/6K1/8/8/8/8/1R6";
    ASSERT_TRUE(brute_force::MatesWithin(kMateInTwo, 2));
    const struct {
        const char* what;
        TPlant plant;
        int pliesAtRoot;
        uint8_t rootKind;
        bool findForcedMate; // SH_FINDFORCEDMATE in the node's set
        uint8_t reg;
        uint8_t result;
        bool searched; // the node entered child nodes
        uint16_t moveCap = 32766;
    } cases[] = {
        {"nothing stored", TPlant::None, 11, 0, false, 1, 1, true},
        {"a stored mate", TPlant::Mate, 11, 0, false, 1, 1, false},
        {"a stored refutation", TPlant::NoMate, 11, 0, false, 1, 0, false},
        {"a refutation with the heuristic", TPlant::NoMate, 11, 2, true, 1, 0, false},
        {"doubtful, root kind 0, heuristic", TPlant::Doubtful, 11, 0, true, 1, 0, false},
        {"doubtful, root kind 1, heuristic", TPlant::Doubtful, 11, 1, true, 1, 0, false},
        {"doubtful, root kind 0, no heuristic", TPlant::Doubtful, 11, 0, false, 1, 1, true},
        {"doubtful, root kind 2, heuristic", TPlant::Doubtful, 11, 2, true, 1, 1, true},
        {"a short problem never probes", TPlant::NoMate, 9, 0, false, 1, 1, true},
        {"the register-off variant never probes", TPlant::NoMate, 11, 0, false, 0, 1, true},
        // Three moves are 5 plies: a mate known within 7 proves nothing there.
        {"a capped node asks within its cap", TPlant::Mate, 11, 0, false, 1, 1, true, 3},
    };
    // A register budget, so that doubtful entries are kept (it is 0 until the
    // options are read).
    const uint32_t savedBudget = TempRegisterLimitMiB.load();
    TempRegisterLimitMiB.store(64);
    for (const auto& c : cases) {
        RegisteredPosition rp(kMateInTwo, 7, c.pliesAtRoot);
        rp.m_problem.m_shSearchPlies = 7;
        rp.m_problem.m_shLFQMDepth = 0; // no quicker-mate step: a search shows in the child nodes
        rp->m_nRootKind = c.rootKind;
        rp->m_nSpecialHeuristics = c.findForcedMate ? TSpecialHeuristics(SH_FINDFORCEDMATE) : 0;
        rp->m_nHeuristicStateWord = rp->ComputeHeuristicStateWord();
        rp.Register().SetMemoryLimit(); // room for the doubtful entries
        switch (c.plant) {
        case TPlant::None: break;
        case TPlant::Mate: rp.Register().Insert(7, *rp, true); break;
        case TPlant::NoMate: rp.Register().Insert(7, *rp, false); break;
        case TPlant::Doubtful:
            rp.Register().InsertDoubtful(7, *rp, rp->m_nSpecialHeuristics, rp->m_nHeuristicStateWord);
            break;
        }
        g_entries = 0;
        g_pfnFFMNodeEntryHook = &Count;
        const uint8_t r = FindMateFFM(*rp, TFFMVariant{3, 1, 0, c.reg, 0, 32767}, c.moveCap);
        g_pfnFFMNodeEntryHook = nullptr;
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(g_entries > 1, c.searched) << c.what;
    }
    TempRegisterLimitMiB.store(savedBudget);
}

} // namespace
