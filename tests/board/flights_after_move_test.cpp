#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/attack_tables.h"
#include "board/chessboard.h"
#include "board/flights_after_move.h"
#include "brute_force_oracle.h"
#include "support/test_position.h"

using testing_support::SetUpWithAndWithoutTable;

namespace {

// The rules model: after the move, the lifted black king has a neighbour
// square free of black men that no white man attacks.
bool HasFlightAfter(const oracle::Board& before, const oracle::Move& move) {
    oracle::Board after = oracle::Apply(before, move);
    const int king = oracle::KingSquare(after, false);
    after[king] = 0;
    for (int s = 0; s < 64; ++s)
        if (KingDistance(s, king) == 1 && !oracle::IsBlack(after[s]) &&
            !oracle::IsAttackedBy(after, s, true))
            return true;
    return false;
}

} // namespace

TEST(FlightsAfterMove, AFlightSaidToSurviveIsAFlightAfterTheMove) {
    std::mt19937 rng(4242);
    int survived = 0, notSurvived = 0;
    for (int round = 0; round < 3000; ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 20);
        if (oracle::InCheck(board, false)) continue; // White to move
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        TChessboard listed, scanned;
        if (!SetUpWithAndWithoutTable(fen, listed, scanned)) continue;
        const uint64_t occupied = attack_tables::ReadOccupied(listed.m_aSquares);
        for (TChessboard* b : {&listed, &scanned}) {
            const TChessboard before = *b;
            king_flights::TFlights flights(*b);
            for (const oracle::Move& m : oracle::LegalMoves(board, true, -1)) {
                const uint8_t code = board[m.from];
                if (!flights.SurviveAnyMove(code, uint8_t(m.from), uint8_t(m.to), occupied)) {
                    ++notSurvived;
                    continue;
                }
                ++survived;
                ASSERT_TRUE(HasFlightAfter(board, m))
                    << oracle::SquareName(m.from) << oracle::SquareName(m.to);
            }
            // The lift for the read leaves the board as it was.
            ASSERT_EQ(std::memcmp(&before, b, sizeof before), 0);
        }
    }
    // Both answers come up often.
    EXPECT_GT(survived, 5000);
    EXPECT_GT(notSurvived, 1000);
}
