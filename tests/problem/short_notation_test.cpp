#include "problem/short_notation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/settings.h"
#include "problem/move_entry.h"
#include "support/test_position.h"

namespace {

using testing_support::Sq;
using testing_support::TestPosition;

TEST(ShortNotationTest, ShortTextOfTheLastMove) {
    struct Case {
        const char* fen;
        int plies;
        const char* move; // as MakeMove reads it
        const char* expected;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 5, "Ng1-f3", "Nf3"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 5, "e2-e4", "e4"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 4, "Nb8-c6", "Nc6"},
        {"4k3/8/8/8/8/8/8/R4RK1", 5, "Ra1-d1", "Rad1"},
        {"R7/8/8/7k/8/8/8/R5K1", 5, "Ra1-a4", "R1a4"},
        {"4k3/8/8/8/8/5N2/8/1N2K3", 5, "Nb1-d2", "Nbd2"},
        {"4k3/8/8/8/8/1N6/8/1N2K3", 5, "Nb1-d2", "N1d2"},
        {"4k3/8/8/8/8/1N3N2/8/1N2K3", 5, "Nb1-d2", "Nb1-d2"},
        {"4k3/8/8/8/8/1N3N2/3p4/1N2K3", 5, "Nb1:d2", "Nb1:d2"},
        {"4k3/7p/8/8/8/8/3p4/1N2K3", 5, "Nb1:d2", "N:d2"},
        {"4k3/8/8/7b/8/5N2/8/1N1K4", 5, "Nb1-d2", "Nd2"}, // the f3 knight is pinned
        {"4k3/8/8/3p4/4P3/8/8/4K3", 5, "e4:d5", "ed5"},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3", 5, "e4:d5", "e:d5"},
        {"7k/4P3/8/8/8/8/8/4K3", 5, "e7-e8N", "e8N"},
        {"3r3k/4P3/8/8/8/8/8/4K3", 5, "e7:d8Q", "ed8Q"},
        {"3r3k/2P1P3/8/8/8/8/8/4K3", 5, "e7:d8Q", "e:d8Q"},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", 5, "0-0", "0-0"},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", 5, "0-0-0", "0-0-0"},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", 4, "0-0-0", "0-0-0"},
        {"4k3/8/8/8/3p4/4P3/8/4K3", 4, "d4:e3", "de3"}, // Black, one taker
        {"4k3/8/8/8/8/8/4K3/8", 5, "Ke2-e3", "Ke3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        TestPosition tp(c.fen, c.plies);
        TChessboard* after = MakeMove(*tp, c.move);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(ShortMoveText(*after), c.expected);
    }
}

TEST(ShortNotationTest, EnPassantPassesAndRootPositions) {
    TestPosition tp("4k3/8/8/3pP3/8/8/8/4K3", 5);
    tp.SetLastMove("d7", "d5");
    TChessboard* after = MakeMove(*tp, "e5-d6");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(ShortMoveText(*after), "ed6");

    EXPECT_EQ(ShortMoveText(tp.m_parent), ""); // no parent
    TChessboard pass = *after;
    pass.m_move = TChessMove{Sq("e8"), Sq("e8"), 0, 0};
    EXPECT_EQ(ShortMoveText(pass), "Ke8"); // Black's pass in one-colour play
    pass.m_move = TChessMove{70, 3, 0, 0};
    EXPECT_EQ(ShortMoveText(pass), "");
}

TEST(ShortNotationTest, AmbiguousMoversAreListedOnce) {
    TestPosition tp("4k3/8/8/3Q4/8/1Q3Q2/8/1Q2K3", 5);
    TChessboard* after = MakeMove(*tp, "Qb1-d3");
    ASSERT_NE(after, nullptr);
    TSquareList list;
    list.Clear();
    EXPECT_EQ(CollectAmbiguousMovers(*after, list), 3);
    EXPECT_TRUE(list.Contains(Sq("b3")));
    EXPECT_TRUE(list.Contains(Sq("f3")));
    EXPECT_TRUE(list.Contains(Sq("d5")));
    EXPECT_EQ(ShortMoveText(*after), "Qb1-d3");

    TChessboard* king = MakeMove(*tp, "Ke1-f2");
    ASSERT_NE(king, nullptr);
    list.Clear();
    EXPECT_EQ(CollectAmbiguousMovers(*king, list), 0);
}

