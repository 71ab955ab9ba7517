// Tests that the reply orderings ask about the position after a black reply.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "search/reply_tests.h"
#include "search/search_context.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

// Joins the moves in list order with single spaces between them, so a comparison with an expected
// text checks the order as well as the content. With n at 0 the text is empty, which is how the
// rows below say that no move is expected.
std::string Moves(const TChessMove* moves, uint8_t n) {
    std::string t;
    for (uint8_t i = 0; i < n; ++i) t += (i ? " " : "") + MoveText(moves[i]);
    return t;
}

// Squares run from 0 to 63. Whatever lies above prints as "-", so a test can expect no square
// without naming the exact value that was returned.
std::string SquareOrNone(uint8_t s) { return s < 64 ? SquareName(s) : "-"; }

// ---- Reduced cut-off test ----

struct TCutOffCase {
    // The piece that replied already stands on `to` here and `from` is empty. The case must
    // therefore name the move separately, or the position before the reply could not be worked
    // out.
    const char* fen; // after the reply, White to move
    const char* from; // the reply (a black piece now on `to`)
    const char* to;
    // Search depth handed to the position. The same board can differ by depth: a mate in two needs
    // three plies, so it cannot show in a one-ply case.
    int plies;
    bool expected;
    const char* why;
};

// The cut-off is expected when the king has five flights both before and after the reply and White
// has no quick mate. In the first row the a4 rook takes d4, e4 and f4 from the e5 king, which
// leaves d5, f5, d6, e6 and f6. A knight coming from d6 had filled one of these before, and a
// knight arriving on d6 fills one now, so both of those rows fail with four. The last row still
// cuts off at three plies because its mate in two begins with a quiet move.
TEST(ReplyTests, BlackKingSurroundedCutOff) {
    const TCutOffCase cases[] = {
        {"8/1n6/8/4k3/R7/8/8/7K", "a5", "b7", 1, true, "five flights before and after, no mate"},
        {"8/1n6/8/4k3/R7/8/8/7K", "d6", "b7", 1, false, "the knight stood on a flight square before"},
        {"8/8/3n4/4k3/R7/8/8/7K", "b7", "d6", 1, false, "four flights after the reply"},
        {"8/Q2pk2N/8/1B5p/8/4N3/K7/8", "h6", "h5", 1, false, "mate in one"},
        {"8/3p2k1/8/p4B2/4Q3/Q7/8/7K", "a6", "a5", 3, false, "mate in two starting with a check"},
        {"8/3p2k1/8/p4B2/4Q3/Q7/8/7K", "a6", "a5", 5, false, "the three-ply copy finds the mate"},
        {"6k1/2R1p3/2R5/p4K2/5N2/8/3R4/8", "a6", "a5", 3, true, "only a quiet mate in two"},
    };
    for (const auto& c : cases) {
        // Both template variants run on each case. They must give the same answer and may differ
        // only in the heuristic bit they leave in the context.
        for (int log = 0; log <= 1; ++log) {
            RegisteredPosition tp(c.fen, c.plies, 11);
            tp.SetLastMove(c.from, c.to);
            // The rule bit is set on the position and on its parent alike, so the result cannot
            // hinge on which of the two boards is asked for it.
            tp->m_nSpecialHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
            tp.m_parent.m_nSpecialHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
            TSearchContext& ctx = *tp.m_pContext;
            // 2 and 7 are arbitrary markers. A call that reset these fields to zero, or left the
            // nesting one too high, would show up in the checks below.
            ctx.m_nCutOffNesting = 2;
            ctx.m_nCutOffHeuristicBit = 7;
            const TChessboard before = *tp;
            TChessMove reply = Mv(c.from, c.to);
            const bool r = log ? TestAssertBlackKingSurroundedCutOff<1>(&*tp, &reply)
                               : TestAssertBlackKingSurroundedCutOff<0>(&*tp, &reply);
            EXPECT_EQ(r, c.expected) << c.fen << " " << c.plies << ": " << c.why;
            EXPECT_EQ(ctx.m_nCutOffNesting, 2);
            // The bit is written only by the logging variant and only when the cut-off holds. In
            // the other three combinations the marker 7 has to survive.
            EXPECT_EQ(ctx.m_nCutOffHeuristicBit, log && c.expected ? int32_t(SH_ASSERTBLACKKINGSURROUNDED) : 7);
            EXPECT_TRUE(SameBoard(before, *tp)) << c.fen;
        }
    }
}

