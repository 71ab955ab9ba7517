// The watched-figure rule of the cut-off test on small positions: when a
// black reply releases a watched figure the rule fires, passes, or finds the
// release harmless; it marks replies whose figure can be taken, and may drop
// a figure from the parent's watched list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/cut_off_rules.h"
#include "heuristics/special_heuristics.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

const char* Name(ECutOffVerdict v) {
    switch (v) {
    case ECutOffVerdict::Pass: return "pass";
    case ECutOffVerdict::Refutes: return "fires";
    case ECutOffVerdict::Proven: return "proven";
    case ECutOffVerdict::Harmless: return "harmless";
    }
    return "?";
}

// One black reply: the position after it (White to move), the reply and the
// watched figure's listed square.
struct Release {
    const char* name;
    const char* fen;
    int plies;
    const char* from;
    const char* to;
    uint8_t captured;  // piece the reply took (0 none)
    const char* listed;
    bool tracked;      // the figures are followed square by square
    uint32_t extra;    // further heuristics
    ECutOffVerdict expected;
    bool marked;       // reply mark 0x80 expected
};

struct Outcome {
    ECutOffVerdict verdict;
    bool marked;
    bool doubtful;
};

void Watch(TestPosition& tp, const Release& r) {
    tp.SetLastMove(r.from, r.to, r.captured);
    TSearchContext& ctx = *tp->m_pContext;
    ctx.m_nWatchedFigureCount = 1;
    ctx.m_aWatchedFigureSquares[0] = Sq(r.listed);
    ctx.m_bFollowWatchedFigures = r.tracked ? 1 : 0;
    tp->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK | r.extra;
    tp->m_aWatchedFigures[0] = r.tracked ? Sq(r.to) : Sq(r.listed);
    tp.m_parent.m_nSpecialHeuristics = tp->m_nSpecialHeuristics;
    tp.m_parent.m_aWatchedFigures[0] = r.tracked ? Sq(r.from) : Sq(r.listed);
}

Outcome RunRule(TestPosition& tp, TChessMove& reply) {
    TCutOffCall call;
    call.m_pReply = &reply;
    const ECutOffVerdict v = cut_off_rule::DontLetFigureUnblock(*tp, call);
    return {v, (reply.m_nPromotion & 0x80) != 0, call.m_bDoubtful};
}

void RunReleases(const std::vector<Release>& rows) {
    for (const Release& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.fen);
        TestPosition tp(r.fen, r.plies);
        Watch(tp, r);
        TChessMove reply = Mv(r.from, r.to);
        const TChessboard before = *tp;
        const Outcome o = RunRule(tp, reply);
        EXPECT_STREQ(Name(o.verdict), Name(r.expected));
        EXPECT_EQ(o.marked, r.marked);
        EXPECT_FALSE(o.doubtful);
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof(TChessboard)), 0) << "the position must be left as it was";
        // A release judged harmless rests on a real quick mate; the rows
        // where the rule fires have none.
        if (o.verdict == ECutOffVerdict::Harmless || o.verdict == ECutOffVerdict::Refutes) {
            EXPECT_EQ(brute_force::MatesWithin(r.fen, (r.plies + 1) / 2), o.verdict == ECutOffVerdict::Harmless);
        }
    }
}

// Black: Kh8, pawns g7 h7, rook a2, the watched bishop; White: Qa1, Re1,
// Ba3, Na5, Kg1. White is two officers up and Re8 mates.
constexpr const char* kBishopOut = "7k/6pp/8/N7/8/B2b4/r7/Q3R1K1";
// The same without the e-file rook: no mate in two.
constexpr const char* kBishopOutNoMate = "7k/6pp/8/N7/8/B2b4/r7/Q5K1";
// A white pawn on c2 can take the bishop on d3.
constexpr const char* kBishopOutTakeable = "7k/6pp/8/N7/8/B2b4/r1P5/Q3R1K1";

// The watched bishop has just taken a white knight on a2.
constexpr const char* kForcedCapture = "5K1k/8/5N2/8/8/8/b7/8";
constexpr const char* kFreeCapture = "5K1k/2p5/5N2/8/8/8/b7/8";

