// The sea-snake line's reply tests after a black check and White's evasion:
// every "all replies mated" answer is checked against the naive solver.
#include <gtest/gtest.h>

#include <string>

#include "heuristics/sea_snake.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"
#include "board/trial_moves.h"

using namespace testing_support;

namespace {

brute_force::Position ToBrute(const TChessboard& b) {
    brute_force::Position p;
    for (int s = 0; s < 64; ++s) p.squares[s] = b.m_aSquares[s];
    p.whiteToMove = b.IsWhiteToMove();
    return p;
}

// Black (to move, 6 plies) checks, White evades; the position after the
// evasion has 4 plies left, so each reply is tested for a mate in two.
struct CheckLine {
    TestPosition m_root;
    TChessboard* m_pAfterEvasion = nullptr;

    CheckLine(const char* fen, const char* checkFrom, const char* checkTo, const char* evFrom, const char* evTo,
              uint16_t plies = 6)
        : m_root(fen, plies) {
        m_root.m_pContext->m_seaSnakeParams = TSeaSnakeParameters::Fresh();
        TChessboard* checked = m_root.Play(*m_root, Mv(checkFrom, checkTo));
        if (!checked || checked->m_nWhiteChecker == kNoSquare) return;
        m_pAfterEvasion = m_root.Play(*checked, Mv(evFrom, evTo));
    }
    // The naive solver: Black loses against every reply within two moves.
    bool BruteMated() const {
        brute_force::Solver solver;
        return solver.BlackLoses(ToBrute(*m_pAfterEvasion), 3);
    }
};

} // namespace

TEST(SeaSnakeReplyTests, AfterCaptureAgreesWithNaiveSolver) {
    struct Case {
        const char* what;
        const char* fen;
        const char* check[2];
        const char* evasion[2];
        bool defence;
    };
    const Case cases[] = {
        {"bare king after the checker is taken", "k7/8/2K5/8/6Q1/8/4r3/8", {"e2", "e6"}, {"g4", "e6"}, false},
        {"a second rook keeps checking", "k7/8/2K5/8/6Q1/8/4r3/7r", {"e2", "e6"}, {"g4", "e6"}, true},
        {"the capture stalemates Black", "k7/2K5/1P6/8/8/8/7r/3Q4", {"h2", "c2"}, {"d1", "c2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckLine line(c.fen, c.check[0], c.check[1], c.evasion[0], c.evasion[1]);
        ASSERT_NE(line.m_pAfterEvasion, nullptr);
        EXPECT_EQ(line.m_pAfterEvasion->AreAllBlackRepliesMatedAfterCapture(), c.defence);
        EXPECT_EQ(line.BruteMated(), !c.defence);
    }
}

TEST(SeaSnakeReplyTests, SeaSnakeLineAgreesWithNaiveSolver) {
    struct Case {
        const char* what;
        const char* fen;
        const char* check[2];
        const char* evasion[2];
        uint8_t deepReplyTest;
        bool defence;
    };
    const Case cases[] = {
        {"only mated king moves are left", "k7/8/2K5/8/6Q1/8/4r3/8", {"e2", "e6"}, {"g4", "e6"}, 0, false},
        {"the checker moves on, unmated", "k7/8/2K5/8/8/8/4r3/6Q1", {"e2", "e6"}, {"c6", "c7"}, 0, true},
        {"deep test without a black pawn on the second rank", "k7/8/2K5/8/8/8/4r3/6Q1", {"e2", "e6"},
         {"c6", "c7"}, 1, true},
        {"the capture stalemates Black", "k7/2K5/1P6/8/8/8/7r/3Q4", {"h2", "c2"}, {"d1", "c2"}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckLine line(c.fen, c.check[0], c.check[1], c.evasion[0], c.evasion[1]);
        ASSERT_NE(line.m_pAfterEvasion, nullptr);
        line.m_root.m_pContext->m_seaSnakeParams.m_nExtraFinalMoves = c.deepReplyTest;
        EXPECT_EQ(line.m_pAfterEvasion->AreAllBlackRepliesMatedInSeaSnakeLine(), c.defence);
        EXPECT_EQ(line.BruteMated(), !c.defence);
    }
}

// After Rf8-g8+ Kh6 the rook's quiet moves are not all mated in two; a move
// after which a white check leaves Black only the rook's way back to f8
// counts as answered, so the line leaves Black no defence.
TEST(SeaSnakeReplyTests, SingleEscapeCheckAnswersTheCheckersMove) {
    CheckLine line("5r1k/8/6K1/2Q5/8/6p1/8/8", "f8", "g8", "g6", "h6");
    ASSERT_NE(line.m_pAfterEvasion, nullptr);
    EXPECT_FALSE(line.m_pAfterEvasion->AreAllBlackRepliesMatedInSeaSnakeLine());
}

// After Rb6+ Kxb6 every black piece move but Nc8+ is mated at once (Qxh7). The
// knight leaves its two squares and is not mated, but b7xc8 promotes
// safely: the rook a8 guards c8 and the pawn d7 backs the capture, so the
// line leaves Black no defence.
TEST(SeaSnakeReplyTests, PawnBackedCaptureOfTheCheckerAnswersTheTrackedPiece) {
    CheckLine line("r6k/nP1P2pp/K7/6N1/2B5/3Q4/8/1r6", "b1", "b6", "a6", "b6", 4);
    ASSERT_NE(line.m_pAfterEvasion, nullptr);
    TSeaSnakeParameters& tracked = line.m_root.m_pContext->m_seaSnakeParams;
    tracked.m_nPendulumSquare1 = Sq("a7");
    tracked.m_nPendulumSquare2 = Sq("b5");
    tracked.m_nPendulumPieceCode = BN;
    const brute_force::Position after = ToBrute(*line.m_pAfterEvasion);
    brute_force::Solver solver;
    for (const brute_force::Move& m : brute_force::LegalMoves(after)) {
        if (after.squares[m.from] == BP && after.squares[m.to] == 0) continue; // pawn pushes are not asked
        const bool check = m.from == Sq("a7") && m.to == Sq("c8");
        SCOPED_TRACE(brute_force::MoveText(m));
        EXPECT_EQ(solver.WhiteMates(brute_force::MakeMove(after, m), 1), !check);
    }
    EXPECT_FALSE(line.m_pAfterEvasion->AreAllBlackRepliesMatedInSeaSnakeLine());
}

// Rc8-h8+ Qxh8+ with no ply left: every black reply is refused below ply 0,
// so "no reply played, Black in check" would read as mate although Kb7
// escapes. Both members answer that Black keeps a defence.
TEST(SeaSnakeReplyTests, NoPlyLeftIsNeverReadAsMate) {
    CheckLine line("k1r5/p7/8/8/3Q4/7K/8/8", "c8", "h8", "d4", "h8", 2);
    ASSERT_NE(line.m_pAfterEvasion, nullptr);
    ASSERT_EQ(line.m_pAfterEvasion->m_shPliesLeft, 0);
    ASSERT_NE(line.m_pAfterEvasion->m_nBlackChecker, kNoSquare);
    EXPECT_TRUE(line.m_pAfterEvasion->AreAllBlackRepliesMatedAfterCapture());
    EXPECT_TRUE(line.m_pAfterEvasion->AreAllBlackRepliesMatedInSeaSnakeLine());
}
