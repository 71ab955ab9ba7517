// Black piece distance maps and the knight race, the black pawn chain walk
// with the rook stop, White's defensive move tests and Black's escapes after
// a pass, each on small hand-made positions. Odd plies left: White to move.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool Unchanged(const TChessboard& before, const TChessboard& after) {
    return std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after), sizeof(TChessboard)) == 0;
}

struct DistanceMap {
    int8_t map[64];
    TSquareList64 frontier;

    explicit DistanceMap(uint8_t seed) {
        std::memset(map, -1, sizeof map);
        map[seed] = 0;
        frontier.m_nCount = 0;
        frontier.Insert(seed);
    }
    int operator[](const char* square) const { return map[Sq(square)]; }
};

// ---- Distance maps and the knight race ----

TEST(BlackPieceDistanceMaps, QueenSlidesThroughTheWhiteKingsSquare) {
    TestPosition tp("7k/8/8/8/8/8/8/q2K4", 1);
    const TChessboard before = *tp;
    DistanceMap d(Sq("a1"));
    EXPECT_EQ(0, tp->ExpandBlackQueenDistanceMap(d.map, d.frontier, Sq("a1")));
    EXPECT_EQ(0, d.frontier.m_nCount);
    EXPECT_TRUE(Unchanged(before, *tp));
    EXPECT_EQ(1, d["d1"]); // the king's own square gets a distance
    EXPECT_EQ(1, d["f1"]); // beyond it along the same slide
    EXPECT_EQ(1, d["h1"]);
    EXPECT_EQ(1, d["e1"]); // next to the king, unguarded: reached but not expanded
    EXPECT_EQ(2, d["e8"]);
}

TEST(BlackPieceDistanceMaps, SquareCoveredByAWhitePawnIsAnEnd) {
    // The queen on a8 is shut in by its own men except for b8, which the
    // white pawn on c7 covers: b8 gets its distance, nothing lies beyond.
    TestPosition tp("q1b5/ppP5/8/8/8/7k/8/7K", 1);
    DistanceMap d(Sq("a8"));
    tp->ExpandBlackQueenDistanceMap(d.map, d.frontier, Sq("a8"));
    EXPECT_EQ(1, d["b8"]);
    int reached = 0;
    for (int s = 0; s < 64; ++s) reached += d.map[s] >= 0;
    EXPECT_EQ(2, reached);
}

TEST(BlackPieceDistanceMaps, BishopKeepsToItsColour) {
    TestPosition tp("7k/8/8/8/8/8/8/b6K", 1);
    DistanceMap d(Sq("a1"));
    tp->ExpandBlackBishopDistanceMap(d.map, d.frontier, Sq("a1"));
    for (int s = 0; s < 64; ++s) {
        const bool dark = (FileOf(s) + RankOf(s)) % 2 == 0;
        if (!dark) {
            EXPECT_EQ(-1, d.map[s]) << SquareName(s);
        }
    }
    EXPECT_EQ(1, d["e5"]);
    EXPECT_EQ(1, d["g7"]);
    EXPECT_EQ(2, d["a7"]);
}

TEST(BlackPieceDistanceMaps, BishopAvoidsASquareWhiteWins) {
    // A white rook on e1 takes a bishop arriving on e5 (no black guard).
    TestPosition tp("7k/8/8/8/8/8/8/b3R2K", 1);
    DistanceMap d(Sq("a1"));
    tp->ExpandBlackBishopDistanceMap(d.map, d.frontier, Sq("a1"));
    EXPECT_EQ(1, d["e5"]);
    EXPECT_TRUE(tp->CanWhiteWinPieceAfterMove(4, 4, Sq("a1"), Sq("e5")));
    EXPECT_FALSE(tp->CanWhiteWinPieceAfterMove(3, 3, Sq("a1"), Sq("d4")));
}

