// The light ordering of Black's replies: what ends a node, the scores of
// single replies, and the safe-promotion tests it shares with its terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "heuristics/reply_ordering.h"
#include "search/light_promotion_tests.h"
#include "support/plain_cut_off_scope.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

using reply_fixture::LightNode;
using reply_fixture::ScoreOf;

struct ScoreCase {
    const char* name;
    const char* fen;
    int plies;
    uint32_t heuristics;
    TChessMove reply;
    int score;
};

TEST(LightReplyOrdering, ScoresSingleReplies) {
    const ScoreCase cases[] = {
        // A quiet check in the first pass, 19 plies or fewer: B -6.
        {"bishop check", "7k/8/5b2/8/8/8/8/RR4K1", 18, 0, Mv("f6", "d4"), -6},
        // Queen promotion, no check, three white officers: A -4, B -2.
        {"queen promotion", "7k/8/8/2R5/R7/7K/1p6/5B2", 18, 0, Mv("b2", "b1", PK_QUEEN), -18},
        // The king leaves the edge: edge class 4 -> 0 gives B -4 ...
        {"king off the edge", "4k3/8/8/8/8/8/8/K6R", 18, 0, Mv("e8", "e7"), -4},
        // ... and SH_KEEPKINGWITHINEXTEDGE adds B -(2 + 3 + 0) for e8.
        {"king off the edge, within-edge rule", "4k3/8/8/8/8/8/8/K6R", 18, SH_KEEPKINGWITHINEXTEDGE,
         Mv("e8", "e7"), -9},
        // A knight landing with a white bishop and rook in reach, White two
        // officers and Black three: B -2 (same ring before and after).
        {"knight hits two officers", "kb6/r1B5/8/6R1/5n2/8/8/7K", 18, 0, Mv("f4", "e6"), -2},
        // A white knight in the a1 corner: a bishop shutting d1 gets A -2,
        // leaving a4 A +2, moving from d1 to a4 both.
        {"bishop shuts the cornered knight", "7k/8/8/8/8/1b6/8/N6K", 18, 0, Mv("b3", "d1"), -8},
        {"bishop frees the cornered knight", "7k/8/8/8/b7/8/8/N6K", 18, 0, Mv("a4", "b5"), 8},
        {"bishop from one exit to the other", "7k/8/8/8/8/8/8/N2b3K", 18, 0, Mv("d1", "a4"), 0},
        // A rook newly on the lone queen's rank with check, White two
        // officers: B -2, A -3, besides the check's B -6 and the rook's own
        // B +1 -1 for leaving and reaching the king's file.
        {"lone queen attacked with check", "7k/4r3/8/Q7/8/8/8/4K2B", 18, 0, Mv("e7", "e5"), -20},
        // A rook leaving a1 frees a2's promotion square: B -7; the line gain
        // 7 -> 14 gives B -1. Along the rank in front of another own pawn, nothing.
        {"rook frees a promotion square", "7k/3R4/8/8/8/7K/p7/r7", 18, 0, Mv("a1", "b1"), -8},
        {"rook stays in front of a pawn", "7k/3R4/8/8/8/7K/pp6/r7", 18, 0, Mv("a1", "b1"), 0},
        // The boxed-in queen: 3 free squares to 21, (21 - 3) / 4 = 4 on A;
        // neither square sees the white king's neighbourhood.
        {"queen breaks out", "4K3/6R1/8/4p3/8/8/n7/qn5k", 18, 0, Mv("a1", "c3"), -16},
        // The bishop opens h1-a1 onto White's lone queen, which has no way
        // out and no pawn to make up for it: A -7. In the twin b3 lets her out.
        {"lone queen shut in by an opened line", "7r/8/8/2K5/7k/8/PP6/Q2b3r", 6, 0, Mv("d1", "f3"), -28},
        {"lone queen with a way out", "7r/8/8/2K5/7k/1P6/P7/Q2b3r", 6, 0, Mv("d1", "f3"), 0},
        // The knight unblocks h8 and guards b8 itself: two guards, no check,
        // three white officers with a queen, 16 plies: A -5; the knight's
        // step inwards B -2.
        {"lost promotion guarded twice", "3n3r/1P6/8/8/7k/N7/B3Q3/K7", 16, 0, Mv("d8", "c6"), -22},
    };
    // Both instances score these replies alike.
    for (const bool full : {true, false})
        for (const ScoreCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", full cut-off" : ", reduced"));
            LightNode node(c.fen, c.plies, c.heuristics);
            EXPECT_EQ(ScoreOf(node, c.reply, full), c.score);
        }
}

