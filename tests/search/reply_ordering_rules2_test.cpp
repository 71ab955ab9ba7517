// Scoring rules of the full reply ordering that only run in deep nodes. Each
// row compares a reply's score with its score in a twin position (or the same
// position with fewer plies left) that lacks the one condition the rule
// decides on, so the difference is the rule's own share.
#include <gtest/gtest.h>

#include <ostream>

#include "search/light_promotion_tests.h"
#include "search/reply_scoring.h"
#include "support/plain_cut_off_scope.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::Order;
using reply_fixture::ScoreOf;
using reply_fixture::TOrdered;

namespace {

struct TTwinCase {
    const char* name;
    const char* fen; // Black to move
    int plies;
    const char* twin; // nullptr: the same placement
    int twinPlies;
    const char* from;
    const char* to;
    int score; // in `fen`
    int share; // score in `fen` minus score in the twin
    uint8_t promotion = 0;
};

void PrintTo(const TTwinCase& c, std::ostream* os) { *os << c.name; }

int ScoreIn(const char* fen, int plies, const char* from, const char* to, uint8_t promotion = 0) {
    TestPosition pos(fen, plies);
    pos->m_shSearchFlags = 0;
    return ScoreOf(Order<0>(pos), Mv(from, to, promotion));
}

const TTwinCase kTwinCases[] = {
    // A white king boxed in on the edge: a black piece comes near it, cannot
    // be taken, and Black keeps a safe check (Rb1+) while White has none.
    // The twin's knight on f1 shuts the first rank.
    {"cornered king, quiet approach", "k7/1r6/8/B7/3b4/8/6PP/7K", 14, "k7/1r6/8/B7/3b4/8/6PP/5N1K", 14, "b7", "b2", -1, -1},
    // A second officer White could win (the knight on h5): the rook that
    // guards it gets back 1 - class 2; the twin's rook on g1 hits nothing.
    {"winnable officer guarded", "8/8/4k3/7n/r7/8/8/1K5R", 14, "8/8/4k3/7n/r7/8/8/1K4R1", 14, "a4", "a5", -1, -1},
    // The en prise knight itself steps to safety: S -= its class. In the
    // twin White's pawn on e3 guards the new square, where the pawn wins the
    // knight (S += 1 there).
    {"en prise officer escapes", "8/8/4k3/7n/r7/8/8/1K5R", 14, "8/8/4k3/7n/r7/4P3/8/1K5R", 14, "h5", "f4", -2, -3},
    // Pawn race of the black king, set two (c3, weight 4): next to the pawn
    // -3 (distance -1, adjacency -2), away from it +1.
    {"race, set two, king joins the pawn", "8/8/8/4k3/8/2p5/8/R6K", 14, nullptr, 12, "e5", "d4", -3, -3},
    {"race, set two, king leaves the pawn", "8/8/8/4k3/8/2p5/8/R6K", 14, nullptr, 12, "e5", "f5", 1, 1},
    // A 2nd-rank pawn weighs 8: -2 for the distance, -4 for the adjacency.
    {"race, set two, 2nd-rank pawn", "8/8/8/8/3k4/8/2p5/R6K", 14, nullptr, 12, "d4", "d3", -9, -6},
    // Set one without white queen or rook: divisors 16, 8, 8; the king next
    // to c2 and to c1 counts the adjacency and the escort: -1 - 1.
    {"race, set one, king escorts the pawn", "8/8/8/8/8/4k3/2p4B/6NK", 14, nullptr, 12, "e3", "d2", -2, -2},
    // Set one, a pawn on the 2nd rank: the rook on c3 shuts the c-file on
    // the white rook and now covers c1 behind the pawn, where White could
    // take a piece arriving before: S -= 2. Only with more than 24 plies
    // left while Black's material is not below White's. Both depths also
    // lose 4 because the c6 rook could win c2 for good before and cannot now.
    {"set one, promotion square newly covered", "k7/8/2R5/8/8/r7/2p5/7K", 26, nullptr, 22, "a3", "c3", 6, -2},
    // b1=Q+ onto a square the white king attacks and Black does not guard:
    // White could not take the pawn on b2 (the d4 bishop guards it from the
    // king) and the king can cover b1, so the fine score gets its 2 back.
    // The twin's knight on d1 could have taken the pawn: nothing comes back.
    {"promotion square won, White can cover it", "7k/8/8/8/3b4/8/1pK5/8", 14, "7k/8/8/8/3b4/8/1pK5/3N4", 14, "b2",
     "b1", -31, 2, PK_QUEEN},
    // The same promotion with 20 plies left, the twin with 18: deep in the
    // tree the queen costs the fine score 2 (the promotion's other depth
    // terms give 3 back).
    {"queen promotion, more than 18 plies left", "7k/8/8/8/3b4/8/1pK5/8", 20, nullptr, 18, "b2", "b1", -30, 1,
     PK_QUEEN},
    // The king's new neighbourhood: an unguarded white knight it now
    // attacks (P -= 1); the twin's pawn on a3 guards the knight.
    {"neighbourhood, lone white knight", "8/8/8/3k4/1N6/8/8/7K", 14, "8/8/8/3k4/1N6/P7/8/7K", 14, "d5", "c5", -3, -4},
    // The king leaves the d4 knight beside it: one white attacker against
    // one black guard (Rd8) costs nothing; in the twin the rook on g8 does
    // not guard it and the knight's class is charged.
    {"neighbourhood, piece left behind guarded", "3r4/8/8/4k3/3n4/2B5/8/7K", 14, "6r1/8/8/4k3/3n4/2B5/8/7K", 14,
     "e5", "f6", 1, -8},
    // The lone white queen on a1 attacked by a rook that she cannot take
    // (d8 backs it) and with no way out: P -= 7 on top of the attack. Only
    // with 8 or more plies left.
    {"lone queen trapped", "3r3k/3r4/8/8/8/7K/PP6/Q7", 8, nullptr, 6, "d7", "d1", -30, -28},
    // The bishop leaves the first rank and opens the line h1-a1 onto the
    // boxed-in queen: P -= 7 at any depth. In the twin b3 lets her out.
    {"lone queen, opened line", "7r/8/8/2K5/7k/8/PP6/Q2b3r", 6, "7r/8/8/2K5/7k/1P6/P7/Q2b3r", 6, "d1", "f3", -28, -28},
    {"lone queen, opened line, deep", "7r/8/8/2K5/7k/8/PP6/Q2b3r", 8, "7r/8/8/2K5/7k/1P6/P7/Q2b3r", 8, "d1", "f3", -28, -28},
    // The rook takes on f1 with check and stays safe; White's king is far
    // from c1, nothing of White's covers or reaches it, and the queen would
    // take a pawn that took the knight on d1: P -= 1. In the twin the knight
    // stands on b1, where nothing takes back: the rule ends there (the
    // knight's other square is worth 1 to the reply elsewhere).
    {"checking capture leaves the promotion free", "5r2/k7/8/8/6Q1/8/2p5/3N1B1K", 14, "5r2/k7/8/8/6Q1/8/2p5/1N3B1K", 14, "f8", "f1", -23, -3},
    // The same rule with White in check on the h-file: the queen's answers
    // bring no guard to c1 (Qh5). In the twin she stands on f8 and Qh6
    // blocks the check and guards c1.
    {"checking capture, no guard for the promotion square", "4Q3/1r5N/8/k7/8/8/2p4K/8", 14, "5Q2/1r5N/8/k7/8/8/2p4K/8", 14, "b7", "h7", -23, -4},
    // A knight stepping where a pawn wins it is searched later: S += 1, and
    // 1 more as White can take it at once. In the twin the pawn on b4 does
    // not reach c6 (the pawn's other square is worth 1 elsewhere).
    {"knight White can win", "1n6/8/8/1P2k3/8/8/8/R6K", 14, "1n6/8/8/4k3/1P6/8/8/R6K", 14, "b8", "c6", 1, 3},
    // The same knight while White's only officer, the bishop, is lost to the
    // rook on a8 and Black is not behind: no bonus. In the twin the rook on
    // g8 leaves the bishop alone.
    {"knight White can win, White's officer lost", "rn6/4k3/8/1P6/8/8/8/B6K", 14, "1n4r1/4k3/8/1P6/8/8/8/B6K", 14, "b8", "c6", -1, -2},
    // The bishop attacks the lone queen and uncovers the rook's check. She
    // may take the rook only while nothing takes back on e8: the knight on
    // d6 does, so she has no safe move (P -= 2, and 1 more for White's one
    // officer). In the twin the knight stands on a6. In both she bears on
    // the discovering bishop (P -= 4).
    {"lone queen, check without a safe queen move", "k3r3/8/3n4/7Q/4b3/8/3n4/4K3", 14, "k3r3/8/n7/7Q/4b3/8/3n4/4K3", 14, "e4", "f3", -37, -12},
    // The rook already hit the lone queen down the a-file: Ra4+ is no new
    // attack and takes nothing, so neither the attack nor its check costs
    // anything. The twin's queen on b1 is not attacked at all.
    {"old attack on the lone queen with check", "r5k1/8/8/8/7K/8/8/Q7", 2, "r5k1/8/8/8/7K/8/8/1Q6", 2, "a8", "a4", -7, 0},
    // In a deeper node Rd1 keeps hitting the queen Black could already take
    // and captures nothing: no charge, so her being shut in on h1 (the twin's
    // h-file is open) costs nothing either.
    {"old attack on the shut-in queen", "3k4/8/8/8/K7/5b2/6PP/2r4Q", 10, "3k4/8/8/8/K7/5b2/6P1/2r4Q", 10, "c1", "d1", -3, 0},
    // Closing in on a pinned piece beside the white king that Black wins.
    // Qa1 pins the d1 knight along the rank and the c2 pawn hits it too: a
    // queen suits every square beside the king, so P -= 2 (the rest of the
    // share is the c2 pawn's own terms). The twin has no c2 pawn.
    {"losable piece beside the king, by a slider", "q6k/8/8/8/8/8/2p3PP/3NK2Q", 14, "q6k/8/8/8/8/8/6PP/3NK2Q", 14, "a8",
     "a1", -15, -13},
    // Ra1 pins the d1 knight along the rank and the c2 pawn hits it too: no
    // diagonal slider suits d1, so only S -= 2. The twin has no c2 pawn.
    {"losable piece beside the king, no slider suits", "r6k/8/8/8/8/8/2p3PP/3NK2Q", 14, "r6k/8/8/8/8/8/6PP/3NK2Q", 14, "a8",
     "a1", -9, -7},
};

class ReplyTwinTest : public ::testing::TestWithParam<TTwinCase> {};

TEST_P(ReplyTwinTest, ScoreAndShare) {
    const TTwinCase& c = GetParam();
    const int score = ScoreIn(c.fen, c.plies, c.from, c.to, c.promotion);
    const int twin = ScoreIn(c.twin ? c.twin : c.fen, c.twinPlies, c.from, c.to, c.promotion);
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(score - twin, c.share);
}

INSTANTIATE_TEST_SUITE_P(DeepRules, ReplyTwinTest, ::testing::ValuesIn(kTwinCases));

// A line that shuffles back to an earlier position: White's knight g1-f3-g1
// against a black piece that goes out and comes back with the reply. The
// root (11 plies) is two plies above the repeated position, so the search's
// own root is not involved.
struct TLineCase {
    const char* name;
    const char* root; // White to move
    const char* moves[5]; // the line down to the node (Black to move)
    const char* reply[2];
    bool repeats; // the node ends with the deferring result
};

const TLineCase kLineCases[] = {
    // The rook left h8 and came back: the squares agree, the castling right
    // on h8 does not, so there is no repetition.
    {"rook back on h8 with the king on e8", "1n2k2r/8/8/8/8/7N/8/1K6",
     {"h3g1", "b8c6", "g1f3", "h8g8", "f3g1"}, {"g8", "h8"}, false},
    {"the same with the king on f8", "1n3k1r/8/8/8/8/7N/8/1K6",
     {"h3g1", "b8c6", "g1f3", "h8g8", "f3g1"}, {"g8", "h8"}, true},
    {"knight shuffle, rights kept", "4k2r/1n6/8/8/8/7N/8/1K6",
     {"h3g1", "b7d6", "g1f3", "d6b7", "f3g1"}, {"b7", "d6"}, true},
    // White's rook left h1 and came back: White's rights do not count.
    {"white rook back on h1 with the king on e1", "1k6/1n6/8/8/8/8/8/1N2K2R",
     {"b1c3", "b7d6", "h1g1", "d6b7", "g1h1"}, {"b7", "d6"}, true},
};

TEST(ReplyOrderingRepetition, CastlingRights) {
    testing_support::TPlainCutOffScope plain;
    for (const TLineCase& c : kLineCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.root, 11);
        pos.m_problem.m_shSearchPlies = 11;
        const TChessboard* at = &*pos;
        for (const char* m : c.moves) {
            const std::string text(m);
            at = pos.Play(*at, Mv(text));
            ASSERT_NE(at, nullptr);
        }
        ASSERT_EQ(at->m_shPliesLeft, 6);
        TChessboard& node = const_cast<TChessboard&>(*at);
        TChessMove moves[kMaxMoves];
        const int count = black_node::GenerateAllBlackReplies(node, moves);
        // The repeating reply first, so that it decides before any other.
        for (int i = 0; i < count; ++i)
            if (reply_fixture::SameReply(moves[i], Mv(c.reply[0], c.reply[1]))) std::swap(moves[0], moves[i]);
        ASSERT_TRUE(reply_fixture::SameReply(moves[0], Mv(c.reply[0], c.reply[1])));
        const int result = SortBlackReplies<0, 1, 0>(&node, uint8_t(count), moves);
        if (c.repeats) EXPECT_EQ(result, -3);
        else EXPECT_GT(result, 0);
    }
}

