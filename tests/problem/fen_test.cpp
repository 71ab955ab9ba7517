#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/settings.h"
#include "problem/fen.h"
#include "support/fen_letters.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::Sq;
using testing_support::TestPosition;

namespace {

constexpr const char* kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// Plays the moves in turn from the test position; returns the last child.
const TChessboard* PlayLine(TestPosition& tp, std::initializer_list<TChessMove> moves) {
    const TChessboard* board = &*tp;
    for (TChessMove move : moves) {
        board = tp.Play(*board, move);
        if (!board) {
            ADD_FAILURE() << "move refused";
            return &*tp;
        }
    }
    return board;
}

struct ReadResult {
    bool ok;
    bool castling;
    bool enPassant;
};

// Reads the text into a root position of its own.
ReadResult Read(const std::string& text, TestPosition& tp, bool castlingIn = false, bool enPassantIn = false) {
    ReadResult r{false, castlingIn, enPassantIn};
    r.ok = SetupFromFEN(*tp, text, r.castling, r.enPassant);
    return r;
}

TEST(Fen, InitialArray) {
    TestPosition tp(kInitial, 5);
    EXPECT_EQ(ToFENString(*tp, false), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(ToFENString(*tp, true), kInitial);
    char buffer[kFenBufferSize];
    EXPECT_STREQ(ToFEN(*tp, buffer, false, 12), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 12");
}

// A game's initial position replaces whatever the squares held; set up, it
// has every castling right.
TEST(Fen, InitialGamePositionReplacesTheSquares) {
    TestPosition tp("1n2k2r/3P4/8/pP6/8/5q2/6b1/R3K2N", 5);
    SetUpInitialGamePosition(*tp);
    EXPECT_EQ(ToFENString(*tp, true), kInitial);
    tp->SetUpFromSquares(true);
    EXPECT_EQ(ToFENString(*tp, false), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

// The tests' own placement writer, which their brute-force checks read back,
// writes what the product writes; a set-up mark does not change a man's letter.
TEST(Fen, TestPlacementWriterAgreesWithTheProducts) {
    for (const char* placement : {kInitial, "8/8/8/8/8/8/8/K6k", "1n2k2r/3P4/8/pP6/8/5q2/6b1/R3K2N",
                                  "7k/8/8/8/8/8/8/N3K3"}) {
        TestPosition tp(placement, 3);
        EXPECT_EQ(testing_support::PlacementOf(tp->m_aSquares), ToFENString(*tp, true))
            << placement;
        EXPECT_EQ(testing_support::PlacementOf(tp->m_aSquares), placement);
    }
    uint8_t squares[64] = {};
    squares[Sq("a2")] = uint8_t(BP | MARK);
    squares[Sq("h8")] = WK;
    EXPECT_EQ(testing_support::PlacementOf(squares), "7K/8/8/8/8/8/p7/8");
}

TEST(Fen, EnPassantAndMoveNumberFollowTheLine) {
    TestPosition tp(kInitial, 5);
    const TChessboard* afterE4 = PlayLine(tp, {Mv("e2", "e4")});
    EXPECT_EQ(ToFENString(*afterE4, false), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    const TChessboard* afterE5 = tp.Play(*afterE4, Mv("e7", "e5"));
    ASSERT_NE(afterE5, nullptr);
    EXPECT_EQ(ToFENString(*afterE5, false), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    // A pawn the set-up marked blocked names no en passant square.
    TChessboard marked = *afterE5;
    marked.m_aSquares[Sq("e5")] = uint8_t(BP | MARK);
    EXPECT_EQ(ToFENString(marked, false), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    const TChessboard* afterNf3 = tp.Play(*afterE5, Mv("g1", "f3"));
    ASSERT_NE(afterNf3, nullptr);
    EXPECT_EQ(ToFENString(*afterNf3, false), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 2");

    // The written text reads back to the same placement, and its en passant
    // field is reported.
    TestPosition copy("4k3/8/8/8/8/8/8/4K3", 5);
    ReadResult r = Read(ToFENString(*afterE4, false), copy);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.enPassant);
    EXPECT_EQ(std::memcmp(copy->m_aSquares, afterE4->m_aSquares, 64), 0);
}

TEST(Fen, SingleStepAfterDoubleStepSquareIsNoEnPassant) {
    // A pawn that steps once onto the fourth rank is no double step.
    TestPosition tp("4k3/8/8/8/8/4P3/8/4K3", 3);
    const TChessboard* child = PlayLine(tp, {Mv("e3", "e4")});
    EXPECT_EQ(ToFENString(*child, false), "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
}

TEST(Fen, CastlingFollowsTheParentChain) {
    struct Case {
        const char* name;
        std::initializer_list<TChessMove> moves;
        const char* castling;
    } cases[] = {
        {"untouched", {}, "KQkq"},
        {"rook away and back", {Mv("h1", "h2"), Mv("a8", "b8"), Mv("h2", "h1"), Mv("b8", "a8")}, "Qk"},
        {"king away and back", {Mv("e1", "f1"), Mv("h8", "g8"), Mv("f1", "e1"), Mv("g8", "h8")}, "q"},
        {"rook gone", {Mv("a1", "a2")}, "Kkq"},
    };
    for (const Case& c : cases) {
        TestPosition tp("r3k2r/8/8/8/8/8/8/R3K2R", 7);
        const TChessboard* board = PlayLine(tp, c.moves);
        const std::string fen = ToFENString(*board, false);
        const size_t fields = fen.find(' ');
        EXPECT_EQ(fen.substr(fields + 3, fen.find(' ', fields + 3) - fields - 3), c.castling) << c.name;
    }
}

TEST(Fen, CastlingNeedsTheRootPosition) {
    // The king stands at home now but not in the root position.
    TestPosition root("4k3/8/8/8/8/8/8/R4K1R", 3);
    TestPosition now("4k3/8/8/8/8/8/8/R3K2R", 3);
    now.m_pContext->m_pRootBoard = &*root;
    EXPECT_EQ(CastlingRightsOf(*now), 0);
    EXPECT_EQ(ToFENString(*now, false), "4k3/8/8/8/8/8/8/R3K2R w - - 0 1");
}

TEST(Fen, MoveNumberOutOfRangeStaysInTheBuffer) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 1);
    tp->m_shPliesAtRoot = 0;
    tp->m_shPliesLeft = 65535;
    EXPECT_EQ(ToFENString(*tp, false), "4k3/8/8/8/8/8/8/4K3 w - - 0 -32766");
    char buffer[kFenBufferSize];
    EXPECT_STREQ(ToFEN(*tp, buffer, false, 65535), "4k3/8/8/8/8/8/8/4K3 w - - 0 65535");
}

TEST(Fen, ReadFlags) {
    struct Case {
        const char* text;
        bool castling;
        bool enPassant;
    } cases[] = {
        {"8/8/8/8/8/8/8/K1k5", false, false},
        {"8/8/8/8/8/8/8/K1k5 w - - 0 1", false, false},
        {"4k3/8/8/8/8/8/8/R3K2R", false, false},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", true, false},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false},
        {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", true, false},
        {"4k3/8/8/8/8/8/8/4K2R w Q - 0 1", true, false},
        {"r3k3/8/8/8/8/8/8/4K3 w - - 0 1", true, false},
        {"r3k3/8/8/8/8/8/8/4K3 w q - 0 1", false, false},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false, true},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", false, false},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR   b   KQkq   e3", false, true},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq ", false, true}, // end of text is not "-"
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq", false, false},
        // A blank without castling letters grants nothing.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b", true, false},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR ", true, false},
    };
    for (const Case& c : cases) {
        TestPosition tp("4k3/8/8/8/8/8/8/4K3", 1);
        ReadResult r = Read(c.text, tp, /*castlingIn*/ true);
        EXPECT_TRUE(r.ok) << c.text;
        EXPECT_EQ(r.castling, c.castling) << c.text;
        EXPECT_EQ(r.enPassant, c.enPassant) << c.text;
    }
    // The en passant flag is only ever set.
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 1);
    EXPECT_TRUE(Read("4k3/8/8/8/8/8/8/4K3 w - - 0 1", tp, false, true).enPassant);
}

TEST(Fen, ReadKeepsSideAndPliesAndSetsThePosition) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 4);
    tp->m_nSpecialHeuristics = SH_KEYSQUARE;
    ASSERT_TRUE(Read("4k3/8/8/8/8/8/8/H3K2h w - - 0 1", tp).ok);
    EXPECT_EQ(tp->m_shPliesLeft, 4);
    EXPECT_EQ(tp->m_nSpecialHeuristics, 0u);
    EXPECT_EQ(tp->m_aSquares[Sq("a1")], WQ);
    EXPECT_EQ(tp->m_aSquares[Sq("h1")], BQ);
    EXPECT_EQ(tp->m_aPieceCounts[PC_BQ], 1);
    EXPECT_EQ(tp->m_nWhiteChecker, Sq("h1")); // derived fields are set up

    ASSERT_TRUE(Read("gswk4/8/8/8/8/8/8/4K3", tp).ok);
    EXPECT_EQ(tp->m_aSquares[Sq("a8")], BB);
    EXPECT_EQ(tp->m_aSquares[Sq("b8")], BN);
    EXPECT_EQ(tp->m_aSquares[Sq("c8")], BR);
}

TEST(Fen, RefusedTexts) {
    const char* cases[] = {
        "",
        " 4k3/8/8/8/8/8/8/4K3",
        "4k3/8/8/8/8/8/8/4K3{",
        "4k3",
        "4k3/8/8/8/8/8/4K3",                 // seven ranks
        "4k3/8/8/8/8/8/8/8/4K3",             // nine ranks
        "4k3/8/8/8/8/8/8/4K3/",              // empty ninth rank
        "4k3/8/8/9/8/8/8/4K3",               // digit 9
        "4k3/8/8/08/8/8/8/4K3",              // digit 0
        "4k3/8/8/7/8/8/8/4K3",               // seven squares
        "4k3/8/8/K8/8/8/8/4K3",              // nine squares
        "4k3/8/8/PPPPPPPPP/8/8/8/4K3",       // nine pieces
        "4k3/8/8/8/8/8/8/4K2*",              // not a letter or digit
        "4k3/8/8/8/8/8/8/4K2X",              // not a figure letter
        "4k3/8/8/8/8/8/8/4K2\xc4",           // byte above 127
        "4k3/8/8/8/8/8/8/3KK3",              // two white kings
        "8/8/8/8/8/8/8/4K3",                 // no black king
        "4k2P/8/8/8/8/8/8/4K3",              // pawn on the eighth rank
        "4k3/4R3/8/8/8/8/4r3/4K3",           // both kings in check
    };
    for (const char* text : cases) EXPECT_FALSE(IsValidFEN(text)) << '"' << text << '"';
    EXPECT_FALSE(IsValidFEN(std::string(5000, '8') + "/8"));
    std::string manyRanks;
    for (int i = 0; i < 1000; ++i) manyRanks += "8/";
    EXPECT_FALSE(IsValidFEN(manyRanks));
    EXPECT_TRUE(IsValidFEN("4k3/8/8/44/8/8/8/4K3"));
    EXPECT_TRUE(IsValidFEN(std::string(kInitial) + " w KQkq - 0 1"));
}

TEST(Fen, RefusedPlacementLeavesSquaresAlone) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 1);
    uint8_t before[64];
    std::memcpy(before, tp->m_aSquares, 64);
    EXPECT_FALSE(Read("4k3/8/8/8/8/8/8/4K2X", tp).ok);
    EXPECT_EQ(std::memcmp(before, tp->m_aSquares, 64), 0);
}

TEST(Fen, PlacementShifts) {
    struct Case {
        std::string (*shift)(const std::string&, int&);
        const char* in;
        const char* out;
        int lost;
    } cases[] = {
        {ShiftPlacementRight, "8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/1K6", 1},
        {ShiftPlacementLeft, "8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/6k1", 1},
        {ShiftPlacementUp, "8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/K6k/8", 0},
        {ShiftPlacementDown, "8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/8", 2},
        {ShiftPlacementUp, "rk6/8/8/8/8/8/8/7K", "8/8/8/8/8/8/7K/8", 2},
        {ShiftPlacementRight, "1K6/7k/6K1/k7/8/8/8/8", "2K5/8/7K/1k6/8/8/8/8", 1},
        {ShiftPlacementLeft, "1K6/7k/6K1/k7/8/8/8/8", "K7/6k1/5K2/8/8/8/8/8", 1},
        {ShiftPlacementRight, "pppppppp/8/8/8/8/8/8/8", "1ppppppp/8/8/8/8/8/8/8", 1},
        {ShiftPlacementLeft, "44/8/8/8/8/8/8/8", "35/8/8/8/8/8/8/8", 0},
        {ShiftPlacementUp, "K6k", "", 0},
        {ShiftPlacementDown, "K6k", "", 0},
    };
    for (const Case& c : cases) {
        int lost = -1;
        EXPECT_EQ(c.shift(c.in, lost), c.out) << c.in;
        EXPECT_EQ(lost, c.lost) << c.in;
    }
}

TEST(Fen, ExpandPlacementRankNeverPassesEightSquares) {
    uint8_t squares[8];
    const std::string placement = "KKKKKKKKKKK/88/r6Q";
    size_t next = ExpandPlacementRank(placement, 0, squares);
    EXPECT_EQ(next, 12u);
    for (uint8_t code : squares) EXPECT_EQ(code, WK);
    next = ExpandPlacementRank(placement, next, squares);
    for (uint8_t code : squares) EXPECT_EQ(code, 0);
    next = ExpandPlacementRank(placement, next, squares);
    EXPECT_EQ(next, placement.size());
    EXPECT_EQ(squares[0], BR);
    EXPECT_EQ(squares[7], WQ);
}

TEST(Fen, PlacementDistance) {
    TestPosition tp("4k3/8/8/8/8/8/3Q4/4K3", 1);
    struct Case {
        const char* placement;
        bool transforms;
        int distance;
    } cases[] = {
        {"4k3/8/8/8/8/8/3Q4/4K3", false, 0},
        {"4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1", false, 0},
        {"4k3/8/8/8/8/8/8/3QK3", false, 1},      // queen moved
        {"4k3/8/8/8/8/8/3R4/4K3", false, 1},     // queen replaced by a rook
        {"4k3/8/8/8/8/8/8/4K3", false, 1},       // queen missing
        {"4k3/8/8/8/8/8/3h4/4K3", false, 1},     // Polish letter of a black queen
        {"3k4/8/8/8/8/8/4Q3/3K4", false, 3},
        {"3k4/8/8/8/8/8/4Q3/3K4", true, 1},      // mirrored
        {"3k4/8/8/8/8/8/2Q5/3K4", false, 3},
        {"3k4/8/8/8/8/8/2Q5/3K4", true, 0},      // one file left
        {"8/4k3/8/8/8/8/8/3Q4", false, 3},
        {"8/4k3/8/8/8/8/8/3Q4", true, 1},        // one rank down, the king fell off
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacementDistance(*tp, c.placement, c.transforms), c.distance) << c.placement;
}

TEST(Fen, CountLetters) {
    EXPECT_EQ(CountLetters(kInitial), 32);
    EXPECT_EQ(CountLetters("8/8"), 0);
    EXPECT_EQ(CountLetters(std::string(300, 'p')), 300 % 256);
}

} // namespace