TEST(WatchedFigureRule, TrackedBishopReleases) {
    RunReleases({
        {"checking mate remains", kBishopOut, 3, "b1", "d3", 0, "b1", true, 0, ECutOffVerdict::Harmless, false},
        {"no quick mate", kBishopOutNoMate, 3, "b1", "d3", 0, "b1", true, 0, ECutOffVerdict::Refutes, false},
        {"a pawn takes it", kBishopOutTakeable, 3, "b1", "d3", 0, "b1", true, 0, ECutOffVerdict::Pass, true},
        {"one step from home", "7k/6pp/8/N7/8/B7/r1b5/Q5K1", 3, "b1", "c2", 0, "b1", true, 0, ECutOffVerdict::Pass,
         false},
        {"onto the edge", "7k/6pp/8/N7/8/B7/r7/Qb4K1", 3, "d3", "b1", 0, "d3", true, 0, ECutOffVerdict::Pass, false},
        {"sea snake well ahead", kBishopOut, 3, "b1", "d3", 0, "b1", true, SH_SEASNAKE, ECutOffVerdict::Pass,
         false},
        // Re8 still mates, but White is no officer ahead: a mate found for a
        // weak White only passes the figure over (with or without its queen).
        {"weak White, mate passes over", "7k/6pp/8/8/8/3b4/r7/Q3R1K1", 3, "b1", "d3", 0, "b1", true, 0,
         ECutOffVerdict::Pass, false},
        {"weak White without a queen", "7k/6pp/8/8/8/3b4/r7/4R1K1", 3, "b1", "d3", 0, "b1", true, 0,
         ECutOffVerdict::Pass, false},
        // White an officer down, the black king on the edge: a mate in two
        // that no chain of safe checks finds, found by the mate probe, only
        // passes the figure over.
        {"weak White, quiet mate passes over", "4K2k/6pp/8/4Q3/8/3b4/8/n7", 3, "b1", "d3", 0, "b1", true, 0,
         ECutOffVerdict::Pass, false},
        // Bd5xa2 takes a white knight. With Kf8 and Nf6 shutting the king in
        // and no other capture at hand it was Black's only move: judged as a
        // quiet move onto the edge, and passed over unless the sweeping rook
        // heuristic keeps edge squares in play.
        {"forced capture onto the edge", kForcedCapture, 3, "d5", "a2", WN, "d5", true, 0, ECutOffVerdict::Pass,
         false},
        {"forced capture, sweeping rook", kForcedCapture, 3, "d5", "a2", WN, "d5", true, SH_SWEEPINGWHITEROOK,
         ECutOffVerdict::Refutes, false},
        // The pawn c7 could have moved instead: the capture counts, and the
        // edge no longer excuses it.
        {"free capture onto the edge", kFreeCapture, 3, "d5", "a2", WN, "d5", true, 0, ECutOffVerdict::Refutes,
         false},
    });
}

// A watched black rook leaves a3 (White: queen and king; Black: king, pawns
// and the rook).
TEST(WatchedFigureRule, TrackedRookReleases) {
    RunReleases({
        {"into a corner", "7k/6pp/8/8/8/8/4Q2K/r7", 3, "a3", "a1", 0, "a3", true, 0, ECutOffVerdict::Pass, false},
        {"next to home", "7k/6pp/8/8/r7/8/4Q2K/8", 3, "a3", "a4", 0, "a3", true, 0, ECutOffVerdict::Pass, false},
        {"a pawn takes it", "7k/6pp/8/8/8/2r5/3PQ2K/8", 3, "a3", "c3", 0, "a3", true, 0, ECutOffVerdict::Pass,
         true},
        {"White takes it unguarded", "7k/6pp/8/8/8/2r5/7K/4Q3", 3, "a3", "c3", 0, "a3", true, 0,
         ECutOffVerdict::Pass, true},
        // Having taken a knight it is not marked, though the pawn could take it: Qe8 mates.
        {"takes a white officer", "7k/6pp/8/8/8/2r5/3PQ2K/8", 3, "a3", "c3", WN, "a3", true, 0,
         ECutOffVerdict::Pass, false},
        {"no quick mate", "7k/6p1/7p/8/Q7/2r5/7K/8", 3, "a3", "c3", 0, "a3", true, 0, ECutOffVerdict::Refutes,
         false},
        {"sea snake well ahead", "7k/6p1/7p/8/Q7/2r5/7K/1B1R4", 3, "a3", "c3", 0, "a3", true, SH_SEASNAKE,
         ECutOffVerdict::Pass, true},
    });
}

