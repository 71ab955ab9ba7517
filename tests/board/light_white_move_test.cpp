// The light white make-move of the GUI side: restriction modes, castling
// history, capture bookkeeping without the search's refusals, and agreement
// with the search's make-move on random positions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Copies `from` into its child slot and plays White's move there with the
// light make-move; nullptr when refused.
TChessboard* PlayLight(TestPosition& tp, const TChessboard& from, TChessMove move) {
    // The child goes into the slot numbered by the parent's plies left. A root with 7 plies puts
    // it in slot 7, and since the child then has 6, its own child goes to slot 6. Two calls from
    // the same parent share one slot, so the second overwrites the board behind the first returned
    // pointer.
    TChessboard* child = &tp.m_pContext->m_aBoardStack[from.m_shPliesLeft];
    *child = from;
    // The copy brought along the parent's own back link, so it must be redirected to the position
    // the move starts from.
    child->m_pParent = &from;
    return child->MakeWhiteMoveRestrictedOutsideSearch(move) ? child : nullptr;
}

// ---- Move restriction ----

TEST(LightWhiteMove, OneColourModes) {
    // Mode 1 allows arrival on light squares, mode 2 on dark ones, and mode 0 sets no limit. The
    // colour of the starting square does not matter: e2-e3 passes in mode 2 although e2 is light.
    const struct {
        uint8_t mode;
        const char* from;
        const char* to;
        bool made;
    } cases[] = {
        {1, "e2", "e4", false}, // light, but a double step passes a dark square
        {1, "e4", "d5", true},  // capture onto a light square
        {1, "b1", "c3", false}, // knight onto a dark square
        {1, "e1", "d1", true},  {2, "b1", "c3", true}, {2, "e2", "e3", true}, {2, "e4", "d5", false},
        {2, "e2", "e4", false}, {0, "e2", "e4", true}, {0, "b1", "c3", true},
    };
    for (const auto& c : cases) {
        TestPosition tp("7k/8/8/3p4/4P3/8/4P3/1N2K3", 7);
        // The mode is set on the root and reaches the child through the board copy in PlayLight.
        tp->m_nMoveRestriction = c.mode;
        EXPECT_EQ(PlayLight(tp, *tp, Mv(c.from, c.to)) != nullptr, c.made) << int(c.mode) << c.from << c.to;
    }
}

// In mode 3 the squares of the cage set are closed to White, both for landing and for passing
// over, and White has no move once Black has left a wall square.
TEST(LightWhiteMove, SeparatedBishopMode) {
    TestPosition tp("2b4k/1p1p4/8/8/8/8/8/R1N1K3", 9);
    tp->m_nMoveRestriction = 3;
    TSearchContext& ctx = *tp.m_pContext;
    // The walls are the squares of the two pawns that shut in the bishop on c8. Both sets are
    // cleared and filled by hand, so the expectations below rest on these five squares and not on
    // what the set-up computed.
    ctx.m_aBishopCageWalls.Clear().Insert(Sq("b7"));
    ctx.m_aBishopCageWalls.Insert(Sq("d7"));
    ctx.m_aBishopCageSquares.Clear().Insert(Sq("a4"));
    ctx.m_aBishopCageSquares.Insert(Sq("b3"));
    ctx.m_aBishopCageSquares.Insert(Sq("d2"));

    EXPECT_EQ(PlayLight(tp, *tp, Mv("a1", "a6")), nullptr); // crosses a4
    EXPECT_EQ(PlayLight(tp, *tp, Mv("a1", "a4")), nullptr); // lands on a4
    // a3 is the last square before a4, so the rook stops short of the closed square.
    EXPECT_NE(PlayLight(tp, *tp, Mv("a1", "a3")), nullptr);
    EXPECT_EQ(PlayLight(tp, *tp, Mv("c1", "b3")), nullptr); // lands on a line square
    EXPECT_NE(PlayLight(tp, *tp, Mv("c1", "d3")), nullptr); // the knight jumps past d2
    EXPECT_EQ(PlayLight(tp, *tp, Mv("e1", "d2")), nullptr);         // the king steps onto d2
    EXPECT_NE(PlayLight(tp, *tp, Mv("e1", "f2")), nullptr);
    // Unlike the search's make-move, nothing of Black's is lifted.
    TChessboard* p1 = PlayLight(tp, *tp, Mv("a1", "a3"));
    ASSERT_NE(p1, nullptr);
    // The caged bishop is still on its square after the move.
    EXPECT_EQ(p1->m_aSquares[Sq("c8")], BB);

    // Black's last move left a wall square: White has no move at all.
    TChessboard* p2 = tp.Play(*p1, Mv("b7", "b6"));
    ASSERT_NE(p2, nullptr);
    TChessboard stay = *p2;
    // None of these moves touches a4, b3 or d2, so the refusal can come from nothing but the pawn
    // having left b7. After h8-g8 below, the same a3-a2 is made.
    for (TChessMove m : {Mv("a3", "a2"), Mv("e1", "f1"), Mv("c1", "e2")})
        EXPECT_EQ(PlayLight(tp, stay, m), nullptr) << MoveText(m);
    // Another Black move does not stop White.
    TChessboard* q2 = tp.Play(*p1, Mv("h8", "g8"));
    ASSERT_NE(q2, nullptr);
    EXPECT_NE(PlayLight(tp, *q2, Mv("a3", "a2")), nullptr);
}

