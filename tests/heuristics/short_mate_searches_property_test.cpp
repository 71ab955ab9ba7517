// Random low-material positions (fixed seed): every short mate search of the
// narrow shapes, board measurement and piece test leaves the position byte
// for byte as it found it, and every mate a search reports is a real mate of
// the stated length whose first move is the reported one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "heuristics/tracked_piece.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Compares the raw bytes of the whole object, so a flag or counter that a search leaves changed
// shows up just like a misplaced piece.
bool Unchanged(const TChessboard& before, const TChessboard& after) {
    return std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after), sizeof(TChessboard)) == 0;
}

bool HasKey(const std::string& fen, int moves, const std::string& key) {
    const auto keys = brute_force::FindKeys(fen, moves);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(ShortMateSearchesProperty, MatesAreRealAndPositionsUnchanged) {
    std::mt19937 rng(20261218);
    int tried = 0, mates = 0, deeper = 0;
    // The loop ends after the first failing round, whose position the trace below adds to the
    // message.
    for (int round = 0; round < 700 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 1 + round % 4);
        if (oracle::InCheck(board, false)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        // Declared outside the try block because the position must outlive it. A board that the
        // constructor refuses by throwing is skipped and not counted in tried.
        std::unique_ptr<TestPosition> tp;
        try {
            tp = std::make_unique<TestPosition>(fen, 5);
        } catch (...) {
            continue;
        }
        ++tried;
        TChessboard& b = **tp;
        const TChessboard before = b;
        // moves is the length, in white moves, that the brute force solver is asked about. Five
        // plies hold three white moves and two replies, hence the 3 for
        // FindForcingMateInFiveAndStore.
        struct Search {
            const char* name;
            bool (TChessboard::*call)();
            int moves;
        } searches[] = {
            {"FindMateInTwoAndStore", &TChessboard::FindMateInTwoAndStore, 2},
            {"FindMateInThreeByChecksAndStore", &TChessboard::FindMateInThreeByChecksAndStore, 3},
            {"FindMateInThreeByForcingMovesAndStore", &TChessboard::FindMateInThreeByForcingMovesAndStore, 3},
            {"FindForcingMateInFiveAndStore", &TChessboard::FindForcingMateInFiveAndStore, 3},
        };
        for (const Search& s : searches) {
            // Cleared before each search, so that a move stored by the previous one cannot pass as
            // this one's answer.
            tp->m_pContext->m_foundMateMove = TChessMove{};
            const bool found = (b.*s.call)();
            // Checked before the result is looked at, because a search that finds nothing must
            // restore the board too.
            ASSERT_TRUE(Unchanged(before, b)) << s.name;
            if (!found) continue;
            ++mates;
            // Counts reports, not positions: one position can add to it once for each search that
            // finds its longer mate.
            if (!brute_force::MatesWithin(fen, 2)) ++deeper;
            const std::string key = MoveText(tp->m_pContext->m_foundMateMove);
            EXPECT_TRUE(HasKey(fen, s.moves, key)) << s.name << " reported " << key;
        }
        // The board measurements and piece tests leave the position as found.
        TSquareList list;
        (void)(b.CountWhitePawnsOnSeventhRank() + b.CountAdvancingWhitePawnsOnSeventhRank() +
               b.CountBlackPawnsNextToBlackKing() + b.CountWhitePawnsNearBlackKing() +
               b.CountBlackKingOuterRingSafeSquares() + b.CountBlackRooksGuardingWhiteKingZone() +
               b.CountBlackKingNeighboursOnWhiteRookLines() + b.IsBlackKingCagedByPawnsOrBishop() +
               b.HasCrushingDoubleCheck());
        // The answers are ignored here, as only the bytes of the board matter. This call must come
        // first because the next line reads the list it fills.
        b.ListWhiteNonPawnGuardsOfBlackKingZone(list);
        b.CanBlackTakeListedPiece(b.FindCapturableSoleGuardOfBlackKingZone(list));
        for (int s = 0; s < 64; ++s) {
            if (b.m_aSquares[s] == WP) (void)b.CanWhitePawnPromoteInTime(uint8_t(s));
            if (IsWhitePiece(b.m_aSquares[s])) (void)b.CanWhitePieceGiveCheck(uint8_t(s));
            if (b.m_aSquares[s] == BR || b.m_aSquares[s] == BQ) {
                TTrackedPieceRecord r{};
                r.m_nPieceCode = b.m_aSquares[s];
                r.m_nFirstSquare = int8_t(s);
                // s ^ 9 flips the lowest file bit and the lowest rank bit, which gives a diagonal
                // neighbour that stays within 0 to 63: e2 = 12 becomes 5 = f1.
                r.m_nSecondSquare = uint8_t(s ^ 9);
                (void)(b.FindTrackedPieceSquare(r) + b.DoesWhiteSliderAimThroughOnePiece(uint8_t(s)));
            }
        }
        ASSERT_TRUE(Unchanged(before, b)) << "board measurements";

        // Three plies are two white moves. The changed ply count no longer matches the first
        // snapshot, so a new one is taken for the comparison.
        b.m_shPliesLeft = 3;
        const TChessboard three = b;
        const bool byChecks = b.HasMateInTwoByChecks();
        ASSERT_TRUE(Unchanged(three, b)) << "HasMateInTwoByChecks";
        // This search reports no move, so the solver can confirm just that a mate within two moves
        // exists.
        if (byChecks) {
            ++mates;
            EXPECT_TRUE(brute_force::MatesWithin(fen, 2)) << "false mate of HasMateInTwoByChecks";
        }
    }
    // These floors keep the test from passing on nothing: more than 500 of the 700 rounds must
    // give a usable position, and enough of them a mate.
    EXPECT_GT(tried, 500);
    EXPECT_GT(mates, 20);
    EXPECT_GT(deeper, 3) << "too few mates beyond two moves to test the deeper searches";
    RecordProperty("mates", mates);
    RecordProperty("deeper", deeper);
}

} // namespace

namespace {

// Every checking move that the probe calls a mate in one or two is a key of
// a mate in two; with one ply it is a mate at once.
TEST(ShortMateSearchesProperty, ProbeOfOneOrTwoMovesIsSound) {
    std::mt19937 rng(7);
    int accepted = 0;
    for (int round = 0; round < 400 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 1 + round % 4);
        if (oracle::InCheck(board, false)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        // One ply leaves White a single move, three leave two. A refused position ends this inner
        // loop, so it is not tried again with three plies.
        for (int plies : {1, 3}) {
            std::unique_ptr<TestPosition> tp;
            try {
                tp = std::make_unique<TestPosition>(fen, plies);
            } catch (...) {
                break;
            }
            TChessboard& b = **tp;
            TChessMove checks[kMaxMoves];
            const uint8_t n = b.GenerateWhiteCheckingMoves(checks);
            // Taken after the move generation, so the comparison covers the probe alone.
            const TChessboard before = b;
            for (uint8_t i = 0; i < n; ++i) {
                const bool yes = b.DoesWhiteFlaggedMoveMateInOneOrTwo(checks[i].m_nFrom, checks[i].m_nTo,
                                                                       checks[i].m_nPromotion);
                ASSERT_TRUE(Unchanged(before, b));
                // A refusal is not compared with the solver: the test shows that accepted moves
                // mate, not that every mating move is accepted.
                if (!yes) continue;
                ++accepted;
                EXPECT_TRUE(HasKey(fen, plies == 1 ? 1 : 2, MoveText(checks[i]))) << MoveText(checks[i]);
            }
        }
    }
    EXPECT_GT(accepted, 10);
}

} // namespace