TEST(LightReplyOrdering, EmptyAndRefusedListsGiveZero) {
    LightNode node("7k/8/8/8/8/8/6R1/K7", 8);
    TChessMove none[1] = {};
    EXPECT_EQ((SortBlackRepliesLight<1, 0>(&*node, 0, none)), 0);
    // Both king steps walk into the rook's line.
    TChessMove moves[] = {Mv("h8", "g8"), Mv("h8", "g7")};
    EXPECT_EQ((SortBlackRepliesLight<1, 0>(&*node, 2, moves)), 0);
    EXPECT_EQ(moves[0].m_nScore, 127);
    EXPECT_EQ(moves[1].m_nScore, 127);
    EXPECT_EQ(node.m_pContext->m_nReplyOrderingNesting, 0);
}

TEST(LightReplyOrdering, AReplyThatLeavesWhiteNoMateComesFirstAlone) {
    // Taking the last white piece leaves a bare king.
    LightNode node("7k/6R1/8/8/8/8/8/K7", 8);
    TChessMove moves[] = {Mv("h8", "h7"), Mv("h8", "g7")};
    EXPECT_EQ((SortBlackRepliesLight<1, 0>(&*node, 2, moves)), 1);
    EXPECT_EQ(MoveText(moves[0]), "h8g7");
}

TEST(LightReplyOrdering, RepeatingAPositionFourPliesBackEndsTheNode) {
    testing_support::TPlainCutOffScope plain;
    for (const uint16_t searchPlies : {9, 3}) {
        SCOPED_TRACE(searchPlies);
        LightNode root("7k/8/8/8/8/8/8/K1R5", 8);
        root.m_problem.m_shSearchPlies = searchPlies;
        TChessboard* c1 = root.Play(*root, Mv("h8", "g8"));
        TChessboard* c2 = root.Play(*c1, Mv("a1", "b1"));
        TChessboard* c3 = root.Play(*c2, Mv("g8", "h8"));
        TChessboard* c4 = root.Play(*c3, Mv("b1", "a1"));
        ASSERT_TRUE(c4);
        TChessMove moves[] = {Mv("h8", "g8")};
        const int r = SortBlackRepliesLight<1, 0>(c4, 1, moves);
        if (searchPlies == 9) {
            // The repeated position has 7 plies left, within the search.
            EXPECT_EQ(r, -3);
            EXPECT_EQ(root.m_pContext->m_aStopPly[c4->m_shPliesLeft - 1], 7);
        } else {
            EXPECT_EQ(r, 1);
        }
    }
}

