/*
 * Plays one black move on a small endgame position and checks the byte that MakeBlackMove returns:
 * 255 when the move is refuted, 1 when it stands. PlayBlack builds the child on the board stack of
 * the position's context, so the parent keeps its state and can be compared with the child. Plain
 * tables go through ExpectVerdicts, while tests that also read flags or fields of the child run
 * their own loops. Three tables ask the pawn and bishop predicates directly, without a move. State
 * flags set on the parent before the move decide which verdicts are reached.
 */
#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// The child goes into the stack slot numbered by the parent's plies left: with 4 left it is slot
// 4, and the board there has 3 left once the move is made. The pointer handed back points into
// that stack, so it is good only while the TestPosition lives and until the slot is written again.
uint8_t PlayBlack(const TChessboard& parent, TChessMove move, TChessboard** pChild = nullptr) {
    TChessboard* child = &parent.m_pContext->m_aBoardStack[parent.m_shPliesLeft];
    *child = parent;
    // The copy above also brought over the parent's own link, so without this line the child would
    // point to its grandparent. It must follow the copy and come before the move.
    child->m_pParent = &parent;
    // Set before the move, so the caller has the board even when the verdict is 255.
    if (pChild) *pChild = child;
    return child->MakeBlackMove(move, false);
}

struct VerdictCase {
    const char* fen;
    const char* from;
    const char* to;
    uint8_t expected;
    const char* why;
};

// Black to move with `plies` left; the material-change bit is set beforehand
// so that the verdicts run after any move.
void ExpectVerdicts(const VerdictCase* cases, size_t count, int plies = 4, uint16_t extraFlags = 0) {
    for (size_t i = 0; i < count; ++i) {
        const VerdictCase& c = cases[i];
        // A fresh position for each row keeps flags and stack slots of one row out of the next.
        TestPosition tp(c.fen, plies);
        // Set on the parent because PlayBlack copies the flags to the child along with the board.
        tp->m_shStateFlags |= STF_MATERIAL_EXAMINED | extraFlags;
        EXPECT_EQ(PlayBlack(*tp, Mv(c.from, c.to)), c.expected) << c.fen << " " << c.from << c.to << ": " << c.why;
    }
}

} // namespace

TEST(EndingVerdicts, TwoKnightsAgainstBareKingDependOnEdgeAndRecentCapture) {
    TChessboard* child;
    // The king takes White's last pawn on the edge: the capture keeps hope alive.
    TestPosition capture("6k1/7P/8/8/8/2NN4/8/1K6", 4);
    ASSERT_EQ(PlayBlack(*capture, Mv("g8", "h7"), &child), 1);
    EXPECT_TRUE(child->m_shStateFlags & STF_MATERIAL_EXAMINED);

    // Here f4 is an inner square, so the capture that saves the edge case above does not help.
    TestPosition centre("8/8/8/4k3/5P2/8/8/NN5K", 4);
    EXPECT_EQ(PlayBlack(*centre, Mv("e5", "f4")), 255) << "off the edge even right after a capture";

    // A quiet king move to the edge; White's last move decides.
    const struct {
        uint8_t takenByWhite;
        uint8_t expected;
    } quiet[] = {{0, 255}, {BP, 1}};
    for (const auto& q : quiet) {
        TestPosition tp("7k/8/8/8/8/2NN4/8/1K6", 4);
        // Both rows share one board and differ only in what the knight took on c3: nothing gives
        // 255, a pawn gives 1.
        tp.SetLastMove("b5", "c3", q.takenByWhite);
        // The king move to g8 takes nothing, so the bit has to be set by hand for the verdict to
        // run.
        tp->m_shStateFlags |= STF_MATERIAL_EXAMINED;
        EXPECT_EQ(PlayBlack(*tp, Mv("h8", "g8"), &child), q.expected);
        if (q.expected == 1) {
            EXPECT_TRUE(child->m_shStateFlags & STF_MATERIAL_EXAMINED);
        }
    }
}

