// The FindForcedMate classifier, its evaluators and the set-up it writes:
// the class words of the material cases, the kinds and step limits chosen,
// and the board scans behind them, each leaving the position as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/test_position.h"

using namespace testing_support;

namespace {

struct ValueCase {
    const char* label;
    const char* fen;
    std::function<int(TChessboard&)> call;
    int expected;
};

void RunCases(const std::vector<ValueCase>& cases) {
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 9);
        const TChessboard before = *tp;
        EXPECT_EQ(c.call(*tp), c.expected);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

uint8_t LiftedFlights(TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const uint8_t n = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = BK;
    return n;
}

TEST(FindForcedMateSetUp, KindAndStepsOfEveryClassWord) {
    // A lone black king with a white queen is exposed; a pawn beside it is not.
    const char* exposed = "7k/8/8/8/8/8/8/Q6K";
    const char* covered = "7k/6p1/8/8/8/8/8/Q6K";
    const struct {
        uint16_t word;
        const char* fen;
        int kind, steps;
    } cases[] = {
        {1, covered, 2, 0},       {1, exposed, 2, 0},       {2, covered, 2, 1},      {2, exposed, 3, 1},
        {3, covered, 2, 3},       {3, exposed, 3, 3},       {4, covered, 2, 4},      {4, exposed, 3, 3},
        {5, covered, 2, 5},       {5, exposed, 3, 5},       {0x0502, covered, 7, 2}, {0x0502, exposed, 8, 1},
        // Without a queen: four white officers within two squares, one a rook there.
        {2, "4k3/3Np3/2BR2N1/8/8/8/8/4K3", 3, 1},
        {2, "4k3/3Np3/2B3N1/8/8/8/8/R3K3", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " " << c.fen);
        TestPosition tp(c.fen, 11);
        TSearchContext& ctx = *tp->m_pContext;
        ctx.m_nVerifyHeuristics = 1;
        ctx.m_bFFMAddCapturesNearKing = 0;
        tp->SetUpFindForcedMateFromClass(c.word);
        EXPECT_EQ(ctx.m_nFFMKind, c.kind);
        EXPECT_EQ(ctx.m_nFFMStartKind, c.kind);
        EXPECT_EQ(ctx.m_nFFMRelaxSteps, c.steps);
        EXPECT_LE(ctx.m_nFFMStartKind + ctx.m_nFFMRelaxSteps, 9);
        EXPECT_EQ(ctx.m_nVerifyHeuristics, -1);
        EXPECT_EQ(ctx.m_bFFMAddCapturesNearKing, 1);
    }
}

TEST(FindForcedMateClassifier, ClassWordsOfTheMaterialCases) {
    RunCases({
        // Black's queen and rook against a lone rook with White in check:
        // the first evaluator's 2 becomes class 4.
        {"white in check against queen and rook", "q3r2k/8/8/8/8/8/R7/4K3",
         [](TChessboard& b) { return b.ClassifyForFindForcedMate(5, 14, LiftedFlights(b)); }, 4},
        // Three minor pieces against equal material, the king walled in:
        // the walled-in king sends it to the second evaluator, which gives 2 (no promotion).
        {"three minors, walled king, equal material", "6nk/6pp/8/8/p7/b7/8/K1BBN3",
         [](TChessboard& b) { return b.ClassifyForFindForcedMate(9, 9, LiftedFlights(b)); }, 3},
        // With a flight the material edge decides; the bishops reach the bishop rule.
        {"the same with a flight square, through the material edge", "6nk/7p/8/8/p7/b7/8/K1BBN3",
         [](TChessboard& b) { return b.ClassifyForFindForcedMate(9, 9, LiftedFlights(b)); }, 3},
        {"the flight case without a bishop", "6nk/7p/8/8/p7/b7/8/K2NNN2",
         [](TChessboard& b) { return b.ClassifyForFindForcedMate(9, 9, LiftedFlights(b)); }, 0},
        // White far ahead: the first evaluator gives up and no bishop is left for the bishop rule.
        {"a lone rook far ahead", "7k/8/8/8/8/8/8/R3K3",
         [](TChessboard& b) { return b.ClassifyForFindForcedMate(5, 0, LiftedFlights(b)); }, 0},
        // A boxed-in rook counts as the third minor piece for the walled-in
        // king (the idle-rook flag then gives 2 in the second evaluator);
        // without it and without a bishop there is no class.
        {"idle rook as a third minor piece", "3q2nk/ppp3pp/8/8/8/2N5/P7/RN2K3",
         [](TChessboard& b) { return b.ClassifyForFindForcedMate(12, 17, LiftedFlights(b)); }, 3},
        {"a rook on the king's flank is no minor piece", "3q2nk/ppp3pp/8/8/8/2N5/P7/1N2K1R1",
         [](TChessboard& b) { return b.ClassifyForFindForcedMate(12, 17, LiftedFlights(b)); }, 0},
        // Twelve men on the board stop the queen branch.
        {"twelve men with a white queen", "4k3/2Bp4/4np1n/4R3/8/4K1Q1/r3P3/6b1",
         [](TChessboard& b) { return b.ClassifyForFindForcedMate(18, 16, LiftedFlights(b)); }, 0},
    });
}

TEST(FindForcedMateClassifier, QueenVerdictAgainstThreeFreeOfficers) {
    // White 16 against 15, the a2 pawn's promotion makes Black's side 17: the
    // lone queen two squares from the king without a safe check gives 2.
    const auto classify = [](TChessboard& b) { return b.ClassifyForFindForcedMate(16, 15, LiftedFlights(b)); };
    RunCases({
        {"queen two squares away, no safe check", "r3k3/1bQppp2/1n6/8/8/1P5K/p1PPPPPP/8", classify, 2},
        {"queen far from the king", "r3k3/1b1ppp2/1n6/8/7Q/1P5K/p1PPPPPP/8", classify, 0},
        {"queen two squares away with a safe check on b8", "4k1r1/1bQppp2/1n6/8/8/1P5K/p1PPPPPP/8", classify, 0},
        // In the corner 16 must exceed 17 itself, not only by a third.
        {"queen two squares from a cornered king", "r6k/1bp2Qpp/1n6/8/8/1P5K/p1PPPPPP/8", classify, 0},
        // a1=Q mates the king on h1: Black has a mate by checks.
        {"Black mates by checks", "r3k3/1bQppp2/1n6/8/8/1P6/p1PPPPPP/7K", classify, 0},
        {"one of the three officers blocked", "r3k3/1bQppp2/1n6/8/8/1P5K/p1PPPPPP/8",
         [](TChessboard& b) {
             b.m_pContext->m_nBlockedFigureCount = 1;
             const int word = b.ClassifyForFindForcedMate(16, 15, LiftedFlights(b));
             b.m_pContext->m_nBlockedFigureCount = 0;
             return word;
         },
         0},
    });
}

TEST(FindForcedMateClassifier, CounterplayOfAFreeBlackArmy) {
    // The queen verdict position again (2 when nothing intervenes), now with
    // a black queen on d4 that can check the white king on h3 several times.
    // Black's checks are counted only for a free queen with two free rooks,
    // two free bishops and two free knights; two or more send the classifier
    // to the bishop rule, and White has no bishop.
    const char* army = "r3k3/rbQppp2/bn6/n7/3q4/1P5K/p1PPPPPP/8";
    const auto classifyBlocked = [](uint8_t queens, uint8_t rooks, uint8_t bishops, uint8_t knights) {
        return [=](TChessboard& b) {
            TSearchContext& c = *b.m_pContext;
            const uint8_t given[4] = {queens, rooks, bishops, knights};
            uint8_t saved[4];
            for (int k = 0; k < 4; ++k) saved[k] = c.BlockedBlackFigures(k), c.BlockedBlackFigures(k) = given[k];
            const int word = b.ClassifyForFindForcedMate(16, 15, LiftedFlights(b));
            for (int k = 0; k < 4; ++k) c.BlockedBlackFigures(k) = saved[k];
            return word;
        };
    };
    RunCases({
        {"whole army free: its checks count", army, classifyBlocked(0, 0, 0, 0), 0},
        {"one rook blocked", army, classifyBlocked(0, 1, 0, 0), 2},
        {"one bishop blocked", army, classifyBlocked(0, 0, 1, 0), 2},
        {"one knight blocked", army, classifyBlocked(0, 0, 0, 1), 2},
        {"the queen blocked", army, classifyBlocked(1, 0, 0, 0), 2},
        // A free queen, rook and bishop alone are no army.
        {"queen, rook and bishop", "r3k3/1bQppp2/8/8/3q4/1P5K/p1PPPPPP/8", classifyBlocked(0, 0, 0, 0), 2},
    });
}

TEST(FindForcedMateEvaluators, FirstEvaluatorCases) {
    RunCases({
        {"queen against the cornered king, nothing near it", "7k/8/8/K7/8/8/QRBN4/q1r1n1n1",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(20, 20, 2); }, 1},
        {"a black knight within three squares spoils it", "7k/8/5n2/K7/8/8/QRBN4/q1r1n3",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(20, 20, 2); }, 0},
        {"no queen and one rook: nothing", "4k3/8/8/8/8/8/8/R3K2n",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(5, 6, 3); }, 0},
        {"three black pawns on the second rank against two officers", "4k3/8/8/8/8/8/ppp5/R2BK3",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(8, 14, 3); }, 1},
        // An edge king in its own pawn crowd: three next to it, seven within two squares.
        {"crowded edge king", "4k3/2ppppp1/2p3p1/8/8/8/8/Q3K2R",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(14, 14, 0); }, 1},
        {"six within two squares are too few", "4k3/2ppppp1/2p5/8/8/8/8/Q3K2R",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(14, 14, 0); }, 0},
        {"the crowded king off the edge", "8/2ppppp1/2p1k1p1/8/8/8/8/Q3K2R",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(14, 14, 0); }, 0},
        {"a lone queen is one officer too few", "4k3/2ppppp1/2p3p1/8/8/8/8/Q3K3",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(14, 14, 0); }, 0},
        // White's heavy pieces shut in, two black pawns about to promote and
        // Qd2+ safe for Black (the knight guards d2): Black's counter-attack.
        {"Black's safe check against a shut-in White", "1nbqkb2/7P/8/8/8/P4n2/RPP2pp1/QRK5",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(23, 23, 0); }, 0x302},
        {"the same without a white pawn on the seventh rank", "1nbqkb2/8/7P/8/8/P4n2/RPP2pp1/QRK5",
         [](TChessboard& b) { return b.EvaluateFFMClassWithoutMaterialEdge(23, 23, 0); }, 0},
    });
}

