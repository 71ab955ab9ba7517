// The special-heuristic cut-off test on the position after a black reply:
// the frame (mate of White, nesting, log record, null reply) and table rows
// for the rules of the first group.
#include <gtest/gtest.h>

#include <string>

#include "heuristics/cut_off_rules.h"
#include "heuristics/cut_off_test.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Both instances, the log field preset to a sentinel; the nesting must come
// back and the plain instance must leave the field alone.
struct Outcome {
    int plain;
    int logged;
    int32_t recorded;
};

constexpr int32_t kSentinel = 0x5A5A;

Outcome RunBoth(TestPosition& p, TChessMove* reply = nullptr) {
    TSearchContext& ctx = *p.m_pContext;
    ctx.m_nCutOffHeuristicBit = kSentinel;
    const uint8_t nesting = ctx.m_nCutOffTestNesting;
    Outcome o;
    o.plain = TestSpecialHeuristicsCutOff<0>(&*p, reply);
    EXPECT_EQ(ctx.m_nCutOffTestNesting, nesting);
    EXPECT_EQ(ctx.m_nCutOffHeuristicBit, kSentinel);
    o.logged = TestSpecialHeuristicsCutOff<1>(&*p, reply);
    EXPECT_EQ(ctx.m_nCutOffTestNesting, nesting);
    o.recorded = ctx.m_nCutOffHeuristicBit;
    return o;
}

// White, to move in the placement, has no legal move and stands in check.
bool IsWhiteMated(const std::string& fen, uint8_t epTarget = kNoSquare) {
    brute_force::Position pos = brute_force::ParsePlacement(fen);
    pos.epTarget = epTarget;
    return brute_force::InCheck(pos, true) && brute_force::LegalMoves(pos).empty();
}

TEST(CutOffTestFrame, WithoutHeuristicsOnlyTheMateOfWhiteActs) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        uint8_t epTarget;
        int expected;
    } rows[] = {
        {"back-rank mate of White", "7k/8/8/8/8/8/6PP/r6K", "a8", "a1", kNoSquare, 2},
        {"a rook interposes", "7k/8/8/8/8/8/2R3PP/r6K", "a8", "a1", kNoSquare, 0},
        {"a bishop takes the checker", "4k3/8/8/8/8/8/1B4PP/r6K", "a8", "a1", kNoSquare, 0},
        {"double check: the capture does not help", "4k3/8/8/8/8/8/1B3nPP/r6K", "a8", "a1", kNoSquare, 2},
        {"pawn double step taken en passant", "8/8/7k/5Pp1/6BK/6PP/8/8", "g7", "g5", 46, 0},
        {"pawn double step, no en passant", "8/8/7k/6p1/6BK/6PP/8/8", "g7", "g5", 46, 2},
        {"no check", "r6k/8/8/8/8/8/6PP/7K", "a7", "a8", kNoSquare, 0},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 5);
        p.SetLastMove(row.from, row.to);
        ASSERT_EQ((*p).m_nSpecialHeuristics, 0u) << row.name;
        const Outcome o = RunBoth(p);
        EXPECT_EQ(o.plain, row.expected) << row.name;
        EXPECT_EQ(o.logged, row.expected) << row.name;
        // The mate of White records nothing; neither does a 0.
        EXPECT_EQ(o.recorded, kSentinel) << row.name;
        if (row.expected == 2) {
            EXPECT_TRUE(IsWhiteMated(row.fen, row.epTarget)) << row.name;
        }
    }
}

TEST(CutOffTestFrame, NullReplyGivesTheSameResultWithoutMarks) {
    // Save queen or rook arms on the capture of the last queen and marks the reply.
    TestPosition p("7k/P7/8/8/3r4/8/8/K7", 7);
    p.SetLastMove("d8", "d4", WQ);
    (*p).m_nSpecialHeuristics = SH_SAVEQUEEN_ROOK;
    TChessMove reply = Mv("d8", "d4");
    const int withMove = TestSpecialHeuristicsCutOff<0>(&*p, &reply);
    const int withNull = TestSpecialHeuristicsCutOff<0>(&*p, nullptr);
    EXPECT_EQ(withMove, withNull);
    EXPECT_EQ(reply.m_nPromotion & kCutOffMark, kCutOffMark);
    EXPECT_EQ(p.m_pContext->m_nCutOffTestNesting, 0);
}

struct RuleRow {
    const char* name;
    const char* fen;
    int plies;
    const char* from;
    const char* to;
    uint8_t captured;
    uint32_t heuristics;
    int expected;
    int32_t recorded; // the log instance's record when it fires
};

// The frame on each row: the rule fires with its record, or, when it does
// not, the outcome is what the closing rules alone say (these small
// positions often leave White without mating material).
void RunRuleRows(const std::vector<RuleRow>& rows, void (*prepare)(TestPosition&) = nullptr) {
    for (const RuleRow& row : rows) {
        TestPosition p(row.fen, row.plies);
        p.SetLastMove(row.from, row.to, row.captured);
        (*p).m_nSpecialHeuristics = row.heuristics;
        if (prepare) prepare(p);
        const TChessboard before = *p;
        int expected = row.expected;
        int32_t recorded = row.recorded;
        if (expected == 0) {
            TCutOffCall call;
            const ECutOffVerdict closing = cut_off_rule::ClosingRules(*p, call);
            if (closing != ECutOffVerdict::Pass) {
                expected = closing == ECutOffVerdict::Proven ? 2 : 1;
                recorded = call.m_nRecorded;
            }
        }
        const Outcome o = RunBoth(p);
        EXPECT_EQ(o.plain, expected) << row.name;
        EXPECT_EQ(o.logged, expected) << row.name;
        EXPECT_EQ(o.recorded, o.logged > 0 ? recorded : kSentinel) << row.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(before.m_aSquares), 64),
                  std::string(reinterpret_cast<const char*>((*p).m_aSquares), 64))
            << row.name;
    }
}

