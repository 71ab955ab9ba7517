#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "heuristics/special_heuristics.h"
#include "precalc/search_observer.h"
#include "register/register_keys.h"
#include "register/short_mate_tests.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/ffm_search_node_impl.h"
#include "search/ffm_variant_table.h"
#include "search/fixed_depth_mates.h"
#include "search/line_repetition.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/knight_check_cycle.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TFFMVariant Variant(int kind, int verify = 1, int bound = 9, int reg = 1, int queenCap = 0, int log = 0) {
    return TFFMVariant{uint8_t(kind), int8_t(verify), uint8_t(log), uint8_t(reg), uint8_t(queenCap), int16_t(bound)};
}

// Mates of one to four moves and positions without one.
const char* const kPositions[] = {
    "k7/8/1K6/8/8/8/8/7R",     // #1
    "7k/1p6/6K1/8/8/8/8/1R6",  // #2
    "7k/5K2/8/6P1/8/8/8/8",    // g6 stalemates
    "7k/5K2/6P1/8/8/8/8/8",    // #3 by g7
    "2k5/8/1K6/8/8/8/8/7R",    // #2
    "8/8/8/8/8/8/8/k3K2Q",     // #4
    "7k/8/6K1/8/8/8/8/6B1",    // no mate
    "kb6/p7/8/1K6/8/8/8/2R5",  // a quiet key
    "6k1/5ppp/8/8/8/8/8/K2R4", // back-rank mate
    "r5k1/5ppp/8/8/8/8/5PPP/3R2K1",
};

// Brute force with every White move a check: what a kind-0 search proves.
struct CheckingSolver {
    bool WhiteMates(const brute_force::Position& p, int moves) {
        for (const brute_force::Move& m : brute_force::LegalMoves(p)) {
            const brute_force::Position q = brute_force::MakeMove(p, m);
            if (!brute_force::InCheck(q, false)) continue;
            const std::vector<brute_force::Move> replies = brute_force::LegalMoves(q);
            if (replies.empty()) return true;
            if (moves == 1) continue;
            bool all = true;
            for (const brute_force::Move& r : replies)
                if (!WhiteMates(brute_force::MakeMove(q, r), moves - 1)) {
                    all = false;
                    break;
                }
            if (all) return true;
        }
        return false;
    }
};

// Records every node entry.
struct TEntry {
    TFFMVariant variant;
    uint16_t moveCap;
    uint16_t plies;
};
std::vector<TEntry> g_entries;
void RecordEntry(const TChessboard& b, const TFFMVariant& v, uint16_t cap) {
    g_entries.push_back({v, cap, b.m_shPliesLeft});
}
struct HookScope {
    HookScope() {
        g_entries.clear();
        g_pfnFFMNodeEntryHook = &RecordEntry;
    }
    ~HookScope() { g_pfnFFMNodeEntryHook = nullptr; }
};

} // namespace

// With the generators handing out every legal move, kinds 1 to 9 are a full
// search within the smaller of the move cap and the plies left. Kind 0 plays
// checks only, but its quicker-mate step and short searches play every move:
// what it proves is a mate, and a mate by checks alone it always proves. The
// bound 32767 with LFQMDepth 0 runs no quicker-mate step: there the loops
// over White's and Black's moves do the whole work.
TEST(FFMSearchNode, AgreesWithBruteForce) {
    const struct {
        int plies;
        int cap;
    } bounds[] = {{1, 32766}, {3, 32766}, {5, 32766}, {7, 32766}, {9, 2}, {7, 3}, {5, 1}};
    const struct {
        int bound;
        int lfqm;
    } steps[] = {{9, -1}, {11, -1}, {32767, 0}, {32767, -1}, {32767, 3}};
    for (const char* fen : kPositions) {
        bool within[5], byChecks[5];
        for (int k = 1; k <= 4; ++k) {
            within[k] = brute_force::MatesWithin(fen, k);
            byChecks[k] = CheckingSolver{}.WhiteMates(brute_force::ParsePlacement(fen), k);
        }
        for (int kind : {0, 2, 5, 7, 9}) {
            for (int verify : {1, 0, -1}) {
                for (const auto& step : steps) {
                    for (const auto& b : bounds) {
                        TestPosition tp(fen, b.plies);
                        tp.m_problem.m_shLFQMDepth = int16_t(step.lfqm);
                        const TChessboard before = *tp;
                        const int moves = std::min(b.cap, (b.plies + 1) / 2);
                        const uint8_t r = FindMateFFM(*tp, Variant(kind, verify, step.bound), uint16_t(b.cap));
                        const std::string what = std::string(fen) + " kind " + std::to_string(kind) + " verify " +
                                                 std::to_string(verify) + " bound " + std::to_string(step.bound) +
                                                 " lfqm " + std::to_string(step.lfqm) + " plies " +
                                                 std::to_string(b.plies) + " cap " + std::to_string(b.cap);
                        // Every mate claimed is real; the short searches of
                        // the last plies miss none.
                        EXPECT_TRUE(r == 0 || within[moves]) << what;
                        if (b.plies <= 3 || b.cap <= 2) {
                            EXPECT_EQ(r, within[moves] ? 1 : 0) << what;
                        }
                        if (kind == 0 && moves >= 3) {
                            EXPECT_TRUE(r == 1 || !byChecks[moves]) << what;
                        }
                        EXPECT_TRUE(SameBoard(before, *tp)) << fen;
                    }
                }
            }
        }
    }
}

// Inside a long problem the register probe and store run; their answers agree
// with the full search too, and a second search reads the stored mate.
TEST(FFMSearchNode, RegisterInstancesAgreeWithBruteForce) {
    for (const char* fen : kPositions) {
        const bool expected = brute_force::MatesWithin(fen, 4);
        for (int reg : {1, 0}) {
            RegisteredPosition rp(fen, 7, 21);
            EXPECT_EQ(FindMateFFM(*rp, Variant(3, 1, 9, reg), 32766), expected ? 1 : 0) << fen << " reg " << reg;
            EXPECT_EQ(FindMateFFM(*rp, Variant(3, 1, 9, reg), 32766), expected ? 1 : 0) << fen << " again";
        }
    }
}

// A proved mate is stored unless the scheduler cancelled the search (its
// pause byte already lowered again; the kinds 3-4 block stores it then too)
// or the thread is told to leave the move.
TEST(FFMSearchNode, CancelledSearchStoresNoMate) {
    const char* const kMateInTwo = "7k/1p6/6K1/8/8/8/8/1R6";
    ASSERT_TRUE(brute_force::MatesWithin(kMateInTwo, 2));
    const struct {
        uint32_t cancels;
        uint8_t pause;
        int verify;
        int queenCap;
        bool stored;
    } cases[] = {{0, 0, 1, 0, true}, {1, 0, 1, 0, false}, {0, 2, 1, 0, false},
                 // the kinds 3-4 block keeps the mate after a cancel, not after a pause
                 {1, 0, 0, 1, true}, {0, 2, 0, 1, false}};
    for (const auto& c : cases) {
        RegisteredPosition rp(kMateInTwo, 7);
        rp.m_problem.m_shSearchPlies = 7;
        rp.m_problem.m_shLFQMDepth = 0; // no quicker-mate step: the node itself proves the mate
        rp.m_pContext->m_nAbortCount = c.cancels;
        rp.m_pContext->m_nPauseRequest = c.pause;
        const uint8_t r = FindMateFFM(*rp, Variant(3, c.verify, 32767, 1, c.queenCap), 32766);
        if (c.pause == 0) {
            EXPECT_EQ(r, 1) << c.cancels;
        }
        EXPECT_EQ(rp.Lookup(7) == REG_MATE, c.stored) << c.cancels << " " << int(c.pause) << " verify " << c.verify;
    }
}

// The recursive mate-in-n driver stores the mate it proves also after the
// scheduler cancelled the thread's search: a cancel only turns searches into
// "no mate", so a mate found meanwhile still holds.
TEST(FFMSearchNode, RecursiveDriverStoresItsMateAfterACancel) {
    const char* const kMateInTwo = "7k/1p6/6K1/8/8/8/8/1R6";
    for (const uint32_t cancels : {0u, 1u}) {
        RegisteredPosition rp(kMateInTwo, 7);
        rp.m_problem.m_shSearchPlies = 7;
        rp.m_pContext->m_nAbortCount = cancels;
        EXPECT_TRUE(rp->FindMateInMovesRecursive(4)) << cancels;
        EXPECT_EQ(rp.Lookup(7), REG_MATE) << "cancels " << cancels;
    }
}

// The recursive driver keys the register as the register's own test does:
// castling is judged from the search root, so a rook that went away and came
// back in the line before the root leaves Black's castling as the squares
// show it, and the proved mate is stored.
TEST(FFMSearchNode, RecursiveDriverJudgesCastlingFromTheSearchRoot) {
    const char* const kMateInOne = "4k2r/8/4K3/8/8/8/8/R7"; // Ra1-a8 mates; castling does not matter
    ASSERT_TRUE(brute_force::MatesWithin(kMateInOne, 1));
    RegisteredPosition rp(kMateInOne, 7);
    rp.m_problem.m_shSearchPlies = 7;
    rp.SetLastMove("h7", "h8"); // the rook came back to h8 before the search began
    rp.m_pContext->m_pRootBoard = &*rp;
    EXPECT_TRUE(rp->IsRegisterKeyEligible());
    EXPECT_TRUE(rp->FindMateInMovesRecursive(4));
    EXPECT_EQ(rp.Lookup(7), REG_MATE);
}

// The mate store skips a hand-over or a stop aimed at this thread or at every
// thread; a pause, or a request aimed at another thread, lets it store.
TEST(FFMSearchNode, MateStoreSkipsOnlyRequestsAimedHere) {
    const char* const kMateInTwo = "7k/1p6/6K1/8/8/8/8/1R6";
    ASSERT_TRUE(brute_force::MatesWithin(kMateInTwo, 2));
    const struct {
        uint8_t state;
        int target; // -2: another thread, -3: this thread
        bool stored;
    } cases[] = {
        {RS_RUN, -1, true},        {RS_PAUSE, -1, true},       {RS_HAND_OVER, -2, true}, {RS_STOP, -2, true},
        {RS_HAND_OVER, -1, false}, {RS_HAND_OVER, -3, false}, {RS_STOP, -1, false},     {RS_STOP, -3, false},
    };
    for (const auto& c : cases) {
        RegisteredPosition rp(kMateInTwo, 7);
        const int16_t own = int16_t(rp.m_pContext->m_nThreadId);
        rp.m_problem.m_nStopTargetId = int16_t(c.target == -2 ? own + 1 : c.target == -3 ? own : -1);
        rp.m_problem.m_nRunState = c.state;
        short_mate_tests::StoreVerdict(*rp, 7, true);
        rp.m_problem.m_nRunState = RS_RUN;
        EXPECT_EQ(rp.Lookup(7) == REG_MATE, c.stored) << int(c.state) << " target " << c.target;
    }
}

