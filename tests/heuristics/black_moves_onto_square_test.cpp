// Black pieces onto a square and off a line, with the pins against the black
// king.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kBlackToMove = 2;

std::string Texts(const TChessMove* moves, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + MoveText(moves[i]);
    return out;
}

std::string Pairs(const uint8_t* pairs, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + SquareName(SquareOf(pairs[2 * i], pairs[2 * i + 1]));
    return out;
}

} // namespace

TEST(BlackMovesOntoSquare, AnyPieceCanMoveThere) {
    struct Case {
        const char* fen;
        const char* target;
        bool can;
    };
    const Case cases[] = {
        // A knight on the square counts when it can move at all; a pawn there is ignored.
        {"7k/8/8/8/8/3n4/8/K7", "d3", true},
        {"7k/8/8/8/3p4/8/8/K7", "d4", false},
        // A pawn pinned next to its king takes the pinning bishop.
        {"4k3/3p4/2B5/8/8/8/8/K7", "c6", true},
        {"4k3/3p4/2B5/8/8/8/8/K7", "d6", false},
        // A pinned rook cannot leave its file; unpinned it can.
        {"4k3/4r3/8/8/8/8/8/K3R3", "a7", false},
        {"4k3/4r3/8/8/8/8/8/K2R4", "a7", true},
        // The king onto a covered square is refused.
        {"4k3/8/8/8/8/8/8/K2R4", "d8", false},
        {"4k3/8/8/8/8/8/8/K5R1", "d8", true},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        TChessboard before = *tp;
        EXPECT_EQ(tp->CanAnyBlackPieceMoveToSquare(int8_t(FileOf(Sq(c.target))), int8_t(RankOf(Sq(c.target)))),
                  c.can)
            << c.fen << " " << c.target;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
    }
}

TEST(BlackMovesOntoSquare, PiecesReachingSquare) {
    struct Case {
        const char* fen;
        const char* target;
        const char* pieces;
    };
    const Case cases[] = {
        // Pawns by the push and the double step only.
        {"7k/3p4/8/8/8/8/8/K7", "d6", "d7"},
        {"7k/3p4/8/8/8/8/8/K7", "d5", "d7"},
        {"7k/3p4/3n4/8/8/8/8/K7", "d5", ""},
        {"7k/8/8/3p4/8/8/8/K7", "c4", ""},
        // Pawn, knights, diagonals up-right, down-right, up-left, down-left,
        // then down, up, left, right; never the king.
        {"7k/8/2n2b2/3p4/b2t3r/8/5q2/K2r4", "d4", "d5 c6 f6 f2 d1 h4"},
        // A pinned bishop moves along its pin line only.
        {"7k/6b1/8/8/8/8/1B6/K7", "e5", "g7"},
        {"7k/6b1/8/8/8/8/1B6/K7", "f8", ""},
    };
    for (const Case& c : cases) {
        std::string fen = c.fen;
        for (char& ch : fen)
            if (ch == 't') ch = '1';
        TestPosition tp(fen, kBlackToMove);
        uint8_t pairs[32];
        const int n = tp->ListBlackPiecesReachingSquare(int8_t(FileOf(Sq(c.target))), int8_t(RankOf(Sq(c.target))), pairs);
        EXPECT_EQ(Pairs(pairs, n), c.pieces) << c.fen << " " << c.target;
    }
}

