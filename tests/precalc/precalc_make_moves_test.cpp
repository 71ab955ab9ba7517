// The make-moves of the data searches: the board as exact as the other
// make-moves keep it, castling by the rights of the line, White's refusal of
// captures that leave knights no mate, and Black's refutation verdicts.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Copies `from` into its child slot and makes the move with the data
// make-move of the side to move.
uint8_t PlayForPrecalc(const TChessboard& from, TChessMove move, TChessboard** pChild = nullptr) {
    TChessboard* child = &from.m_pContext->m_aBoardStack[from.m_shPliesLeft];
    *child = from;
    child->m_pParent = &from;
    if (pChild) *pChild = child;
    return from.IsWhiteToMove() ? child->MakeWhiteMoveForPrecalc(move) : child->MakeBlackMoveForPrecalc(move);
}

uint8_t GenerateAll(TChessboard& b, TChessMove* moves) {
    const bool white = b.IsWhiteToMove();
    if ((white ? b.m_nWhiteChecker : b.m_nBlackChecker) != kNoSquare)
        return white ? b.GenerateWhiteCheckEvasions(moves) : b.GenerateBlackCheckEvasions(moves);
    unsigned n = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aSquares[s];
        if (white ? IsWhitePiece(code) : IsBlackPiece(code))
            n += white ? b.GenerateWhitePieceMoves(s, moves + n) : b.GenerateBlackPieceMoves(s, moves + n);
    }
    return uint8_t(n);
}

struct MoveCase {
    const char* fen;
    int plies;
    const char* from;
    const char* to;
    uint8_t expected;
    const char* why;
};

void ExpectResults(const MoveCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const MoveCase& c = cases[i];
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(PlayForPrecalc(*tp, Mv(c.from, c.to)), c.expected) << c.fen << " " << c.from << c.to << ": " << c.why;
    }
}

} // namespace

// Every move that both make: the same squares, counts, kings, checkers,
// plies and piece-square table as the make-moves of the GUI side.
TEST(PrecalcMakeMoves, BoardAsExactAsOutsideTheSearch) {
    const struct {
        const char* fen;
        int plies;
    } positions[] = {
        {"r3k2r/1P4P1/8/2pP4/8/1n3N2/6B1/R3K2R", 7},  // castling, promotions, en passant after c7-c5
        {"4k3/8/8/3q4/4N3/2B5/1R6/4K2Q", 5},          // captures of and by officers
        {"r3k2r/p5pp/8/8/1pP5/8/1Q4N1/4K1R1", 6},     // Black: castling, en passant, captures
        {"4k3/1p4Pp/8/8/8/8/1p3B2/R3K3", 6},          // Black's promotions, with captures
    };
    for (const auto& p : positions) {
        TestPosition tp(p.fen, p.plies);
        if (std::string(p.fen).rfind("r3k2r/1P", 0) == 0) tp.SetLastMove("c7", "c5");
        if (std::string(p.fen).rfind("r3k2r/p5", 0) == 0) tp.SetLastMove("c2", "c4");
        TChessMove moves[kMaxMoves];
        const uint8_t count = GenerateAll(*tp, moves);
        ASSERT_GT(count, 10) << p.fen;
        unsigned compared = 0;
        for (unsigned i = 0; i < count; ++i) {
            TChessboard outside = *tp;
            outside.m_pParent = &*tp;
            TChessMove m1 = moves[i];
            const bool made = tp->IsWhiteToMove() ? outside.MakeWhiteMoveOutsideSearch(m1) != 0
                                                  : outside.MakeBlackMoveOutsideSearch(m1);
            TChessboard* data = nullptr;
            const uint8_t result = PlayForPrecalc(*tp, moves[i], &data);
            const std::string where = std::string(p.fen) + " " + MoveText(moves[i]);
            EXPECT_EQ(made, result != 0) << where;
            if (!made || !result) continue;
            ++compared;
            EXPECT_EQ(std::memcmp(data->m_aSquares, outside.m_aSquares, 64), 0) << where;
            EXPECT_EQ(std::memcmp(data->m_aPieceCounts, outside.m_aPieceCounts, 10), 0) << where;
            EXPECT_EQ(data->WhiteKingSquare(), outside.WhiteKingSquare()) << where;
            EXPECT_EQ(data->BlackKingSquare(), outside.BlackKingSquare()) << where;
            EXPECT_EQ(data->BlackKingEdgeDistance(), outside.BlackKingEdgeDistance()) << where;
            EXPECT_EQ(data->m_nWhiteChecker, outside.m_nWhiteChecker) << where;
            EXPECT_EQ(data->m_nBlackChecker, outside.m_nBlackChecker) << where;
            EXPECT_EQ(data->m_shPliesLeft, outside.m_shPliesLeft) << where;
            EXPECT_EQ(data->m_move.m_nScore, outside.m_move.m_nScore) << where << " (en passant flag)";
            EXPECT_EQ(data->m_bPieceSquaresValid, outside.m_bPieceSquaresValid) << where;
            if (data->m_bPieceSquaresValid) {
                const uint8_t* c = data->m_aPieceCounts;
                const int used[7][2] = {{WPS_ROOK1, c[PC_WR] > 0}, {WPS_ROOK2, c[PC_WR] > 1}, {WPS_BISHOP1, c[PC_WB] > 0},
                                        {WPS_BISHOP2, c[PC_WB] > 1}, {WPS_KNIGHT1, c[PC_WN] > 0},
                                        {WPS_KNIGHT2, c[PC_WN] > 1}, {WPS_QUEEN, c[PC_WQ] > 0}};
                for (const auto& u : used)
                    if (u[1]) {
                        EXPECT_EQ(data->m_aWhitePieceSquares[u[0]],
                                  outside.m_aWhitePieceSquares[u[0]])
                            << where;
                    }
            }
        }
        EXPECT_GT(compared, 10u) << p.fen;
    }
}

