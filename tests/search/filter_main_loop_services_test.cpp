// The single black move legality test and the scoring services of the node
// filter's main loop, checked against plain geometry or by construction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TLegalityCase {
    const char* label;
    const char* fen;
    const char* lastFrom; // White's double step for en passant, or nullptr
    const char* lastTo;
};

} // namespace

// Every (from, to) pair of a black piece agrees with the brute-force generator:
// pins, check, double check, castling through attacked squares, en passant
// with its rank pin, promotions and king steps next to the white king.
TEST(BlackMoveLegality, EveryFromToPairAgreesWithTheReference) {
    const TLegalityCase cases[] = {
        {"opening with castling both ways", "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R", nullptr, nullptr},
        {"castling through an attacked square", "r3k2r/8/8/8/8/8/8/2R1KR2", nullptr, nullptr},
        {"rook pinned on the file, bishop on the diagonal", "4k3/4r3/8/2b5/8/B7/8/4R1K1", nullptr, nullptr},
        {"single check: block, capture or step", "4k3/8/8/1B6/8/8/3n4/4K3", nullptr, nullptr},
        {"double check: only the king", "4k3/8/3N4/8/8/8/8/4R1K1", nullptr, nullptr},
        {"promotions with captures", "4k3/8/8/8/8/8/1p1p4/R1N1K3", nullptr, nullptr},
        {"en passant", "4k3/8/8/8/2pP4/8/8/4K3", "d2", "d4"},
        {"en passant leaving the king on the rank", "8/8/8/8/k1pP3R/8/8/4K3", "d2", "d4"},
        {"en passant taking the checker", "8/8/8/8/2pP4/1k6/8/4K3", "d2", "d4"},
        {"kings face each other", "8/8/8/3k4/8/3K4/8/8", nullptr, nullptr},
        {"queen pinned on a diagonal", "7k/6q1/8/8/8/2B5/8/K7", nullptr, nullptr},
    };
    for (const TLegalityCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 4);
        brute_force::Position ref = brute_force::ParsePlacement(c.fen);
        ref.whiteToMove = false;
        if (c.lastFrom) {
            p.SetLastMove(c.lastFrom, c.lastTo);
            ref.epTarget = uint8_t((Sq(c.lastFrom) + Sq(c.lastTo)) / 2);
        }
        std::set<std::pair<int, int>> legal;
        for (const brute_force::Move& m : brute_force::LegalMoves(ref)) legal.insert({m.from, m.to});
        const TChessboard before = *p;
        for (int from = 0; from < 64; ++from) {
            if (!IsBlackPiece(p->m_aSquares[from])) continue;
            for (int to = 0; to < 64; ++to)
                EXPECT_EQ(p->IsBlackMoveLegal(uint8_t(from), uint8_t(to)), legal.count({from, to}) == 1)
                    << SquareName(from) << SquareName(to);
        }
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

TEST(BlackMoveLegality, EmptyOrWhiteFromSquareIsNoMove) {
    TestPosition p("4k3/8/8/8/8/8/8/R3K3", 4);
    EXPECT_FALSE(p->IsBlackMoveLegal(Sq("d4"), Sq("d5")));
    EXPECT_FALSE(p->IsBlackMoveLegal(Sq("a1"), Sq("a2")));
    EXPECT_TRUE(p->IsBlackMoveLegal(Sq("e8"), Sq("e7")));
}

// White's pawn moves on a file and its two neighbours, as the reference lists
// them: pins, blocked pawns, promotions and White in check.
TEST(PawnBreakthroughMoves, AgreeWithTheReferenceOnTheThreeFiles) {
    struct TCase {
        const char* label;
        const char* fen;
        int file;
    } const cases[] = {
        {"pushes, double steps and captures", "4k3/8/8/2p1p3/3P4/8/2P1P3/4K3", 3},
        {"blocked and pinned pawns", "4k3/4r3/8/8/1b6/2P5/3PP3/4K3", 3},
        {"promotions on the edge file", "1n2k3/P7/8/8/8/8/7P/4K3", 0},
        {"White in check", "4k3/8/8/8/8/5n2/3PPP2/4K3", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 5);
        const brute_force::Position ref = brute_force::ParsePlacement(c.fen);
        std::multiset<std::pair<int, int>> expected, got;
        for (const brute_force::Move& m : brute_force::LegalMoves(ref))
            if (ref.squares[m.from] == WP && std::abs(FileOf(m.from) - c.file) <= 1) expected.insert({m.from, m.to});
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->FindPawnBreakthroughMoves(int8_t(c.file), moves);
        for (uint8_t i = 0; i < n; ++i) got.insert({moves[i].m_nFrom, moves[i].m_nTo});
        EXPECT_EQ(got, expected);
    }
}

namespace {

struct TCounterThreatCase {
    const char* label;
    const char* fen;
    const char* lastFrom; // White's last move, or nullptr for none
    const char* lastTo;
    bool expected;
};

} // namespace

TEST(BlackQueenCounterThreat, LastMovedPieceOrPinnedLinePiece) {
    const TCounterThreatCase cases[] = {
        {"queen hits the square White just reached", "4k3/8/8/8/q7/8/8/3NK3", "c3", "d1", true},
        {"the same square behind a blocker", "4k3/8/8/8/q7/1p6/8/3NK3", "c3", "d1", false},
        {"queen pins a bishop to the king", "4k3/8/8/8/q7/8/2B5/3K4", nullptr, nullptr, true},
        {"queen pins a rook on the file", "3qk3/8/8/8/8/8/3R4/3K4", nullptr, nullptr, true},
        {"a knight is no line piece", "4k3/8/8/8/q7/8/2N5/3K4", nullptr, nullptr, false},
        {"two pieces on the line", "4k3/8/8/8/q7/1P6/2B5/3K4", nullptr, nullptr, false},
        {"a black piece on the line", "4k3/8/8/8/q7/1p6/8/3K4", nullptr, nullptr, false},
        {"no black queen", "4k3/8/8/8/r7/8/2B5/3K4", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 4);
        if (c.lastFrom) p.SetLastMove(c.lastFrom, c.lastTo);
        EXPECT_EQ(p->HasBlackQueenCounterThreat(), c.expected);
    }
}

// A white knight attacked by a pawn is Black's to win, unless the lone black
// queen has a threat of its own (here the pinned bishop).
TEST(BlackQueenCounterThreat, HoldsBackTheWinnableMinorPiece) {
    const char* pinned = "4k3/8/8/8/q3p3/3N4/2B5/3K4";
    const char* free = "4k3/8/8/8/4p3/q2N4/2B5/3K4";
    struct {
        const char* fen;
        int plies;
        uint8_t expected;
    } const cases[] = {
        {pinned, 4, 255},
        {free, 4, Sq("d3")},
        {"4k2q/8/8/8/q3p3/3N4/2B5/3K4", 4, Sq("d3")}, // two queens: the threat is not asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        TestPosition p(c.fen, c.plies);
        EXPECT_EQ(p->FindWinnableWhitePiece(), c.expected);
    }
}
