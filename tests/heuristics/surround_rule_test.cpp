// The black-king-surrounded rule of the cut-off test, its flight counts and
// the confining double check: one row per position, call and answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_rules.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

struct Row {
    const char* fen;
    int plies;
    const char* call;
    std::function<int(TChessboard&)> run;
    int expected;
    bool tableValid = true;
};

void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.call);
        RegisteredPosition tp(row.fen, row.plies);
        if (!row.tableValid) tp->m_bPieceSquaresValid = 0;
        const TChessboard before = *tp;
        EXPECT_EQ(row.run(*tp), row.expected);
        EXPECT_TRUE(SameBoard(before, *tp)) << "the position changed";
    }
}

TEST(SurroundFlightCounts, PlainAndEdgeOnceCounts) {
    RunRows({
        {"k7/8/1K6/8/8/8/8/8", 1, "one flight, more than 0",
         [](TChessboard& b) { return b.HasBlackKingMoreFlightsThan(0); }, 1},
        {"k7/8/1K6/8/8/8/8/8", 1, "one flight, more than 1",
         [](TChessboard& b) { return b.HasBlackKingMoreFlightsThan(1); }, 0},
        // a2 and b1 free, b2 covered: two flights, both on the edge.
        {"7K/8/8/8/3B4/8/8/k7", 1, "two edge flights",
         [](TChessboard& b) { return b.HasBlackKingMoreFlightsThan(1); }, 1},
        {"7K/8/8/8/3B4/8/8/k7", 1, "edge flights once",
         [](TChessboard& b) { return b.HasBlackKingMoreFlightsThanEdgeOnce(1); }, 0},
        // A black piece on the only flight square.
        {"kn6/8/1K6/8/8/8/8/8", 1, "own piece", [](TChessboard& b) { return b.HasBlackKingMoreFlightsThan(0); }, 0},
    });
}

// Black king e5 with the flights d4, e4, f4 (the rank below) and d6: the rook
// a1 can step to a4 and close that rank at e4.
TEST(SurroundFlightCounts, RookClosingTheFlightLine) {
    const char* open = "8/5K2/8/4k3/8/4N3/8/R7";
    const char* blocked = "8/5K2/8/4k3/8/P3N3/8/R7";
    const char* guarded = "8/5K2/8/4k3/8/4N3/8/R6b"; // the black bishop h1 does not reach a4
    const char* takes = "8/5K2/8/4k3/8/4N3/1n6/R7";  // the black knight b2 takes on a4
    RunRows({
        {open, 1, "plain count", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(3, 0); }, 4},
        {open, 1, "surround count", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(3, 0); }, 3},
        {open, 1, "surround count, no table", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(3, 0); },
         3, false},
        {blocked, 1, "own pawn on the way", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(3, 0); },
         4},
        {guarded, 1, "bishop elsewhere", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(3, 0); }, 3},
        {takes, 1, "arrival square taken", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(3, 0); },
         4},
        // Limit 2: the shape rule does not apply.
        {open, 1, "limit 2", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(2, 0); }, 4},
        {"8/5K2/8/4k3/6PR/4N3/8/8", 1, "rook behind its own pawn on the line",
         [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(3, 0); }, 3},
    });
}

// Black king a8, flight a7 only; the rook h6 can check on h8 unharmed, so
// the mode-255 tests send the count to its final check.
TEST(SurroundFlightCounts, ModeDispatch) {
    const char* fen = "k7/2K5/7R/8/8/8/8/6NN";
    RunRows({
        {fen, 2, "mode 0", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(0, 0); }, 1},
        {fen, 2, "mode 1", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(0, 1); }, 0},
        {fen, 2, "mode 255", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(0, 255); }, 0},
        {fen, 2, "mode 255, no table", [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(0, 255); }, 0,
         false},
        {fen, 2, "edge half ignores mode 0",
         [](TChessboard& b) { return b.CountBlackKingFlightsForSurroundEdgeHalf(0, 0); }, 0},
        {fen, 2, "plain edge half, mode 0", [](TChessboard& b) { return b.CountBlackKingFlightsEdgeHalf(0, 0); }, 1},
        // The rook on the king's rank's neighbour line: no safe check, no
        // reason for the final check.
        {"k7/2K5/8/8/8/8/8/1R4NN", 2, "no safe rook check",
         [](TChessboard& b) { return b.CountBlackKingFlightsForSurround(0, 255); }, 1},
    });
}

