// White's moves onto one square: the pseudo-legal attackers in both forms,
// the moves that respect the check, and the legal captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_position.h"

using namespace testing_support;

namespace {

std::string Texts(const TChessMove* moves, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + MoveText(moves[i]);
    return out;
}

std::string Sorted(const TChessMove* moves, int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(MoveText(moves[i]));
    std::sort(v.begin(), v.end());
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

} // namespace

TEST(WhiteMovesToSquare, PseudoLegalForms) {
    struct Case {
        const char* fen;
        const char* target;
        const char* scan; // exact order of the board-scan form
    };
    const Case cases[] = {
        // Promotions queen, knight, rook, bishop; both pawn sides.
        {"2r1r2k/3P4/8/8/8/8/8/4K3", "d8", ""},
        {"3r3k/2P1P3/8/8/8/8/8/4K3", "d8", "c7d8q c7d8n c7d8r c7d8b e7d8q e7d8n e7d8r e7d8b"},
        // Rank 2 and below: no pawn moves at all.
        {"7k/8/8/8/8/8/2P5/3K4", "d2", "d1d2"},
        // a-file: nothing from t - 9; a rook behind a white piece is not listed.
        {"7k/8/8/8/8/r7/PP6/R3K3", "a3", "b2a3"},
        {"7k/8/8/8/8/1n6/P1P5/R3K3", "b3", "a2b3 c2b3"},
        // Knights in jump order, diagonal and straight sliders, the king.
        {"7k/8/8/1BN1N3/8/3n4/4K3/3R4", "d3", "c5d3 e5d3 b5d3 d1d3 e2d3"},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen);
        TChessMove moves[64];
        const int n = tp->GenerateWhiteMovesToSquare(moves, Sq(c.target));
        EXPECT_EQ(Texts(moves, n), c.scan) << c.fen;
        if (tp->m_bPieceSquaresValid) {
            TChessMove byList[64];
            const int m = tp->GenerateWhiteMovesToSquareByPieceList(byList, Sq(c.target));
            EXPECT_EQ(Sorted(byList, m), Sorted(moves, n)) << c.fen;
        }
    }
}

TEST(WhiteMovesToSquare, EnPassantOnlyAfterTheDoubleStep) {
    TestPosition tp("7k/8/8/2PpP3/8/8/8/4K3");
    TChessMove moves[16];
    EXPECT_EQ(tp->GenerateWhiteMovesToSquare(moves, Sq("d5")), 0);
    tp.SetLastMove("d7", "d5");
    const int n = tp->GenerateWhiteMovesToSquare(moves, Sq("d5"));
    EXPECT_EQ(Texts(moves, n), "c5d6 e5d6");
}

TEST(WhiteMovesToSquare, PieceListOrder) {
    // Pawns, knights, queen, rooks, bishops, king.
    TestPosition tp("7k/8/8/5B2/1N6/1Q1n1R2/2P1K3/8");
    ASSERT_TRUE(tp->m_bPieceSquaresValid);
    TChessMove moves[16];
    const int n = tp->GenerateWhiteMovesToSquareByPieceList(moves, Sq("d3"));
    EXPECT_EQ(Texts(moves, n), "c2d3 b4d3 b3d3 f3d3 f5d3 e2d3");
}

TEST(WhiteMovesToSquare, RespectingCheck) {
    struct Case {
        const char* fen;
        const char* target;
        const char* moves;
    };
    const Case cases[] = {
        // Double check: the king step only, and only next to the king.
        {"4k3/8/8/8/8/5n2/8/R3K2r", "d1", "e1d1"},
        {"4k3/8/8/8/8/5n2/8/R3K2r", "c1", ""},
        // Single check, target between king and checker: every interposer.
        {"4k3/8/8/8/8/N7/3P4/R3K2r", "f1", "e1f1"},
        {"4k3/5R2/8/8/8/6N1/8/R3K2r", "f1", "g3f1 f7f1 e1f1"},
        {"4k3/8/8/8/8/3N3N/8/R3K2r", "g1", "h3g1"},
        // Single check, target elsewhere: the king step only.
        {"4k3/8/8/8/8/3N4/8/R3K2r", "b2", ""},
        {"4k3/8/8/8/8/3N4/8/R3K2r", "d2", "e1d2"},
        // No check: pushes with promotions queen, rook, bishop, knight, the
        // double push, captures.
        {"7k/3P4/8/8/8/8/8/4K3", "d8", "d7d8q d7d8r d7d8b d7d8n"},
        {"7k/8/8/8/8/8/3P4/4K3", "d4", "d2d4"},
        {"7k/8/8/8/8/3p4/3P4/4K3", "d4", ""},
        {"7k/8/8/3p4/2P1P3/8/8/4K3", "d5", "c4d5 e4d5"},
        // Diagonals (-1,-1), (-1,+1), (+1,-1), (+1,+1), then the rank left
        // and right, the file down and up (no valid piece-square table: two queens).
        {"3R3k/8/1Q3Q2/8/R7/8/1B3B2/3K4", "d4", "b2d4 b6d4 f2d4 f6d4 a4d4 d8d4"},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen);
        TChessMove moves[64];
        const int n = tp->GenerateWhiteMovesToSquareRespectingCheck(Sq(c.target), moves);
        EXPECT_EQ(Texts(moves, n), c.moves) << c.fen << " " << c.target;
    }
}

TEST(WhiteMovesToSquare, RespectingCheckEnPassant) {
    TestPosition tp("7k/8/8/2PpP3/8/8/8/4K3");
    tp.SetLastMove("d7", "d5");
    TChessMove moves[16];
    const int n = tp->GenerateWhiteMovesToSquareRespectingCheck(Sq("d6"), moves);
    EXPECT_EQ(Texts(moves, n), "c5d6 e5d6");
}

TEST(WhiteMovesToSquare, LegalCaptures) {
    struct Case {
        const char* fen;
        const char* target;
        const char* moves;
    };
    const Case cases[] = {
        // Not in check: the king's capture of a defended piece is listed,
        // pinned pieces are left out, a pawn onto the 8th rank takes as a knight.
        {"4k3/8/8/b7/8/8/3n4/4K3", "d2", "e1d2"},
        {"4k3/8/8/8/8/3p4/2P1P3/4K3", "d3", "c2d3 e2d3"},
        {"r3k3/1P6/8/8/8/8/8/4K3", "a8", "b7a8n"},
        {"4k3/8/8/b7/8/4n3/3P4/4K3", "e3", ""},
        // Double check: only the king, onto a square Black does not cover.
        {"7k/4r3/8/8/8/8/2n5/3bK3", "d1", "e1d1"},
        {"7k/4r3/8/8/8/8/2n5/r2bK3", "d1", ""},
        // Single check by another piece: only the king.
        {"4k3/8/8/8/8/5N2/3n4/4K2r", "d2", "e1d2"},
        // Taking the checker: every unpinned attacker.
        {"4k3/8/8/8/8/3n4/2P1PN2/4K3", "d3", "c2d3 e2d3 f2d3"},
        // An empty target: a pawn's diagonal step there is no move at all.
        {"4k3/8/8/8/8/3P4/5N2/4K3", "e4", "f2e4"},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen);
        TChessboard before = *tp;
        TChessMove moves[32];
        const int n = tp->GenerateLegalWhiteCapturesOnSquare(Sq(c.target), moves);
        EXPECT_EQ(Sorted(moves, n), c.moves) << c.fen << " " << c.target;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
    }
}