// Deeper nodes, where a repetition may stand for a longer line: in the
// direct mode it still ends the node at once; outside it (the set-up's
// trial searches for the reduced instance, safe mode for the full one) one
// four plies back ends it only after the pass (stop ply raised), and one
// six plies back marks just that reply (-128).
TEST(LightReplyOrdering, RepetitionsOfDeeperNodes) {
    testing_support::TPlainCutOffScope plain;
    const struct {
        const char* name;
        bool direct;
        std::vector<TChessMove> line; // from the root, 22 plies left
        TChessMove reply;
        int result; // -128: the reply kept first with that score
        int stopPly;
    } cases[] = {
        {"four plies back, direct mode", true,
         {Mv("h8", "g8"), Mv("a1", "b1"), Mv("g8", "h8"), Mv("b1", "a1")}, Mv("h8", "g8"), -3, 21},
        {"four plies back, outside the direct mode", false,
         {Mv("h8", "g8"), Mv("a1", "b1"), Mv("g8", "h8"), Mv("b1", "a1")}, Mv("h8", "g8"), -3, 21},
        {"six plies back, direct mode", true,
         {Mv("h8", "g8"), Mv("a1", "b1"), Mv("g8", "g7"), Mv("b1", "a2"), Mv("g7", "f8"), Mv("a2", "a1")},
         Mv("f8", "g8"), -3, 21},
        {"six plies back, outside the direct mode", false,
         {Mv("h8", "g8"), Mv("a1", "b1"), Mv("g8", "g7"), Mv("b1", "a2"), Mv("g7", "f8"), Mv("a2", "a1")},
         Mv("f8", "g8"), -128, 0},
    };
    for (const auto& c : cases)
        for (const bool full : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", full cut-off" : ", reduced"));
            LightNode root("7k/8/8/8/8/8/8/K1R5", 22);
            root.m_problem.m_shSearchPlies = 23;
            (full ? root.m_problem.m_bSafeMode : root.m_problem.m_bHeuristicTrialSearch) = !c.direct;
            TChessboard* p = &*root;
            for (const TChessMove& m : c.line) {
                p = root.Play(*p, m);
                ASSERT_TRUE(p) << MoveText(m);
            }
            TChessMove moves[kMaxMoves];
            const uint8_t n = p->GenerateLegalBlackMoves(moves);
            ASSERT_GT(n, 1);
            const int r = full ? SortBlackRepliesLight<1, 0>(p, n, moves) : SortBlackRepliesLight<0, 0>(p, n, moves);
            if (c.result == -128) {
                ASSERT_GT(r, 1);
                EXPECT_EQ(MoveText(moves[0]), MoveText(c.reply));
                EXPECT_EQ(moves[0].m_nScore, -128);
                EXPECT_GT(moves[1].m_nScore, -128);
            } else {
                EXPECT_EQ(r, c.result);
                EXPECT_EQ(root.m_pContext->m_aStopPly[p->m_shPliesLeft - 1], c.stopPly);
            }
            EXPECT_EQ(root.m_pContext->m_nReplyOrderingNesting, 0);
        }
}

