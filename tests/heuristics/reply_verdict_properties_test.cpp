// Properties of the black-reply verdicts, the forcing-move test and the
// stop lists over random legal positions (fixed seed): each leaves the 144
// bytes of its position as it found them, and every "mated" answer is a
// real mate by the naive solver.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/brute_force_oracle.h"
#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

template <typename F>
auto Unchanged(TChessboard& b, const char* name, F f) {
    const TChessboard before = b;
    auto result = f();
    EXPECT_TRUE(SameBytes(before, b)) << name;
    return result;
}

// A random placement with the side not to move out of check; null when the
// set-up refuses it.
std::unique_ptr<TestPosition> RandomPosition(std::mt19937& rng, int men, bool whiteToMove, int plies, std::string& fen) {
    const oracle::Board board = oracle::RandomBoard(rng, men);
    if (oracle::InCheck(board, !whiteToMove)) return nullptr;
    fen = oracle::ToFen(board);
    try {
        return std::make_unique<TestPosition>(fen, plies);
    } catch (...) {
        return nullptr;
    }
}

// Every legal black reply in the position is mated within `moves` moves.
bool EveryReplyMated(brute_force::Solver& solver, const std::string& fen, int moves) {
    brute_force::Position start = brute_force::ParsePlacement(fen);
    start.whiteToMove = false;
    for (const brute_force::Move& m : brute_force::LegalMoves(start))
        if (!solver.WhiteMates(brute_force::MakeMove(start, m), moves)) return false;
    return true;
}

TEST(ReplyVerdictProperties, BlackToMoveVerdictsClaimRealMates) {
    std::mt19937 rng(18011);
    int positions = 0, claims = 0, deepClaims = 0;
    brute_force::Solver solver;
    for (int round = 0; round < 2000 && !HasFailure(); ++round) {
        std::string fen;
        const int men = 1 + round % 5;
        // Eight plies let the deep form ask its four-move mate; keep those
        // to the smaller boards for the naive solver's sake.
        const bool deep = men <= 2 && round % 5 == 0;
        auto tp = RandomPosition(rng, men, false, deep ? 8 : 4, fen);
        if (!tp) continue;
        SCOPED_TRACE(fen);
        ++positions;
        TChessboard& b = **tp;
        TChessMove only{};
        const uint8_t quick = Unchanged(b, "FindOnlyBlackDefence", [&] { return b.FindOnlyBlackDefence(&only); });
        const uint8_t second = Unchanged(b, "FindOnlyBlackDefence<2>", [&] { return b.FindOnlyBlackDefence<2>(&only); });
        const uint8_t deepVerdict =
            Unchanged(b, "FindOnlyBlackDefenceDeep", [&] { return b.FindOnlyBlackDefenceDeep(&only); });
        const bool others = Unchanged(b, "AreOtherBlackRepliesMated", [&] { return b.AreOtherBlackRepliesMated(nullptr); });
        EXPECT_EQ(quick, second);
        // The deeper test refutes more replies: one escape found by it is
        // one of the quick form's escapes or there were none left there.
        if (quick == 2) {
            EXPECT_EQ(deepVerdict, 2);
        }
        if (others) {
            ++claims;
            EXPECT_TRUE(EveryReplyMated(solver, fen, 2)) << "other replies mated";
        }
        if (deepVerdict == 2 && quick != 2) {
            ++deepClaims;
            EXPECT_TRUE(EveryReplyMated(solver, fen, 4)) << "deep verdict";
        }
        // An exempt piece only makes the test easier to pass.
        for (int s = 0; s < 64; ++s) {
            if (!IsBlackPiece(b.m_aSquares[s]) || b.m_aSquares[s] == BK) continue;
            const TChessMove exempt{uint8_t(s), uint8_t(s), 0, 0};
            const bool withExempt =
                Unchanged(b, "AreOtherBlackRepliesMated exempt", [&] { return b.AreOtherBlackRepliesMated(&exempt); });
            if (others) {
                EXPECT_TRUE(withExempt);
            }
            break;
        }
    }
    EXPECT_GT(positions, 1000);
    EXPECT_GT(claims, 20);
    EXPECT_GT(deepClaims, 2);
}

