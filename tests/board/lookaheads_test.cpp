// The look-aheads on the ply stack and the promotion tests of the reply
// ordering: hand positions with known answers, and the asked position must
// come back byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

template <typename R> R Unchanged(TChessboard& b, const std::function<R()>& test) {
    const TChessboard before = b;
    const R result = test();
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&b), sizeof(TChessboard)));
    return result;
}

struct BoolCase {
    const char* fen;
    int plies;
    bool expected;
};

TEST(Lookaheads, WhiteAvoidsBlackMateInOne) {
    const BoolCase cases[] = {
        // Only h-pawn moves, and Rg1 mates after each of them.
        {"6r1/8/8/8/8/p7/P1k4P/K7", 9, false},
        // The rook reaches the first rank and covers it.
        {"6r1/8/8/8/5R2/p7/P1k4P/K7", 9, true},
        // No legal white move at all.
        {"8/8/8/8/8/p7/P1k5/K7", 9, false},
        // Plenty of room for the white king.
        {"6r1/8/8/8/8/8/7P/K1k5", 9, true},
    };
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(Unchanged<bool>(*tp, [&] { return tp->HasWhiteMoveAvoidingBlackMateInOne(); }), c.expected);
    }
}

TEST(Lookaheads, WhiteAvoidsBlackMateInTwo) {
    const BoolCase cases[] = {
        {"6r1/8/8/8/8/p7/P1k4P/K7", 9, false},
        {"6r1/8/8/8/5R2/p7/P1k4P/K7", 9, true},
        // Too few plies for the mirrored probe: assumed avoided.
        {"6r1/8/8/8/8/p7/P1k4P/K7", 5, true},
        // In check from b7, e2-e4 is White's one move; d4xe3 en passant then
        // mates by the opened diagonal, and nothing else mates in two.
        {"k5r1/1b6/8/8/3p4/3P4/4P2P/7K", 9, false},
    };
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(Unchanged<bool>(*tp, [&] { return tp->HasWhiteMoveAvoidingBlackMateInTwo(); }), c.expected);
    }
}

TEST(Lookaheads, BlackForcesMaterialGain) {
    const struct {
        const char* fen;
        int plies, threshold;
        int expected;
        const char* firstReply; // nullptr: not checked
    } cases[] = {
        // The bishop takes the undefended rook (the queen keeps White's
        // mating material).
        {"1k6/8/1b6/8/3R4/7Q/8/7K", 1, 5, 1, "b6d4"},
        {"1k6/8/1b6/8/3R4/7Q/8/7K", 1, 6, 0, nullptr},
        // Taking White's last piece ends the line for Black at once.
        {"1k6/8/1b6/8/3R4/8/8/7K", 1, 6, 1, nullptr},
        // Stalemated Black counts as a success, mated Black as a failure.
        {"k7/8/1Q6/8/8/8/8/7K", 1, 5, 1, nullptr},
        {"k7/1Q6/2K5/8/8/8/8/8", 1, 5, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        TChessMove list[kMaxMoves];
        const uint16_t n = Unchanged<uint16_t>(*tp, [&] {
            return tp->CanBlackForceMaterialGain(uint8_t(c.plies), int16_t(c.threshold), 0, list);
        });
        EXPECT_EQ(n, c.expected);
        EXPECT_EQ(tp->CanBlackForceMaterialGain(uint8_t(c.plies), int16_t(c.threshold), 0, nullptr) != 0, c.expected != 0);
        if (c.firstReply && n > 0) {
            EXPECT_EQ(MoveText(list[0]), c.firstReply);
        }
    }
}

// A move's gain is the material it took: a pawn for en passant, whose pawn
// stands beside the arrival square, and nothing for the pass of one-colour
// play, which arrives on the black king's own square.
TEST(Lookaheads, BlackGainCountsWhatTheMoveTook) {
    const struct {
        const char* name;
        const char* fen;
        const char* lastFrom; // White's last move, nullptr none
        const char* lastTo;
        uint8_t restriction;
        int threshold;
        int expected;
    } cases[] = {
        {"en passant wins the pawn", "k7/8/8/8/3pP3/8/8/1R5K", "e2", "e4", 0, 1, 1},
        {"... and no more", "k7/8/8/8/3pP3/8/8/1R5K", "e2", "e4", 0, 2, 0},
        {"the pass takes nothing", "k7/8/8/8/8/8/8/1R5K", nullptr, nullptr, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 8);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        tp->m_nMoveRestriction = c.restriction;
        EXPECT_EQ(tp->CanBlackForceMaterialGain(1, int16_t(c.threshold), 0, nullptr), c.expected);
    }
}

TEST(Lookaheads, WhiteKeepsBlackKingOnEdge) {
    const BoolCase cases[] = {
        // The pawn move keeps the king's guard of g3, g4 and g5.
        {"8/8/8/8/5K1k/8/P7/8", 9, true},
        // Every king move gives up one of them.
        {"8/8/8/8/5K1k/8/8/8", 9, false},
    };
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(Unchanged<bool>(*tp, [&] { return tp->CanWhiteKeepBlackKingOnEdge(); }), c.expected);
    }
}