// A mate the move loop proves is stored within the smaller of the plies left
// and the move cap's plies, both widened by the deepening's extra moves when
// mates beyond the iteration count.
TEST(FFMSearchNode, LoopMateIsStoredWithinThePliesTheNodeMayUse) {
    const char* const kMateInOne = "k7/8/1K6/8/8/8/8/7R";
    const char* const kMateInTwo = "7k/1p6/6K1/8/8/8/8/1R6";
    const struct {
        const char* fen;
        int plies;
        uint16_t moveCap;
        int16_t extraMoves; // -1: mates beyond the iteration do not count
        int stored;
    } cases[] = {
        {kMateInTwo, 9, 32767, -1, 9}, {kMateInTwo, 9, 4, -1, 7}, {kMateInTwo, 9, 3, -1, 5},
        {kMateInOne, 7, 32767, -1, 7}, {kMateInOne, 7, 32767, 2, 11}, {kMateInTwo, 9, 4, 1, 9},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(brute_force::MatesWithin(c.fen, c.fen == kMateInOne ? 1 : 2));
        RegisteredPosition rp(c.fen, c.plies);
        rp.m_problem.m_shSearchPlies = uint16_t(c.plies);
        rp.m_problem.m_shLFQMDepth = 0; // no quicker-mate step: the loop proves the mate
        if (c.extraMoves >= 0) {
            rp.m_pContext->m_bMateBeyondIteration = 1;
            rp.m_pContext->m_shDeepeningExtraMoves = c.extraMoves;
        }
        const std::string what = std::string(c.fen) + " cap " + std::to_string(c.moveCap);
        EXPECT_EQ(FindMateFFM(*rp, Variant(6, 0, 32767, 1, 0), c.moveCap), 1) << what;
        EXPECT_EQ(rp.Lookup(uint16_t(c.stored)), REG_MATE) << what;
        EXPECT_NE(rp.Lookup(uint16_t(c.stored - 2)), REG_MATE) << what;
    }
}

// Probe and store judge castling over the whole line: a rook that left h1
// and came back before the search root has lost its right there as well, so
// the node neither trusts nor writes the entry of its squares.
TEST(FFMSearchNode, CastlingLostBeforeTheSearchRootKeepsTheRegisterOut) {
    const char* const kRh8Mates = "k7/pp6/8/8/8/8/P7/1n2K2R";
    ASSERT_TRUE(brute_force::MatesWithin(kRh8Mates, 1));
    const struct {
        const char* line;
        bool rootAfterLine; // the search starts from the position the line reached
        bool keyed;
    } cases[] = {
        {"a2a3 b1c3 a3a4 c3b1", false, true},
        {"a2a3 b1c3 a3a4 c3b1", true, true},
        {"h1h2 b1c3 h2h1 c3b1", false, false},
        {"h1h2 b1c3 h2h1 c3b1", true, false},
    };
    for (const auto& c : cases) {
        for (const bool plantNoMate : {false, true}) {
            RegisteredPosition rp(kRh8Mates, 15, 15);
            rp.m_problem.m_shSearchPlies = 15;
            TChessboard* node = &*rp;
            const std::string line(c.line);
            for (size_t i = 0; i + 4 <= line.size(); i += 5) {
                node = rp.Play(*node, Mv(line.substr(i, 4)));
                ASSERT_NE(node, nullptr) << c.line;
            }
            if (c.rootAfterLine) rp.m_pContext->m_pRootBoard = node;
            // A no-mate entry that only a trusted probe would believe.
            if (plantNoMate) rp.Register().Insert(11, *node, false);
            const std::string what = std::string(c.line) + (c.rootAfterLine ? " root after it" : "") +
                                     (plantNoMate ? " planted" : "");
            const uint8_t r = FindMateFFM(*node, Variant(8, 1, 9), 32767);
            if (plantNoMate) {
                EXPECT_EQ(r, c.keyed ? 0 : 1) << what;
            } else {
                EXPECT_EQ(r, 1) << what;
                EXPECT_EQ(rp.Register().Lookup(11, *node, 0, 0) == REG_MATE, c.keyed) << what;
            }
        }
    }
}

// The register-off members prove the same mates and store none of them, the
// one at once after the check as well as the one after every reply.
TEST(FFMSearchNode, RegisterOffMembersStoreNoMate) {
    const char* const kMateInOne = "k7/8/1K6/8/8/8/8/7R";
    const char* const kMateInTwo = "7k/1p6/6K1/8/8/8/8/1R6";
    const TFFMVariant variants[] = {{4, 0, 0, 0, 0, 32767}, {4, -1, 0, 0, 1, 32767}, {4, 1, 0, 0, 0, 9},
                                    {5, -1, 0, 0, 0, 11},   {4, 0, 0, 1, 0, 32767}};
    for (const char* fen : {kMateInOne, kMateInTwo}) {
        ASSERT_TRUE(brute_force::MatesWithin(fen, fen == kMateInOne ? 1 : 2));
        for (const TFFMVariant& v : variants) {
            RegisteredPosition rp(fen, 9);
            rp.m_problem.m_shSearchPlies = 9;
            TFFMNodeRules rules;
            rules.m_bQuickerMate = false; // the loop proves the mate
            const std::string what = std::string(fen) + " " + FFMVariantName(v);
            EXPECT_EQ(FindMateFFMWithRules(*rp, v, 32767, rules), 1) << what;
            EXPECT_EQ(rp.Lookup(9) == REG_MATE, v.m_bRegister != 0) << what;
        }
    }
}

// The short searches: mate in one below 3 plies or a budget below 3, mate in
// two at 3; with more plies left than the budget a three-ply copy is searched.
TEST(FFMSearchNode, ShortSearches) {
    const struct {
        const char* fen;
        int plies;
        int cap;
        uint8_t expected;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/7R", 1, 32766, 1},    // mate in one, whatever the cap
        {"7k/1p6/6K1/8/8/8/8/1R6", 1, 32766, 0}, // #2 with one ply
        {"7k/1p6/6K1/8/8/8/8/1R6", 3, 32766, 1},
        {"7k/1p6/6K1/8/8/8/8/1R6", 9, 2, 1},     // budget 3 on 9 plies
        {"7k/1p6/6K1/8/8/8/8/1R6", 9, 1, 0},     // budget 1: mate in one only
        {"7k/5K2/6P1/8/8/8/8/8", 9, 2, 0},       // #3 beyond a budget of 3
        {"k7/8/1K6/8/8/8/8/7R", 21, 1, 1},
        {"k7/8/1K6/8/8/8/8/7R", 0, 32766, 0},    // no ply left: no move to mate with
        {"7k/1p6/6K1/8/8/8/8/1R6", 3, 0, 1},     // a cap of 0 sets no budget
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(FindMateFFM(*tp, Variant(3), uint16_t(c.cap)), c.expected)
            << c.fen << " plies " << c.plies << " cap " << c.cap;
    }
}

// Kind 0 passes every non-checking candidate over; kind 3 plays a quiet key.
TEST(FFMSearchNode, KindZeroPlaysChecksOnly) {
    const char* fen = "k7/8/8/8/8/K5R1/8/4R3"; // #2 by a quiet key, no mate by checks alone
    ASSERT_TRUE(brute_force::MatesWithin(fen, 2));
    ASSERT_FALSE(CheckingSolver{}.WhiteMates(brute_force::ParsePlacement(fen), 3));
    for (int kind : {0, 3}) {
        TestPosition tp(fen, 5);
        tp.m_problem.m_shLFQMDepth = 0; // no quicker-mate step
        EXPECT_EQ(FindMateFFM(*tp, Variant(kind, 1, 32767), 32766), kind == 0 ? 0 : 1) << "kind " << kind;
    }
}

// Values that name no variant answer 0 without searching.
TEST(FFMSearchNode, UnacceptedVariantsAnswerNoMate) {
    const TFFMVariant cases[] = {
        Variant(10), Variant(1, 2), Variant(1, -2), Variant(1, 1, 10), Variant(1, 1, 0), Variant(1, 1, -9),
        Variant(3, 1, -11),         // negative bounds belong to kind 2
        Variant(2, 1, -11, 1, 1),   // ... with the queen cap off
        Variant(2, 1, -32767, 0),   // ... and the register on
        Variant(1, 1, 9, 2),
        Variant(1, 1, 9, 1, 2),
        Variant(1, 1, 9, 1, 0, 2),
    };
    for (const TFFMVariant& v : cases) {
        TestPosition tp("k7/8/1K6/8/8/8/8/7R", 1);
        EXPECT_EQ(FindMateFFM(*tp, v, 32766), 0) << int(v.m_nKind) << " " << int(v.m_nVerify) << " " << v.m_shBound;
    }
    TestPosition tp("k7/8/1K6/8/8/8/8/7R", 1);
    ASSERT_TRUE(brute_force::MatesWithin("k7/8/1K6/8/8/8/8/7R", 1));
    EXPECT_EQ(FindMateFFM(*tp, Variant(1), 0), 1) << "a move cap of 0 bounds nothing";
    EXPECT_EQ(FindMateFFM(*tp, Variant(2, 1, -11), 32767), 1);
    EXPECT_EQ(FindMateFFM(*tp, Variant(2, 0, -32767), 32767), 1);
}

// The hook sees every node with its variant and move cap: the recursion
// passes one move less, a kind-2 relative hands its children the positive
// bound.
TEST(FFMSearchNode, EntryHookSeesRecursion) {
    const char* fen = "7k/5K2/6P1/8/8/8/8/8"; // #3
    for (int verify : {1, 0}) {
        for (int16_t bound : {int16_t(-11), int16_t(-32767)}) {
            HookScope hook;
            TestPosition tp(fen, 5);
            EXPECT_EQ(FindMateFFM(*tp, Variant(2, verify, bound), 32767), 1);
            ASSERT_GE(g_entries.size(), 2u);
            EXPECT_EQ(g_entries[0].variant, Variant(2, verify, bound));
            EXPECT_EQ(g_entries[0].moveCap, 32767);
            for (size_t i = 1; i < g_entries.size(); ++i) {
                EXPECT_EQ(g_entries[i].variant, Variant(2, verify, -bound)) << i;
                EXPECT_EQ(g_entries[i].moveCap, 32767 - (5 - g_entries[i].plies) / 2);
            }
        }
    }
}

// A move cap of 0 bounds nothing: the node searches its plies left and its
// children get the cap 65535, their children 65534.
TEST(FFMSearchNode, MoveCapZeroHandsChildrenTheWidestCap) {
    const char* fen = "7k/5K2/6P1/8/8/8/8/8"; // #3
    ASSERT_TRUE(brute_force::MatesWithin(fen, 3));
    HookScope hook;
    TestPosition tp(fen, 7);
    tp.m_problem.m_shLFQMDepth = 0; // no quicker-mate step: the loop proves it
    EXPECT_EQ(FindMateFFM(*tp, Variant(3, 1, 32767), 0), 1);
    ASSERT_GE(g_entries.size(), 2u);
    EXPECT_EQ(g_entries[0].moveCap, 0);
    bool sawGrandchild = false;
    for (size_t i = 1; i < g_entries.size(); ++i) {
        EXPECT_EQ(g_entries[i].moveCap, uint16_t(0 - (7 - g_entries[i].plies) / 2)) << g_entries[i].plies;
        sawGrandchild = sawGrandchild || g_entries[i].plies == 3;
    }
    EXPECT_TRUE(sawGrandchild);
}