// White only one officer ahead (queen and knight against the rook) and the
// black king with two flights (d8, e7): for a released rook only checking
// mates and the quiet mating net count, so White's mate in two here, which
// neither finds, does not excuse the release.
TEST(WatchedFigureRule, RookReleaseAgainstSmallLeadAndFreeKingAsksOnlyCheckingMates) {
    constexpr const char* kFen = "4k3/8/7Q/4N3/8/2r5/8/K7";
    ASSERT_TRUE(brute_force::MatesWithin(kFen, 2));
    TestPosition tp(kFen, 3);
    Watch(tp, {"", kFen, 3, "a3", "c3", 0, "a3", true, 0, ECutOffVerdict::Pass, false});
    TChessMove reply = Mv("a3", "c3");
    const Outcome o = RunRule(tp, reply);
    EXPECT_EQ(o.verdict, ECutOffVerdict::Refutes);
    EXPECT_FALSE(o.marked);
}

// An extra watched rook listed on a3 stood on b3 before White's last move:
// its first step away is passed over while the extra figures are active.
TEST(WatchedFigureRule, ExtraFigureFirstStepFromNextToHome) {
    constexpr const char* kFen = "7k/6p1/7p/8/Q7/2r5/7K/8";
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "extra figures active" : "extra figures inactive");
        TestPosition tp(kFen, 3);
        Watch(tp, {"", kFen, 3, "b3", "c3", 0, "a3", true, 0, ECutOffVerdict::Pass, false});
        TChessboard grand = tp.m_parent;
        tp.m_parent.m_pParent = &grand;
        tp.m_parent.m_move = Mv("h1", "h2");
        tp->m_pContext->AddExtraWatchedFigure(Sq("a3"));
        tp->m_pContext->m_bExtraWatchedWithPawnMove = active ? 1 : 0;
        TChessMove reply = Mv("b3", "c3");
        EXPECT_EQ(RunRule(tp, reply).verdict, active ? ECutOffVerdict::Pass : ECutOffVerdict::Refutes);
    }
}

// The fixed list: the reply leaves a listed square.
TEST(WatchedFigureRule, FixedListReleases) {
    RunReleases({
        {"safe checks mate", kBishopOut, 3, "b1", "d3", 0, "b1", false, 0, ECutOffVerdict::Harmless, false},
        {"onto a free square", kBishopOutNoMate, 3, "b1", "d3", 0, "b1", false, 0, ECutOffVerdict::Refutes, false},
        {"where White takes it", "7k/6pp/8/N7/8/B2b4/r1P5/Q5K1", 3, "b1", "d3", 0, "b1", false, 0,
         ECutOffVerdict::Pass, false},
        {"taking a white officer", "7k/6pp/8/N7/8/B2b4/r1P5/Q5K1", 3, "b1", "d3", WN, "b1", false, 0,
         ECutOffVerdict::Refutes, false},
        {"from another square", kBishopOutNoMate, 3, "b1", "d3", 0, "c1", false, 0, ECutOffVerdict::Pass, false},
    });
}

TEST(WatchedFigureRule, FixedListSkipsSquareReachedEarlier) {
    TestPosition tp(kBishopOutNoMate, 3);
    Watch(tp, {"", kBishopOutNoMate, 3, "b1", "d3", 0, "b1", false, 0, ECutOffVerdict::Pass, false});
    TChessMove reply = Mv("b1", "d3");
    EXPECT_EQ(RunRule(tp, reply).verdict, ECutOffVerdict::Refutes);
    // The bishop itself came to b1 earlier in the line: not the figure listed there.
    TChessboard grand = tp.m_parent;
    tp.m_parent.m_pParent = &grand;
    tp.m_parent.m_move = Mv("c2", "b1");
    EXPECT_EQ(RunRule(tp, reply).verdict, ECutOffVerdict::Pass);
}