TEST(FindForcedMateEvaluators, SecondEvaluatorCases) {
    RunCases({
        {"bishop only, no promotion", "4k3/8/8/8/8/8/8/2B1K3",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(3, 10, 0); }, 2},
        {"rook ending: rook and knight far behind", "4k3/8/8/8/8/8/8/RN2K3",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(8, 20, 0); }, 4},
        {"rook ending: rook and knight close", "4k3/8/8/8/8/8/8/RN2K3",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(8, 19, 0); }, 2},
        {"rook ending: two minor pieces", "4k3/8/8/8/8/8/8/RNB1K3",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(11, 40, 0); }, 2},
        // Four white attacks next to the black king: the rule for 35 and 36 would say 0.
        {"37 against a queen side", "4k3/8/8/8/8/Q7/P7/3R3K",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(20, 37, 0); }, 1},
        {"34 against a queen side", "4k3/8/8/8/8/8/P7/QR5K",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(20, 34, 0); }, 0},
        // Three minor pieces beside the rooks, with no watched figure in the way.
        {"one rook and three minors", "4k3/8/8/8/8/8/8/RBBNK3",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(14, 10, 0); }, 3},
        {"two rooks and three minors", "4k3/8/8/8/8/8/8/RBBNK2R",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(19, 10, 0); }, 2},
        {"cornered king with a knight beside it", "6nk/8/8/8/8/8/8/RBBNK3",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(14, 10, 0); }, 0},
        {"the same with idle rooks", "6nk/8/8/8/8/8/8/RBBNK3",
         [](TChessboard& b) { return b.EvaluateFFMClassByMaterial(14, 10, 1); }, 2},
    });
}

