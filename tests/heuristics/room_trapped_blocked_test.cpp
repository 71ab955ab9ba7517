// Room to move of black pieces, pawn-trapped white pieces, walled-in black
// pieces and the path costs of the quicker-mate drivers: each row a position,
// a call and the answer.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/king_edge_deferral.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// F and R turn the letter and the digit of a square name into a zero-based file and rank: e2 gives
// 4 and 1. The range is not checked, so the name must be a lower-case letter a to h and a digit 1
// to 8.
int8_t F(const char* s) { return int8_t(s[0] - 'a'); }
int8_t R(const char* s) { return int8_t(s[1] - '1'); }

} // namespace

// Room asks for more than a legal move. In the first row the rook can step from a8 to a7, but its
// own pawns on a6 and b7 close that square off and the answer is false; without the a6 pawn it is
// true.
TEST(BlackPieceRoom, PiecesWithAndWithoutRoom) {
    enum Call { AnyPiece, RookRoom, KnightMove };
    const struct {
        const char* fen;
        const char* square;
        Call call;
        bool expected;
        const char* why;
    } cases[] = {
        {"rb6/1p6/p7/7k/8/8/8/K7", "a8", AnyPiece, false, "the only free neighbour is a dead end"},
        {"rb6/1p6/8/7k/8/8/8/K7", "a8", AnyPiece, true, "the pocket opens downwards"},
        {"4k3/4r3/4R3/4p3/8/8/8/K7", "e7", RookRoom, false, "pinned on the file, which is closed beyond the pinner"},
        {"4k3/4r3/4R3/8/8/8/8/K7", "e7", RookRoom, true, "pinned, but free to move along the file"},
        {"4k3/4r3/8/4p3/8/8/8/K7", "e7", RookRoom, true, "unpinned: sideways"},
        {"8/8/8/n7/8/8/8/K3k3", "a5", KnightMove, true, "on the a-file the king on e1 cannot pin it"},
        {"4k3/8/4n3/8/8/8/8/K3R3", "e6", KnightMove, false, "pinned on the file"},
        {"n6k/2p5/1p6/8/8/8/8/K7", "a8", KnightMove, false, "every jump square is black"},
    };
    for (const auto& c : cases) {
        // The number of plies also settles the side to move: odd is White, even is Black.
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        // A Call value without a case below would leave this false and pass for an answer, so a
        // new enumerator needs its own case.
        bool got = false;
        switch (c.call) {
        case AnyPiece: got = tp->CanBlackPieceOnSquareMove(F(c.square), R(c.square)); break;
        case RookRoom: got = tp->HasBlackRookRoom(F(c.square), R(c.square)); break;
        case KnightMove: got = tp->CanBlackKnightMove(F(c.square), R(c.square)); break;
        }
        EXPECT_EQ(got, c.expected) << c.fen << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

// The knight on d3 stops the d4 pawn from advancing and there is nothing to take on c3 or e3, so
// the en passant capture on e3 is the one move it could have.
TEST(BlackPieceRoom, PawnTakesEnPassantUnlessItExposesTheKing) {
    TestPosition free("7k/8/8/8/3pP3/3n4/8/K7", 2);
    // The placement alone does not tell how the pawn came to e4; the double step has to be
    // recorded for the capture to exist.
    free.SetLastMove("e2", "e4");
    EXPECT_TRUE(free->CanBlackPieceOnSquareMove(F("d4"), R("d4")));

    // The capture takes both d4 and e4 off the fourth rank, which opens the line from the rook on
    // h4 to the king on a4.
    TestPosition exposed("8/8/8/8/k2pP2R/3n4/8/K7", 2);
    exposed.SetLastMove("e2", "e4");
    EXPECT_FALSE(exposed->CanBlackPieceOnSquareMove(F("d4"), R("d4")));

    // Same placement as the first case, but the last move is a single step from e3, which gives no
    // right to capture en passant.
    TestPosition noDoubleStep("7k/8/8/8/3pP3/3n4/8/K7", 2);
    noDoubleStep.SetLastMove("e3", "e4");
    EXPECT_FALSE(noDoubleStep->CanBlackPieceOnSquareMove(F("d4"), R("d4")));
}

// Several rows differ from a neighbour by one man, to show what decides the answer. Without the b4
// pawn, for example, nothing guards a3 and the queen on a1 gets out along the file.
TEST(TrappedWhitePieces, PawnBlockedSquaresAndTraps) {
    enum Call { Blocked, Queen, Rook, PawnRun };
    const struct {
        const char* fen;
        const char* square;
        Call call;
        bool expected;
        const char* why;
    } cases[] = {
        {"7k/8/8/4p3/4P3/8/8/K7", "e4", Blocked, true, "a white pawn held by the pawn in front"},
        {"7k/8/8/3ppp2/4P3/8/8/K7", "e4", Blocked, true, "it stands guarded by two black pawns as well"},
        {"8/5k2/8/3p4/8/1B6/8/K7", "e4", Blocked, false, "the guarding pawn is pinned on another diagonal"},
        {"8/5k2/8/3p4/8/1B6/8/K7", "c4", Blocked, true, "taking on c4 stays on the pinning line"},
        {"7k/8/8/8/1p6/1b6/1P1p4/Q6K", "a1", Queen, true, "a queen in the corner with only blocked exits"},
        {"7k/8/8/8/8/1b6/1P1p4/Q6K", "a1", Queen, false, "without the guard of a3 the file is open"},
        {"7k/8/8/8/8/p7/P1p5/RB5K", "a1", Rook, true, "the file and the rank end on held men"},
        {"7k/8/8/8/8/p7/P7/RB5K", "a1", Rook, false, "the bishop may step away"},
        {"7k/8/8/8/1n6/8/p1p5/RN5K", "a1", Rook, true, "Rxa2 is met by Nxa2: the rook alone attacks a2"},
        {"7k/5Q2/8/8/1n6/8/p1p5/RN5K", "a1", Rook, false, "the queen attacks a2 too"},
        // Past the guarded b1 the c1 knight has legal moves, though no safe
        // one, and no black piece defends the c2 pawn in front of it: it can
        // get out of the way.
        {"7k/8/8/8/2p5/p4p2/P1p5/R1N4K", "a1", Rook, false, "the c1 knight can move out of the rook's way"},
        {"7k/8/8/4p3/2pp4/p4p2/P1p5/Q1N4K", "a1", Queen, false, "the c1 knight can move out of the queen's way"},
        {"K7/8/8/8/8/3p4/8/7k", "d3", PawnRun, true, "nothing stands in the pawn's way"},
        {"K7/8/8/8/8/3p4/4P3/7k", "d3", PawnRun, false, "a white pawn beside its path"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        const TChessboard before = *tp;
        // The queen and rook tests take a square index, the other two a file and a rank.
        const uint8_t s = Sq(c.square);
        bool got = false;
        switch (c.call) {
        case Blocked: got = tp->IsSquarePawnBlocked(F(c.square), R(c.square)); break;
        case Queen: got = tp->IsWhiteQueenTrappedByPawns(s); break;
        case Rook: got = tp->IsWhiteRookTrappedByPawns(s); break;
        case PawnRun: got = tp->CanBlackPawnRunFree(F(c.square), R(c.square)); break;
        }
        EXPECT_EQ(got, c.expected) << c.fen << " " << c.square << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

// Blocked does not mean stalemated: with a pawn on d5 facing a rook on d4 the plain test says true
// although the black king on h8 can move. The strict test does not stop at the rook but follows
// the file below it, and in the third row it meets the white king on d1 and says true.
TEST(BlockedBlackPieces, PawnsAndOfficersWalledIn) {
    const struct {
        const char* fen;
        bool plain;
        bool strict;
        const char* why;
    } cases[] = {
        {"8/8/8/3p4/3k4/8/8/7K", false, false, "the black king in front can step aside"},
        {"7k/8/8/3p4/3R4/8/8/7K", true, false, "the strict test looks past the rook"},
        {"7k/8/8/3p4/3R4/8/8/3K4", true, true, "the walk ends on the white king"},
        {"7k/8/8/3p4/3R4/2B5/8/7K", true, false, "a capture further down frees the pawn"},
        {"rb5k/p1p5/P1P5/8/8/8/8/7K", true, false, "walled in, but the pawns look past the white pawns"},
        {"rk6/p1p5/P1P5/8/8/8/8/7K", false, false, "the king next to the rook does not wall it in"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        TSquareList scratch{};
        EXPECT_EQ(tp->AreBlackPiecesBlocked(scratch), c.plain) << c.fen << ": " << c.why;
        EXPECT_EQ(tp->AreBlackPiecesBlockedStrict(scratch), c.strict) << c.fen << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

// From a8 a knight can jump only to b6 and c7. Both hold its own pawns in the first position; in
// the second c7 is empty, and that one jump is enough to make the answer false.
TEST(BlockedBlackPieces, OfficersIgnoreFreePawnsAndShortGamesAreNotLookedAt) {
    TestPosition knight("n6k/2p5/1p6/7p/8/8/8/7K", 2);
    TSquareList scratch{};
    EXPECT_TRUE(knight->AreBlackOfficersBlocked(knight->m_aSquares, scratch)) << "the free h-pawn is not looked at";
    TestPosition open("n6k/8/1p6/7p/8/8/8/7K", 2);
    EXPECT_FALSE(open->AreBlackOfficersBlocked(open->m_aSquares, scratch));

    TestPosition shortGame("rb5k/p1p5/P1P5/8/8/8/8/Q6K", 7);
    EXPECT_FALSE(shortGame->IsBlackBlockedWithoutWhiteQueen(false));
}

TEST(BlockedBlackPieces, OnlyTheWhiteQueenCanAct) {
    // Black is walled in by its own men and White's pawns, and the white king
    // and pawns stand behind guarded black pawns: only the queen could move.
    const char* fen = "rb2k2b/p1p3p1/P1P3Pp/6pP/6K1/8/8/3Q4";
    const struct {
        int plies;
        bool strict;
        int expected;
        const char* why;
    } cases[] = {
        {9, false, 1, "every black piece blocked, every white piece but the queen held"},
        {9, true, 0, "the strict walk looks past the white pawns in front of the black ones"},
        {7, false, 0, "too few plies to look"},
    };
    for (const auto& c : cases) {
        TestPosition tp(fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(int(tp->IsBlackBlockedWithoutWhiteQueen(c.strict)), c.expected) << c.why;
        // With a queen on the board, the form that also looks for a promotion has to give the same
        // answer in each row.
        EXPECT_EQ(int(tp->IsBlackBlockedWithoutWhiteQueenOrPromotion(c.strict)), c.expected) << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.why;
    }
}

// Without a white queen, a pawn that will become one counts in its place.
// Black's bishops on a8 and h1 are shut in by their own pawns; White has the
// king and two pawns, so the lone-pawn fallback never applies.
TEST(BlockedBlackPieces, APawnAboutToQueenStandsInForTheQueen) {
    // The pawn may still be short of the seventh rank: the last two rows start it on e6, so e6-e7
    // comes before the promotion. Black has to be held during that step as well, and in the last
    // row the king on h5 is not.
    const struct {
        const char* fen;
        int plies;
        int expected;
        const char* why;
    } cases[] = {
        {"b7/1p2P3/1p6/1P5k/8/8/6p1/6Kb", 9, 1, "e8=Q and nothing can take the queen"},
        {"b7/1p2P3/1p6/1P5k/8/8/6p1/6Kb", 10, 0, "Black to move: no promotion to count on"},
        {"b7/1p2Pk2/1p6/1P6/8/8/6p1/6Kb", 9, 0, "the black king takes the new queen"},
        {"b4k2/1p6/1p2P3/1P6/8/8/6p1/6Kb", 9, 1, "the king beside the pawn's file, no black piece covers e7 or e8"},
        {"b7/1p6/1p2P3/1P5k/8/8/6p1/6Kb", 9, 0, "after e7 the black king still has moves"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(int(tp->IsBlackBlockedWithoutWhiteQueenOrPromotion(false)), c.expected) << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.why;
    }
}

// The context is filled in by hand: a stored count of one blocked knight and a watch list naming
// a8. Below the root the stored count is not simply handed back; the watched knight is judged
// again on the current board.
TEST(BlockedBlackPieces, WatchedKnightsCountWhileStillBlocked) {
    const char* fen = "n6k/2p5/1p6/8/8/8/4K3/8";
    TestPosition tp(fen, 4);
    tp.SetLastMove("e1", "e2");
    TSearchContext& ctx = *tp.m_pContext;
    ctx.m_nBlockedBlackKnights = 1;
    ctx.m_nWatchedFigureCount = 1;
    // The knight stands where it stood at the root, so both lists name a8; the next test has them
    // differ.
    ctx.m_aWatchedFigureSquares[0] = ctx.m_aWatchedFigureRootSquares[0] = Sq("a8");
    tp->m_shPliesAtRoot = 5; // one ply below the root
    EXPECT_EQ(tp->CountBlockedBlackKnights(), 1);
    EXPECT_EQ(tp->CountBlockedBlackQueens(), 0);

    TestPosition freed("n6k/8/1p6/8/8/8/4K3/8", 4);
    freed.SetLastMove("e1", "e2");
    TSearchContext& c2 = *freed.m_pContext;
    c2.m_nBlockedBlackKnights = 1;
    c2.m_nWatchedFigureCount = 1;
    c2.m_aWatchedFigureSquares[0] = c2.m_aWatchedFigureRootSquares[0] = Sq("a8");
    freed->m_shPliesAtRoot = 5;
    EXPECT_EQ(freed->CountBlockedBlackKnights(), 0) << "c7 is free now";
    // Plies left and plies at the root are now equal, which makes this the root itself: the stored
    // 1 comes back even though c7 is empty.
    freed->m_shPliesAtRoot = 4;
    EXPECT_EQ(freed->CountBlockedBlackKnights(), 1) << "at the root the stored count stands";
}

// A list set below the root names the knight where it stands then; the
// count follows it from its square in the root position.
TEST(BlockedBlackPieces, AWatchedKnightThatMovedBeforeTheListWasSetIsFollowed) {
    TestPosition tp("1k6/1pp5/1n6/8/8/8/4K3/8", 6);
    TSearchContext& ctx = *tp.m_pContext;
    // The root board has to be known before the list is set, since a8 is traced back through it to
    // b6, the knight's square there.
    ctx.m_pRootBoard = &*tp;
    TChessboard* afterKnight = tp.Play(*tp, Mv("b6", "a8"));
    // Play gives null for a move it refuses; the ASSERT ends the test before the pointer is used.
    ASSERT_NE(afterKnight, nullptr);
    const uint8_t a8 = Sq("a8");
    afterKnight->SetDontLetFigureUnblockList(1, &a8);
    EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[0], Sq("b6"));
    ctx.m_nBlockedBlackKnights = 1;
    TChessboard* afterKing = tp.Play(*afterKnight, Mv("e2", "e3"));
    ASSERT_NE(afterKing, nullptr);
    // The c7 pawn never moves, so b6 alone decides: empty after the knight left it, the count is
    // 0, and b7-b6 closes it again.
    EXPECT_EQ(afterKing->CountBlockedBlackKnights(), 0) << "b6 is free";
    TChessboard* afterPawn = tp.Play(*afterKing, Mv("b7", "b6"));
    ASSERT_NE(afterPawn, nullptr);
    EXPECT_EQ(afterPawn->CountBlockedBlackKnights(), 1) << "b6 and c7 hold the knight on a8";
}

// Costs add up along the line. An undefended knight costs 1, and with a stuck white pawn on a3
// before it the total is 9, so the pawn accounts for 8, the same as a defended knight.
TEST(QuickerMateDriverServices, PathCostsTowardsTheBlackKing) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        int cost;
        const char* why;
    } lines[] = {
        {"7k/8/8/1p6/n7/8/8/K7", "a1", "a8", 8, "a black knight its pawn defends"},
        {"7k/8/8/8/n7/8/8/K7", "a1", "a8", 1, "an undefended black knight"},
        {"7k/8/8/8/n7/P7/8/K7", "a1", "a8", 9, "a white pawn that cannot move, then the knight"},
        {"7k/8/8/8/8/N7/8/K7", "a1", "a8", 1, "a white knight that can step aside"},
    };
    for (const auto& c : lines) {
        TestPosition tp(c.fen, 3);
        EXPECT_EQ(tp->GetLineObstacleCost(F(c.from), R(c.from), F(c.to), R(c.to)), c.cost) << c.fen << ": " << c.why;
    }
    // From e2 the way up the file meets the knight on e4, which the d5 pawn defends, so the cost
    // is 8 and the square counts as out of reach. With both men gone, in the open position below,
    // it is reachable.
    TestPosition blocked("4k3/8/8/3p4/4n3/8/8/K7", 3);
    EXPECT_EQ(blocked->GetPathCostFromBlackKingZone(F("e2"), R("e2")), 8);
    EXPECT_FALSE(blocked->IsSquareNearBlackKingReachable(F("e2"), R("e2")));
    EXPECT_EQ(blocked->GetPathCostFromBlackKingZone(F("e6"), R("e6")), 0) << "inside the king's zone";
    EXPECT_FALSE(blocked->IsSquareNearBlackKingReachable(F("a1"), R("a1")));
    TestPosition open("4k3/8/8/8/8/8/8/K7", 3);
    EXPECT_TRUE(open->IsSquareNearBlackKingReachable(F("e2"), R("e2")));
}

TEST(QuickerMateDriverServices, QueenPromotionsOfASeventhRankPawn) {
    TChessMove moves[4];
    TestPosition pinned("3r1b2/4P3/8/2K5/8/8/8/7k", 3);
    // The bishop on f8 pins the pawn to the king on c5, so taking that bishop is the one promotion
    // that does not expose the king. ASSERT is used because moves[0] is read next.
    ASSERT_EQ(pinned->GenerateWhitePawnQueenPromotions(moves, Sq("e7")), 1) << "only along the pinning diagonal";
    EXPECT_EQ(MoveText(moves[0]), "e7f8q");
    TestPosition free("3r4/4P3/8/2K5/8/8/8/7k", 3);
    // With the bishop gone the pawn can step to e8 or take the rook on d8, and each counts once.
    EXPECT_EQ(free->GenerateWhitePawnQueenPromotions(moves, Sq("e7")), 2);
    TSquareList64 list{};
    free->CollectInnerSquaresOfPiece(list, WP);
    free->CollectInnerSquaresOfPiece(list, WP);
    EXPECT_EQ(list.m_nCount, 1) << "e7 once";
}

// The search's own cut-off test is asked without the reply: the deferral
// of the king-edge rule must not arm the context's deadline from inside it.
TEST(QuickerMateDriverServices, TrackedPieceSearchLeavesTheDeferralDeadline) {
    TestPosition p("6k1/8/8/8/8/8/8/KR6", 7);
    ArmKingEdgeDeferral(p);
    p->m_nRootKind = 2; // no reply ordering asks the cut-off test
    (void)p->FindMateWithTrackedPiece(7, kNoSquare, kNoSquare);
    // The deadline must still read as it did before the search ran.
    EXPECT_EQ(p.m_pContext->m_shEdgeRelaxCheckPly, 77);
}

TEST(QuickerMateDriverServices, TrackedPieceSearch) {
    // Kf8 leaves Black only a3-a2; that reply ends the line when a2 is the target.
    const char* fen = "7k/5K2/5N2/8/8/p7/8/8";
    TestPosition tp(fen, 5);
    const TChessboard before = *tp;
    // Success with a target says only that the pawn was brought from a3 to a2. The same depth
    // without a target asks for a real mate, and there is none.
    EXPECT_TRUE(tp->FindMateWithTrackedPiece(3, Sq("a3"), Sq("a2")));
    EXPECT_FALSE(tp->FindMateWithTrackedPiece(3, kNoSquare, kNoSquare));
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));

    TestPosition mateInTwo("7k/8/5K2/8/8/8/8/6R1", 5); // Kf7 and Rh1 mates
    EXPECT_FALSE(mateInTwo->FindMateWithTrackedPiece(1, kNoSquare, kNoSquare)) << "depth 1 asks the mate in one only";
    EXPECT_TRUE(mateInTwo->FindMateWithTrackedPiece(3, kNoSquare, kNoSquare));

    // Black is to move. If he passed, Ra8 would mate on the back rank, because his own pawns on g7
    // and h7 shut the king in; without the rook the threat is gone.
    TestPosition threat("7k/6pp/1p6/8/8/2K5/8/R7", 8);
    EXPECT_TRUE(threat->DoesWhiteThreatenMateInFour());
    TestPosition noThreat("7k/6pp/1p6/8/8/2K5/8/8", 8);
    EXPECT_FALSE(noThreat->DoesWhiteThreatenMateInFour());
}
