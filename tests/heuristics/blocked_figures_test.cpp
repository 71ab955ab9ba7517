// Held and boxed-in pieces. Every case also checks that the position is left
// byte for byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(BlockedFigures, Table) {
    auto own = [](const char* s) { return [s](TChessboard& b) { return int(b.IsWhitePieceBlockedByOwnPieces(Sq(s))); }; };
    auto ownOrKing = [](const char* s) {
        return [s](TChessboard& b) { return int(b.IsWhitePieceBlockedByOwnPiecesOrKing(Sq(s))); };
    };
    auto backed = [](const char* s) {
        return [s](TChessboard& b) { return int(b.IsSquareBackedByBlackOfficer(int8_t(s[0] - 'a'), int8_t(s[1] - '1'))); };
    };
    auto stopping = [](TChessboard& b) { return int(b.IsWhiteOfficerStoppingGuardedBlackPawn()); };
    const struct {
        const char* label;
        const char* fen;
        std::function<int(TChessboard&)> call;
        int expected;
    } cases[] = {
        {"rook in the corner behind own pieces", "k7/8/8/8/8/8/P7/RN5K", own("a1"), 1},
        {"the king does not block", "k7/8/8/8/8/8/P7/RK6", own("a1"), 0},
        {"unless it counts", "k7/8/8/8/8/8/P7/RK6", ownOrKing("a1"), 1},
        {"knight boxed in by own pieces", "k7/8/8/8/8/1P6/2P5/N6K", own("a1"), 1},
        {"knight with a free jump", "k7/8/8/8/8/1P6/8/N6K", own("a1"), 0},
        {"bishop: the corner square would be taken", "8/8/8/7K/8/N1P5/kB6/2B5", own("b2"), 1},
        {"bishop: the corner square is guarded", "8/8/8/7K/8/NNP5/kB6/2B5", own("b2"), 0},
        {"pawns and kings need no test", "k7/8/8/8/8/8/P7/7K", own("a2"), 1},
        {"only the black king attacks", "8/8/8/8/8/8/3k4/K7", backed("d1"), 0},
        {"a pawn backed by a knight", "k7/8/2n5/8/3p4/8/8/K7", backed("e3"), 1},
        {"a lone pawn", "k7/8/8/8/3p4/8/8/K7", backed("e3"), 0},
        {"guarded pawn stopped by a knight", "8/8/8/k7/8/2p5/1p6/1N5K", stopping, 1},
        {"the guard is pinned off its capture", "8/8/8/k7/8/2p5/1p6/1N2B2K", stopping, 0},
        {"the king in front is no officer", "8/8/8/k7/8/2p5/1p6/1K6", stopping, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 2);
        const TChessboard before = *p;
        EXPECT_EQ(c.call(*p), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

} // namespace
