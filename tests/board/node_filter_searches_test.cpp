// The node filter's small searches on the ply stack: the king hunt, the
// single-defence positions and a capture without mate, with their mate and
// escape verdicts checked against the brute-force solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

using TSquares = std::array<uint8_t, 64>;

brute_force::Position ToBrute(const TChessboard& b) {
    brute_force::Position p;
    std::copy(b.m_aSquares, b.m_aSquares + 64, p.squares.begin());
    p.whiteToMove = b.IsWhiteToMove();
    return p; // no castling or en passant rights in these fixtures
}

void ExpectUnchanged(const TChessboard& before, const TChessboard& after) {
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after), sizeof(TChessboard)));
}

TEST(KingHunt, EdgeAndReplyVerdicts) {
    const struct {
        const char* fen;
        int plies;
        uint8_t depth;
        bool twoApart;
        bool expected;
    } cases[] = {
        {"k7/8/2K5/8/8/8/8/8", 3, 1, false, true},   // on the edge already
        {"k7/8/2K5/8/8/8/8/8", 3, 1, true, true},    // and two squares from the white king
        {"k7/8/8/8/8/8/8/7K", 3, 1, true, false},    // kings apart, and White has no check
        {"k7/8/2K5/8/8/8/8/8", 4, 2, false, true},   // Black: no king step into b2-g7
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhiteDriveBlackKingToEdge(c.depth, c.twoApart), c.expected);
        ExpectUnchanged(before, *tp);
    }
}

TEST(KingHunt, AllRepliesAtTheLastLevel) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"k7/1Q6/1K6/8/8/8/8/8", true},          // mated: no reply
        {"k7/8/1Q6/8/8/8/8/7K", false},          // stalemate
        {"1R6/8/8/8/8/2k5/4K3/2R5", false},      // Kd4 escapes: no mate, no promotion, no queen
        {"1Q6/8/8/8/8/2k5/4K3/2R5", true},       // the same with a queen and no mobile black officer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 6);
        const brute_force::Position p = ToBrute(*tp);
        const std::vector<brute_force::Move> replies = brute_force::LegalMoves(p);
        if (replies.empty()) {
            // The engine's verdict on a reply-less node is checkmate.
            EXPECT_EQ(brute_force::InCheck(p, false), c.expected);
        } else {
            // Kd4 is the only reply and White has no mate in one after it.
            ASSERT_EQ(replies.size(), 1u);
            brute_force::Solver solver;
            EXPECT_FALSE(solver.WhiteMates(brute_force::MakeMove(p, replies[0]), 1));
        }
        const TChessboard before = *tp;
        EXPECT_EQ(tp->AreAllBlackRepliesDrivenToEdge(1, false), c.expected);
        ExpectUnchanged(before, *tp);
    }
}

// Every white move after which exactly one black reply escapes the quick
// mate (mate in one, or in two), by brute force.
std::vector<TSquares> SingleDefencesByBruteForce(const std::string& fen, int mateMoves) {
    const brute_force::Position start = brute_force::ParsePlacement(fen);
    brute_force::Solver solver;
    std::vector<TSquares> out;
    for (const auto& m : brute_force::LegalMoves(start)) {
        const brute_force::Position q = brute_force::MakeMove(start, m);
        int escapes = 0;
        TSquares escaped{};
        for (const auto& r : brute_force::LegalMoves(q)) {
            const brute_force::Position g = brute_force::MakeMove(q, r);
            if (!solver.WhiteMates(g, mateMoves)) {
                ++escapes;
                std::copy(g.squares.begin(), g.squares.end(), escaped.begin());
            }
        }
        if (escapes == 1) out.push_back(escaped);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SingleDefencePositions, MatchBruteForce) {
    const char* fens[] = {"k7/2K5/8/8/8/8/8/7R", "7k/8/5K2/8/8/8/8/1R6"};
    int nonEmpty = 0;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        for (bool mateInOneOnly : {true, false}) {
            TestPosition tp(fen, 5);
            const TChessboard before = *tp;
            std::vector<TSquares> found;
            tp->CollectSingleDefencePositions(found, mateInOneOnly);
            ExpectUnchanged(before, *tp);
            std::sort(found.begin(), found.end());
            const std::vector<TSquares> expected = SingleDefencesByBruteForce(fen, mateInOneOnly ? 1 : 2);
            nonEmpty += !expected.empty();
            EXPECT_EQ(found, expected) << (mateInOneOnly ? "mate in one" : "mate in two");
        }
    }
    EXPECT_EQ(nonEmpty, 3); // all but the rook on h1 with a mate in two everywhere
}

TSquares SquaresOf(const std::string& fen) {
    TChessboard b{};
    FillSquares(b, fen);
    TSquares out;
    std::copy(b.m_aSquares, b.m_aSquares + 64, out.begin());
    return out;
}