TEST(Lookaheads, BlackSavesAttackedKnight) {
    TestPosition tp("7k/8/8/3n4/4P3/8/8/7K", 8);
    EXPECT_TRUE(Unchanged<bool>(*tp, [&] { return tp->CanBlackSavePieceOnSquare(3, 4); }));
}

TEST(PromotionReplyTests, BlackPromotionOnFile) {
    const struct {
        const char* fen;
        int file, mode, expected;
        bool marked = false; // the b2 pawn carries the set-up's blocked mark
    } cases[] = {
        // Nothing to analyse on the file.
        {"4k3/8/8/8/8/8/8/4K3", 3, 0, 1},
        // The b2 pawn can neither push nor take.
        {"4k3/8/8/8/8/8/1p6/1n2K3", 1, 1, 1},
        // Nothing stops the push.
        {"4k3/8/8/8/8/8/1p6/4K3", 1, 1, 0},
        // A marked pawn does not advance: no way to promote.
        {"4k3/8/8/8/8/8/1p6/4K3", 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 9);
        if (c.marked) tp->m_aSquares[Sq("b2")] = uint8_t(BP | MARK);
        EXPECT_EQ(Unchanged<uint8_t>(*tp, [&] { return tp->AnalyseBlackPromotionOnFile(int8_t(c.file), c.mode); }),
                  c.expected);
    }
}

TEST(PromotionReplyTests, KingOrPawnNearFile) {
    const struct {
        const char* fen;
        int file, ranks;
        bool expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3", 3, 1, true},  // the king on e1 next to the d-file
        {"4k3/8/8/8/8/8/8/4K3", 2, 1, false}, // e1 is two files away
        {"4k3/8/8/8/8/p7/8/6K1", 1, 3, true}, // a black pawn on a3
        {"4k3/8/8/8/8/p7/8/6K1", 1, 2, false},
        {"4k3/8/8/8/8/8/8/N3K3", 0, 1, false}, // a knight does not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 9);
        EXPECT_EQ(tp->IsKingOrPawnNearFileBelowRank(int8_t(c.file), int8_t(c.ranks)), c.expected);
    }
}

TEST(PromotionReplyTests, BlackPawnRuns) {
    // Black to move: an unpinned a2 pawn pushes even onto a guarded a1.
    TestPosition toMove("4k3/8/8/8/8/8/p7/2R1K3", 8);
    EXPECT_TRUE(Unchanged<bool>(*toMove, [&] { return toMove->CanBlackPawnAdvanceToPromotion(); }));
    // Pinned along the 2nd rank: no push.
    TestPosition pinned("7K/8/8/8/8/8/R1p2k2/8", 8);
    EXPECT_FALSE(pinned->CanBlackPawnAdvanceToPromotion());
    // Promoting by capture needs White in check.
    TestPosition quiet("4k3/8/8/8/8/8/3p4/7K", 9);
    EXPECT_FALSE(quiet->CanBlackPawnPromoteByCapture(Sq("d2")));
    // The queen's check from d4 lines up with d1, the white king far away:
    // the pawn promotes on d1. A pawn the set-up marked blocked (0xA2) may
    // not push, and it has nothing to take.
    TestPosition check("7K/8/8/8/3q4/8/3p4/k7", 9);
    check.SetLastMove("d8", "d4");
    EXPECT_TRUE(check->CanBlackPawnPromoteByCapture(Sq("d2")));
    check->m_aSquares[Sq("d2")] = uint8_t(BP | MARK);
    EXPECT_FALSE(check->CanBlackPawnPromoteByCapture(Sq("d2")));
    // An empty list holds no running pawn.
    TSquareList empty{};
    EXPECT_FALSE(quiet->HasListedBlackPawnFreeRun(empty));
}