TEST(LightReplyOrdering, CastlingRightsTellRepeatedSquaresApart) {
    struct {
        const char* name;
        bool rookShuffle;
        int result;
    } cases[] = {{"same rights", false, -3}, {"the rook left a8 and came back", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LightNode root("r3k1n1/8/8/8/8/8/8/7K", 12);
        root.m_problem.m_shSearchPlies = 13;
        std::vector<TChessMove> line = {Mv("g8", "h6"), Mv("h1", "g1")};
        if (c.rookShuffle)
            line.insert(line.end(), {Mv("a8", "a7"), Mv("g1", "g2"), Mv("a7", "a8"), Mv("g2", "g1")});
        line.insert(line.end(), {Mv("h6", "g8"), Mv("g1", "h1")});
        TChessboard* p = &*root;
        for (const TChessMove& m : line) {
            p = root.Play(*p, m);
            ASSERT_TRUE(p) << MoveText(m);
        }
        // g8-h6 again gives the squares after the first move.
        TChessMove moves[] = {Mv("g8", "h6")};
        EXPECT_EQ((SortBlackRepliesLight<1, 0>(p, 1, moves)), c.result);
    }
}

TEST(LightReplyOrdering, ALoneRookIsScoredAgainWithItsChecksFirst) {
    // Black can move only the rook, which stands away from its king.
    LightNode node("7k/5K1p/7P/8/8/8/8/r7", 12);
    TChessMove moves[kMaxMoves];
    const uint8_t n = node->GenerateLegalBlackMoves(moves);
    const int kept = SortBlackRepliesLight<1, 0>(&*node, n, moves);
    ASSERT_EQ(kept, 14);
    const std::set<std::string> checks = {MoveText(moves[0]), MoveText(moves[1])};
    EXPECT_EQ(checks, (std::set<std::string>{"a1a7", "a1f1"}));
    // Second pass: A -15 for a check.
    EXPECT_LE(moves[1].m_nScore, -60 + 8);
    EXPECT_GT(moves[2].m_nScore, -20);
}

// Every way out of the reduced instance gives the node its own heuristic
// set and state word back and leaves the nesting as it found it.
TEST(LightReplyOrdering, TheFindForcedMateNarrowingIsUndoneOnReturn) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<TChessMove> replies;
        int result;
    } cases[] = {
        {"scored replies", "7k/8/8/8/8/8/8/K1R5", {Mv("h8", "g8"), Mv("h8", "g7")}, 2},
        {"no replies", "7k/8/8/8/8/8/8/K1R5", {}, 0},
        {"every reply refused", "7k/8/8/8/8/8/6R1/K7", {Mv("h8", "g8"), Mv("h8", "g7")}, 0},
        {"a reply that refutes at once", "7k/6R1/8/8/8/8/8/K7", {Mv("h8", "h7"), Mv("h8", "g7")}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LightNode node(c.fen, 8, SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE);
        const uint32_t word = node->m_nHeuristicStateWord;
        TChessMove moves[4] = {};
        std::copy(c.replies.begin(), c.replies.end(), moves);
        EXPECT_EQ((SortBlackRepliesLight<0, 0>(&*node, uint8_t(c.replies.size()), moves)), c.result);
        EXPECT_EQ(node->m_nSpecialHeuristics, uint32_t(SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE));
        EXPECT_EQ(node->m_nHeuristicStateWord, word);
        EXPECT_EQ(node.m_pContext->m_nReplyOrderingNesting, 0);
    }
}

struct PromotionCase {
    const char* name;
    const char* fen;
    const char* pawn; // the pawn asked about
    bool safe;
};

// The double-step bonus (B += 2): the instances with the full cut-off test
// take it away in safe mode, the reduced one in the set-up's trial searches.
TEST(LightReplyOrdering, DoubleStepBonusOutsideSafeModeOrTrialSearches) {
    auto score = [](bool fullCutOff, bool safeMode, bool trialSearch) {
        LightNode node("7k/1p6/8/8/8/8/8/R1B3NK", 12);
        node.m_problem.m_bSafeMode = safeMode;
        node.m_problem.m_bHeuristicTrialSearch = trialSearch;
        return ScoreOf(node, Mv("b7", "b5"), fullCutOff);
    };
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full cut-off" : "reduced");
        const int plain = score(full, false, false);
        EXPECT_EQ(plain - score(full, true, false), full ? 2 : 0);
        EXPECT_EQ(plain - score(full, false, true), full ? 0 : 2);
    }
}

// Where White can answer on a square: the instances with the full cut-off
// test ask for a move there that gives check, the reduced one for any legal
// move there. The difference is the reduced score minus the full one.
TEST(LightReplyOrdering, WhitesAnswerOnASquarePerInstance) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        TChessMove reply;
        int difference;
    } cases[] = {
        // A check whose checker the rook takes (the knight and pawn keep Bxd2
        // from leaving White without mating material): +1 only where any move counts.
        {"checker taken without check", "7k/8/8/8/8/N3b3/3R2P1/K7", 20, Mv("e3", "d4"), 1},
        {"checker taken with check", "8/8/8/8/7k/N3b3/3R2P1/K7", 20, Mv("e3", "d4"), 0},
        // The knight unblocks the rook, the only guard of b8; the queen takes
        // it without check: the lost-promotion term (A -7) only where a
        // checking move is asked for.
        {"lone guard taken without check", "3n3r/1P6/8/4Q3/8/k7/8/6K1", 16, Mv("d8", "e6"), 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LightNode full(c.fen, c.plies), reduced(c.fen, c.plies);
        EXPECT_EQ(ScoreOf(reduced, c.reply, false) - ScoreOf(full, c.reply, true), c.difference);
    }
}

