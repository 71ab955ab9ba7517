// Black pieces a white slider wins along a line through a vacated square, and
// whether a white promotion gives check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_position.h"

using namespace testing_support;

TEST(VacatedLineCaptures, PiecesWonThroughTheSquare) {
    struct Case {
        const char* fen;
        const char* square;
        bool sweepingRook;
        const char* won; // "target<slider" pairs
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3", "e1", false, ""},                 // an occupied square
        {"4k3/1p6/n7/8/8/8/8/R3K3", "a4", false, ""},              // a guarded knight is worth less
        {"4k3/8/n7/8/8/8/8/R3K3", "a4", false, "a6<a1"},           // unguarded, far from the king
        {"8/1k6/n7/8/8/8/8/R3K3", "a4", false, ""},                // the king guards it
        {"4k3/1p6/q7/8/8/8/8/R3K3", "a4", false, "a6<a1"},         // a queen for a rook
        {"4k3/8/8/8/5q2/8/8/2B1K3", "d2", false, "f4<c1"},
        {"4k3/8/8/8/5q2/8/8/2B1K3", "d2", true, ""},               // only a rook counts then
        {"4k3/8/8/8/n7/8/8/R3K3", "a6", false, "a4<a1"},           // between the rook and the square
        {"4r1k1/8/8/8/8/8/n3R3/4K3", "c2", false, ""},             // the rook is pinned on its file
        {"6k1/8/8/8/8/8/n3R3/4K3", "c2", false, "a2<e2"},
        {"4k3/8/n7/8/8/8/8/Q3K2Q", "a4", false, "a6<a1"},          // two queens: no piece table
        {"4k3/8/p7/8/8/8/8/R3K3", "a4", false, ""},                // pawns are not listed
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 1);
        if (c.sweepingRook) tp->m_nSpecialHeuristics = SH_SWEEPINGWHITEROOK;
        const TChessboard before = *tp;
        uint8_t targets[8], attackers[8];
        const int n = tp->ListBlackPiecesWonThroughVacatedSquare(Sq(c.square), targets, attackers);
        std::string got;
        for (int i = 0; i < n; ++i) got += (i ? " " : "") + SquareName(targets[i]) + "<" + SquareName(attackers[i]);
        EXPECT_EQ(got, c.won) << c.fen << " " << c.square;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
    }
}

TEST(VacatedLineCaptures, PromotionGivesCheck) {
    struct Case {
        const char* fen;
        const char* move;
        uint8_t kind;
        bool check;
    };
    const Case cases[] = {
        {"8/6P1/5k2/8/8/8/8/K7", "g7g8", PK_KNIGHT, true},
        {"8/6P1/5k2/8/8/8/8/K7", "g7g8", PK_QUEEN, false},
        {"8/6P1/8/8/8/8/8/K5k1", "g7g8", PK_QUEEN, true},
        {"8/6P1/8/8/8/8/8/K5k1", "g7g8", PK_BISHOP, false},
        {"8/6P1/8/8/8/6p1/8/K5k1", "g7g8", PK_ROOK, false},
        // The pawn leaves the bishop's diagonal: check by discovery, also
        // for an under-promotion that does not check itself.
        {"8/1k4P1/8/8/8/8/B7/K7", "g7g8", PK_KNIGHT, false},
        {"7B/6P1/8/4k3/8/8/8/K7", "g7g8", PK_KNIGHT, true},
        {"7B/6P1/8/4k3/8/8/8/K7", "g7g8", PK_ROOK, true},
        // A step aside onto an empty square is judged as an en-passant capture:
        // the d7 knight counts as taken, so the a7 rook reaches the h7 king.
        {"8/R2nP2k/8/8/8/8/8/K7", "e7d8", PK_KNIGHT, true},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        const std::string m = c.move;
        EXPECT_EQ(tp->DoesWhitePromotionGiveCheck(Mv(m.substr(0, 2).c_str(), m.substr(2, 2).c_str(), c.kind)), c.check)
            << c.fen << " " << c.move;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
    }
}
