// Black's mobility after a white pass: counts, caps and the check branch.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

TEST(BlackMobilitySearches, PawnPushesAndEnPassant) {
    const struct {
        const char* fen;
        const char* lastFrom; // a white double step, or null
        const char* lastTo;
        int withPushes, withoutPushes;
    } cases[] = {
        // The d4 pawn can only push: mobile with the flag 1 only.
        {"7k/8/8/8/3p4/8/8/K7", nullptr, nullptr, 2, 1},
        // d3 blocked, e2-e4 just played: en passant keeps it mobile in both.
        {"7k/8/8/8/3pP3/3N4/8/K7", "e2", "e4", 2, 2},
        // The same without the double step: the pawn is stuck.
        {"7k/8/8/8/3pP3/3N4/8/K7", nullptr, nullptr, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        for (int plies : {2, 3}) {
            TestPosition tp(c.fen, plies);
            if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
            if (plies == 3 && c.lastFrom) continue; // en passant is Black's right only now
            const TChessboard before = *tp;
            EXPECT_EQ(tp->CountMobileBlackPieces(true), c.withPushes) << plies;
            EXPECT_EQ(tp->CountMobileBlackPieces(false), c.withoutPushes) << plies;
            EXPECT_EQ(tp->CountMobileBlackPiecesWithoutPawnPushes(), c.withoutPushes) << plies;
            TSquareList list{};
            EXPECT_EQ(tp->ListMobileBlackPieces(0, &list), c.withPushes);
            EXPECT_EQ(list.m_nCount, c.withPushes);
            EXPECT_EQ(tp->ListMobileBlackPiecesWithoutPawnPushes(0, &list), c.withoutPushes);
            EXPECT_TRUE(SameBytes(before, *tp));
        }
    }
}

TEST(BlackMobilitySearches, CapsAndOfficers) {
    // Three mobile black officers, a mobile king and a pawn.
    TestPosition tp("r3k3/4p3/8/8/8/8/1n6/K5b1", 3);
    const TChessboard before = *tp;
    EXPECT_EQ(tp->CountMobileBlackOfficers(), 2);
    EXPECT_EQ(tp->HasMobileBlackOfficer(), 1);
    EXPECT_EQ(tp->CountBlackOfficersAvoidingMateInOne(), 3);
    EXPECT_EQ(tp->HasBlackOfficerAvoidingMateInOne(), 1);
    // Officers and king: the pieces' count stops at 2, the men's goes on.
    EXPECT_EQ(tp->CountBlackPiecesAvoidingMateInOne(), 2);
    EXPECT_EQ(tp->CountBlackMenAvoidingMateInOne(), 4);
    EXPECT_EQ(tp->CountMobileBlackPieces(true), 5);
    EXPECT_TRUE(tp->HasMobileBlackPiece());
    EXPECT_EQ(tp->CountBlackPiecesWithSafeMove(), 2);
    EXPECT_TRUE(SameBytes(before, *tp));
}

TEST(BlackMobilitySearches, PassOutOfCheckCountsTheChecker) {
    // The d3 knight checks e1 and is pinned by the d1 rook: after White's
    // pass it counts at once, without moves of its own.
    TestPosition checked("3k4/8/8/8/8/3n4/8/3RK3", 3);
    const TChessboard before = *checked;
    EXPECT_EQ(checked->CountMobileBlackOfficers(), 1);
    EXPECT_EQ(checked->HasBlackOfficerAvoidingMateInOne(), 1);
    EXPECT_TRUE(SameBytes(before, *checked));
    // With the king on f1 there is no check and the pinned knight is stuck.
    TestPosition quiet("3k4/8/8/8/8/3n4/8/3R1K2", 3);
    EXPECT_EQ(quiet->CountMobileBlackOfficers(), 0);
    EXPECT_EQ(quiet->HasBlackOfficerAvoidingMateInOne(), 0);
}

TEST(BlackMobilitySearches, MateTests) {
    // After White's pass Black's only move Kh7 allows Qh5#.
    TestPosition tp("7k/5K2/8/6Q1/8/8/8/8", 3);
    const TChessboard before = *tp;
    EXPECT_FALSE(tp->HasBlackMoveAvoidingMateInOne());
    EXPECT_FALSE(tp->HasBlackMoveAvoidingQuickMate());
    EXPECT_EQ(tp->CountBlackPiecesAvoidingMateInOne(), 0);
    EXPECT_TRUE(SameBytes(before, *tp));
    // A black rook that can come between: a move escapes.
    TestPosition rook("7k/5K2/8/6Q1/8/8/8/r7", 3);
    EXPECT_TRUE(rook->HasBlackMoveAvoidingMateInOne());
}

} // namespace

