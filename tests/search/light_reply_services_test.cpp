// The services the reply orderings ask about the position after a reply.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "search/board_scans.h"
#include "search/reply_ordering_common.h"
#include "search/reply_services.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;
using namespace reply_services;

namespace {

struct SquareCase {
    const char* fen;
    const char* square; // the square asked about
    bool expected;
};

TEST(LightReplyServices, WhitePawnAdvancesSafely) {
    const SquareCase cases[] = {
        {"7k/8/8/4P3/8/8/8/K7", "e5", false},    // below the 6th rank
        {"7k/4P3/8/8/8/8/8/K7", "e7", true},     // free push
        {"r6k/4P3/8/8/8/8/8/K7", "e7", false},   // e8 covered by the rook
        {"7k/8/4P3/8/8/8/8/K7", "e6", true},     // two free squares
        {"5k2/8/4P3/8/8/8/8/K7", "e6", false},   // the king takes on e7
        // c6xb7 with the black king in front of White's d7 pawn: uncovered,
        // the capture does not decide and d7 blocks the other one.
        {"3k4/1n1P4/2P5/8/8/8/8/K7", "c6", false},
        {"3k4/1n1PN3/2P5/8/8/8/8/K7", "c6", true}, // the knight covers c8
    };
    for (const SquareCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 9);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(pos->CanWhitePawnAdvanceSafely(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected);
        EXPECT_EQ(pos->m_aSquares[s], WP);
    }
}

TEST(LightReplyServices, HitTests) {
    const struct {
        const char* fen;
        const char* square;
        bool officer, nearKing;
        bool marked = false; // the piece on the square is a pawn the set-up marked as blocked
    } cases[] = {
        // The pawn on c7 does not stop the rook's ray to the knight on g7.
        {"8/r1P3N1/7k/8/8/8/8/2K5", "a7", true, true},
        // Black's own knight diagonally in front of the pawn counts nothing.
        {"7k/8/8/4p3/3n4/8/8/K7", "e5", false, false},
        // The white king is no officer.
        {"7k/8/8/8/8/8/2n5/K7", "c2", false, false},
        {"7k/8/8/8/8/8/2n5/K7", "h8", false, false},
        // A diagonal passes the white pawn to the bishop on a1.
        {"7k/8/8/8/3b4/2P5/8/B6K", "d4", true, false},
        // The white king two steps from the black king counts only there.
        {"8/8/8/8/8/8/7k/r4K2", "a1", false, true},
        // Black's own knight ends the ray.
        {"7k/8/8/8/8/8/8/r1n2R1K", "a1", false, false},
        // A pawn hits the knight diagonally in front of it, a marked pawn nothing.
        {"7k/6p1/5N2/8/8/8/8/K7", "g7", true, true},
        {"7k/6p1/5N2/8/8/8/8/K7", "g7", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 9);
        if (c.marked) pos->m_aSquares[Sq(c.square)] = uint8_t(BP | MARK);
        EXPECT_EQ(DoesBlackPieceHitWhiteOfficer(*pos, Sq(c.square)), c.officer);
        EXPECT_EQ(DoesBlackPieceHitWhiteNearBlackKing(*pos, Sq(c.square)), c.nearKing);
    }
    const SquareCase lines[] = {
        {"7k/8/8/8/r2R1N2/8/8/K7", "a4", false}, // the rook stands first
        {"7k/8/8/8/r4N2/8/8/K7", "a4", true},
        {"7k/8/8/8/r4N2/4P3/8/K7", "a4", false}, // defended knight
        {"7k/8/8/8/r7/8/2B5/K7", "a4", false},   // diagonals are not looked at
    };
    for (const SquareCase& c : lines) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(DoesLineHitUndefendedWhiteMinor(*pos, Sq(c.square)), c.expected);
        uint8_t ends[4];
        CountFreeLineSquares(*pos, Sq(c.square), ends);
        EXPECT_EQ(IsLineEndUndefendedWhiteMinor(*pos, ends), c.expected) << "from the line ends";
    }
}