TEST(WatchedFigureRule, FrameOutcomes) {
    RunReleases({
        {"White with a far-back pawn only", "7k/6pp/8/8/8/2P5/8/b5K1", 3, "b2", "a1", 0, "h1", false, 0,
         ECutOffVerdict::Refutes, false},
        {"White with an advanced pawn only", "7k/6pp/2P5/8/8/8/8/b5K1", 3, "b2", "a1", 0, "h1", false, 0,
         ECutOffVerdict::Pass, false},
    });
    // The rule is off without its heuristic bit.
    TestPosition tp(kBishopOutNoMate, 3);
    Watch(tp, {"", kBishopOutNoMate, 3, "b1", "d3", 0, "b1", true, 0, ECutOffVerdict::Pass, false});
    tp->m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_DONTLETFIGUREUNBLOCK);
    TChessMove reply = Mv("b1", "d3");
    EXPECT_EQ(RunRule(tp, reply).verdict, ECutOffVerdict::Pass);
    // A reply that moves no watched figure passes.
    TestPosition other(kBishopOutNoMate, 3);
    Watch(other, {"", kBishopOutNoMate, 3, "b1", "d3", 0, "b1", true, 0, ECutOffVerdict::Pass, false});
    other->m_aWatchedFigures[0] = Sq("a2");
    EXPECT_EQ(RunRule(other, reply).verdict, ECutOffVerdict::Pass);
}

// White ahead with its queen, the black king on the edge and no black heavy
// piece: a released bishop is passed over, and after a quiet white move it
// leaves the parent's watched list for the node's other replies.
TEST(WatchedFigureRule, ReleasedFigureLeavesParentListAfterQuietMove) {
    constexpr const char* kFen = "7k/6pp/8/N7/8/B2b4/8/Q3R1K1";
    for (const bool whiteCaptured : {false, true}) {
        SCOPED_TRACE(whiteCaptured ? "after a capture" : "after a quiet move");
        TestPosition tp(kFen, 3);
        Watch(tp, {"", kFen, 3, "b1", "d3", 0, "b1", true, 0, ECutOffVerdict::Pass, false});
        TChessboard grand = tp.m_parent;
        grand.m_aSquares[Sq("e1")] = whiteCaptured ? BN : 0;
        grand.m_aSquares[Sq("e2")] = WR;
        tp.m_parent.m_pParent = &grand;
        tp.m_parent.m_move = Mv("e2", "e1");
        TChessMove reply = Mv("b1", "d3");
        const Outcome o = RunRule(tp, reply);
        EXPECT_EQ(o.verdict, ECutOffVerdict::Pass);
        EXPECT_FALSE(o.marked);
        EXPECT_EQ(tp.m_parent.m_aWatchedFigures[0], whiteCaptured ? Sq("b1") : kNoSquare);
    }
}

// Far from the end, a released rook that White attacks and Black guards,
// pinned to its king: White's moves leave Black only king steps that neither
// capture nor free the rook, so the mate test leaves the verdict open. The
// rule passes and marks the reply doubtful.
TEST(WatchedFigureRule, OpenProbeAnswerMarksTheReplyDoubtful) {
    constexpr const char* kFen = "K7/8/8/4k3/3r4/8/8/B5NN";
    TestPosition tp(kFen, 9);
    Watch(tp, {"", kFen, 9, "d6", "d4", 0, "d6", true, 0, ECutOffVerdict::Pass, false});
    TChessMove reply = Mv("d6", "d4");
    const Outcome o = RunRule(tp, reply);
    EXPECT_EQ(o.verdict, ECutOffVerdict::Pass);
    EXPECT_TRUE(o.doubtful);
    EXPECT_FALSE(o.marked);
    EXPECT_EQ(tp->m_pContext->m_nWatchedFigureUnderTest, 0);
}

} // namespace
