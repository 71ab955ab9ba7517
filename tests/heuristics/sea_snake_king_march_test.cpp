// The king march's question whether the pendulum piece could turn round and
// check the white king.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "heuristics/sea_snake.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(CanPendulumPieceCheckWhiteKing, MeetingSquareMayHoldAWhitePieceButNoBlackOne) {
    struct Row {
        const char* fen;
        const char* piece;
        bool expected;
    } rows[] = {
        // Ra8 down the a-file to a1, then along the first rank to the king.
        {"r5k1/8/8/8/8/8/8/6K1", "a8", true},
        {"r5k1/8/8/8/8/8/8/N5K1", "a8", true},  // takes the knight on a1
        {"r5k1/8/8/8/8/8/8/n5K1", "a8", false}, // its own knight stands there
        {"r5k1/8/8/8/8/8/8/1N4K1", "a8", false}, // the way along the rank is shut
        // Bb8 via h2 (the route via a7 is shut by the knight on e3).
        {"1b5k/8/8/8/8/4N3/7P/6K1", "b8", true},
        {"1b5k/8/8/8/8/4N3/7n/6K1", "b8", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fen);
        TestPosition tp(row.fen, 21);
        EXPECT_EQ(tp->CanPendulumPieceCheckWhiteKing(Sq(row.piece)), row.expected);
    }
}

// Which ordering the march takes: whether Black covers pendulum square 1
// once the pendulum piece (when it stands elsewhere) is off the board.
// A black bishop swinging between g8 and f7, approached from e6.
void SetBishopPendulum(TSeaSnakeParameters& p) {
    p = TSeaSnakeParameters::Fresh();
    p.m_nPendulumSquare2 = Sq("g8");
    p.m_nPendulumSquare1 = Sq("f7");
    p.m_nApproachSquare = Sq("e6");
    p.m_nPendulumPieceCode = BB;
}

TEST(IsPendulumSquare1Unattacked, ThePendulumPieceIsLiftedUnlessOnSquare1) {
    struct Row {
        const char* what;
        const char* fen;
        bool expected;
    } rows[] = {
        {"the bishop on g8 alone covers f7", "6bk/8/8/8/8/8/8/K7", true},
        {"a rook covers f7 as well", "6bk/8/8/8/8/8/8/K4r2", false},
        {"the bishop stands on f7: the king beside it covers it", "4k3/5b2/8/8/8/8/8/K7", false},
        {"the bishop stands on f7, nothing else covers it", "7k/5b2/8/8/8/8/8/K7", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestPosition tp(row.fen, 21);
        TSeaSnakeParameters& p = tp.m_pContext->m_seaSnakeParams;
        SetBishopPendulum(p);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->IsPendulumSquare1Unattacked(), row.expected);
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(TChessboard)), 0);
    }
}

} // namespace

namespace {

std::string MoveKey(const TChessMove& m) {
    std::string k;
    k += char('a' + FileOf(m.m_nFrom));
    k += char('1' + RankOf(m.m_nFrom));
    k += char('a' + FileOf(m.m_nTo));
    k += char('1' + RankOf(m.m_nTo));
    return k;
}

// With the extra final moves the march offers the rook's move to the
// reported target square, but never with a rook that is pinned against its
// king, unless the move keeps to the pin line.
TEST(SeaSnakeKingMarch, RookTargetMoveOnlyForARookThatIsNotPinned) {
    struct Row {
        const char* what;
        const char* fen;
        bool listed;
    } rows[] = {
        {"free rook", "r6k/8/8/8/4R3/8/8/4K3", true},
        {"rook pinned on its file moves along it", "4r2k/8/8/8/4R3/8/8/4K3", true},
        {"rook pinned on a diagonal", "7k/1b6/8/8/4R3/8/6K1/8", false},
        {"a piece of its own shields the rook", "4r2k/8/8/8/4R3/8/4N3/4K3", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestPosition tp(row.fen, 21);
        TSeaSnakeParameters& p = tp.m_pContext->m_seaSnakeParams;
        SetBishopPendulum(p);
        p.m_nExtraFinalMoves = 1;
        p.m_nRookTargetSquare = Sq("e6");
        p.m_nRookTargetPieceCode = WR;
        TChessMove moves[kMaxMoves];
        TChessboard::TCandidateResult out{0, 0};
        tp->GenerateSeaSnakeKingMarch(out, moves, kNoSquare, nullptr, 0, nullptr, 0, nullptr, 0);
        bool listed = false;
        for (int i = 0; i < out.m_nCount; ++i) listed |= MoveKey(moves[i]) == "e4e6";
        std::string all;
        for (int i = 0; i < out.m_nCount; ++i) all += MoveKey(moves[i]) + " ";
        EXPECT_EQ(listed, row.listed) << all;
    }
}

} // namespace