// The early test before the counts: it says "above the limit" exactly when
// the counts' first count is, and when it says no, both counts stay within
// the limit, whatever the limit.
TEST(SurroundFlightCounts, ExceedTestMatchesTheFirstCount) {
    struct Case {
        const char* fen;
        int flights; // the lifted king's neighbours without a black man that White does not reach
    };
    const Case cases[] = {
        {"kn6/8/1K6/8/8/8/8/8", 0},     // b8 own knight, a7 and b7 the white king's
        {"k7/8/1K6/8/8/8/8/8", 1},      // b8
        {"7K/8/8/8/3B4/8/8/k7", 2},     // a2, b1 (b2 the bishop's)
        {"8/5K2/8/4k3/8/4N3/8/R7", 4},  // d4, e4, f4, d6
        {"8/1k6/8/8/8/8/8/K6R", 8},     // nothing near the king
        {"8/1k6/1p6/8/8/8/8/K6R", 7},   // b6 own pawn
    };
    for (const Case& c : cases) {
        for (int limit = 0; limit <= 8; ++limit) {
            SCOPED_TRACE(std::string(c.fen) + " limit " + std::to_string(limit));
            RegisteredPosition tp(c.fen, 3);
            const TChessboard before = *tp;
            const bool exceeds = tp->CanSurroundFlightsExceed(uint8_t(limit));
            EXPECT_EQ(exceeds, c.flights > limit);
            EXPECT_TRUE(SameBoard(before, *tp)) << "the position changed";
            if (exceeds) continue;
            for (uint8_t mode : {0, 1, 255}) {
                EXPECT_LE(tp->CountBlackKingFlightsForSurround(uint8_t(limit), mode), limit);
                EXPECT_LE(tp->CountBlackKingFlightsForSurroundEdgeHalf(uint8_t(limit), mode), limit);
            }
        }
    }
}

TEST(DoubleCheckConfiningKing, Cases) {
    const auto test = [](TChessboard& b) { return b.HasWhiteDoubleCheckConfiningKing(0); };
    RunRows({
        // Nf6 checks with the rook e1 behind: d8 and f8 stay free.
        {"4k3/8/6K1/8/4N3/8/8/4R3", 3, "knight uncovers the rook", test, 1},
        {"4k3/8/6K1/8/4N3/8/8/4R3", 3, "the same, no table", test, 1, false},
        // Without the white king's help the king keeps d8, f8 and f7.
        {"4k3/8/8/8/4N3/8/8/4R2K", 3, "three flights", test, 0},
        // A knight that cannot check while leaving the line.
        {"4k3/8/6K1/4N3/8/8/8/4R3", 3, "no checking jump", test, 0},
        // A queen on the king's file is not read from the table.
        {"4k3/8/6K1/8/4N3/8/8/4Q3", 3, "queen line, table", test, 0},
        {"4k3/8/6K1/8/4N3/8/8/4Q3", 3, "queen line, board scan", test, 1, false},
        // Knights only: no line piece at all.
        {"4k3/8/6K1/8/4N3/8/8/4N3", 3, "no line piece", test, 0},
        // Bd5 on a light square uncovers the rook d1 but cannot check the
        // king on d8 (a dark square).
        {"3k4/8/5K2/3B4/8/8/8/3R4", 3, "bishop of the other colour", test, 0},
        // Bd4 (dark) can: Bb6 checks from the diagonal.
        {"3k4/8/5K2/8/3B4/8/8/3R4", 3, "bishop of the king's colour", test, 1},
        // The seventh-rank pawn d7 shields the rook a7 from Ke7: d8=Q checks
        // twice and leaves only e6 and the queen's square.
        {"8/R2Pk3/8/8/8/8/8/7K", 3, "pawn promotes off the rank", test, 1},
        {"8/R2Pk3/8/8/8/8/8/7K", 3, "the same, no table", test, 1, false},
        {"3n4/R2Pk3/8/8/8/8/8/7K", 3, "the pawn cannot move", test, 0},
    });
}

TEST(WhiteKingApproach, LeavesBlackWithoutAnyMove) {
    // Kd6-c7 takes b7 and b8 from the cornered king; the a7 pawn is stuck.
    brute_force::Position after = brute_force::ParsePlacement("k7/p1K5/P7/8/8/8/8/8");
    after.whiteToMove = false;
    ASSERT_TRUE(brute_force::LegalMoves(after).empty()) << "Kc7 must stalemate";
    const auto test = [](TChessboard& b) { return int(b.HasWhiteKingApproachLeavingBlackNoMove()); };
    RunRows({
        {"k7/p7/P2K4/8/8/8/8/8", 3, "Kc7 stalemates", test, 1},
        // A free black pawn keeps a move, though none of its moves checks.
        {"k7/p7/P2K4/7p/8/8/8/8", 3, "a free pawn move", test, 0},
    });
}