// A knight's checks repeat the placement of eight White moves earlier, the
// first of them taking a black pawn: a reply that the kind's own search does
// not mate is searched again by the kind-3 partner, with the context's kind 3
// for the call and the node's kind again afterwards. Without the capture the
// cycle does not count and no kind-3 search runs; kinds from 3 up never
// re-check.
TEST(FFMSearchNode, KnightCheckCycleRecheckWithKindThree) {
    const struct {
        const char* fen; // White to move, 21 plies at the root
        int kind;
        int verify;
        bool recheck;
        int log = 0;
    } cases[] = {
        {"7k/5ppp/7N/8/8/p7/P7/K7", 1, 1, true},  // the first check takes the pawn on f7
        {"7k/5ppp/7N/8/8/p7/P7/K7", 0, 1, true},
        {"7k/5ppp/7N/8/8/p7/P7/K7", 2, 0, true},  // the partner keeps VerifyHeuristics 0
        {"7k/5ppp/7N/8/8/p7/P7/K7", 2, -1, true}, // ... and -1
        {"7k/5ppp/7N/8/8/p7/P7/K7", 1, 0, true, 1}, // ... and the log
        {"7k/5ppp/7N/8/8/p7/P7/K7", 4, 1, false}, // no re-check above kind 2
        {"7k/6pp/7N/8/8/p7/P7/K7", 1, 1, false},  // no capture in the cycle
    };
    // The node's position after the cycle: no mate within its three moves.
    // Its only candidate, Nf7+, leaves Black one reply, so no reply ordering
    // stands between the node and the recursion.
    ASSERT_FALSE(brute_force::MatesWithin("7k/6pp/7N/8/8/p7/P7/K7", 3));
    for (const auto& c : cases) {
        TScopedTempDir dir; // for the log
        TestPosition tp(c.fen, 21);
        tp.m_problem.m_shLFQMDepth = 0; // no quicker-mate step
        TChessboard* x = PlayKnightCheckCycle(tp);
        ASSERT_NE(x, nullptr) << c.fen << ": every move plays and every White move checks";
        ASSERT_EQ(x->m_shPliesLeft, 5);
        ASSERT_EQ(x->IsKnightCheckCycleRepetition(8), c.recheck || c.kind > 2) << c.fen;
        tp.m_pContext->m_nFFMKind = uint8_t(c.kind);
        uint8_t r;
        {
            const TKindEntryRecorder recorder;
            r = FindMateFFM(*x, Variant(c.kind, c.verify, 32767, 1, 0, c.log), 32766);
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(tp.m_pContext->m_nFFMKind, c.kind);
        bool sawKindThree = false;
        for (const TKindEntry& e : KindEntries()) {
            if (e.variant.m_nKind != 3) continue;
            sawKindThree = true;
            EXPECT_EQ(e.variant, Variant(3, c.verify, 32767, 1, 0, c.log)) << c.fen << " kind " << c.kind;
            EXPECT_EQ(e.contextKind, 3) << c.fen << " kind " << c.kind;
        }
        EXPECT_EQ(sawKindThree, c.recheck) << c.fen << " kind " << c.kind;
    }
}

// The queen cap: after White's queen move against fewer than three unwatched
// black officers off the edge the recursion gets 4 moves, otherwise one less.
TEST(FFMSearchNode, QueenCapLimitsTheRecursion) {
    const struct {
        const char* fen;
        const char* to;      // the queen's move from h1
        const char* watched; // a watched figure's square, or null
        uint16_t expectedCap;
    } cases[] = {
        {"k7/pp6/8/8/8/8/8/K6Q", "h4", nullptr, 4},      // no black officer
        {"k7/pp6/2bn4/8/8/8/8/K6Q", "h4", nullptr, 4},   // two
        {"k7/pp6/2bnr3/8/8/8/8/K6Q", "h4", nullptr, 19}, // three
        {"kbnr4/pp6/8/8/8/8/8/K6Q", "h4", nullptr, 4},   // three on the edge do not count
        {"k7/pp6/2bnr3/8/8/8/8/K6Q", "h4", "e6", 4},     // a watched one does not count
        {"k7/ppb5/2n5/8/4r3/8/8/K6Q", "e4", nullptr, 19}, // counted before the queen takes one
    };
    for (const auto& c : cases) {
        for (int queenCap : {1, 0}) {
            HookScope hook;
            TestPosition tp(c.fen, 5);
            tp.m_problem.m_shLFQMDepth = 0;
            if (c.watched) {
                tp->m_aWatchedFigures[0] = Sq(c.watched);
                tp.m_pContext->m_nWatchedFigureCount = 1;
            }
            TChessMove only[1] = {Mv("h1", c.to)};
            tp.m_pContext->m_nWorkerMode = 1;
            tp.m_pContext->m_nWorkerListCount = 1;
            tp.m_pContext->m_pWorkerList = only;
            FindMateFFM(*tp, Variant(3, 1, 32767, 1, queenCap), 20);
            ASSERT_GE(g_entries.size(), 2u) << c.fen << " " << c.to;
            EXPECT_EQ(g_entries[1].moveCap, queenCap ? c.expectedCap : 19) << c.fen << " queen cap " << queenCap;
        }
    }
}

// Worker modes: 1 and 2 take the handed list, 3 the shared list, with its
// indices taken one by one; every node below sees mode 0. Mode 0 generates its
// own list whatever lists the context still points to.
TEST(FFMSearchNode, WorkerModes) {
    const char* fen = "2k5/8/1K6/8/8/8/8/7R"; // #2
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 2);
    ASSERT_FALSE(keys.empty());
    const TChessMove key = Mv(keys[0]);
    const TChessMove quiet = Mv("b6", "a6");
    for (uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3)}) {
        for (bool withKey : {true, false}) {
            TestPosition tp(fen, 5);
            TChessMove list[2] = {quiet, key};
            TSharedMoveList shared;
            shared.m_aMoves[0] = quiet;
            shared.m_aMoves[1] = key;
            shared.m_nCount = withKey ? 2 : 1;
            if (mode == 3 || mode == 0) tp.m_pContext->m_pSharedMoveList = &shared;
            if (mode != 3) {
                tp.m_pContext->m_pWorkerList = list;
                tp.m_pContext->m_nWorkerListCount = withKey ? 2 : 1;
            }
            tp.m_pContext->m_nWorkerMode = mode;
            tp.m_problem.m_shLFQMDepth = 0;
            EXPECT_EQ(FindMateFFM(*tp, Variant(3, 1, 32767), 32766), withKey || mode == 0 ? 1 : 0)
                << "mode " << int(mode);
            EXPECT_EQ(tp.m_pContext->m_nWorkerMode, 0);
            if (mode == 3 && !withKey) {
                EXPECT_EQ(shared.m_nNext, shared.m_nCount);
            }
            if (mode == 0) {
                EXPECT_EQ(shared.m_nNext, 0); // a stale shared list hands out nothing
            }
        }
    }
}

// A shared list index already taken by another worker is not searched here.
TEST(FFMSearchNode, SharedListWorkerTakesOnlyItsIndices) {
    const char* fen = "2k5/8/1K6/8/8/8/8/7R";
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 2);
    ASSERT_FALSE(keys.empty());
    TestPosition tp(fen, 5);
    TSharedMoveList shared;
    shared.m_aMoves[0] = Mv(keys[0]);
    shared.m_aMoves[1] = Mv("b6", "a6");
    shared.m_nCount = 2;
    shared.m_nNext = 1; // another worker took the key
    tp.m_pContext->m_pSharedMoveList = &shared;
    tp.m_pContext->m_nWorkerMode = 3;
    tp.m_problem.m_shLFQMDepth = 0;
    EXPECT_EQ(FindMateFFM(*tp, Variant(3, 1, 32767), 32766), 0);
}

// A worker far from the leaves keeps the shared list as the splitting node
// filtered it: filtered again, a long list would be cut under the
// skip-worst rule and the worker's index would miss the move it was given.
TEST(FFMSearchNode, SharedListWorkerKeepsTheSharedOrderAndLength) {
    const char* fen = "k7/8/1K6/8/8/8/8/1R5R";
    ASSERT_TRUE(brute_force::MatesWithin(fen, 1));
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 1);
    ASSERT_EQ(keys, std::vector<std::string>{"h1h8"});
    TestPosition tp(fen, 13);
    TSharedMoveList shared;
    for (const brute_force::Move& m : brute_force::LegalMoves(brute_force::ParsePlacement(fen)))
        if (brute_force::MoveText(m) != keys[0]) shared.m_aMoves[shared.m_nCount++] = TChessMove{m.from, m.to, 0, 0};
    ASSERT_GT(shared.m_nCount, 25); // the key stands beyond what a cut list keeps
    shared.m_aMoves[shared.m_nCount] = Mv("h1", "h8");
    shared.m_nNext = shared.m_nCount++; // the other workers took every move before the key
    tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_SKIPWORSTWHITEMOVES;
    tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
    tp.m_pContext->m_pSharedMoveList = &shared;
    tp.m_pContext->m_nWorkerMode = 3;
    tp.m_problem.m_shLFQMDepth = 0;
    EXPECT_EQ(FindMateFFM(*tp, Variant(3, 1, 32767), 32766), 1);
    EXPECT_EQ(shared.m_nNext, shared.m_nCount);
}

// Stops, abandons and hand-overs at the loop top.
TEST(FFMSearchNode, RunStateAtTheLoopTop) {
    const char* mate = "7k/5K2/6P1/8/8/8/8/8"; // #3
    const char* none = "7k/8/6K1/8/8/8/8/6B1";
    const struct {
        const char* fen;
        uint8_t state;
        int16_t target;
        uint8_t pause;
        int16_t handOverBound; // relative to the plies left
        uint8_t expected;
        bool quickerMate = true; // off: the loop top answers before the quicker-mate step
    } cases[] = {
        {mate, RS_STOP, -1, 0, 0, 0},
        {mate, RS_STOP, 0, 0, 0, 0},
        {mate, RS_STOP, 7, 0, 0, 1}, // aimed at another thread
        {mate, RS_RUN, -1, 2, 0, 0}, // abandon
        {none, RS_HAND_OVER, -1, 0, 1, 1},
        {mate, RS_HAND_OVER, -1, 0, 3, 0},
        // One ply below the bound the node returns mate, further below no mate.
        {none, RS_HAND_OVER, -1, 0, 1, 1, false},
        {mate, RS_HAND_OVER, -1, 0, 2, 0, false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 5);
        tp.m_problem.m_nRunState = c.state;
        tp.m_problem.m_nStopTargetId = c.target;
        tp.m_problem.m_shHandOverMoveNumber = int16_t(5 + c.handOverBound);
        tp.m_pContext->m_nPauseRequest = c.pause;
        TFFMNodeRules rules = kFFMTemplateRules;
        rules.m_bQuickerMate = c.quickerMate;
        EXPECT_EQ(FindMateFFMWithRules(*tp, Variant(3), 32766, rules), c.expected)
            << c.fen << " state " << int(c.state) << " target " << c.target << " quicker " << c.quickerMate;
    }
}

// A hand-over served at this node: the run state returns to the saved one,
// and the search goes on to its answer.
TEST(FFMSearchNode, HandOverAtOrAboveTheBoundIsServed) {
    TestPosition tp("7k/5K2/6P1/8/8/8/8/8", 5);
    tp.m_problem.m_nRunState = RS_HAND_OVER;
    tp.m_problem.m_nStopTargetId = -1;
    tp.m_problem.m_shHandOverMoveNumber = 5;
    tp.m_problem.m_nSavedRunState = RS_RUN;
    tp.m_problem.m_nSavedStopTargetId = -1;
    EXPECT_EQ(FindMateFFM(*tp, Variant(3), 32766), 1);
    EXPECT_EQ(tp.m_problem.m_nRunState.load(), RS_RUN);
}