TEST(CutOffRules, KeyLine) {
    RunRuleRows(
        {
            {"rook along the d-file", "7k/8/8/8/8/8/3r4/K7", 5, "d8", "d2", 0, SH_KEYLINE, 1, SH_KEYLINE},
            {"rook leaves the file", "6rk/8/8/8/8/8/8/K7", 5, "d8", "g8", 0, SH_KEYLINE, 0, 0},
            {"bishop cannot use a line", "7k/8/8/8/8/8/8/K2b4", 5, "d8", "d1", 0, SH_KEYLINE, 0, 0},
            {"rule off", "7k/8/8/8/8/8/3r4/K7", 5, "d8", "d2", 0, SH_KEYDIAGONAL, 0, 0},
        },
        [](TestPosition& p) { p.m_problem.m_nHeuristicParamByte = 3; });
}

TEST(CutOffRules, KeyDiagonal) {
    // The key diagonal c1-h6: d2 lies on it, a1 does not.
    RunRuleRows(
        {
            {"bishop along c1-h6", "7k/8/8/8/5b2/8/8/K7", 5, "d2", "f4", 0, SH_KEYDIAGONAL, 1, SH_KEYDIAGONAL},
            {"queen along c1-h6", "7k/8/8/8/8/4q3/8/K7", 5, "g5", "e3", 0, SH_KEYDIAGONAL, 1, SH_KEYDIAGONAL},
            {"bishop off the diagonal", "7k/8/8/8/3b4/8/8/K7", 5, "e3", "d4", 0, SH_KEYDIAGONAL, 0, 0},
            {"rook on the diagonal", "7k/8/8/8/8/4r3/8/K7", 5, "e7", "e3", 0, SH_KEYDIAGONAL, 0, 0},
        },
        [](TestPosition& p) { p.m_problem.m_shKeyDiagonal = uint16_t(2 | (47 << 8)); });
}

TEST(CutOffRules, KingsNear) {
    RunRuleRows({
        {"kings far apart, king in a corner", "7k/8/8/8/8/8/8/K1B5", 3, "g7", "h8", 0, SH_AREKINGSNEAR, 1,
         SH_AREKINGSNEAR},
        {"kings close", "7k/8/6K1/8/8/8/8/2B5", 3, "g7", "h8", 0, SH_AREKINGSNEAR, 0, 0},
        {"a queen and a rook: not judged", "7k/8/8/8/8/8/8/KQR5", 3, "g7", "h8", 0, SH_AREKINGSNEAR, 0, 0},
    });
    // White's last move a promotion: never fires.
    TestPosition p("7k/8/8/8/8/8/8/K1B5", 3);
    p.SetLastMove("g7", "h8");
    (*p).m_nSpecialHeuristics = SH_AREKINGSNEAR;
    p.m_parent.m_move = TChessMove{Sq("c7"), Sq("c8"), PK_BISHOP, 0};
    TCutOffCall call;
    EXPECT_EQ(cut_off_rule::AreKingsNear(*p, call), ECutOffVerdict::Pass);
}

TEST(CutOffRules, SaveQueenOrRookCaptureForm) {
    RunRuleRows(
        {
            {"the last queen taken", "7k/8/8/8/3r4/8/8/K7", 5, "d8", "d4", WQ, SH_SAVEQUEEN_ROOK, 1,
             SH_SAVEQUEEN_ROOK},
            {"a knight taken", "7k/8/8/8/3r4/8/8/KQ6", 5, "d8", "d4", WN, SH_SAVEQUEEN_ROOK, 0, 0},
            {"nothing taken", "7k/8/8/8/3r4/8/8/KQ6", 5, "d8", "d4", 0, SH_SAVEQUEEN_ROOK, 0, 0},
        },
        [](TestPosition& p) { p.m_pContext->m_bSaveQueenRookCheck = 0; });
}

TEST(CutOffRules, DontLoseAnyFigures) {
    RunRuleRows(
        {
            {"a knight lost, bare black king free", "8/8/8/4k3/8/8/8/K1n5", 5, "b3", "c1", WN, SH_DONTLOSEANYFIGURES,
             1, SH_DONTLOSEANYFIGURES},
            {"nothing taken", "8/8/8/4k3/8/8/8/K1n5", 5, "b3", "c1", 0, SH_DONTLOSEANYFIGURES, 0, 0},
            {"a pawn taken in mode 0", "8/8/8/4k3/8/8/8/K1n5", 5, "b3", "c1", WP, SH_DONTLOSEANYFIGURES, 0, 0},
        },
        [](TestPosition& p) { p.m_problem.m_nStartWhitePieces = 4; });
}

} // namespace
