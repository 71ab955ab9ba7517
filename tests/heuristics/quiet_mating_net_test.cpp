// The mate tests and counts of the watched-figure rule: the chain of checks
// that may sacrifice, the quiet mating net, the forced black reply and the
// white attackers of the black king's neighbourhood.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

// Ra1-a8 mates at once.
constexpr const char* kRookMate = "7k/8/6K1/8/8/8/8/R7";
// Qxg8+ Rxg8 Nf7#: the first check is a capture Black can take back, and
// White keeps a second queen.
constexpr const char* kQueenSacrifice = "5rnk/6pp/7N/8/2Q5/8/8/Q3K3";
// Ra8 mates; Kf7 and Bd3 keep the black king in, whatever Black plays.
constexpr const char* kQuietNet = "7k/5Kpp/8/8/8/3B4/8/R7";
// Ra8 mates, but every quiet white move leaves the king g8.
constexpr const char* kOnlyCheckMates = "7k/6pp/8/8/8/8/8/R3K3";

TEST(CheckingSequenceToMate, FindsChecksAndSacrificesWithinSevenPlies) {
    struct Row {
        const char* fen;
        int plies;
        bool expected;
    } rows[] = {
        {kRookMate, 3, true},
        {kRookMate, 1, false}, // one ply: no room for a chain
        {kQueenSacrifice, 3, true},
        // With the a1 queen gone the capturing queen is White's last: no
        // sacrifice then.
        {"5rnk/6pp/7N/8/2Q5/8/8/4K3", 3, false},
        {"7k/6pp/8/8/8/8/8/4K3", 5, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " plies " + std::to_string(r.plies));
        TestPosition tp(r.fen, r.plies);
        const TChessboard before = *tp;
        const bool mate = tp->HasCheckingSequenceToMate();
        EXPECT_EQ(mate, r.expected);
        EXPECT_TRUE(SameBytes(before, *tp));
        if (mate) {
            EXPECT_TRUE(brute_force::MatesWithin(r.fen, (r.plies + 1) / 2));
        }
    }
    // The sacrifice is no safe check.
    TestPosition tp(kQueenSacrifice, 3);
    EXPECT_FALSE(tp->HasForcedMateBySafeChecks(7));
}

TEST(QuietMateThreatSequence, OnlyQuietMovesTighteningTheNetCount) {
    struct Row {
        const char* fen;
        int plies;
        bool expected;
    } rows[] = {
        {kQuietNet, 3, true},
        {kQuietNet, 1, false},
        {kOnlyCheckMates, 3, false}, // the mate is a check, never taken
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " plies " + std::to_string(r.plies));
        TestPosition tp(r.fen, r.plies);
        const TChessboard before = *tp;
        const bool net = tp->HasQuietMateThreatSequence();
        EXPECT_EQ(net, r.expected);
        EXPECT_TRUE(SameBytes(before, *tp));
        if (net) {
            EXPECT_TRUE(brute_force::MatesWithin(r.fen, (r.plies + 1) / 2));
        }
    }
    TestPosition mateInOne(kOnlyCheckMates, 3);
    EXPECT_TRUE(mateInOne->HasMateInOne());
}

// Black to move: king h8 shut in by the rook g1 and the pawn h6, pawns
// blocked, a bishop with quiet moves only.
constexpr const char* kShutIn = "1b5k/7p/7P/p7/P7/8/8/2K3R1";

TEST(BlackMoveForced, AlternativesAreFlightsPawnMovesAndCaptures) {
    struct Row {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
        const char* marked[2] = {}; // pawns given the set-up's blocked mark (not in the piece counts)
    } rows[] = {
        {"bishop with quiet moves only", kShutIn, "b8", "c7", true},
        {"a marked pawn does not push", "1b5k/7p/7P/8/P7/p7/8/2K3R1", "b8", "c7", true, {"a3"}},
        {"marked pawns only: one still takes", "1b5k/7p/7P/8/P7/p7/1N6/2K3R1", "b8", "c7", false, {"a3", "h7"}},
        {"a capture elsewhere", "1b5k/7p/7P/p3N3/P7/8/8/2K3R1", "b8", "c7", false},
        {"that capture is the reply", "1b5k/7p/7P/p3N3/P7/8/8/2K3R1", "b8", "e5", true},
        {"a rook takes a loose knight", "1b1r3k/7p/7P/p7/P2N4/8/8/2K3R1", "b8", "c7", false},
        {"a free flight", "1b5k/7p/7P/p7/P7/8/8/2K5", "b8", "c7", false},
        {"the king takes the flight", "1b5k/7p/7P/p7/P7/8/8/2K5", "h8", "g8", true},
        {"a pawn push", "1b5k/7p/7P/8/P7/p7/8/2K3R1", "b8", "c7", false},
        {"in check", "1b5k/7p/7P/p7/P2Q4/8/8/2K3R1", "b8", "c7", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.fen);
        TestPosition tp(r.fen, 2);
        for (const char* m : r.marked)
            if (m) {
                tp->m_aSquares[Sq(m)] = uint8_t(BP | MARK);
                --tp->m_aPieceCounts[PC_BP];
            }
        EXPECT_EQ(tp->IsBlackMoveForced(Mv(r.from, r.to)), r.expected);
    }
    // The pawn b4, its push blocked by the bishop b3, may take the pawn that
    // has just stepped a2-a4 en passant; after a3-a4 it may not.
    constexpr const char* kEnPassant = "1b5k/7p/7P/8/Pp6/1B6/8/2K3R1";
    const struct {
        const char* lastFrom;
        const char* replyFrom;
        const char* replyTo;
        bool expected;
    } passant[] = {
        {"a2", "b8", "c7", false},
        {"a2", "b4", "a3", true},
        {"a3", "b8", "c7", true},
    };
    for (const auto& r : passant) {
        SCOPED_TRACE(std::string(r.lastFrom) + "-a4, reply " + r.replyFrom + "-" + r.replyTo);
        TestPosition tp(kEnPassant, 2);
        tp.SetLastMove(r.lastFrom, "a4");
        EXPECT_EQ(tp->IsBlackMoveForced(Mv(r.replyFrom, r.replyTo)), r.expected);
    }
}

TEST(WhiteAttackersOfBlackKingNeighbours, DistinctUnpinnedPiecesWithoutTheKing) {
    // Rg1 hits g7 and g8 (counted once), Bd4 hits g7; the king f7 does not
    // count.
    TestPosition plain("7k/5K2/8/8/3B4/8/8/6R1", 3);
    EXPECT_EQ(plain->CountWhiteAttackersOfBlackKingNeighbours(), 2);
    // The knight e6 is pinned by the bishop f7 against its king c4.
    TestPosition pinned("7k/5b2/4N3/8/2KB4/8/8/6R1", 3);
    EXPECT_EQ(pinned->CountWhiteAttackersOfBlackKingNeighbours(), 2);
    TestPosition unpinned("7k/8/4N3/8/2KB4/8/8/6R1", 3);
    EXPECT_EQ(unpinned->CountWhiteAttackersOfBlackKingNeighbours(), 3);
}

} // namespace