TEST(BlackMovesOntoSquare, MovesOffLine) {
    struct Case {
        const char* fen;
        const char* square;
        int dx, dy;
        const char* moves;
        const char* marked = nullptr; // a black pawn the set-up marked blocked (0xA2)
    };
    const Case cases[] = {
        // A rook pinned on its file: nothing off the file, its file moves off a rank.
        {"4k3/4r3/8/8/8/8/8/K3R3", "e7", 0, 1, ""},
        {"4k3/4r3/8/8/8/8/8/K3R3", "e7", 1, 0, "e7e6 e7e5 e7e4 e7e3 e7e2 e7e1"},
        // Pawn: no push along its file, no capture along the line; promotion kind 0.
        {"k7/8/8/8/8/8/3p4/2R1R2K", "d2", 0, 1, "d2c1 d2e1"},
        {"k7/8/8/8/8/8/3p4/2R1R2K", "d2", 1, 1, "d2d1 d2e1"},
        {"k7/8/8/8/8/8/3p4/2R1R2K", "d2", -1, 1, "d2d1 d2c1"},
        // The cases go by the code: a marked pawn has none, not even its captures.
        {"k7/8/8/8/8/8/3p4/2R1R2K", "d2", 1, 1, "", "d2"},
        // King: every neighbour off the line that White does not cover with the king lifted.
        {"8/8/8/4k3/8/8/8/K7", "e5", 1, 0, "e5d4 e5d6 e5e4 e5e6 e5f4 e5f6"},
        {"8/8/8/4k3/R7/8/8/K7", "e5", 1, 0, "e5d6 e5e6 e5f6"},
        // A pinned knight never moves.
        {"4k3/4n3/8/8/8/8/8/K3R3", "e7", 1, 0, ""},
        // Not a black piece.
        {"4k3/8/8/8/8/8/8/K3R3", "e1", 1, 0, ""},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        if (c.marked) {
            tp->m_aSquares[Sq(c.marked)] |= MARK;
            --tp->m_aPieceCounts[PC_BP];
        }
        TChessboard before = *tp;
        const int8_t f = int8_t(FileOf(Sq(c.square))), r = int8_t(RankOf(Sq(c.square)));
        TChessMove moves[64];
        const int n = tp->ListBlackPieceMovesOffLine(f, r, int8_t(c.dx), int8_t(c.dy), moves);
        EXPECT_EQ(Texts(moves, n), c.moves) << c.fen << " " << c.square;
        EXPECT_EQ(tp->CanBlackPieceMoveOffLine(f, r, int8_t(c.dx), int8_t(c.dy)), n > 0) << c.fen;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0) << c.fen;
    }
}

// The cover test of a black move (defenders brought to two squares) and the
// attack test (the king fork's saves) share the arrival attack, but only the
// cover test lets any piece uncover any line behind it.
TEST(BlackMovesOntoSquare, CoverAndAttackOfAMoveKeepTheirOwnRules) {
    struct Case {
        const char* fen;
        const char* move;
        const char* square;
        bool covers, attacks;
    };
    const Case cases[] = {
        // The queen steps off the rank and uncovers the rook behind it.
        {"7k/8/8/r1q5/8/8/8/K7", "c5c8", "e5", true, false},
        // A rook uncovers a rank, a bishop a diagonal: only the cover test counts them.
        {"7k/8/8/r1r5/8/8/8/K7", "c5c8", "e5", true, false},
        {"7k/8/8/8/8/2b5/8/q6K", "c3b4", "e5", true, false},
        // A bishop uncovering a file counts in both; so does a knight's jump off the rank.
        {"4r2k/8/8/8/4b3/8/8/K7", "e4f3", "e1", true, true},
        {"7k/8/8/r1n5/8/8/8/K7", "c5b7", "e5", true, true},
        // The piece's own attack from its arrival.
        {"7k/3p4/8/8/8/8/8/K7", "d7d6", "e5", true, true},
        {"7k/8/8/8/8/8/8/K1q5", "c1c4", "e6", true, true},
        // Arriving on the line itself uncovers nothing; the line is blocked.
        {"7k/8/8/r1n5/8/8/8/K7", "c5b5", "e5", false, false},
        {"7k/8/8/r1q1P3/8/8/8/K7", "c5c7", "f5", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move + " " + c.square);
        TestPosition tp(c.fen, kBlackToMove);
        const TChessMove m = Mv(std::string(c.move));
        EXPECT_EQ(tp->DoesBlackMoveCoverSquare(Sq(c.square), m), c.covers);
        EXPECT_EQ(tp->DoesBlackMoveAttackSquare(Sq(c.square), m), c.attacks);
    }
}
