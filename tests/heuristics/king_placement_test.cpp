// The decisive-move ladder, the black defence tests and the white-king square
// tests on small hand-made positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "heuristics/king_placement.h"
#include "heuristics/tracked_piece.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

uint32_t BlackMove(const char* from, const char* to) {
    return uint32_t(Sq(from)) | (uint32_t(Sq(to)) << 8);
}

TTrackedPieceRecord NoTrackedPiece() {
    TTrackedPieceRecord r{};
    r.m_nFirstSquare = -1;
    r.m_nSecondSquare = r.m_nKingTarget = r.m_nRouteStep = kNoSquare;
    return r;
}

bool Unchanged(const TChessboard& before, const TChessboard& after) {
    return std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after),
                       sizeof(TChessboard)) == 0;
}

// White: Kh6, Re7 threatening Re8 mate. Black: Kh8, pawns f7 h7 and a bishop
// on h3; only a bishop on d7 would guard e8.
constexpr const char* kBackRank = "7k/4Rp1p/7K/8/8/7b/8/8";

TEST(BlackDefenceTests, TakingTheLastMoveBackIsNoDefence) {
    struct Row {
        const char* what;
        uint32_t lastMove;
        bool defended;
    } rows[] = {
        {"the bishop came from d7: going back is no defence", BlackMove("d7", "h3"), false},
        {"no last move: Bd7 defends", 0xFFFF, true},
        {"another move left d7: a reply onto d7 counts", BlackMove("d7", "g4"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestPosition tp(kBackRank, 2);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasBlackDefenceAgainstMateInThree(row.lastMove), row.defended);
        EXPECT_EQ(tp->HasBlackDefenceAgainstMateInTwo(row.lastMove), row.defended);
        EXPECT_TRUE(Unchanged(before, *tp));
    }
}

TEST(BlackDefenceTests, StalemateIsADefence) {
    // Ka8 has no move and is not in check: a draw, never a loss.
    for (const char* fen : {"k7/2Q5/1K6/8/8/8/8/8", "k7/8/1K1Q4/8/8/8/8/8"}) {
        TestPosition tp(fen, 2);
        EXPECT_TRUE(tp->HasBlackDefenceAgainstMateInThree(0xFFFF)) << fen;
        EXPECT_TRUE(tp->HasBlackDefenceAgainstMateInTwo(0xFFFF)) << fen;
    }
    TestPosition tp("k7/8/1K1Q4/8/8/8/8/8", 4);
    EXPECT_TRUE(tp->HasBlackDefenceAgainstMateInThree(0xFFFF));
    EXPECT_TRUE(tp->HasBlackDefenceAgainstMateInTwo(0xFFFF));
}

TEST(DecisiveMoveTests, CaptureByBlackLeavesOnlyMatesAndCaptures) {
    const TTrackedPieceRecord none = NoTrackedPiece();
    {
        // Rh8 mates: the mate test in front of the ladder finds it, also
        // after Black took something.
        TestPosition tp("k7/8/1K6/8/8/8/p7/7R", 5);
        tp.SetLastMove("b3", "a2", WN);
        EXPECT_TRUE(tp->HasWhiteDecisiveMove<3>(0xFFFF, nullptr, &none));
        EXPECT_TRUE(tp->HasWhiteDecisiveMove<0>(0xFFFF, nullptr, &none));
    }
    // Kc6 and then a quiet king move before Rh8: the nine-ply test misses
    // it, the move phase finds it unless Black's last move took a piece.
    for (const bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "after a capture" : "after a quiet move");
        TestPosition tp("1k6/8/3K4/8/8/8/8/7R", 5);
        if (capture) tp.SetLastMove("a8", "b8", WN);
        ASSERT_FALSE(tp->IsMateWithinNinePlies());
        EXPECT_EQ(tp->HasWhiteDecisiveMove<3>(0xFFFF, nullptr, &none), !capture);
        if (capture) EXPECT_FALSE(tp->HasWhiteDecisiveMove<0>(0xFFFF, nullptr, &none));
    }
}

