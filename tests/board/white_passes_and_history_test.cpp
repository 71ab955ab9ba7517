// White's passes, the trace of pieces through Black's moves, the watched
// figures and the relaxation count that must leave everything as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Copies the parent into the stack slot indexed by the parent's plies left, so a position with 7
// plies gets slot 7, and links it back to the parent. The copy still has the parent's ply count
// until a move or pass is made on it. The context owns the slot, and a second call for a parent
// with the same count overwrites it.
TChessboard* ChildSlot(TestPosition& tp, const TChessboard& parent) {
    TChessboard* child = &tp.m_pContext->m_aBoardStack[parent.m_shPliesLeft];
    *child = parent;
    child->m_pParent = &parent;
    return child;
}

} // namespace

TEST(WhiteNullMove, PassesWithTheKingSquareAsMove) {
    TestPosition tp("4k3/8/8/8/8/8/8/R3K3", 7);
    // 255 stands for "no checker"; the pass has to keep that value for the child.
    tp->m_nBlackChecker = 255;
    // The 42 is a marker: passing from 7 plies must zero the entry for the new count, 6.
    tp.m_pContext->m_aStopPly[6] = 42;
    TChessboard* child = ChildSlot(tp, *tp);
    // Filled with junk so that the overwriting shows: both squares and the promotion must be
    // replaced, while the score of 5 must survive the pass.
    child->m_move = TChessMove{1, 2, 0x8C, 5};
    ASSERT_TRUE(child->MakeWhiteNullMoveIfNotInCheck());
    EXPECT_EQ(child->m_move.m_nFrom, Sq("e1"));
    EXPECT_EQ(child->m_move.m_nTo, Sq("e1"));
    EXPECT_EQ(child->m_move.m_nPromotion, 0);
    EXPECT_EQ(child->m_move.m_nScore, 5);
    EXPECT_EQ(child->m_shPliesLeft, 6);
    EXPECT_EQ(tp.m_pContext->m_aStopPly[6], 0);
    EXPECT_EQ(child->m_nBlackChecker, 255);
    EXPECT_EQ(0, std::memcmp(child->m_aSquares, tp->m_aSquares, 64));
}

TEST(WhiteNullMove, RefusedInCheckAndTheCopyStaysUntouched) {
    TestPosition tp("4k3/8/8/8/8/8/8/r3K3", 7);
    // Makes sure that the set-up recorded the rook's check on the first rank; without it the
    // refusal below would prove nothing.
    ASSERT_NE(tp->m_nWhiteChecker, 255);
    TChessboard* child = ChildSlot(tp, *tp);
    TChessboard before;
    // A raw byte copy, because assignment need not carry over padding bytes and the final memcmp
    // compares the whole object.
    std::memcpy(static_cast<void*>(&before), static_cast<const void*>(child), sizeof(TChessboard));
    EXPECT_FALSE(child->MakeWhiteNullMoveIfNotInCheck());
    EXPECT_EQ(child->m_shPliesLeft, 7);
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(child), static_cast<const void*>(&before), sizeof(TChessboard)));
}

// A black pawn promotes on g1 and the queen then goes to g5.
TEST(PieceHistory, PromotedQueenIsTracedBackToItsPawn) {
    // White's king moves merely fill the turns between Black's. The queen on a8 and the king on h8
    // never move and serve as counterexamples at the end.
    TestPosition tp("q6k/8/8/8/8/1K6/6p1/8", 9);
    TChessboard* p1 = tp.Play(*tp, Mv("b3", "c3"));
    ASSERT_NE(p1, nullptr);
    TChessboard* p2 = tp.Play(*p1, Mv("g2", "g1", PK_QUEEN));
    ASSERT_NE(p2, nullptr);
    TChessboard* p3 = tp.Play(*p2, Mv("c3", "d3"));
    ASSERT_NE(p3, nullptr);
    TChessboard* p4 = tp.Play(*p3, Mv("g1", "g5"));
    ASSERT_NE(p4, nullptr);
    // Here the promotion is the last move itself. From p4 the trace has two steps to go back: g5
    // to g1, then g1 to the pawn on g2.
    EXPECT_TRUE(p2->HasPieceMovedAsBlackPawnSinceRoot(Sq("g1")));
    EXPECT_TRUE(p4->HasPieceMovedAsBlackPawnSinceRoot(Sq("g5")));
    EXPECT_FALSE(p4->HasPieceMovedAsBlackPawnSinceRoot(Sq("a8"))); // stood there at the root
    EXPECT_FALSE(p4->HasPieceMovedAsBlackPawnSinceRoot(Sq("h8")));
}