TEST(LightReplyServices, WhiteQueenEscapes) {
    const SquareCase cases[] = {
        {"7k/8/8/8/3Q4/8/8/K7", "d4", true},
        {"k7/8/8/8/8/8/PP5K/Qq6", "a1", true},     // the black queen stands first
        {"k7/8/8/8/8/8/PP5K/Qr6", "a1", true},     // an undefended rook to take
        {"k7/8/8/8/8/8/PP1n3K/Qr6", "a1", false},  // the knight guards b1
        {"r6k/8/2b5/8/Q7/8/8/K7", "a4", false},    // pinned to its file, all covered
        {"7k/8/2b5/8/Q7/8/8/K7", "a4", true},
    };
    for (const SquareCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(pos->CanWhiteQueenEscapeFromSquare(Sq(c.square)), c.expected);
        EXPECT_EQ(pos->m_aSquares[Sq(c.square)], WQ);
    }
}

TEST(LightReplyServices, CaptureAndGainTests) {
    const struct {
        const char* fen;
        bool enPrise;
    } heavy[] = {
        {"7k/8/8/8/8/1n6/8/R5K1", true},
        {"7k/8/8/8/8/1n6/8/RQ4K1", false}, // two heavy pieces: not asked
        {"6Rk/8/8/8/8/8/8/6K1", true},     // the king takes
        {"6Rk/5P2/8/8/8/8/8/6K1", false},  // ... not on a guarded square
    };
    for (const auto& c : heavy) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 8);
        EXPECT_EQ(pos->IsLoneWhiteHeavyPieceEnPrise(), c.enPrise);
    }
    const struct {
        const char* fen;
        int gain;
    } gains[] = {
        {"7k/P7/8/8/8/8/8/6K1", 9},
        {"7k/8/8/q2R4/8/8/8/6K1", 9},
        {"7k/8/8/r2R1n2/8/8/8/6K1", 5}, // rook before knight
        {"7k/8/5n2/3R4/8/8/8/6K1", 0},  // the knight is out of reach
        {"7k/8/8/8/8/2p5/1K6/8", 1},
    };
    for (const auto& c : gains) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(pos->BestImmediateGainValue(), c.gain);
    }
    // En passant after the double step d7-d5.
    TestPosition ep("7k/8/8/3pP3/8/8/8/6K1", 9);
    ep.SetLastMove("d7", "d5");
    EXPECT_EQ(ep->BestImmediateGainValue(), 1);
    // Black takes the white pawn that has just passed its pawn.
    TestPosition bep("7k/8/8/8/3Pp3/8/8/6K1", 8);
    bep.SetLastMove("d2", "d4");
    EXPECT_TRUE(bep->CanBlackCaptureOnSquare(int8_t(Sq("d4") & 7), int8_t(Sq("d4") >> 3)));
}

TEST(LightReplyServices, ScoresNextToTheWhiteKing) {
    auto run = [](const char* fen, std::vector<TChessMove> moves) {
        TestPosition pos(fen, 12);
        AdjustScoresNextToWhiteKing(*pos, moves.data(), int(moves.size()));
        return moves;
    };
    auto mv = [](const char* from, const char* to, int score) {
        TChessMove m = Mv(from, to);
        m.m_nScore = int8_t(score);
        return m;
    };
    // King on a1: a2 and b1 lose 18 and come first; another piece's reply
    // and a refused one are left alone.
    auto a1 = run("7k/8/8/8/8/8/7r/K7", {mv("h2", "h3", -5), mv("h2", "a2", 0), mv("h2", "b1", -120),
                                          mv("g8", "b1", -6), mv("h2", "h1", 127)});
    EXPECT_EQ(MoveText(a1[0]), "h2b1");
    EXPECT_EQ(a1[0].m_nScore, -128); // held in the signed byte
    EXPECT_EQ(MoveText(a1[1]), "h2a2");
    EXPECT_EQ(a1[1].m_nScore, -18);
    EXPECT_EQ(a1[2].m_nScore, -6);
    EXPECT_EQ(a1[4].m_nScore, 127);
    // King in the middle: the second rule, 4.
    auto d4 = run("7k/8/8/8/3K4/8/8/3r4", {mv("d1", "d2", -1), mv("d1", "d5", 0)});
    EXPECT_EQ(MoveText(d4[0]), "d1d5");
    EXPECT_EQ(d4[0].m_nScore, -4);
    // Nothing next to the king: the order stays.
    auto none = run("7k/8/8/8/3K4/8/8/7r", {mv("h1", "h2", 3), mv("h1", "g1", -3)});
    EXPECT_EQ(MoveText(none[0]), "h1h2");
}