// White Kb6 and Re1 take the black rook on e5 (Rxe5, no check, nothing
// retakes); then Re8 mates unless the knight on f5 guards e8 or shuts the
// e-file (Nd6, Ne7, Ng7). No mate in two exists. With the knight as the
// tracked piece its quiet moves are left out of the verdict on Black's other
// replies, so the officer capture counts as decisive: in the capture phase
// (the only way left after Black's last move took a piece) and in the move
// phase (the only one of the weakest member). Without the record no reply
// is exempt and nothing wins.
TEST(DecisiveMoveTests, OfficerCaptureCountsWhenOtherRepliesAreMated) {
    const char* fen = "k7/8/1K6/4rn2/8/8/8/4R3";
    ASSERT_TRUE(brute_force::FindKeys(fen, 2).empty());
    TTrackedPieceRecord knight = NoTrackedPiece();
    knight.m_nFirstSquare = int8_t(Sq("f5"));
    knight.m_nSecondSquare = Sq("d6");
    knight.m_nPieceCode = BN;
    const TTrackedPieceRecord none = NoTrackedPiece();
    struct Row {
        const char* what;
        bool lastMoveCaptured; // Re4xe5 took a white pawn, else Re4-e5
        int member;            // 1 or 3
        bool tracked;
        bool decisive;
    } rows[] = {
        {"capture phase after a black capture", true, 1, true, true},
        {"capture phase, no reply exempt", true, 1, false, false},
        {"weakest member after a black capture: no move phase", true, 3, true, false},
        {"move phase after a quiet black move", false, 3, true, true},
        {"move phase, no reply exempt", false, 3, false, false},
        {"capture phase after a quiet black move", false, 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestPosition tp(fen, 3);
        tp.SetLastMove("e4", "e5", row.lastMoveCaptured ? WP : 0);
        ASSERT_FALSE(tp->IsMateWithinNinePlies());
        const TChessboard before = *tp;
        const TTrackedPieceRecord* record = row.tracked ? &knight : &none;
        const bool got = row.member == 1 ? tp->HasWhiteDecisiveMove<1>(0xFFFF, nullptr, record)
                                         : tp->HasWhiteDecisiveMove<3>(0xFFFF, nullptr, record);
        EXPECT_EQ(got, row.decisive);
        EXPECT_TRUE(Unchanged(before, *tp));
    }
}

TEST(DecisiveMoveTests, KingMovesThatWinAreAllListed) {
    const TTrackedPieceRecord none = NoTrackedPiece();
    {
        // A mate in two is found before any move is tried: nothing listed.
        TestPosition tp("k7/8/2KQ4/8/8/8/8/8", 5);
        TSquareList list{};
        ASSERT_TRUE(tp->HasWhiteDecisiveMove<3>(0xFFFF, &list, &none));
        EXPECT_EQ(list.m_nCount, 0);
    }
    // A mate in three whose second move is quiet: every winning king move is
    // listed, and each is a key of the plain search.
    const char* fen = "1k6/8/3K4/8/8/8/8/7R";
    TestPosition tp(fen, 5);
    TSquareList list{};
    ASSERT_TRUE(tp->HasWhiteDecisiveMove<3>(0xFFFF, &list, &none));
    ASSERT_GT(list.m_nCount, 0);
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 3);
    for (uint8_t i = 0; i < list.m_nCount; ++i)
        EXPECT_NE(std::find(keys.begin(), keys.end(), "d6" + SquareName(list.m_aSquares[i])), keys.end())
            << SquareName(list.m_aSquares[i]);
}

TEST(DoesMoveLeaveWhitePiecePinned, DoubleCheckAndQuietMoves) {
    {
        // Ne5-d3 checks with the knight and uncovers the rook on e8.
        TestPosition tp("4r2k/8/8/4n3/8/8/8/4K3", 2);
        const TChessboard before = *tp;
        EXPECT_TRUE(tp->DoesMoveLeaveWhitePiecePinned(Mv("e5", "d3")));
        EXPECT_TRUE(Unchanged(before, *tp));
    }
    {
        // A lone black king: after its step and a white pass no black piece
        // can check.
        TestPosition tp("7k/8/8/8/8/8/8/4K2R", 2);
        EXPECT_FALSE(tp->DoesMoveLeaveWhitePiecePinned(Mv("h8", "g8")));
        EXPECT_FALSE(tp->DoesMoveLeaveWhitePiecePinned(Mv("h8", "h7"))) << "a refused move";
    }
}