// The board, reply and depth are those of the first row above, where the cut-off holds. Only the
// rule bit is different, so the false answer must come from it.
TEST(ReplyTests, BlackKingSurroundedCutOffNeedsTheRule) {
    RegisteredPosition tp("8/1n6/8/4k3/R7/8/8/7K", 1, 11);
    tp.SetLastMove("a5", "b7");
    tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
    tp.m_pContext->m_nCutOffHeuristicBit = 7;
    EXPECT_FALSE(TestAssertBlackKingSurroundedCutOff<1>(&*tp, nullptr));
    // The logging variant is used on purpose: with the rule off it must not record a heuristic
    // either.
    EXPECT_EQ(tp.m_pContext->m_nCutOffHeuristicBit, 7);
    EXPECT_EQ(tp.m_pContext->m_nCutOffNesting, 0);
}

// ---- Watched and blocked figures ----

struct TWatched {
    // Where the figure stands now. A null pointer is stored as kNoSquare and leaves an entry that
    // holds its index but matches no square.
    const char* cur;
    // The figure's square in the context's list, which stays fixed while `cur` follows the moves.
    const char* home;
};

// Fills two parallel lists under one index: the current squares on the board and the home squares
// in the shared context. A figure's entries belong together only by that index, so both are
// written in the same step.
void SetWatched(TestPosition& tp, std::initializer_list<TWatched> list, bool active = true) {
    uint8_t i = 0;
    for (const auto& w : list) {
        tp->m_aWatchedFigures[i] = w.cur ? Sq(w.cur) : kNoSquare;
        tp.m_pContext->m_aWatchedFigureSquares[i] = Sq(w.home);
        ++i;
    }
    // The count lives in the context and bounds the board's list too, so a square written past it
    // is not part of the list.
    tp.m_pContext->m_nWatchedFigureCount = i;
    // Or-ing the bit in keeps other rules that are already on. With `active` false the rule bits
    // are left as they were, which lets a test fill the lists with the rule still off.
    if (active) tp->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
}

TEST(ReplyTests, WatchedFigureLookups) {
    TestPosition tp("4k3/8/2n5/8/8/8/8/4K3", 1);
    // The empty first entry puts the c6 knight at index 1. A lookup that skipped empty entries
    // while counting would answer 0 and fail below.
    SetWatched(tp, {{nullptr, "a1"}, {"c6", "c6"}}, false);
    tp->m_aWatchedFigures[2] = Sq("e8"); // beyond the count
    EXPECT_EQ(tp->WatchedFigureIndexIfActive(Sq("c6")), 255) << "rule off";
    EXPECT_FALSE(tp->IsWatchedFigureSquare(Sq("c6"))) << "rule off";
    tp->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
    EXPECT_EQ(tp->WatchedFigureIndexIfActive(Sq("c6")), 1);
    EXPECT_TRUE(tp->IsWatchedFigureSquare(Sq("c6")));
    // The e8 square really is in slot 2, but with a count of 2 only slots 0 and 1 belong to the
    // list. The answer is therefore 255, meaning not found.
    EXPECT_EQ(tp->WatchedFigureIndexIfActive(Sq("e8")), 255);
    EXPECT_FALSE(tp->IsWatchedFigureSquare(Sq("e8")));
    tp.m_pContext->m_nWatchedFigureCount = 0;
    EXPECT_EQ(tp->WatchedFigureIndexIfActive(Sq("c6")), 255);
}