// The leading white pawn on e4 with its front square e5, which the black
// king on d6 guards. With e5 free of other black guards, a king beside e5
// holds it; a king standing on e5 holds it only for the instances with the
// full cut-off test, so the reduced one scores the blockade 8 higher (B).
TEST(LightReplyOrdering, KingOnTheLeadingPawnsFrontSquarePerInstance) {
    const struct {
        const char* name;
        TChessMove reply;
        int difference;
    } cases[] = {
        {"king onto the front square", Mv("d6", "e5"), 8},
        {"king beside the front square", Mv("d6", "e6"), 0},
        {"king away from the front square", Mv("d6", "c7"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LightNode full("8/8/3k4/8/4P3/8/8/R6K", 8), reduced("8/8/3k4/8/4P3/8/8/R6K", 8);
        full.m_board.m_shSearchFlags = reduced.m_board.m_shSearchFlags = 0x8;
        EXPECT_EQ(ScoreOf(reduced, c.reply, false) - ScoreOf(full, c.reply, true), c.difference);
    }
}

// What FindForcedMate adds to a reply's score (against no heuristics) in
// each instance. Taking White's queen when no pawn of White can promote
// with check costs A -11 in place of the material term's B -2. The reduced
// instance sees FindForcedMate alone, so the sweeping rook's double-step
// bonus (A +7) counts only with the full cut-off test.
TEST(LightReplyOrdering, FindForcedMateSharePerInstance) {
    const struct {
        const char* name;
        const char* fen;
        uint32_t heuristics;
        TChessMove reply;
        int fullShare, reducedShare;
    } cases[] = {
        {"queen taken, no checking promotion", "3r3k/8/8/8/8/8/P6K/3Q4", SH_FINDFORCEDMATE, Mv("d8", "d1"), -42,
         -42},
        {"sweeping rook's double step", "7k/1p6/8/8/8/8/8/R1B3NK", SH_FINDFORCEDMATE | SH_SWEEPINGWHITEROOK,
         Mv("b7", "b5"), 28, 0},
    };
    for (const auto& c : cases)
        for (const bool full : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", full cut-off" : ", reduced"));
            LightNode on(c.fen, 12, c.heuristics), off(c.fen, 12);
            EXPECT_EQ(ScoreOf(on, c.reply, full) - ScoreOf(off, c.reply, full),
                      full ? c.fullShare : c.reducedShare);
        }
}

TEST(LightPromotionTests, SafePromotionOfOnePawn) {
    const PromotionCase cases[] = {
        // The king cannot take on a guarded a8.
        {"push next to the king onto a guarded square", "8/Pk6/8/8/8/8/8/R5K1", "a7", true},
        {"push next to the king onto a free square", "8/Pk6/8/8/8/8/8/6K1", "a7", false},
        // c8 blocked; d8 is guarded once: the e7 pawn backs the capture.
        {"capture backed by the second pawn", "2Br4/2P1Pn1k/8/8/8/8/8/7K", "c7", true},
        {"capture guarded twice", "2Br4/2P1Pn1k/1b6/8/8/8/8/7K", "c7", false},
        // White in check from d8: only the capture of the checker counts.
        {"capture of the checker", "3r3k/2P5/8/8/8/8/8/3K4", "c7", true},
        {"pawn not touching the checker", "3r3k/1P6/8/8/8/8/8/3K4", "b7", false},
        // The bishop on d8 pins c7 to the king on a5: nothing guards b8, yet
        // the pawn may not take there, and the a7 pawn's backing does not help.
        // The rook guards d8, so c7xd8 fails too.
        {"a pinned pawn's capture gets no backing", "1n1br3/P1P5/8/K7/8/8/8/7k", "c7", false},
        // The same pin without the rook: the pinned capture onto b8 goes on
        // to the capture of the pinner, which stays on the pin line.
        {"a pinned capture goes on to the next one", "1n1b4/P1P5/8/K7/8/8/8/7k", "c7", true},
    };
    for (const PromotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(light_promotion::HasSafeWhitePromotionFrom(*pos, Sq(c.pawn)), c.safe);
        // The lifted pawn is back.
        EXPECT_EQ(pos->m_aSquares[Sq(c.pawn)], WP);
    }
}