// With no reply given (0xFFFF) a forcing move must leave every reply mated:
// the verdict is then a mate in three.
TEST(ReplyVerdictProperties, ForcingMoveTestClaimsRealMates) {
    std::mt19937 rng(18012);
    int positions = 0, claims = 0;
    brute_force::Solver solver;
    for (int round = 0; round < 1500 && !HasFailure(); ++round) {
        std::string fen;
        auto tp = RandomPosition(rng, 1 + round % 5, true, 5, fen);
        if (!tp) continue;
        SCOPED_TRACE(fen);
        ++positions;
        TChessboard& b = **tp;
        const bool forced = Unchanged(b, "HasWhiteMoveForcingGivenReply",
                                      [&] { return b.HasWhiteMoveForcingGivenReply(0xFFFF, nullptr, nullptr); });
        if (forced) {
            ++claims;
            EXPECT_TRUE(solver.WhiteMates(brute_force::ParsePlacement(fen), 3));
        }
    }
    EXPECT_GT(positions, 700);
    EXPECT_GT(claims, 10);
}

// Each quiet threat move gives no check, is listed once, and after it and a
// black pass White really mates within two moves.
TEST(ReplyVerdictProperties, QuietThreatMovesThreatenRealMates) {
    std::mt19937 rng(18014);
    int threats = 0;
    brute_force::Solver solver;
    for (int round = 0; round < 1200 && !HasFailure(); ++round) {
        std::string fen;
        auto tp = RandomPosition(rng, 1 + round % 5, true, 5, fen);
        if (!tp) continue;
        SCOPED_TRACE(fen);
        TChessboard& b = **tp;
        if (b.m_nWhiteChecker != kNoSquare) continue;
        TChessMove moves[kMaxMoves];
        uint8_t n = 0;
        for (int s = 0; s < 64; ++s) {
            if (!IsWhitePiece(b.m_aSquares[s])) continue;
            const uint8_t before = n;
            n = Unchanged(b, "AppendQuietWhiteThreatMoves",
                          [&] { return b.AppendQuietWhiteThreatMoves(uint8_t(s), n, moves); });
            EXPECT_EQ(Unchanged(b, "AppendQuietWhiteThreatMoves again",
                                [&] { return b.AppendQuietWhiteThreatMoves(uint8_t(s), n, moves); }),
                      n);
            EXPECT_GE(n, before);
        }
        const brute_force::Position start = brute_force::ParsePlacement(fen);
        for (int i = 0; i < n; ++i) {
            ++threats;
            brute_force::Position after =
                brute_force::MakeMove(start, {moves[i].m_nFrom, moves[i].m_nTo, moves[i].PromotionKind()});
            EXPECT_FALSE(brute_force::InCheck(after, false)) << MoveText(moves[i]);
            after.whiteToMove = true; // Black passes
            after.epTarget = kNoSquare;
            EXPECT_TRUE(solver.WhiteMates(after, 2)) << MoveText(moves[i]);
        }
    }
    EXPECT_GT(threats, 20);
}

// The stop lists for each black pawn on its 2nd rank: only legal moves
// (castling aside), sorted by mark, no mark 1 outside careful mode.
TEST(ReplyVerdictProperties, StopListsListLegalMovesInOrder) {
    std::mt19937 rng(18013);
    int lists = 0;
    for (int round = 0; round < 4000 && !HasFailure(); ++round) {
        std::string fen;
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 8);
        if (oracle::InCheck(board, false)) continue;
        fen = oracle::ToFen(board);
        std::unique_ptr<TestPosition> tp;
        try {
            tp = std::make_unique<TestPosition>(fen, 15);
        } catch (...) {
            continue;
        }
        SCOPED_TRACE(fen);
        TChessboard& b = **tp;
        const std::vector<oracle::Move> legal = oracle::LegalMoves(board, true, -1);
        const bool careful = b.IsPromotionMaterialConditionMet();
        for (int s = 8; s < 16; ++s) {
            if (b.m_aSquares[s] != BP) continue;
            TChessMove moves[kMaxMoves];
            const int n = Unchanged(b, "ListWhiteMovesStoppingBlackMove", [&] {
                return b.ListWhiteMovesStoppingBlackMove(int8_t(FileOf(s)), 1, int8_t(FileOf(s)), 0, moves);
            });
            ++lists;
            for (int i = 0; i < n; ++i) {
                if (i > 0) {
                    EXPECT_LE(moves[i - 1].m_nScore, moves[i].m_nScore);
                }
                EXPECT_GE(moves[i].m_nScore, 0);
                EXPECT_LE(moves[i].m_nScore, 2);
                if (!careful) {
                    EXPECT_NE(moves[i].m_nScore, 1) << MoveText(moves[i]);
                }
                bool isLegal = false;
                for (const oracle::Move& m : legal) isLegal |= m.from == moves[i].m_nFrom && m.to == moves[i].m_nTo;
                EXPECT_TRUE(isLegal) << MoveText(moves[i]);
            }
        }
    }
    EXPECT_GT(lists, 200);
}

} // namespace
