// The first white piece Black can win at once.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "support/test_position.h"

using namespace testing_support;

namespace {

// Each board has one expected square, and knights and bishops count as well as queens and rooks.
// Defence does not save a queen from a knight: the king on b2 covers c3, yet c3 is the answer. For
// a rook, attackers are weighed against defenders: on d4 with only the king behind it, it holds
// against the rook on d8 but falls once the queen on a4 joins in.
TEST(HeavyPieceEnPrise, Table) {
    const struct {
        const char* label;
        const char* fen;
        const char* lost; // "" for none
    } cases[] = {
        {"a queen attacked by a knight is lost though defended", "k7/8/8/3n4/8/2Q5/1K6/8", "c3"},
        {"rook defended by the king only, attacked by rook and queen", "3r3k/8/8/8/q2R4/4K3/8/8", "d4"},
        {"rook defended by the king, attacked by the rook alone", "3r3k/8/8/8/3R4/4K3/8/8", ""},
        {"undefended rook", "3r3k/8/8/8/3R4/8/8/K7", "d4"},
        {"the black king takes an undefended knight", "8/8/8/8/8/3k4/3N4/K7", "d2"},
        {"the white king guards the knight", "8/8/8/8/8/3k4/3N4/2K5", ""},
        {"queens come first", "k7/8/8/3n4/8/2Q5/1K2R3/3r4", "c3"},
        {"a pawn takes a bishop", "k7/8/8/8/2p5/3B4/8/K7", "d3"},
        {"a knight attacked by a knight, defended", "k7/8/8/8/2n5/8/3N4/K2R4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 3);
        const TChessboard before = *p;
        const uint8_t lost = p->FindWhiteHeavyPieceEnPrise();
        // The "no square" value becomes an empty string before SquareName is called, so it matches
        // the "" of the table.
        EXPECT_EQ(lost == kNoSquare ? std::string() : SquareName(lost), c.lost);
        // The comparison covers the whole object, so a changed field fails the case just as a
        // displaced piece does.
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

struct TStopperCase {
    const char* label;
    const char* fen;
    // Square of the white piece asked about, not of the pawn it holds up.
    const char* piece;
    bool expected;
};

// Whether the piece on each case's square stops the black pawn's
// promotion; `markB2` first marks the pawn on b2 blocked. The board stays
// as it was.
void ExpectPromotionStoppers(std::initializer_list<TStopperCase> cases, bool markB2) {
    for (const TStopperCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 3);
        // This overwrites whatever stands on b2, so each marked case needs its black pawn there.
        // It must come before the copy below, or the mark itself would show up as a change.
        if (markB2) p->m_aSquares[Sq("b2")] = 0xA2;
        const TChessboard before = *p;
        EXPECT_EQ(p->DoesPieceStopBlackPromotion(Sq(c.piece)), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

// A piece counts as the stopper only when the promotion depends on it: a knight on c3 that also
// reaches b1 makes the rook on h1 dispensable. In the last case the rook on b5 sees b1 only
// because the pawn leaves b2 as it promotes.
TEST(HeavyPieceEnPrise, PieceStoppingBlackPromotion) {
    ExpectPromotionStoppers(
        {
            {"the rook alone guards the promotion square", "k6K/8/8/8/8/8/1p6/7R", "h1", true},
            {"a knight can also go there", "k6K/8/8/8/8/2N5/1p6/7R", "h1", false},
            {"Black covers the square", "k6K/8/8/8/8/2n5/1p6/7R", "h1", false},
            {"a pawn on the 3rd rank is not looked at", "k6K/8/8/8/8/1p6/8/1R6", "b1", false},
            {"the capture square is White's too", "k6K/8/8/8/8/8/1p6/N6R", "h1", true},
            {"the capture square is supported by Black", "k6K/8/8/8/8/8/1p6/N2r3R", "h1", false},
            {"the piece does not reach the square", "k6K/8/8/8/8/8/1p6/6R1", "g1", true},
            {"the rook guards the square through the pawn's own square", "k6K/8/8/1R6/8/8/1p6/8", "b5", true},
        },
        false);
}

// A pawn the set-up marked blocked (0xA2) may not push: the square below is
// no promotion square of it, only its captures are.
TEST(HeavyPieceEnPrise, MarkedPawnPromotesOnlyByCapture) {
    // In the second case the pawn can still take on a1, and the queen recaptures along the empty
    // first rank.
    ExpectPromotionStoppers(
        {
            {"the rook guards only the push square", "k6K/8/8/8/8/8/1p6/7R", "h1", false},
            {"the queen alone guards the capture square", "k6K/8/8/8/8/8/1p6/N6Q", "h1", true},
        },
        true);
}

// Several pieces may reach the target, so the order of the search shows in the result: king b1 and
// knight c2 both reach a1, and b1 is expected. The pawn on b2 may not take on c3 while it shields
// the king on a2 from the rook on h2.
TEST(HeavyPieceEnPrise, LegalWhiteMover) {
    const struct {
        const char* label;
        const char* fen;
        const char* target;
        const char* mover; // "" for none
    } cases[] = {
        {"the king next to the square comes first", "k7/8/8/8/8/8/2N5/1K6", "a1", "b1"},
        {"a pawn takes diagonally", "k7/8/8/8/8/2p5/1P6/7K", "c3", "b2"},
        {"a pinned pawn does not", "k7/8/8/8/8/2p5/KP5r/8", "c3", ""},
        {"a bishop along a diagonal", "k7/8/8/8/8/8/8/K5B1", "d4", "g1"},
        {"a rook behind a blocker does not", "k7/8/8/8/3R4/3n4/8/7K", "d1", ""},
        {"a rook on the file", "k7/8/8/8/3R4/8/8/7K", "d1", "d4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 3);
        uint8_t mover = kNoSquare;
        // File and rank are passed counting from zero, so "c3" becomes 2 and 2.
        const bool found = p->FindLegalWhiteMoverToSquare(int8_t(c.target[0] - 'a'), int8_t(c.target[1] - '1'), &mover);
        // The mover is read only after success; on failure the test asks nothing of its value.
        EXPECT_EQ(found ? SquareName(mover) : std::string(), c.mover);
    }
}

} // namespace