// `a` is the square whose opening might release the figure. A knight on a8 can jump only to b6 and
// c7. In the first row b6 holds a black pawn, so opening c7 gives it a move it lacked. In the
// third row both jumps are free already, so nothing is released.
TEST(ReplyTests, WatchedFigureUnblocked) {
    const struct {
        const char* fen;
        TWatched watched;
        const char* a;
        bool expected;
        const char* why;
        bool marked = false; // the watched pawn marked blocked (0xA2) by the set-up
    } cases[] = {
        {"n3k3/2p5/1p6/8/8/8/8/4K3", {"a8", "a8"}, "c7", true, "knight a jump from A"},
        {"n3k3/2p5/1p6/8/8/8/8/4K3", {"a8", "f3"}, "c7", false, "home too far from A"},
        {"n3k3/8/8/8/8/8/8/4K3", {"a8", "a8"}, "c7", false, "knight with two free jumps"},
        {"4k3/8/8/3p4/8/8/8/4K3", {"d5", "d6"}, "d4", true, "pawn one rank above A"},
        {"4k3/8/8/3p4/8/8/8/4K3", {"d5", "d6"}, "d3", false, "pawn two ranks above A"},
        {"4k3/8/8/3p4/8/8/8/4K3", {"d5", "d6"}, "d4", false, "a marked pawn may not step onto A", true},
        {"rn2k3/8/8/8/8/8/8/4K3", {"a8", "a8"}, "a6", true, "rook reaches A, square beyond free"},
        {"rn2k3/8/7b/p7/8/8/8/4K3", {"a8", "a8"}, "a6", true, "beyond is black, the block beside is free"},
        {"rn2k3/p7/8/8/8/8/8/4K3", {"a8", "a8"}, "a6", false, "a piece between rook and A"},
        {"r1b1k3/ppp5/8/8/8/8/8/4K3", {"a8", "a8"}, "b8", false, "every square around A is black"},
        {"r1b1k3/pp6/8/8/8/8/8/4K3", {"a8", "a8"}, "b8", true, "c7 free beside A"},
        {"b3k3/1p6/8/8/8/8/8/4K3", {"a8", "a8"}, "b7", true, "bishop next to A along its diagonal"},
        {"4k3/8/8/8/3b4/8/8/4K3", {"d4", "d4"}, "e5", false, "a bishop with free diagonals is ignored"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        if (c.marked) {
            // The mark changes the square's piece code, so the pawn no longer counts as a plain
            // black pawn and the piece count has to drop with it. Changing only one of the two
            // would leave the board at odds with itself.
            tp->m_aSquares[Sq(c.watched.cur)] |= MARK;
            --tp->m_aPieceCounts[PC_BP];
        }
        SetWatched(tp, {c.watched});
        EXPECT_EQ(tp->IsWatchedFigureUnblocked(0, Sq(c.a)), c.expected) << c.fen << " A=" << c.a << ": " << c.why;
    }
}

// The pawn has just gone from d7 to d6 while its entry still says d7. Before the update d5 looks
// two ranks away and the answer is false. The update moves entry 1 to d6, one rank above d5, and
// the answer turns true. Entry 0 keeps e8 because that figure did not move.
TEST(ReplyTests, UpdateAndTestWatchedFiguresFollowsTheLastMove) {
    TestPosition tp("4k3/8/3p4/8/8/8/8/4K3", 1);
    tp.SetLastMove("d7", "d6");
    SetWatched(tp, {{"e8", "e8"}, {"d7", "d7"}});
    EXPECT_FALSE(tp->IsWatchedFigureUnblocked(0, Sq("d5"))) << "the list still holds d7";
    EXPECT_TRUE(tp->UpdateAndTestWatchedFigures(0, Sq("d5")));
    EXPECT_EQ(tp->m_aWatchedFigures[1], Sq("d6"));
    EXPECT_EQ(tp->m_aWatchedFigures[0], Sq("e8"));

    // The entries follow their figures one by one: a figure released earlier
    // in the list ends the test before a later entry is moved.
    TestPosition early("n3k3/2p5/1p1p4/8/8/8/8/4K3", 1);
    early.SetLastMove("d7", "d6");
    SetWatched(early, {{"a8", "a8"}, {"d7", "d7"}});
    // The a8 knight in entry 0 is released by c7, as in the first row of the table above, which
    // settles the answer before entry 1 is reached.
    EXPECT_TRUE(early->UpdateAndTestWatchedFigures(0, Sq("c7")));
    EXPECT_EQ(early->m_aWatchedFigures[1], Sq("d7"));
}

TEST(ReplyTests, NonWatchedBlockedFigures) {
    const struct {
        // The mover still stands on `from`, unlike in the cut-off cases, so the call has to
        // picture the square as vacated.
        const char* fen; // Black to move, before the reply
        std::vector<const char*> blocked;
        // A square found in both lists is left to the watched-figure test. The second row repeats
        // the first with a8 watched and drops from 2 to 0.
        std::vector<const char*> watched;
        // Widens the test to a figure two squares away. With the bishop on a8 and the mover on c6
        // the midway square is b7: c6-c5 scores 2 when following and 0 when not, and c6-b7 scores
        // 0 because the mover blocks the line again.
        bool follow;
        const char* from;
        const char* to;
        // A grade and not a yes or no. For a rook beside the mover it is 2 when the square beyond
        // is empty, and 1 when that square is black or off the board. 0 means that no figure
        // gains.
        int expected;
        const char* why;
    } cases[] = {
        {"n3k3/2p5/1p6/8/8/8/8/4K3", {"a8"}, {}, false, "b6", "b5", 2, "knight a jump from the mover"},
        {"n3k3/2p5/1p6/8/8/8/8/4K3", {"a8"}, {"a8"}, false, "b6", "b5", 0, "every blocked figure is watched"},
        {"rn2k3/p7/8/8/8/8/8/4K3", {"a8"}, {}, false, "a7", "a5", 2, "rook beside the mover, beyond empty"},
        {"rn2k3/p7/p7/8/8/8/8/4K3", {"a8"}, {}, false, "a7", "b6", 1, "rook beside the mover, beyond black"},
        {"nrb1k3/1p6/8/8/8/8/8/4K3", {"b8"}, {}, false, "a8", "c7", 1, "beyond the mover off the board"},
        {"rn2k3/1p6/8/8/8/8/8/4K3", {"a8"}, {}, false, "b7", "b6", 0, "rook diagonally next to the mover"},
        {"b3k3/8/2p5/8/8/8/8/4K3", {"a8"}, {}, true, "c6", "c5", 2, "bishop two away, midway empty"},
        {"b3k3/8/2p5/8/8/8/8/4K3", {"a8"}, {}, true, "c6", "b7", 0, "the mover goes to the midway square"},
        {"b3k3/8/2p5/8/8/8/8/4K3", {"a8"}, {}, false, "c6", "c5", 0, "two away counts only when following"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 2);
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_nBlockedFigureCount = uint8_t(c.blocked.size());
        for (size_t i = 0; i < c.blocked.size(); ++i) ctx.m_aBlockedFigureSquares[i] = Sq(c.blocked[i]);
        ctx.m_nWatchedFigureCount = uint8_t(c.watched.size());
        for (size_t i = 0; i < c.watched.size(); ++i) ctx.m_aWatchedFigureSquares[i] = Sq(c.watched[i]);
        ctx.m_bFollowWatchedFigures = c.follow;
        EXPECT_EQ(tp->TestNonWatchedBlockedFigures(Sq(c.from), Sq(c.to)), c.expected)
            << c.fen << " " << c.from << c.to << ": " << c.why;
    }
}

TEST(ReplyTests, NonWatchedBlockedFiguresWhenFollowingCheckHistory) {
    // The root board is declared first, so it is destroyed last and outlives the context that
    // points to it.
    TestPosition root("b3k3/8/8/2p5/8/8/8/4K3", 2);
    TestPosition tp("b3k3/8/2p5/8/8/8/8/4K3", 2);
    TSearchContext& ctx = *tp.m_pContext;
    ctx.m_nBlockedFigureCount = 1;
    ctx.m_aBlockedFigureSquares[0] = Sq("a8");
    ctx.m_bFollowWatchedFigures = 1;
    ctx.m_pRootBoard = &*root;
    EXPECT_EQ(tp->TestNonWatchedBlockedFigures(Sq("c6"), Sq("c5")), 2);
    // Only the root board changes; the position asked about still has its bishop on a8. The drop
    // from 2 to 0 therefore comes from comparing the figure with the one at the root.
    root->m_aSquares[Sq("a8")] = BQ; // another figure stood there at the root
    EXPECT_EQ(tp->TestNonWatchedBlockedFigures(Sq("c6"), Sq("c5")), 0);
}

// ---- Black king's distance to the centre ----

TEST(ReplyTests, BlackKingDistanceToCentre) {
    // 0 means the king is already in the central block and 6 that no way counts. In the row with
    // the lone c7 rook the king goes a8-b8, takes on c7 and steps to d6, which makes 3. Without
    // captures a7, b7 and c8 are covered by the rook, so the same position gives 6.
    const struct {
        const char* fen;
        int capture;
        int noCapture;
        const char* why;
    } cases[] = {
        {"8/8/8/8/3k4/8/2Q5/K7", 0, 0, "inside the block, attacked or not"},
        {"k7/8/8/8/8/8/8/1R4RK", 6, 6, "every neighbour attacked"},
        {"k7/8/8/8/8/8/8/7K", 2, 2, "two free steps"},
        {"k7/2R5/8/8/8/8/8/7K", 3, 6, "the way leads over an undefended rook"},
        {"k7/2R5/8/8/8/8/8/2R4K", 6, 6, "the rook is defended"},
        // The b-file is the rook's: the only way runs down the a-file and
        // takes the undefended b4 rook at the fourth step, too late to count.
        {"k7/8/8/8/1R6/7Q/7N/5K2", 6, 6, "a white piece past the second step"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->BlackKingDistanceToCentre(), c.capture) << c.fen << ": " << c.why;
        EXPECT_EQ(tp->BlackKingDistanceToCentreNoCapture(), c.noCapture) << c.fen << ": " << c.why;
        // Both searches must hand the board back exactly as they got it.
        EXPECT_TRUE(SameBoard(before, *tp));
    }
}

TEST(ReplyTests, BlackKingDistanceToCentreIsCappedAtSix) {
    // The only way runs from h8 down the h-file and back up the g-file.
    TestPosition tp("7k/6R1/8/8/8/8/8/K7", 1);
    // Work tables with one byte per square. They are filled with 0xFF, which marks a square as not
    // yet worked out, before the step function is called directly.
    uint8_t attacked[64], distance[64];
    std::memset(attacked, 0xFF, 64);
    std::memset(distance, 0xFF, 64);
    // The king is lifted before the search so that it does not shield the squares behind it from
    // white sliders. It has to be put back before the full call below, which starts from a normal
    // position.
    tp->m_aSquares[Sq("h8")] = 0;
    // The g7 rook covers g8 and h7 and itself stands on the king's third neighbour square, so
    // without captures there is no first step. The raw step reports this as 64, and the full call
    // turns it into 6.
    const uint8_t raw = tp->BlackKingCentreDistanceStepNoCapture(Sq("h8"), attacked, distance, 0);
    tp->m_aSquares[Sq("h8")] = BK;
    EXPECT_EQ(raw, 64) << "g7 is taken only with a capture";
    EXPECT_EQ(tp->BlackKingDistanceToCentreNoCapture(), 6);
}

// ---- Check parry, interposition and skewers ----

TEST(ReplyTests, CanWhiteParryCheck) {
    const struct {
        const char* fen; // White in check
        // Set together with `lastTo` or not at all, since the loop tests only this one. It decides
        // the en passant rows: the same d5 pawn can be taken after d7-d5 but not after d6-d5.
        const char* lastFrom;
        const char* lastTo;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/PPn5/KNR5", nullptr, nullptr, true, "the rook takes the knight"},
        {"4k3/8/8/4b3/8/8/PQn5/KN6", nullptr, nullptr, false, "the queen is pinned on another line"},
        {"4k3/8/8/8/8/8/PQn5/KN6", nullptr, nullptr, true, "the queen takes the knight"},
        {"1r2k3/8/8/4b3/3B4/8/Pp6/KN6", nullptr, nullptr, true, "takes along the line to the king"},
        {"4k3/8/8/8/8/8/PP6/K3r3", nullptr, nullptr, false, "back-rank check, no interposer"},
        {"4k3/8/8/8/8/2N5/PP6/K3r3", nullptr, nullptr, true, "the knight interposes"},
        {"4k3/8/8/8/8/8/PPB5/K3r3", nullptr, nullptr, true, "the bishop interposes"},
        {"4k3/8/8/8/8/8/PP6/K1r5", nullptr, nullptr, false, "rook two squares away, nothing reaches b1"},
        {"4k3/8/4p3/1PPp4/1PKP4/1PPP4/8/8", "d7", "d5", true, "en passant takes the checker"},
        {"2r1k3/8/4p3/1PPp4/1PKP4/1PPP4/8/8", "d7", "d5", false, "the en passant pawn is pinned on the file"},
        {"4k3/8/4p3/1PPp4/1PKP4/1PPP4/8/8", "d6", "d5", false, "a single step cannot be taken en passant"},
        {"4k3/8/8/8/8/1n6/PP6/K3r3", nullptr, nullptr, false, "double check without a flight"},
        {"4k3/8/8/8/8/1n6/P7/K3r3", nullptr, nullptr, true, "double check, the king steps to b2"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        // 255 means that White is not in check. A row set up without a check would make the answer
        // meaningless, so the test stops there.
        ASSERT_NE(tp->m_nWhiteChecker, 255) << c.fen;
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhiteParryCheck(), c.expected) << c.fen << ": " << c.why;
        EXPECT_TRUE(SameBoard(before, *tp)) << c.fen;
    }
}

// A pinned piece may still interpose along the line of its pin. The b4 queen pins the d2 bishop to
// the e1 king, so the bishop can go to c3, which lies on that line, but not to e3, which leaves
// it.
TEST(ReplyTests, CanWhitePieceInterpose) {
    const struct {
        const char* fen;
        const char* target;
        const char* mover; // nullptr: none
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/3P4/4K3", "d3", "d2", "single push"},
        {"4k3/8/8/8/8/8/3P4/4K3", "d4", "d2", "double push"},
        {"4k3/8/8/8/8/3p4/3P4/4K3", "d4", nullptr, "double push over a piece"},
        {"4k3/8/8/8/8/5N2/8/4K3", "d4", "f3", "knight"},
        {"4k3/8/8/8/8/8/8/Q3K3", "d4", "a1", "queen on the diagonal"},
        {"4k3/8/8/8/8/8/8/R3K3", "d4", nullptr, "rook not on a line with the square"},
        {"4k3/8/8/8/8/8/8/R3K3", "a4", "a1", "rook up the file"},
        {"4k3/8/8/8/1q6/8/3B4/4K3", "e3", nullptr, "the bishop is pinned"},
        {"4k3/8/8/8/1q6/2B5/3B4/4K3", "e5", "c3", "the pinned bishop is passed over"},
        {"4k3/8/8/8/1q6/8/3B4/4K3", "c3", "d2", "the pinned bishop moves along its line"},
        {"4k3/8/8/8/8/8/8/B3K2r", "e5", "a1", "nothing can pin from beyond a corner"},
    };
    for (const auto& c : cases) {
        for (int valid = 0; valid <= 1; ++valid) {
            TestPosition tp(c.fen, 1);
            // Clearing the flag declares the stored piece squares unusable. Each case runs with
            // and without this, and both runs must find the same mover.
            if (!valid) tp->m_bPieceSquaresValid = 0;
            const uint8_t t = Sq(c.target);
            uint8_t pair[2] = {255, 255};
            const uint8_t r = tp->CanWhitePieceInterpose(int8_t(FileOf(t)), int8_t(RankOf(t)), pair);
            EXPECT_EQ(r, c.mover ? 1 : 0) << c.fen << " " << c.target << ": " << c.why;
            // The pair is read only when a mover was both expected and reported. If the count is
            // wrong, the line above has already recorded it.
            if (c.mover && r) {
                EXPECT_EQ(SquareOf(pair[0], pair[1]), Sq(c.mover)) << c.fen << ": " << c.why;
            }
        }
    }
}

// A block needs a single checker on a line with a gap before the king. Against the e1 rook the c3
// knight can fill d1. A rook on b1 touches the a1 king, a knight has no line to close, and in a
// double check one block leaves the other check standing.
TEST(ReplyTests, CanBlockCheckOnWhiteKing) {
    const struct {
        const char* fen;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/2N5/PP6/K3r3", true, "the knight reaches d1"},
        {"4k3/8/8/8/8/8/PP6/K3r3", false, "nothing reaches the rank"},
        {"4k3/8/8/8/8/2N5/PP6/Kr6", false, "checker next to the king"},
        {"4k3/8/8/8/8/1n6/PPN5/K3r3", false, "double check"},
        {"4k3/8/8/8/8/1n6/PPN5/K7", false, "knight check"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->CanBlockCheckOnWhiteKing(), c.expected) << c.fen << ": " << c.why;
    }
}

// Looks past the king along the checker's line. The c5 bishop checks through d4, and behind the e3
// king its line runs over f2 to g1. An undefended piece there counts. A defended one counts when
// it is worth more than the checker, as with a queen behind a rook check, or when it is White's
// only piece.
TEST(ReplyTests, FindSkeweredWhitePiece) {
    const struct {
        const char* fen;
        const char* expected; // nullptr: none
        const char* why;
    } cases[] = {
        {"R7/8/7k/2b5/8/4K3/8/6N1", "g1", "undefended knight behind the king"},
        {"R7/8/7k/2b5/8/4K3/7B/6N1", nullptr, "defended knight, White has more pieces"},
        {"8/8/7k/2N5/1P6/4K3/8/6b1", "c5", "defended knight, White's only piece"},
        {"8/8/7k/2N5/1P6/4K3/8/B5b1", nullptr, "defended knight beside a bishop"},
        {"4r3/8/7k/8/8/4K3/8/R3Q3", "e1", "rook check, queen behind"},
        {"4q3/8/7k/8/8/4K3/8/R3R3", nullptr, "queen check, defended rook behind"},
        {"4q3/8/7k/8/8/4K3/8/4R3", "e1", "queen check, undefended rook behind"},
        {"4r3/8/7k/8/4K3/8/4P3/8", nullptr, "a pawn behind the king"},
        {"8/8/7k/8/8/4K3/8/3n2Q1", nullptr, "knight check"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        ASSERT_NE(tp->m_nWhiteChecker, 255) << c.fen;
        EXPECT_EQ(SquareOrNone(tp->FindSkeweredWhitePiece()), c.expected ? c.expected : "-") << c.fen << ": " << c.why;
    }
}

TEST(ReplyTests, FindSkeweredWhitePieceOnDoubleCheck) {
    // The rook uncovered the bishop's line and checks itself: the last move's piece counts.
    TestPosition tp("4r3/8/7k/8/2b5/8/4K3/4Q3", 1);
    // Names e8 as the square of the last arrival. From there the line runs down the e-file through
    // the e2 king to the e1 queen, while the c4 bishop's line ends on the empty f1.
    tp.SetLastMove("a3", "e8");
    // With two checkers there is no single square to store, and 64 stands for that case.
    tp->m_nWhiteChecker = 64;
    EXPECT_EQ(SquareOrNone(tp->FindSkeweredWhitePiece()), "e1");
}

// The king is taken off the board while its neighbours are tested, so that it cannot hide a square
// behind itself. In the first row the a2 rook then covers d2 and also f2, leaving six of the eight
// neighbours.
TEST(ReplyTests, CountWhiteKingFlightSquaresKingLifted) {
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/r3K3/8", 6}, // f2 behind the king counts as attacked
        {"4k3/8/8/8/8/8/8/K7", 3},
        {"4k3/8/8/8/8/8/PP6/KN6", 0},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CountWhiteKingFlightSquaresKingLifted(), c.expected) << c.fen;
        EXPECT_TRUE(SameBoard(before, *tp));
    }
}

