// Black, not in check, with exactly one legal move: the position is left as
// found, and the answer agrees with a full legal-move count.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "board/brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(SingleLegalMove, Table) {
    const struct {
        const char* label;
        const char* fen;
        bool expected;
        const char* lastFrom = nullptr; // White's last move, for en passant
        const char* lastTo = nullptr;
    } cases[] = {
        {"lone king with one safe flight", "k7/8/1K6/8/8/8/8/7R", true},
        {"lone king with two flights", "k7/8/2K5/8/8/8/8/8", false},
        {"stalemate", "k7/2Q5/1K6/8/8/8/8/8", false},
        {"pinned rook: only the capture along the file", "k7/r7/R1KB4/8/8/8/8/8", true},
        {"a pinned knight has no move", "k7/n7/R1KB4/8/8/8/8/8", false},
        // b4xc3 e.p. takes both pawns off the rank: Rh4 then checks, which no
        // pin test of b4 alone sees. Only b3 is left.
        {"en passant exposing the king on the rank", "8/8/1K6/8/kpP4R/7R/8/8", true, "c2", "c4"},
        {"the same en passant with the rank closed", "8/8/1K6/8/kpP3BR/7R/8/8", false, "c2", "c4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 4);
        if (c.lastFrom) p.SetLastMove(c.lastFrom, c.lastTo);
        const TChessboard before = *p;
        EXPECT_EQ(p->HasBlackExactlyOneLegalMove(), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

TEST(SingleLegalMove, AgreesWithTheLegalMoveCount) {
    std::mt19937 rng(1812);
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 1 + round % 4);
        if (oracle::InCheck(board, false) || oracle::InCheck(board, true)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        std::unique_ptr<TestPosition> tp;
        try {
            tp = std::make_unique<TestPosition>(fen, 4);
        } catch (...) {
            continue;
        }
        const TChessboard before = **tp;
        const bool one = (*tp)->HasBlackExactlyOneLegalMove();
        ASSERT_EQ(std::memcmp(&before, &**tp, sizeof(TChessboard)), 0);
        // Promotions count once per piece kind, as the generator lists them.
        size_t legal = 0;
        for (const oracle::Move& m : oracle::LegalMoves(board, false, -1)) {
            const bool promotes = board[m.from] == BP && RankOf(m.to) == 0;
            legal += promotes ? 4 : 1;
        }
        EXPECT_EQ(one, legal == 1);
    }
}

} // namespace