// The mate needs g6: with the black piece on a1, Ng6 mates the king on h8, while from g1 it guards
// g6 up the file. In the last two rows the black piece also covers g6, the bishop from c2 through
// d3, e4 and f5, so their 1 comes from skipping the test and not from a mate.
TEST(EndingVerdicts, TwoKnightsAgainstHeavyPieces) {
    const VerdictCase cases[] = {
        {"7k/5K2/5N2/4N3/8/8/8/1q6", "b1", "a1", 1, "Ng6 mates at once"},
        {"7k/5K2/5N2/4N3/8/8/8/1q6", "b1", "g1", 255, "the queen guards g6"},
        {"8/8/8/3k4/8/8/8/q1NN3K", "d5", "e5", 255, "a queen and a king off the edge"},
        {"7k/5K2/5N2/4N3/8/8/8/1r6", "b1", "a1", 1, "mate in one is a mate in two"},
        {"7k/5K2/5N2/4N3/8/8/8/1r6", "b1", "g1", 255, "the rook guards g6"},
        {"7k/5K2/5N2/4N3/8/8/8/1b6", "b1", "c2", 1, "a minor black piece: no test"},
        {"7k/5K2/5N2/4N3/8/7p/8/1q6", "b1", "g1", 1, "black pawns: no test"},
    };
    ExpectVerdicts(cases, std::size(cases));
}

TEST(EndingVerdicts, MateInTwoProbeRunsOnCappedCopyWithMorePlies) {
    for (int plies : {4, 6, 8}) {
        TestPosition tp("7k/5K2/5N2/4N3/8/8/8/1r6", plies);
        tp->m_shStateFlags |= STF_MATERIAL_EXAMINED;
        TChessboard* child;
        ASSERT_EQ(PlayBlack(*tp, Mv("b1", "a1"), &child), 1) << plies;
        // The cap to three plies may touch the copy only; the child must come out as the move left
        // it.
        EXPECT_EQ(child->m_shPliesLeft, plies - 1);
        EXPECT_EQ(child->m_pParent, &*tp);
        EXPECT_EQ(child->m_aSquares[Sq("a1")], BR);
        // With 4 plies the child already has three left, so there is no copy to look at.
        if (plies > 4) {
            // With 6 plies the child is in slot 6 and has 5 left, which makes slot 5 the place of
            // the copy.
            const TChessboard& copy = tp.m_pContext->m_aBoardStack[plies - 1];
            EXPECT_EQ(copy.m_shPliesLeft, 3);
            // The copy hangs under the same parent as the child, not under the child itself.
            EXPECT_EQ(copy.m_pParent, &*tp);
            EXPECT_EQ(copy.m_aSquares[Sq("a1")], BR);
        }
    }
}

// Neighbours are counted from the square where the king lands: going from f8 to g8 brings the pawn
// on h7 next to it.
TEST(EndingVerdicts, LoneMinorPieces) {
    const VerdictCase cases[] = {
        {"6k1/6p1/8/8/8/8/8/KB6", "g8", "h8", 1, "bishop: corner with one neighbour"},
        {"5k2/7p/8/8/8/8/8/KB6", "f8", "g8", 1, "bishop: g8 with one neighbour"},
        {"4k3/6p1/8/8/8/8/8/KB6", "e8", "f8", 255, "bishop: f8 with one neighbour"},
        {"4k3/8/8/8/8/8/8/KB6", "e8", "d8", 255, "bishop: no neighbour"},
        {"4k3/3pp3/8/8/8/8/8/KB6", "e8", "d8", 1, "bishop: two neighbours"},
        {"4k3/4p3/8/8/8/8/8/KN6", "e8", "d8", 255, "knight: a single black man"},
        {"6k1/7p/8/8/8/8/8/KN6", "g8", "h8", 1, "knight: the king on the file of its own pawn"},
        {"4k3/8/8/8/8/8/b7/KN5r", "e8", "d8", 255, "knight: score 3 on the edge, no neighbour"},
        {"6rk/7b/8/8/8/8/8/KN6", "g8", "f8", 1, "knight: corner, edge and a neighbour score 6"},
        {"6rk/7b/8/8/8/8/P7/KN6", "g8", "f8", 1, "a minor piece with a pawn: nothing"},
    };
    ExpectVerdicts(cases, std::size(cases));
}