struct MateCase {
    const char* fen;
    int plies;
    uint8_t plain;      // IsCheckmate without classification
    uint8_t classified; // with classification
};

// The quality keeps to the composers' definitions; the cases marked "guards
// alone" are those where counting the guards of the field and the white men
// alone would give a better label than the mate deserves.
TEST(ShortNotationTest, MateRecognitionAndQuality) {
    const MateCase cases[] = {
        {"6k1/5ppp/8/8/8/8/8/4R1K1", 3, 0, 0},    // White to move, nobody mated
        {"4R1k1/5ppp/8/8/8/8/8/6K1", 2, 1, 2},    // back rank: model mate
        {"4R1k1/5ppp/8/8/8/8/P7/6K1", 2, 1, 2},   // an idle pawn beside the idle king
        {"6rk/5Npp/8/8/8/8/8/K7", 2, 1, 2},       // smothered, the white king idle
        {"4R1k1/5ppp/8/8/8/8/8/N5K1", 2, 1, 1},   // an idle knight: plain (guards alone: model)
        {"R6k/7p/4N3/8/8/8/1B6/6K1", 2, 1, 1},    // g7 covered twice: plain mate
        {"7k/5K2/8/8/8/8/8/7R", 2, 1, 3},         // every man takes part: ideal
        {"7k/5K2/8/8/8/8/p7/7R", 2, 1, 2},        // an idle black pawn: model (guards alone: ideal)
        {"R3k3/8/2n1K3/8/B7/8/8/8", 2, 1, 3},     // the pin keeps the knight from b8 and d8
        {"R3k3/8/2n1K3/8/B7/8/7p/8", 2, 1, 2},    // the same pin and an idle black pawn: model (guards and pins alone: ideal)
        {"R3k3/3n4/4K3/8/B7/8/8/8", 2, 1, 1},     // the king guards the knight's square: plain (guards alone: ideal)
        {"R3k3/3p4/5K2/8/B7/8/8/8", 2, 1, 1},     // the bishop guards the pawn's square: plain
        {"R6k/5Npp/8/8/8/8/8/K7", 2, 1, 2},       // double check, the white king idle: model
        {"R6k/5Npp/8/8/8/8/8/K1B5", 2, 1, 1},     // double check and an idle bishop: plain (guards alone: model)
        {"R6k/8/8/8/8/8/8/6K1", 2, 0, 0},         // Kg7 escapes
        {"6k1/8/8/8/8/8/6PP/r6K", 1, 1, 1},       // White mated
        {"6k1/8/8/8/8/6P1/7P/r6K", 1, 0, 0},      // Kg2
        {"6k1/8/8/8/8/8/4N1PP/r6K", 1, 0, 0},    // the knight interposes
    };
    for (const MateCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(IsCheckmate(*tp, false), c.plain);
        EXPECT_EQ(IsCheckmate(*tp, true), c.classified);
    }
}

TEST(ShortNotationTest, MateAfterAMovePlayedOnTheBoard) {
    TestPosition tp("6k1/5ppp/8/8/8/8/8/4R1K1", 3);
    TChessboard* after = MakeMove(*tp, "Re1-e8");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(IsCheckmate(*after, true), 2);
    EXPECT_EQ(ClassifyMate(*after), 1);
    EXPECT_EQ(ShortMoveText(*after), "Re8");
}