// At the root the moves played on the board before it count only in a
// search from a reached position.
TEST(PieceHistory, RootTracesIntoPlayedMovesOnlyFromAReachedPosition) {
    TestPosition tp("7k/8/8/8/8/1K6/8/6q1", 7);
    tp.SetLastMove("g2", "g1");
    // The parent board holds the position before the last move, so the figure on its g2 square
    // tells what kind of piece arrived on g1.
    tp.m_parent.m_aSquares[Sq("g2")] = BP;
    EXPECT_FALSE(tp->HasPieceMovedAsBlackPawnSinceRoot(Sq("g1")));
    // Same board and same last move; the flag alone turns the answer from false to true.
    tp.m_problem.m_bReachedPositionSearch = 1;
    EXPECT_TRUE(tp->HasPieceMovedAsBlackPawnSinceRoot(Sq("g1")));
    // With a queen on g2 the same move no longer counts as a pawn's, so the answer rests on the
    // parent's figure and not on the squares of the move.
    tp.m_parent.m_aSquares[Sq("g2")] = BQ;
    EXPECT_FALSE(tp->HasPieceMovedAsBlackPawnSinceRoot(Sq("g1")));
}

// AddWatchedFigure returns the index given to the figure, or 255 when it refuses. The list takes
// eight entries.
TEST(WatchedFigures, AddingAtTheRoot) {
    TestPosition tp("r1b1kbnr/pppppppp/8/8/8/8/8/4K3", 7);
    TSearchContext& ctx = *tp.m_pContext;
    EXPECT_EQ(tp->AddWatchedFigure(Sq("a8")), 0);
    EXPECT_NE(tp->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK, 0u);
    EXPECT_EQ(tp->AddWatchedFigure(Sq("a8")), 255); // already listed
    // At the root a pawn may be watched; that admits pawns for good.
    EXPECT_EQ(tp->AddWatchedFigure(Sq("a7")), 1);
    EXPECT_EQ(ctx.m_bWatchedPawnAtRoot, 1);
    const char* more[] = {"c8", "f8", "g8", "h8", "b7", "c7"};
    // Indices 0 and 1 went to a8 and a7, so these six get 2 to 7 and fill the list.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(tp->AddWatchedFigure(Sq(more[i])), i + 2);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 8);
    EXPECT_EQ(tp->AddWatchedFigure(Sq("d7")), 255); // a ninth figure
    // The entries keep the order of adding: a8, a7, c8, f8 puts f8 at index 3, and c7, added last,
    // at index 7.
    EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[3], Sq("f8"));
    EXPECT_EQ(tp->m_aWatchedFigures[7], Sq("c7"));
}

// The watched list enters the register keys: each accepted figure refreshes
// the state word; a refused one leaves it alone.
TEST(WatchedFigures, AddingRefreshesTheStateWord) {
    TestPosition tp("r1b1kbnr/pppppppp/8/8/8/8/8/4K3", 7);
    // Starts from a known value, so that the first accepted figure has to produce a visible
    // change.
    tp->m_nHeuristicStateWord = 0;
    const struct {
        const char* square;
        uint8_t index;
    } cases[] = {{"a8", 0}, {"c8", 1}, {"a8", 255}, {"f8", 2}};
    // The rows share one position and depend on their order: the second a8 is refused because the
    // first row already listed it, and f8 then gets index 2, not 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.square);
        const uint32_t before = tp->m_nHeuristicStateWord;
        ASSERT_EQ(tp->AddWatchedFigure(Sq(c.square)), c.index);
        if (c.index == 255) {
            EXPECT_EQ(tp->m_nHeuristicStateWord, before);
        } else {
            EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord());
            EXPECT_NE(tp->m_nHeuristicStateWord, before);
        }
    }
}

