// Random low-material positions (fixed seed): the decisive-move tests, the
// black defence tests and the white-king square tests leave the position
// byte for byte as they found it; a decisive move that rests on mate tests
// alone is a real mate of the plies left, and every king move it lists is
// the first move of such a mate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "heuristics/king_placement.h"
#include "heuristics/tracked_piece.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// A packed move holds its from-square in the low byte and its to-square in the next, so 0xFFFF
// reads as 255 to 255, which matches no square from 0 to 63.
constexpr uint32_t kNoLastMove = 0xFFFF; // no reply is a take-back of it

bool Unchanged(const TChessboard& before, const TChessboard& after) {
    // Raw bytes are compared, so a counter or cached square that is not put back fails the test
    // just as a misplaced piece does.
    return std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after),
                       sizeof(TChessboard)) == 0;
}

bool HasKey(const std::string& fen, int moves, const std::string& key) {
    // Keys are the origin and target squares run together, such as "d6c6"; the caller must build
    // its key in the same form.
    const auto keys = brute_force::FindKeys(fen, moves);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TTrackedPieceRecord NoTrackedPiece() {
    TTrackedPieceRecord r{};
    // The first square is signed and uses -1 for none, which callers test with >= 0; the unsigned
    // squares use kNoSquare. The braces also zero the piece code.
    r.m_nFirstSquare = -1;
    r.m_nSecondSquare = r.m_nKingTarget = r.m_nRouteStep = kNoSquare;
    return r;
}

// Black to move loses: every legal reply is met by a mate within `moves`
// white moves (stalemate is no loss).
bool BlackLoses(const std::string& fen, int moves) {
    brute_force::Position p = brute_force::ParsePlacement(fen);
    // The strings passed in hold only the piece placement, so the side to move has to be set by
    // hand.
    p.whiteToMove = false;
    brute_force::Solver solver;
    // The solver's count is one above the white moves allowed: four plies arrive as moves = 2 and
    // are passed on as 3.
    return solver.BlackLoses(p, moves + 1);
}

// K must be known at compile time, so a loop cannot pick the member; the test spells out four
// calls and loops over the stored results.
template <int K> bool Decisive(TChessboard& b, TSquareList* pList, const TTrackedPieceRecord& r) {
    return b.HasWhiteDecisiveMove<K>(kNoLastMove, pList, &r);
}

TEST(KingPlacementProperty, DecisiveMovesAreRealMatesAndPositionsUnchanged) {
    std::mt19937 rng(20261218);
    const TTrackedPieceRecord none = NoTrackedPiece();
    int tried = 0, decisive = 0, listed = 0;
    // Mates in three with a quiet second move, which the nine-ply mate test
    // in front of the ladder misses: only the move phase lists king moves.
    const char* const kQuietMatesInThree[] = {"1k6/8/3K4/8/8/8/8/7R", "6k1/8/4K3/8/8/8/8/R7",
                                              "7R/8/8/8/8/3K4/8/1k6", "R7/8/8/8/8/4K3/8/6k1"};
    // The first four rounds take the fixed positions, the other 260 random ones. HasFailure ends
    // the run at the first position that fails, which keeps the report to one case.
    for (int round = 0; round < 260 + int(std::size(kQuietMatesInThree)) && !HasFailure(); ++round) {
        std::string fen;
        if (round < int(std::size(kQuietMatesInThree))) {
            fen = kQuietMatesInThree[round];
        } else {
            const oracle::Board board = oracle::RandomBoard(rng, 1 + round % 4);
            // White is to move in this test, so a black king already in check would make the
            // position illegal. The round is used up, not repeated.
            if (oracle::InCheck(board, false)) continue;
            fen = oracle::ToFen(board);
        }
        SCOPED_TRACE(fen);
        // Odd ply counts put White on move: 3 plies are a mate in (3 + 1) / 2 = 2 moves, 5 plies a
        // mate in 3.
        for (int plies : {3, 5}) {
            std::unique_ptr<TestPosition> tp;
            try {
                tp = std::make_unique<TestPosition>(fen, plies);
            } catch (...) {
                // A position the constructor refuses is dropped altogether: break also skips the
                // remaining ply count, and tried is not raised.
                break;
            }
            ++tried;
            const int moves = (plies + 1) / 2;
            TChessboard& b = **tp;
            const TChessboard before = b;
            // Without black pawns no reply is judged by the king's square
            // test, so a decisive move rests on mate tests alone.
            const bool matesOnly = b.m_aPieceCounts[PC_BP] == 0;
            const bool results[4] = {Decisive<0>(b, nullptr, none), Decisive<1>(b, nullptr, none),
                                     Decisive<2>(b, nullptr, none), Decisive<3>(b, nullptr, none)};
            // One comparison covers all four calls. It has to be fatal, because every later check
            // reads the same live board.
            ASSERT_TRUE(Unchanged(before, b)) << "HasWhiteDecisiveMove";
            for (int k = 0; k < 4; ++k) {
                // Member 3 is held to a real mate even when Black has pawns; members 0 to 2 are
                // checked only without them.
                if (!results[k] || (k < 3 && !matesOnly)) continue;
                ++decisive;
                EXPECT_TRUE(brute_force::MatesWithin(fen, moves))
                    << "false mate of HasWhiteDecisiveMove<" << k << ">, plies " << plies;
            }
            TSquareList list{};
            const bool withList = Decisive<3>(b, &list, none);
            ASSERT_TRUE(Unchanged(before, b)) << "HasWhiteDecisiveMove with a list";
            // Asking for the list must not alter the verdict of the same member called without
            // one.
            EXPECT_EQ(withList, results[3]);
            for (int i = 0; i < list.m_nCount; ++i) {
                ++listed;
                // The board is unchanged here, so the king still stands on its origin square.
                // Listed moves are checked whatever the verdict and whether or not Black has
                // pawns.
                const std::string key =
                    SquareName(b.WhiteKingSquare()) + SquareName(list.m_aSquares[i]);
                EXPECT_TRUE(HasKey(fen, moves, key)) << "listed king move " << key;
            }
        }
    }
    // These floors keep the test from passing without having checked anything, for instance if
    // most positions were refused. At most 264 * 2 = 528 tries are possible.
    EXPECT_GT(tried, 200);
    EXPECT_GT(decisive, 10);
    EXPECT_GT(listed, 2);
    RecordProperty("decisive", decisive);
    RecordProperty("listed", listed);
}

TEST(KingPlacementProperty, BlackDefenceTestsAreSoundAndPositionsUnchanged) {
    std::mt19937 rng(4417);
    int tried = 0, lost = 0;
    for (int round = 0; round < 400 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 1 + round % 4);
        if (oracle::InCheck(board, true))
            continue; // White may not stand in check with Black to move
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        // Even ply counts put Black on move: 2 plies leave White one move to mate, 4 plies leave
        // two.
        for (int plies : {2, 4}) {
            std::unique_ptr<TestPosition> tp;
            try {
                tp = std::make_unique<TestPosition>(fen, plies);
            } catch (...) {
                break;
            }
            ++tried;
            TChessboard& b = **tp;
            const TChessboard before = b;
            const bool three = b.HasBlackDefenceAgainstMateInThree(kNoLastMove);
            ASSERT_TRUE(Unchanged(before, b)) << "HasBlackDefenceAgainstMateInThree";
            const bool two = b.HasBlackDefenceAgainstMateInTwo(kNoLastMove);
            ASSERT_TRUE(Unchanged(before, b)) << "HasBlackDefenceAgainstMateInTwo";
            // Against mate in one both tests ask the same.
            if (plies == 2) {
                EXPECT_EQ(three, two);
            }
            // The mate-in-two form is the stricter demand on White.
            if (!two) {
                // The implication runs one way: with no defence in the mate-in-two form there can
                // be none in the other, while three may be false with two still true.
                EXPECT_FALSE(three);
            }
            if (!three) {
                ++lost;
                // Only the verdict "no defence" is compared with the solver; a reported defence is
                // not.
                EXPECT_TRUE(BlackLoses(fen, plies / 2)) << "no defence found, plies " << plies;
            }
        }
    }
    EXPECT_GT(tried, 300);
    EXPECT_GT(lost, 5);
    RecordProperty("lost", lost);
}

