#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "heuristics/tracked_piece.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

std::vector<std::string> Texts(const TChessMove* moves, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(MoveText(moves[i]));
    return out;
}

} // namespace

TEST(CaptureLists, QueenTakesRookFirstThenBishops) {
    TestPosition p("7k/8/8/1b6/8/3Q3r/8/K4b2", 1);
    TChessMove moves[kMaxMoves];
    const uint8_t n = p->GenerateWhitePiecePseudoMoves(Sq("d3"), moves);
    EXPECT_EQ(Texts(moves, n), (std::vector<std::string>{"d3h3", "d3b5", "d3f1"}));
    EXPECT_EQ(p->GenerateWhitePiecePseudoMoves(Sq("h3"), moves), 0) << "a black piece";
    EXPECT_EQ(p->GenerateWhitePiecePseudoMoves(Sq("e4"), moves), 0) << "an empty square";
}

TEST(CaptureLists, OnlyCapturesOfEachPiece) {
    const struct {
        const char* fen;
        const char* square;
        std::vector<std::string> captures;
    } cases[] = {
        {"7k/8/8/8/8/2p1p3/3P4/K7", "d2", {"d2c3", "d2e3"}},
        {"7k/8/8/8/8/8/2pn4/1K6", "b1", {"b1c2"}},
        {"7k/8/8/8/2p5/8/3N4/K7", "d2", {"d2c4"}},
        {"7k/8/8/8/8/8/8/K2R4", "d1", {}},
        {"1r5k/P7/8/8/8/8/8/K7", "a7", {"a7b8q", "a7b8r", "a7b8b", "a7b8n"}},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 1);
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->GenerateWhitePiecePseudoMoves(Sq(c.square), moves);
        std::vector<std::string> got = Texts(moves, n);
        std::vector<std::string> want = c.captures;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.fen;
    }
}

TEST(SliderAimThroughOnePiece, Table) {
    const struct {
        const char* fen;
        const char* square;
        bool aims;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/K3R3", "e1", false},    // gives check already
        {"4k3/8/4b3/8/8/8/8/K3R3", "e1", true},   // a black bishop cannot move along the file
        {"4k3/8/4q3/8/8/8/8/K3R3", "e1", false},  // a black queen can
        {"4k3/8/4r3/8/8/8/8/K3R3", "e1", false},  // a black rook can
        {"4k3/4n3/4b3/8/8/8/8/K3R3", "e1", false}, // two pieces between
        {"4k3/8/4N3/8/8/8/8/K3R3", "e1", true},   // a white piece between
        {"4k3/8/8/8/8/8/8/K2R4", "d1", false},    // not on a line
        {"7k/8/5p2/8/8/8/1B6/K7", "b2", true},    // a black pawn on the diagonal
        {"7k/8/5b2/8/8/8/1B6/K7", "b2", false},   // a black bishop there
        {"4k3/8/4b3/8/8/8/8/K3B3", "e1", false},  // a bishop on a file
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 1);
        EXPECT_EQ(p->DoesWhiteSliderAimThroughOnePiece(Sq(c.square)), c.aims) << c.fen;
    }
}

TEST(TrackedPiece, NeighboursAndListMode) {
    // A queen next to the second square: its diagonal neighbour on the first
    // square's rank comes before an orthogonal one.
    TestPosition p("k7/8/8/8/3qq3/8/2q5/K7", 1);
    TTrackedPieceRecord r{};
    r.m_nPieceCode = BQ;
    r.m_nFirstSquare = int8_t(Sq("a2"));
    r.m_nSecondSquare = Sq("d3");
    EXPECT_EQ(p->FindTrackedPieceSquare(r), Sq("c2"));
    r.m_nPieceCode = BR;
    EXPECT_EQ(p->FindTrackedPieceSquare(r), kNoSquare);
    r.m_nPieceCode = BQ;
    r.m_bListMode = 1;
    r.m_candidates.Clear();
    r.m_candidates.Insert(Sq("b2"));
    r.m_candidates.Insert(Sq("e4"));
    r.m_candidates.Insert(Sq("d4"));
    EXPECT_EQ(p->FindTrackedPieceSquare(r), Sq("e4"));
    r.m_candidates.Clear();
    EXPECT_EQ(p->FindTrackedPieceSquare(r), kNoSquare);

    // The diagonal neighbour e2 wins even though the orthogonal c3 is met
    // first in the walk round d3.
    TestPosition q("k7/8/8/8/8/2q5/4q3/7K", 1);
    TTrackedPieceRecord t{};
    t.m_nPieceCode = BQ;
    t.m_nFirstSquare = int8_t(Sq("a2"));
    t.m_nSecondSquare = Sq("d3");
    EXPECT_EQ(q->FindTrackedPieceSquare(t), Sq("e2"));
}

TEST(MateProbes, MateAtOnceAndChecksThatLeaveReplies) {
    {
        TestPosition p("6k1/8/6K1/8/8/8/8/R7", 1);
        EXPECT_TRUE(p->IsWhiteMoveMate(0, 0, 0, 7));
        EXPECT_TRUE(p->DoesWhiteMoveMateInOneOrTwo(Sq("a1"), Sq("a8")));
        EXPECT_FALSE(p->IsWhiteMoveMate(0, 0, 0, 6)) << "no check";
        EXPECT_FALSE(p->IsWhiteMoveMate(0, 0, 1, 1)) << "a refused move";
    }
    for (int plies : {1, 3}) {
        // 1.Ra8+ Kh7 and White has no mate next move.
        TestPosition p("6k1/8/5K2/8/8/8/8/R7", plies);
        EXPECT_FALSE(p->IsWhiteMoveMate(0, 0, 0, 7));
        EXPECT_FALSE(p->DoesWhiteMoveMateInOneOrTwo(Sq("a1"), Sq("a8"))) << plies;
    }
    {
        // 1.Qb5+ is no mate; with one ply no second move is looked at.
        TestPosition p("8/8/8/k7/8/1K6/8/1Q6", 1);
        EXPECT_FALSE(p->DoesWhiteFlaggedMoveMateInOneOrTwo(Sq("b1"), Sq("b5"), 0));
    }
    {
        // 1.0-0 mates: the rook checks along the f-file and the black king
        // is boxed in by its own men.
        TestPosition p("4rkr1/4p1p1/8/8/8/8/8/4K2R", 1);
        EXPECT_TRUE(p->DoesWhiteCastlingMateInOneOrTwo(0, 0, Sq("g1")));
    }
}