TEST(WatchedFigures, AddingBelowTheRootTracesTheFigureBack) {
    TestPosition tp("4r2k/7p/8/8/8/8/8/R2K4", 9);
    TChessboard* p1 = tp.Play(*tp, Mv("a1", "a2"));
    ASSERT_NE(p1, nullptr);
    TChessboard* p2 = tp.Play(*p1, Mv("e8", "e5"));
    ASSERT_NE(p2, nullptr);
    TChessboard* p3 = tp.Play(*p2, Mv("a2", "a3"));
    ASSERT_NE(p3, nullptr);
    TChessboard* p4 = tp.Play(*p3, Mv("h7", "h6"));
    ASSERT_NE(p4, nullptr);
    TSearchContext& ctx = *tp.m_pContext;
    // Set beforehand so that the clearing is visible: the first figure added below the root must
    // reset this flag.
    ctx.m_bWatchedListSetAtRoot = 1;

    // The rook reached e5 by the second move of the line, so the context keeps two squares for it:
    // e5, where it stands now, and e8, where it stood at the root.
    EXPECT_EQ(p4->AddWatchedFigure(Sq("e5")), 0);
    EXPECT_EQ(ctx.m_aWatchedFigureSquares[0], Sq("e5"));
    EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[0], Sq("e8"));
    EXPECT_EQ(p4->m_aWatchedFigures[0], Sq("e5"));
    EXPECT_EQ(ctx.m_shWatchedListPlies, p4->m_shPliesLeft);
    EXPECT_EQ(ctx.m_bWatchedListSetAtRoot, 0);
    EXPECT_EQ(ctx.m_bWatchedPawnAtRoot, 0);

    // Watching began below the root with a figure: pawns stay out, the rule stays on.
    EXPECT_EQ(p4->AddWatchedFigure(Sq("h6")), 255);
    EXPECT_NE(p4->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK, 0u);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 1);
    // A pawn the set-up marked blocked (0xA2) is a pawn too.
    p4->m_aSquares[Sq("b7")] = BP | MARK;
    EXPECT_EQ(p4->AddWatchedFigure(Sq("b7")), 255);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 1);
}

TEST(WatchedFigures, WatchStartedBelowTheRootWithAPawnAdmitsPawns) {
    TestPosition tp("4r2k/7p/8/8/8/8/8/R2K4", 9);
    TChessboard* p1 = tp.Play(*tp, Mv("a1", "a2"));
    ASSERT_NE(p1, nullptr);
    TChessboard* p2 = tp.Play(*p1, Mv("h7", "h6"));
    ASSERT_NE(p2, nullptr);
    // Here the first figure watched is itself a pawn, which sets the pawn flag although the watch
    // starts below the root. The root square is traced back over h7-h6.
    EXPECT_EQ(p2->AddWatchedFigure(Sq("h6")), 0);
    EXPECT_EQ(tp.m_pContext->m_bWatchedPawnAtRoot, 1);
    EXPECT_EQ(tp.m_pContext->m_aWatchedFigureRootSquares[0], Sq("h7"));
}