// A capture backed by a second pawn against a pin of the capturing pawn:
// the position's service backs only a capture Black can take, the light
// ordering with the full cut-off test backs over a pin, the reduced one
// lets the pin stop every target and also backs its checking captures.
TEST(LightPromotionTests, BackedCapturesAgainstPins) {
    using light_promotion::TBacking;
    const struct {
        const char* name;
        const char* fen; // White to move
        const char* pawn; // nullptr: the checking scan
        bool onlyWhenTaken, overPin, underPin;
    } cases[] = {
        // The bishop on d8 pins c7 to the king on a5; b8 is not guarded and
        // the a7 pawn could take there too.
        {"pinned pawn, free capture, backed", "1n1br3/P1P5/8/K7/8/8/8/7k", "c7", false, true, false},
        // The knight on a6 guards b8 once, the one on e6 guards d8.
        {"pinned pawn, guarded capture, backed", "1n1b4/P1P5/n3n3/K7/8/8/8/7k", "c7", true, true, false},
        // bxc8 checks along the 8th rank; the knight guards c8 once and the d7
        // pawn backs the capture.
        {"checking capture, backed", "2r4k/1P1Pn3/8/8/8/8/8/7K", nullptr, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        const std::pair<TBacking, bool> forms[] = {
            {TBacking::OnlyWhenTaken, c.onlyWhenTaken}, {TBacking::OverPin, c.overPin}, {TBacking::UnderPin, c.underPin}};
        for (const auto& [backing, expected] : forms) {
            SCOPED_TRACE(int(backing));
            if (c.pawn)
                EXPECT_EQ(light_promotion::HasSafeWhitePromotionFrom(*pos, Sq(c.pawn), false, backing), expected);
            else
                EXPECT_EQ(light_promotion::FindSafeCheckingWhitePromotion(*pos, backing) == Sq("b7"), expected);
        }
    }
    // The light ordering's instances ask their own form: Bxc7+ takes a pawn
    // that promotes safely only where the backing counts over the pin (B -10).
    LightNode full("1n1br3/P1P5/8/K7/8/8/8/7k", 18), reduced("1n1br3/P1P5/8/K7/8/8/8/7k", 18);
    EXPECT_EQ(ScoreOf(reduced, Mv("d8", "c7"), false) - ScoreOf(full, Mv("d8", "c7"), true), 10);
}

TEST(LightPromotionTests, ScansAndPins) {
    // Both pawns promote safely: the lower square is named.
    TestPosition two("7k/PP6/8/8/8/8/8/R5K1", 9);
    EXPECT_EQ(light_promotion::FindSafeWhitePromotion(*two), Sq("a7"));
    // The new queen on b8 sees h8 along the rank only when f8 is empty.
    TestPosition open("7k/1P6/8/8/8/8/8/6K1", 9);
    EXPECT_EQ(light_promotion::FindSafeCheckingWhitePromotion(*open), Sq("b7"));
    TestPosition blocked("5N1k/1P6/8/8/8/8/8/6K1", 9);
    EXPECT_EQ(light_promotion::FindSafeCheckingWhitePromotion(*blocked), 0);
    EXPECT_EQ(light_promotion::FindSafeWhitePromotion(*blocked), Sq("b7"));
    // A pawn on the king's diagonal may take along it but not push.
    TestPosition pin("3b3k/2P5/8/K7/8/8/8/8", 9);
    EXPECT_TRUE(light_promotion::IsPromotionPinned(*pin, Sq("c7"), Sq("c8")));
    EXPECT_FALSE(light_promotion::IsPromotionPinned(*pin, Sq("c7"), Sq("d8")));
    // On the king's file the push never leaves the line.
    TestPosition file("4r2k/4P3/8/8/8/8/8/4K3", 9);
    EXPECT_FALSE(light_promotion::IsPromotionPinned(*file, Sq("e7"), Sq("e8")));
}

} // namespace