namespace {

std::vector<int> g_withdrawals; // plies left of the nodes that withdrew a request

// The first node with five plies left meets a hand-over aimed at its thread
// for the level one ply above it.
void PostHandOverAboveFivePlies(const TChessboard& b, const TFFMVariant&, uint16_t) {
    TChessProblem& pr = *b.m_pProblem;
    if (b.m_shPliesLeft != 5 || pr.m_nRunState.load() != RS_RUN || !g_withdrawals.empty()) return;
    pr.m_nSavedRunState = RS_RUN;
    pr.m_nSavedStopTargetId = -1;
    pr.m_shHandOverMoveNumber = 6;
    pr.SetRunState(RS_HAND_OVER, b.m_pContext->m_nThreadId);
}

void RecordWithdrawal(const TChessboard& b) { g_withdrawals.push_back(b.m_shPliesLeft); }

} // namespace

// A hand-over for a level between a node and its child: the child gives up
// at its loop top, and the node withdraws the request right after that
// child's search, before any later loop top could serve it.
TEST(FFMSearchNode, HandOverBetweenNodeAndChildIsWithdrawnByTheNode) {
    TestPosition tp("4k3/8/8/3p4/8/2N2N2/1B3PPP/R2QK2R", 7);
    tp.m_problem.m_shLFQMDepth = 0;
    g_withdrawals.clear();
    g_pfnFFMNodeEntryHook = &PostHandOverAboveFivePlies;
    g_pfnFFMWithdrawalHook = &RecordWithdrawal;
    FindMateFFM(*tp, Variant(6, 0, 32767, 0), 32767);
    g_pfnFFMNodeEntryHook = nullptr;
    g_pfnFFMWithdrawalHook = nullptr;
    EXPECT_EQ(g_withdrawals, std::vector<int>{7});
    EXPECT_EQ(tp.m_problem.m_nRunState.load(), RS_RUN);
    EXPECT_EQ(tp.m_problem.m_nStopTargetId.load(), -1);
}

namespace {

int16_t g_nRetargetTo = -2;  // -2: the hook leaves the target alone
int g_nWindowState = -1;      // -1: the hook leaves the run state alone
int16_t g_nWindowBound = 0;   // 0: the hook leaves the plies bound alone
int g_nWithdrawalLooks = 0;

// Changes the request between the withdrawal's first look and its lock.
void ChangeRequestInTheWindow(const TChessboard& b) {
    ++g_nWithdrawalLooks;
    if (g_nRetargetTo != -2) b.m_pProblem->m_nStopTargetId = g_nRetargetTo;
    if (g_nWindowState >= 0) b.m_pProblem->m_nRunState = uint8_t(g_nWindowState);
    if (g_nWindowBound != 0) b.m_pProblem->m_shHandOverMoveNumber = g_nWindowBound;
}

} // namespace

// The withdrawal after a reply's search: aimed at this thread, every thread
// or a thread of this node's split it ends the request; a request aimed
// elsewhere is left without taking the lock. Under the lock each rule
// confirms it its own way; a stop posted meanwhile always stays.
// Which check each block's hand-over end makes under the lock.
TEST(FFMSearchNode, WithdrawalRuleOfEachBlock) {
    using W = THandOverWithdrawal;
    const std::pair<uint8_t, W> rows[] = {{5, W::SameRequest}, {14, W::SameRequest}, {16, W::NoStopMeanwhile}};
    for (const auto& [block, rule] : rows)
        EXPECT_EQ(ffm_node::WithdrawalRuleOf(block), rule) << "block " << int(block);
}

TEST(FFMSearchNode, WithdrawalConfirmsTheRequestItLookedAt) {
    using W = THandOverWithdrawal;
    enum : int16_t { kFirstChild = -3, kOwn = -4, kElsewhere = 999 };
    const struct {
        W rule;
        int16_t target, retarget;
        int windowState;
        uint8_t expectedState;
        int looks;
        int16_t windowBound; // 0: unchanged
    } cases[] = {
        {W::SameRequest, -1, -2, -1, RS_RUN, 1},
        {W::SameRequest, kFirstChild, -2, -1, RS_RUN, 1},
        {W::SameRequest, kElsewhere, -2, -1, RS_HAND_OVER, 0},
        // Another request for this very thread came in: it stays.
        {W::SameRequest, -1, kOwn, -1, RS_HAND_OVER, 1},
        {W::StillPending, -1, kOwn, -1, RS_RUN, 1},
        // A new request for another thread, or for a search below this node,
        // replaced the one looked at: it is not this node's to end.
        {W::StillPending, -1, kElsewhere, -1, RS_HAND_OVER, 1},
        {W::StillPending, -1, -2, -1, RS_HAND_OVER, 1, 7},
        {W::StillPending, -1, -2, -1, RS_RUN, 1, 5},
        {W::NoStopMeanwhile, kElsewhere, -2, -1, RS_HAND_OVER, 0},
        {W::NoStopMeanwhile, -1, kOwn, -1, RS_RUN, 1},
        // A pause meanwhile: only the no-stop rule puts the saved state back.
        {W::NoStopMeanwhile, -1, -2, RS_PAUSE, RS_RUN, 1},
        {W::SameRequest, -1, -2, RS_PAUSE, RS_PAUSE, 1},
        {W::StillPending, -1, -2, RS_PAUSE, RS_PAUSE, 1},
        {W::NoStopMeanwhile, -1, -2, RS_STOP, RS_STOP, 1},
        {W::SameRequest, -1, -2, RS_STOP, RS_STOP, 1},
    };
    for (const auto& c : cases) {
        TestPosition tp("7k/5K2/6P1/8/8/8/8/8", 7);
        tp.m_problem.m_nMultithreadingLevels = 2;
        const int16_t target = c.target == kFirstChild ? tp->GetFirstChildThreadId() : c.target;
        const int16_t retarget = c.retarget == kOwn ? tp.m_pContext->m_nThreadId : c.retarget;
        ASSERT_NE(target, tp.m_pContext->m_nThreadId);
        tp.m_problem.m_nSavedRunState = RS_RUN;
        tp.m_problem.m_nSavedStopTargetId = -1;
        tp.m_problem.m_shHandOverMoveNumber = 6;
        tp.m_problem.m_nStopTargetId = target;
        tp.m_problem.m_nRunState = RS_HAND_OVER;
        g_nRetargetTo = retarget;
        g_nWindowState = c.windowState;
        g_nWindowBound = c.windowBound;
        g_nWithdrawalLooks = 0;
        g_pfnFFMWithdrawalHook = &ChangeRequestInTheWindow;
        WithdrawUntakenHandOver(*tp, c.rule);
        g_pfnFFMWithdrawalHook = nullptr;
        const int row = int(&c - cases);
        EXPECT_EQ(tp.m_problem.m_nRunState.load(), c.expectedState) << "row " << row;
        EXPECT_EQ(g_nWithdrawalLooks, c.looks) << "row " << row;
    }
}

namespace {

int g_nPausesPosted = 0;

// A pause aimed at another thread replaces the request in the window.
void PauseElsewhereInTheWindow(const TChessboard& b) {
    TChessProblem& pr = *b.m_pProblem;
    if (pr.m_nRunState.load() != RS_HAND_OVER) return;
    ++g_nPausesPosted;
    pr.m_nStopTargetId = 999;
    pr.m_nRunState = RS_PAUSE;
}

} // namespace

// Each instance block confirms the withdrawal after a reply by its own rule:
// with a pause for another thread come in meanwhile, the kind-7 block of the
// plain generators puts the saved state back, the kind-6 blocks leave the
// pause in force.
TEST(FFMSearchNode, WithdrawalRuleFollowsTheInstanceBlock) {
    const struct {
        TFFMVariant variant;
        uint8_t expectedState;
    } cases[] = {
        {Variant(6, 0, 32767, 0), RS_PAUSE},
        {Variant(6, 1, 32767, 0), RS_PAUSE},
        {Variant(7, 0, 32767, 0), RS_RUN},
    };
    for (const auto& c : cases) {
        TestPosition tp("4k3/8/8/3p4/8/2N2N2/1B3PPP/R2QK2R", 7);
        tp.m_problem.m_shLFQMDepth = 0;
        g_withdrawals.clear();
        g_nPausesPosted = 0;
        g_pfnFFMNodeEntryHook = &PostHandOverAboveFivePlies;
        g_pfnFFMWithdrawalHook = &PauseElsewhereInTheWindow;
        FindMateFFM(*tp, c.variant, 32767);
        g_pfnFFMNodeEntryHook = nullptr;
        g_pfnFFMWithdrawalHook = nullptr;
        EXPECT_GE(g_nPausesPosted, 1) << int(c.variant.m_nKind) << int(c.variant.m_nVerify);
        EXPECT_EQ(tp.m_problem.m_nRunState.load(), c.expectedState) << int(c.variant.m_nKind) << int(c.variant.m_nVerify);
    }
}

// The line repetition: a position reached again by reversible moves four or
// more plies later repeats; a pawn move in between ends the walk.
TEST(FFMSearchNode, LineRepetition) {
    const struct {
        const char* fen;
        const char* moves[6];
        bool repeats;
    } cases[] = {
        {"k7/8/8/8/8/8/8/K6R", {"h1h2", "a8b8", "h2h1", "b8a8"}, true},
        {"k7/p7/8/8/8/8/8/K6R", {"h1h2", "a7a6", "h2h1", "a8b8"}, false},
        {"k7/8/8/8/8/8/8/K6R", {"h1h2", "a8b8", "h2h3", "b8a8"}, false},
        // Black's king back on e8: the earlier placement could still castle.
        {"4k2r/8/8/8/8/8/8/K6R", {"h1h2", "e8f8", "h2h1", "f8e8"}, false},
        {"4k2r/8/8/8/8/8/8/K6R", {"h1h2", "h8g8", "h2h1", "g8h8"}, false},
        {"4k3/8/8/8/8/8/8/K6R", {"h1h2", "e8f8", "h2h1", "f8e8"}, true},
        // Six quiet plies back to the start: the four-ply comparison fails,
        // the walk goes on two plies at a time.
        {"k7/8/8/8/8/8/8/K6R", {"h1h2", "a8b8", "h2h3", "b8b7", "h3h1", "b7a8"}, true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 9);
        tp.m_problem.m_shSearchPlies = 9;
        const TChessboard* at = &*tp;
        for (const char* m : c.moves) {
            if (!m) break;
            const std::string t(m);
            at = tp.Play(*at, Mv(t));
            ASSERT_NE(at, nullptr) << m;
        }
        EXPECT_EQ(line_repetition::RepeatsInSearchLine(*at, 9), c.repeats) << c.fen;
        EXPECT_EQ(at->IsRepeatedPosition(), c.repeats) << c.fen << ", the problem's search plies";
        EXPECT_FALSE(line_repetition::RepeatsInSearchLine(*at, 4)) << "beyond the search plies";
    }
}

// Black's replies as the node lists them: every black piece from a1 up, and
// under a move restriction the pass (from = to = Black's king) as the last
// reply, never while Black is in check.
TEST(FFMSearchNode, BlackRepliesEndWithThePassUnderARestriction) {
    // Out of check the pieces' moves are listed unchecked (the king's three
    // from a8 too); the move-maker refuses the illegal ones.
    const struct {
        const char* fen;
        const char* white[2];
        uint8_t restriction;
        int count; // the pass included
        bool pass;
        const char* firstFrom;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/2Q5", {"c1", "c7"}, 0, 3, false, "a8"},
        {"k7/8/1K6/8/8/8/8/2Q5", {"c1", "c7"}, 1, 4, true, "a8"},
        {"k7/7p/1K6/8/8/8/8/2Q5", {"c1", "c7"}, 2, 6, true, "h7"}, // h7 (55) before a8 (56)
        {"k7/7p/1K6/8/8/8/8/2Q5", {"c1", "a3"}, 1, 3, false, "a8"}, // in check: king moves only, no pass
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 5);
        TChessboard* w = tp.Play(*tp, Mv(c.white[0], c.white[1]));
        ASSERT_NE(w, nullptr) << c.fen;
        w->m_nMoveRestriction = c.restriction;
        TChessMove replies[fixed_depth_mates::kListSize];
        const int n = fixed_depth_mates::GenerateBlackReplies(*w, replies);
        ASSERT_EQ(n, c.count) << c.fen << " restriction " << int(c.restriction);
        EXPECT_EQ(replies[0].m_nFrom, Sq(c.firstFrom)) << c.fen;
        const TChessMove& last = replies[n - 1];
        EXPECT_EQ(last.m_nFrom == Sq("a8") && last.m_nTo == Sq("a8"), c.pass) << c.fen;
        for (int i = 0; i + 1 < n; ++i) EXPECT_NE(replies[i].m_nFrom, replies[i].m_nTo) << c.fen;
    }
}