TEST(ShortNotationTest, CheckKinds) {
    TestPosition none("4k3/8/8/8/8/8/8/4K3", 2);
    EXPECT_EQ(GetCheckKind(*none), 0);
    TestPosition single("4k3/8/8/8/8/8/8/4RK2", 2);
    EXPECT_EQ(GetCheckKind(*single), 1);
    TestPosition twice("4k3/8/8/1B6/8/8/8/4RK2", 2);
    EXPECT_EQ(GetCheckKind(*twice), 2);
    TestPosition white("4r3/8/8/8/8/8/8/4K2k", 1);
    EXPECT_EQ(GetCheckKind(*white), 1);
}

TEST(ShortNotationTest, UpdateCheckStateRefusesBothKingsInCheck) {
    TChessboard b{};
    testing_support::FillSquares(b, "4k3/4R3/8/8/8/8/8/r3K3");
    b.m_shPliesLeft = b.m_shPliesAtRoot = 1;
    EXPECT_FALSE(b.TrySetUpFromSquares(true)); // fills the counts and king fields, then refuses
    b.m_shStateFlags = 0x1234 & ~STF_EDGE_DISTANCE;
    const uint16_t flags = b.m_shStateFlags;
    EXPECT_FALSE(UpdateCheckState(b));
    EXPECT_EQ(b.m_shStateFlags, flags);

    TestPosition tp("8/8/8/3k4/8/8/8/3RK3", 2);
    tp->m_nBlackChecker = 255;
    tp->m_shStateFlags = 0;
    EXPECT_TRUE(UpdateCheckState(*tp));
    EXPECT_EQ(tp->m_nBlackChecker, Sq("d1"));
    EXPECT_EQ(tp->m_nWhiteChecker, 255);
    EXPECT_EQ(tp->BlackKingEdgeDistance(), 3);
}

class LanguageGuard {
public:
    explicit LanguageGuard(int id) : m_saved(LanguageId.load()) { LanguageId = id; }
    ~LanguageGuard() { LanguageId = m_saved; }

private:
    int32_t m_saved;
};

TEST(ShortNotationTest, LastMoveAnalysisText) {
    LanguageGuard english(1);
    TestPosition withPlies("R6k/8/8/8/8/8/8/6K1", 2);
    EXPECT_EQ(LastMoveAnalysisText(*withPlies), L"");

    TestPosition quiet("7k/8/8/8/8/8/8/R5K1", 0);
    EXPECT_EQ(LastMoveAnalysisText(*quiet), L"Last move, no mate. ");

    TestPosition one("R6k/7p/8/8/8/8/8/6K1", 0);
    EXPECT_EQ(LastMoveAnalysisText(*one), L"Last move, no mate. Defence: Kh8-g7");

    TestPosition several("4k3/8/8/8/8/8/8/4R1K1", 0);
    const std::wstring text = LastMoveAnalysisText(*several);
    EXPECT_EQ(text.rfind(L"Last move, no mate. Defences: ", 0), 0u) << text.size();
    for (const wchar_t* m : {L"Ke8-d8", L"Ke8-f8", L"Ke8-d7", L"Ke8-f7"}) EXPECT_NE(text.find(m), std::wstring::npos);
    EXPECT_EQ(text.find(L"Ke8-e7"), std::wstring::npos);

    TestPosition capture("4k3/4R3/8/8/8/8/8/6K1", 0);
    EXPECT_NE(LastMoveAnalysisText(*capture).find(L"Ke8:e7"), std::wstring::npos);

    {
        LanguageGuard polish(0);
        EXPECT_EQ(LastMoveAnalysisText(*one), L"Ostatni ruch, brak mata. Obrona: Kh8-g7");
    }
    {
        LanguageGuard ukrainian(2);
        EXPECT_EQ(LastMoveAnalysisText(*one), L"Останній хід, без мату. Оборони: Kh8-g7");
        EXPECT_EQ(LastMoveAnalysisText(*several).rfind(L"Останній хід, без мату. Оборону: ", 0), 0u);
    }
}

} // namespace
