// Position questions the start-position analysis, the surround rule and the
// capture probe ask. Each case also checks that the position is left byte for
// byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/position_cases.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

using TCase = TPositionCase;

// Splits the square's name into file and rank from 0, so "d3" becomes 3 and 2. Only the pointer is
// captured, so the name must outlive the returned function, as the string literals in the tables
// do.
std::function<int(TChessboard&)> Below(const char* sq) {
    return [sq](TChessboard& b) { return int(b.IsWhiteBlockadeBelowSquare(int8_t(sq[0] - 'a'), int8_t(sq[1] - '1'))); };
}
std::function<int(TChessboard&)> XRayed(const char* sq) {
    return [sq](TChessboard& b) { return int(b.IsFlightSquareXRayedByWhite(Sq(sq))); };
}
int QueenCheck(TChessboard& b) { return b.HasWhiteQueenSafeCheck(); }
int Near(TChessboard& b) { return b.CountWhitePiecesWithinFourOfBlackKing(); }
int MajorLine(TChessboard& b) { return b.IsWhiteMajorOnBlackKingLine(); }
int PawnNext(TChessboard& b) { return b.IsWhitePawnNextToBlackKing(); }
// Finds the first white queen and asks about its square. Without one q stays 255, and that value
// is passed on too: the "no queen at all" row expects 0 for it.
int QueenLine(TChessboard& b) {
    uint8_t q = 255;
    for (uint8_t s = 0; s < 64 && q == 255; ++s)
        if (b.m_aSquares[s] == WQ) q = s;
    return b.IsQueenOnBlackKingLine(q);
}
int SafeOfficer(TChessboard& b) { return b.CountWhiteOfficersWithSafeMove(); }
int Counterplay(TChessboard& b) { return b.DoesBlackKeepCounterplayAfterEveryWhiteMove(); }

TEST(AnalysisServices, LinesAndNeighbourhoodOfTheBlackKing) {
    // The distance rows sit on the limit: from a8 the knight on e4 is four files and four ranks
    // away and still counts, while the king on a1, seven ranks away, does not. In the same way a
    // rook or queen two ranks off may reach the king's file, but a rook three ranks off gives 0.
    RunPositionCases({
        {"queen check onto a free square", "7k/8/8/8/8/8/8/K2Q4", 1, QueenCheck, 1},
        {"every check line shut", "6rk/6pp/8/8/8/8/8/K1Q5", 1, QueenCheck, 0},
        {"no queen", "7k/8/8/8/8/8/8/K2R4", 1, QueenCheck, 0},
        {"pieces within four, pawns not counted", "k7/P7/8/8/4N3/8/8/K6Q", 1, Near, 1},
        {"the white king counts", "k7/8/K7/8/4N3/8/8/7Q", 1, Near, 2},
        {"rook on the king's file, line free", "4k3/8/8/8/8/8/8/K3R3", 1, MajorLine, 1},
        {"rook on the king's file, line shut", "4k3/4p3/8/8/8/8/8/K3R3", 1, MajorLine, 0},
        {"queen two ranks off reaches the file", "4k3/8/Q7/8/8/8/8/K7", 1, MajorLine, 1},
        {"rook two ranks off, path shut", "4k3/8/R1p5/8/8/8/8/K7", 1, MajorLine, 0},
        {"rook three ranks off", "4k3/8/8/R7/8/8/8/K7", 1, MajorLine, 0},
        {"queen on a free diagonal", "k7/8/8/8/4Q3/8/8/K7", 1, QueenLine, 1},
        {"queen diagonal shut", "k7/1p6/8/8/4Q3/8/8/K7", 1, QueenLine, 0},
        {"queen off every line", "k7/8/8/8/5Q2/8/8/K7", 1, QueenLine, 0},
        {"no queen at all", "k7/8/8/8/8/8/8/K7", 1, QueenLine, 0},
        {"white pawn beside the king", "8/8/3kP3/8/8/8/8/K7", 1, PawnNext, 1},
        {"black pawn beside the king", "8/8/3kp3/8/8/8/8/K7", 1, PawnNext, 0},
        {"rook seen through its own bishop", "7k/8/8/B7/8/8/8/R6K", 1, XRayed("a8"), 1},
        {"rook line shut by a black pawn", "7k/8/8/p7/8/8/8/R6K", 1, XRayed("a8"), 0},
    });
}