// Three parallel arrays must shift together: the board's own list and the context's current and
// root squares. Removing index 1 from a8, c8, f8 leaves a8, f8, and the freed slot becomes 255.
TEST(WatchedFigures, RemovingShiftsTheLaterEntriesDown) {
    TestPosition tp("r1b1kbnr/8/8/8/8/8/8/4K3", 7);
    TSearchContext& ctx = *tp.m_pContext;
    for (const char* s : {"a8", "c8", "f8"}) tp->AddWatchedFigure(Sq(s));
    tp->RemoveWatchedFigure(1, nullptr);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 2);
    EXPECT_EQ(tp->m_aWatchedFigures[0], Sq("a8"));
    EXPECT_EQ(tp->m_aWatchedFigures[1], Sq("f8"));
    EXPECT_EQ(tp->m_aWatchedFigures[2], 255);
    EXPECT_EQ(ctx.m_aWatchedFigureSquares[1], Sq("f8"));
    EXPECT_EQ(ctx.m_aWatchedFigureSquares[2], 255);
    EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[1], Sq("f8"));
    EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[2], 255);

    // The last entry is only freed; the same figure can come back.
    tp->RemoveWatchedFigure(1, nullptr);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 1);
    EXPECT_EQ(tp->m_aWatchedFigures[1], 255);
    // Coming back at index 1 shows that the freed slot is used again; the context's count is 2
    // once more.
    EXPECT_EQ(tp->AddWatchedFigure(Sq("f8")), 1);

    // A given count is lowered instead of the context's; past the end nothing happens.
    uint8_t count = 2;
    // The list is a8, f8 at this point. Removing index 0 moves f8 down and lowers the local count
    // from 2 to 1, while the context's count stays at 2, so a caller passing its own count keeps
    // the books itself.
    tp->RemoveWatchedFigure(0, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 2);
    EXPECT_EQ(tp->m_aWatchedFigures[0], Sq("f8"));
    tp->RemoveWatchedFigure(5, &count);
    EXPECT_EQ(count, 1);
}

TEST(HeuristicRelaxation, EdgeRelaxationForFindForcedMate) {
    TestPosition tp("7k/8/8/8/8/8/8/R3K3", 7);
    TSearchContext& ctx = *tp.m_pContext;
    // Four rules, of which the relaxation treats two: the edge rule is exchanged for the
    // extended-edge rule and SH_ASSERTBLACKKINGSURROUNDED is dropped. The other two must come
    // through unchanged.
    const uint32_t rules = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED | SH_SAVEQUEEN_ROOK;
    tp->m_nSpecialHeuristics = rules;

    // Without the context's permission the call must return false and leave the mask alone.
    ctx.m_bEdgeRelaxForFFMAllowed = 0;
    EXPECT_FALSE(tp->RelaxKeepKingOnTheEdgeForFindForcedMate());
    EXPECT_EQ(tp->m_nSpecialHeuristics, rules);

    ctx.m_bEdgeRelaxForFFMAllowed = 1;
    ASSERT_TRUE(tp->RelaxKeepKingOnTheEdgeForFindForcedMate());
    // The mask from before the change is kept in the context, and the state word must already
    // match the new rules when the call returns.
    EXPECT_EQ(ctx.m_nSavedSpecialHeuristics, rules);
    EXPECT_EQ(tp->m_nSpecialHeuristics, SH_FINDFORCEDMATE | SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEEN_ROOK);
    EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord());

    // The edge rule by itself is not enough: with SH_FINDFORCEDMATE missing, the call refuses and
    // changes nothing.
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    EXPECT_FALSE(tp->RelaxKeepKingOnTheEdgeForFindForcedMate());
    EXPECT_EQ(tp->m_nSpecialHeuristics, SH_KEEPKINGONTHEEDGE);
}

