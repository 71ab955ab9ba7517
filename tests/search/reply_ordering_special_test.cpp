// Rules of the full reply ordering that act only under a special heuristic.
// The solver switches none on yet, so each row sets the heuristic on the node
// and compares the reply's score with and without it, in the plain instance
// and in an instance with rules of its own.
#include <gtest/gtest.h>

#include <ostream>

#include "support/plain_cut_off_scope.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

template <int Mode, int FullCutOff, int LogMoves>
int ScoreUnder(const char* fen, int plies, uint32_t heuristics, const TChessMove& reply) {
    testing_support::TPlainCutOffScope plain;
    TestPosition pos(fen, plies);
    pos->m_shSearchFlags = 0;
    pos->m_nSpecialHeuristics = heuristics;
    pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
    // As inside a deepening: the refutation probes answer nothing, so that
    // the scores are compared even where White cannot mate.
    pos->m_pContext->m_nDeepeningNesting = 1;
    reply_fixture::TOrdered o;
    const int count = black_node::GenerateAllBlackReplies(*pos, o.moves);
    o.result = SortBlackReplies<Mode, FullCutOff, LogMoves>(&*pos, uint8_t(count), o.moves);
    const int score = reply_fixture::ScoreOf(o, reply);
    EXPECT_NE(score, 1000) << "result " << o.result;
    return score;
}

struct TSpecialCase {
    const char* name;
    const char* fen; // Black to move
    int plies;
    uint32_t heuristic;
    const char* from;
    const char* to;
    uint8_t promotion;
    int plainShare; // score with the heuristic minus score without, plain instance
    int ownShare;   // the same in the reduced instance
};

void PrintTo(const TSpecialCase& c, std::ostream* os) { *os << c.name; }

const TSpecialCase kSpecialCases[] = {
    // Sweeping rook: a quiet promotion on b1 that the h1 rook takes, with no
    // black guard of b1: P += 5; the h2 rook does not reach b1 and the d1
    // knight blocks the line: P -= 1, and 1 more for a queen.
    {"promotion swept by a rook", "k7/8/8/8/8/4K3/1p6/7R", 6, SH_SWEEPINGWHITEROOK, "b2", "b1", PK_QUEEN, 20, 20},
    {"rook promotion swept by a rook", "k7/8/8/8/8/4K3/1p6/7R", 6, SH_SWEEPINGWHITEROOK, "b2", "b1", PK_ROOK, 20, 20},
    {"promotion beside the rook's rank", "k7/8/8/8/8/4K3/1p5R/8", 6, SH_SWEEPINGWHITEROOK, "b2", "b1", PK_QUEEN, -8, -8},
    {"promotion behind a knight", "k7/8/8/8/8/4K3/1p6/3N3R", 6, SH_SWEEPINGWHITEROOK, "b2", "b1", PK_QUEEN, -8, -8},
    // A rook landing on the black king's file with nothing between them:
    // P += 3. The instances with rules of their own look in the node, where
    // Ra3 still stood on a7 between; arriving from h3 both count it.
    {"rook down the king's file", "k7/r7/8/8/8/8/8/4K2R", 2, SH_SWEEPINGWHITEROOK, "a7", "a3", 0, 12, 0},
    {"rook onto the king's file", "k7/8/8/8/8/7r/8/4K2R", 2, SH_SWEEPINGWHITEROOK, "h3", "a3", 0, 12, 12},
    // Centre distance: Bxg1 takes White's last rook and opens the way from
    // h8 to the centre (6 steps to 2). The instances with rules of their own
    // ask for no white rook after the reply (P -= 4), the plain one in the
    // node. With a second white rook neither scores it.
    {"last rook taken, king freed", "7k/8/8/8/3b4/8/P7/KN4R1", 14, SH_KEEPKINGWITHINEXTEDGE, "d4", "g1", 0, 0, -16},
    {"one of two rooks taken", "7k/8/8/8/3b4/8/PR6/KN4R1", 14, SH_KEEPKINGWITHINEXTEDGE, "d4", "g1", 0, 0, 0},
    // Sweeping rook: a quiet black pawn step is searched late, a double
    // step latest (P += 7, P += 5); a pawn that takes is not.
    {"pawn double step under the sweeping rook", "k7/1p6/8/8/8/8/8/4K2R", 6, SH_SWEEPINGWHITEROOK, "b7", "b5", 0, 28, 28},
    {"pawn single step under the sweeping rook", "k7/1p6/8/8/8/8/8/4K2R", 6, SH_SWEEPINGWHITEROOK, "b7", "b6", 0, 20, 20},
    {"pawn capture under the sweeping rook", "k7/1p6/2N5/3P4/8/8/8/4K2R", 6, SH_SWEEPINGWHITEROOK, "b7", "c6", 0, 0, 0},
    // Sea snake: a check P -= 12, taking an officer P -= 20; taking a pawn
    // costs nothing. White can take back on h2, so the ordering scores the
    // captures.
    {"sea snake, quiet check", "k7/8/8/8/8/8/1r6/4K3", 6, SH_SEASNAKE, "b2", "b1", 0, -48, -48},
    {"sea snake, knight taken", "k7/8/8/8/8/8/r6N/4K2R", 6, SH_SEASNAKE, "a2", "h2", 0, -80, -80},
    {"sea snake, pawn taken", "k7/8/8/8/8/8/r6P/4K2R", 6, SH_SEASNAKE, "a2", "h2", 0, 0, 0},
    // Edge keeping: a piece leaving a square beside the black king one step
    // in from the edge, the king on the edge, P -= 1; the king's own step
    // from the corner, nothing. Within the extended edge the same for a
    // square two steps in while the king stands one step in; the king's step
    // from b7 (one step in) costs nothing.
    {"on the edge, neighbour one step in leaves", "k7/1n6/1K6/8/8/8/8/7R", 6, SH_KEEPKINGONTHEEDGE, "b7", "d6", 0, -4, -4},
    {"on the edge, the king leaves the corner", "k7/1n6/1K6/8/8/8/8/7R", 6, SH_KEEPKINGONTHEEDGE, "a8", "b8", 0, 0, 0},
    {"within the extended edge, neighbour two steps in leaves", "8/1k6/2n5/8/8/8/8/4K2R", 6, SH_KEEPKINGWITHINEXTEDGE,
     "c6", "e5", 0, -4, -4},
    {"within the extended edge, the king steps to the edge", "8/1k6/2n5/8/8/8/8/4K2R", 6, SH_KEEPKINGWITHINEXTEDGE, "b7",
     "a7", 0, 0, 0},
};