// The safe promotion of one white pawn as the full ordering and the light
// ordering ask it. They agree except under check: the full test lets a
// second pawn back the capture of the checker, the light test does not.
struct TPawnCase {
    const char* name;
    const char* fen; // White to move
    const char* pawn;
    bool full;
    bool light;
};

TEST(ReplyScoringPromotion, BothOrderingsOnOnePawn) {
    const TPawnCase cases[] = {
        // The push leaves the diagonal g8-e6 on which the bishop pins f7,
        // although f8 itself lies on the white king's rank.
        {"push off the pin line", "6K1/5P2/4b3/8/8/8/8/k7", "f7", false, false},
        {"capture of the pinner along the pin line", "4b3/5P2/8/7K/8/8/8/k7", "f7", true, true},
        // c8 is guarded by the knight; with b7 lifted the bishop on a6 guards
        // it as well, so the backing pawn is not enough.
        {"backing pawn with a slider behind it", "2r4k/1P1Pn3/b7/8/8/8/8/7K", "d7", false, false},
        {"backing pawn, one guard", "2r4k/1P1Pn3/8/8/8/8/8/7K", "d7", true, true},
        // The rook on c8 checks the white king; the knight guards c8.
        {"capture of the checker, backed", "2r4k/1P1Pn3/8/8/8/2K5/8/8", "d7", true, false},
        {"capture of the checker, unguarded", "2r4k/3P4/8/8/8/2K5/8/8", "d7", true, true},
    };
    for (const TPawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(light_promotion::HasSafeWhitePromotionFrom(*pos, Sq(c.pawn), true), c.full);
        EXPECT_EQ(light_promotion::HasSafeWhitePromotionFrom(*pos, Sq(c.pawn)), c.light);
        EXPECT_EQ(pos->m_aSquares[Sq(c.pawn)], WP);
    }
}

} // namespace

