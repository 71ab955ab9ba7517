// Random legal positions (fixed seed): the static pawn races and the count of
// unwatched officers with a safe move leave the 144-byte position as they found
// it; leaving officers out as watched never raises the count.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

TEST(PawnRaceAndWatchedOfficers, RandomLegalPositions) {
    std::mt19937 rng(20261218);
    int tried = 0;
    // Stops at the first failing round, so the trace names one position rather than a flood of
    // them.
    for (int round = 0; round < 600 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 11);
        const bool whiteToMove = round % 3 != 0;
        // A position whose side not to move stands in check cannot arise in play, so it is
        // dropped.
        if (oracle::InCheck(board, !whiteToMove)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        std::unique_ptr<TestPosition> tp;
        try {
            // An odd ply count means White is to move. The draw gives 1 to 9, and setting the low
            // bit makes it odd for White: 4 becomes 5.
            tp = std::make_unique<TestPosition>(fen, int(1 + rng() % 9) | (whiteToMove ? 1 : 0));
        } catch (...) {
            continue;
        }
        // Black's rounds keep the number as drawn, so the five odd values out of nine are thrown
        // away here.
        if (!whiteToMove && ((*tp)->m_shPliesLeft & 1)) continue;
        ++tried;
        TChessboard& b = **tp;
        // 255 lies outside squares 0 to 63, so no entry names an officer and the first count
        // starts from an empty list.
        std::memset(b.m_aWatchedFigures, 255, sizeof(b.m_aWatchedFigures));
        const TChessboard before = b;
        (void)b.CanPassedWhitePawnPromoteInTime();
        uint8_t flag = 0;
        (void)b.HasPromotableWhitePawn(&flag);
        for (int s = 0; s < 64; ++s)
            if (b.m_aSquares[s] == WP) (void)b.IsRunningWhitePawn(int8_t(FileOf(s)), int8_t(RankOf(s)));
        const uint8_t all = b.CountUnwatchedBlackOfficersWithSafeMove();
        ASSERT_TRUE(SameBytes(before, b));

        // Watch every black officer: with the rule on none is counted.
        uint8_t n = 0;
        for (int s = 0; s < 64 && n < 8; ++s)
            if (IsBlackPiece(b.m_aSquares[s]) && b.m_aSquares[s] != BK && b.m_aSquares[s] != BP)
                b.m_aWatchedFigures[n++] = uint8_t(s);
        b.m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        // The list and the rule bit have just changed the board, so the second comparison needs a
        // new reference copy.
        const TChessboard watched = b;
        const uint8_t left = b.CountUnwatchedBlackOfficersWithSafeMove();
        ASSERT_TRUE(SameBytes(watched, b));
        EXPECT_LE(left, all);
        const int blackOfficers = b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] +
                                  b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
        // The loop above stores at most eight squares. With nine officers one stays unwatched and
        // may still be counted, so zero is required only when the list could take them all.
        if (n < 8 || blackOfficers <= 8) {
            EXPECT_EQ(left, 0);
        }
    }
    // Rounds are skipped for several reasons; this floor keeps the test from passing with hardly
    // any position examined.
    EXPECT_GT(tried, 250);
}

} // namespace