// The full-search rescue after White took Black's last queen: a reply that the
// capped recursion does not mate is given to the plain search of the plies
// left. A rescued reply does not end the node: a later reply that escapes
// (in the reply order a king move mated only in 3 comes before it) still
// refutes the capture. Black may keep one officer only if it cannot move.
TEST(FFMSearchNode, RescueAfterTheLastQueenIsTaken) {
    const struct {
        const char* fen;
        const char* capture;
        bool allMated; // every reply mated within 4 more moves
        uint8_t expected;
    } cases[] = {
        {"2q5/1B5k/8/6Rp/8/8/4K3/5R2", "b7c8", true, 1},
        {"8/B1R5/6N1/3k1p2/1K6/8/8/6q1", "a7g1", false, 0}, // a reply after a rescued one escapes
        // Black keeps a knight that can move: no rescue, though it would mate.
        {"2q5/1B5k/8/6Rp/8/8/4K3/n4R2", "b7c8", true, 0},
        // Two rooks are enough only with the kings at most three apart.
        {"2q5/2R4k/8/6Rp/4K3/8/8/8", "c7c8", true, 1},
        {"2q5/2R4k/8/6Rp/3K4/8/8/8", "c7c8", true, 0},
        // A bishop shut in by its own blocked pawn does not keep it out.
        {"2q5/1B5k/8/6Rp/8/8/1p2K3/bN3R2", "b7c8", true, 1},
    };
    for (const auto& c : cases) {
        // No mate within the node's cap of 3 moves: what the node proves, the rescue proves.
        ASSERT_FALSE(brute_force::MatesWithin(c.fen, 3)) << c.fen;
        const brute_force::Position start = brute_force::ParsePlacement(c.fen);
        const std::string capture(c.capture);
        const brute_force::Move take{Sq(capture.substr(0, 2).c_str()), Sq(capture.substr(2, 2).c_str()), 0};
        const brute_force::Position after = brute_force::MakeMove(start, take);
        // A mate claimed is a real one: every reply mated within 4 more moves,
        // some not within 2.
        bool allMated = true, needsRescue = false;
        brute_force::Solver s;
        for (const brute_force::Move& r : brute_force::LegalMoves(after)) {
            const brute_force::Position x = brute_force::MakeMove(after, r);
            if (s.WhiteMates(x, 2)) continue;
            needsRescue = true;
            if (!s.WhiteMates(x, 4)) {
                allMated = false;
                break;
            }
        }
        ASSERT_TRUE(needsRescue) << c.fen;
        EXPECT_EQ(allMated, c.allMated) << c.fen;

        TestPosition tp(c.fen, 9);
        tp.m_problem.m_shLFQMDepth = 0;
        TChessMove only[1] = {Mv(capture)};
        tp.m_pContext->m_nWorkerMode = 1;
        tp.m_pContext->m_nWorkerListCount = 1;
        tp.m_pContext->m_pWorkerList = only;
        EXPECT_EQ(FindMateFFM(*tp, Variant(3, 1, 32767), 3), c.expected) << c.fen;
    }
}

// The search observer hears of a node with 11 plies left only in the bound-9
// instances, and of a node with 11 more than a multiple of 32 plies left only
// when it lies at least 11 plies below the root.
namespace {
int g_observed = 0;
void CountObserved(TChessboard*, std::string*) { ++g_observed; }
} // namespace

TEST(FFMSearchNode, ObserverCallOnlyWithTheBoundNine) {
    ASSERT_TRUE(brute_force::MatesWithin("k7/8/1K6/8/8/8/8/7R", 1));
    for (int bound : {9, 11, 32767}) {
        g_observed = 0;
        SetSearchObserverCallback(&CountObserved);
        TestPosition tp("k7/8/1K6/8/8/8/8/7R", 11);
        EXPECT_EQ(FindMateFFM(*tp, Variant(3, 1, bound), 32766), 1);
        SetSearchObserverCallback(nullptr);
        EXPECT_EQ(g_observed, bound == 9 ? 1 : 0) << "bound " << bound;
    }
    // The report stamps the thread's progress tick, except in the kind-0
    // members with VerifyHeuristics 1, the kind-1 members with -1, the
    // queen-capped members of kinds 4 (VerifyHeuristics 1), 5 (0), 8 (-1)
    // and 9 (0), the log-on members of kinds 0 to 6 and the queen-capped
    // kind-2 members.
    const struct {
        TFFMVariant variant;
        bool stamps;
    } stamps[] = {
        {Variant(0, 0, 9, 0), true},       {Variant(1, 0, 9, 0), true},       {Variant(0, 1, 9, 0), false},
        {Variant(1, -1, 9, 0), false},     {Variant(3, 0, 9, 1, 1), true},    {Variant(4, -1, 9, 1, 1), true},
        {Variant(4, 1, 9, 1, 1), false},   {Variant(5, 0, 9, 1, 1), false},   {Variant(6, -1, 9, 1, 1), true},
        {Variant(6, 1, 9, 1, 1), true},    {Variant(7, 0, 9, 1, 1), true},    {Variant(8, -1, 9, 1, 1), false},
        {Variant(8, 1, 9, 1, 1), true},    {Variant(9, 0, 9, 1, 1), false},
        {Variant(0, 0, 9, 1, 0, 1), false}, {Variant(4, 1, 9, 1, 0, 1), false}, {Variant(2, -1, 9, 1, 1), false},
        {Variant(2, 0, 9, 0, 0), false},
    };
    for (const auto& c : stamps) {
        g_observed = 0;
        SetSearchObserverCallback(&CountObserved);
        TestPosition tp("k7/8/1K6/8/8/8/8/7R", 11);
        tp.m_pContext->m_nLastProgressTick = 0;
        EXPECT_EQ(FindMateFFM(*tp, c.variant, 32766), 1);
        SetSearchObserverCallback(nullptr);
        EXPECT_EQ(g_observed, 1);
        EXPECT_EQ(tp.m_pContext->m_nLastProgressTick != 0, c.stamps)
            << int(c.variant.m_nKind) << " " << int(c.variant.m_nVerify);
    }
    const struct {
        int plies;
        int rootPlies;
        int calls;
    } cases[] = {
        {11, 31, 1}, {43, 55, 1}, {43, 53, 0}, {43, 43, 0}, {13, 25, 0}, {27, 39, 0}, {75, 87, 1},
    };
    for (const auto& c : cases) {
        g_observed = 0;
        SetSearchObserverCallback(&CountObserved);
        TestPosition tp("k7/8/1K6/8/8/8/8/7R", c.plies); // the quicker-mate step finds the mate at once
        tp->m_shPliesAtRoot = uint16_t(c.rootPlies);
        EXPECT_EQ(FindMateFFM(*tp, Variant(5, 0, 9, 0), 32767), 1);
        SetSearchObserverCallback(nullptr);
        EXPECT_EQ(g_observed, c.calls) << c.plies << " plies left of " << c.rootPlies;
    }
}

// The bound-9 progress point: plies left ending in the bit pattern of 11,
// and beyond 11 itself only with at least 11 plies played since the root.
// The quicker-mate step mates at once, so the node ends right after it.
TEST(FFMSearchNode, ObserverCallByPliesLeftAndRoot) {
    const char* const kMateInOne = "k7/8/1K6/8/8/8/8/7R";
    ASSERT_TRUE(brute_force::MatesWithin(kMateInOne, 1));
    const struct {
        int plies;
        int root;
        bool reports;
    } cases[] = {
        {11, 11, true}, {11, 41, true},  {43, 43, false}, {43, 53, false}, {43, 55, true},
        {27, 55, false}, {75, 85, false}, {75, 87, true}, {13, 33, false},
    };
    for (const auto& c : cases) {
        for (int verify : {0, 1}) {
            g_observed = 0;
            SetSearchObserverCallback(&CountObserved);
            TestPosition tp(kMateInOne, c.plies);
            tp->m_shPliesAtRoot = uint16_t(c.root);
            tp.m_problem.m_shSearchPlies = uint16_t(c.root);
            const uint8_t r = FindMateFFM(*tp, Variant(9, verify, 9, 0, 1), 32767);
            SetSearchObserverCallback(nullptr);
            const std::string what = "plies " + std::to_string(c.plies) + " root " + std::to_string(c.root) +
                                     " verify " + std::to_string(verify);
            EXPECT_EQ(r, 1) << what;
            EXPECT_EQ(g_observed, c.reports ? 1 : 0) << what;
        }
    }
}

// Kinds 7 to 9 reached by White taking Black's queen search the position with
// kind 2 first (log and queen cap off, same move cap) when the fallback is
// enabled; other kinds and other captures never do, nor does a capture of a
// queen that a black pawn became since the root (asked from three plies on).
TEST(FFMSearchNode, HeuristicsFallbackAfterTheQueenIsTaken) {
    const struct {
        const char* fen;
        int rootPlies;
        const char* line; // moves up to the node; "=q" marks a promotion
        int kind;
        uint8_t enabled;
        bool fallback;
    } cases[] = {
        {"k7/pp6/8/8/8/8/q7/K6R", 7, "a1a2 a8b8", 7, 1, true},
        {"k7/pp6/8/8/8/8/q7/K6R", 7, "a1a2 a8b8", 9, 1, true},
        {"k7/pp6/8/8/8/8/q7/K6R", 7, "a1a2 a8b8", 7, 0, false},
        {"k7/pp6/8/8/8/8/q7/K6R", 7, "a1a2 a8b8", 6, 1, false},
        {"k7/pp6/8/8/8/8/r7/K6R", 7, "a1a2 a8b8", 8, 1, false}, // a rook taken
        {"k7/pp6/8/8/8/8/1p5K/7R", 9, "h2g2 b2b1=q h1b1 a8b8", 8, 1, false}, // the pawn's queen
        {"k7/pp6/8/8/8/8/7K/1q5R", 9, "h2g2 a7a6 h1b1 a8b8", 8, 1, true},     // a queen from the root
    };
    // Each row under two instance families: verification with the unbounded
    // bound and the queen cap, and no verification with the bound 11.
    const struct {
        int verify, bound, queenCap;
    } families[] = {{1, 32767, 1}, {0, 11, 0}};
    for (const auto& f : families) {
        for (const auto& c : cases) {
            TestPosition tp(c.fen, c.rootPlies);
            tp.m_problem.m_shLFQMDepth = 0;
            tp.m_pContext->m_bHeuristicsFallback = c.enabled;
            TChessboard* n = &*tp;
            for (size_t i = 0; c.line[i];) {
                const std::string m(c.line + i, c.line + i + 4);
                const bool promotes = c.line[i + 4] == '=';
                n = tp.Play(*n, Mv(m.substr(0, 2).c_str(), m.substr(2, 2).c_str(), promotes ? PK_QUEEN : 0));
                ASSERT_NE(n, nullptr) << c.line << " at " << m;
                i += promotes ? 6 : 4;
                while (c.line[i] == ' ') ++i;
            }
            ASSERT_EQ(n->m_shPliesLeft, 5) << c.line;
            HookScope hook;
            FindMateFFM(*n, Variant(c.kind, f.verify, f.bound, 1, f.queenCap), 300);
            // The node's own entry comes first; a kind-2 search of the same node follows at once.
            ASSERT_GE(g_entries.size(), 1u);
            const bool ranKindTwo = g_entries.size() >= 2 && g_entries[1].plies == 5 &&
                                    g_entries[1].variant == Variant(2, f.verify, f.bound, 1, 0, 0) &&
                                    g_entries[1].moveCap == 300;
            EXPECT_EQ(ranKindTwo, c.fallback) << c.fen << " " << c.line << " kind " << c.kind << " enabled "
                                              << int(c.enabled) << " verify " << f.verify << " bound " << f.bound;
        }
    }
}