namespace {

// Plays the line of `c` from its root and orders the node's replies with the
// repeating reply first, by the ordering `kind` names.
enum class TOrderingKind { Template, Instance, Light, LightReduced };

int OrderAfterLine(const TLineCase& c, TOrderingKind kind, bool safeMode, bool trialSearch) {
    testing_support::TPlainCutOffScope plain;
    TestPosition pos(c.root, 11);
    pos.m_problem.m_shSearchPlies = 11;
    pos.m_problem.m_bSafeMode = safeMode ? 1 : 0;
    pos.m_problem.m_bHeuristicTrialSearch = trialSearch ? 1 : 0;
    const TChessboard* at = &*pos;
    for (const char* m : c.moves) {
        const std::string text(m);
        at = pos.Play(*at, Mv(text));
        if (!at) return 1000;
    }
    TChessboard& node = const_cast<TChessboard&>(*at);
    TChessMove moves[kMaxMoves];
    const bool light = kind == TOrderingKind::Light || kind == TOrderingKind::LightReduced;
    const int count = light ? node.GenerateLegalBlackMoves(moves) : black_node::GenerateAllBlackReplies(node, moves);
    for (int i = 0; i < count; ++i)
        if (reply_fixture::SameReply(moves[i], Mv(c.reply[0], c.reply[1]))) std::swap(moves[0], moves[i]);
    switch (kind) {
    case TOrderingKind::Template: return SortBlackReplies<0, 1, 0>(&node, uint8_t(count), moves);
    case TOrderingKind::Instance: return SortBlackReplies<0, 0, 0>(&node, uint8_t(count), moves);
    case TOrderingKind::Light: return SortBlackRepliesLight<1, 0>(&node, uint8_t(count), moves);
    case TOrderingKind::LightReduced: return SortBlackRepliesLight<0, 0>(&node, uint8_t(count), moves);
    }
    return 1000;
}

// A shallow node (6 plies) looks for repetitions only in the direct mode:
// the template orderings and the reduced light one leave it during the
// set-up's trial searches, the instances with rules of their own (the full
// ordering's and the light ones with the full cut-off test) in safe mode.
TEST(ReplyOrderingRepetition, ShallowRepetitionsOnlyInTheDirectMode) {
    struct TModeCase {
        const char* name;
        TOrderingKind kind;
        bool safeMode, trialSearch, ends;
    } const cases[] = {
        {"template", TOrderingKind::Template, false, false, true},
        {"template, safe mode", TOrderingKind::Template, true, false, true},
        {"template, trial search", TOrderingKind::Template, false, true, false},
        {"instance", TOrderingKind::Instance, false, false, true},
        {"instance, safe mode", TOrderingKind::Instance, true, false, false},
        {"instance, trial search", TOrderingKind::Instance, false, true, true},
        {"light", TOrderingKind::Light, false, false, true},
        {"light, safe mode", TOrderingKind::Light, true, false, false},
        {"light, trial search", TOrderingKind::Light, false, true, true},
        {"reduced light", TOrderingKind::LightReduced, false, false, true},
        {"reduced light, safe mode", TOrderingKind::LightReduced, true, false, true},
        {"reduced light, trial search", TOrderingKind::LightReduced, false, true, false},
    };
    const TLineCase& shuffle = kLineCases[2];
    for (const TModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = OrderAfterLine(shuffle, c.kind, c.safeMode, c.trialSearch);
        if (c.ends) EXPECT_EQ(result, -3);
        else EXPECT_GT(result, 0);
    }
}

// Safe mode at 14 plies: Kh8, repeating the position six plies up (more
// than four), counts only when that position itself repeats one further up.
// The third occurrence is looked for along the line; a position that merely
// sits in the context's stack slot for those plies, as in a worker thread
// whose line lies on another thread's stack, does not count.
TEST(ReplyOrderingRepetition, ThirdOccurrenceComesFromTheLineNotTheStackSlot) {
    testing_support::TPlainCutOffScope plain;
    const char* kings = "7k/8/8/8/8/8/8/K7";
    const char* cycle[] = {"a1b1", "h8g8", "b1a2", "g8h7", "a2a1", "h7h8"};
    // The cycle played from the root down to `plies` left (14: the node, Kh7 Ka1).
    const auto line = [&](TestPosition& pos, int plies = 14) {
        const TChessboard* at = &*pos;
        while (at && at->m_shPliesLeft > plies) {
            const std::string m = cycle[(pos->m_shPliesLeft - at->m_shPliesLeft) % 6];
            at = pos.Play(*at, Mv(m));
        }
        return at;
    };
    const auto scoreOfKh8 = [](TChessboard node) {
        TOrdered o;
        const int count = black_node::GenerateAllBlackReplies(node, o.moves);
        o.result = SortBlackReplies<0, 0, 0>(&node, uint8_t(count), o.moves);
        return ScoreOf(o, Mv("h7", "h8"));
    };
    for (const int rootPlies : {25, 19}) {
        SCOPED_TRACE(rootPlies);
        TestPosition pos(kings, rootPlies);
        pos.m_problem.m_shSearchPlies = uint16_t(rootPlies);
        pos.m_problem.m_bSafeMode = 1;
        const TChessboard* node = line(pos);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->m_shPliesLeft, 14);
        // 25: the position at 19 plies repeats the root, a third occurrence.
        EXPECT_EQ(scoreOfKh8(*node) == -128, rootPlies == 25);
    }
    // A worker's context whose slot for 19 plies holds a repeating position
    // of another line.
    TestPosition other(kings, 25);
    other.m_problem.m_shSearchPlies = 25;
    const TChessboard* at = line(other, 19);
    ASSERT_NE(at, nullptr);
    ASSERT_EQ(at, &other.m_pContext->m_aBoardStack[20]);
    TestPosition pos(kings, 19);
    pos.m_problem.m_shSearchPlies = 19;
    pos.m_problem.m_bSafeMode = 1;
    const TChessboard* node = line(pos);
    ASSERT_NE(node, nullptr);
    TChessboard worker = *node;
    worker.m_pContext = other.m_pContext.get();
    EXPECT_NE(scoreOfKh8(worker), -128);
}