// The king-attack search runs the material-gain search of the heuristics.
TEST(Lookaheads, WhiteWinsMaterialWithFilter) {
    const struct {
        const char* fen;
        int plies;
        bool expected;
    } cases[] = {
        // The rook takes the undefended rook.
        {"7k/8/8/3r4/8/8/8/3R3K", 1, true},
        // A defended pawn is one unit only.
        {"7k/8/4p3/3p4/8/8/8/3R3K", 1, false},
        // The knight is won, but the rook falls at once in return.
        {"7k/8/8/q2n4/8/8/8/3R3K", 1, false},
        // The fork needs the second white move (the rook keeps White's
        // mating material).
        {"r3k3/8/8/3N4/8/8/7R/7K", 1, false},
        {"r3k3/8/8/3N4/8/8/7R/7K", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 9);
        tp.m_pContext->m_pfnSubSearchFilter = [](TChessboard&) { return true; };
        EXPECT_EQ(Unchanged<bool>(*tp, [&] { return tp->CanWhiteForceMaterialGain(uint8_t(c.plies), 0); }),
                  c.expected);
    }
}

TEST(Lookaheads, FilterDecidesTheMaterialSuccess) {
    TestPosition tp("7k/8/8/3r4/8/8/8/3R3K", 9);
    tp.m_pContext->m_pfnSubSearchFilter = [](TChessboard&) { return false; };
    EXPECT_FALSE(tp->CanWhiteForceMaterialGain(3, 0));
}

TEST(Lookaheads, WhiteWinsMaterialWithKingAttack) {
    const struct {
        const char* fen;
        int plies;
        bool expected;
    } cases[] = {
        // Nxa5 wins Black's last officer while queen, rook and bishop bear on
        // the king's zone.
        {"7k/8/4Q3/n7/2N5/8/2B5/1K4R1", 9, true},
        {"7k/8/4Q3/n7/2N5/8/2B5/1K4R1", 5, true},
        // Too few plies: no search.
        {"7k/8/4Q3/n7/2N5/8/2B5/1K4R1", 4, false},
        // The rook far away: the knight is won with one officer at the king.
        {"7k/8/4Q3/n7/2N5/8/8/RK6", 9, false},
        // Without the bishop two officers bear on the zone, but Qh6 mates.
        {"7k/8/4Q3/n7/2N5/8/8/1K4R1", 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        bool (*const sentinel)(TChessboard&) = [](TChessboard&) { return true; };
        tp.m_pContext->m_pfnSubSearchFilter = sentinel;
        EXPECT_EQ(Unchanged<bool>(*tp, [&] { return tp->CanWhiteWinMaterialWithKingAttack(); }), c.expected);
        EXPECT_EQ(tp.m_pContext->m_pfnSubSearchFilter, sentinel);
    }
    EXPECT_TRUE(brute_force::MatesWithin("7k/8/4Q3/n7/2N5/8/8/1K4R1", 1));
}

TEST(Lookaheads, BlackKingOverwhelmed) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"7k/8/4Q3/8/8/8/2B5/1K4R1", true},
        {"7k/8/4Q3/8/8/8/8/1K4R1", false},   // two attackers only
        {"7k/8/4Q3/n7/8/8/2B5/1K4R1", false}, // the knight can move
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        EXPECT_EQ(Unchanged<bool>(*tp, [&] { return TChessboard::IsBlackKingOverwhelmed(*tp); }), c.expected);
    }
}

TEST(Lookaheads, QueenMoveForcesZugzwangTriangle) {
    const struct {
        const char* fen;
        int plies;
        const char* from;
        const char* to;
        bool expected;
        const char* mateAfter; // the kept reply's position, checked by the naive solver
        int mateMoves;
    } cases[] = {
        // After Qb1 Kg8 Qb8 mates.
        {"7k/8/6K1/8/8/8/8/Q7", 5, "a1", "b1", true, "6k1/8/6K1/8/8/8/8/1Q6", 1},
        // Qa2 leaves Black no reply at all.
        {"7k/8/6K1/8/8/8/8/Q7", 5, "a1", "a2", true, nullptr, 0},
        // The lone queen far from the black king has no mate in two.
        {"7k/8/8/8/8/8/8/K2Q4", 5, "d1", "d2", false, nullptr, 0},
        // The queen is pinned along the file: the move is refused.
        {"4r2k/8/8/8/8/8/4Q3/4K3", 5, "e2", "d3", false, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        const TChessMove move = Mv(c.from, c.to);
        EXPECT_EQ(Unchanged<bool>(*tp, [&] { return tp->DoesQueenMoveForceZugzwangTriangle(move); }), c.expected);
        if (c.mateAfter) {
            EXPECT_EQ(brute_force::MatesWithin(c.mateAfter, c.mateMoves), c.expected);
        }
    }
    // None of Black's replies to Qd2 above allows a mate in two.
    for (const char* after : {"6k1/8/8/8/8/8/3Q4/K7", "8/6k1/8/8/8/8/3Q4/K7", "8/7k/8/8/8/8/3Q4/K7"}) {
        EXPECT_FALSE(brute_force::MatesWithin(after, 2)) << after;
    }
}

} // namespace