namespace {

int NarrowedScore(const char* fen, TChessMove reply) {
    LightNode node(fen, 12);
    TChessMove moves[kMaxMoves];
    const uint8_t n = node->GenerateLegalBlackMoves(moves);
    const int kept = SortBlackRepliesLight<0, 0>(&*node, n, moves);
    for (int i = 0; i < kept; ++i)
        if (reply_fixture::SameReply(moves[i], reply)) return moves[i].m_nScore;
    ADD_FAILURE() << "reply not kept";
    return 1000;
}

} // namespace

// Rxb4 leaves White two rooks against queen and two rooks: the narrowed
// instance charges P -= 2. In the twin White's e7 pawn promotes safely to a
// queen, which closes the gap.
TEST(LightReplyOrdering, NarrowedInstanceChargesBlackAheadAfterWhitesBestPromotion) {
    const int row = NarrowedScore("1r5k/7r/7q/8/1R6/8/8/R1R3K1", Mv("b8", "b4"));
    const int twin = NarrowedScore("1r5k/4P2r/7q/8/1R6/8/8/R1R3K1", Mv("b8", "b4"));
    EXPECT_EQ(row, -21);
    EXPECT_EQ(row - twin, -8);
}

namespace {

// Captures of White's last heavy piece, discovered checks that hit a white
// rook, and unanswered checks at root kind 2, by the instance with the full
// cut-off test (18 plies, no search flags).
TEST(LightReplyOrdering, CaptureDiscoveredCheckAndRootKindTwoTerms) {
    const struct {
        const char* name;
        const char* fen;
        uint32_t heuristics;
        uint8_t rootKind;
        TChessMove reply;
        int score;
    } cases[] = {
        // White's only rook taken: A -3; one heavy piece left to lose: B -2.
        {"last rook taken", "r6k/8/8/8/8/8/6PK/R7", 0, 0, Mv("a8", "a1"), -14},
        // Under FindForcedMate with no safe promotion left: A -7 more, and the
        // B -2 of the heavy-piece step is skipped.
        {"last rook taken, FindForcedMate", "r6k/8/8/8/8/8/6PK/R7", SH_FINDFORCEDMATE, 0, Mv("a8", "a1"), -40},
        // b7 still promotes safely: the heavy-piece step runs, B -6.
        {"last rook taken, FindForcedMate, a pawn promotes", "r6k/1P6/8/8/8/8/7K/R7", SH_FINDFORCEDMATE, 0,
         Mv("a8", "a1"), -18},
        // The bishop uncovers the rook's check (B -6) and lands on the long
        // diagonal onto White's only rook: A -3. On c7 it hits nothing.
        {"discovered check hitting the rook", "4r2k/8/8/4b3/8/8/P7/R3K3", 0, 0, Mv("e5", "b2"), -18},
        {"discovered check hitting nothing", "4r2k/8/8/4b3/8/8/P7/R3K3", 0, 0, Mv("e5", "c7"), -6},
        // More than seven men and a check White cannot take away: B -6 more
        // at root kind 2 only; with the d1 rook taking the checker, nothing.
        {"check at root kind 0", "7k/p7/5b2/8/8/P7/P7/RR4K1", 0, 0, Mv("f6", "d4"), -6},
        {"unanswered check at root kind 2", "7k/p7/5b2/8/8/P7/P7/RR4K1", 0, 2, Mv("f6", "d4"), -12},
        {"check the rook takes, root kind 2", "7k/p7/5b2/8/8/P7/P7/R2R2K1", 0, 2, Mv("f6", "d4"), -6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LightNode node(c.fen, 18, c.heuristics);
        node->m_nRootKind = c.rootKind;
        EXPECT_EQ(ScoreOf(node, c.reply), c.score);
    }
}

} // namespace