// Knight out and back on both sides: the node's reply repeats the root (11
// plies left). A repetition of the solve's start ends the node; a position
// from before the start (the solve starting at 9 plies) never counts.
TEST(ReplyOrderingRepetition, TheSearchRootCountsNotWhatCameBefore) {
    testing_support::TPlainCutOffScope plain;
    for (const int searchPlies : {11, 9}) {
        SCOPED_TRACE(searchPlies);
        TestPosition pos("4k3/1n6/8/8/8/7N/8/1K6", 11);
        pos.m_problem.m_shSearchPlies = uint16_t(searchPlies);
        const TChessboard* at = &*pos;
        for (const char* m : {"h3g1", "b7d6", "g1h3"}) {
            const std::string text(m);
            at = pos.Play(*at, Mv(text));
            ASSERT_NE(at, nullptr);
        }
        TChessboard& node = const_cast<TChessboard&>(*at);
        TChessMove moves[kMaxMoves];
        const int count = black_node::GenerateAllBlackReplies(node, moves);
        const int full = SortBlackReplies<0, 1, 0>(&node, uint8_t(count), moves);
        TChessMove light[kMaxMoves];
        const uint8_t n = node.GenerateLegalBlackMoves(light);
        const int lightResult = SortBlackRepliesLight<1, 0>(&node, n, light);
        if (searchPlies == 11) {
            EXPECT_EQ(full, -3);
            EXPECT_EQ(lightResult, -3);
            EXPECT_EQ(pos.m_pContext->m_aStopPly[node.m_shPliesLeft - 1], 11);
        } else {
            EXPECT_GT(full, 0);
            EXPECT_GT(lightResult, 0);
        }
    }
}

