// Whether a white move not yet played gives check, and the king steps that
// uncover a white line through the king.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "board/chessboard.h"
#include "brute_force_oracle.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::MoveText;
using testing_support::Sq;
using testing_support::TestPosition;

// The question is put to the position before the move, so each line must be judged on the board as
// it will be. En passant is the hard case: d5xe6 empties d5 and also e5, so the rook on a5 reaches
// h5. Castling is given as the king's move alone; after e1-g1 the check on f7 comes from the rook
// that lands on f1.
TEST(DoesWhiteMoveGiveCheck, CasesOfEveryPiece) {
    const struct {
        const char* fen;
        // A row need not hold a legal move: d4-e5 is a pawn's diagonal step onto an empty square,
        // used only for the geometry of the bishop's line.
        TChessMove move;
        bool expected;
        const char* why;
    } cases[] = {
        {"8/5k2/8/8/8/8/8/4K2R", Mv("e1", "g1"), true, "castling rook checks on the f-file"},
        {"6k1/8/8/8/8/8/8/4K2R", Mv("e1", "g1"), false, "castling without check"},
        {"8/5k2/8/8/5p2/8/8/4K2R", Mv("e1", "g1"), false, "the f-file is closed"},
        {"8/8/8/8/8/8/8/R3K1k1", Mv("e1", "c1"), true, "long castling: the rook on d1 sees g1 across e1"},
        {"8/8/8/8/8/8/8/R3KB1k", Mv("e1", "c1"), false, "long castling, the bishop on f1 shields h1"},
        {"6r1/5P2/7k/8/8/8/8/K7", Mv("f7", "g8", PK_KNIGHT), true, "capture onto the 8th, knight checks h6"},
        {"6r1/5P2/5k2/8/8/8/8/K7", Mv("f7", "g8", PK_KNIGHT), true, "the knight checks f6 too"},
        {"6r1/5P2/7k/8/8/8/8/K7", Mv("f7", "g8", PK_QUEEN), false, "the queen on g8 does not"},
        {"8/6P1/8/8/8/8/8/K5k1", Mv("g7", "g8", PK_QUEEN), true, "the queen checks down the g-file"},
        {"8/6P1/8/8/8/8/8/K5k1", Mv("g7", "g8", PK_BISHOP), false, "the bishop does not"},
        {"B7/1P6/8/8/8/8/8/K6k", Mv("b7", "b8", PK_KNIGHT), true, "the pawn uncovers the bishop"},
        {"8/8/8/R2Pp2k/8/8/8/K7", Mv("d5", "e6"), true, "en passant opens the rank"},
        {"8/8/8/Q2Pp2k/8/8/8/K7", Mv("d5", "e6"), true, "the same with a queen"},
        {"8/8/8/3Pp2k/8/8/8/K7", Mv("d5", "e6"), false, "nothing behind"},
        {"8/8/5k2/3Pp3/8/8/8/K7", Mv("d5", "e6"), false, "nothing behind the captured pawn's diagonal"},
        {"8/5k2/8/3Pp3/8/8/8/K7", Mv("d5", "e6"), true, "the pawn on e6 checks f7"},
        {"8/8/8/3Pp3/8/2B5/8/K5k1", Mv("d5", "e6"), false, "no line of the captured pawn"},
        {"7k/8/8/4pP2/8/8/1B6/K7", Mv("f5", "e6"), true, "the captured pawn uncovers the bishop"},
        {"7k/8/8/8/3P4/2B5/8/K7", Mv("d4", "d5"), true, "a pawn push uncovers the bishop"},
        {"7k/8/8/8/3P4/2B5/8/K7", Mv("d4", "e5"), false, "a pawn step along the diagonal uncovers nothing"},
        {"7k/8/8/8/8/8/8/K2Q4", Mv("d1", "d4"), true, "direct queen check"},
        {"7k/8/8/8/8/8/8/K2Q4", Mv("d1", "d3"), false, "a queen move that does not check"},
        {"7k/8/8/8/3N4/8/8/B6K", Mv("d4", "f5"), true, "the knight uncovers the bishop"},
        {"7k/8/8/8/3R4/8/8/B6K", Mv("d4", "d6"), true, "the rook uncovers the bishop"},
        {"7k/8/8/8/3R4/8/8/B6K", Mv("d4", "d8"), true, "and checks itself, too"},
        {"4k3/8/8/3N4/8/8/8/K7", Mv("d5", "f4"), false, "knight jump away"},
        {"4k3/8/8/3N4/8/8/8/K7", Mv("d5", "c7"), true, "knight jump to the king"},
        {"4k3/8/8/8/2N5/8/8/K7", Mv("c4", "d6"), true, "knight check"},
        {"7k/8/8/8/8/8/1K6/B7", Mv("b2", "c3"), false, "the king stays on the bishop's diagonal"},
        {"7k/8/8/8/8/8/1K6/B7", Mv("b2", "b3"), true, "the king uncovers the bishop"},
        {"4k3/8/8/3B4/8/8/8/K7", Mv("d5", "b5"), true, "bishop check"},
        {"4k3/8/8/3B4/8/8/8/K7", Mv("d5", "c4"), false, "bishop off the king's diagonals"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->DoesWhiteMoveGiveCheck(c.move), c.expected) << c.fen << " " << MoveText(c.move) << ": " << c.why;
    }
}