namespace {

TEST(BlackPieceMobility, StaticTest) {
    const struct {
        const char* fen;
        const char* square;
        const char* lastFrom; // White's last move, or null
        const char* lastTo;
        bool mobile;
    } cases[] = {
        // Pinned along its own file by the e1 rook, the pawn still pushes.
        {"4k3/8/8/4p3/8/8/8/K3R3", "e5", nullptr, nullptr, true},
        // Pinned on the diagonal by the e5 bishop: no push, but it takes the pinner.
        {"7k/8/5p2/4B3/8/8/8/K7", "f6", nullptr, nullptr, true},
        // The bishop one square further: the pawn is stuck.
        {"7k/8/5p2/8/3B4/8/8/K7", "f6", nullptr, nullptr, false},
        // d3 blocked; e2-e4 just played: en passant.
        {"7k/8/8/8/3pP3/3N4/8/K7", "d4", "e2", "e4", true},
        // The same capture would open the 4th rank onto the king on a4.
        {"8/8/8/8/k2pP2R/3N4/8/K7", "d4", "e2", "e4", false},
        // The pawn came by a single step: no en passant.
        {"7k/8/8/8/3pP3/3N4/8/K7", "d4", "e3", "e4", false},
        // Empty square and white piece.
        {"7k/8/8/8/3pP3/3N4/8/K7", "a5", nullptr, nullptr, false},
        {"7k/8/8/8/3pP3/3N4/8/K7", "d3", nullptr, nullptr, false},
        // A knight pinned on the file, a rook that steps aside, a boxed king.
        {"4k3/4n3/8/8/8/8/8/K3R3", "e7", nullptr, nullptr, false},
        {"4k3/4r3/8/8/8/8/8/K3R3", "e7", nullptr, nullptr, true},
        {"k7/pp6/2N5/8/8/8/8/7K", "a8", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        TestPosition tp(c.fen, 2);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        const TChessboard before = *tp;
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(tp->IsBlackPieceMobile(int8_t(FileOf(s)), int8_t(RankOf(s))), c.mobile);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

// Only a black bishop, rook, queen or knight counts as a figure that can
// move; a mobile pawn or king does not.
TEST(BlackPieceMobility, FigureMoveAsksOnlyOfficers) {
    const struct {
        const char* fen;
        const char* square;
        bool moves;
    } cases[] = {
        {"k7/8/8/3n4/8/8/8/K7", "d5", true},   // a free knight
        {"k7/8/8/8/8/8/8/K7", "a8", false},    // the king however free
        {"k7/8/8/8/3p4/8/8/K7", "d4", false},  // a pawn that can step
        {"kb5R/8/8/8/8/8/8/K7", "b8", false},  // the bishop pinned along the rank
        {"rk6/pp6/8/8/8/8/8/K7", "a8", false}, // a boxed-in rook
        {"r1k5/p7/8/8/8/8/8/K7", "a8", true},  // the rook gets out by b8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        TestPosition tp(c.fen, 2);
        EXPECT_EQ(tp->CanBlackFigureMove(Sq(c.square)), c.moves);
    }
}

TEST(BlackPieceMobility, MoveAvoidingMateInOne) {
    // White in check from the d3 knight; Rxd3 takes it: false.
    TestPosition taken("7k/8/8/8/8/3n4/8/3RK3", 3);
    const TChessboard before = *taken;
    EXPECT_FALSE(taken->HasBlackPieceMoveAvoidingMateInOne(Sq("d3")));
    EXPECT_TRUE(SameBytes(before, *taken));
    // After White's pass the a2 rook keeps the a-file shut; the king
    // escapes by Kf8 as well (Ra8+ Ke7).
    TestPosition pass("6k1/5ppp/8/8/8/8/r7/R5K1", 3);
    EXPECT_TRUE(pass->HasBlackPieceMoveAvoidingMateInOne(Sq("a2")));
    EXPECT_TRUE(pass->HasBlackPieceMoveAvoidingMateInOne(Sq("g8")));
    // Black to move: the a-pawn's steps leave Rb8# on.
    TestPosition black("6k1/p4ppp/8/8/8/8/8/1R4K1", 2);
    EXPECT_FALSE(black->HasBlackPieceMoveAvoidingMateInOne(Sq("a7")));
    EXPECT_TRUE(black->HasBlackPieceMoveAvoidingMateInOne(Sq("g8")));
}

} // namespace

namespace {

TEST(BlackMobilitySearches, SafeMovePredicates) {
    // The rook has safe moves; the b7 pawn has no capture, so it is left
    // out when pawns are judged by their captures only.
    TestPosition tp("7k/1p6/8/2P4r/8/8/8/KQ6", 3);
    const TChessboard before = *tp;
    EXPECT_TRUE(tp->HasBlackPieceWithSafeMove());
    TSquareList list{};
    const uint8_t n = tp->ListBlackPiecesWithSafeMove(0, &list);
    EXPECT_TRUE(list.Contains(Sq("h5")));
    EXPECT_EQ(n, list.m_nCount);
    TSquareList except{};
    tp->ListBlackPiecesWithSafeMoveExceptPawnPushes(0, &except);
    EXPECT_TRUE(except.Contains(Sq("h5")));
    EXPECT_FALSE(except.Contains(Sq("b7")));
    EXPECT_TRUE(SameBytes(before, *tp));
    // A bare king: no piece but the king, so the first member is false.
    TestPosition bare("7k/8/8/8/8/8/8/KQ6", 3);
    EXPECT_FALSE(bare->HasBlackPieceWithSafeMove());
}


// Watched officers are left out unless their figure is an extra watched one.
TEST(BlackMobilitySearches, UnwatchedOfficersWithSafeMove) {
    TestPosition tp("k7/8/3r4/8/8/5n2/8/7K", 3);
    std::memset(tp->m_aWatchedFigures, 255, sizeof(tp->m_aWatchedFigures));
    TSearchContext& ctx = *tp.m_pContext;
    EXPECT_EQ(tp->CountUnwatchedBlackOfficersWithSafeMove(), 2);
    // Watched but the rule is off: still counted.
    tp->m_aWatchedFigures[0] = Sq("d6");
    EXPECT_EQ(tp->CountUnwatchedBlackOfficersWithSafeMove(), 2);
    tp->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    const TChessboard before = *tp;
    EXPECT_EQ(tp->CountUnwatchedBlackOfficersWithSafeMove(), 1); // context count 0
    ctx.m_nWatchedFigureCount = 1;
    ctx.m_aWatchedFigureSquares[0] = Sq("d8");
    EXPECT_EQ(tp->CountUnwatchedBlackOfficersWithSafeMove(), 1); // not an extra figure
    ctx.AddExtraWatchedFigure(Sq("d8"));
    EXPECT_EQ(tp->CountUnwatchedBlackOfficersWithSafeMove(), 2);
    // An entry past the context's count is never examined.
    tp->m_aWatchedFigures[0] = 255;
    tp->m_aWatchedFigures[3] = Sq("d6");
    ctx.m_aWatchedFigureSquares[3] = Sq("d8");
    EXPECT_EQ(tp->CountUnwatchedBlackOfficersWithSafeMove(), 1);
    tp->m_aWatchedFigures[3] = 255;
    tp->m_aWatchedFigures[0] = Sq("d6");
    EXPECT_TRUE(SameBytes(before, *tp));
}

} // namespace
