// The forcing check after a black move whose only answers are takebacks:
// a takeback into a repetition inside the problem makes the check fail.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

struct Line {
    TestPosition tp;
    TChessboard* p = nullptr; // after Black's Kg8-h8
    Line(const char* fen, const char* whiteFrom, const char* whiteTo) : tp(fen, 7) {
        TChessboard* afterWhite = tp.Play(*tp, Mv(whiteFrom, whiteTo));
        p = afterWhite ? tp.Play(*afterWhite, Mv("g8", "h8")) : nullptr;
    }
};

TEST(RepetitionReplies, TakebackIntoRepetition) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint16_t searchPlies;
        uint8_t found;
    } cases[] = {
        // Rh1-a1 Kh8, Ra1-h1+ Kg8 repeats the start: the check fails, and the
        // other check (Ra8+) lets the king out to h7.
        {"6k1/8/5K2/8/8/8/8/7R", "h1", "a1", 7, 0},
        // The same repetition lies beyond the problem's plies: it does not count.
        {"6k1/8/5K2/8/8/8/8/7R", "h1", "a1", 3, 1},
        // The white king came from e6: the takeback repeats nothing.
        {"6k1/8/4K3/8/8/8/8/R7", "e6", "f6", 7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.searchPlies));
        Line line(c.fen, c.from, c.to);
        ASSERT_NE(line.p, nullptr);
        line.tp.m_problem.m_shSearchPlies = c.searchPlies;
        TChessboard* stack = line.tp.m_pContext->m_aBoardStack;
        TChessboard& p = *line.p;
        // The slots the trials use hold positions the caller may still need.
        std::memset(static_cast<void*>(&stack[p.m_shPliesLeft]), 0x5A, sizeof(TChessboard));
        std::memset(static_cast<void*>(&stack[p.m_shPliesLeft - 1]), 0xA5, sizeof(TChessboard));
        const TChessboard slot0 = stack[p.m_shPliesLeft], slot1 = stack[p.m_shPliesLeft - 1], before = p;
        TChessMove found[kMaxMoves] = {};
        EXPECT_EQ(p.FindWhiteMoveWithRepetitionReplies(found), c.found);
        if (c.found) {
            EXPECT_EQ(MoveText(found[0]), "a1h1");
        }
        EXPECT_TRUE(SameBytes(before, p));
        EXPECT_TRUE(SameBytes(slot0, stack[p.m_shPliesLeft]));
        EXPECT_TRUE(SameBytes(slot1, stack[p.m_shPliesLeft - 1]));
    }
}

// A check answered by a move elsewhere gives nothing.
TEST(RepetitionReplies, OtherAnswerFails) {
    // Black's last move Kg8-h8; the only check Ra1-a8+ lets the king out to h7
    // and g7.
    Line line("6k1/8/8/8/8/8/8/R5K1", "g1", "f1");
    ASSERT_NE(line.p, nullptr);
    TChessMove found[kMaxMoves] = {};
    EXPECT_EQ(line.p->FindWhiteMoveWithRepetitionReplies(found), 0);
}

} // namespace

// Black's king went e8-d8 and the check Bb6+ forces it back: the placement of
// four plies earlier returns, but with the h8 rook Black could castle then
// and cannot now, so no repetition is counted and the check stands.
TEST(RepetitionReplies, CastlingStateTellsRepetitionsApart) {
    const struct {
        const char* fen;
        uint8_t found;
    } cases[] = {
        {"4k1nr/8/1B1K4/8/8/8/8/2R5", 1},
        {"4k1n1/8/1B1K4/8/8/8/8/2R5", 0}, // no rook: the takeback repeats
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 7);
        tp.m_problem.m_shSearchPlies = 7;
        TChessboard* afterWhite = tp.Play(*tp, Mv("b6", "c5"));
        ASSERT_NE(afterWhite, nullptr);
        TChessboard* p = tp.Play(*afterWhite, Mv("e8", "d8"));
        ASSERT_NE(p, nullptr);
        TChessMove found[kMaxMoves] = {};
        EXPECT_EQ(p->FindWhiteMoveWithRepetitionReplies(found), c.found);
        if (c.found) {
            EXPECT_EQ(MoveText(found[0]), "c5b6");
        }
    }
}