TEST(BlackKnightRace, StopsAtOnceOrNotAtAll) {
    const struct {
        const char* name;
        const char* fen;
        const char* knight;
        int pawnFile, pawnRank; // the square the pawn goes to next
        bool stops;
    } cases[] = {
        // The pawn goes to e6; the knight jumps to f5, on the neighbour file below it.
        {"beside and below", "7k/8/3n4/4P3/8/8/8/K7", "d6", 4, 5, true},
        // The pawn goes to a6; the knight reaches b6 beside it (the king
        // guards it), every other way is shut by Black's own men.
        {"beside on the same rank", "rb6/2kn4/8/P1p5/8/8/8/7K", "d7", 0, 5, true},
        // A pawn asked on its last rank: no deeper step, and h1 is far off.
        {"far off", "7k/8/8/8/8/8/8/K6n", "h1", 0, 7, false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->CanBlackKnightCatchWhitePawn(Sq(c.knight), int8_t(c.pawnFile), int8_t(c.pawnRank), kNoSquare),
                  c.stops)
            << c.name;
    }
}

TEST(BlackKnightRace, LandingSquareWhiteCoversIsSkipped) {
    // The pawn stands on a7: the knight on b6 stops it only from a8, which
    // the white rook on h8 covers and Black does not.
    TestPosition covered("7R/8/1n6/8/8/8/8/K6k", 1);
    const TChessboard before = *covered;
    EXPECT_FALSE(covered->CanBlackKnightCatchWhitePawn(Sq("b6"), 0, 6, kNoSquare));
    EXPECT_TRUE(Unchanged(before, *covered));
    TestPosition open("8/8/1n6/8/8/8/8/K6k", 1);
    EXPECT_TRUE(open->CanBlackKnightCatchWhitePawn(Sq("b6"), 0, 6, kNoSquare));
    // Never back onto the square it came from.
    EXPECT_FALSE(open->CanBlackKnightCatchWhitePawn(Sq("b6"), 0, 6, Sq("a8")));
}

// ---- Pawn chain walk and the rook stop ----

struct ChainResult {
    bool held;
    std::string squares;
    uint8_t rook;
    bool topHeld;
    std::string topSquares;
};

// The recursive form of the walk, and beside it the top level.
ChainResult Walk(TestPosition& tp, const char* pawn, int8_t rookTest, bool skipFirst = false) {
    TSquareList known{}, held{};
    uint8_t rook = 7;
    const uint8_t p = Sq(pawn);
    const TChessboard before = *tp;
    const bool result = tp->TraceBlackPawnCaptureChainFrom(int8_t(FileOf(p)), int8_t(RankOf(p)), known, held, rook,
                                                          rookTest, skipFirst);
    EXPECT_TRUE(Unchanged(before, *tp));
    std::string squares;
    for (int i = 0; i < held.m_nCount; ++i) squares += SquareName(held.m_aSquares[i]);
    TSquareList topHeld{};
    uint8_t topRook = 7;
    const bool topResult = tp->TraceBlackPawnCaptureChain(int8_t(FileOf(p)), int8_t(RankOf(p)), known, topHeld,
                                                          topRook, rookTest, skipFirst);
    EXPECT_TRUE(Unchanged(before, *tp));
    EXPECT_EQ(topRook, rook);
    std::string topSquares;
    for (int i = 0; i < topHeld.m_nCount; ++i) topSquares += SquareName(topHeld.m_aSquares[i]);
    return {result, squares, rook, topResult, topSquares};
}