// One black piece makes every reply that is not refused: the second pass
// puts its checks back (P -= 15). The black king's replies are all refused.
TEST(ReplyOrderingOnePiece, RefusedRepliesDoNotCount) {
    // Kh8 boxed in by the bishop (h7) and the king (g7, g8); Ng4-h6+ checks.
    TestPosition boxed("7k/5K2/8/8/6n1/3B4/8/8", 12);
    boxed->m_shSearchFlags = 0;
    const int alone = ScoreOf(Order<0>(boxed), Mv("g4", "h6"));
    // The twin's bishop on a2 leaves h7 free: the king's reply counts.
    TestPosition free("7k/5K2/8/8/6n1/8/B7/8", 12);
    free->m_shSearchFlags = 0;
    const int twin = ScoreOf(Order<0>(free), Mv("g4", "h6"));
    EXPECT_EQ(alone, -60);
    EXPECT_EQ(twin, -6);
}

// The rook's re-scoring next to the white king belongs to the one-piece
// test: with the black king's replies in the list it does not run. Rc2+ lands
// beside White's king on the first rank.
TEST(ReplyOrderingOnePiece, RookAdjustmentNeedsTheOnePieceTest) {
    TestPosition pos("7k/8/8/8/7P/7P/r7/R1K5", 12);
    pos->m_shSearchFlags = 0;
    const TOrdered o = Order<0>(pos);
    ASSERT_GT(o.result, 1);
    EXPECT_EQ(MoveText(o.moves[0]), "a2a1");
    const int withKing = ScoreOf(o, Mv("a2", "c2"));
    // The twin's pawns shut the black king in: the rook makes every reply.
    TestPosition boxed("7k/5P2/6PP/8/8/8/r7/R1K5", 12);
    boxed->m_shSearchFlags = 0;
    const int alone = ScoreOf(Order<0>(boxed), Mv("a2", "c2"));
    EXPECT_EQ(withKing, 18);
    EXPECT_EQ(alone, -86); // the one-piece pass's check term and -18 beside the king
}

} // namespace

