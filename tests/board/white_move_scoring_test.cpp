// Scoring and sorting of White's candidate moves: refused moves last with
// 127, checks and safe queen promotions first, pieces left en prise later.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

enum class Ordering { General, ForMate };

struct Scored {
    uint8_t legal;
    std::vector<TChessMove> moves;
};

Scored ScoreMoves(TestPosition& tp, std::vector<TChessMove> moves, Ordering ordering) {
    TChessboard before = *tp;
    const uint8_t n = uint8_t(moves.size());
    const uint8_t legal = ordering == Ordering::General ? tp->ScoreAndSortWhiteMoves(n, moves.data())
                                                        : tp->ScoreAndSortWhiteMovesForMate(moves.data(), n);
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(TChessboard)));
    return {legal, moves};
}

// Score of one move of the sorted list.
int ScoreOf(const Scored& s, const TChessMove& m) {
    for (const TChessMove& x : s.moves)
        if (x.m_nFrom == m.m_nFrom && x.m_nTo == m.m_nTo && x.PromotionKind() == m.PromotionKind()) return x.m_nScore;
    ADD_FAILURE() << "move missing: " << MoveText(m);
    return 999;
}

int ScoreAlone(const char* fen, TChessMove m, Ordering ordering = Ordering::General) {
    TestPosition tp(fen, 5);
    Scored s = ScoreMoves(tp, {m}, ordering);
    EXPECT_EQ(s.legal, 1) << fen << " " << MoveText(m);
    return s.moves[0].m_nScore;
}

} // namespace

TEST(ScoreWhiteMoves, RefusedMovesOnlyGiveZero) {
    // White is in check from the rook on e8; none of the pawn moves helps.
    for (Ordering o : {Ordering::General, Ordering::ForMate}) {
        TestPosition tp("4r2k/8/8/8/8/8/P6P/4K3", 5);
        Scored s = ScoreMoves(tp, {Mv("a2", "a3"), Mv("a2", "a4"), Mv("h2", "h3")}, o);
        EXPECT_EQ(s.legal, 0);
        for (const TChessMove& m : s.moves) EXPECT_EQ(m.m_nScore, 127);
        EXPECT_EQ(s.moves[0].m_nTo, Sq("a3"));
        EXPECT_EQ(s.moves[1].m_nTo, Sq("a4"));
        EXPECT_EQ(s.moves[2].m_nTo, Sq("h3"));
    }
}

TEST(ScoreWhiteMoves, EmptyListMakesNothing) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K2R", 5);
    EXPECT_EQ(tp->ScoreAndSortWhiteMoves(0, nullptr), 0);
    EXPECT_EQ(tp->ScoreAndSortWhiteMovesForMate(nullptr, 0), 0);
}

