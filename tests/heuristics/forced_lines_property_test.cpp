// Random legal low-material positions (fixed seed): the forced-line, pawn,
// pin, capture, material and square-control predicates leave the position as they found it,
// and every mate by safe checks or mate threat is a real mate of its length.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

void ExpectUnchanged(const TChessboard& before, const TChessboard& after, const char* what) {
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof(TChessboard))) << what;
}

// One snapshot serves all the calls, so once a predicate changes the board the later calls fail as
// well; the first failure names the one to look at.
void RunPredicates(TChessboard& b, std::mt19937& rng) {
    const TChessboard before = b;
// The text of the expression becomes the failure message, and do-while makes the macro one
// statement, so it can follow an if without braces.
#define CALL(expr)                                                                                                     \
    do {                                                                                                               \
        (void)(expr);                                                                                                  \
        ExpectUnchanged(before, b, #expr);                                                                             \
    } while (0)
    uint8_t out[2];
    CALL(b.GetBlackBestCaptureValue() + b.GetBlackPawnPromotionGain());
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aSquares[s];
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        if (code == WP && r < 7) CALL(b.CanBlackStopWhitePawn(f, r, uint8_t(rng() % 64)));
        // The outer parentheses keep the comma before 0 from splitting the macro argument.
        if (code == WP && r == 6) CALL((b.EvaluateWhitePromotionExchange(out, f, r, f, 7), 0));
        if (code == BP && r == 1) CALL((b.EvaluateBlackPromotionExchange(out, f, r, f, 0), 0));
        if (IsWhitePiece(code)) CALL(b.GetBlackPiecePinnedBy(s) + b.GetBlackPiecePinnedBy(s, true));
        if (code == BP) CALL(b.CountOtherMobileBlackPawns(s));
        if (code == BQ) CALL(b.CanBlackQueenGiveSafeCheck(s) + b.CanBlackQueenGiveCheck(s));
    }
    if (b.IsWhiteToMove()) {
        CALL(b.IsMateOrSafeQueenPromotion<1>());
        // The ply counts keep to the side to move, odd for White and even for Black, and stay
        // within the 3 to 5 plies the positions are set up with.
        CALL(b.CanWhiteWinMaterial(1, 3, 0) + b.CanWhiteWinMaterial(3, 3, 0));
        CALL(b.DoesBlackPawnThreatenWhiteOfficer());
        TChessMove moves[kMaxMoves];
        const int8_t file = int8_t(rng() % 8);
        CALL(b.GenerateWhiteMovesControllingPromotionSquare(file, moves) + b.CanWhiteControlPromotionSquareSafely(file));
    } else {
        CALL(b.CanWhiteWinMaterial(2, 3, 0));
        CALL(b.DoesWhiteThreatenMateInOne() + b.DoesWhiteThreatenMateInTwo());
    }
#undef CALL
}

TEST(ForcedLinesProperty, RandomLowMaterialPositions) {
    std::mt19937 rng(1912);
    int tried = 0, mates = 0, threats = 0;
    // Stops at the first bad position, whose diagram the trace then prints.
    for (int round = 0; round < 900 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 3 + round % 5);
        const bool whiteToMove = round % 4 != 0;
        // The side that has just moved cannot stand in check in a legal position.
        if (oracle::InCheck(board, !whiteToMove)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        std::unique_ptr<TestPosition> tp;
        const int plies = whiteToMove ? (round % 3 == 0 ? 5 : 3) : 4;
        try {
            tp = std::make_unique<TestPosition>(fen, plies);
        } catch (...) {
            continue; // a placement the set-up refuses
        }
        ++tried;
        RunPredicates(**tp, rng);
        if (!whiteToMove) {
            // A threat is a mate of its length with White to move on the same men.
            if ((*tp)->DoesWhiteThreatenMateInTwo()) {
                ++threats;
                EXPECT_TRUE(brute_force::MatesWithin(fen, 2)) << "false mate threat";
            }
            continue;
        }
        const TChessboard before = **tp;
        const bool mate = (*tp)->HasWhiteMateBySafeChecksWithin(uint16_t(plies));
        ExpectUnchanged(before, **tp, "HasWhiteMateBySafeChecksWithin");
        if (mate) {
            ++mates;
            // The solver counts White's moves, not plies: 5 plies are 3 moves and 3 plies are 2.
            // The check runs one way only: it rejects false mates, and a position where the search
            // finds none is not compared.
            EXPECT_TRUE(brute_force::MatesWithin(fen, (plies + 1) / 2)) << "false mate by safe checks in " << plies;
        }
    }
    // Guards against an empty run: if the filters above dropped nearly every position, or no mate
    // turned up, the checks would pass without testing much. The number of threats is only
    // recorded.
    EXPECT_GT(tried, 450);
    EXPECT_GT(mates, 0);
    RecordProperty("mates", mates);
    RecordProperty("threats", threats);
}

} // namespace