TEST(AnalysisServices, WhiteBlockadeBelowASquare) {
    // d1 has no rank below it, so there the rows vary only the white king's place. For d3, a white
    // pawn on e2 or the white king on c1 gives 0, while a lone rook on d1 does not. With the black
    // king on d8, the knight on d2 stands pinned between it and that rook, and the answer turns to
    // 0.
    RunPositionCases({
        {"first rank, white king beside", "k7/8/8/8/8/8/8/2K5", 1, Below("d1"), 0},
        {"first rank, white king away", "k7/8/8/8/8/8/8/K7", 1, Below("d1"), 1},
        {"nothing below", "k7/8/8/8/8/8/8/K7", 1, Below("d3"), 1},
        {"white pawn on a neighbouring file below", "k7/8/8/8/8/8/4P3/K7", 1, Below("d3"), 0},
        {"white king below", "k7/8/8/8/8/8/8/2K5", 1, Below("d3"), 0},
        {"black knight pinned on the file below", "3k4/8/8/8/8/8/3n4/K2R4", 1, Below("d3"), 0},
        {"free officer below", "k7/8/8/8/8/8/8/K2R4", 1, Below("d3"), 1},
    });
}

TEST(AnalysisServices, OfficersWithASafeMoveAndCounterplay) {
    // The count is of officers, not of moves, and the white king is not one of them: the "pawns
    // only" row has a king free to move and still expects 0. Taking the pawn off d3 makes c2 safe
    // for the knight, which is enough for 1.
    RunPositionCases({
        {"a free rook", "k7/8/8/8/8/8/8/K2R4", 1, SafeOfficer, 1},
        {"pawns only", "k7/8/8/8/8/8/P7/K7", 1, SafeOfficer, 0},
        // Nb3 and Nc2 are both taken by a pawn: a move, but no safe one.
        {"a knight whose every move is en prise", "k7/8/8/8/p7/3p4/8/N3K3", 1, SafeOfficer, 0},
        {"a knight with one safe jump", "k7/8/8/8/p7/8/8/N3K3", 1, SafeOfficer, 1},
        // Rh1+ leaves the cornered king no flight and Black nothing to take.
        {"a check that holds the bare king", "7k/5K2/8/8/8/8/8/6R1", 3, Counterplay, 0},
        {"a free king in the middle", "8/8/8/3k4/8/8/8/K7", 3, Counterplay, 1},
    });
    // The key white figure does not count.
    TestPosition p("k7/8/8/8/8/8/8/K2R4", 1);
    // The same position gave 1 in the table above. The flag and the square in the context are set
    // together, and the rook on d1 then drops out of the count.
    p->m_nSpecialHeuristics |= SH_KEYWHITEFIGURE;
    p.m_pContext->m_nKeyWhiteFigureSquare = Sq("d1");
    EXPECT_EQ(p->CountWhiteOfficersWithSafeMove(), 0);
}