// ---- Castling ----

TEST(LightWhiteMove, CastlingMovesTheRookAndChecks) {
    TestPosition tp("5k2/8/8/8/8/8/8/R3K2R", 7);
    TChessboard* child = PlayLight(tp, *tp, Mv("e1", "g1"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_aSquares[Sq("f1")], WR);
    EXPECT_EQ(child->m_aSquares[Sq("h1")], 0);
    EXPECT_EQ(child->WhiteKingSquare(), Sq("g1"));
    // The rook that castling brings to f1 looks up the open f-file at the king on f8, so the check
    // comes from a piece other than the one named in the move.
    EXPECT_EQ(child->m_nBlackChecker, Sq("f1"));
    const uint8_t* rooks = child->m_aWhitePieceSquares + WPS_ROOK1;
    // The order of the two rooks in the piece list is left open; what matters is that h1 was
    // replaced by f1 and a1 kept.
    EXPECT_TRUE((rooks[0] == Sq("a1") && rooks[1] == Sq("f1")) || (rooks[0] == Sq("f1") && rooks[1] == Sq("a1")));

    // This reuses the slot of the first castling, so all checks on that child have to come before
    // it. The rook lands on d1, off the f-file, and gives no check.
    child = PlayLight(tp, *tp, Mv("e1", "c1"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_aSquares[Sq("d1")], WR);
    EXPECT_EQ(child->m_aSquares[Sq("a1")], 0);
    EXPECT_EQ(child->m_nBlackChecker, kNoSquare);
}

// After four half-moves the pieces stand exactly as at the root. The placement alone would permit
// castling, so the refusal has to come from the record of the moves played.
TEST(LightWhiteMove, CastlingRefusedAfterTheRookWentAndCameBack) {
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 9);
    TChessboard* p1 = PlayLight(tp, *tp, Mv("h1", "h4"));
    ASSERT_NE(p1, nullptr);
    TChessboard* p2 = tp.Play(*p1, Mv("a8", "b8"));
    ASSERT_NE(p2, nullptr);
    TChessboard* p3 = PlayLight(tp, *p2, Mv("h4", "h1"));
    ASSERT_NE(p3, nullptr);
    TChessboard* p4 = tp.Play(*p3, Mv("b8", "a8"));
    ASSERT_NE(p4, nullptr);
    EXPECT_EQ(PlayLight(tp, *p4, Mv("e1", "g1")), nullptr);
    // Straight from the root the same castling is made.
    EXPECT_NE(PlayLight(tp, *tp, Mv("e1", "g1")), nullptr);
}

// ---- King safety and checks ----

TEST(LightWhiteMove, EnPassantThatOpensTheRankIsRefused) {
    TestPosition tp("7k/8/8/KPp4r/8/8/8/8", 7);
    // En passant depends on the last move, which a bare placement does not tell; it has to be set
    // before the capture is tried.
    tp.SetLastMove("c7", "c5");
    // The capture takes both the b5 and the c5 pawn off the fifth rank, which leaves the rook on
    // h5 a clear line to the king on a5.
    EXPECT_EQ(PlayLight(tp, *tp, Mv("b5", "c6")), nullptr);
    // With a blocker left on the rank the capture is made and marked.
    TestPosition shut("7k/8/8/KPp2n1r/8/8/8/8", 7);
    shut.SetLastMove("c7", "c5");
    TChessMove move = Mv("b5", "c6");
    // 99 is a planted value: finding 1 afterwards proves that the call wrote the score itself.
    move.m_nScore = 99;
    // The child is built by hand here because PlayLight takes the move by value, and the score
    // written back into it would be lost.
    TChessboard* child = &shut.m_pContext->m_aBoardStack[shut->m_shPliesLeft];
    *child = *shut;
    child->m_pParent = &*shut;
    ASSERT_TRUE(child->MakeWhiteMoveRestrictedOutsideSearch(move));
    EXPECT_EQ(move.m_nScore, 1);
    EXPECT_EQ(child->m_move.m_nScore, 1);
    EXPECT_EQ(child->m_aSquares[Sq("c5")], 0);
    EXPECT_EQ(child->m_aPieceCounts[PC_BP], 0);
    // The recorded square is c5, where the taken pawn stood, not c6, where the capturing pawn
    // arrives.
    EXPECT_EQ(shut.m_pContext->m_aCaptureSquares[0], Sq("c5"));
    EXPECT_EQ(shut.m_pContext->m_aCapturedPieces[0], BP);
}

TEST(LightWhiteMove, KnightChecksAndUncoversTheRook) {
    TestPosition tp("4k3/8/8/4N3/8/8/8/4R2K", 7);
    TChessboard* child = PlayLight(tp, *tp, Mv("e5", "f6"));
    ASSERT_NE(child, nullptr);
    // 64 lies outside the squares 0 to 63 and stands for a double check: the knight attacks e8
    // from f6 while the rook attacks it along the e-file it has just opened.
    EXPECT_EQ(child->m_nBlackChecker, 64);
    EXPECT_EQ(child->m_nWhiteChecker, kNoSquare);
    EXPECT_EQ(child->m_aWhitePieceSquares[WPS_KNIGHT1], Sq("f6"));
}

TEST(LightWhiteMove, InCheckOnlyMovesThatEndTheCheck) {
    TestPosition tp("4k3/8/8/8/8/3n4/8/3RK3", 7);
    ASSERT_EQ(tp->m_nWhiteChecker, Sq("d3"));
    // A knight's check cannot be blocked, so a rook move that does not take on d3 leaves the king
    // attacked.
    EXPECT_EQ(PlayLight(tp, *tp, Mv("d1", "d2")), nullptr);
    EXPECT_EQ(PlayLight(tp, *tp, Mv("e1", "f2")), nullptr); // the knight covers f2
    EXPECT_NE(PlayLight(tp, *tp, Mv("e1", "e2")), nullptr);
    TChessboard* child = PlayLight(tp, *tp, Mv("d1", "d3"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_nWhiteChecker, kNoSquare);
}

// ---- Capture bookkeeping ----

TEST(LightWhiteMove, CaptureRecordsKeepThreeEntries) {
    TestPosition tp("7k/7p/n7/8/8/8/8/R3K3", 7);
    TSearchContext& ctx = *tp.m_pContext;
    // The filler byte shows which entries the call writes.
    std::memset(ctx.m_aCapturedPieces, 0xEE, 3);
    // The count of recorded losses sits in bits 4 and 5: 0x20 is two and 0x30 is three. The count
    // before the capture is also the index of the new entry, so this capture goes to entry 2 and
    // raises the field to 0x30.
    tp->m_nMoveRestriction = 0x20; // two of White's captures recorded
    TChessboard* child = PlayLight(tp, *tp, Mv("a1", "a6"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_nMoveRestriction & MR_BLACK_LOSSES, 0x30);
    EXPECT_EQ(ctx.m_aCapturedPieces[2], BN);
    EXPECT_EQ(ctx.m_aCaptureSquares[2], Sq("a6"));
    // A fourth capture is made but not recorded.
    tp->m_nMoveRestriction = 0x30;
    std::memset(ctx.m_aCapturedPieces, 0xEE, 3);
    child = PlayLight(tp, *tp, Mv("a1", "a6"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_aPieceCounts[PC_BN], 0);
    EXPECT_EQ(child->m_nMoveRestriction & MR_BLACK_LOSSES, 0x30);
    // With the count at three there is no entry left; writing one more would go past the
    // three-byte record, so all three must still hold the filler.
    for (uint8_t entry : ctx.m_aCapturedPieces) EXPECT_EQ(entry, 0xEE);
}

TEST(LightWhiteMove, TakingAPromotedQueenLowersThePromotionCount) {
    // Starting from 0, the promotion makes the count 1 and the capture brings it back to 0.
    // Starting from 2, it reaches 3, the highest value, which may stand for more than three
    // promotions and is therefore not lowered.
    for (uint16_t start : {0, 2}) {
        TestPosition tp("7k/7p/8/8/8/K7/6p1/5R2", 7);
        TChessboard* p1 = PlayLight(tp, *tp, Mv("a3", "a4"));
        ASSERT_NE(p1, nullptr);
        // The count is planted on the board after White's first move, so that Black's promotion,
        // played from that board, carries it on.
        p1->m_shStateFlags = uint16_t((p1->m_shStateFlags & ~STF_BLACK_PROMOTIONS) | start);
        TChessboard* p2 = tp.Play(*p1, Mv("g2", "g1", PK_QUEEN));
        ASSERT_NE(p2, nullptr);
        ASSERT_EQ(p2->m_shStateFlags & STF_BLACK_PROMOTIONS, start + 1);
        TChessboard* p3 = PlayLight(tp, *p2, Mv("f1", "g1"));
        ASSERT_NE(p3, nullptr);
        // From 3 (saturated) nothing is taken off.
        EXPECT_EQ(p3->m_shStateFlags & STF_BLACK_PROMOTIONS, start == 2 ? 3 : 0);
        EXPECT_EQ(p3->m_aPieceCounts[PC_BQ], 0);
    }
}

// The search refuses these captures (too little left to mate); here they are
// made and only marked.
TEST(LightWhiteMove, BareBlackKingIsMarkedNotRefused) {
    const struct {
        const char* name;
        const char* fen;
        TChessMove move;
        bool wrongBishopBefore;
        bool wrongBishopAfter;
    } cases[] = {
        {"KnightTakesTheLastKnight", "7k/8/8/8/8/2n5/8/1N2K3", Mv("b1", "c3"), false, false},
        {"LoneBishopTakesTheLastKnight", "7k/8/8/8/8/8/1n6/2B1K3", Mv("c1", "b2"), false, false},
        // The new bishop stands on b8 off the rook file: the flag goes.
        {"PawnTakesAndBecomesABishop", "1n5k/P7/8/8/8/8/8/2B1K3", Mv("a7", "b8", PK_BISHOP), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 7);
        // The flag is set beforehand in the promotion case, so that its absence afterwards shows
        // the move cleared it.
        if (c.wrongBishopBefore) tp->m_shStateFlags |= STF_WRONG_BISHOP;
        // The search's result is reduced to a bool at once, because the next call writes to the
        // board stack again.
        const bool searchMade = tp.Play(*tp, c.move) != nullptr;
        TChessboard* child = PlayLight(tp, *tp, c.move);
        ASSERT_NE(child, nullptr);
        EXPECT_NE(child->m_shSearchFlags & SF_BARE_BLACK_KING, 0);
        EXPECT_EQ((child->m_shStateFlags & STF_WRONG_BISHOP) != 0, c.wrongBishopAfter);
        EXPECT_FALSE(searchMade);
    }
}

TEST(LightWhiteMove, WrongBishopFlagSetByAPieceClearedByAPawn) {
    // Dark bishop, a-pawns: a8 is light.
    TestPosition tp("7k/7p/8/1n6/P7/8/3n4/2B1K3", 9);
    TChessboard* p1 = PlayLight(tp, *tp, Mv("c1", "d2"));
    ASSERT_NE(p1, nullptr);
    // The flag is set although Black still has a knight and a pawn: it depends on White's bishop
    // and pawns, not on Black being bare.
    EXPECT_NE(p1->m_shStateFlags & STF_WRONG_BISHOP, 0);
    TChessboard* p2 = tp.Play(*p1, Mv("h7", "h6"));
    ASSERT_NE(p2, nullptr);
    // The capture takes the last a-pawn to the b-file, where the light corner a8 no longer
    // decides, so the flag has to go.
    TChessboard* p3 = PlayLight(tp, *p2, Mv("a4", "b5"));
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->m_shStateFlags & STF_WRONG_BISHOP, 0);
}

// ---- Fields left alone ----

TEST(LightWhiteMove, HeuristicsAndThePlyResultStayUntouched) {
    TestPosition tp("7k/7p/n7/8/8/8/8/R3K3", 7);
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_CAPTUREKNIGHT | SH_SINGLEQUEENMATE;
    tp->m_nHeuristicStateWord = 0x12345678;
    tp.m_pContext->m_bAutoRelaxEdgeHeuristics = 1;
    // The child will have one ply fewer than the root, 6 instead of 7, so this plants a value in
    // the entry belonging to the child's ply.
    tp.m_pContext->m_aStopPly[tp->m_shPliesLeft - 1] = 7;
    TChessboard* child = PlayLight(tp, *tp, Mv("a1", "a6"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_nSpecialHeuristics, SH_KEEPKINGONTHEEDGE | SH_CAPTUREKNIGHT | SH_SINGLEQUEENMATE);
    EXPECT_EQ(child->m_nHeuristicStateWord, 0x12345678u);
    EXPECT_EQ(tp.m_pContext->m_aStopPly[child->m_shPliesLeft], 7);
    EXPECT_EQ(child->m_shPliesLeft, 6);
}

TEST(LightWhiteMove, NoPlyLeftKeepsTheCountAndTheCheckerByte) {
    TestPosition tp("4k3/8/8/8/8/8/8/R3K3", 0);
    TChessboard copy = *tp;
    copy.m_pParent = &*tp;
    // The rook on a8 does check the king on e8, yet with no ply left the checker byte is not
    // worked out, and the planted 17 stays. The ply count likewise stays at 0 instead of dropping
    // below it.
    copy.m_nBlackChecker = 17;
    TChessMove move = Mv("a1", "a8");
    ASSERT_TRUE(copy.MakeWhiteMoveRestrictedOutsideSearch(move));
    EXPECT_EQ(copy.m_shPliesLeft, 0);
    EXPECT_EQ(copy.m_nBlackChecker, 17);
    EXPECT_EQ(copy.m_aSquares[Sq("a8")], WR);
}

TEST(LightWhiteMove, MovesThatFitNoWhiteMoveAreRefused) {
    TestPosition tp("4k3/8/8/8/8/8/8/R3K3", 7);
    // An empty start square, a black piece and a square number just past the board: each must be
    // turned down before anything is moved.
    for (TChessMove m : {Mv("b1", "b2"), Mv("e8", "e7"), TChessMove{64, 3, 0, 0}})
        EXPECT_EQ(PlayLight(tp, *tp, m), nullptr) << MoveText(m);
    // Two files along the e-file but not from e1: no castling, no rook moved.
    TestPosition away("4k3/8/8/8/4K3/8/8/R6R", 7);
    // Both rooks stand on their corners, so a test that looked at the two-file king step alone
    // would take these moves for castling.
    for (TChessMove m : {Mv("e4", "g4"), Mv("e4", "c4")})
        EXPECT_EQ(PlayLight(away, *away, m), nullptr) << MoveText(m);
}

// ---- Random positions against the search's make-move ----

TEST(LightWhiteMove, AgreesWithTheSearchMakeMove) {
    std::mt19937 rng(5150);
    int positions = 0, made = 0, enPassant = 0;
    for (int round = 0; round < 3000 && !::testing::Test::HasFailure(); ++round) {
        oracle::Board m = oracle::RandomBoard(rng, 4 + round % 18);
        int lastFrom = -1, lastTo = -1;
        // In about half of the rounds a black pawn that has just made its double step is set
        // beside a white pawn, since random boards alone would seldom offer en passant. With f at
        // the d-file and side 1, the pawns stand on d5 and e5 and the last move is d7-d5.
        if (rng() % 2) {
            // On the a-file and the h-file the neighbour can lie on one side only; elsewhere the
            // side is drawn at random.
            const int f = int(rng() % 8), side = f == 0 ? 1 : f == 7 ? -1 : (rng() % 2 ? 1 : -1);
            const int to = SquareOf(f, 4);
            // The two pawn squares must be free, and so must the two squares behind the black
            // pawn, or it could not have come from its starting rank.
            if (!m[to] && !m[to + side] && !m[to + 8] && !m[to + 16]) {
                m[to] = BP;
                m[to + side] = WP;
                lastFrom = to + 16;
                lastTo = to;
            }
        }
        // A position with White to move and Black's king attacked cannot arise. The test comes
        // after the pawns are added, because they can give or block a check.
        if (oracle::InCheck(m, false)) continue;
        const std::string fen = oracle::ToFen(m);
        SCOPED_TRACE(fen);
        TestPosition tp(fen, 11);
        if (lastTo >= 0) tp.SetLastMove(oracle::SquareName(lastFrom).c_str(), oracle::SquareName(lastTo).c_str());
        ++positions;

        // Moves from the program's generator and from the model are pooled, so a move that one of
        // them misses is still tried. Duplicates do no harm; they are compared twice.
        std::vector<TChessMove> candidates;
        TChessMove list[kMaxMoves];
        for (int s = 0; s < 64; ++s)
            if (IsWhitePiece(tp->m_aSquares[s])) {
                const int n = tp->GenerateWhitePieceMoves(uint8_t(s), list);
                candidates.insert(candidates.end(), list, list + n);
            }
        // The model wants the en passant target, the square the black pawn skipped: d6 after
        // d7-d5, which is lastTo plus 8. Its moves may leave the king in check, so refusals are
        // tested as well.
        for (const oracle::Move& mv : oracle::PseudoMoves(m, true, lastTo >= 0 ? lastTo + 8 : -1))
            candidates.push_back(MakeMove(uint8_t(mv.from), uint8_t(mv.to), RankOf(mv.to) == 7 && m[mv.from] == WP ? PK_QUEEN : 0));

        for (const TChessMove& raw : candidates) {
            SCOPED_TRACE(MoveText(raw));
            const TChessboard& parent = *tp;
            // Each side gets its own copy of the move, because the call writes the score into it.
            TChessMove lightMove = raw;
            // The light child lives in a local board, as the search's child takes the stack slot,
            // and both must exist together for the comparison.
            TChessboard light = parent;
            light.m_pParent = &parent;
            const bool lightMade = light.MakeWhiteMoveRestrictedOutsideSearch(lightMove);

            TChessMove searchMove = raw;
            TChessboard* child = &tp.m_pContext->m_aBoardStack[parent.m_shPliesLeft];
            *child = parent;
            child->m_pParent = &parent;
            const bool searchMade = child->MakeWhiteMove(searchMove);

            const bool capture = parent.m_aSquares[raw.m_nTo] != 0;
            // What the search makes, the light version must make too. A move made by the light
            // version alone has to be a capture, and there is no second board to compare it with.
            // If both refuse, there is nothing to compare either.
            if (searchMade) {
                ASSERT_TRUE(lightMade);
            } else if (lightMade) {
                ASSERT_TRUE(capture); // only material refusals are the search's own
                continue;
            }
            if (!lightMade) continue;
            ++made;
            enPassant += lightMove.m_nScore == 1;
            EXPECT_EQ(lightMove.m_nScore, searchMove.m_nScore);
            EXPECT_EQ(0, std::memcmp(light.m_aSquares, child->m_aSquares, 64));
            EXPECT_EQ(0, std::memcmp(light.m_aPieceCounts, child->m_aPieceCounts, 10));
            EXPECT_EQ(0, std::memcmp(light.m_aWhitePieceSquares, child->m_aWhitePieceSquares, 7));
            EXPECT_EQ(light.m_bPieceSquaresValid, child->m_bPieceSquaresValid);
            EXPECT_EQ(light.WhiteKingSquare(), child->WhiteKingSquare());
            EXPECT_EQ(light.m_nBlackChecker, child->m_nBlackChecker);
            // A move that was made cannot leave White's king attacked, so this is checked against
            // the fixed value rather than against the search.
            EXPECT_EQ(light.m_nWhiteChecker, kNoSquare);
            EXPECT_EQ(0, std::memcmp(&light.m_move, &child->m_move, 4));
            EXPECT_EQ(light.m_shStateFlags, child->m_shStateFlags);
            EXPECT_EQ(light.m_nMoveRestriction, child->m_nMoveRestriction);
            // The precalculated-data bit is masked out on both sides, so a difference there does
            // not count.
            EXPECT_EQ(light.m_shSearchFlags & ~SF_PRECALCULATED_DATA, child->m_shSearchFlags & ~SF_PRECALCULATED_DATA);
            EXPECT_EQ(light.m_shPliesLeft, child->m_shPliesLeft);
            // The checker is worked out anew from the squares, which also catches an error the two
            // make-moves have in common. The first attacker found gives its square; a second one
            // turns the value into 64.
            EXPECT_EQ(light.m_nBlackChecker, [&] {
                // The model's count of White's pieces attacking the black king.
                oracle::Board after{};
                std::memcpy(after.data(), light.m_aSquares, 64);
                const int king = oracle::KingSquare(after, false);
                uint8_t checker = kNoSquare;
                for (int s = 0; s < 64; ++s)
                    if (oracle::IsWhite(after[s]) && oracle::Attacks(after, s, king))
                        checker = checker == kNoSquare ? uint8_t(s) : uint8_t(64);
                return checker;
            }());
            // The EXPECT checks do not end the test, so this stops at the first bad move and keeps
            // the output to one position.
            if (::testing::Test::HasFailure()) return;
        }
    }
    // These lower limits keep the test from passing on too little: if most rounds were skipped or
    // hardly any move was made, the comparisons above would prove nothing.
    EXPECT_GT(positions, 1500);
    EXPECT_GT(made, 30000);
    EXPECT_GT(enPassant, 30);
}

} // namespace
