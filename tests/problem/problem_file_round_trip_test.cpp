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

} // namespace

TEST(ProblemFileRoundTrip, AnswerMovesKeepTheirSquares) {
    // A long king move that is no castling step, and a rook move.
    const std::string first = WriteAfterReading("1 #2 { FEN: k7/8/1K6/8/8/8/8/7R Answer: Rh1-h8, Kb6-h7 }");
    EXPECT_NE(first.find("Answer:  Rh1-h8,  Kb6-h7"), std::string::npos) << first;
    EXPECT_EQ(WriteAfterReading(first), first);
}

TEST(ProblemFileRoundTrip, AnswerPromotionToPawnIsRefused) {
    TProblemMap problems;
    try {
        ParseProblemFileText("1 #2 { FEN: k7/8/1K6/8/8/8/8/7R Answer: Rh1-h8p }", problems);
        ADD_FAILURE();
    } catch (const std::string& message) {
        EXPECT_EQ(message.rfind("Invalid correct answer ('to' element): h8", 0), 0u) << message;
    }
    EXPECT_TRUE(problems.empty());
}

// Any figure letter is an answer's promotion; a king's is written back as read.
TEST(ProblemFileRoundTrip, AnswerPromotionToKingIsKept) {
    const std::string first = WriteAfterReading("1 #2 { FEN: k7/8/1K6/8/8/8/8/7R Answer: Rh1-h8K }");
    EXPECT_NE(first.find("h1-h8K"), std::string::npos) << first;
    EXPECT_EQ(WriteAfterReading(first), first);
}

TEST(ProblemFileRoundTrip, GamePromotionToPawnOrKingIsRefused) {
    TProblemMap problems;
    try {
        ParseProblemFileText("1 { W: Ke1, a7 B: Ke8 MOVES: a7-a8p }", problems);
        ADD_FAILURE();
    } catch (const std::string& message) {
        EXPECT_EQ(message.rfind("Invalid 'to' position: a8", 0), 0u) << message;
    }
}