TEST(LightReplyServices, AllMovesByOnePiece) {
    // Rook on d4, knight on g8, pawn on h7.
    TestPosition pos("6nk/7p/8/8/3r4/8/8/K7", 12);
    auto mv = [](const char* from, const char* to, int score) {
        TChessMove m = Mv(from, to);
        m.m_nScore = int8_t(score);
        return m;
    };
    const struct {
        const char* name;
        std::vector<TChessMove> moves;
        bool expected;
    } cases[] = {
        {"one rook", {mv("d4", "d5", -3), mv("d4", "a4", 0), mv("g8", "f6", 127)}, true},
        {"a knight reply among them", {mv("d4", "d5", -3), mv("g8", "f6", 0)}, false},
        {"pawn first", {mv("h7", "h6", 0), mv("h7", "h5", 2)}, false},
        {"nothing but refusals", {mv("d4", "d5", 127)}, false},
        // The list is read up to its first refusal only.
        {"refusal first", {mv("g8", "f6", 127), mv("d4", "d5", 0), mv("d4", "d6", 1)}, false},
        {"another piece behind a refusal", {mv("d4", "d5", 0), mv("d4", "d1", 127), mv("g8", "f6", 3)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reply_ordering::AreAllMovesByOnePiece(*pos, c.moves.data(), int(c.moves.size())), c.expected);
    }
}

TEST(LightReplyServices, ShortMateRangeLeavesTheNestingAsItFoundIt) {
    TestPosition pos("7k/8/8/8/8/8/8/K5R1", 9);
    // White mates at once: nothing to show.
    EXPECT_EQ(FindShortestMateInRange(*pos, 2, 6, true), 0);
    // Bare kings: White cannot mate, the first budget already shows it.
    TestPosition quiet("7k/8/8/8/8/8/8/K7", 9);
    EXPECT_NE(FindShortestMateInRange(*quiet, 2, 8, false), 0);
    EXPECT_EQ(quiet->m_pContext->m_nMiniSearchNesting, 0);
    EXPECT_EQ(quiet->m_pContext->m_pMiniSearchOuterBoard, &*quiet);
    // The split rules and the black node's hand-over level read the same
    // nesting and outer position.
    EXPECT_EQ(quiet->m_pContext->m_nMiniSearchNesting, 0);
    EXPECT_EQ(quiet->m_pContext->m_pMiniSearchOuterBoard, &*quiet);
}

} // namespace

// The attacker counts of the king's officer rule, on lists as the x-ray
// attacker lists write them (square | 64 pinned | 128 x-ray).
TEST(LightReplyServices, AttackerCountsOfXRayLists) {
    struct TCase {
        std::vector<uint8_t> list;
        int active;   // common rules: entries left out
        int adjusted; // instance rules: subtracted from the length
    };
    const TCase cases[] = {
        {{}, 0, 0},
        {{10, 20}, 2, 2},
        {{10 | 64, 20}, 1, 1},
        // A pinned x-ray entry hides the next entry, and the one after that
        // while the entry before it is an x-ray.
        {{10 | 192, 20, 30}, 1, 1},
        {{10 | 192, 20 | 128, 30, 40}, 1, 1},
        // A pinned entry behind a pinned x-ray: counted out twice.
        {{10 | 192, 20 | 64, 30}, 1, 0},
        {{10 | 192, 20 | 64}, 0, -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        const int n = int(c.list.size());
        EXPECT_EQ(reply_ordering::CountActiveAttackers(c.list.data(), n), c.active) << n;
        EXPECT_EQ(reply_ordering::AdjustedAttackerCount(c.list.data(), n), c.adjusted) << n;
    }
}
