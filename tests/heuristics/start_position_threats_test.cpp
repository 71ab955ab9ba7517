// The threat searches of the start-position analysis.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

struct Row {
    const char* fen;
    int plies;
    const char* call;
    std::function<int(TChessboard&)> run;
    int expected;
};

TEST(StartPositionThreats, Table) {
    const auto quiet = [](TChessboard& b) { return int(b.HasWhiteQuietMateThreat()); };
    const auto anyReply = [](TChessboard& b) { return int(b.HasWhiteMoveWithMateInOneAfterAnyReply()); };
    const auto officer = [](TChessboard& b) { return int(b.HasWhiteOfficerMoveWithOpenReplies()); };
    const Row rows[] = {
        // Ra8 mates, but a check never counts as a quiet threat; every quiet
        // move leaves g8 free.
        {"7k/6pp/8/8/8/8/8/R3K3", 3, "mating check only", quiet, 0},
        // Nd5-e7 takes g8 and threatens Ra8 mate.
        {"7k/6pp/8/3N4/8/8/8/R3K3", 3, "sealing knight", quiet, 1},
        // The same knight move is answered by a pawn that takes e7.
        {"5b1k/6pp/8/3N4/8/8/8/R3K3", 3, "destination guarded", quiet, 0},
        // A mating check: no evasion is accepted, so the move passes.
        {"7k/6pp/8/8/8/8/8/R3K3", 3, "mate at once", anyReply, 1},
        {"7k/6pp/8/8/8/8/8/R3K3", 1, "one ply left", anyReply, 0},
        {"7k/8/8/8/8/8/8/R3K3", 3, "bare king escapes", anyReply, 0},
        // Rxa5 opens Ra8 mate; the pawn may take back, but a piece that has
        // taken an officer is not asked about.
        {"7k/2pp2pp/1p6/n7/8/8/8/R3K3", 3, "quiet capture of a knight", anyReply, 1},
        // The rook's mate leaves Black no reply at all; king moves never count.
        {"7k/6pp/8/8/8/8/8/R3K3", 3, "officer mates", officer, 1},
        {"7k/6pp/8/8/8/8/8/4K3", 3, "no officer", officer, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " plies " + std::to_string(row.plies) + " " + row.call);
        TestPosition tp(row.fen, row.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(row.run(*tp), row.expected);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

// Under SH_FINDFORCEDMATE the reply test runs without it and puts both fields back.
TEST(StartPositionThreats, DecidedReplyRestoresHeuristics) {
    for (const char* fen : {"7k/6pp/8/8/8/8/8/R3K3", "7k/8/8/8/8/8/8/R3K3"}) {
        SCOPED_TRACE(fen);
        TestPosition tp(fen, 4);
        const bool plain = tp->HasBlackReplyDecidedAtOnce();
        EXPECT_EQ(plain, tp->HasBlackReplyDefeatingWhite());
        tp->m_nSpecialHeuristics |= SH_FINDFORCEDMATE;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasBlackReplyDecidedAtOnce(), plain);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

} // namespace