TEST(FindForcedMateScans, RegionPawnsMaterialAndRooks) {
    RunCases({
        {"region: the a-file but a1", "k7/8/8/8/8/8/2K5/1R6",
         [](TChessboard& b) {
             TSquareList64 region;
             region.Clear();
             b.CollectBlackKingRegion(b.BlackKingSquare(), region);
             return int(region.m_nCount);
         },
         7},
        {"unblocked pawns: free, blocked with a capture, a piece ahead", "4k3/8/8/8/1pn2p1n/1P3P1P/P7/4K3",
         [](TChessboard& b) { return b.CountUnblockedWhitePawns(); }, 3},
        {"black promotions: free square and capture count, a blocked pawn does not",
         "4k3/8/8/8/8/8/p1p4p/2B1K1NR", [](TChessboard& b) { return b.AdjustBlackMaterialForPromotions(10); }, 14},
        {"men near the king, the king left out", "4k3/3pp3/8/8/8/8/8/4K3",
         [](TChessboard& b) { return b.CountMenNearBlackKing(1); }, 2},
        {"a boxed rook is idle", "4k3/8/8/8/8/8/P7/RB5K",
         [](TChessboard& b) { return b.IsWhiteRookIdle(Sq("a1")); }, 1},
        {"an open rook reaches the king's lines", "4k3/8/8/8/8/8/8/R6K",
         [](TChessboard& b) { return b.IsWhiteRookIdle(Sq("a1")); }, 0},
        {"a rook beside the king's file is not idle", "4k3/8/8/8/8/8/8/3R3K",
         [](TChessboard& b) { return b.IsWhiteRookIdle(Sq("d1")); }, 0},
        {"pinned bishop left out of the free pieces", "4k3/4r3/8/8/8/8/4B3/R3K3",
         [](TChessboard& b) {
             TSquareList list;
             list.Clear();
             b.CollectUnpinnedWhiteRooksBishopsKnights(list);
             return int(list.m_nCount);
         },
         1},
        {"attack potential: near king, rook, far knight", "4k3/8/8/4K3/8/8/8/R6N",
         [](TChessboard& b) { return b.CountWhiteAttackPotential(); }, 2},
    });
}