TEST(DoubleCheckConfiningKing, WhiteInDoubleCheck) {
    RegisteredPosition tp("4k3/8/6K1/8/4N3/8/8/4R3", 3);
    tp->m_nWhiteChecker = 64;
    EXPECT_FALSE(tp->HasWhiteDoubleCheckConfiningKing(0));
}

// ---- The rule ----

struct RuleCase {
    const char* fen; // after the reply, White to move
    const char* from; // the reply
    const char* to;
    int plies;
    uint32_t heuristics;
    bool strict;
    uint16_t searchFlags;
    ECutOffVerdict expected;
    const char* why;
};

const char* VerdictName(ECutOffVerdict v) {
    switch (v) {
    case ECutOffVerdict::Pass: return "pass";
    case ECutOffVerdict::Refutes: return "refutes";
    case ECutOffVerdict::Proven: return "proven";
    case ECutOffVerdict::Harmless: return "harmless";
    }
    return "?";
}

constexpr uint32_t kRule = SH_ASSERTBLACKKINGSURROUNDED;

TEST(SurroundRule, Outcomes) {
    using V = ECutOffVerdict;
    const RuleCase cases[] = {
        // Strict form: two flights (b7, b8) are left alone; three and no mate cut off.
        {"k7/8/8/3B4/8/8/8/K6R", "b8", "a8", 3, kRule, true, 0, V::Pass, "strict, two flights"},
        {"8/1k6/8/8/8/8/8/K6R", "c8", "b7", 3, kRule, true, 0, V::Refutes, "strict, free king"},
        {"8/1k6/8/8/8/8/8/K6R", "c8", "b7", 3, 0, true, 0, V::Pass, "rule off"},
        {"8/1k6/8/8/8/8/8/K6R", "c8", "b7", 3, kRule | SH_FINDFORCEDMATE, true, 0, V::Pass,
         "off in the double FindForcedMate cycle"},
        // Search-flag form: the count against 3 and the double check alone decide.
        {"8/1k6/8/8/8/8/8/K6R", "c8", "b7", 3, kRule, false, 0x0002, V::Refutes, "flag form, free king"},
        {"8/1k6/8/8/8/8/8/K6R", "c8", "b7", 3, kRule, false, 0x0402, V::Pass, "flag form, bare-king bit"},
        {"k7/8/8/3B4/8/8/8/K6R", "b8", "a8", 3, kRule, false, 0x0002, V::Pass, "flag form, held king"},
        // Normal form: a free king, no resource.
        {"8/1k6/8/8/8/8/8/K6R", "c8", "b7", 3, kRule, false, 0, V::Refutes, "normal form, free king"},
        {"k7/8/8/3B4/8/8/8/K6R", "b8", "a8", 3, kRule, false, 0, V::Pass, "normal form, held king"},
        // A pawn on the seventh promotes with check along the file.
        {"1k6/6P1/8/8/8/8/8/K6R", "c8", "b8", 3, kRule, false, 0, V::Pass, "promotion threat"},
        // The king took a knight: nothing of White's takes back like for like,
        // so the capture keeps no line open.
        {"8/1k6/8/8/8/8/8/K6R", "c7", "b7", 3, kRule, false, 0, V::Refutes, "reply captured"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        RegisteredPosition tp(c.fen, c.plies);
        tp.SetLastMove(c.from, c.to, std::string(c.why) == "reply captured" ? WN : 0);
        tp->m_nSpecialHeuristics = c.heuristics;
        tp->m_shSearchFlags = c.searchFlags;
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_bEdgeFlightsOnce = c.strict ? 1 : 0;
        ctx.m_bFFMCycleTwice = 1;
        const TChessboard before = *tp;
        TCutOffCall call;
        EXPECT_STREQ(VerdictName(cut_off_rule::AssertBlackKingSurrounded(*tp, call)), VerdictName(c.expected));
        EXPECT_TRUE(SameBoard(before, *tp));
    }
}

// The room the normal form allows a bare king against three or more white
// officers: 4, one more when White's last move took a piece, one more again
// when the kings stand at most three squares apart. Only knights (and a
// black pawn) are on the board, so none of White's resources applies and the
// flight count alone decides, but for the taken checking knight. Each row
// plays White's move and Black's reply from the root.
TEST(SurroundRule, BareKingThreshold) {
    using V = ECutOffVerdict;
    const struct {
        const char* fen; // the root, White to move
        TChessMove white, black;
        V expected;
        const char* why;
    } cases[] = {
        // Ke5 keeps d5, d6, e4, e6, f5, f6 (Kc3 holds d4, Nh3 holds f4).
        {"7N/8/4k3/8/8/1NK4N/8/8", Mv("b3", "a1"), Mv("e6", "e5"), V::Refutes, "six flights, kings close: 5"},
        {"7N/8/4k3/8/8/1NK4N/8/n7", Mv("b3", "a1"), Mv("e6", "e5"), V::Pass, "six flights after a capture: 6"},
        // Ke5 keeps d4, d6, e4, f5, f6 (Nc7 holds d5 and e6, Nh3 holds f4).
        {"7N/2N5/3k4/8/8/1N5N/8/1K6", Mv("b3", "a1"), Mv("d6", "e5"), V::Refutes, "five flights, kings apart: 4"},
        {"7N/2N5/3k4/8/8/1N5N/1K6/8", Mv("b3", "a1"), Mv("d6", "e5"), V::Pass, "five flights, kings three apart: 5"},
        // A black pawn takes a checking knight: the line is kept when the
        // knight came from a square next to the king that White did not guard.
        {"8/8/8/4k3/3N2p1/8/8/K6N", Mv("d4", "f3"), Mv("g4", "f3"), V::Pass, "checking knight taken, came from d4"},
        {"8/8/8/4k1N1/6p1/8/8/K6N", Mv("g5", "f3"), Mv("g4", "f3"), V::Refutes, "checking knight taken, came from g5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RegisteredPosition tp(c.fen, 5);
        TChessboard* afterWhite = tp.Play(*tp, c.white);
        ASSERT_NE(afterWhite, nullptr);
        TChessboard* node = tp.Play(*afterWhite, c.black);
        ASSERT_NE(node, nullptr);
        node->m_nSpecialHeuristics = kRule;
        node->m_shSearchFlags = 0;
        tp.m_pContext->m_bEdgeFlightsOnce = 0;
        tp.m_pContext->m_bFFMCycleTwice = 0;
        const TChessboard before = *node;
        TCutOffCall call;
        EXPECT_STREQ(VerdictName(cut_off_rule::AssertBlackKingSurrounded(*node, call)), VerdictName(c.expected));
        EXPECT_TRUE(SameBoard(before, *node));
    }
}

// With a lone white queen and no rule of the normal form holding the line,
// the rule cuts off unless a queen exchange is under way: White was in
// check before its last move and its move before that took the black queen.
// Line: Qa1xa8, h3-h2+, Kxh2, Kf5-e6; the king then keeps seven flights.
TEST(SurroundRule, QueenTakenBeforeACheckKeepsTheLine) {
    using V = ECutOffVerdict;
    const struct {
        const char* fen; // the root, White to move
        V expected;
        const char* why;
    } cases[] = {
        {"q7/8/8/5k2/8/7p/8/Q5K1", V::Pass, "the black queen taken"},
        {"r7/8/8/5k2/8/7p/8/Q5K1", V::Refutes, "a rook taken"},
    };
    const TChessMove line[] = {Mv("a1", "a8"), Mv("h3", "h2"), Mv("g1", "h2"), Mv("f5", "e6")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RegisteredPosition tp(c.fen, 7);
        TChessboard* node = &*tp;
        for (const TChessMove& m : line) {
            node = tp.Play(*node, m);
            ASSERT_NE(node, nullptr);
        }
        ASSERT_NE(node->m_pParent->m_pParent->m_nWhiteChecker, kNoSquare) << "h2 must check";
        node->m_nSpecialHeuristics = kRule;
        node->m_shSearchFlags = 0;
        tp.m_pContext->m_bEdgeFlightsOnce = 0;
        tp.m_pContext->m_bFFMCycleTwice = 0;
        const TChessboard before = *node;
        TCutOffCall call;
        EXPECT_STREQ(VerdictName(cut_off_rule::AssertBlackKingSurrounded(*node, call)), VerdictName(c.expected));
        EXPECT_TRUE(SameBoard(before, *node));
    }
}

// The short-mate check the rule shares with the reduced cut-off test: a
// mate in two must begin with a check. Each answer is held against the
// naive solver.
TEST(SurroundRule, ShortMateCheck) {
    struct {
        const char* fen;
        int plies;
        bool byCheck;
    } cases[] = {
        {"8/3p2k1/8/p4B2/4Q3/Q7/8/7K", 3, true},
        {"8/3p2k1/8/p4B2/4Q3/Q7/8/7K", 5, true}, // on a three-ply copy
        {"6k1/2R1p3/2R5/p4K2/5N2/8/3R4/8", 3, false}, // only a quiet mate in two
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        EXPECT_TRUE(brute_force::MatesWithin(c.fen, 2));
        RegisteredPosition tp(c.fen, c.plies);
        tp.SetLastMove("a6", "a5");
        EXPECT_EQ(trial_moves::IsQuickMateByCheckForWhite(*tp), c.byCheck);
    }
}

} // namespace