// With the log on the node writes its move lines and results: a mate, the end
// of the move cap below a capped node, and "doubtful" for a list used up (a
// node below the root: the root's own result line has no ply).
TEST(FFMSearchNode, LogLines) {
    const struct {
        const char* fen;
        int plies;
        int cap;
        uint8_t expected;
        const char* line;
    } cases[] = {
        {"7k/1p6/6K1/8/8/8/8/1R6", 5, 32766, 1, "mate"},
        {"8/8/8/8/8/8/8/k3K2Q", 7, 3, 0, "end of FindForcedMate depth"}, // #4
        {"8/8/8/2k5/8/8/8/K6Q", 7, 32766, 0, "doubtful"},                // no #4
        // Below the root two moves are a child's own three plies: the short
        // search's answer is no mate, not the end of the depth.
        {"8/8/8/2k5/8/8/8/K6Q", 5, 3, 0, "no mate"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(brute_force::MatesWithin(c.fen, std::min(c.cap, (c.plies + 1) / 2)), c.expected == 1) << c.fen;
        TScopedTempDir dir;
        {
            TestPosition tp(c.fen, c.plies);
            tp.m_problem.m_nNumber = 9;
            tp.m_problem.m_shLFQMDepth = 0;
            EXPECT_EQ(FindMateFFM(*tp, Variant(3, 1, 32767, 1, 0, 1), uint16_t(c.cap)), c.expected) << c.fen;
        } // the context closes its log
        const std::vector<std::string> lines = ReadLines(dir.Path() / "MovesLogger_problem9_thread0.log");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(c.line) != std::string::npos; }))
            << c.fen << ": no line with " << c.line << " in " << ::testing::PrintToString(lines);
    }
}

// Each variant is its own compiled instance, reached through a table kept in
// the rows' order: entering a variant runs that variant's node, and its
// children run the variant its row names.
TEST(FFMSearchNode, EveryVariantRunsItsOwnNodeAndItsRowsChild) {
    const std::span<const TFFMVariantRow> rows = FFMVariantRows();
    for (const TFFMVariantRow& row : rows) {
        const std::string what = FFMVariantName(row.m_variant);
        const TFFMVariant child = rows[std::size_t(row.m_nChild)].m_variant;
        HookScope hooks;
        TestPosition tp("7k/8/6K1/8/8/8/8/6B1", 5); // no mate; the bishop has checks for kind 0
        EXPECT_EQ(FindMateFFM(*tp, row.m_variant, 32766), 0) << what;
        ASSERT_GE(g_entries.size(), 2u) << what;
        EXPECT_EQ(g_entries[0].variant, row.m_variant) << what;
        for (std::size_t i = 1; i < g_entries.size(); ++i) {
            EXPECT_EQ(g_entries[i].plies, 3) << what;
            EXPECT_EQ(g_entries[i].variant, child) << what << " entry " << i;
        }
    }
}

// The log is a side channel: every log-on variant answers as its log-off
// twin, and a mate either claims is real.
TEST(FFMSearchNode, LogOnAnswersAsLogOff) {
    const struct {
        int kind;
        int bound; // the bound the roots give the kind with LFQMDepth off
    } kinds[] = {{0, 9}, {1, 9}, {3, 9}, {6, 9}, {7, 11}, {9, 11}};
    TScopedTempDir dir; // for the log
    for (const char* fen : kPositions) {
        const bool within = brute_force::MatesWithin(fen, 4);
        for (const auto& k : kinds) {
            for (int verify : {1, 0, -1}) {
                for (int bound : {k.bound, 32767}) {
                    for (int16_t lfqm : {int16_t(-1), int16_t(0)}) {
                        uint8_t answers[2];
                        for (int log : {0, 1}) {
                            const TFFMVariant v = Variant(k.kind, verify, bound, 1, 0, log);
                            ASSERT_NE(FindFFMVariant(v), nullptr) << FFMVariantName(v);
                            TestPosition tp(fen, 7);
                            tp.m_problem.m_nNumber = 9;
                            tp.m_problem.m_shLFQMDepth = lfqm;
                            answers[log] = FindMateFFM(*tp, v, 32766);
                        }
                        const std::string what = std::string(fen) + " kind " + std::to_string(k.kind) + " verify " +
                                                 std::to_string(verify) + " bound " + std::to_string(bound) +
                                                 " lfqm " + std::to_string(lfqm);
                        EXPECT_EQ(answers[1], answers[0]) << what;
                        EXPECT_TRUE(answers[1] == 0 || within) << what;
                    }
                }
            }
        }
    }
    // The log-on runs did write their lines.
    EXPECT_FALSE(ReadLines(dir.Path() / "MovesLogger_problem9_thread0.log").empty());
}

// A logging kind-7 node whose kind-2 search after the queen capture mates
// returns at once: no line of its own and none of the kind-2 search, which
// runs with the log off. Without the fallback the node's own search logs.
TEST(FFMSearchNode, FallbackSearchWritesNoLogLines) {
    const char* fen = "7k/p5pp/8/8/8/8/K7/R2q4"; // Rxd1 a6, then Rd8 mates
    ASSERT_TRUE(brute_force::MatesWithin("7k/6pp/p7/8/8/8/K7/3R4", 1));
    for (uint8_t enabled : {uint8_t(1), uint8_t(0)}) {
        TScopedTempDir dir;
        {
            TestPosition tp(fen, 7);
            tp.m_problem.m_nNumber = 9;
            tp.m_problem.m_shLFQMDepth = 0; // no quicker-mate step: the searches play their moves
            tp.m_pContext->m_bHeuristicsFallback = enabled;
            TChessboard* n = tp.Play(*tp, Mv("a1", "d1"));
            ASSERT_NE(n, nullptr);
            n = tp.Play(*n, Mv("a7", "a6"));
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(FindMateFFM(*n, Variant(7, 1, 32767, 1, 0, 1), 32766), 1) << "enabled " << int(enabled);
        }
        const std::vector<std::string> lines = ReadLines(dir.Path() / "MovesLogger_problem9_thread0.log");
        EXPECT_EQ(lines.empty(), enabled == 1) << "enabled " << int(enabled);
    }
}

// A white move that mates at once ends the log: its move line, then its mate
// line at the same depth, with the register off as with it on.
TEST(FFMSearchNode, MateAtOnceLineFollowsItsMoveLine) {
    const char* fen = "k7/2P5/1K6/8/8/8/8/8"; // each check, c8=Q or c8=R, mates
    ASSERT_TRUE(brute_force::MatesWithin(fen, 1));
    for (int reg : {0, 1}) {
        TScopedTempDir dir;
        {
            TestPosition tp(fen, 5);
            tp.m_problem.m_nNumber = 9;
            tp.m_problem.m_shLFQMDepth = 0; // no quicker-mate step
            // Kind 0 plays the checks only: the first one it tries mates.
            EXPECT_EQ(FindMateFFM(*tp, Variant(0, 1, 32767, reg, 0, 1), 32766), 1) << "register " << reg;
        }
        const std::vector<std::string> lines = ReadLines(dir.Path() / "MovesLogger_problem9_thread0.log");
        ASSERT_GE(lines.size(), 2u) << "register " << reg;
        EXPECT_EQ(lines.back(), "\t1.mate") << "register " << reg;
        const std::string& move = lines[lines.size() - 2];
        EXPECT_EQ(move.rfind("\t1.", 0), 0u) << move;
        EXPECT_NE(move.find("c8"), std::string::npos) << move;
    }
}

// The register store of a mate comes first, then the node's "mate" line:
// when the line is written the register already holds the node's mate, at
// once after the check as well as after every reply.
namespace {
TChessProblem* g_pMateLineProblem = nullptr;
int g_nMateLines = 0, g_nMateLinesStored = 0;
void CheckStoreBeforeMateLine(const TChessboard& position, int code) {
    // The loop's line stands on the position after White's move; the short
    // searches write theirs on the node itself and store nothing.
    if (code != MR_MATE || !position.m_pParent || position.m_pProblem != g_pMateLineProblem) return;
    if (position.m_shPliesLeft % 2 != 0) return;
    TChessboard node = *position.m_pParent;
    ++g_nMateLines;
    uint8_t found;
    {
        TMoveRestrictionKeyMarker marker(node);
        found = g_pMateLineProblem->m_tempRegister.Lookup(node.m_shPliesLeft, node, node.m_nSpecialHeuristics,
                                                          node.m_nHeuristicStateWord);
    }
    g_nMateLinesStored += found == REG_MATE ? 1 : 0;
}
} // namespace

TEST(FFMSearchNode, MateIsStoredBeforeItsLine) {
    const struct {
        const char* fen;
        int moves, plies;
    } cases[] = {{"k7/8/1K6/8/8/8/8/7R", 1, 7}, {"7k/1p6/6K1/8/8/8/8/1R6", 2, 9}};
    for (const auto& c : cases) {
        ASSERT_TRUE(brute_force::MatesWithin(c.fen, c.moves));
        TScopedTempDir dir;
        RegisteredPosition rp(c.fen, c.plies);
        rp.m_problem.m_nNumber = 9;
        rp.m_problem.m_shSearchPlies = uint16_t(c.plies);
        rp.m_problem.m_shLFQMDepth = 0; // no quicker-mate step: the loop proves the mate
        g_pMateLineProblem = &rp.m_problem;
        g_nMateLines = g_nMateLinesStored = 0;
        g_pfnSearchTreeLineHook = &CheckStoreBeforeMateLine;
        const uint8_t r = FindMateFFM(*rp, Variant(6, 0, 32767, 1, 0, 1), 32766);
        g_pfnSearchTreeLineHook = nullptr;
        g_pMateLineProblem = nullptr;
        EXPECT_EQ(r, 1) << c.fen;
        EXPECT_GE(g_nMateLines, c.moves) << c.fen;
        EXPECT_EQ(g_nMateLinesStored, g_nMateLines) << c.fen;
        EXPECT_EQ(rp.Lookup(uint16_t(c.plies)), REG_MATE) << c.fen;
    }
}

