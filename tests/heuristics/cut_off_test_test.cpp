// The special-heuristic cut-off test on the position after a black reply:
// the frame (mate of White, nesting, log record, null reply) and table rows
// for the rules of the first group.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "heuristics/cut_off_rules.h"
#include "heuristics/cut_off_test.h"
#include "heuristics/special_heuristics.h"
#include "search/ffm_search.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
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

Outcome RunBoth(TChessboard& b, TChessMove* reply = nullptr) {
    TSearchContext& ctx = *b.m_pContext;
    ctx.m_nCutOffHeuristicBit = kSentinel;
    const uint8_t nesting = ctx.m_nCutOffNesting;
    Outcome o;
    o.plain = TestSpecialHeuristicsCutOff<0>(&b, reply);
    EXPECT_EQ(ctx.m_nCutOffNesting, nesting);
    EXPECT_EQ(ctx.m_nCutOffHeuristicBit, kSentinel);
    o.logged = TestSpecialHeuristicsCutOff<1>(&b, reply);
    EXPECT_EQ(ctx.m_nCutOffNesting, nesting);
    o.recorded = ctx.m_nCutOffHeuristicBit;
    return o;
}

Outcome RunBoth(TestPosition& p, TChessMove* reply = nullptr) { return RunBoth(*p, reply); }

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
    EXPECT_EQ(p.m_pContext->m_nCutOffNesting, 0);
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

// One position through both instances: the rule fires with its record, or,
// when it does not, the outcome is what the closing rules alone say (these
// small positions often leave White without mating material).
void ExpectOutcome(TChessboard& b, int expected, int32_t recorded, const char* name) {
    const TChessboard before = b;
    if (expected == 0) {
        TCutOffCall call;
        const ECutOffVerdict closing = cut_off_rule::ClosingRules(b, call);
        if (closing != ECutOffVerdict::Pass) {
            expected = closing == ECutOffVerdict::Proven ? 2 : 1;
            recorded = call.m_nRecorded;
        }
    }
    const Outcome o = RunBoth(b);
    EXPECT_EQ(o.plain, expected) << name;
    EXPECT_EQ(o.logged, expected) << name;
    EXPECT_EQ(o.recorded, o.logged > 0 ? recorded : kSentinel) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(before.m_aSquares), 64),
              std::string(reinterpret_cast<const char*>(b.m_aSquares), 64))
        << name;
}