// A pawn the set-up marked blocked is still a black pawn for the promotion
// count: a marked pawn on a2 with a1 free adds two like a plain one.
TEST(FindForcedMateScans, MarkedSecondRankPawnCountsAsABlackPawn) {
    TestPosition tp("4k3/8/8/8/8/8/p7/4K3", 9);
    tp->m_aSquares[Sq("a2")] = uint8_t(BP | MARK);
    EXPECT_EQ(tp->AdjustBlackMaterialForPromotions(10), 12);
}

TEST(FindForcedMateScans, ApproachSquares) {
    const struct {
        const char* fen;
        const char* piece;
        const char* target;
        int expected; // square, or 255
    } cases[] = {
        {"4k3/8/8/8/8/8/8/r3K3", "a1", "e8", 255},          // rook two lines away
        {"4k3/8/8/8/8/8/8/3rK3", "d1", "e8", Sq("d8")},     // rook up its file
        {"4k3/3p4/8/8/8/8/8/3rK3", "d1", "e8", Sq("d7")},   // stopped next to the target's rank
        {"4k3/8/8/8/8/8/8/b3K3", "a1", "e5", Sq("d4")},     // bishop along the diagonal
        {"4k3/8/8/8/8/8/8/n3K3", "a1", "d2", Sq("c2")},     // knight three files away
        {"4k3/8/8/8/8/8/8/n3K3", "a1", "e5", 255},          // knight too far
        {"4k3/8/8/8/8/8/1P6/4K3", "b2", "b3", Sq("a3")},    // pawn straight ahead: a-side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " " << c.piece << "->" << c.target);
        TestPosition tp(c.fen, 9);
        EXPECT_EQ(tp->GetApproachSquare(Sq(c.piece), Sq(c.target)), c.expected);
    }
}

TEST(FindForcedMateScans, StoppingAnApproach) {
    // The black bishop on c1 walks toward its approach square; e3 is guarded
    // by the d2 pawn and the e2 pawn can push onto it.
    const char* bishop = "7k/8/8/8/8/7K/3PP3/2b5";
    const struct {
        const char* label;
        const char* fen;
        const char* piece;
        int approach; // square, or 255
        bool expected;
    } cases[] = {
        {"the approach square comes first", bishop, "c1", Sq("d2"), false},
        {"a pawn push blocks the walk", bishop, "c1", Sq("f4"), true},
        {"no approach: the walk still runs up the board", bishop, "c1", 255, true},
        {"the push square is occupied", "7k/8/8/8/8/4n2K/3PP3/2b5", "c1", 255, false},
        {"a knight is only stopped where it stands", "7k/8/8/8/8/7K/3PP3/2n5", "c1", 255, false},
        {"a pawn takes the piece", "7k/8/8/8/8/5b1K/3PP3/8", "f3", 255, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 9);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhiteStopApproach(Sq(c.piece), uint8_t(c.approach)), c.expected);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

} // namespace
