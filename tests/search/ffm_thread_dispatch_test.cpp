// The thread dispatchers of a FindForcedMate split: every item they accept
// runs a variant of the table, and every other item ends in the error text,
// never in a quiet "no mate" for a variant that does not exist.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "search/ffm_search.h"
#include "search/ffm_variant_table.h"
#include "solver/level_work_items.h"

namespace {

// Filled by the entry hook and read by the tests' main loop, which clears it before each dispatch
// so that its size is the number of nodes entered for one item.
std::vector<TFFMVariant> g_entered;
void RecordEntry(const TChessboard&, const TFFMVariant& v, uint16_t cap) {
    EXPECT_EQ(cap, 32767);
    g_entered.push_back(v);
}

const std::string kNoImplementation = "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for ";

// The dispatcher's answer: the error text, or "" when it ran a node.
std::string Dispatch(TLevelWorkItem& item) {
    // Only std::runtime_error becomes text, copied before the exception object goes away. An
    // exception of another type leaves this function and fails the test.
    try {
        ChooseFFMThreadDispatcher(item)(item);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(FFMThreadDispatch, EveryAcceptedItemRunsAVariantOfTheTable) {
    TChessboard node{}; // no context: the node only reports its entry
    g_pfnFFMNodeEntryHook = &RecordEntry;
    int ran = 0;
    // Log, register and cap also take values above 1 (7 and 2), because the dispatcher must read
    // them as flags, where nonzero means set. The bounds mix accepted values, near misses such as
    // 10 and -9, and 0.
    for (int kind = 0; kind <= 9; ++kind)
        for (int verify = -1; verify <= 1; ++verify)
            for (int log : {0, 1, 7})
                for (int reg : {0, 1, 2})
                    for (int cap : {0, 1, 2})
                        for (int16_t bound : {9, 11, 32767, -11, -32767, 0, 3, 10, -9}) {
                            TLevelWorkItem item;
                            item.m_pNode = &node;
                            item.m_nFFMKind = uint8_t(kind);
                            item.m_nVerifyHeuristics = int8_t(verify);
                            item.m_bLogMoves = uint8_t(log);
                            item.m_bUseRegister = uint8_t(reg);
                            item.m_bQueenCap = uint8_t(cap);
                            item.m_shLookForQuickerMateDepth = bound;
                            // The variant the node should report: the flags are folded to 0 or 1,
                            // so log 7 is expected as 1, while kind, verify and bound must arrive
                            // unchanged.
                            const TFFMVariant want{uint8_t(kind), int8_t(verify), uint8_t(log != 0),
                                                   uint8_t(reg != 0), uint8_t(cap != 0), bound};
                            const bool ordinary = bound == 9 || bound == 11 || bound == 32767;
                            // A negative bound is accepted only in this one combination. Kind 2
                            // with bound -11 and log 1 must therefore throw, although kind 2 with
                            // bound 11 and log 1 runs.
                            const bool entry = kind == 2 && log == 0 && reg != 0 && cap == 0 &&
                                               (bound == -11 || bound == -32767);
                            g_entered.clear();
                            const std::string error = Dispatch(item);
                            const std::string what = FFMVariantName(want);
                            if (ordinary || entry) {
                                ++ran;
                                EXPECT_EQ(error, "") << what;
                                ASSERT_EQ(g_entered.size(), 1u) << what;
                                EXPECT_EQ(g_entered[0], want) << what;
                                EXPECT_NE(FindFFMVariant(want), nullptr) << what;
                            } else {
                                // The text names the bound even when another field rules the item
                                // out, as with kind 3 and bound -11, because each of the other
                                // values is valid by itself.
                                EXPECT_EQ(error, kNoImplementation + "m_shLookForQuickerMateDepth") << what;
                                EXPECT_TRUE(g_entered.empty()) << what;
                            }
                        }
    g_pfnFFMNodeEntryHook = nullptr;
    // Ordinary bounds give 10 * 3 * 3 * 3 * 3 * 3 = 2430 items. The negative ones give 3 verify
    // values * 2 nonzero register values * 2 bounds = 12, so 2442 in all.
    EXPECT_EQ(ran, 10 * 3 * 3 * 3 * 3 * 3 + 3 * 2 * 2);
}

TEST(FFMThreadDispatch, KindAndVerifyHeuristicsOutsideTheTableThrowTheirTexts) {
    TChessboard node{};
    TLevelWorkItem item;
    item.m_pNode = &node;
    item.m_shLookForQuickerMateDepth = 9;
    item.m_nFFMKind = 10;
    EXPECT_EQ(Dispatch(item), kNoImplementation + "bAllowExceptions");
    // Kind goes back to a valid value so that verify, one above its highest value of 1, is the
    // only reason left to throw.
    item.m_nFFMKind = 0;
    item.m_nVerifyHeuristics = 2;
    EXPECT_EQ(Dispatch(item), kNoImplementation + "VerifyHeuristics");
}