// Every legal non-promoting move of random positions (Black not in check)
// against the naive rules.
TEST(DoesWhiteMoveGiveCheck, AgreesWithPlayingTheMove) {
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(2128);
    int compared = 0;
    for (int round = 0; round < 400; ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 4 + round % 16);
        // If Black were in check already, the oracle could still see that old check after the move
        // and report it as one the move had given.
        if (oracle::InCheck(b, false)) continue;
        TestPosition tp(oracle::ToFen(b), 1);
        for (const oracle::Move& m : oracle::LegalMoves(b, true, -1)) {
            // RankOf counts from 0, so 7 is the eighth rank. Promotions are left out because the
            // moves built below carry no promotion piece.
            if (b[m.from] == WP && RankOf(m.to) == 7) continue;
            const bool expected = oracle::InCheck(oracle::Apply(b, m), false);
            const TChessMove move{uint8_t(m.from), uint8_t(m.to), 0, 0};
            EXPECT_EQ(tp->DoesWhiteMoveGiveCheck(move), expected) << oracle::ToFen(b) << " " << MoveText(move);
            ++compared;
        }
    }
    // Guards against passing on nothing: boards with Black in check are skipped, and too many of
    // them would leave little compared.
    EXPECT_GT(compared, 1000);
}

// With the rook on a1 and the king on c1, b1 and d1 are missing from the expected steps because
// the king would still stand on the rank. On b2 in front of the bishop on a1, c3 is missing for
// the same reason, and a1 because the bishop stands there.
TEST(ListWhiteKingMovesUncoveringSquare, StepsOffTheLineOntoSafeSquares) {
    const struct {
        const char* fen;
        const char* square;
        std::set<std::string> expected;
    } cases[] = {
        // Rook a1, king c1: the king uncovers d1..h1 by leaving the rank.
        {"4k3/8/8/8/8/8/8/R1K5", "e1", {"c1b2", "c1c2", "c1d2"}},
        {"4k3/8/8/8/8/8/8/r1K5", "e1", {}},                // the piece behind is black
        {"4k3/8/8/8/8/8/8/R1K1n3", "f1", {}},              // the line to the square is closed
        {"4k3/8/8/8/8/3r4/8/R1K5", "e1", {"c1b2", "c1c2"}}, // d2 is watched
        {"4k3/8/8/8/8/8/2N5/R1K5", "e1", {"c1b2", "c1d2"}},  // c2 holds a white knight
        {"7k/8/8/8/8/8/1K6/B7", "e5", {"b2a2", "b2a3", "b2b1", "b2b3", "b2c1", "b2c2"}},
        // King d4 between the rook d1 and d7: every step off the d-file.
        {"k7/8/8/8/3K4/8/8/3R4", "d7", {"d4c3", "d4c4", "d4c5", "d4e3", "d4e4", "d4e5"}},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        // A king has at most eight steps, so 16 entries are ample. Only the first n are filled in,
        // and the loop below must not read beyond them.
        TChessMove moves[16];
        // The target goes in as file and rank, not as a square index.
        const uint8_t n = tp->ListWhiteKingMovesUncoveringSquare(int8_t(FileOf(Sq(c.square))),
                                                                 int8_t(RankOf(Sq(c.square))), moves);
        // Collecting the moves in a set makes the comparison independent of the order in which
        // they are listed.
        std::set<std::string> got;
        for (uint8_t i = 0; i < n; ++i) got.insert(MoveText(moves[i]));
        EXPECT_EQ(got, c.expected) << c.fen << " " << c.square;
    }
}