namespace {

int g_windowReports = 0;
void CountReport(uint32_t, const char*, uint32_t, const wchar_t*) { ++g_windowReports; }

// The register's verdict ends the defence root's node: the reply goes to the
// front of the refutation list, and the window hears nothing of it.
TEST(ReplyOrderingRegister, DefenceRootListsTheVerdictWithoutReporting) {
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known ? "verdict stored" : "nothing stored");
        TestPosition pos("k7/8/8/8/8/8/P7/6RK", 14);
        pos->m_shSearchFlags = 0;
        pos.m_problem.m_pfnResultCallback = CountReport;
        pos.m_problem.m_tempRegister.Resize(0x4000, true);
        pos.m_problem.AddRefutation(Mv("a8", "a7"), false);
        TChessboard after = *pos;
        after.m_pParent = &*pos;
        TChessMove reply = Mv("a8", "b8");
        ASSERT_EQ(after.MakeBlackMove(reply, false), 1);
        if (known) pos.m_problem.m_tempRegister.Insert(after.m_shPliesLeft, after, false);
        g_windowReports = 0;
        const int result = Order<1>(pos).result;
        EXPECT_EQ(g_windowReports, 0);
        if (known) {
            EXPECT_EQ(result, -2);
            ASSERT_EQ(pos.m_problem.m_refutations.size(), 2u);
            EXPECT_TRUE(reply_fixture::SameReply(pos.m_problem.m_refutations[0], Mv("a8", "b8")));
        } else {
            EXPECT_GT(result, 0);
            EXPECT_EQ(pos.m_problem.m_refutations.size(), 1u);
        }
    }
}

} // namespace

