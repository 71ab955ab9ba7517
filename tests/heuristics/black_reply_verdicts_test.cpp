// Verdicts over all of Black's replies: the only defence, the only reply
// against a mate in one, and whether every reply is mated quickly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

TEST(BlackReplyVerdicts, OnlyDefenceAndQuickMates) {
    const struct {
        const char* fen;
        int plies; // even: Black to move
        int only;
        const char* defence; // the stored reply when only == 1
        bool allMated;
    } cases[] = {
        // Checkmated: no reply, in check.
        {"R5k1/5ppp/8/8/8/8/8/6K1", 2, 2, nullptr, true},
        // Stalemated: no reply, not in check.
        {"k7/2K5/1P6/8/8/8/8/8", 2, 0, nullptr, false},
        // After Ra7+ both king moves meet Rb8#.
        {"8/R6k/1R6/8/8/8/8/2K5", 2, 2, nullptr, true},
        // In check, Kb8 is the only reply, and White has no mate in one then.
        {"k7/8/1K6/8/8/8/8/R7", 2, 1, "a8b8", false},
        // Many pawn moves give the king air against Ra8#.
        {"6k1/5ppp/8/8/8/8/8/R5K1", 2, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        TChessMove defence{};
        EXPECT_EQ(tp->FindOnlyBlackDefence(&defence), c.only);
        if (c.only == 1) {
            EXPECT_EQ(MoveText(defence), c.defence);
        }
        EXPECT_EQ(tp->HasSingleSafeBlackDefence(&defence), c.only == 1);
        EXPECT_EQ(tp->AreAllBlackRepliesMatedQuickly(), c.allMated);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

TEST(BlackReplyVerdicts, OnlyReplyAgainstMateInOne) {
    // The king on a8 has two flights (a7, b8): nothing is examined...
    TestPosition tp("k7/8/2K5/8/8/8/8/8", 2);
    const TChessboard before = *tp;
    TChessMove reply{};
    EXPECT_EQ(tp->FindOnlyBlackReplyAgainstMateInOne(&reply, -1), 0);
    // ... unless a destination is excluded: Ka7 is then the single reply.
    EXPECT_EQ(tp->FindOnlyBlackReplyAgainstMateInOne(&reply, Sq("b8")), 1);
    EXPECT_EQ(MoveText(reply), "a8a7");
    EXPECT_TRUE(SameBytes(before, *tp));
    // In check with a single flight: Kb8 leaves no mate in one.
    TestPosition check("k7/8/1K6/8/8/8/8/R7", 2);
    EXPECT_EQ(check->FindOnlyBlackReplyAgainstMateInOne(&reply, -1), 1);
    EXPECT_EQ(MoveText(reply), "a8b8");
    // Mated: 2.
    TestPosition mated("R5k1/5ppp/8/8/8/8/8/6K1", 2);
    EXPECT_EQ(mated->FindOnlyBlackReplyAgainstMateInOne(&reply, -1), 2);
}

} // namespace
