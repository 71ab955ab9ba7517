// Rules of the light reply ordering that name squares: the exits of a
// cornered white knight, the long diagonal and new diagonal contact of a
// bishop, the rook's line mobility, the lost leading pawn, the king's corner
// weights, the key line and diagonal, and the short mate probe after a
// checking queen promotion.
#include <gtest/gtest.h>

#include "search/board_scans.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::LightNode;
using reply_fixture::ScoreOf;

namespace {

int LightScore(const char* fen, uint16_t flags, TChessMove reply) {
    LightNode node(fen, 18);
    node->m_shSearchFlags = flags;
    return ScoreOf(node, reply);
}

TEST(LightReplyRules, SquareRules) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        uint16_t flags;
        int score; // with those flags
        int share; // the flags' share of it
    } cases[] = {
        {"knight h1, bishop onto e1", "k7/8/8/8/8/8/3b4/K6N", "d2", "e1", 0, -8, 0},
        {"knight h1, bishop leaves h4", "k7/8/8/8/7b/8/8/K6N", "h4", "g5", 0, 8, 0},
        {"knight a8, bishop onto a5", "N6k/8/8/8/1b6/8/8/6K1", "b4", "a5", 0, -8, 0},
        {"knight h8, bishop onto h5", "k6N/8/8/8/8/8/4b3/6K1", "e2", "h5", 0, -8, 0},
        {"knight h8, bishop onto e8", "k6N/8/8/1b6/8/8/8/6K1", "b5", "e8", 0, -8, 0},
        {"pawn onto d4", "k7/8/8/2pp4/8/8/8/7K", "d5", "d4", 0x200, -5, -4},
        {"pawn onto c4", "k7/8/8/2pp4/8/8/8/7K", "c5", "c4", 0x200, -1, 0},
        {"bishop capture", "k7/8/8/8/b7/7R/2P5/7K", "a4", "c2", 0x10, -9, -8},
        {"contact with a blocked pawn", "k7/8/8/4p3/b3P3/8/8/7K", "a4", "c2", 0x10, -12, -12},
        {"no contact", "k7/8/8/4p3/b3P3/8/8/7K", "a4", "b3", 0x10, 0, 0},
        {"contact past a black pawn", "k7/8/8/8/b3P3/3p4/8/7K", "a4", "c2", 0x10, -4, -4},
        {"contact already there", "k7/8/8/8/4P3/7R/8/1b5K", "b1", "c2", 0x10, 0, 0},
        // 13 to 14 free squares: a quarter of one truncates to nothing, so the
        // score equals the one of 0x2, which skips the mobility step.
        {"rook gains one free square", "k7/8/8/8/r7/8/8/7K", "a4", "b4", 0x2, 0, 0},
        {"knight takes the only, leading pawn", "k7/8/8/8/3P4/8/4n3/K6R", "e2", "d4", 0x8, -43, -40},
        // Under 0x2 a rook coming within three squares of its king: A +sign
        // of the change (-1); without it the line count stays 13. Both get
        // B +1 for the step next to the king.
        {"rook steps next to its king", "k7/8/8/8/r7/8/8/7K", "a4", "a7", 0x2, -3, -4},
        // A quiet knight: the ring term B -2 always; under 0x2 half the
        // change of its king distance, 6 -> 4: B -1.
        {"knight nears its king", "k7/7R/8/8/8/6n1/8/K7", "g3", "e4", 0x2, -3, -1},
        // Corner and edge weigh 20 and 12 under 0x2 (8 and 4 without): the
        // step of 8 grows by 8 more, 4 stays 4.
        {"king from the edge into the corner", "1k6/8/8/8/8/8/8/K6R", "b8", "a8", 0x2, 16, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int score = LightScore(c.fen, c.flags, Mv(c.from, c.to));
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(score - LightScore(c.fen, 0, Mv(c.from, c.to)), c.share);
    }
}

// The problem's key line and key diagonal: a rook landing on the key file
// and a bishop landing on the key diagonal cost A -3 (the rook's other
// terms are skipped; a4-b4 has none anyway).
TEST(LightReplyRules, KeyLineAndKeyDiagonal) {
    auto rook = [](uint8_t keyFile) {
        LightNode node("k7/8/8/8/r7/8/8/7K", 18, SH_KEYLINE);
        node.m_problem.m_nHeuristicParamByte = keyFile;
        return ScoreOf(node, Mv("a4", "b4"));
    };
    EXPECT_EQ(rook(1), -12);
    EXPECT_EQ(rook(2), 0);
    auto bishop = [](uint8_t low, uint8_t high) {
        LightNode node("k7/8/8/2b5/8/8/8/7K", 18, SH_KEYDIAGONAL);
        node.m_problem.m_shKeyDiagonal = uint16_t(low | high << 8);
        return ScoreOf(node, Mv("c5", "d4"));
    };
    EXPECT_EQ(bishop(Sq("a1"), Sq("h8")) - bishop(Sq("b8"), Sq("h2")), -12);
}

// A checking queen promotion next to a white king with at most two flights
// runs the short mate probe from 13 plies left. A probe that shows nothing
// leaves the node going on and costs the reply 2; below 13 plies there is
// no probe and no such term.
TEST(LightReplyRules, QueenPromotionMateProbe) {
    const struct {
        int plies;
        int score; // of the promotion
    } cases[] = {
        {14, -34},
        {12, -32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plies);
        LightNode node("k7/8/8/8/8/8/1p6/7K", c.plies);
        EXPECT_EQ(ScoreOf(node, Mv("b2", "b1", PK_QUEEN)), c.score);
    }
}

TEST(BoardScans, FirstWhitePieceOnTheDiagonals) {
    const struct {
        const char* fen;
        const char* from;
        const char* found; // nullptr: none
    } cases[] = {
        {"7k/8/8/8/8/2p5/8/B6K", "d4", "a1"},  // black pieces are passed over
        {"7k/6P1/8/8/8/8/8/B6K", "d4", "a1"},  // down-left comes before up-right
        {"7k/6P1/8/8/8/2p5/8/7K", "d4", "g7"},
        {"7k/8/8/8/3B4/8/8/7K", "d4", nullptr}, // the square itself is not looked at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 2);
        EXPECT_EQ(FindWhitePieceOnDiagonals(*pos, Sq(c.from)), c.found ? Sq(c.found) : kNoSquare);
    }
}

} // namespace

// SH_DONTLEAVEMAINDIAGONAL: the piece the heuristic names (followed from the
// root) is charged for leaving the black king's diagonal, not for moving on it.
TEST(LightReplyRules, MainDiagonalPieceLeavingTheKingsDiagonal) {
    const char* fen = "k7/8/8/8/8/8/6b1/K2R4";
    auto score = [&](const char* to, uint8_t watched) {
        LightNode node(fen, 18);
        node->m_nSpecialHeuristics |= SH_DONTLEAVEMAINDIAGONAL;
        node->m_pContext->m_nMainDiagonalPieceSquare = watched;
        return ScoreOf(node, Mv("g2", to));
    };
    const uint8_t g2 = Sq("g2");
    EXPECT_LT(score("h3", g2), score("h3", kNoSquare));
    EXPECT_EQ(score("f3", g2), score("f3", kNoSquare));
}