namespace {

// A promoting check costs S -= 2 only against a white king with at most two
// flight squares left, in a node with 13 plies or more; the short search
// before it is kept out. Each case against the same node with 12 plies.
TEST(ReplyOrderingPromotion, CheckingPromotionNeedsABoxedInKing) {
    struct TCase {
        const char* name;
        const char* fen; // Black to move: b2-b1=Q gives check
        int share;
    };
    const TCase cases[] = {
        {"king boxed in on h1", "k7/8/8/8/8/8/1p1R2PP/7K", -2},
        {"king in the open on e4", "k7/8/8/8/4K3/8/1p1R2PP/8", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        int score[2] = {};
        for (int k = 0; k < 2; ++k) {
            TestPosition pos(c.fen, 13 - k);
            pos->m_shSearchFlags = 0;
            // As inside a deepening: the refutation probes answer nothing, so
            // the score is what is compared (White cannot mate here anyway).
            pos->m_pContext->m_nDeepeningNesting = 1;
            score[k] = ScoreOf(Order<0>(pos), Mv("b2", "b1", PK_QUEEN));
            ASSERT_NE(score[k], 1000);
        }
        EXPECT_EQ(score[0] - score[1], c.share);
    }
}

} // namespace

namespace {

TEST(MatingMaterial, BlackCaptureTakesWhatWhiteNeeds) {
    struct TCase {
        const char* name;
        const char* fen; // Black to move
        const char* to;
        bool expected;
    };
    const TCase cases[] = {
        {"last rook, a bishop left", "k7/8/8/8/8/8/q7/R1B1K3", "a1", true},
        {"a rook, the other rook left", "k7/8/8/8/8/8/q7/R3K2R", "a1", false},
        {"a bishop, a knight left", "k7/8/8/8/8/8/q7/B1N1K3", "a1", false},
        {"the last officer, a knight", "k7/8/8/8/8/8/q6P/N3K3", "a1", true},
        {"no capture", "k7/8/8/8/8/8/q7/R1B1K3", "a7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 6);
        TChessboard after = *pos;
        after.m_pParent = &*pos;
        TChessMove move = Mv("a2", c.to);
        ASSERT_NE(after.MakeBlackMove(move, false), 0);
        EXPECT_EQ(after.DidLastMoveTakeMatingMaterial(), c.expected);
    }
}

// The queen takes White's last rook and is lost to the bishop. At the
// defence root, with a second heavy piece and three officers, Black's loss
// weighs S += 6 instead of P += 5; the twin's knight on b8 instead of the
// rook leaves one heavy piece.
TEST(ReplyOrderingQueenLoss, DefenceRootWithMatingMaterialTaken) {
    int score[2] = {};
    const char* fens[2] = {"1rb4k/8/8/8/3q4/5B2/6PP/3R2K1", "1nb4k/8/8/8/3q4/5B2/6PP/3R2K1"};
    for (int k = 0; k < 2; ++k) {
        TestPosition pos(fens[k], 14);
        pos->m_shSearchFlags = 0;
        pos->m_nRootKind = 2;
        score[k] = ScoreOf(Order<0>(pos), Mv("d4", "d1"));
        ASSERT_NE(score[k], 1000);
    }
    EXPECT_EQ(score[0] - score[1], 6 - 4 * 5);
}

// Rules of the defence root alone: each row's share is its score at root
// kind 2 minus its score at root kind 0. The knight takes White's last rook
// (P -= 2); a pawn steps to the 2nd rank while White's lone rook stands en
// prise (P += 1), and not when the rook is safe on d5.
TEST(ReplyOrderingDefenceRoot, HeavyCaptureAndPawnStepBesideALoneHeavyPiece) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        int share;
    } cases[] = {
        {"last rook taken", "7k/6pp/8/8/8/2n5/6PP/3R1B1K", "c3", "d1", -8},
        {"a rook taken, a queen left", "7k/6pp/8/8/8/2n5/6PP/3R1BQK", "c3", "d1", 0},
        {"pawn step, lone rook en prise", "7k/6pp/5b2/8/3R4/1p6/6PP/7K", "b3", "b2", 4},
        {"pawn step, lone rook safe", "7k/6pp/5b2/3R4/8/1p6/6PP/7K", "b3", "b2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int score[2] = {};
        for (int kind = 0; kind < 2; ++kind) {
            TestPosition pos(c.fen, 14);
            pos->m_shSearchFlags = 0;
            pos->m_nRootKind = uint8_t(2 * kind);
            score[kind] = ScoreOf(Order<0>(pos), Mv(c.from, c.to));
            ASSERT_NE(score[kind], 1000);
        }
        EXPECT_EQ(score[1] - score[0], c.share);
    }
}

// Far ahead in material, a queen that takes an officer is not lost when
// Black covers her square behind White's one taker (the d8 rook); the twin's
// rook on a8 does not, and the loss costs P += 5. The covered checking queen
// also hits the bishop: P -= 5 more.
TEST(ReplyOrderingQueenLoss, OfficerTakenFarAheadIsSafe) {
    int score[2] = {};
    const char* fens[2] = {"2br3k/8/8/8/3q4/5B2/6PP/3N2K1", "r1b4k/8/8/8/3q4/5B2/6PP/3N2K1"};
    for (int k = 0; k < 2; ++k) {
        TestPosition pos(fens[k], 14);
        pos->m_shSearchFlags = 0;
        score[k] = ScoreOf(Order<0>(pos), Mv("d4", "d1"));
        ASSERT_NE(score[k], 1000);
    }
    EXPECT_EQ(score[0] - score[1], -4 * 5 - 4 * 5);
}

} // namespace

namespace {

TEST(KnightChecks, MovesOntoACheckingSquare) {
    struct TCase {
        const char* name;
        const char* fen;
        const char* knight;
        int count;
    };
    const TCase cases[] = {
        {"two jumps from the king", "6k1/8/8/8/8/8/3n4/6K1", "d2", 1},
        {"its checking square held by Black", "6k1/8/8/8/8/5p2/3n4/6K1", "d2", 0},
        {"an odd distance from the king", "6k1/8/8/8/4n3/8/8/6K1", "e4", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 6);
        TChessMove moves[8];
        const uint8_t s = Sq(c.knight);
        EXPECT_EQ(pos->GenerateBlackKnightCheckingMoves(int8_t(FileOf(s)), int8_t(RankOf(s)), moves), c.count);
    }
    // A knight a jump from a square an even distance from the white king
    // stands an odd distance from it and cannot check next move, so the
    // cover test only fails early or after its walk.
    TestPosition pos("6k1/8/8/8/8/8/3n4/6K1", 6);
    EXPECT_FALSE(pos->IsSquareCoveredBySafeBlackKnight(Sq("e4")));
    EXPECT_FALSE(pos->IsSquareCoveredBySafeBlackKnight(Sq("b3")));
}

} // namespace

namespace {

// A black double step gains S += 2 outside the defence root only while
// Black has no pawn play: with White's single officer Black has counterplay
// and the pawn is in play; the twin's three officers take that away.
TEST(ReplyOrderingPawnMoves, DoubleStepWithoutPawnPlay) {
    struct TCase {
        const char* name;
        const char* fen;
        int share; // root kind 0 against root kind 2
    };
    const TCase cases[] = {
        {"pawn play", "7k/1p6/8/8/8/8/8/R6K", 0},
        {"no pawn play", "7k/1p6/8/8/8/8/8/RNB4K", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        int score[2] = {};
        for (int k = 0; k < 2; ++k) {
            TestPosition pos(c.fen, 10);
            pos->m_shSearchFlags = 0;
            pos->m_nRootKind = uint8_t(2 * k);
            score[k] = ScoreOf(Order<0>(pos), Mv("b7", "b5"));
            ASSERT_NE(score[k], 1000);
        }
        EXPECT_EQ(score[0] - score[1], c.share);
    }
}

// Past a check, a pawn near a high black king may only take the checker;
// without a check it is judged as usual.
TEST(ReplyScoringPromotion, PastTheCheck) {
    TestPosition checked("8/4P3/3k4/8/8/8/8/K6r", 9); // e8 free, White in check
    EXPECT_FALSE(light_promotion::FindSafeWhitePromotionPastCheck(*checked));
    TestPosition quiet("8/4P3/3k4/8/8/8/8/K7", 9);
    EXPECT_TRUE(light_promotion::FindSafeWhitePromotionPastCheck(*quiet));
    TestPosition far("8/4P3/8/8/k7/8/8/K6r", 9); // the king below the 6th rank
    EXPECT_TRUE(light_promotion::FindSafeWhitePromotionPastCheck(*far));
    // c7xd8 takes the checker; the knight retakes, unless the e7 pawn may back it.
    TestPosition backed("3r3K/1nP1P3/3k4/8/8/8/8/8", 9);
    EXPECT_FALSE(light_promotion::FindSafeWhitePromotionPastCheck(*backed));
    EXPECT_TRUE(light_promotion::FindSafeWhitePromotionPastCheck(*backed, light_promotion::TBacking::OnlyWhenTaken, true));
}

} // namespace

// Under heavy penalties (search flag 2) a black pawn's step is a lesser loss
// of time (S -= 3 instead of P -= 1) when a pawn of the node's sets already
// stands further down: c3 below h5, while c6 is not. Without the flag the
// step costs S -= 1 in both positions.
TEST(ReplyPawnStepHeavyPenalties, PawnOfTheSetsFurtherDown) {
    struct TCase {
        const char* fen;
        int share; // score with search flag 2 minus the score without it
    };
    const TCase cases[] = {
        {"8/8/7p/4k3/8/2p5/8/R6K", -2},
        {"8/8/2p4p/4k3/8/8/8/R6K", -3},
    };
    auto score = [](const char* fen, uint16_t flags) {
        TestPosition pos(fen, 16);
        pos->m_shSearchFlags = flags;
        return ScoreOf(Order<0>(pos), Mv("h6", "h5"));
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        const int plain = score(c.fen, 0);
        ASSERT_NE(plain, 1000);
        EXPECT_EQ(score(c.fen, 2) - plain, c.share);
    }
}

// Saving the queen or rook: a black pawn White can win on its new square
// draws White's attention from a guard of the pawn's queening square that
// White attacks (P -= 7). A white bishop attacks e4; in the first row a
// black bishop behind it on the diagonal guards e4 (the pawn is not en
// prise), in the twin that bishop stands on a7. The rook on a1 guards e1,
// the knight on b3 attacks it.
TEST(ReplyPawnStepSavingQueen, PawnWonOnItsSquare) {
    struct TCase {
        const char* fen;
        int share; // score under the heuristic minus the score without it
    };
    const TCase cases[] = {
        {"k6K/8/8/4p3/8/1N6/6B1/r6b", 0},
        {"k6K/b7/8/4p3/8/1N6/6B1/r7", -28},
    };
    auto score = [](const char* fen, uint32_t heuristics) {
        TestPosition pos(fen, 14);
        pos->m_shSearchFlags = 0;
        pos->m_nSpecialHeuristics = heuristics;
        pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
        return ScoreOf(Order<0>(pos), Mv("e5", "e4"));
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        const int plain = score(c.fen, 0);
        ASSERT_NE(plain, 1000);
        EXPECT_EQ(score(c.fen, SH_SAVEQUEEN_ROOK) - plain, c.share);
    }
}

// The key diagonal c1-h6: a black bishop reply onto it (e3) comes earlier,
// P -= 3; one onto c1's other diagonal (b2) does not.
TEST(ReplyBishopKeyDiagonal, OnlyTheDiagonalThroughBothEnds) {
    struct TCase {
        const char* to;
        int share; // score under the heuristic minus the score without it
    };
    const TCase cases[] = {{"e3", -12}, {"b2", 0}};
    auto score = [](const char* to, uint32_t heuristics) {
        TestPosition pos("8/8/4k3/8/3b3K/8/8/7R", 14);
        pos->m_shSearchFlags = 0;
        pos.m_problem.m_shKeyDiagonal = uint16_t(SquareOf(2, 0) | SquareOf(7, 5) << 8);
        pos->m_nSpecialHeuristics = heuristics;
        pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
        return ScoreOf(Order<0>(pos), Mv("d4", to));
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.to);
        const int plain = score(c.to, 0);
        ASSERT_NE(plain, 1000);
        EXPECT_EQ(score(c.to, SH_KEYDIAGONAL) - plain, c.share);
    }
}