// After Qb1-a2 (threat Qg8 mate) only d7-d5 parries; with a white pawn on c5
// the squares alone would hide the en passant right, so that position is
// left out; so is one whose squares suggest a castling right the line lost.
TEST(SingleDefencePositions, MisstatedRightsLeavePositionOut) {
    const struct {
        const char* fen;
        const char* single;
        bool listed;
    } cases[] = {
        {"7k/3pN2p/7P/2P5/8/P7/8/1QK5", "7k/4N2p/7P/2Pp4/8/P7/Q7/2K5", false},
        {"7k/3pN2p/7P/8/8/P7/7P/1QK5", "7k/4N2p/7P/3p4/8/P7/Q6P/2K5", true},
        // Rh2-h1 (the threat stands already): king and rook at home, but the
        // rook was not there at the root, so no castling right.
        {"7k/3pN2p/7P/8/8/P7/Q6R/4K3", "7k/4N2p/7P/3p4/8/P7/Q7/4K2R", false},
        {"7k/3pN2p/7P/8/8/P7/Q7/4K2R", "7k/4N2p/7P/3p4/P7/8/Q7/4K2R", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const TSquares single = SquaresOf(c.single);
        const std::vector<TSquares> brute = SingleDefencesByBruteForce(c.fen, 1);
        ASSERT_TRUE(std::binary_search(brute.begin(), brute.end(), single));
        TestPosition tp(c.fen, 5);
        std::vector<TSquares> found;
        tp->CollectSingleDefencePositions(found, true);
        EXPECT_EQ(std::find(found.begin(), found.end(), single) != found.end(), c.listed);
    }
}

TEST(SingleDefencePositions, NothingWithOnePlyLeft) {
    TestPosition tp("k7/2K5/8/8/8/8/8/7R", 1);
    std::vector<TSquares> found;
    tp->CollectSingleDefencePositions(found, true);
    EXPECT_TRUE(found.empty());
}

TEST(CaptureWithoutMate, BlackTakesOnSquare) {
    const struct {
        const char* fen;
        int plies;
        const char* square;
        bool expected;
    } cases[] = {
        {"r6k/6pp/8/8/N7/8/8/3R2K1", 4, "a4", false}, // Rxa4 allows Rd8 mate
        {"r6k/6pp/8/8/N7/8/8/6K1", 4, "a4", true},
        {"r6k/6pp/8/8/N7/8/8/3R2K1", 3, "a4", false}, // White to move passes first
        {"r6k/6pp/8/8/N7/8/8/r5K1", 3, "a4", true},   // White in check: only whether a black piece attacks
        {"r6k/6pp/8/8/N7/8/8/r5K1", 3, "d4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanBlackCaptureOnSquareWithoutMate(int8_t(c.square[0] - 'a'), int8_t(c.square[1] - '1')),
                  c.expected);
        ExpectUnchanged(before, *tp);
    }
    // The mate verdicts above, by brute force: after Rxa4 White mates at once
    // with the rook on d1, and not without it.
    brute_force::Solver solver;
    const struct {
        const char* fen;
        bool mates;
    } lines[] = {{"r6k/6pp/8/8/N7/8/8/3R2K1", true}, {"r6k/6pp/8/8/N7/8/8/6K1", false}};
    for (const auto& l : lines) {
        brute_force::Position p = brute_force::ParsePlacement(l.fen);
        p.whiteToMove = false;
        const brute_force::Position after = brute_force::MakeMove(p, brute_force::Move{Sq("a8"), Sq("a4"), 0});
        EXPECT_EQ(solver.WhiteMates(after, 1), l.mates) << l.fen;
    }
}

TEST(NodeFilterSearches, StopDoesNotChangeTheirAnswers) {
    // They poll nothing: a stop for this thread or for every one leaves the
    // answers of a running solve as they are.
    TestPosition mated("k7/1Q6/1K6/8/8/8/8/8", 6);
    mated.m_problem.m_nStopTargetId = int16_t(mated.m_pContext->m_nThreadId);
    mated.m_problem.m_nRunState = RS_STOP;
    EXPECT_TRUE(mated->AreAllBlackRepliesDrivenToEdge(1, false));
    TestPosition cornered("k7/8/2K5/8/8/8/8/8", 4);
    cornered.m_problem.m_nRunState = RS_STOP; // aimed at every thread
    EXPECT_TRUE(cornered->CanWhiteDriveBlackKingToEdge(2, false));
    TestPosition capture("r6k/6pp/8/8/N7/8/8/3R2K1", 4); // Rxa4 allows mate
    capture.m_problem.m_nRunState = RS_STOP;
    EXPECT_FALSE(capture->CanBlackCaptureOnSquareWithoutMate(0, 3));
    TestPosition white("k7/2K5/8/8/8/8/8/7R", 5);
    white.m_problem.m_nRunState = RS_STOP;
    std::vector<TSquares> found;
    white->CollectSingleDefencePositions(found, true);
    EXPECT_FALSE(found.empty());
}

} // namespace