TEST(PrecalcMakeMoves, CastlingFollowsTheRightsOfTheLine) {
    TChessboard* child = nullptr;
    TestPosition white("4k3/8/8/8/8/8/8/R3K2R", 5);
    ASSERT_EQ(PlayForPrecalc(*white, Mv("e1", "g1"), &child), 1);
    EXPECT_EQ(child->m_aSquares[Sq("f1")], WR);
    EXPECT_EQ(child->m_aSquares[Sq("h1")], 0);
    EXPECT_EQ(child->WhiteKingSquare(), Sq("g1"));
    ASSERT_EQ(PlayForPrecalc(*white, Mv("e1", "c1"), &child), 1);
    EXPECT_EQ(child->m_aSquares[Sq("d1")], WR);
    EXPECT_EQ(child->m_aSquares[Sq("a1")], 0);

    TestPosition black("r3k2r/8/8/8/8/8/8/4K3", 6);
    ASSERT_EQ(PlayForPrecalc(*black, Mv("e8", "c8"), &child), 1);
    EXPECT_EQ(child->m_aSquares[Sq("d8")], BR);
    EXPECT_EQ(child->m_aSquares[Sq("a8")], 0);
    EXPECT_EQ(child->BlackKingSquare(), Sq("c8"));

    // The rook arrived on its corner in the line: no right to castle there.
    TestPosition moved("4k3/8/8/8/8/8/8/4K2R", 5);
    moved.SetLastMove("h2", "h1");
    EXPECT_EQ(PlayForPrecalc(*moved, Mv("e1", "g1")), 0);
}

// White's capture that leaves only knights (or nothing) against the black
// king is made only where a knight mate is still possible.
TEST(PrecalcMakeMoves, WhiteCaptureIntoKnightsOnlyEnding) {
    const MoveCase cases[] = {
        {"8/8/8/4k3/3r4/1N6/2N5/7K", 5, "b3", "d4", 0, "two knights, bare king on e5 off the edge"},
        {"8/8/8/4k3/3r4/1N6/2N5/7K", 5, "c2", "d4", 0, "the other knight takes: the same"},
        {"8/8/8/4k3/3r4/1N6/2N5/7K", 5, "b3", "a5", 1, "a quiet move is no capture"},
        {"8/8/8/4k3/3r4/1N6/8/7K", 5, "b3", "d4", 0, "a single knight takes Black's last piece"},
        {"8/8/8/8/8/4k3/6r1/7K", 5, "h1", "g2", 0, "the bare white king takes Black's last piece"},
        {"q6k/5n2/3N4/8/8/8/8/2K1N3", 5, "d6", "f7", 1, "Black keeps a queen, king in the corner and in check"},
        {"q6k/8/3N4/8/8/8/2n5/2K1N3", 5, "e1", "c2", 0, "the same material without check"},
        {"q6k/5n2/3N4/8/8/8/8/2K1N3", 1, "d6", "f7", 1, "no ply left to mate in: no test"},
        {"8/8/8/4k3/3r4/1N6/2NP4/7K", 5, "b3", "d4", 1, "White keeps a pawn"},
    };
    ExpectResults(cases, std::size(cases));
}

// Black's move after which White's minor pieces cannot win: 255.
TEST(PrecalcMakeMoves, BlackMoveRefutesWhenWhiteCannotWin) {
    const MoveCase cases[] = {
        {"8/8/8/4k3/3N4/8/8/1B5K", 4, "e5", "d4", 255, "lone bishop, no black man next to the king"},
        {"6Nk/7p/8/8/8/8/8/1B5K", 4, "h8", "g8", 1, "lone bishop, king on g8 with a pawn beside it"},
        {"8/8/8/8/8/3k4/2N4P/7K", 4, "d3", "c2", 1, "White keeps a pawn"},
        {"8/8/8/8/8/3k4/2N5/7K", 4, "d3", "c2", 255, "nothing left to White"},
        {"8/8/8/8/8/3k4/2N5/7K", 4, "d3", "e4", 1, "a quiet move in a line not simplified"},
        {"8/8/8/8/8/3k4/1BN5/7K", 4, "d3", "c2", 255, "lone bishop after the capture, king alone"},
        {"8/8/8/3k4/8/8/2NN4/7K", 2, "d5", "e5", 1, "no capture, line not examined: no test"},
    };
    ExpectResults(cases, std::size(cases));
}

// Two knights against a bare king on the edge: a king capture keeps the
// line alive and marks it; a later quiet king move after a quiet white move
// refutes.
TEST(PrecalcMakeMoves, TwoKnightsLineMarkedThenRefuted) {
    TestPosition tp("6k1/7P/8/8/8/2NN4/8/1K6", 6);
    TChessboard* afterCapture = nullptr;
    ASSERT_EQ(PlayForPrecalc(*tp, Mv("g8", "h7"), &afterCapture), 1);
    EXPECT_TRUE(afterCapture->m_shStateFlags & STF_MATERIAL_EXAMINED);
    TChessboard* afterWhite = nullptr;
    ASSERT_EQ(PlayForPrecalc(*afterCapture, Mv("c3", "b5"), &afterWhite), 1);
    EXPECT_EQ(PlayForPrecalc(*afterWhite, Mv("h7", "h8")), 255);
}