TEST(WhiteKingSquareTests, SquaresHeldOrAttacked) {
    const TTrackedPieceRecord none = NoTrackedPiece();
    {
        // A black rook that is not the tracked piece: the square is refused at once.
        TestPosition tp("k7/2Q5/8/8/3r4/8/8/4K3", 2);
        uint8_t out = 7;
        EXPECT_EQ(TestWhiteKingSquare<1>(*tp, 3, 3, none, nullptr, &out), 0);
        EXPECT_EQ(out, 0);
    }
    {
        // e4 is attacked only by the pawn on f5, which nothing protects: the
        // king could take it, and with the pawn gone Black has no move.
        TestPosition tp("k7/2Q5/8/5p2/8/8/8/4K3", 2);
        const TChessboard before = *tp;
        EXPECT_EQ(TestWhiteKingSquare<1>(*tp, 4, 3, none, nullptr, nullptr), 0);
        uint8_t out = 0;
        TSquareList list{};
        EXPECT_EQ(TestWhiteKingSquare<1>(*tp, 4, 3, none, &list, &out), 0);
        EXPECT_EQ(out, 1);
        EXPECT_TRUE(Unchanged(before, *tp));
    }
    {
        // The same with the pawn protected by g6: no second verdict.
        TestPosition tp("k7/2Q5/6p1/5p2/8/8/8/4K3", 2);
        uint8_t out = 7;
        EXPECT_EQ(TestWhiteKingSquare<1>(*tp, 4, 3, none, nullptr, &out), 0);
        EXPECT_EQ(out, 0);
    }
    {
        // A safe square where Black is stalemated: success; White to move is
        // turned by a pass first.
        TestPosition tp("k7/2Q5/8/8/8/8/8/4K3", 3);
        const TChessboard before = *tp;
        EXPECT_EQ(TestWhiteKingSquare<1>(*tp, 3, 1, none, nullptr, nullptr), 1);
        EXPECT_EQ(TestWhiteKingSquare<3>(*tp, 3, 1, none, nullptr, nullptr), 1);
        EXPECT_TRUE(Unchanged(before, *tp));
    }
}

TEST(WhiteKingPlacement, ExitSquaresEndTheEvaluation) {
    const TTrackedPieceRecord none = NoTrackedPiece();
    // The black rook has moves that escape any quick mate.
    TestPosition tp("k7/2Q5/8/7r/8/8/8/4K3", 2);
    EXPECT_FALSE(EvaluateWhiteKingPlacement<1>(*tp, 4, 0, none, nullptr));
    tp.m_pContext->m_exitSquares.Clear().Insert(Sq("h5"));
    EXPECT_TRUE(EvaluateWhiteKingPlacement<1>(*tp, 4, 0, none, nullptr));
    // The tracked piece's moves are not looked at.
    tp.m_pContext->m_exitSquares.Clear();
    TTrackedPieceRecord rook = none;
    rook.m_nFirstSquare = int8_t(Sq("h5"));
    rook.m_nSecondSquare = Sq("h4");
    rook.m_nPieceCode = BR;
    EXPECT_TRUE(EvaluateWhiteKingPlacement<1>(*tp, 4, 0, rook, nullptr));
}

} // namespace

namespace {

TEST(KingSquareServices, BlackPawnCapturesFromSquare) {
    struct Row {
        const char* fen;
        const char* pawn;
        bool expected;
    } rows[] = {
        {"4k3/8/8/4p3/3N4/8/8/5K2", "e5", true},
        {"4k3/8/8/4p3/3N4/8/8/4RK2", "e5", false}, // pinned on the file
        {"7k/8/8/4p3/3K4/8/8/8", "e5", false},     // the king is no target
        {"7k/8/5p2/4B3/8/8/8/4K3", "f6", true},    // takes the pinning bishop
        {"7k/8/5p2/6N1/3B4/8/8/4K3", "f6", false}, // the knight lies off the pin line
        {"7k/8/8/8/8/8/8/3NK3", "e1", false},      // first rank
    };
    for (const Row& row : rows) {
        TestPosition tp(row.fen, 2);
        EXPECT_EQ(tp->CanBlackPawnCaptureFromSquare(Sq(row.pawn)), row.expected) << row.fen;
    }
}

TEST(KingSquareServices, BlackKingCagedByWhitePawns) {
    struct Row {
        const char* fen;
        bool expected;
    } rows[] = {
        {"3k4/8/2P1P3/8/8/8/8/4K3", true},
        {"3k4/8/2P1P3/8/8/8/8/3NK3", false},  // White still has an officer
        {"k7/8/1P6/8/8/8/8/4K3", false},      // on the a-file
        {"3k4/4p3/2P1P3/8/8/8/8/4K3", false}, // a square in front is taken
        {"r2k4/8/2P1P3/8/8/8/8/4K3", false},  // a black rook guards c8
    };
    for (const Row& row : rows) {
        TestPosition tp(row.fen, 2);
        EXPECT_EQ(tp->IsBlackKingCagedByWhitePawns(), row.expected) << row.fen;
    }
}

} // namespace