void RunRuleRows(const std::vector<RuleRow>& rows, void (*prepare)(TestPosition&) = nullptr) {
    for (const RuleRow& row : rows) {
        TestPosition p(row.fen, row.plies);
        p.SetLastMove(row.from, row.to, row.captured);
        (*p).m_nSpecialHeuristics = row.heuristics;
        if (prepare) prepare(p);
        ExpectOutcome(*p, row.expected, row.recorded, row.name);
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

TEST(CutOffRules, SaveQueenOrRookKeepsTheBishopOfAPawnBarrier) {
    // The start-position analysis switches the capture form on for a black
    // pawn barrier that a white bishop holds; losing that bishop then counts
    // as losing the heavy piece.
    for (const bool barrier : {true, false}) {
        TestPosition p("4k3/8/3p4/2pP4/1pP5/1P6/8/4Kn2", 15);
        p.SetLastMove("e3", "f1", WB);
        (*p).m_nSpecialHeuristics = SH_SAVEQUEEN_ROOK;
        p.m_pContext->m_bSaveQueenRookCheck = 0;
        p.m_pContext->m_bBlackPawnBarrier = barrier ? 1 : 0;
        TCutOffCall call;
        EXPECT_EQ(cut_off_rule::SaveQueenOrRook(*p, call), barrier ? ECutOffVerdict::Refutes : ECutOffVerdict::Pass)
            << (barrier ? "barrier" : "no barrier");
    }
}

namespace {

std::vector<std::pair<TFFMVariant, uint16_t>> g_saveRookEntries;

void RecordSaveRookEntry(const TChessboard&, const TFFMVariant& variant, uint16_t moveCap) {
    g_saveRookEntries.emplace_back(variant, moveCap);
}

} // namespace

TEST(CutOffRules, SaveQueenOrRookArmedFormAsksTheCappedCheckingMate) {
    // The last white rook taken, the black king short of flights, no mate in
    // one and no promotion: the ten-move test is the capped checking entry.
    TestPosition p("7k/8/6K1/8/8/8/r7/8", 5);
    p.SetLastMove("a8", "a2", WR);
    (*p).m_nSpecialHeuristics = SH_SAVEQUEEN_ROOK;
    p.m_pContext->m_bSaveQueenRookCheck = 1;
    g_saveRookEntries.clear();
    g_pfnFFMNodeEntryHook = &RecordSaveRookEntry;
    TCutOffCall call;
    const ECutOffVerdict verdict = cut_off_rule::SaveQueenOrRook(*p, call);
    g_pfnFFMNodeEntryHook = nullptr;
    EXPECT_NE(verdict, ECutOffVerdict::Harmless);
    ASSERT_FALSE(g_saveRookEntries.empty());
    EXPECT_EQ(g_saveRookEntries.front().first, (TFFMVariant{0, 0, 0, 1, 1, 9}));
    EXPECT_EQ(g_saveRookEntries.front().second, 10);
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
    // Mode 2 counts a pawn only when it is taken on the 6th rank or higher.
    RunRuleRows(
        {
            {"a pawn taken on the 6th rank in mode 2", "8/8/2n5/4k3/8/8/8/K7", 5, "b8", "c6", WP,
             SH_DONTLOSEANYFIGURES, 1, SH_DONTLOSEANYFIGURES},
            {"a pawn taken on the 5th rank in mode 2", "8/8/8/2n1k3/8/8/8/K7", 5, "b7", "c5", WP,
             SH_DONTLOSEANYFIGURES, 0, 0},
        },
        [](TestPosition& p) { p.m_pContext->m_nDontLoseFiguresPawnMode = 2; });
}

TEST(CutOffRules, ThreeMovesToMate) {
    // Queen and bishop, the black king free in the centre and the white king
    // far: no mate in two. The same with the white king close does not judge.
    RunRuleRows({
        {"king free, white king far", "8/8/8/4k3/8/8/8/K5BQ", 3, "e6", "e5", 0, SH_3MOVESTOMATE, 1, SH_3MOVESTOMATE},
        {"white king close", "8/8/8/4k3/8/2K5/8/6BQ", 3, "e6", "e5", 0, SH_3MOVESTOMATE, 0, 0},
        {"a black piece next to the king", "8/8/4p3/4k3/8/8/8/K5BQ", 3, "e6", "e5", 0, SH_3MOVESTOMATE, 0, 0},
        {"one black piece near the king, not next to it", "8/2p5/8/4k3/8/8/8/K5BQ", 3, "e6", "e5", 0,
         SH_3MOVESTOMATE, 1, SH_3MOVESTOMATE},
    });
    for (const char* fen : {"8/8/8/4k3/8/8/8/K5BQ", "8/2p5/8/4k3/8/8/8/K5BQ"}) EXPECT_FALSE(brute_force::MatesWithin(fen, 2)) << fen;
}

TEST(CutOffRules, SaveQueenOrRookArmedForm) {
    // Armed with the marker at six plies left: just below it the rule judges
    // whether White still has its queen; at or above it, it waits.
    RunRuleRows(
        {
            {"below the marker, queen gone", "7k/8/8/8/8/8/8/K6R", 5, "g8", "h8", 0, SH_SAVEQUEEN_ROOK, 1,
             SH_SAVEQUEEN_ROOK},
            {"below the marker, queen kept", "7k/8/8/8/8/8/8/K5QR", 5, "g8", "h8", 0, SH_SAVEQUEEN_ROOK, 0, 0},
            {"above the marker", "7k/8/8/8/8/8/8/K6R", 7, "g8", "h8", 0, SH_SAVEQUEEN_ROOK, 0, 0},
        },
        [](TestPosition& p) {
            p.m_pContext->m_bSaveQueenRookCheck = 1;
            p.m_pContext->m_bSaveRook = 0;
            p.m_pContext->m_shSaveQueenRookMarker = 6;
            (*p).m_shStateFlags |= STF_SAVE_QUEEN_ROOK_A;
        });
}

TEST(CutOffRules, DontLetPromotedQueenMove) {
    RunRuleRows(
        {
            {"the queen moves freely", "8/8/8/3qk3/8/8/7R/K7", 5, "d8", "d5", 0, SH_DONTLETPROMOTEDQUEENMOVE, 1,
             SH_DONTLETPROMOTEDQUEENMOVE},
            {"the queen stands where the rook takes it", "8/8/8/4k3/8/8/3q3R/K7", 5, "d8", "d2", 0,
             SH_DONTLETPROMOTEDQUEENMOVE, 0, 0},
            {"a rook moves", "8/8/8/3rk3/8/8/7R/K7", 5, "d8", "d5", 0, SH_DONTLETPROMOTEDQUEENMOVE, 0, 0},
            {"rule off", "8/8/8/3qk3/8/8/7R/K7", 5, "d8", "d5", 0, SH_KEYLINE, 0, 0},
        },
        [](TestPosition& p) {
            (*p).m_shStateFlags |= 1; // Black has promoted once
            p.m_pContext->m_nMobileBlackOfficersAtRoot = 0;
        });
    // Without a promotion on the line the queen is not judged.
    TestPosition q("8/8/8/3qk3/8/8/7R/K7", 5);
    q.SetLastMove("d8", "d5");
    (*q).m_nSpecialHeuristics = SH_DONTLETPROMOTEDQUEENMOVE;
    TCutOffCall call;
    EXPECT_EQ(cut_off_rule::DontLetPromotedQueenMove(*q, call), ECutOffVerdict::Pass);
}

// Five plies after the queen's move, with the cornered king and White not in
// check: the ladder's rung is the near-king three-move test, which keeps no
// register entry when it finds no mate.
TEST(CutOffRules, DontLetPromotedQueenMoveFivePlyRungStoresNothing) {
    RegisteredPosition p("7k/8/8/3q4/8/8/8/KR6", 5);
    p.SetLastMove("d8", "d5");
    TChessboard& b = *p;
    b.m_nSpecialHeuristics = SH_DONTLETPROMOTEDQUEENMOVE;
    b.m_shStateFlags |= 1; // Black has promoted once
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    p.m_pContext->m_nMobileBlackOfficersAtRoot = 0;
    const uint8_t before = p.Register().Lookup(3, b, b.m_nSpecialHeuristics, b.m_nHeuristicStateWord);
    TCutOffCall call;
    (void)cut_off_rule::DontLetPromotedQueenMove(b, call);
    EXPECT_EQ(p.Register().Lookup(3, b, b.m_nSpecialHeuristics, b.m_nHeuristicStateWord), before);
    EXPECT_EQ(p.Register().Lookup(5, b, b.m_nSpecialHeuristics, b.m_nHeuristicStateWord), before);
}

// White K a8 and rook h7 against the black king e5 and a pawn on d2; the
// rook shuffles while the pawn promotes and the new piece moves on.
struct PromotionLine {
    TestPosition p{"K7/7R/8/4k3/8/8/3p4/8", 7};
    TChessboard* last = nullptr;

    explicit PromotionLine(uint8_t kind, const char* to) {
        TChessboard* a = p.Play(*p, Mv("h7", "h6"));
        TChessboard* b = a ? p.Play(*a, Mv("d2", "d1", kind)) : nullptr;
        TChessboard* c = b ? p.Play(*b, Mv("h6", "h7")) : nullptr;
        last = c ? p.Play(*c, Mv("d1", to)) : nullptr;
    }
};

TEST(CutOffRules, DontLetPromotedFigureMove) {
    PromotionLine knight(PK_KNIGHT, "c3");
    ASSERT_NE(knight.last, nullptr);
    knight.last->m_nSpecialHeuristics = SH_DONTLETPROMOTEDFIGUREMOVE;
    ExpectOutcome(*knight.last, 1, SH_DONTLETPROMOTEDFIGUREMOVE, "the promoted knight moves on");

    // A queen from the pawn is judged as a promoted queen.
    PromotionLine queen(PK_QUEEN, "d4");
    ASSERT_NE(queen.last, nullptr);
    queen.last->m_nSpecialHeuristics = SH_DONTLETPROMOTEDFIGUREMOVE;
    queen.last->m_pContext->m_nMobileBlackOfficersAtRoot = 0;
    ExpectOutcome(*queen.last, 1, SH_DONTLETPROMOTEDQUEENMOVE, "the promoted queen moves on");

    // A knight that was never a pawn, on a line with a promotion.
    TestPosition q("K7/7R/8/4k3/8/2n5/8/8", 3);
    q.SetLastMove("d1", "c3");
    (*q).m_nSpecialHeuristics = SH_DONTLETPROMOTEDFIGUREMOVE;
    (*q).m_shStateFlags |= 1;
    ExpectOutcome(*q, 0, 0, "a knight from the start");
}

TEST(CutOffRules, DontLetBlackQueenCheckTwice) {
    // Qe1+ Ka2, then the queen checks again from a5 (fires) or steps aside
    // to e5 without a check (does not).
    const struct {
        const char* name;
        const char* to;
        int expected;
    } rows[] = {
        {"second check from a5", "a5", 1},
        {"no second check", "e5", 0},
    };
    for (const auto& row : rows) {
        TestPosition p("4q2k/8/8/8/8/8/7R/K7", 7);
        TChessboard* a = p.Play(*p, Mv("h2", "g2"));
        TChessboard* b = a ? p.Play(*a, Mv("e8", "e1")) : nullptr;
        TChessboard* c = b ? p.Play(*b, Mv("a1", "a2")) : nullptr;
        TChessboard* d = c ? p.Play(*c, Mv("e1", row.to)) : nullptr;
        ASSERT_NE(d, nullptr) << row.name;
        d->m_nSpecialHeuristics = SH_DONTLETBLACKQUEENCHECKTWICE;
        ExpectOutcome(*d, row.expected, row.expected ? int32_t(SH_DONTLETBLACKQUEENCHECKTWICE) : 0,
                      row.name);
    }
}

// The later rules through the frame, one fires row and one does-not-fire row
// each (their finer cases are tested on the rules themselves).
TEST(CutOffRules, LaterRulesThroughBothInstances) {
    RunRuleRows(
        {
            {"near corner: c3 is too far", "8/8/8/8/8/2k5/8/K7", 3, "d4", "c3", 0, SH_KEEPKINGNEARCORNER, 1,
             SH_KEEPKINGNEARCORNER},
            {"near corner: c2 is near enough", "8/8/8/8/8/8/2k5/K7", 3, "d3", "c2", 0, SH_KEEPKINGNEARCORNER, 0, 0},
        },
        [](TestPosition& p) { p.m_pContext->m_nKingNearCornerLimit = 3; });
    RunRuleRows(
        {
            {"strict edge: the king leaves its square", "7k/8/8/8/8/8/8/KR6", 3, "g8", "h8", 0, SH_KEEPKINGONTHEEDGE,
             1, SH_KEEPKINGONTHEEDGE},
            {"strict edge: a pawn move", "6k1/8/7p/8/8/8/8/KR6", 3, "h7", "h6", 0, SH_KEEPKINGONTHEEDGE, 0, 0},
        },
        [](TestPosition& p) {
            p.m_pContext->m_bStrictKingOnEdge = 1;
            p.m_pContext->m_bDontLetKingMoveExceptions = 0;
        });
    RunRuleRows(
        {
            {"ext edge: the centre", "8/8/8/4k3/8/8/8/KR6", 5, "f6", "e5", 0, SH_KEEPKINGWITHINEXTEDGE, 1,
             SH_KEEPKINGWITHINEXTEDGE},
            {"ext edge: the second ring", "8/6k1/8/8/8/8/8/KR6", 5, "h8", "g7", 0, SH_KEEPKINGWITHINEXTEDGE, 0, 0},
        },
        [](TestPosition& p) {
            p.m_pContext->m_bStrictKingOnEdge = 0;
            p.m_pContext->m_bDontLetKingMoveExceptions = 0;
        });
    RunRuleRows(
        {
            {"surround: a free king", "8/1k6/8/8/8/8/8/K6R", 3, "c8", "b7", 0, SH_ASSERTBLACKKINGSURROUNDED, 1,
             SH_ASSERTBLACKKINGSURROUNDED},
            {"surround: a held king", "k7/8/8/3B4/8/8/8/K6R", 3, "b8", "a8", 0, SH_ASSERTBLACKKINGSURROUNDED, 0, 0},
        },
        [](TestPosition& p) {
            p.m_pContext->m_bEdgeFlightsOnce = 1;
            p.m_pContext->m_bFFMCycleTwice = 1;
        });
    RunRuleRows(
        {
            {"capture knight: far from everything", "8/7k/8/8/3n4/8/8/K7", 5, "e6", "d4", 0, SH_CAPTUREKNIGHT, 1,
             SH_CAPTUREKNIGHT},
            {"capture knight: near the black king", "8/7k/5n2/8/8/8/8/K7", 5, "e4", "f6", 0, SH_CAPTUREKNIGHT, 0, 0},
        },
        [](TestPosition& p) { p.m_pContext->m_bCaptureKnightOnly = 0; });
    RunRuleRows(
        {
            {"key figure taken", "6k1/5ppp/8/8/8/8/7R/r3K3", 3, "a8", "a1", WR, SH_KEYWHITEFIGURE, 1,
             SH_KEYWHITEFIGURE},
            {"another rook taken", "6k1/5ppp/8/8/8/8/r6R/4K3", 3, "a8", "a2", WR, SH_KEYWHITEFIGURE, 0, 0},
        },
        [](TestPosition& p) {
            p.m_pContext->m_nKeyWhiteFigureSquare = Sq("a1");
            p.m_pContext->m_sqKeyFigureOfNode = Sq("a1");
        });
    RunRuleRows({
        {"sea snake: the queen roams", "7k/8/8/8/3q4/8/8/K7", 5, "d8", "d4", 0, SH_SEASNAKE, 1, SH_SEASNAKE},
        {"sea snake: White attacks the queen", "7k/8/8/8/3q4/8/8/K2R4", 5, "d8", "d4", 0, SH_SEASNAKE, 0, 0},
    });
    RunRuleRows(
        {
            {"main diagonal: the bishop is taken there", "3r3k/8/8/8/3r4/K7/8/8", 5, "d8", "d4", WB,
             SH_DONTLEAVEMAINDIAGONAL | SH_KEEPKINGONTHEEDGE, 1, SH_DONTLEAVEMAINDIAGONAL},
            {"main diagonal: a knight is taken there", "3r3k/8/8/8/3r4/K7/8/8", 5, "d8", "d4", WN,
             SH_DONTLEAVEMAINDIAGONAL | SH_KEEPKINGONTHEEDGE, 0, 0},
        },
        [](TestPosition& p) {
            p.m_pContext->m_nMainDiagonalPieceSquare = Sq("d4");
            p.m_pContext->m_bStrictKingOnEdge = 1;
            p.m_pContext->m_bDontLetKingMoveExceptions = 0;
        });

    // The sweeping-rook rule follows the black bishop from the root.
    const struct {
        const char* name;
        const char* to;
        int expected;
    } sweeps[] = {
        {"sweeping rook: the bishop changes its diagonals", "d3", 1},
        {"sweeping rook: back onto a root diagonal", "b3", 0},
    };
    for (const auto& row : sweeps) {
        TestPosition root("7k/8/8/8/8/8/b7/K7", 6);
        TChessboard* a = root.Play(*root, Mv("a2", "c4"));
        TChessboard* b = a ? root.Play(*a, Mv("a1", "b1")) : nullptr;
        TChessboard* c = b ? root.Play(*b, Mv("c4", row.to)) : nullptr;
        ASSERT_NE(c, nullptr) << row.name;
        c->m_nSpecialHeuristics = SH_SWEEPINGWHITEROOK;
        ExpectOutcome(*c, row.expected, row.expected ? int32_t(SH_SWEEPINGWHITEROOK) : 0, row.name);
    }

    // One-colour play: a piece crowned on the line moves on (fires); a
    // knight that was never a pawn does not.
    PromotionLine crowned(PK_KNIGHT, "c3");
    ASSERT_NE(crowned.last, nullptr);
    crowned.last->m_nSpecialHeuristics = SH_ONECOLORPLAYPOSSIBLE;
    crowned.last->m_nMoveRestriction = 1;
    ExpectOutcome(*crowned.last, 1, SH_ONECOLORPLAYPOSSIBLE, "one colour: the crowned knight moves");
    TestPosition plain("K7/7R/8/4k3/8/2n5/8/8", 3);
    plain.SetLastMove("d1", "c3");
    (*plain).m_nSpecialHeuristics = SH_ONECOLORPLAYPOSSIBLE;
    (*plain).m_nMoveRestriction = 1;
    ExpectOutcome(*plain, 0, 0, "one colour: a knight from the start");

    // The watched-figure rule: a bishop released while White keeps only a
    // far-back pawn (fires) or an advanced one (does not).
    const struct {
        const char* name;
        const char* fen;
        int expected;
    } watched[] = {
        {"watched figure: far-back pawn", "7k/6pp/8/8/8/2P5/8/b5K1", 1},
        {"watched figure: advanced pawn", "7k/6pp/2P5/8/8/8/8/b5K1", 0},
    };
    for (const auto& row : watched) {
        TestPosition p(row.fen, 3);
        p.SetLastMove("b2", "a1");
        TSearchContext& ctx = *p.m_pContext;
        ctx.m_nWatchedFigureCount = 1;
        ctx.m_aWatchedFigureSquares[0] = Sq("h1");
        ctx.m_bFollowWatchedFigures = 0;
        (*p).m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
        (*p).m_aWatchedFigures[0] = Sq("h1");
        p.m_parent.m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
        p.m_parent.m_aWatchedFigures[0] = Sq("h1");
        ExpectOutcome(*p, row.expected, row.expected ? int32_t(SH_DONTLETFIGUREUNBLOCK) : 0,
                      row.name);
    }
}

} // namespace