TEST(HeuristicRelaxation, CountingLeavesPositionProblemAndContextAsTheyWere) {
    // Both values of the stop argument must give the same count here and restore everything.
    for (bool stop : {false, true}) {
        TestPosition tp("7k/7p/8/8/8/8/8/R3K3", 7);
        TSearchContext& ctx = *tp.m_pContext;
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        ctx.m_bEdgeRelaxForFFMAllowed = 1; // the first step changes position and context
        // Arbitrary non-zero values in the saved mask and the problem's relaxation fields, so that
        // a field reset to zero instead of restored is caught.
        ctx.m_nSavedSpecialHeuristics = 0x1234;
        tp.m_problem.m_bSeaSnakeRelaxed = 3;
        tp.m_problem.m_aRelaxationState[5][2] = 9;

        TChessboard positionBefore;
        std::memcpy(static_cast<void*>(&positionBefore), static_cast<const void*>(&*tp), sizeof(TChessboard));
        // Plain byte buffers hold the images, so no second problem or context has to be
        // constructed.
        std::vector<unsigned char> problemBefore(sizeof(TChessProblem)), contextBefore(sizeof(TSearchThreadData));
        std::memcpy(problemBefore.data(), static_cast<const void*>(&tp.m_problem), sizeof(TChessProblem));
        // The context is compared as a TSearchThreadData, over the size of that type.
        std::memcpy(contextBefore.data(), static_cast<const void*>(static_cast<TSearchThreadData*>(&ctx)),
                    sizeof(TSearchThreadData));

        const TChessboard::TRelaxationCount count = tp->CountPossibleHeuristicRelaxations(stop);
        // FindForcedMate goes (no cycle steps allowed); the step that drops
        // the ext-edge rule empties the set and is not counted.
        EXPECT_EQ(count.m_nSteps, 1);
        EXPECT_EQ(count.m_nMarkedSteps, 0);

        EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&*tp), static_cast<const void*>(&positionBefore),
                                 sizeof(TChessboard)));
        EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&tp.m_problem), problemBefore.data(), sizeof(TChessProblem)));
        EXPECT_EQ(0, std::memcmp(static_cast<const void*>(static_cast<TSearchThreadData*>(&ctx)), contextBefore.data(),
                                 sizeof(TSearchThreadData)));
    }
}

// The castling history as a set: a square counts while it holds its root
// piece and no move of the line arrived on it, whatever left it meanwhile.
TEST(CastlingHistory, SquareSetFormAgreesWithTheSquareTestAlongALine) {
    TestPosition tp("r3k2r/8/8/8/8/8/8/R3K2R", 9);
    TChessboard& root = *tp;
    // Sets the board that counts as the root of the line, against which the later positions are
    // judged.
    tp.m_pContext->m_pRootBoard = &root;
    const char* const line[] = {"h1h2", "a8a7", "h2h1", "e8d8", "a1b1"};
    const TChessboard* at = &root;
    const uint64_t corners = (1ull << Sq("a1")) | (1ull << Sq("e1")) | (1ull << Sq("h1")) | (1ull << Sq("a8")) |
                             (1ull << Sq("e8")) | (1ull << Sq("h8"));
    // One set per move of the line. A square that has dropped out never returns, so the sets can
    // only shrink; after the last move e1 and h8 are left of the six.
    const uint64_t expectedAfter[] = {
        corners & ~(1ull << Sq("h1")),
        corners & ~(1ull << Sq("h1")) & ~(1ull << Sq("a8")),
        corners & ~(1ull << Sq("h1")) & ~(1ull << Sq("a8")), // the rook is back, but a move arrived on h1
        corners & ~(1ull << Sq("h1")) & ~(1ull << Sq("a8")) & ~(1ull << Sq("e8")),
        corners & ~(1ull << Sq("h1")) & ~(1ull << Sq("a8")) & ~(1ull << Sq("e8")) & ~(1ull << Sq("a1")),
    };
    for (size_t i = 0; i < std::size(line); ++i) {
        const std::string m(line[i]);
        // Splits text such as "h1h2" into its two squares and plays from the position reached so
        // far, so each board has the whole line behind it.
        at = tp.Play(*at, Mv(m.substr(0, 2).c_str(), m.substr(2, 2).c_str()));
        ASSERT_NE(at, nullptr) << m;
        EXPECT_EQ(at->SquaresUntouchedSinceRoot(corners), expectedAfter[i]) << "after " << m;
        uint64_t one = 0;
        for (int s = 0; s < 64; ++s)
            if (at->IsSquareUntouchedSinceRoot(uint8_t(s))) one |= 1ull << s;
        // Asks for all 64 squares at once, empty ones included, and compares with the set built
        // square by square; the two forms must not drift apart.
        EXPECT_EQ(at->SquaresUntouchedSinceRoot(~0ull), one) << "after " << m;
    }
}
