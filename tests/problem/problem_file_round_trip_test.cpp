// Answers that once changed between two saves.
#include <gtest/gtest.h>

#include <string>

#include "problem/problem_file.h"

namespace {

std::string WriteAfterReading(const std::string& text) {
    TProblemMap problems;
    ParseProblemFileText(text, problems);
    return ProblemFileText(problems);
}

// The reader's message for a text it must refuse; empty (and a failure)
// when it reads the text.
std::string RefusalOf(const std::string& text, TProblemMap& problems) {
    try {
        ParseProblemFileText(text, problems);
    } catch (const std::string& message) {
        return message;
    }
    ADD_FAILURE() << "read: " << text;
    return std::string();
}

} // namespace

TEST(ProblemFileRoundTrip, AnswerMovesKeepTheirSquares) {
    // A long king move that is no castling step, and a rook move.
    const std::string first = WriteAfterReading("1 #2 { FEN: k7/8/1K6/8/8/8/8/7R Answer: Rh1-h8, Kb6-h7 }");
    EXPECT_NE(first.find("Answer:  Rh1-h8,  Kb6-h7"), std::string::npos) << first;
    EXPECT_EQ(WriteAfterReading(first), first);
}

TEST(ProblemFileRoundTrip, AnswerPromotionToPawnIsRefused) {
    TProblemMap problems;
    const std::string message = RefusalOf("1 #2 { FEN: k7/8/1K6/8/8/8/8/7R Answer: Rh1-h8p }", problems);
    EXPECT_EQ(message.rfind("Invalid correct answer ('to' element): h8", 0), 0u) << message;
    EXPECT_TRUE(problems.empty());
}

// Any figure letter is an answer's promotion; a king's is written back as read.
TEST(ProblemFileRoundTrip, AnswerPromotionToKingIsKept) {
    const std::string first = WriteAfterReading("1 #2 { FEN: k7/8/1K6/8/8/8/8/7R Answer: Rh1-h8K }");
    EXPECT_NE(first.find("h1-h8K"), std::string::npos) << first;
    EXPECT_EQ(WriteAfterReading(first), first);
}

// The letter is read as any figure letter; no pawn makes such a promotion,
// so the game stops at that move (no second king, nothing a save changes).
TEST(ProblemFileRoundTrip, GamePromotionToPawnOrKingIsRefused) {
    for (const char* move : {"a7-a8p", "a7-a8k"}) {
        SCOPED_TRACE(move);
        TProblemMap problems;
        const std::string message =
            RefusalOf(std::string("1 { W: Ke1, a7 B: Ke8 MOVES: ") + move + " }", problems);
        EXPECT_EQ(message.rfind("Illegal game move: a7-a8", 0), 0u) << message;
    }
}