TEST(ScoreWhiteMoves, ChecksFirstThenQuietMovesThenEnPriseThenRefused) {
    // The rook on h2 holds the 2nd rank: king steps onto it are refused and
    // a rook on a2 stands en prise.
    TestPosition tp("6k1/8/8/8/8/8/7r/R3K3", 5);
    Scored s = ScoreMoves(tp,
                          {Mv("e1", "d2"), Mv("a1", "a2"), Mv("e1", "f2"), Mv("a1", "a8"), Mv("e1", "f1"),
                           Mv("a1", "a3")},
                          Ordering::General);
    ASSERT_EQ(s.legal, 4);
    std::vector<std::string> texts;
    std::vector<int> scores;
    for (const TChessMove& m : s.moves) {
        texts.push_back(MoveText(m));
        scores.push_back(m.m_nScore);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a1a8", "e1f1", "a1a3", "a1a2", "e1d2", "e1f2"}));
    EXPECT_EQ(scores, (std::vector<int>{-8, 0, 0, 2, 127, 127}));
}

TEST(ScoreWhiteMoves, QueenPromotionSafeOrTaken) {
    // d8=Q checks the king on e7; with the rook behind, the king cannot take.
    EXPECT_EQ(ScoreAlone("8/3Pk3/8/8/8/8/8/3RK3", Mv("d7", "d8", PK_QUEEN)), -12);
    EXPECT_EQ(ScoreAlone("8/3Pk3/8/8/8/8/8/4K3", Mv("d7", "d8", PK_QUEEN)), -8);
    // A rook promotion is judged as an officer left en prise.
    EXPECT_EQ(ScoreAlone("8/3Pk3/8/8/8/8/8/4K3", Mv("d7", "d8", PK_ROOK)), 2);
    EXPECT_EQ(ScoreAlone("8/3Pk3/8/8/8/8/8/3RK3", Mv("d7", "d8", PK_ROOK)), 0);
    // A quiet queen promotion far from the king, guarded by nothing black.
    EXPECT_EQ(ScoreAlone("8/P7/8/8/8/8/7k/4K3", Mv("a7", "a8", PK_QUEEN)), -4);
    // A black rook on the 8th rank takes the new queen.
    EXPECT_EQ(ScoreAlone("7r/P7/8/8/8/8/7k/4K3", Mv("a7", "a8", PK_QUEEN)), 0);
}

TEST(ScoreWhiteMoves, OfficerEnPriseToAnUnpinnedAttacker) {
    struct Case {
        const char* fen;
        TChessMove move;
        int score;
    } cases[] = {
        {"3k4/8/3p4/8/6N1/8/8/R3K3", Mv("g4", "e5"), 2},  // pawn d6 takes
        {"3k4/8/3p4/8/8/2B5/8/R3K3", Mv("c3", "e5"), 2},  // a bishop counts too
        {"3k4/8/3p4/8/6N1/8/8/3RK3", Mv("g4", "e5"), 0},  // pawn pinned by the rook
        {"3k4/8/3p4/8/6N1/8/8/R3K3", Mv("g4", "f6"), 0},  // square not attacked
        {"3k4/8/3p4/8/4P1N1/8/8/R3K3", Mv("e4", "e5"), 0}, // pawns are not judged
        {"8/8/8/8/8/3k4/4R3/4K3", Mv("e2", "e3"), -6},     // check, king takes the rook
        {"8/8/8/8/8/3k4/4R3/2B1K3", Mv("e2", "e3"), -8},   // the bishop guards e3
    };
    for (const Case& c : cases) EXPECT_EQ(ScoreAlone(c.fen, c.move), c.score) << c.fen << " " << MoveText(c.move);
}

TEST(ScoreWhiteMoves, DiscoveredCheckOnlyTheKingMayTake) {
    // Ne3-d5 uncovers the rook's check; d5 stands next to the black king.
    EXPECT_EQ(ScoreAlone("8/8/4k3/8/8/4N3/8/K3R3", Mv("e3", "d5")), -8 + 2);
    // Guarded by the pawn on c4: the king cannot take, and the rook on d8
    // may not, since it cannot answer the check that way.
    EXPECT_EQ(ScoreAlone("3r4/8/4k3/8/2P5/4N3/8/K3R3", Mv("e3", "d5")), -8);
    // Not in check, the same rook would take the knight.
    EXPECT_EQ(ScoreAlone("3r4/8/6k1/8/2P5/4N3/8/K7", Mv("e3", "d5")), 2);
}

TEST(ScoreWhiteMovesForMate, Categories) {
    struct Case {
        const char* fen;
        TChessMove move;
        int score;
    } cases[] = {
        // Back-rank mate that also takes a rook.
        {"r5k1/5ppp/8/8/8/8/8/R3K3", Mv("a1", "a8"), -128},
        // Double check (knight and rook) with d8 free.
        {"4k3/8/8/8/4N3/8/8/K3R3", Mv("e4", "f6"), -32},
        // Rook captures.
        {"7k/8/8/1r6/8/8/8/KR6", Mv("b1", "b5"), -64},       // no queen at all
        {"7k/8/8/1r6/8/6Q1/8/KR6", Mv("b1", "b5"), -64},     // queen on g3 safe
        {"7k/8/8/1r6/8/6Q1/5b2/KR6", Mv("b1", "b5"), 0},     // queen en prise to the bishop
        // Queen checks.
        {"7k/8/8/8/8/8/8/K5Q1", Mv("g1", "g7"), 0},          // king takes the queen
        {"7k/8/8/8/8/8/8/K2Q4", Mv("d1", "d4"), -32},        // safe check on the long diagonal
        {"7k/8/8/8/6r1/8/8/K2Q4", Mv("d1", "d4"), 0},        // the rook takes on d4
        // Check by a rook: no extra merit.
        {"7k/8/8/8/8/8/8/K5R1", Mv("g1", "h1"), 0},
        {"7k/8/8/8/8/8/8/K5R1", Mv("g1", "g2"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScoreAlone(c.fen, c.move, Ordering::ForMate), c.score) << c.fen << " " << MoveText(c.move);
}

TEST(ScoreWhiteMovesForMate, SortsMatesFirst) {
    TestPosition tp("r5k1/5ppp/8/8/8/8/8/R3K2Q", 5);
    Scored s = ScoreMoves(tp, {Mv("e1", "d1"), Mv("h1", "h2"), Mv("h1", "a8"), Mv("a1", "a8"), Mv("a1", "a2")},
                          Ordering::ForMate);
    ASSERT_EQ(s.legal, 5);
    EXPECT_EQ(MoveText(s.moves[0]), "h1a8");
    EXPECT_EQ(MoveText(s.moves[1]), "a1a8");
    EXPECT_EQ(s.moves[0].m_nScore, -128);
    EXPECT_EQ(s.moves[1].m_nScore, -128);
    EXPECT_EQ(ScoreOf(s, Mv("e1", "d1")), 0);
    EXPECT_EQ(ScoreOf(s, Mv("h1", "h2")), 0);
    EXPECT_EQ(ScoreOf(s, Mv("a1", "a2")), 0);
}