TEST(BlackPawnChainWalk, Table) {
    struct Case {
        const char* name;
        const char* placement;
        const char* pawn;
        int8_t rookTest;
        bool held;
        const char* squares;
        bool skipFirst = false;
        int topHeld = -1;            // the top level's answer where it differs
        const char* topSquares = ""; // with it, the top level's squares
    } const cases[] = {
        {"a square on the first rank has nothing to walk", "k7/8/8/8/8/8/8/K7", "e1", 0, false, ""},
        {"white pawn right below", "k7/8/8/4p3/4P3/8/8/K7", "e5", -1, true, "e4"},
        {"white knight right below", "k7/8/8/4p3/4N3/8/8/K7", "e5", -1, true, ""},
        {"free file", "k7/8/8/4p3/8/8/8/K7", "e5", -1, false, ""},
        {"white officer on the capture square", "k7/8/8/4p3/3B4/8/8/K7", "e5", -1, false, ""},
        {"pawn covering the path from the side", "k7/8/8/4p3/8/8/5P2/K7", "e5", -1, true, "f2"},
        {"a seventh-rank pawn with nothing around", "k7/4p3/8/8/8/8/8/K7", "e7", 0, false, ""},
        {"white pawn beside the first square", "k7/8/8/4p3/3P4/8/8/K7", "e5", -1, true, "d4"},
        {"left out when asked", "k7/8/8/4p3/3P4/8/8/K7", "e5", -1, false, "", true},
        {"the pawn that takes on the path is held itself", "k7/8/8/3pp3/3P4/8/3P4/K7", "e5", -1, true, "d4d2"},
        // A white knight two ranks down, beside the file. The recursive form
        // asks the pawn's pin by the direction of its step; the top level
        // whether the knight's square lies on the pin line.
        {"pinned on its diagonal the pawn may still step down-left: the knight stops the walk; the top level goes "
         "on, the knight being off the pin line",
         "6k1/8/4p3/8/2BN4/4P3/8/7K", "e6", -1, false, "", false, 1, "e3"},
        {"pinned on its rank the pawn cannot: the walk goes on to the pawn e3", "8/8/R3p2k/8/3N4/4P3/8/7K", "e6", -1,
         true, "e3"},
        {"the knight on d5 shields the pawn from the bishop: no pin, both stop", "6k1/8/4p3/3N4/2B5/4P3/8/7K", "e6",
         -1, false, ""},
        {"unpinned: a knight two ranks down stops both", "6k1/8/4p3/8/3N4/4P3/8/7K", "e6", -1, false, ""},
        // The white pawn e6 beside d7, with the black pawn e7 above it: each
        // form walks on from e6 under its own pin rule. The recursive form
        // stops at the knight and holds d7 by e6; the top level's copy passes
        // the knight to the pawn e3, and d7 is held by the pawn d6.
        {"the walk from the side pawn keeps its form's pin rule", "6k1/3pp3/3PP3/8/2BN4/4P3/8/7K", "d7", -1, true,
         "e6", false, 1, "d6"},
        // The knight g7, pinned against the white king by the bishop d4 and
        // shut in by its own pieces, attacks e6: the top level counts it, the
        // recursive form counts only unpinned attackers.
        {"a pinned boxed-in attacker of the side pawn", "4Q2K/3pp1N1/3PP3/5R1B/3b4/8/k7/8", "d7", -1, false, "",
         false, 1, "d6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.placement, 5);
        const ChainResult r = Walk(tp, c.pawn, c.rookTest, c.skipFirst);
        EXPECT_EQ(c.held, r.held);
        EXPECT_EQ(std::string(c.squares), r.squares);
        EXPECT_EQ(kNoSquare, r.rook);
        EXPECT_EQ(c.topHeld < 0 ? c.held : c.topHeld != 0, r.topHeld);
        EXPECT_EQ(std::string(c.topHeld < 0 ? c.squares : c.topSquares), r.topSquares);
    }
}

TEST(BlackPawnChainWalk, RookStopOnlyWhenAsked) {
    // Black has nothing but pawn moves once the rook stands on e1.
    TestPosition tp("7k/5K1p/7P/8/8/8/4p3/R7", 5);
    const ChainResult without = Walk(tp, "e2", -1);
    EXPECT_FALSE(without.held);
    const ChainResult with = Walk(tp, "e2", 0);
    EXPECT_TRUE(with.held);
    EXPECT_FALSE(without.topHeld);
    EXPECT_TRUE(with.topHeld);
    EXPECT_EQ(Sq("a1"), with.rook);
}

TEST(BlackPawnChainWalk, RookStopFailsWhenBlackCanCapture) {
    // After Re1 a black knight on g2 takes the rook.
    TestPosition tp("7k/5K1p/7P/8/8/8/4p1n1/R7", 5);
    EXPECT_FALSE(tp->DoesWhiteRookStopLeaveNoDefence(Sq("a1"), Sq("e1"), 0));
}

TEST(WhiteQuickMate, MoveThatMatesAtOnce) {
    TestPosition tp("k7/8/1K6/8/8/8/8/7R", 1);
    const TChessboard before = *tp;
    TChessMove move{};
    ASSERT_TRUE(tp->FindWhiteMoveForcingQuickMate(move));
    EXPECT_EQ("h1h8", MoveText(move));
    EXPECT_TRUE(Unchanged(before, *tp));
}

TEST(WhiteQuickMate, StalemateIsNoMate) {
    // Nb5 stalemates; king and knight have no mate in one.
    TestPosition tp("k7/2K5/8/8/3N4/8/8/8", 1);
    TChessMove move{};
    EXPECT_FALSE(tp->FindWhiteMoveForcingQuickMate(move));
}

// ---- White's defensive move tests ----

TEST(WhiteDefensiveMoves, MoveSafetyClasses) {
    struct Case {
        const char* name;
        const char* placement;
        const char* from;
        const char* to;
        int expected;
    } const cases[] = {
        {"castling", "4k3/8/8/8/8/8/8/4K2R", "e1", "g1", 255},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3", "e5", "d6", 255},
        {"king steps onto a guarded square", "4k3/8/8/8/8/8/3r4/4K3", "e1", "e2", 0},
        {"king steps onto a free square", "4k3/8/8/8/8/8/3r4/4K3", "e1", "f1", 1},
        {"king steps along the checking rook's rank", "4k3/8/8/8/8/8/8/r3K3", "e1", "f1", 0},
        {"pinned rook leaves the file", "4r1k1/8/8/8/8/8/4R3/4K3", "e2", "d2", 0},
        {"pinned rook moves along the file", "4r1k1/8/8/8/8/8/4R3/4K3", "e2", "e5", 1},
        {"pinned knight jumps", "6k1/8/8/8/7b/8/5N2/4K3", "f2", "e4", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.placement, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(c.expected, tp->ClassifyWhiteMoveSafety(Mv(c.from, c.to)));
        EXPECT_TRUE(Unchanged(before, *tp));
    }
}

TEST(WhiteDefensiveMoves, MovedPieceTakeable) {
    struct Case {
        const char* name;
        const char* placement;
        const char* from;
        const char* to;
        int expected;
    } const cases[] = {
        {"rook to a square nobody attacks, far from the king", "k7/8/8/8/8/8/8/R3K3", "a1", "d4", 0},
        {"rook to a square a black knight covers", "k7/8/8/8/8/4n3/8/R3K3", "a1", "d1", 1},
        {"knight next to the black king, unguarded", "8/8/8/8/2k5/8/8/1N2K3", "b1", "c3", 1},
        {"move off a diagonal uncovers the bishop on the king", "7k/8/1n6/8/3R4/8/1B6/4K3", "d4", "a4", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.placement, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(c.expected, tp->IsWhiteMovePieceTakeable(Mv(c.from, c.to)));
        EXPECT_TRUE(Unchanged(before, *tp));
    }
}

TEST(WhiteDefensiveMoves, MoveCoversSquare) {
    struct Case {
        const char* name;
        const char* placement;
        TChessMove move;
        const char* square;
        bool expected;
    } const cases[] = {
        {"promotion to a queen judged as a queen", "k7/1P6/8/8/8/8/8/4K3", Mv("b7", "b8", PK_QUEEN), "c7", true},
        {"promotion to a knight", "k7/1P6/8/8/8/8/8/4K3", Mv("b7", "b8", PK_KNIGHT), "c6", true},
        {"promotion to a knight does not cover c7", "k7/1P6/8/8/8/8/8/4K3", Mv("b7", "b8", PK_KNIGHT), "c7", false},
        {"pawn step covers diagonally ahead", "k7/8/8/8/8/8/3P4/4K3", Mv("d2", "d4"), "e5", true},
        {"moving away uncovers a rook", "k7/8/8/8/3N4/8/8/3RK3", Mv("d4", "f5"), "d7", true},
        {"piece leaving the square itself", "k7/8/8/8/3N4/8/8/4K3", Mv("d4", "f5"), "d4", true},
        {"rook along a free file", "k7/8/8/8/8/8/8/R3K3", Mv("a1", "c1"), "c6", true},
        {"rook line blocked", "k7/8/8/2p5/8/8/8/R3K3", Mv("a1", "c1"), "c6", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.placement, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(c.expected, tp->DoesWhiteMoveCoverSquare(c.move, Sq(c.square)));
        EXPECT_TRUE(Unchanged(before, *tp));
    }
}

TEST(WhiteDefensiveMoves, EvasionsGuardingSquares) {
    // The rook on e8 checks; the white rook on a8 takes it and then covers f8.
    TestPosition single("R3r1k1/8/8/8/8/8/8/4K3", 1);
    ASSERT_EQ(Sq("e8"), single->m_nWhiteChecker);
    const TChessboard before = *single;
    TChessMove moves[64];
    const uint8_t n = single->ListWhiteEvasionsGuardingSquares(0, 0, 5, 7, moves);
    EXPECT_TRUE(Unchanged(before, *single));
    bool capture = false;
    for (uint8_t i = 0; i < n; ++i) capture = capture || MoveText(moves[i]) == "a8e8";
    EXPECT_TRUE(capture);
    // With a bishop checking as well no capture of a checker is listed.
    TestPosition dbl("R3r1k1/8/8/8/1b6/8/8/4K3", 1);
    ASSERT_EQ(64, dbl->m_nWhiteChecker);
    const uint8_t nd = dbl->ListWhiteEvasionsGuardingSquares(0, 0, 5, 7, moves);
    for (uint8_t i = 0; i < nd; ++i) EXPECT_EQ(Sq("e1"), moves[i].m_nFrom) << MoveText(moves[i]);

    // A knight checks from d3; the rook on d8 takes it and keeps an eye on d5.
    TestPosition tp("3R4/7k/8/8/8/3n4/8/4K3", 1);
    ASSERT_EQ(Sq("d3"), tp->m_nWhiteChecker);
    const uint8_t nk = tp->ListWhiteEvasionsGuardingSquares(7, 7, 3, 4, moves);
    capture = false;
    for (uint8_t i = 0; i < nk; ++i) capture = capture || MoveText(moves[i]) == "d8d3";
    EXPECT_TRUE(capture);
}

TEST(WhiteDefensiveMoves, KingStepsTowardTheSecondSquare) {
    auto listed = [](TestPosition& tp, int8_t c, int8_t d) {
        TChessMove moves[64];
        const uint8_t n = tp->ListWhiteEvasionsGuardingSquares(0, 7, c, d, moves);
        std::string text;
        for (uint8_t i = 0; i < n; ++i) text += MoveText(moves[i]) + " ";
        return text;
    };
    // The bishop on b4 checks; after Ke2 Black has no check at all.
    TestPosition tp("4k3/8/8/8/1b6/8/8/4K3", 1);
    EXPECT_NE(std::string::npos, listed(tp, 4, 1).find("e1e2"));
    // Two steps from e3: the king goes to e2 or f2, not to d2 on the bishop's line.
    const std::string two = listed(tp, 4, 2);
    EXPECT_NE(std::string::npos, two.find("e1e2"));
    EXPECT_NE(std::string::npos, two.find("e1f2"));
    EXPECT_EQ(std::string::npos, two.find("e1d2"));

    // The knight on e5 stands on A and blocks the rook's file to e3: with A
    // emptied the rook covers e3, so no step toward it is listed.
    TestPosition blocked("4r2k/8/8/4N3/1b6/8/8/4K3", 1);
    TChessMove moves[64];
    const TChessboard before = *blocked;
    const uint8_t n = blocked->ListWhiteEvasionsGuardingSquares(4, 4, 4, 2, moves);
    EXPECT_TRUE(Unchanged(before, *blocked));
    for (uint8_t i = 0; i < n; ++i) EXPECT_NE(Sq("e1"), moves[i].m_nFrom) << MoveText(moves[i]);
    // With A elsewhere the knight keeps the file shut and both steps count.
    const std::string open = listed(blocked, 4, 2);
    EXPECT_NE(std::string::npos, open.find("e1e2"));
    EXPECT_NE(std::string::npos, open.find("e1f2"));
}

// ---- Escapes after a pass and white mobility ----

TEST(WhiteDefensiveMoves, BlackApproachMovesToUncoveredSquare) {
    // Target d5; the black rook on e6 steps next to it by Re5, Re4, Rd6 or Rc6.
    struct Case {
        const char* fen;
        const char* excluded;
        std::string expected;
    } cases[] = {
        {"7k/8/4r3/8/8/8/8/6K1", nullptr, "e6e5 e6e4 e6d6 e6c6"},
        {"7k/8/4r3/8/8/8/8/6K1", "e6", ""},
        {"7k/5B2/4r3/8/8/8/8/6K1", nullptr, ""},     // the rook's move opens the bishop's line
        {"7k/8/4r3/8/2K5/8/8/8", nullptr, ""},       // the white king guards d5
        {"7k/8/4rn2/8/2K5/8/8/8", nullptr, "e6e5 e6e4 e6d6 e6c6"}, // not while the knight covers d5 too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + (c.excluded ? c.excluded : ""));
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        TChessMove moves[kMaxMoves];
        const uint8_t n = tp->ListBlackApproachMovesToUncoveredSquare(
            int8_t(FileOf(Sq("d5"))), int8_t(RankOf(Sq("d5"))), moves, c.excluded ? Sq(c.excluded) : kNoSquare);
        std::string got;
        for (uint8_t i = 0; i < n; ++i) got += (i ? " " : "") + MoveText(moves[i]);
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(Unchanged(before, *tp));
    }
}

TEST(BlackEscapes, CapturesOnlyWithoutCapture) {
    TestPosition tp("k7/8/8/8/8/8/6r1/4K3", 4);
    EXPECT_FALSE(tp->HasBlackPieceReplyAvoidingMateInOne(Sq("g2"), true));
    EXPECT_TRUE(tp->HasBlackPieceReplyAvoidingMateInOne(Sq("g2"), false));
}

TEST(BlackEscapes, PawnPushIntoTwoGuards) {
    // The pawn on e5 pushes to e4: a white pawn on d3 and a knight on f2 cover it.
    TestPosition tp("k7/8/8/4p3/8/3P4/5N2/K7", 4);
    const TChessboard before = *tp;
    EXPECT_FALSE(tp->HasBlackPieceSafeReply(Sq("e5"), false));
    EXPECT_TRUE(Unchanged(before, *tp));
    // A black bishop on h7 guards e4: now the push is sound.
    TestPosition guarded("k7/7b/8/4p3/8/3P4/5N2/K7", 4);
    EXPECT_TRUE(guarded->HasBlackPieceSafeReply(Sq("e5"), false));
}

TEST(BlackEscapes, OnlyReplyIsTheExcludedOne) {
    // The black king on h8 has Kg8 only.
    TestPosition tp("7k/8/6KP/8/8/8/8/8", 2);
    TChessMove replies[8];
    const uint8_t n = tp->GenerateBlackPieceMoves(Sq("h8"), replies);
    ASSERT_EQ(1, tp->RemoveIllegalBlackMoves(replies, n)); // only Kg8
    const uint16_t only = uint16_t(replies[0].m_nFrom * 256 + replies[0].m_nTo);
    EXPECT_FALSE(tp->HasBlackReplyEscapingExcept(only));
    EXPECT_TRUE(tp->HasBlackReplyEscapingExcept(0));
    // Stalemated, Ka8 has no move at all: a draw is an escape, whichever
    // move is excluded; mated, it is none.
    TestPosition stalemate("k7/2Q5/1K6/8/8/8/8/8", 2);
    EXPECT_TRUE(stalemate->HasBlackReplyEscapingExcept(0xFFFF));
    EXPECT_TRUE(stalemate->HasBlackReplyEscapingExcept(uint16_t(Sq("a8") * 256 + Sq("b8"))));
    TestPosition mated("k7/1Q6/1K6/8/8/8/8/8", 2);
    EXPECT_FALSE(mated->HasBlackReplyEscapingExcept(0xFFFF));
}

TEST(WhiteMobilityAfterPass, BlackInCheckStillPasses) {
    // Black in check: both counts pass for Black and count the checking piece
    // at once, a checking pawn included; the king on e1 counts as well.
    const struct {
        const char* fen;
        const char* checker;
    } cases[] = {
        {"R5k1/8/8/8/8/8/8/4K3", "a8"},
        {"6k1/5P2/8/8/8/8/8/4K3", "f7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 4);
        ASSERT_EQ(Sq(c.checker), tp->m_nBlackChecker);
        const TChessboard before = *tp;
        TSquareList64 set;
        set.m_nCount = 0;
        EXPECT_EQ(2, tp->CountUsefulWhiteMoversAfterBlackPass(&set));
        EXPECT_TRUE(set.Contains(Sq(c.checker)));
        EXPECT_TRUE(set.Contains(Sq("e1")));
        EXPECT_EQ(2, tp->CountMobileWhitePiecesAfterBlackPass());
        EXPECT_TRUE(Unchanged(before, *tp));
    }
}

} // namespace