// The forced line is played only when both sides have one move each.
TEST(AnalysisServices, KeyMovePositionNeedsAForcedLine) {
    {
        // The rook and the king have many moves, so there is no forced line: the position is null
        // and the flight count answers 255, which cannot be mistaken for a real number of flights.
        TestPosition p("k7/8/8/8/8/8/8/K2R4", 5);
        EXPECT_EQ(p->FindKeyMovePosition(), nullptr);
        EXPECT_EQ(p->CountBlackKingFlightsAfterKeyMove(), 255);
    }
    {
        // Kg1 is White's only move, Kb8 Black's only answer.
        TestPosition p("k7/1p6/1P6/8/8/7p/7P/7K", 5);
        // A copy of the whole board, compared after both calls to show that playing the line
        // leaves the asked position unchanged.
        const TChessboard before = *p;
        const TChessboard* k = p->FindKeyMovePosition();
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->m_aSquares[Sq("b8")], BK);
        EXPECT_EQ(k->m_aSquares[Sq("g1")], WK);
        // The returned board stands after Black's reply; its parent holds White's move. Two plies
        // were played, so 5 becomes 3.
        ASSERT_NE(k->m_pParent, nullptr);
        EXPECT_EQ(MoveText(k->m_pParent->m_move), "h1g1");
        EXPECT_EQ(k->m_shPliesLeft, 3);
        // The pawn on b6 guards a7 and c7, and b7 is taken by Black's own pawn, which leaves two
        // flights.
        EXPECT_EQ(p->CountBlackKingFlightsAfterKeyMove(), 2); // a8 and c8
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
    {
        // Three plies still leave White a move after the line.
        TestPosition p("k7/1p6/1P6/8/8/7p/7P/7K", 3);
        EXPECT_NE(p->FindKeyMovePosition(), nullptr);
        // Without the pawn on b7 the king can go to b7 as well as b8, so Black's reply is no
        // longer forced.
        TestPosition q("k7/8/1P6/8/8/7p/7P/7K", 5);
        EXPECT_EQ(q->FindKeyMovePosition(), nullptr) << "Black has two answers";
        TestPosition r("k7/1p6/1P6/8/8/7p/7P/7K", 2);
        EXPECT_EQ(r->FindKeyMovePosition(), nullptr) << "Black to move";
    }
}

// Every probe candidate is a legal white move, the checks all included; the
// captures on a square are appended once.
TEST(AnalysisServices, CaptureProbeCandidates) {
    // In the third position White starts in check from the queen on f2, so only Kd1 and Kxf2 are
    // legal and the candidates must keep to these.
    const char* fens[] = {"r3k3/8/8/3q4/8/2N5/8/R3K2Q", "4k3/8/8/1p6/2P5/8/8/4K2R", "6k1/5ppp/8/8/8/8/5q2/4K2R"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TestPosition p(fen, 7);
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->SelectCaptureProbeCandidates(moves);
        // The legal moves come from the brute-force generator, so the list is not measured against
        // the code that made it.
        brute_force::Position oracle = brute_force::ParsePlacement(fen);
        oracle.whiteToMove = true;
        int checks = 0;
        for (const brute_force::Move& m : brute_force::LegalMoves(oracle)) {
            // Rebuilt as a TChessMove so that the same check test judges the generator's moves and
            // the listed ones.
            const TChessMove cm{uint8_t(m.from), uint8_t(m.to), uint8_t(m.promotion), 0};
            if (p->DoesWhiteMoveGiveCheck(cm)) ++checks;
        }
        int listedChecks = 0;
        for (uint8_t i = 0; i < n; ++i) {
            bool legal = false;
            for (const brute_force::Move& m : brute_force::LegalMoves(oracle))
                legal |= m.from == moves[i].m_nFrom && m.to == moves[i].m_nTo && m.promotion == moves[i].PromotionKind();
            // A candidate must match a legal move in origin, target and promotion piece; a wrong
            // promotion alone fails it.
            EXPECT_TRUE(legal) << MoveText(moves[i]);
            listedChecks += p->DoesWhiteMoveGiveCheck(moves[i]);
        }
        // A check left out of the list makes this count fall short of the generator's.
        EXPECT_EQ(listedChecks, checks);
        // Appends from index n and returns the new length. In the first position the knight on c3
        // and the queen on h1 can both take on d5; in the other two d5 is empty. The second call
        // starts from the longer list and must add nothing.
        const uint8_t again = p->AddCapturesOnSquare(Sq("d5"), n, moves);
        EXPECT_EQ(p->AddCapturesOnSquare(Sq("d5"), again, moves), again) << "nothing listed twice";
    }
}

} // namespace