TEST(EndingVerdicts, KingAndPawnsOnly) {
    const VerdictCase cases[] = {
        {"4k3/8/8/8/8/8/7r/K6R", "h2", "h1", 255, "bare kings"},
        {"6k1/8/8/8/8/P7/8/K7", "g8", "h8", 255, "the a-pawn is out of play"},
        {"8/3k4/8/8/8/P7/8/K7", "d7", "d6", 1, "the king near the pawn keeps it in play"},
    };
    // Six plies leave five after the move, the depth used in the first rows of the table below.
    ExpectVerdicts(cases, std::size(cases), 6);

    // Fewer than three plies after the move: no material verdict.
    TestPosition tp("4k3/8/8/8/8/8/7r/K6R", 2);
    EXPECT_EQ(PlayBlack(*tp, Mv("h2", "h1")), 1);
}

// An odd number of plies n holds (n + 1) / 2 white moves. The pawn on b2 needs five with its
// double step, so 9 plies let it promote and 7 plies, four moves, do not.
TEST(EndingVerdicts, PawnsOutOfPlayTable) {
    const struct {
        const char* fen;
        int plies;
        bool outOfPlay;
    } cases[] = {
        {"7k/8/8/8/8/P7/8/K7", 5, true},
        {"8/8/3k4/8/8/P7/8/K7", 5, false},
        {"8/8/8/8/8/P7/8/K6k", 11, false}, // six moves: the pawn promotes
        {"7k/8/8/8/8/8/1P6/K7", 9, false}, // a pawn on its 2nd rank with five moves
        {"7k/8/8/8/8/8/1P6/K7", 7, true},
        {"8/8/8/1k6/8/8/1P6/K7", 7, false},
        {"8/8/8/4P3/8/4k3/8/K7", 1, false},
        {"8/8/8/4P3/8/4k3/8/K7", 3, true},
        {"7k/8/8/8/8/8/8/K7", 5, true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(tp->AreWhitePawnsOutOfPlay(), c.outOfPlay) << c.fen << " plies " << c.plies;
    }
}

// Neighbouring rows change one detail. Against a pawn on a2 the king stops it from b8, one file
// away, but not from c8, two files away.
TEST(EndingVerdicts, BlackKingStopsLonePawnTable) {
    const struct {
        const char* fen;
        bool stops;
    } cases[] = {
        {"1k6/8/8/8/8/8/P7/7K", true}, // rook pawn, king in front within one file
        {"2k5/8/8/8/8/8/P7/7K", false},
        {"8/8/7k/7P/8/8/8/K7", true},
        {"8/8/8/7P/7k/8/8/K7", false},
        {"8/8/8/8/4k3/8/4P3/K7", false}, // still on its 2nd rank
        {"8/8/8/4k3/4P3/8/8/K7", true},
        {"8/8/4k3/8/4P3/8/8/K7", true},
        {"4k3/8/4P3/8/8/8/8/K7", false},
        {"8/3k4/4P3/8/8/8/8/K7", false},
        {"8/8/3k1K2/8/4P3/8/8/8", false}, // the white king escorts from the 6th rank
        {"8/8/8/8/3kP3/8/8/7K", true},
        {"8/8/8/8/3kP3/6K1/8/8", false},
        {"8/8/8/8/3kP3/8/8/6K1", true},
        {"8/5K2/8/8/3kP3/8/8/8", false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        EXPECT_EQ(tp->DoesBlackKingStopLonePawn(), c.stops) << c.fen;
    }
}

// The bishop is the wrong one when the promotion corner has the other colour: a8 is light and h8
// is dark, so the bishop on c1 fails for a8 and covers h8.
TEST(EndingVerdicts, WrongBishopTable) {
    const struct {
        const char* fen;
        bool holds;
    } cases[] = {
        {"1k6/8/8/8/P7/8/8/2B4K", true},   // dark bishop, a8 is light
        {"1k6/8/8/8/P7/8/8/3B3K", false},  // light bishop
        {"8/8/1k6/8/P7/8/8/K1B5", true},   // the white king too far from b7
        {"8/3K4/1k6/8/P7/8/8/2B5", false}, // the white king reaches b7 in time
        {"8/8/8/8/P7/1k6/8/2B4K", false},  // the king below the pawn
        {"4k3/8/8/8/4P3/8/8/2B4K", false}, // not a rook pawn
        {"6k1/8/8/8/7P/8/8/3B3K", true},   // light bishop, dark h8
        {"6k1/8/8/8/7P/8/8/2B4K", false},  // dark bishop covers h8
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        EXPECT_EQ(tp->DoesBlackKingHoldWrongBishopPawn(), c.holds) << c.fen;
    }
}

TEST(EndingVerdicts, LonePawnVerdictsAfterKingMovesAgainstBareKing) {
    const VerdictCase cases[] = {
        {"2k5/8/8/8/8/8/P7/7K", "c8", "b8", 255, "in front of the rook pawn"},
        {"2k5/8/8/8/8/8/P7/7K", "c8", "d8", 1, "too far from the rook pawn"},
        {"2k5/8/8/8/8/8/P7/2B4K", "c8", "b8", 255, "the bishop does not cover a8"},
        {"2k5/8/8/8/8/8/P7/3B3K", "c8", "b8", 1, "the bishop covers a8"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        // Only the bare-king flag is set by hand here, not the material bit used by the other
        // tables.
        tp->m_shSearchFlags |= SF_BARE_BLACK_KING;
        TChessboard* child;
        EXPECT_EQ(PlayBlack(*tp, Mv(c.from, c.to), &child), c.expected) << c.why;
        // A made reply is a complete child; a refuted one is never read.
        if (c.expected == 1) {
            EXPECT_EQ(child->m_shPliesLeft, 3);
            // This 255 is the value of a field, not a verdict: Black has just a king, which cannot
            // give check.
            EXPECT_EQ(child->m_nBlackChecker, 255);
            EXPECT_EQ(child->m_move.m_nTo, Sq(c.to));
        }
    }
}

TEST(EndingVerdicts, WrongBishopFlagAndCornerTest) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint16_t flagsBefore;
        uint8_t expected;
        bool flagAfter;
    } cases[] = {
        {"8/8/8/3k4/P7/8/8/2B4K", "d5", "d6", 0, 1, true},        // dark bishop: wrong one for a8
        {"8/8/8/3k4/P7/8/8/3B3K", "d5", "d6", 0, 1, false},       // light bishop controls a8
        {"1k6/8/8/8/P7/8/8/2B4K", "b8", "a8", 0, 255, true},      // the king reaches the corner
        {"1k6/8/8/8/P7/8/8/3B3K", "b8", "a8", 0, 1, false},
        {"2k5/8/8/8/P7/8/8/2B4K", "c8", "b7", 0, 255, true},      // on the 7th rank next to the file
        {"8/8/8/3k4/P7/8/8/2B3NK", "d5", "d6", STF_WRONG_BISHOP, 1, false}, // a knight clears it
        {"8/8/8/3k4/P7/8/8/2B4K", "d5", "d6", STF_WRONG_BISHOP, 1, true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        // The flag from the row is inherited by the child, so the last two rows show it being
        // cleared by an extra knight and kept without one.
        tp->m_shStateFlags |= STF_MATERIAL_EXAMINED | c.flagsBefore;
        TChessboard* child;
        EXPECT_EQ(PlayBlack(*tp, Mv(c.from, c.to), &child), c.expected) << c.fen << " " << c.to;
        // Compared for the 255 rows too, so the flag has to be stored before the corner test
        // returns its verdict.
        EXPECT_EQ((child->m_shStateFlags & STF_WRONG_BISHOP) != 0, c.flagAfter) << c.fen << " " << c.to;
    }
}