namespace {

// The rule a placement breaks, with the side to move, in one language.
std::string RuleOf(const std::string& placement, bool whiteToMove, int language = 1) {
    const int saved = LanguageId.load();
    LanguageId = language;
    const std::string rule = FenPositionRule(placement, whiteToMove);
    LanguageId = saved;
    return rule;
}

} // namespace

// Each refusal names the rule it breaks; the set-up's three rules come in the
// set-up's order (the first edge pawn from a1, then the kings, then checks).
TEST(Fen, IllegalPositionNamesItsRule) {
    const struct {
        const char* placement;
        bool whiteToMove;
        const char* rule;
    } cases[] = {
        {"P3k3/8/8/8/8/8/8/K3K3", true, "A pawn on the first or eighth rank: a8."},
        {"4k3/8/8/8/8/8/8/3pK3", true, "A pawn on the first or eighth rank: d1."},
        {"p3k3/8/8/8/8/8/8/4K2P", false, "A pawn on the first or eighth rank: h1."},
        {"4k3/8/8/8/8/8/8/8", true, "No white king."},
        {"4k3/8/8/8/8/8/8/K3K3", true, "More than one white king."},
        {"8/8/8/8/8/8/8/4K2R", true, "No black king."},
        {"k6k/8/8/8/8/8/8/4K3", true, "More than one black king."},
        {"8/8/8/8/8/8/4k3/4K3", true, "Both kings are in check."},
        {"R3k3/8/8/8/8/8/8/4K3", true, "The black king is in check with White to move."},
        {"4k3/8/8/8/8/8/8/r3K3", false, "The white king is in check with Black to move."},
        {"7k/8/8/8/8/P7/PPPPPPPP/RNBQKBNR", true, "White has more than 16 men: 17."},
        {"rnbqkbnr/pppppppp/8/8/8/8/8/b3K3", true, "Black has more than 16 men: 17."},
        // Legal ones, among them a check of the side to move.
        {"R3k3/8/8/8/8/8/8/4K3", false, ""},
        {"4k3/8/8/8/8/8/8/r3K3", true, ""},
        {"7k/8/8/8/8/8/PPPPPPPP/RNBQKBNR", true, ""},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true, ""},
        // An unreadable placement is no position at all.
        {"4k3/8/8/8/8/8/8/4K2X", true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RuleOf(c.placement, c.whiteToMove), c.rule) << c.placement;
    EXPECT_EQ(RuleOf("8/8/8/8/8/8/8/4K2R", true, 0), "Brak czarnego króla.");
    EXPECT_EQ(RuleOf("8/8/8/8/8/8/8/4K2R", true, 2), "Немає чорного короля.");
    EXPECT_EQ(RuleOf("R3k3/8/8/8/8/8/8/4K3", true, 0), "Czarny król jest szachowany, a ruch mają białe.");
    EXPECT_EQ(RuleOf("4k3/8/8/8/8/8/8/3pK3", true, 2), "Пішак на першій або восьмій горизонталі: d1.");

    // The set-up's own reason comes first, the rule after it.
    EXPECT_EQ(FenRefusalReason("8/8/8/8/8/8/8/4K2R w - - 0 1"), "No black king.");
    EXPECT_EQ(FenRefusalReason("4k3/8/8/8/8/8/8/4K29"), kImproperFenCode);
    EXPECT_EQ(FenRefusalReason("R3k3/8/8/8/8/8/8/4K3"), "");
}
