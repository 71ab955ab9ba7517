// Small services of the sea-snake generator and reply tests: the pawn that
// takes on a square, Black's checks, a black piece's approach, the king's
// safe path and the short mates that settle a reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "heuristics/sea_snake.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

TEST(FindWhitePawnCapturingOnSquare, OnePawnTwoPawnsPinnedPawn) {
    struct Case {
        const char* what;
        const char* fen;
        const char* square;
        int expected; // square index, 64 two pawns, 255 none
    };
    const Case cases[] = {
        {"one pawn below on the left", "k7/8/8/8/8/2P5/8/K7", "d4", Sq("c3")},
        {"two pawns take", "k7/8/8/8/8/2P1P3/8/K7", "d4", 64},
        {"the e-pawn is pinned on its file", "k3r3/8/8/8/8/2P1P3/8/4K3", "d4", Sq("c3")},
        {"a pawn beside the square does not take it", "k7/8/8/8/2PP4/8/8/K7", "d4", 255},
        {"no pawn takes on the second rank", "k7/8/8/8/8/8/P7/K7", "b2", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 9);
        EXPECT_EQ(p->FindWhitePawnCapturingOnSquare(int8_t(FileOf(Sq(c.square))), int8_t(RankOf(Sq(c.square)))),
                  c.expected);
    }
}

TEST(HasBlackCheckingMove, QuietAndInCheck) {
    struct Case {
        const char* what;
        const char* fen;
        bool expected;
    };
    const Case cases[] = {
        {"rook reaches the king's rank and file", "k7/8/8/8/8/8/1r6/4K3", true},
        {"no black piece bears on the king", "k7/p7/8/8/8/8/8/4K3", false},
        {"the rook that would check is pinned", "k7/8/8/r6K/8/8/8/R7", false},
        // In check only the answers to the check count.
        {"checks exist but no answer to the check gives one", "k3Q3/8/8/8/8/8/1r6/4K3", false},
        {"the interposing bishop checks", "k6Q/7b/8/8/8/8/K7/8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 10);
        EXPECT_EQ(p->HasBlackCheckingMove(), c.expected);
    }
}

TEST(GenerateBlackPieceMovesApproachingSquare, BetweenAndBesideTheTarget) {
    TestPosition p("k7/8/8/8/8/8/8/2b4K", 10);
    TChessMove moves[kMaxMoves];
    const uint8_t n = p->GenerateBlackPieceMovesApproachingSquare(Sq("c1"), Sq("h6"), moves);
    std::set<uint8_t> to;
    for (uint8_t i = 0; i < n; ++i) to.insert(moves[i].m_nTo);
    EXPECT_EQ(to, (std::set<uint8_t>{Sq("d2"), Sq("e3"), Sq("f4"), Sq("g5")}));
    // Beside a target off its lines: only the squares next to it.
    const uint8_t m = p->GenerateBlackPieceMovesApproachingSquare(Sq("c1"), Sq("a4"), moves);
    ASSERT_EQ(m, 1);
    EXPECT_EQ(moves[0].m_nTo, Sq("a3"));
    EXPECT_EQ(p->GenerateBlackPieceMovesApproachingSquare(Sq("h1"), Sq("a4"), moves), 0); // not a black piece
}

TEST(FindKingPathOverSafeSquares, AroundAttackedSquares) {
    auto distance = [](const char* fen, const char* from, const char* to, const uint8_t* barred) {
        TestPosition p(fen, 9);
        uint8_t path[64], cache[64];
        std::fill(std::begin(cache), std::end(cache), uint8_t(255));
        path[0] = Sq(from);
        if (!p->FindKingPathOverSafeSquares(1, path, Sq(from), Sq(to), cache, barred)) return -1;
        for (int i = 0; i < 64; ++i)
            if (path[i] == Sq(to)) return i;
        return -2;
    };
    EXPECT_EQ(distance("k7/8/8/8/8/8/8/K7", "a1", "c1", nullptr), 2);
    // The rook shuts the b-file: no way across.
    EXPECT_EQ(distance("kr6/8/8/8/8/8/8/K7", "a1", "c1", nullptr), -1);
    // A barred square forces a detour.
    uint8_t barred[64] = {};
    barred[Sq("b1")] = barred[Sq("b2")] = 1;
    EXPECT_EQ(distance("k7/8/8/8/8/8/8/K7", "a1", "c1", barred), 4);
}

// The sea-snake reply test's two mate questions, with no tracked piece: a
// mate within the bound and the plies left answers true, checked against the
// naive solver; the check test answers a mating check.
TEST(SeaSnakeReplyMateTests, AgreeWithNaiveSolver) {
    struct Case {
        const char* fen;
        int plies;
        int bound;
    };
    const Case cases[] = {
        {"7k/8/6K1/8/8/8/8/R7", 9, 9},  // mate in one
        {"7k/8/5K2/8/8/8/8/R7", 9, 9},  // mate in two
        {"7k/8/5K2/8/8/8/8/R7", 9, 1},  // beyond the bound
        {"7k/8/5K2/8/8/8/8/R7", 1, 9},  // beyond the plies left
        {"k7/8/8/8/8/8/8/K6R", 5, 9},   // no short mate
        {"6k1/5ppp/8/8/8/8/8/K3R3", 5, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies) + " bound " + std::to_string(c.bound));
        TestPosition p(c.fen, c.plies);
        const int room = std::min(c.plies, c.bound);
        const int moves = std::min(3, (room + 1) / 2);
        EXPECT_EQ(p->FindMateWithExtensions(uint16_t(c.bound), kNoSquare, kNoSquare),
                  brute_force::MatesWithin(c.fen, moves));
        EXPECT_EQ(p->HasMateOrSingleEscapeCheck(kNoSquare, kNoSquare), brute_force::MatesWithin(c.fen, 1));
    }
}