TEST(KingPlacementProperty, SquareTestsAndPinTestLeavePositionUnchanged) {
    std::mt19937 rng(99);
    const TTrackedPieceRecord none = NoTrackedPiece();
    // Boards and squares draw from the same generator, so an added or removed draw changes every
    // later position.
    std::uniform_int_distribution<int> anySquare(0, 63);
    int tried = 0, accepted = 0;
    for (int round = 0; round < 120 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 1 + round % 4);
        if (oracle::InCheck(board, true)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        for (int plies : {2, 3, 4}) {
            std::unique_ptr<TestPosition> tp;
            try {
                tp = std::make_unique<TestPosition>(fen, plies);
            } catch (...) {
                break;
            }
            ++tried;
            TChessboard& b = **tp;
            TTrackedPieceRecord tracked = none;
            for (int s = 0; s < 64; ++s)
                if ((b.m_aSquares[s] & 0x1F) >= 4 && IsBlackPiece(b.m_aSquares[s])) {
                    tracked.m_nFirstSquare = int8_t(s);
                    tracked.m_nSecondSquare = uint8_t(anySquare(rng));
                    tracked.m_nPieceCode = b.m_aSquares[s];
                    break;
                }
            const TChessboard before = b;
            for (int i = 0; i < 6; ++i) {
                // The first pass uses the king's own square, the other five random ones that may
                // be occupied. Odd passes use the tracked record, even ones the empty record.
                const int s = i == 0 ? b.WhiteKingSquare() : anySquare(rng);
                const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
                const TTrackedPieceRecord& rec = (i & 1) ? tracked : none;
                TSquareList list{};
                uint8_t out = 0;
                // The four calls vary which of the list and the out pointer is null. Their
                // verdicts are only summed, never judged.
                accepted += TestWhiteKingSquare<0>(b, f, r, rec, &list, &out);
                accepted += TestWhiteKingSquare<1>(b, f, r, rec, nullptr, &out);
                accepted += TestWhiteKingSquare<2>(b, f, r, rec, &list, nullptr);
                accepted += TestWhiteKingSquare<3>(b, f, r, rec, nullptr, &out);
                ASSERT_TRUE(Unchanged(before, b)) << "TestWhiteKingSquare on " << SquareName(s);
                (void)EvaluateWhiteKingPlacement<4>(b, f, r, rec, &list);
                (void)EvaluateWhiteKingPlacement<3>(b, f, r, rec, nullptr);
                ASSERT_TRUE(Unchanged(before, b))
                    << "EvaluateWhiteKingPlacement on " << SquareName(s);
                (void)(b.CanBlackPawnCaptureFromSquare(uint8_t(s)) +
                       b.IsBlackKingCagedByWhitePawns());
            }
            // The first square must be checked before the cast below, which would turn -1 into
            // 255.
            if (plies == 4 && tracked.m_nFirstSquare >= 0) {
                (void)b.FindWhiteKingTargetSquare(uint8_t(tracked.m_nFirstSquare),
                                                  tracked.m_nSecondSquare, tracked);
                ASSERT_TRUE(Unchanged(before, b)) << "FindWhiteKingTargetSquare";
                TKingMoveListMap kingMoves;
                TTrackedPieceRecord record = tracked;
                // The random target goes into a copy, so tracked itself keeps no king target.
                record.m_nKingTarget = uint8_t(anySquare(rng));
                (void)BuildSquareResultMap<1>(b, record, kingMoves);
                ASSERT_TRUE(Unchanged(before, b)) << "BuildSquareResultMap";
                for (const auto& [square, list] : kingMoves) {
                    for (int j = 0; j < list.m_nCount; ++j)
                        EXPECT_EQ(KingDistance(square, list.m_aSquares[j]), 1)
                            << "a listed king step";
                }
            }
            // Only black moves are generated below, so the 3-ply case ends here.
            if (b.IsWhiteToMove()) continue;
            TChessMove moves[kMaxMoves];
            int count = 0;
            for (int s = 0; s < 64; ++s)
                if (IsBlackPiece(b.m_aSquares[s]))
                    count += b.GenerateBlackPieceMoves(uint8_t(s), moves + count);
            // Each generator call appended behind the moves already stored; after this filter only
            // the first n entries count.
            const uint8_t n = b.RemoveIllegalBlackMoves(moves, uint8_t(count));
            for (uint8_t i = 0; i < n; ++i) (void)b.DoesMoveLeaveWhitePiecePinned(moves[i]);
            ASSERT_TRUE(Unchanged(before, b)) << "DoesMoveLeaveWhitePiecePinned";
        }
    }
    EXPECT_GT(tried, 150);
    // The sum is recorded for information and has no floor, so a change in it does not fail the
    // test.
    RecordProperty("accepted", accepted);
}

} // namespace
