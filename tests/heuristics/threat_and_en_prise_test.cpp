// Mate threats after a black pass, the en-prise test of the white piece just
// moved, and the scoring of Black's replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

TEST(MateThreats, AfterABlackPass) {
    const struct {
        const char* fen;
        bool threat;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1", true},  // Ra8#
        {"6k1/5pp1/7p/8/8/8/8/R5K1", false}, // h7 is free
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasMateInOneAfterBlackPass(), c.threat);
        EXPECT_EQ(tp->DoesWhiteThreatenMateInOne(), c.threat);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
    // With Black in check no pass is made: the copy is asked as it is.
    TestPosition check("R5k1/5ppp/8/8/8/8/8/6K1", 2);
    TChessboard copy = *check;
    copy.m_pParent = &*check;
    EXPECT_EQ(check->HasMateInOneAfterBlackPass(), copy.HasMateInOne());
    EXPECT_FALSE(check->DoesWhiteThreatenMateInOne());

    // White to move: Re2 (or Ra2...) sets up a back-rank mate.
    TestPosition move("6k1/5ppp/8/8/8/8/7R/6K1", 3);
    EXPECT_TRUE(move->HasWhiteMoveThreateningMateInOne());
    TestPosition bare("6k1/8/8/8/8/8/8/6K1", 3);
    EXPECT_FALSE(bare->HasWhiteMoveThreateningMateInOne());
}

TEST(MovedWhitePieceEnPrise, Cases) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint8_t captured;
        bool enPrise;
    } cases[] = {
        // Nxd5 took a rook; only a pawn attacks it: not en prise.
        {"4k3/8/4p3/3N4/8/8/8/K7", "c3", "d5", BR, false},
        // Nxd5 took a bishop, no more than it is worth: the pawn wins it back.
        {"4k3/8/4p3/3N4/8/8/8/K7", "c3", "d5", BB, true},
        // A rook attacked by a bishop: en prise.
        {"4k3/8/5b2/8/3R4/8/8/K7", "d1", "d4", 0, true},
        // Attacked once by a rook, the white king beside it: not en prise.
        {"3rk3/8/8/8/3R4/2K5/8/8", "a4", "d4", 0, false},
        // Two rooks against one defender: 5 is no more than 5.
        {"3rk3/8/8/8/3R3r/8/8/K2R4", "a4", "d4", 0, true},
        // A rook and a queen against a bishop: 9 is more than 3.
        {"3rk3/8/8/8/3R3q/8/5B2/K7", "a4", "d4", 0, false},
        // Not attacked at all.
        {"4k3/8/8/8/3R4/8/8/K7", "d1", "d4", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.from + c.to);
        TestPosition tp(c.fen, 2);
        tp.SetLastMove(c.from, c.to, c.captured);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->IsMovedWhitePieceEnPrise(), c.enPrise);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

TEST(BlackReplyScoring, KingMovesOffTheEdgeComeFirst) {
    TestPosition tp("7k/8/8/8/8/8/8/K1Q5", 2);
    TChessMove replies[8];
    const uint8_t n = tp->GenerateBlackPieceMoves(Sq("h8"), replies);
    ASSERT_EQ(n, 3);
    const TChessboard before = *tp;
    EXPECT_EQ(tp->ScoreBlackRepliesForEscape(n, replies), 3);
    EXPECT_EQ(MoveText(replies[0]), "h8g7");
    EXPECT_EQ(replies[0].m_nScore, -8);
    EXPECT_EQ(replies[1].m_nScore, 0);
    EXPECT_TRUE(SameBytes(before, *tp));
}

// A piece's move: minus what it takes, one less for a check, one more when
// White can take it where it lands.
TEST(BlackReplyScoring, PieceMovesByCheckAndCapturability) {
    const struct {
        const char* move;
        int score;
    } cases[] = {
        {"d4b3", -1}, // check, nothing can take the knight
        {"d4c2", 0},  // check, the queen takes it
        {"d4c6", 1},  // the queen takes it on the c-file
        {"d4e6", 0},  // quiet and safe
    };
    TestPosition tp("7k/8/8/8/3n4/8/8/K1Q5", 2);
    TChessMove replies[8];
    const uint8_t n = tp->GenerateBlackPieceMoves(Sq("d4"), replies);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(tp->ScoreBlackRepliesForEscape(n, replies), 8);
    for (const auto& c : cases) {
        const auto it = std::find_if(replies, replies + n, [&](const TChessMove& m) { return MoveText(m) == c.move; });
        ASSERT_NE(it, replies + n) << c.move;
        EXPECT_EQ(it->m_nScore, c.score) << c.move;
    }
}

TEST(BlackReplyScoring, DangerousReplies) {
    // Without a white queen every reply counts as dangerous: 255 at once.
    TestPosition noQueen("7k/8/8/8/8/8/8/K1R5", 2);
    TChessMove replies[8];
    uint8_t n = noQueen->GenerateBlackPieceMoves(Sq("h8"), replies);
    EXPECT_EQ(noQueen->ScoreBlackRepliesForEscape(n, replies), 255);
    // The kings apart and a lone black rook that no white piece can take:
    // dangerous.
    TestPosition rook("7k/8/8/3r4/8/8/8/K1Q5", 2);
    n = rook->GenerateBlackPieceMoves(Sq("h8"), replies);
    EXPECT_EQ(rook->ScoreBlackRepliesForEscape(n, replies), 255);
    // The queen can take it on c5: the king's replies are scored.
    TestPosition taken("7k/8/8/2r5/8/8/8/K1Q5", 2);
    n = taken->GenerateBlackPieceMoves(Sq("h8"), replies);
    EXPECT_EQ(taken->ScoreBlackRepliesForEscape(n, replies), 3);
}

} // namespace
