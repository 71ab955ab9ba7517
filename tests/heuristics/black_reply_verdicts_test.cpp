// Verdicts over all of Black's replies: the only defence, the only reply
// against a mate in one, whether every reply is mated quickly, and whether
// White can force a given reply.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/chessboard.h"
#include "heuristics/sea_snake.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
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
        bool othersMated; // unlike the quick verdict, true for a stalemate
    } cases[] = {
        // Checkmated: no reply, in check.
        {"R5k1/5ppp/8/8/8/8/8/6K1", 2, 2, nullptr, true, true},
        // Stalemated: no reply, not in check.
        {"k7/2K5/1P6/8/8/8/8/8", 2, 0, nullptr, false, true},
        // After Ra7+ both king moves meet Rb8#.
        {"8/R6k/1R6/8/8/8/8/2K5", 2, 2, nullptr, true, true},
        // In check, Kb8 is the only reply, and White has no mate in one then.
        {"k7/8/1K6/8/8/8/8/R7", 2, 1, "a8b8", false, false},
        // Many pawn moves give the king air against Ra8#.
        {"6k1/5ppp/8/8/8/8/8/R5K1", 2, 0, nullptr, false, false},
        // Kxb2, the only reply, takes White's last piece with plies to
        // spare: the make-move answers 255 and every verdict gives up.
        {"8/8/8/8/8/8/1R6/k6K", 4, 0, nullptr, false, false},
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
        EXPECT_EQ(tp->FindOnlyBlackDefence<2>(&defence), c.only);
        EXPECT_EQ(tp->FindOnlyBlackDefenceDeep(&defence), c.only);
        EXPECT_EQ(tp->AreOtherBlackRepliesMated(nullptr), c.othersMated);
        EXPECT_EQ(tp->HasSingleSafeBlackDefence(&defence), c.only == 1);
        EXPECT_EQ(tp->AreAllBlackRepliesMatedQuickly(), c.allMated);
        EXPECT_EQ(tp->DoesEveryBlackReplyAllowShortMateAfterCheck(), c.allMated);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

TEST(BlackReplyVerdicts, DeepFormLooksFurther) {
    // With eight plies the quick tests leave Black one escape; the deep form
    // also asks a four-move mate and finds none left.
    TestPosition tp("8/8/6Q1/8/8/6K1/p7/6k1", 8);
    TChessMove defence{};
    EXPECT_EQ(tp->FindOnlyBlackDefence(&defence), 1);
    EXPECT_EQ(tp->FindOnlyBlackDefenceDeep(&defence), 2);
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

TEST(BlackReplyVerdicts, OtherRepliesMatedExemptsOnePieceQuietMoves) {
    // Kb8 meets Rh8#; the rook's quiet moves (Rb2+ among them) escape.
    TestPosition tp("k7/8/1K6/8/8/8/r7/7R", 4);
    const TChessboard before = *tp;
    EXPECT_FALSE(tp->AreAllBlackRepliesMatedQuickly());
    EXPECT_FALSE(tp->AreOtherBlackRepliesMated(nullptr)) << "no piece is exempt without a move";
    const TChessMove rookMove{Sq("a2"), Sq("a3"), 0, 0};
    EXPECT_TRUE(tp->AreOtherBlackRepliesMated(&rookMove));
    // A move whose from-square holds no black piece names its to-square.
    const TChessMove arriving{Sq("a1"), Sq("a2"), 0, 0};
    EXPECT_TRUE(tp->AreOtherBlackRepliesMated(&arriving));
    const TChessMove kingMove{Sq("a8"), Sq("b8"), 0, 0};
    EXPECT_FALSE(tp->AreOtherBlackRepliesMated(&kingMove));
    EXPECT_TRUE(SameBytes(before, *tp));
    // Captures of the exempt piece are tested: with a white rook on b2 to
    // take, Rxb2 is no quiet move and escapes.
    TestPosition capture("k7/8/1K6/8/8/8/rR6/7R", 4);
    EXPECT_FALSE(capture->AreOtherBlackRepliesMated(&rookMove));
}

TEST(BlackReplyVerdicts, OtherRepliesMatedSkipsHarmlessPawnSteps) {
    // The black king has no move; e5-e4 is Black's only reply and shuts the
    // long diagonal against Bg2#. The step lands in front of the e2 pawn: it
    // needs no test unless the pawn then threatens a white officer, at once
    // or after a further step.
    const struct {
        const char* fen;
        bool othersMated;
    } cases[] = {
        {"k7/3N4/1K6/4p3/8/8/4P3/5B2", true},
        // After e4-e3 the pawn would attack the f2 knight.
        {"k7/3N4/1K6/4p3/8/8/4PN2/5B2", false},
        // e4 attacks the d3 knight at once.
        {"k7/3N4/1K6/4p3/8/3N4/4P3/5B2", false},
        // No white piece below the pawn on its file: the step is tested.
        {"k7/3N4/1K6/4p3/8/8/8/5B2", false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 2);
        EXPECT_EQ(tp->AreOtherBlackRepliesMated(nullptr), c.othersMated) << c.fen;
        EXPECT_FALSE(tp->AreAllBlackRepliesMatedQuickly()) << c.fen;
    }
}

TEST(BlackReplyVerdicts, OtherRepliesMatedExemptsTheSeaSnakePiece) {
    // Under the sea snake the pendulum piece's quiet moves are exempt, found
    // on the first pendulum square, else on the second; the move argument
    // is then not read.
    const struct {
        const char* first;
        const char* second;
        bool othersMated;
    } cases[] = {
        {"a2", "a3", true},
        {"b3", "a2", true},
        {"h5", "h6", false},
    };
    const TChessMove kingMove{Sq("a8"), Sq("b8"), 0, 0};
    for (const auto& c : cases) {
        TestPosition tp("k7/8/1K6/8/8/8/r7/7R", 4);
        TSeaSnakeParameters& record = tp.m_pContext->m_seaSnakeParams;
        record = TSeaSnakeParameters::Fresh();
        record.m_nPendulumSquare2 = Sq(c.first);
        record.m_nPendulumSquare1 = Sq(c.second);
        record.m_nPendulumPieceCode = BR;
        tp->m_nSpecialHeuristics |= SH_SEASNAKE;
        EXPECT_EQ(tp->AreOtherBlackRepliesMated(&kingMove), c.othersMated) << c.first << c.second;
    }
    // No pattern recorded: nothing is exempt, whatever move is given.
    TestPosition none("k7/8/1K6/8/8/8/r7/7R", 4);
    none->m_nSpecialHeuristics |= SH_SEASNAKE;
    const TChessMove rookMove{Sq("a2"), Sq("a3"), 0, 0};
    EXPECT_FALSE(none->AreOtherBlackRepliesMated(&rookMove));
}

TEST(BlackReplyVerdicts, WhiteMoveForcingGivenReply) {
    // A mate in one at once answers true.
    TestPosition mateNow("k7/8/1K6/8/8/8/8/7R", 5);
    EXPECT_TRUE(mateNow->HasWhiteMoveForcingGivenReply(0xFFFF, nullptr, nullptr));
    // No mate in two, but Rxc7 takes the checking bishop and every reply
    // is then mated within two moves.
    TestPosition quiet("5R2/2b5/2R5/4K3/8/7k/8/8", 5);
    quiet.SetLastMove("b8", "c7");
    const TChessboard before = *quiet;
    EXPECT_FALSE(quiet->IsMateInTwo());
    EXPECT_TRUE(quiet->HasWhiteMoveForcingGivenReply(0xFFFF, nullptr, nullptr));
    EXPECT_TRUE(SameBytes(before, *quiet));
    // The same after a black move that took a piece: false.
    TestPosition afterCapture("5R2/2b5/2R5/4K3/8/7k/8/8", 5);
    afterCapture.SetLastMove("b8", "c7", WN);
    EXPECT_FALSE(afterCapture->HasWhiteMoveForcingGivenReply(0xFFFF, nullptr, nullptr));
}

// A white move after which every black reply but the given one loses at once
// forces that reply; with a list every such king move is collected. Each
// forcing move named here is checked by the naive solver: every other reply
// is mated within two moves.
TEST(BlackReplyVerdicts, WhiteMoveForcesTheGivenReplyOnly) {
    // Qh6+ leaves Kf7 the only defence (there is no mate in three); after
    // Kd6 only g6-g5 avoids a mate in one.
    constexpr const char* kQueenCheck = "7R/6k1/P7/8/r7/8/2K4Q/8";
    constexpr const char* kKingStep = "5k2/7Q/6p1/2K5/6P1/8/8/8";
    const struct {
        const char* fen;
        const char* reply; // nullptr: no reply is given
        bool list;
        bool forced;
        const char* forcing; // a white move that forces it
        const char* listed;  // the king destinations collected
    } cases[] = {
        {kQueenCheck, "g7f7", false, true, "h2h6", ""},
        {kQueenCheck, "g7f7", true, true, "h2h6", ""},
        {kQueenCheck, "g7g8", false, false, nullptr, ""},
        {kQueenCheck, nullptr, false, false, nullptr, ""},
        {kKingStep, "g6g5", true, true, "c5d6", "d6"},
        {kKingStep, nullptr, true, false, nullptr, ""},
        // Rd2 leaves Black no move at all: a stalemate forces nothing.
        {"8/8/1B1R4/1K6/8/8/8/7k", nullptr, false, false, nullptr, ""},
    };
    brute_force::Solver solver;
    EXPECT_FALSE(brute_force::MatesWithin(kQueenCheck, 3));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + (c.reply ? c.reply : "-"));
        TestPosition tp(c.fen, 5);
        const TChessboard before = *tp;
        const uint16_t reply = c.reply ? uint16_t((Sq(c.reply) << 8) | Sq(c.reply + 2)) : uint16_t(0xFFFF);
        TSquareList list{};
        EXPECT_EQ(tp->HasWhiteMoveForcingGivenReply(reply, c.list ? &list : nullptr, nullptr), c.forced);
        EXPECT_TRUE(SameBytes(before, *tp));
        std::string listed;
        for (uint8_t i = 0; i < list.m_nCount; ++i) listed += (i ? " " : "") + SquareName(list.m_aSquares[i]);
        EXPECT_EQ(listed, c.listed);
        if (!c.forcing) continue;
        const brute_force::Position start = brute_force::ParsePlacement(c.fen);
        bool found = false;
        for (const brute_force::Move& w : brute_force::LegalMoves(start)) {
            if (brute_force::MoveText(w) != c.forcing) continue;
            found = true;
            const brute_force::Position after = brute_force::MakeMove(start, w);
            for (const brute_force::Move& r : brute_force::LegalMoves(after))
                if (brute_force::MoveText(r) != c.reply) {
                    EXPECT_TRUE(solver.WhiteMates(brute_force::MakeMove(after, r), 2))
                        << brute_force::MoveText(r);
                }
        }
        EXPECT_TRUE(found);
    }
}

} // namespace
