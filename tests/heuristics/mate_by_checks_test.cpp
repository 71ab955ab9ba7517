// Mate by checks and the promotion-square and untakeable-move services:
// hand positions with known answers; the asked position comes back unchanged.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

TEST(MateByChecks, HandPositions) {
    const struct {
        const char* fen;
        int plies;
        bool expected;
    } cases[] = {
        // Back-rank mate Ra8#.
        {"6k1/5ppp/8/8/8/8/8/R5K1", 1, true},
        // The f-pawn gives the king a flight: no mate in one.
        {"6k1/5p1p/8/8/8/8/8/R5K1", 1, false},
        // Ra8# with the king on g6 holding the 7th rank.
        {"6k1/8/6K1/8/8/8/8/R7", 1, true},
        // c8=Q# (the king on b6 holds a7 and b7).
        {"k7/2P5/1K6/8/8/8/8/8", 1, true},
        // The a-file knight steps off the edge file shared with the black
        // king and uncovers the rook: mate.
        {"kr6/1p6/8/N7/8/8/8/R6K", 1, true},
        // Lone rook, black king in the middle with free cells: rejected.
        {"8/8/8/3k4/8/8/8/R3K3", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasWhiteMateByChecks(), c.expected);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

TEST(WhitePromotionSquare, GainAndPossibility) {
    const struct {
        const char* fen;
        const char* pawn;
        const char* target;
        int possible, gain;
    } cases[] = {
        // Nobody can take on a8: the full gain.
        {"8/P7/8/8/8/8/8/k6K", "a7", "a8", 1, 8},
        // The rook on h8 takes the new queen and nothing takes back.
        {"7r/P7/8/8/8/8/6K1/k7", "a7", "a8", 0, 0},
        // A lone taker that White takes back: its value less the pawn.
        {"7r/P7/8/8/7k/8/R5K1/8", "a7", "a8", 1, 4},
        {"7r/P7/1N6/8/7k/8/6K1/8", "a7", "a8", 1, 4},
        // The black king next to a8 takes an unguarded queen; a guarded one stays.
        {"8/Pk6/8/8/8/8/6K1/8", "a7", "a8", 0, 0},
        {"8/Pk6/8/8/8/8/R5K1/8", "a7", "a8", 1, 8},
        // King and rook both take: the cheapest defender against the cheapest taker.
        {"7r/Pk6/8/8/8/8/R5K1/8", "a7", "a8", 0, 0},
        {"7r/Pk6/1N6/8/8/8/6K1/8", "a7", "a8", 1, 1},
        // The pawn is pinned on the long diagonal.
        {"7K/6P1/8/8/8/2b5/8/k7", "g7", "g8", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        uint8_t out[2] = {9, 9};
        const uint8_t p = Sq(c.pawn), t = Sq(c.target);
        tp->EvaluateWhitePromotionExchange(out, int8_t(FileOf(p)), int8_t(RankOf(p)), int8_t(FileOf(t)),
                                           int8_t(RankOf(t)));
        EXPECT_EQ(out[0], c.possible);
        if (c.possible) {
            EXPECT_EQ(out[1], c.gain);
        }
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

TEST(WhiteSafeMovesOntoPromotionSquare, HandPositions) {
    const struct {
        const char* fen;
        int file;
        bool any, guarding;
    } cases[] = {
        // The king alone steps out safely, but never next to d1.
        {"7K/8/8/8/8/8/8/k7", 3, true, false},
        // Rd2 guards d1 where Black cannot take the rook.
        {"7K/8/8/8/8/8/7R/k7", 3, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->HasWhiteSafeMoveExceptPiece(uint8_t(c.file)), c.any);
        EXPECT_EQ(tp->CanWhiteControlPromotionSquareSafely(int8_t(c.file)), c.guarding);
    }
}

TEST(MateByChecks, DepthEvasionsAndTheKeptMove) {
    const struct {
        const char* fen;
        int plies;
        bool expected;
        const char* kept; // FindWhiteMateByChecks' move, or null
    } cases[] = {
        // Ra7+ drives the king to the 8th rank, Rb8 mates: two moves by
        // checks, found only with three plies.
        {"8/7k/1R6/8/8/8/8/R1K5", 3, true, "a1a7"},
        {"8/7k/1R6/8/8/8/8/R1K5", 1, false, nullptr},
        // The promotion mates: the queen is offered first.
        {"k7/2P5/1K6/8/8/8/8/8", 1, true, "c7c8q"},
        // White in check: Rxe2 answers and does not check, Kd1/Kf1 neither.
        {"7k/8/8/8/8/8/4r3/R3K3", 3, false, nullptr},
        // White in check: the only evasion that checks mates (Rxa8#).
        {"r6k/6pp/8/8/8/8/8/R3K3", 3, true, "a1a8"},
        // Nf7 smothers the king, but the f6 bishop pins the knight to a1.
        {"6rk/6pp/8/4N3/8/8/8/K7", 1, true, "e5f7"},
        {"6rk/6pp/5b2/4N3/8/8/8/K7", 1, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasWhiteMateByChecks(), c.expected);
        const TChessMove sentinel{63, 62, 0, 0};
        tp.m_pContext->m_foundMateMove = sentinel;
        EXPECT_EQ(tp->FindWhiteMateByChecks(), c.expected);
        const TChessMove kept = tp.m_pContext->m_foundMateMove;
        if (c.kept) {
            EXPECT_EQ(MoveText(kept), c.kept);
        } else {
            EXPECT_TRUE(kept.m_nFrom == 63 && kept.m_nTo == 62) << "a false answer keeps the field";
        }
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

} // namespace

// The fast mate-in-two test by checks judges each shape of check by its own
// probe: promotions and discovered checks may mate on the next move, a
// direct check must mate at once.
TEST(MateInTwoByChecks, EachShapeByItsProbe) {
    const struct {
        const char* fen;
        int plies;
        bool expected;
    } cases[] = {
        // The c7 pawn promotes: c8=Q or c8=R is no mate at once, but mates next move.
        {"k7/2P5/2K5/8/8/8/8/8", 3, true},
        // The e5 rook uncovers the b2 bishop: Re8+ Kh7 Rh8#.
        {"7k/4K3/8/4R3/8/8/1B6/8", 3, true},
        {"7k/4K3/8/4R3/8/8/1B6/8", 1, false},
        // Re8+ Kh7 Rh8# again, but the f6 king shuts the bishop's line:
        // the rook's check is direct and does not mate at once.
        {"7k/8/5K2/4R3/8/8/1B6/8", 3, false},
        // Kings alone: nothing to try.
        {"8/8/8/3k4/8/8/8/4K3", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasMateInTwoByChecks(), c.expected);
        EXPECT_TRUE(SameBytes(before, *tp));
        if (c.expected) {
            EXPECT_TRUE(brute_force::MatesWithin(c.fen, (c.plies + 1) / 2));
        }
    }
    // The direct check that mates only next move is a real mate in two.
    EXPECT_TRUE(brute_force::MatesWithin("7k/8/5K2/4R3/8/8/1B6/8", 2));
}

// En passant that uncovers the a5 rook on the black king's rank: exd6
// mates at once (g4 and h4 held by the king, g6 by the knight, h6 by the
// bishop). Taking on d5 with the rook opens nothing: the e5 pawn still stands.
TEST(MateInTwoByChecks, EnPassantOpeningTheRank) {
    const char* const fen = "5B1N/8/8/R2pP2k/8/6K1/8/8";
    TestPosition tp(fen, 3);
    tp.SetLastMove("d7", "d5");
    const TChessboard before = *tp;
    EXPECT_TRUE(tp->IsWhiteMoveMate(4, 4, 3, 5));
    EXPECT_TRUE(tp->HasMateInTwoByChecks());
    EXPECT_TRUE(SameBytes(before, *tp));
    // Without the double step there is no en passant and no mate.
    TestPosition plain(fen, 3);
    EXPECT_FALSE(plain->HasMateInTwoByChecks());
}