// A hand-over served at the loop top re-queues the candidate tried before:
// mode 1 swaps it with the next one, mode 2 moves it to the end, mode 0 drops
// it. The hook raises the request while the third candidate is searched.
namespace {
TChessProblem* g_pHandOverProblem = nullptr;
int g_nHandOverAt = -1;
std::vector<TChessMove> g_candidates;
bool SameMove(const TChessMove& a, const TChessMove& b) { return a.m_nFrom == b.m_nFrom && a.m_nTo == b.m_nTo; }
void RaiseHandOver(const TChessboard& b, const TFFMVariant&, uint16_t) {
    if (b.m_shPliesLeft != 3) return;
    const TChessMove m = b.m_pParent->m_move;
    if (g_candidates.empty() || !SameMove(g_candidates.back(), m)) g_candidates.push_back(m);
    if (int(g_candidates.size()) == 3 && g_nHandOverAt < 0) {
        g_nHandOverAt = 2;
        g_pHandOverProblem->m_nSavedRunState = RS_RUN;
        g_pHandOverProblem->m_nSavedStopTargetId = -1;
        g_pHandOverProblem->m_shHandOverMoveNumber = 5;
        g_pHandOverProblem->m_nStopTargetId = -1;
        g_pHandOverProblem->m_nRunState = RS_HAND_OVER;
    }
}
} // namespace

TEST(FFMSearchNode, HandOverRequeuesThePreviousCandidate) {
    const char* fen = "8/8/8/2k5/8/8/8/K6Q"; // no mate in 3: every candidate is searched
    ASSERT_FALSE(brute_force::MatesWithin(fen, 3));
    // A split worker's shared list keeps its order: the indices it hands out
    // would skip a move once the local copy had moved up by one.
    for (bool sharedList : {false, true}) {
        std::vector<TChessMove> plain;
        for (uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
            for (bool handOver : {false, true}) {
                TestPosition tp(fen, 5);
                tp.m_problem.m_shLFQMDepth = 0;
                tp.m_problem.m_nHandOverMode = mode;
                g_pHandOverProblem = &tp.m_problem;
                g_nHandOverAt = handOver ? -1 : 99;
                g_candidates.clear();
                // Every legal move as the node's list: the kinds' own lists are short here.
                TChessMove all[2 * kMaxMoves];
                const uint8_t count = tp->GenerateAllLegalWhiteMoves(all);
                TSharedMoveList shared;
                if (sharedList) {
                    std::copy(all, all + count, shared.m_aMoves);
                    shared.m_nCount = count;
                    tp.m_pContext->m_pSharedMoveList = &shared;
                    tp.m_pContext->m_nWorkerMode = 3;
                } else {
                    tp.m_pContext->m_nWorkerListCount = count;
                    tp.m_pContext->m_pWorkerList = all;
                    tp.m_pContext->m_nWorkerMode = 1;
                }
                g_pfnFFMNodeEntryHook = &RaiseHandOver;
                EXPECT_EQ(FindMateFFM(*tp, Variant(3, 1, 32767), 32766), 0);
                g_pfnFFMNodeEntryHook = nullptr;
                tp.m_pContext->m_pSharedMoveList = nullptr;
                tp.m_pContext->m_pWorkerList = nullptr;
                if (!handOver) {
                    plain = g_candidates;
                    continue;
                }
                const std::string what = std::string(sharedList ? "shared" : "own") + " list, mode " + std::to_string(mode);
                EXPECT_EQ(tp.m_problem.m_nRunState.load(), RS_RUN) << "served";
                ASSERT_GT(plain.size(), 5u);
                std::vector<TChessMove> expected = plain;
                if (!sharedList && mode == 1) expected.insert(expected.begin() + 4, plain[2]);
                if (!sharedList && mode == 2) expected.push_back(plain[2]);
                ASSERT_EQ(g_candidates.size(), expected.size()) << what;
                for (size_t i = 0; i < expected.size(); ++i)
                    EXPECT_TRUE(SameMove(g_candidates[i], expected[i])) << what << " at " << i;
            }
        }
    }
}

// A hand-over request posted while a reply is searched, with its ply bound
// between the node and the reply's node, is withdrawn by the node once the
// search below returned: the saved state comes back although no loop top
// follows (one candidate, one reply). A request aimed at another thread, or
// one whose bound the node itself reaches, stays.
namespace {
struct TWithdrawalCase {
    int16_t target;
    uint16_t bound;
    bool withdrawn;
};
const TWithdrawalCase* g_pWithdrawal = nullptr;
void PostHandOverBelow(const TChessboard& b, const TFFMVariant&, uint16_t) {
    if (b.m_shPliesLeft != 3 || b.m_pProblem->m_nRunState.load() != RS_RUN) return;
    TChessProblem& pr = *b.m_pProblem;
    pr.m_nSavedRunState = RS_RUN;
    pr.m_nSavedStopTargetId = 5;
    pr.m_shHandOverMoveNumber = int16_t(g_pWithdrawal->bound);
    pr.m_nStopTargetId = g_pWithdrawal->target;
    pr.m_nRunState = RS_HAND_OVER;
}

// g7+ Kh7 (the only reply), then mate in two; g7 is the node's one candidate.
const char* const kOnlyReplyFen = "7k/5K2/6P1/8/8/8/8/8";

// Searches the mate in three with g7 as the one worker-list
// candidate, `hook` watching every node entry.
uint8_t SearchTheOnlyCandidate(TestPosition& tp, TFFMNodeEntryHook hook) {
    tp.m_problem.m_shLFQMDepth = 0;
    TChessMove only[1] = {Mv("g6", "g7")};
    tp.m_pContext->m_nWorkerMode = 1;
    tp.m_pContext->m_nWorkerListCount = 1;
    tp.m_pContext->m_pWorkerList = only;
    g_pfnFFMNodeEntryHook = hook;
    const uint8_t r = FindMateFFM(*tp, Variant(3, 1, 32767), 32766);
    g_pfnFFMNodeEntryHook = nullptr;
    tp.m_pContext->m_pWorkerList = nullptr; // the list dies here
    return r;
}
} // namespace

TEST(FFMSearchNode, HandOverBelowTheNodeIsWithdrawnAfterTheReply) {
    const TWithdrawalCase cases[] = {{-1, 4, true}, {0, 4, true}, {7, 4, false}, {-1, 5, false}};
    for (const TWithdrawalCase& c : cases) {
        TestPosition tp(kOnlyReplyFen, 5);
        ASSERT_EQ(tp.m_pContext->m_nThreadId, 0);
        g_pWithdrawal = &c;
        SearchTheOnlyCandidate(tp, &PostHandOverBelow);
        const std::string what = "target " + std::to_string(c.target) + " bound " + std::to_string(c.bound);
        EXPECT_EQ(tp.m_problem.m_nRunState.load(), c.withdrawn ? RS_RUN : RS_HAND_OVER) << what;
        EXPECT_EQ(tp.m_problem.m_nStopTargetId.load(), c.withdrawn ? 5 : c.target) << what;
    }
}

// A stop or hand-over posted while the last reply is searched keeps the
// mate the node then proves out of the register when it is aimed at this
// thread or at every thread; one aimed at another thread does not.
namespace {
struct TPostedRequest {
    uint8_t state;
    int16_t target;
    bool stored;
};
const TPostedRequest* g_pPosted = nullptr;
void PostRequestBelow(const TChessboard& b, const TFFMVariant&, uint16_t) {
    if (b.m_shPliesLeft != 3 || b.m_pProblem->m_nRunState.load() != RS_RUN) return;
    TChessProblem& pr = *b.m_pProblem;
    pr.m_nSavedRunState = RS_RUN;
    pr.m_nSavedStopTargetId = -1;
    pr.m_shHandOverMoveNumber = 9; // above the node: nothing withdraws it
    pr.m_nStopTargetId = g_pPosted->target;
    pr.m_nRunState = g_pPosted->state;
}
} // namespace

TEST(FFMSearchNode, RequestAimedAtTheThreadKeepsTheMateOutOfTheRegister) {
    ASSERT_TRUE(brute_force::MatesWithin(kOnlyReplyFen, 3));
    const TPostedRequest cases[] = {{RS_STOP, -1, false}, {RS_STOP, 0, false},       {RS_STOP, 7, true},
                                    {RS_HAND_OVER, -1, false}, {RS_HAND_OVER, 7, true}, {RS_RUN, -1, true}};
    for (const TPostedRequest& c : cases) {
        RegisteredPosition rp(kOnlyReplyFen, 5, 21);
        rp.m_problem.m_shSearchPlies = 21;
        ASSERT_EQ(rp.m_pContext->m_nThreadId, 0);
        g_pPosted = &c;
        const uint8_t r = SearchTheOnlyCandidate(rp, &PostRequestBelow);
        const std::string what = "state " + std::to_string(c.state) + " target " + std::to_string(c.target);
        EXPECT_EQ(r, 1) << what;
        rp.m_problem.m_nRunState = RS_RUN;
        EXPECT_EQ(rp.Lookup(5) == REG_MATE, c.stored) << what;
    }
}

// The quicker-mate step changes the heuristic set and the strict edge flag
// for its own search only: both words and the flag are back afterwards.
TEST(FFMSearchNode, QuickerMateStepRestoresTheHeuristics) {
    for (int verify : {-1, 0, 1}) {
        TestPosition tp("k7/8/1K6/8/8/8/8/5BQ1", 7); // White: queen and bishop
        tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_FINDFORCEDMATE;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        tp.m_pContext->m_bStrictKingOnEdge = 1;
        const TSpecialHeuristics set = tp->m_nSpecialHeuristics;
        const uint32_t word = tp->m_nHeuristicStateWord;
        FindMateFFM(*tp, Variant(3, int8_t(verify)), 32766);
        EXPECT_EQ(tp->m_nSpecialHeuristics, set) << "verify " << verify;
        EXPECT_EQ(tp->m_nHeuristicStateWord, word) << "verify " << verify;
        EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, 1) << "verify " << verify;
    }
}

// With the log on, a node whose own generator gives no candidate names the
// forced-mate rule as the reason of its "doubtful" line; a worker handed an
// empty list, and a node with the log off, leave the reason as it was.
TEST(FFMSearchNode, EmptyCandidateListNamesTheForcedMateRule) {
    const char* fen = "8/8/8/2k5/8/8/8/K7"; // bare kings: no checking move
    constexpr int32_t kEarlier = 7;
    const struct {
        bool worker;
        int log;
        int32_t reason;
    } cases[] = {
        {false, 1, int32_t(SH_FINDFORCEDMATE)},
        {true, 1, kEarlier},
        {false, 0, kEarlier},
    };
    for (const auto& c : cases) {
        TScopedTempDir dir;
        TestPosition tp(fen, 7);
        tp.m_problem.m_shLFQMDepth = 0;
        TChessMove list[kMaxMoves];
        ASSERT_EQ(tp->GenerateFFMCandidatesByKind(0, list, false), 0);
        if (c.worker) {
            tp.m_pContext->m_pWorkerList = list;
            tp.m_pContext->m_nWorkerListCount = 0;
            tp.m_pContext->m_nWorkerMode = 1;
        }
        tp.m_pContext->m_nCutOffHeuristicBit = kEarlier;
        EXPECT_EQ(FindMateFFM(*tp, Variant(0, 0, 32767, 1, 0, c.log), 32766), 0);
        EXPECT_EQ(tp.m_pContext->m_nCutOffHeuristicBit, c.reason) << "worker " << c.worker << " log " << c.log;
    }
}

namespace {

// The node's list as the first child node finds it published; that child
// stops the search.
std::vector<std::string> g_publishedList;
int g_listPlies = 0;
void RecordPublishedList(const TChessboard& b, const TFFMVariant&, uint16_t) {
    if (b.m_shPliesLeft != g_listPlies - 2 || !g_publishedList.empty()) return;
    const TSearchContext& context = *b.m_pContext;
    const TChessMove* list = context.m_apMoveListByPly[g_listPlies];
    for (int i = 0; i < context.m_aMoveCountByPly[g_listPlies]; ++i) g_publishedList.push_back(MoveText(list[i]));
    b.m_pProblem->RequestRunState(RS_STOP, -1);
}

} // namespace

