/*
 * Checks the conversion between moves and their long notation in both directions, along with the
 * move comparisons and the exception type used for parse errors. Tables of cases go through small
 * helpers that turn a written move or a thrown error into a string, so that one comparison settles
 * each case. MoveToText is told the piece and whether it captures, whereas MoveToTextOnBoard works
 * these out from the squares. Parsing needs the side to move, since castling text names no rank.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "problem/chess_exception.h"
#include "problem/move_notation.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::Sq;

namespace {

std::string Text(const TChessMove& move, uint8_t piece, bool capture) {
    char buffer[kMoveTextSize];
    MoveToText(move, buffer, piece, capture);
    return buffer;
}

// The exception text ParseMoveText throws, or "" when it accepts.
std::string ParseError(const std::string& text, bool white = true) {
    // Two exception types can arrive: ChessException for faults of length or form, and a bare
    // std::string for an unknown figure letter. The "string: " prefix keeps them apart in the
    // expected texts.
    TChessMove move{};
    try {
        ParseMoveText(move, text, white);
    } catch (const ChessException& e) {
        return e.Message();
    } catch (const std::string& s) {
        return "string: " + s;
    }
    return "";
}

TEST(MoveNotation, MoveToTextForms) {
    // The capture flag alone chooses between ':' and '-'. Mark bits in the promotion do not change
    // the letter, a pawn promotion prints a blank, and the unknown kind 3 prints E. Equal squares
    // give "-", and a square above 63 on either side gives an empty text.
    struct Case {
        TChessMove move;
        uint8_t piece;
        bool capture;
        const char* expected;
    } cases[] = {
        {Mv("e2", "e4"), WP, false, "e2-e4"},
        {Mv("g1", "f3"), WN, true, "Ng1:f3"},
        {Mv("h1", "h8"), BR, true, "Rh1:h8"},
        {Mv("e4", "d5"), WP, true, "e4:d5"},
        {Mv("e7", "e8", PK_QUEEN), WP, false, "e7-e8Q"},
        {Mv("e7", "e8", PK_QUEEN | kRootFilterMark), WP, false, "e7-e8Q"},
        {Mv("e7", "e8", PK_PAWN), WP, false, "e7-e8 "},
        {Mv("e7", "e8", 3), WP, false, "e7-e8E"},
        {Mv("e1", "g1"), WK, false, "0-0"},
        {Mv("e1", "c1"), WK, false, "0-0-0"},
        {Mv("e8", "c8"), BK, false, "0-0-0"},
        {Mv("e1", "f1"), WK, false, "Ke1-f1"},
        // Only the castling step reads as castling; other long king moves keep their squares.
        {Mv("b6", "h7"), WK, false, "Kb6-h7"},
        {Mv("e2", "g2"), WK, false, "Ke2-g2"},
        {Mv("e1", "g1", PK_QUEEN), WK, false, "e1-g1Q"}, // promotion letter wins over the king
        {Mv("d4", "d4"), WP, false, "-"},
        {TChessMove{64, 12, 0, 0}, WP, false, ""},
        {TChessMove{12, 200, 0, 0}, WN, false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.move, c.piece, c.capture), c.expected) << c.expected;
}

TEST(MoveNotation, LongNotationRoundTrip) {
    struct Case {
        const char* text;
        uint8_t piece;
        bool capture;
        // Selects the rank for castling: "0-0" is e1-g1 for White and e8-g8 for Black.
        bool white;
        TChessMove move;
    } cases[] = {
        {"e2-e4", WP, false, true, Mv("e2", "e4")},
        {"Ng1:f3", WN, true, true, Mv("g1", "f3")},
        {"e7-e8Q", WP, false, true, Mv("e7", "e8", PK_QUEEN)},
        {"0-0", WK, false, true, Mv("e1", "g1")},
        {"0-0-0", WK, false, true, Mv("e1", "c1")},
        {"0-0", BK, false, false, Mv("e8", "g8")},
        {"0-0-0", BK, false, false, Mv("e8", "c8")},
    };
    for (const Case& c : cases) {
        // The nonzero start values reveal any field the parser fails to set; the score, for one,
        // must change from 4 to 0.
        TChessMove parsed{1, 2, 3, 4};
        ParseMoveText(parsed, c.text, c.white);
        EXPECT_TRUE(IsSameMove(parsed, c.move)) << c.text;
        EXPECT_EQ(parsed.m_nPromotion, c.move.m_nPromotion) << c.text;
        EXPECT_EQ(parsed.m_nScore, 0) << c.text;
        EXPECT_EQ(Text(parsed, c.piece, c.capture), c.text);
    }
}

TEST(MoveNotation, ParseAcceptsVariants) {
    // Blanks around the text, either letter case, 'x' for a capture and a leading piece letter are
    // all accepted. "Pe7xe8N" yields e7, e8 and a knight; the P is not stored in the move. Several
    // letters may name one promotion piece, such as N and S.
    struct Case {
        const char* text;
        TChessMove move;
    } cases[] = {
        {"  e2-e4 ", Mv("e2", "e4")},
        {"Ng1-f3", Mv("g1", "f3")},
        {"E2xE4", Mv("e2", "e4")},
        {"Pe7xe8N", Mv("e7", "e8", PK_KNIGHT)},
        {"e7-e8h", Mv("e7", "e8", PK_QUEEN)},
        {"e7-e8W", Mv("e7", "e8", PK_ROOK)},
        {"e7-e8g", Mv("e7", "e8", PK_BISHOP)},
        {"e7-e8S", Mv("e7", "e8", PK_KNIGHT)},
        {"a1-h8", Mv("a1", "h8")},
    };
    for (const Case& c : cases) {
        TChessMove parsed{};
        ASSERT_NO_THROW(ParseMoveText(parsed, c.text, true)) << c.text;
        EXPECT_EQ(parsed.m_nFrom, c.move.m_nFrom) << c.text;
        EXPECT_EQ(parsed.m_nTo, c.move.m_nTo) << c.text;
        EXPECT_EQ(parsed.m_nPromotion, c.move.m_nPromotion) << c.text;
    }
}

TEST(MoveNotation, ParseErrorsCarryTheirTexts) {
    // The check for an empty string does not cover blanks, so "   " is reported as a wrong length.
    // P and k are known figure letters, which is why a promotion to them fails as a faulty
    // description, while X fails as an unknown letter.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "Empty string"},
        {"e4", "Improper string length"},
        {"0-0+", "Improper string length"},
        {"   ", "Improper string length"},
        {"Qe2-e4-", "Improper string length"},
        {"e2-e4+", "Improper full description of move"},
        {"e2-44", "Improper full description of move"},
        {"e2-4e", "string: Unknown figure letter: e"},
        // Squares off the board never reach a move.
        {"i2-i4", "Improper full description of move"},
        {"e0-e4", "Improper full description of move"},
        {"e2-e9", "Improper full description of move"},
        {"e7-e8X", "string: Unknown figure letter: X"},
        {"O-O", "string: Unknown figure letter: O"},
        // No pawn becomes a pawn or a king.
        {"g7-g8P", "Improper full description of move"},
        {"g7-g8k", "Improper full description of move"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseError(c.text), c.error) << '"' << c.text << '"';
}

TEST(MoveNotation, FailedParseLeavesMoveAlone) {
    TChessMove move = Mv("a2", "a3");
    // The first square is valid and only the second is off the board, so this would catch a parser
    // that stores e2 before it has checked the rest.
    EXPECT_THROW(ParseMoveText(move, "e2-i4", true), ChessException);
    EXPECT_TRUE(IsSameMove(move, Mv("a2", "a3")));
}

TEST(MoveNotation, FigureLetters) {
    const std::string letters = "KkPpBbGgRrWwQqHhNnSs";
    const uint8_t kinds[] = {1, 1, 2, 2, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 16, 16, 16, 16};
    for (size_t i = 0; i < letters.size(); ++i) EXPECT_EQ(FigureLetterToKind(letters[i]), kinds[i]) << letters[i];
    // E is refused here although MoveToText can print it, so such a text cannot be read back.
    for (char c : std::string("EeXx1- ")) {
        try {
            FigureLetterToKind(c);
            ADD_FAILURE() << "accepted " << c;
        } catch (const std::string& s) {
            EXPECT_EQ(s, std::string("Unknown figure letter: ") + c);
        }
    }
}

TEST(MoveNotation, SameMoveIgnoresMarksAndScore) {
    EXPECT_TRUE(IsSameMove(Mv("e7", "e8", 12), Mv("e7", "e8", 12 | kRootFilterMark)));
    TChessMove scored = Mv("e2", "e4");
    scored.m_nScore = 42;
    EXPECT_TRUE(IsSameMove(scored, Mv("e2", "e4")));
    EXPECT_TRUE(IsDifferentMove(Mv("e7", "e8", 12), Mv("e7", "e8", 16)));
    EXPECT_TRUE(IsDifferentMove(Mv("e2", "e4"), Mv("e2", "e3")));
}

TEST(MoveNotation, ScoreComparisonsForQsort) {
    auto sorted = [](int (*compare)(const void*, const void*)) {
        TChessMove moves[3] = {{0, 1, 0, 5}, {0, 2, 0, -3}, {0, 3, 0, 0}};
        std::qsort(moves, 3, sizeof(TChessMove), compare);
        return std::vector<int>{moves[0].m_nScore, moves[1].m_nScore, moves[2].m_nScore};
    };
    EXPECT_EQ(sorted(CompareMovesByScore), (std::vector<int>{-3, 0, 5}));
    // Read as an unsigned byte, -3 is 253 and sorts after 5.
    EXPECT_EQ(sorted(CompareMovesByScoreUnsigned), (std::vector<int>{0, 5, -3}));
    // The extremes differ by -255, which does not fit in eight bits: cut to a signed byte it would
    // become 1 and reverse the order.
    const TChessMove low{0, 1, 0, -128}, high{0, 2, 0, 127};
    EXPECT_LT(CompareMovesBySignedScore(low, high), 0);
    EXPECT_GT(CompareMovesBySignedScore(high, low), 0);
    EXPECT_EQ(CompareMovesBySignedScore(low, low), 0);
}

TEST(MoveNotation, MoveToTextOnBoard) {
    testing_support::TestPosition tp("r3k3/8/8/3pP3/8/8/8/4K2R", 1);
    const uint8_t* squares = tp->m_aSquares;
    // A pawn that changes file counts as capturing even when the target is empty, as with e5:d6.
    // The empty square b2 prints the letter E. Unlike in MoveToText, a king with a promotion keeps
    // its K. Without squares the piece letter is left out, but the promotion letter still appears.
    struct Case {
        TChessMove move;
        const uint8_t* squares;
        const char* expected;
    } cases[] = {
        {Mv("e5", "d6"), squares, "e5:d6"}, // en passant onto an empty square
        {Mv("e5", "e6"), squares, "e5-e6"},
        {Mv("h1", "h8"), squares, "Rh1-h8"},
        {Mv("e1", "g1"), squares, "0-0"},
        {Mv("e8", "c8"), squares, "0-0-0"},
        {Mv("e1", "f1"), squares, "Ke1-f1"},
        {Mv("a8", "a1"), squares, "Ra8-a1"},
        {Mv("b2", "b4"), squares, "Eb2-b4"},
        {Mv("e1", "e2", PK_QUEEN), squares, "Ke1-e2Q"},
        {Mv("e7", "e8", PK_ROOK), nullptr, "e7-e8R"},
        {Mv("g1", "f3"), nullptr, "g1-f3"},
        {TChessMove{70, 12, 0, 0}, squares, ""},
    };
    for (const Case& c : cases) {
        char buffer[kMoveTextOnBoardSize];
        MoveToTextOnBoard(c.move, buffer, c.squares);
        EXPECT_STREQ(buffer, c.expected);
    }
    // With a null buffer the text goes to standard output, without a line break, so the capture
    // has to start before the call.
    testing::internal::CaptureStdout();
    MoveToTextOnBoard(Mv("h1", "h8"), nullptr, squares);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Rh1-h8");
}

} // namespace

// Handlers that catch any std::exception show what(): it must be the message.
TEST(MoveNotation, ChessExceptionReportsItsMessageAsAnyException) {
    TChessMove move{};
    try {
        ParseMoveText(move, "e4", true);
        FAIL() << "accepted";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Improper string length");
    }
    const ChessException copy(ChessException("Empty string"));
    EXPECT_EQ(copy.Message(), "Empty string");
}
