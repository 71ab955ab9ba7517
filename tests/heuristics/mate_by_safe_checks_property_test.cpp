// Random legal low-material positions (fixed seed): the mates by safe checks
// and the single reply against a quick mate leave the position as they found
// it, and every mate they claim is a real mate within the plies they had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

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
bool Unchanged(TChessboard& b, const char* name, F f) {
    const TChessboard before = b;
    const bool result = f();
    EXPECT_TRUE(SameBytes(before, b)) << name;
    return result;
}

// A random placement with a white heavy piece added (so that checks abound)
// and the side not to move out of check.
oracle::Board RandomAttackingBoard(std::mt19937& rng, int men) {
    oracle::Board board = oracle::RandomBoard(rng, men);
    const uint8_t heavy = rng() % 2 ? WQ : WR;
    for (int s = int(rng() % 64);; s = (s + 1) % 64)
        if (!board[s]) {
            board[s] = heavy;
            return board;
        }
}

std::unique_ptr<TestPosition> MakePosition(const oracle::Board& board, int plies) {
    try {
        return std::make_unique<TestPosition>(oracle::ToFen(board), plies);
    } catch (...) {
        return nullptr; // a placement the set-up refuses
    }
}

TEST(MateBySafeChecksProperty, WhiteToMoveClaimsAreRealMates) {
    std::mt19937 rng(12201);
    brute_force::Solver solver;
    int tried = 0, sacrifices = 0, forced = 0, everyReply = 0;
    for (int round = 0; round < 1500 && !HasFailure(); ++round) {
        const oracle::Board board = RandomAttackingBoard(rng, round % 4);
        if (oracle::InCheck(board, false)) continue;
        // Seven plies only on the smallest boards, for the naive solver's sake.
        const int plies = round % 4 == 0 ? 7 : (round % 2 ? 3 : 5);
        auto tp = MakePosition(board, plies);
        if (!tp) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen + " plies " + std::to_string(plies));
        ++tried;
        TChessboard& b = **tp;
        const brute_force::Position start = brute_force::ParsePlacement(fen);
        const bool sacrifice =
            Unchanged(b, "HasCheckingSacrificeNextToBlackKing", [&] { return b.HasCheckingSacrificeNextToBlackKing(); });
        const bool byOnlyReply =
            Unchanged(b, "HasForcedMateBySafeChecks", [&] { return b.HasForcedMateBySafeChecks(uint16_t(plies)); });
        const bool byEveryReply = Unchanged(b, "HasWhiteMateBySafeChecksWithin",
                                            [&] { return b.HasWhiteMateBySafeChecksWithin(uint16_t(plies)); });
        if (sacrifice) {
            ++sacrifices;
            EXPECT_TRUE(solver.WhiteMates(start, (std::min(plies, 7) + 1) / 2)) << "false checking sacrifice";
            // The top level is the deeper levels without their first test.
            EXPECT_TRUE(byOnlyReply);
        }
        if (byOnlyReply) {
            ++forced;
            EXPECT_TRUE(solver.WhiteMates(start, (plies + 1) / 2)) << "false mate by safe checks";
        }
        if (byEveryReply) {
            ++everyReply;
            EXPECT_TRUE(solver.WhiteMates(start, (plies + 1) / 2)) << "false mate by safe checks, every reply";
        }
    }
    EXPECT_GT(tried, 900);
    EXPECT_GT(sacrifices, 10);
    EXPECT_GE(forced, sacrifices);
    EXPECT_GT(everyReply, 10);
    RecordProperty("sacrifices", sacrifices);
    RecordProperty("everyReply", everyReply);
}

// Black to move: when one reply alone escapes, every other legal reply is
// mated within the plies left, and the escape is a legal reply.
TEST(MateBySafeChecksProperty, OnlyReplyAgainstQuickMateLeavesOneEscape) {
    std::mt19937 rng(12202);
    brute_force::Solver solver;
    int tried = 0, claims = 0, differs = 0;
    for (int round = 0; round < 1000 && !HasFailure(); ++round) {
        const oracle::Board board = RandomAttackingBoard(rng, 1 + (round / 2) % 4);
        if (oracle::InCheck(board, true)) continue;
        const int plies = round % 2 == 0 ? 8 : (round % 4 == 1 ? 6 : 4);
        auto tp = MakePosition(board, plies);
        if (!tp) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen + " plies " + std::to_string(plies));
        ++tried;
        TChessboard& b = **tp;
        brute_force::Position start = brute_force::ParsePlacement(fen);
        start.whiteToMove = false;
        // Verdict 1 (escape written) or 2: every other legal reply is mated,
        // and the escape is a legal reply.
        auto check = [&](const char* name, uint8_t verdict, const TChessMove& escape) {
            if (verdict == 0) return;
            ++claims;
            bool escapeIsLegal = verdict == 2;
            for (const brute_force::Move& m : brute_force::LegalMoves(start)) {
                if (verdict == 1 && m.from == escape.m_nFrom && m.to == escape.m_nTo &&
                    m.promotion == escape.PromotionKind()) {
                    escapeIsLegal = true;
                    continue;
                }
                EXPECT_TRUE(solver.WhiteMates(brute_force::MakeMove(start, m), plies / 2))
                    << name << ": reply " << brute_force::MoveText(m) << " is not mated";
            }
            EXPECT_TRUE(escapeIsLegal) << name << ": " << MoveText(escape);
        };
        TChessMove only{}, quickOut{}, sacrificeOut{}, deepOut{};
        const bool single = Unchanged(b, "FindOnlyBlackReplyAgainstQuickMate",
                                      [&] { return b.FindOnlyBlackReplyAgainstQuickMate(&only); });
        const uint8_t quick = b.FindOnlyBlackDefence<1>(&quickOut);
        uint8_t withSacrifice = 0, deep = 0;
        Unchanged(b, "FindOnlyBlackDefence<2>", [&] { return (withSacrifice = b.FindOnlyBlackDefence<2>(&sacrificeOut)); });
        // The four-move mate of the deep form is too slow for eight plies here.
        if (plies < 8)
            Unchanged(b, "FindOnlyBlackDefenceDeep", [&] { return (deep = b.FindOnlyBlackDefenceDeep(&deepOut)); });
        EXPECT_EQ(single, withSacrifice == 1);
        if (single) {
            EXPECT_EQ(MoveText(only), MoveText(sacrificeOut));
        }
        // The sacrifice and the four-move mate only refute more replies.
        if (quick == 2) {
            EXPECT_EQ(withSacrifice, 2);
        }
        if (withSacrifice == 2 && plies < 8) {
            EXPECT_EQ(deep, 2);
        }
        if (quick != withSacrifice) ++differs;
        check("FindOnlyBlackDefence<2>", withSacrifice, sacrificeOut);
        if (plies < 8 && deep != withSacrifice) check("FindOnlyBlackDefenceDeep", deep, deepOut);
    }
    EXPECT_GT(tried, 600);
    EXPECT_GT(claims, 20);
    EXPECT_GT(differs, 0);
    RecordProperty("claims", claims);
    RecordProperty("differs", differs);
}

} // namespace