// The node filter orders the candidates from 13 plies left; with 11 the node
// searches them in the generator's order.
TEST(FFMSearchNode, NodeFilterRunsFromThirteenPlies) {
    const char* fen = "8/8/8/3k4/8/1K6/6R1/2Q5"; // eight checks, which the filter reorders
    const struct {
        int plies;
        bool filtered;
    } cases[] = {{11, false}, {13, true}};
    for (const auto& c : cases) {
        TestPosition tp(fen, c.plies);
        tp.m_problem.m_shSearchPlies = uint16_t(c.plies);
        tp.m_problem.m_tempRegister.Resize(1u << 12, false);
        TChessMove generated[kMaxMoves];
        const int n = tp->GenerateFFMCandidatesByKind(3, generated, false);
        std::vector<std::string> order;
        for (int i = 0; i < n; ++i) order.push_back(MoveText(generated[i]));
        TFFMNodeRules rules;
        rules.m_bQuickerMate = false;
        rules.m_bSplit = false;
        g_publishedList.clear();
        g_listPlies = c.plies;
        g_pfnFFMNodeEntryHook = &RecordPublishedList;
        FindMateFFMWithRules(*tp, Variant(3, 0, 32767, 0, 0, 0), 32766, rules);
        g_pfnFFMNodeEntryHook = nullptr;
        ASSERT_FALSE(g_publishedList.empty()) << c.plies;
        EXPECT_EQ(g_publishedList != order, c.filtered) << c.plies << " plies";
    }
}

namespace {

// The replies of the node's first candidate as its first grandchild finds
// them published; that grandchild stops the search.
std::vector<std::string> g_publishedReplies;
int g_replyPlies = 0;
void RecordPublishedReplies(const TChessboard& b, const TFFMVariant&, uint16_t) {
    if (b.m_shPliesLeft != g_replyPlies - 1 || !g_publishedReplies.empty()) return;
    const TSearchContext& context = *b.m_pContext;
    const TChessMove* list = context.m_apMoveListByPly[g_replyPlies];
    for (int i = 0; i < context.m_aMoveCountByPly[g_replyPlies]; ++i) g_publishedReplies.push_back(MoveText(list[i]));
    b.m_pProblem->RequestRunState(RS_STOP, -1);
}

} // namespace

// Black's replies are ordered from two of them on, in check and out of it:
// the ordering leaves out king steps onto guarded squares and may reorder
// the rest.
TEST(FFMSearchNode, RepliesAreOrderedFromTwoOfThem) {
    const struct {
        const char* fen;
        const char* move; // the node's one candidate
        int plies;
        std::vector<std::string> generated;
        std::vector<std::string> searched;
    } cases[] = {
        {"7k/7p/7P/8/8/8/8/K1R5", "c1c7", 7, {"h8g7", "h8g8"}, {"h8g8"}}, // the h6 pawn guards g7
        {"7k/7p/7P/8/8/8/8/K1R5", "c1c7", 5, {"h8g7", "h8g8"}, {"h8g8"}},
        {"7k/7p/8/8/8/8/8/K1Q5", "c1c8", 7, {"h8g7", "h8g8"}, {"h8g7"}}, // check: the queen guards g8
        {"k7/8/8/8/8/8/8/K2R3R", "d1d8", 7, {"a8a7", "a8b7", "a8b8"}, {"a8b7", "a8a7"}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.fen) + " " + c.move + " plies " + std::to_string(c.plies);
        TestPosition tp(c.fen, c.plies);
        tp.m_problem.m_shSearchPlies = uint16_t(c.plies);
        TChessMove one[1] = {Mv(std::string(c.move))};
        TChessboard* child = tp.Play(*tp, one[0]);
        ASSERT_NE(child, nullptr) << what;
        TChessMove replies[fixed_depth_mates::kListSize];
        const int n = child->m_nBlackChecker != kNoSquare ? child->GenerateBlackCheckEvasions(replies)
                                                          : fixed_depth_mates::GenerateBlackReplies(*child, replies);
        std::vector<std::string> generated;
        for (int i = 0; i < n; ++i) generated.push_back(MoveText(replies[i]));
        ASSERT_EQ(generated, c.generated) << what;

        tp.m_pContext->m_pWorkerList = one;
        tp.m_pContext->m_nWorkerListCount = 1;
        tp.m_pContext->m_nWorkerMode = 1;
        TFFMNodeRules rules;
        rules.m_bQuickerMate = false;
        rules.m_bSplit = false;
        rules.m_bFilter = false;
        g_publishedReplies.clear();
        g_replyPlies = c.plies - 1;
        g_pfnFFMNodeEntryHook = &RecordPublishedReplies;
        FindMateFFMWithRules(*tp, Variant(3, 0, 32767, 0, 0, 0), 32766, rules);
        g_pfnFFMNodeEntryHook = nullptr;
        EXPECT_EQ(g_publishedReplies, c.searched) << what;
    }
}

namespace {

int g_splitCount = -1;
uint8_t RecordSplitCount(TChessboard&, uint8_t count) {
    g_splitCount = count;
    return MR_NO_MATE;
}

} // namespace

// A node that repeats an earlier position but for one captured black pawn
// plays the candidates of its kind raised by two; one whose grandparent does
// (six plies or more below the root) of its kind raised by one; below 13
// plies left neither. The split hook sees the list before any move is made.
TEST(FFMSearchNode, RepetitionRaisesTheCandidateKind) {
    // White's rook shuttles b1-a1-b1, Black's king d8-e8-d8.
    const TChessMove line[] = {Mv("b1", "a1"), Mv("d8", "e8"), Mv("a1", "b1"),
                               Mv("e8", "d8"), Mv("b1", "a1"), Mv("d8", "e8")};
    enum TRig { None, Node, Grandparent };
    const struct {
        int kind, verify;
        int played, plies;
        TRig rig;
        int raise;
    } cases[] = {
        {6, 1, 2, 13, Node, 2},        {7, 0, 2, 13, Node, 2},        {6, 1, 2, 13, None, 0},
        {6, 1, 2, 11, Node, 0},        {6, 1, 6, 13, Grandparent, 1}, {7, -1, 6, 13, Grandparent, 1},
        {6, 1, 4, 13, Grandparent, 0}, {4, -1, 2, 13, Node, 2},       {4, 1, 6, 13, Grandparent, 1},
        {4, 0, 6, 13, Grandparent, 1}, {4, -1, 4, 13, Grandparent, 0}, {4, 0, 2, 11, Node, 0},
        {5, -1, 2, 13, Node, 2},       {6, -1, 2, 13, Node, 2},       {6, -1, 6, 13, Grandparent, 1},
    };
    for (const auto& c : cases) {
        // Without the queen the kind-5 and kind-6 lists of a kind-4 row are alike.
        TestPosition tp(c.kind == 4 ? "3k4/8/4K3/8/8/2N5/3B1Q2/1R6" : "3k4/8/4K3/8/8/2N5/3B4/1R6", c.plies + c.played);
        tp.m_problem.m_shSearchPlies = uint16_t(c.plies + c.played);
        tp.m_problem.m_nMultithreadingLevels = 4;
        std::vector<TChessboard*> chain{&*tp};
        for (int i = 0; i < c.played; ++i) {
            chain.push_back(tp.Play(*chain.back(), line[i]));
            ASSERT_NE(chain.back(), nullptr);
        }
        TChessboard& node = *chain.back();
        ASSERT_EQ(node.m_shPliesLeft, c.plies);
        node.m_shSearchFlags = 0x0020; // 11 plies may split too
        // The rigged position stands where the root board has a black pawn on
        // d7, the one capture of the line.
        TChessboard* rigged = c.rig == Node ? &node : c.rig == Grandparent ? chain[chain.size() - 3] : nullptr;
        TestPosition earlier("4k3/8/4K3/8/8/2N5/3B4/R7", 1);
        if (rigged) {
            std::copy(rigged->m_aSquares, rigged->m_aSquares + 64, earlier->m_aSquares);
            earlier->m_aSquares[Sq("d7")] = BP;
            rigged->m_nMoveRestriction = 0x10;
            tp.m_pContext->m_pRootBoard = &*earlier;
            tp.m_pContext->m_aCapturedPieces[0] = BP;
            tp.m_pContext->m_aCaptureSquares[0] = Sq("d7");
            ASSERT_TRUE(rigged->IsRepetitionApartFromSquare());
        }
        TChessMove list[kMaxMoves];
        auto count = [&](int kind) {
            return c.verify == 1 ? node.GenerateFFMCandidatesVerifiedByKind(uint8_t(kind), list, false)
                                 : node.GenerateFFMCandidatesByKind(uint8_t(kind), list, false);
        };
        const std::string what = std::to_string(c.kind) + "/" + std::to_string(c.verify) + " played " +
                                 std::to_string(c.played) + " plies " + std::to_string(c.plies);
        // Each row tells its raise from the others by the list length (for
        // kind 7 the kind-8 and kind-9 lists are alike here).
        const int expected = count(c.kind + c.raise);
        for (int r = 0; r <= 2; ++r) {
            if (r != c.raise && !(c.kind == 7 && r + c.raise == 3)) {
                ASSERT_NE(count(c.kind + r), expected) << what;
            }
        }
        TFFMNodeRules rules;
        rules.m_bQuickerMate = false;
        rules.m_bFilter = false;
        g_splitCount = -1;
        g_pfnFFMSplitHook = &RecordSplitCount;
        EXPECT_EQ(FindMateFFMWithRules(node, Variant(c.kind, c.verify, 9, 0, 0, 0), 32767, rules), 0) << what;
        g_pfnFFMSplitHook = nullptr;
        EXPECT_EQ(g_splitCount, expected) << what;
    }
}

// The rescue's plain search skips White's worst moves only with more than 13
// plies left at the node and more than one white queen or rook.
TEST(FFMSearchNode, RescueSkipsTheWorstMovesFarFromTheLeaves) {
    const struct {
        const char* fen; // Qxd5+ takes the last queen, Kb8 is forced, White mates next
        const char* afterKb8;
        int plies;
        bool skips;
    } cases[] = {
        {"k7/8/1K6/3q4/8/8/7R/3Q4", "1k6/8/1K6/3Q4/8/8/7R/8", 13, false},
        {"k7/8/1K6/3q4/8/8/7R/3Q4", "1k6/8/1K6/3Q4/8/8/7R/8", 15, true},
        {"k7/8/1K6/3q4/8/8/8/3Q3B", "1k6/8/1K6/3Q4/8/8/8/7B", 15, false}, // one heavy piece
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " plies " << c.plies);
        ASSERT_TRUE(brute_force::MatesWithin(c.afterKb8, 1));
        TestPosition tp(c.fen, c.plies);
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        TChessboard* child = tp.Play(*tp, Mv("d1", "d5"));
        ASSERT_NE(child, nullptr);
        TChessboard* g = tp.Play(*child, Mv("a8", "b8"));
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(ffm_node::TryFullSearchRescue<false>(*tp, *child, *g, false));
        EXPECT_EQ((g->m_nSpecialHeuristics & SH_SKIPWORSTWHITEMOVES) != 0, c.skips);
        EXPECT_EQ(g->m_nSpecialHeuristics & SH_FINDFORCEDMATE, 0u);
    }
}