// A move is named only for a real mate in four, and then it is a key: both
// checked against the naive solver. White's quick answer is a mate in one or
// two within the plies left.
TEST(FindMoveLeavingOnlyMateInThree, AgreesWithNaiveSolver) {
    const char* fens[] = {
        "7k/8/5K2/8/8/8/8/R7",  // mate in two
        "7k/8/8/4K3/8/8/8/R7",  // the king walks in first
        "8/8/8/8/4k3/8/8/R5K1", // too far for four moves
        "6k1/5ppp/8/8/8/8/8/K3R3",
        "k7/8/8/8/8/8/6Q1/K7",
    };
    int mates = 0;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TestPosition p(fen, 7);
        const bool found = p->FindMoveLeavingOnlyMateInThree();
        ASSERT_EQ(found, brute_force::MatesWithin(fen, 4));
        if (!found) continue;
        ++mates;
        const std::vector<std::string> keys = brute_force::FindKeys(fen, 4);
        EXPECT_NE(std::find(keys.begin(), keys.end(), MoveText(p.m_pContext->m_foundMateMove)), keys.end())
            << MoveText(p.m_pContext->m_foundMateMove);
    }
    EXPECT_GT(mates, 0);
    EXPECT_LT(mates, int(std::size(fens)));
}

TEST(HasWhiteQuickAnswer, MateInOneOrTwoWithinThePliesLeft) {
    struct Case {
        const char* fen;
        int plies;
    };
    const Case cases[] = {
        {"7k/8/6K1/8/8/8/8/R7", 1}, {"7k/8/5K2/8/8/8/8/R7", 3}, {"7k/8/5K2/8/8/8/8/R7", 1},
        {"7k/8/8/4K3/8/8/8/R7", 5}, {"6k1/5ppp/8/8/8/8/8/K3R3", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        TestPosition p(c.fen, c.plies);
        EXPECT_EQ(p->HasWhiteQuickAnswer(), brute_force::MatesWithin(c.fen, std::min(2, (c.plies + 1) / 2)));
    }
}

// The replacement table's square test: any square the king could walk to,
// judged with the king off its own square.
TEST(IsSeaSnakeKingSquareUsable, AnySquareNotJustTheNextStep) {
    struct Case {
        const char* what;
        const char* fen;
        const char* square;
        bool expected;
    };
    const Case cases[] = {
        {"far free square", "k7/8/8/8/8/8/8/K7", "e4", true},
        {"the king's own square", "k7/8/8/8/8/8/8/K7", "a1", true},
        {"covered by the rook", "k3r3/8/8/8/8/8/8/K7", "e4", false},
        {"a white piece stands there", "k7/8/8/8/4N3/8/8/K7", "e4", false},
        {"behind the king on the checking line", "k7/8/8/8/8/8/8/r2K4", "e1", false},
        {"a black piece there that nothing guards", "k7/8/8/8/4n3/8/8/K7", "e4", true},
        {"a guarded black piece", "k7/8/8/5p2/4n3/8/8/K7", "e4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 9);
        const TSeaSnakeParameters none = TSeaSnakeParameters::Fresh();
        EXPECT_EQ(p->IsSeaSnakeKingSquareUsable(int8_t(FileOf(Sq(c.square))), int8_t(RankOf(Sq(c.square))), none,
                                                nullptr, 0),
                  c.expected);
    }
}

// The white pawn's path up its file after the black pawn in front of it has
// taken on the square.
TEST(IsPawnPathContested, PathAfterTheBlackPawnLeaves) {
    struct Case {
        const char* what;
        const char* fen;
        const char* pawn;
        const char* square;
        bool frozenRook; // the rook on the 8th rank counts as frozen
        bool expected;
    };
    const Case cases[] = {
        {"open file once the pawn takes", "k7/8/8/3p4/3P4/8/8/K7", "d4", "c4", false, false},
        {"a black piece further up", "k2b4/8/8/3p4/3P4/8/8/K7", "d4", "c4", false, true},
        {"a rook covers the file", "k7/7r/8/3p4/3P4/8/8/K7", "d4", "e4", false, true},
        {"the rook is frozen", "k7/7r/8/3p4/3P4/8/8/K7", "d4", "e4", true, false},
        {"the rook covers the square the pawn leaves", "k7/8/8/3p3r/3P4/8/8/K7", "d4", "c4", false, true},
        {"the pawn in front does not take there", "k7/8/8/3p4/3P4/8/8/K7", "d4", "d3", false, true},
        {"two squares below the black pawn", "k7/8/8/3p4/8/3P4/8/K7", "d3", "c4", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 9);
        if (c.frozenRook) p.m_pContext->m_aSeaSnakeIgnoredBlackPieces.Insert(Sq("h7"));
        EXPECT_EQ(p->IsPawnPathContested(int8_t(FileOf(Sq(c.pawn))), int8_t(RankOf(Sq(c.pawn))), Sq(c.square)),
                  c.expected);
    }
}