class ReplySpecialTest : public ::testing::TestWithParam<TSpecialCase> {};

TEST_P(ReplySpecialTest, ShareOfTheHeuristic) {
    const TSpecialCase& c = GetParam();
    const TChessMove reply = Mv(c.from, c.to, c.promotion);
    const int plain = ScoreUnder<0, 1, 0>(c.fen, c.plies, c.heuristic, reply) - ScoreUnder<0, 1, 0>(c.fen, c.plies, 0, reply);
    const int own = ScoreUnder<0, 0, 0>(c.fen, c.plies, c.heuristic, reply) - ScoreUnder<0, 0, 0>(c.fen, c.plies, 0, reply);
    EXPECT_EQ(plain, c.plainShare);
    EXPECT_EQ(own, c.ownShare);
}

INSTANTIATE_TEST_SUITE_P(Heuristics, ReplySpecialTest, ::testing::ValuesIn(kSpecialCases));

// A king move the centre-distance rule has scored gets no king rule: Kg7
// only its P -= 1 (two steps from the centre before, one after), Kh7 nothing
// (two steps either way). With a white rook the rule does not run and the
// king rules score Kh7.
TEST(ReplySpecialTest, CentreRuleTakesTheKingMove) {
    const char* fen = "7k/8/8/8/8/8/P7/KN6";
    EXPECT_EQ((ScoreUnder<0, 1, 0>(fen, 14, SH_KEEPKINGWITHINEXTEDGE, Mv("h8", "g7"))), -4);
    EXPECT_EQ((ScoreUnder<0, 1, 0>(fen, 14, SH_KEEPKINGWITHINEXTEDGE, Mv("h8", "h7"))), 0);
    EXPECT_EQ((ScoreUnder<0, 1, 0>("7k/8/8/8/8/8/P7/KN4R1", 14, SH_KEEPKINGWITHINEXTEDGE, Mv("h8", "h7"))), -4);
}

} // namespace