namespace {

TEST(WhiteKingPlacement, KingWithinReachOfABlackPieceFails) {
    // The rook on h5 reaches e5: the king cannot be placed there, unless the
    // rook is the tracked piece, whose moves are not looked at.
    TestPosition tp("k7/2Q5/8/7r/8/8/8/4K3", 2);
    const TChessboard before = *tp;
    const TTrackedPieceRecord none = NoTrackedPiece();
    EXPECT_FALSE(EvaluateWhiteKingPlacement<4>(*tp, 4, 4, none, nullptr));
    TTrackedPieceRecord rook = none;
    rook.m_nFirstSquare = int8_t(Sq("h5"));
    rook.m_nSecondSquare = Sq("h4");
    rook.m_nPieceCode = BR;
    EXPECT_TRUE(EvaluateWhiteKingPlacement<4>(*tp, 4, 4, rook, nullptr));
    // Next to the black king the king never stands.
    EXPECT_FALSE(EvaluateWhiteKingPlacement<4>(*tp, 1, 6, rook, nullptr));
    EXPECT_TRUE(Unchanged(before, *tp));
}

} // namespace

namespace {

// The weakest placement test with a tracked piece asks whether White can
// force matters after each black move. White: Ka1, Qe4, Rb6, Ba4, Bg8;
// Black: Kg5 and the knight on h2. With the king on e3 Black's only move
// other than the knight's, Kh5, is not mated in one but loses by force; the
// untracked test also asks the knight's moves, which escape; on c6 the king
// cuts the rook's rank and frees g6 and h6.
TEST(WhiteKingPlacement, TrackedPieceAsksTheForcingMoveTest) {
    constexpr const char* kFen = "6B1/8/1R6/6k1/B3Q3/8/7n/K7";
    const TTrackedPieceRecord none = NoTrackedPiece();
    TTrackedPieceRecord knight = none;
    knight.m_nFirstSquare = int8_t(Sq("h2"));
    knight.m_nSecondSquare = Sq("h2");
    knight.m_nPieceCode = BN;
    const struct {
        const char* square;
        bool tracked;
        bool credited;
        const char* placed; // the position with the king on the square
    } rows[] = {
        {"e3", true, true, "6B1/8/1R6/6k1/B3Q3/4K3/7n/8"},
        {"e3", false, false, nullptr},
        {"c6", true, false, nullptr},
    };
    brute_force::Solver solver;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.square) + (row.tracked ? " tracked" : " untracked"));
        TestPosition tp(kFen, 6);
        const TChessboard before = *tp;
        const uint8_t s = Sq(row.square);
        EXPECT_EQ(EvaluateWhiteKingPlacement<3>(*tp, int8_t(FileOf(s)), int8_t(RankOf(s)),
                                                row.tracked ? knight : none, nullptr),
                  row.credited);
        EXPECT_TRUE(Unchanged(before, *tp));
        if (!row.placed) continue;
        // Every black move but the knight's loses within three moves, and
        // some is not mated in one: only the forcing test credits it.
        brute_force::Position placed = brute_force::ParsePlacement(row.placed);
        placed.whiteToMove = false;
        bool someSurvivesOneMove = false;
        for (const brute_force::Move& x : brute_force::LegalMoves(placed)) {
            if (x.from == Sq("h2")) continue;
            const brute_force::Position d = brute_force::MakeMove(placed, x);
            EXPECT_TRUE(solver.WhiteMates(d, 3)) << brute_force::MoveText(x);
            someSurvivesOneMove = someSurvivesOneMove || !solver.WhiteMates(d, 1);
        }
        EXPECT_TRUE(someSurvivesOneMove);
    }
}

} // namespace