// ---- Checking moves onto a square ----

TEST(ReplyTests, DoesWhiteMoveGiveCheck) {
    const struct {
        const char* fen;
        const char* lastFrom;
        const char* lastTo;
        // Castling is given as the king's two-square move, so the check by the rook from f1 has to
        // be worked out from it. Promotions carry the new piece, because the same pawn move may
        // check with one piece and not with another.
        TChessMove move;
        bool expected;
        const char* why;
    } cases[] = {
        {"8/5k2/8/8/8/8/8/4K2R", nullptr, nullptr, Mv("e1", "g1"), true, "castling rook checks on the f-file"},
        {"6k1/8/8/8/8/8/8/4K2R", nullptr, nullptr, Mv("e1", "g1"), false, "castling without check"},
        {"5r2/6P1/7k/8/8/8/8/K7", nullptr, nullptr, Mv("g7", "f8", PK_KNIGHT), false, "knight on f8 misses h6"},
        {"7r/6P1/7k/8/8/8/8/K7", nullptr, nullptr, Mv("g7", "h8", PK_KNIGHT), false, "knight on h8 misses h6"},
        {"5r2/6P1/5k2/8/8/8/8/K7", nullptr, nullptr, Mv("g7", "g8", PK_KNIGHT), true, "knight on g8 checks f6"},
        {"6r1/5P2/7k/8/8/8/8/K7", nullptr, nullptr, Mv("f7", "g8", PK_KNIGHT), true, "capture, knight checks h6"},
        {"6r1/5P2/7k/8/8/8/8/K7", nullptr, nullptr, Mv("f7", "g8", PK_QUEEN), false, "the queen on g8 does not"},
        {"8/8/8/R2Pp2k/8/8/8/K7", "e7", "e5", Mv("d5", "e6"), true, "en passant opens the rank"},
        {"8/8/8/Q2Pp2k/8/8/8/K7", "e7", "e5", Mv("d5", "e6"), true, "the same with a queen"},
        {"8/8/8/3Pp2k/8/8/8/K7", "e7", "e5", Mv("d5", "e6"), false, "nothing behind"},
        {"7k/8/8/8/3N4/8/8/B6K", nullptr, nullptr, Mv("d4", "b3"), true, "the knight uncovers the bishop"},
        {"7k/8/8/8/3N4/8/1P6/B6K", nullptr, nullptr, Mv("d4", "b3"), false, "the bishop stays blocked"},
        {"7k/8/8/8/8/8/8/3Q3K", nullptr, nullptr, Mv("d1", "d4"), true, "direct queen check"},
        {"4k3/8/3N4/8/8/8/8/K7", nullptr, nullptr, Mv("d6", "f7"), false, "knight jump away"},
        {"4k3/8/8/8/2N5/8/8/K7", nullptr, nullptr, Mv("c4", "d6"), true, "knight check"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        // En passant exists only right after the double step, so the last move must be set first.
        // In the a5 rook row d5xe6 takes both pawns off the fifth rank at once, and the rook sees
        // the king on h5.
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        EXPECT_EQ(tp->DoesWhiteMoveGiveCheck(c.move), c.expected) << c.fen << " " << MoveText(c.move) << ": " << c.why;
    }
}

// The answer is compared as text, so the order is part of the contract: a promotion lists queen,
// rook, bishop, knight, and leaves out those that do not check. In the double-check rows only the
// king may move, and it checks only by stepping off the h2 rook's rank, as with e2-d3.
TEST(ReplyTests, ListWhiteCheckingMovesToSquare) {
    const struct {
        const char* fen;
        const char* square;
        const char* expected;
        const char* why;
    } cases[] = {
        {"4kr2/6P1/8/8/8/8/8/K7", "f8", "g7f8q g7f8r", "queen and rook promotions check"},
        {"5r2/3k2P1/8/8/8/8/8/K7", "f8", "g7f8n", "only the knight checks"},
        {"5r1B/6P1/8/8/3k4/8/8/K7", "f8", "g7f8q g7f8r g7f8b g7f8n", "every promotion uncovers the bishop"},
        {"3k4/8/8/3n4/8/5Q2/8/K2R4", "d5", "f3d5 d1d5", "two checking captures"},
        {"3k4/8/8/3n4/8/5Q2/8/K2R3r", "d5", "f3d5", "the rook is pinned"},
        {"3k4/8/8/3n4/8/1n3Q2/8/K2R4", "d5", "", "White in check by another knight"},
        {"4k3/4r3/8/8/3n4/8/4K3/8", "d4", "", "double check, no line behind the king"},
        {"4r3/8/8/8/3n4/8/k3K2R/8", "d3", "e2d3", "double check, the king uncovers the rook"},
        {"4r3/8/8/8/3n4/8/k3K2R/8", "f3", "", "double check, the square is attacked"},
        {"4r3/8/8/8/3n4/8/k3K2R/8", "d2", "", "double check, the king stays on the line"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        // The wording of `why` steers the set-up: a text beginning with "double" turns the row
        // into a double check. Rewording such a text would silently change what is tested.
        if (std::string(c.why).rfind("double", 0) == 0) tp->m_nWhiteChecker = 64;
        TChessMove moves[64];
        const uint8_t n = tp->ListWhiteCheckingMovesToSquare(Sq(c.square), moves);
        EXPECT_EQ(Moves(moves, n), c.expected) << c.fen << " " << c.square << ": " << c.why;
        // On each row the yes/no test must agree with the list being empty or not.
        EXPECT_EQ(tp->CanWhiteMoveToSquareWithCheck(Sq(c.square)), n != 0) << c.fen << " " << c.square;
    }
}

TEST(ReplyTests, CanWhiteMoveToSquareWithCheckTriesQueenAndKnightOnly) {
    // g7xf8 checks only as a bishop: the yes/no test does not try it.
    TestPosition tp("5r2/6P1/8/8/8/1k6/8/K7", 1);
    TChessMove moves[8];
    EXPECT_EQ(Moves(moves, tp->ListWhiteCheckingMovesToSquare(Sq("f8"), moves)), "");
    EXPECT_FALSE(tp->CanWhiteMoveToSquareWithCheck(Sq("f8")));
}

// A safe king capture is enough, and otherwise the capture has to give check. Next to the black
// king one checking capture does not suffice: on f7 the queen alone fails against the g8 king, but
// with the c4 bishop as a second taker the answer is true. Away from the king one is enough unless
// Black can take back, as the d7 pawn does on e6.
TEST(ReplyTests, CanWhiteCoverSquare) {
    const struct {
        const char* fen;
        const char* square;
        bool expected;
        const char* why;
    } cases[] = {
        {"7k/8/8/8/8/8/4n3/4K3", "e2", true, "the king takes safely"},
        {"7k/8/8/8/8/3b4/4n3/4K3", "e2", false, "the king may not take a defended knight"},
        {"6k1/5n2/8/8/8/5Q2/8/K4R2", "f7", false, "one checking capture next to the black king"},
        {"6k1/5n2/8/8/2B5/5Q2/8/K4R2", "f7", true, "two checking captures"},
        {"6k1/8/4n3/8/8/8/4Q3/K7", "e6", true, "checking capture away from the black king"},
        {"6k1/3p4/4n3/8/8/8/4Q3/K7", "e6", false, "the pawn takes back"},
        {"4r1k1/4p3/8/3N4/8/1B6/8/K7", "e7", true, "the knight uncovers the bishop"},
        {"4r1k1/4p3/8/8/8/8/8/K3R3", "e7", false, "the rook's capture does not check"},
        {"6k1/5n2/8/8/8/5Q2/1n6/K4R2", "f7", false, "White in check from elsewhere"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(tp->CanWhiteCoverSquare(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected)
            << c.fen << " " << c.square << ": " << c.why;
        // Trying out captures must leave no trace on the board, whichever answer is given.
        EXPECT_TRUE(SameBoard(before, *tp)) << c.fen;
    }
}

} // namespace