namespace {

// Replies that free the watched rook on a2 (its other lines shut by a1 and
// a3): a promotion on b1 opens its rank up to c2, which counts twice for a
// new queen, once for a rook and half for a knight or bishop; the knight
// leaving a1 frees its file by one square only, counted twice. With two
// plies left the rule is off.
struct TWatchedCase {
    const char* from;
    const char* to;
    uint8_t promotion;
    int plies;
    int share; // score with the watched rook minus without
};

int WatchedShare(const TWatchedCase& c) {
    const auto score = [&](bool on) {
        testing_support::TPlainCutOffScope plain;
        TestPosition pos("7k/8/8/8/8/p5K1/rp6/n7", c.plies);
        pos->m_shSearchFlags = 0;
        pos->m_nRootKind = 2;
        pos->m_nSpecialHeuristics = on ? SH_DONTLETFIGUREUNBLOCK : 0;
        pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
        pos->m_pContext->m_nDeepeningNesting = 1;
        pos->m_pContext->m_nWatchedFigureCount = 1;
        pos->m_pContext->m_aWatchedFigureSquares[0] = Sq("a2");
        pos->m_pContext->m_bFollowWatchedFigures = 0;
        reply_fixture::TOrdered o;
        const int count = black_node::GenerateAllBlackReplies(*pos, o.moves);
        o.result = SortBlackReplies<0, 1, 0>(&*pos, uint8_t(count), o.moves);
        const int s = reply_fixture::ScoreOf(o, Mv(c.from, c.to, c.promotion));
        EXPECT_NE(s, 1000) << "result " << o.result;
        return s;
    };
    return score(true) - score(false);
}

TEST(ReplySpecialTest, FreedWatchedFigureWeighsByThePromotedPiece) {
    const TWatchedCase cases[] = {
        {"b2", "b1", PK_QUEEN, 6, -16}, {"b2", "b1", PK_ROOK, 6, -8}, {"b2", "b1", PK_KNIGHT, 6, -4},
        {"b2", "b1", PK_BISHOP, 6, -4}, {"a1", "b3", 0, 6, -8},       {"b2", "b1", PK_QUEEN, 2, 0},
    };
    for (const TWatchedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << c.to << int(c.promotion) << " plies " << c.plies);
        EXPECT_EQ(WatchedShare(c), c.share);
    }
}

// The cut-off rules mark the reply in the node's own list, so that making it
// from the list arms the rule: here the rook takes White's last queen while a
// promotion is on its way, under save queen or rook.
TEST(ReplySpecialTest, CutOffMarksStayOnTheListedReply) {
    const char* fen = "3r3k/P7/8/8/3Q4/8/8/K7";
    const TChessMove capture = Mv("d8", "d4");
    auto expectArmed = [&](TestPosition& node, const TChessMove* moves, int count, const char* ordering) {
        const TChessMove* listed = nullptr;
        for (int i = 0; i < count; ++i)
            if (reply_fixture::SameReply(moves[i], capture)) listed = &moves[i];
        ASSERT_NE(listed, nullptr) << ordering;
        EXPECT_EQ(listed->m_nPromotion & kCutOffMark, kCutOffMark) << ordering;
        TChessMove replay = *listed;
        TChessboard* child = node.Play(*node, replay);
        ASSERT_NE(child, nullptr) << ordering;
        EXPECT_NE(child->m_shStateFlags & (STF_SAVE_QUEEN_ROOK_A | STF_SAVE_QUEEN_ROOK_B), 0) << ordering;
    };
    {
        testing_support::TPlainCutOffScope plain;
        TestPosition pos(fen, 8);
        pos->m_shSearchFlags = 0;
        pos->m_nSpecialHeuristics = SH_SAVEQUEEN_ROOK;
        pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
        reply_fixture::TOrdered o;
        const int count = black_node::GenerateAllBlackReplies(*pos, o.moves);
        o.result = SortBlackReplies<0, 1, 0>(&*pos, uint8_t(count), o.moves);
        expectArmed(pos, o.moves, count, "full ordering");
    }
    {
        testing_support::TPlainCutOffScope plain;
        reply_fixture::LightNode node(fen, 8, SH_SAVEQUEEN_ROOK);
        TChessMove moves[kMaxMoves];
        const uint8_t n = node->GenerateLegalBlackMoves(moves);
        SortBlackRepliesLight<1, 0>(&*node, n, moves);
        expectArmed(node, moves, n, "light ordering");
    }
}

} // namespace
