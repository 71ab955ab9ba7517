// Mates by chains of safe checks, the reply classification against a mate in
// one and the single reply against a quick mate, on hand-made positions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

struct Row {
    const char* name;
    const char* fen;
    int plies; // odd: White to move
    std::function<int(TChessboard&)> call;
    int expected;
};

int Sacrifice(TChessboard& b) { return b.HasCheckingSacrificeNextToBlackKing(); }
std::function<int(TChessboard&)> OnlyReplyChain(uint16_t depth) {
    return [depth](TChessboard& b) { return int(b.HasForcedMateBySafeChecks(depth)); };
}
std::function<int(TChessboard&)> EveryReplyChain(uint16_t depth) {
    return [depth](TChessboard& b) { return int(b.HasWhiteMateBySafeChecksWithin(depth)); };
}
int Classify(TChessboard& b) {
    TChessMove escape{};
    return b.ClassifyBlackRepliesAgainstMateInOne(&escape);
}
int QuickVerdict(TChessboard& b) {
    TChessMove out{};
    return b.FindOnlyBlackDefence<1>(&out);
}
int SacrificeVerdict(TChessboard& b) {
    TChessMove out{};
    return b.FindOnlyBlackDefence<2>(&out);
}
int DeepVerdict(TChessboard& b) {
    TChessMove out{};
    return b.FindOnlyBlackDefenceDeep(&out);
}
int OnlyReplyAgainstQuickMate(TChessboard& b) {
    TChessMove out{};
    return b.FindOnlyBlackReplyAgainstQuickMate(&out);
}

void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.fen);
        TestPosition tp(row.fen, row.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(row.call(*tp), row.expected);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

// Rook a1 mates on a8 at once (Kg6 covers g7, h7 and the rook g8).
constexpr const char* kRookMate = "7k/8/6K1/8/8/8/8/R7";
// Qg8+ Rxg8 Nf7#: a mate in two whose first check Black can take.
constexpr const char* kSmothered = "5r1k/6pp/7N/8/2Q5/8/8/6K1";
// Nf7# unmasks the rook a8: tried although the rook f2 attacks f7, as
// nothing but the king could take the rook.
constexpr const char* kDiscovered = "R2N3k/6pp/8/8/8/8/5r2/K7";
// Black to move: Nc4 alone escapes the quick tests, but after it a chain of
// safe checks mates within seven plies.
constexpr const char* kKnightCover = "8/8/1K6/3Q4/k6R/n7/8/8";
// Black to move: two replies escape the quick tests; the checking sacrifice
// refutes every one but Kg6.
constexpr const char* kSacrificeLeavesOne = "2K5/8/4pk2/8/5R2/3N4/8/3Q4";

TEST(MateBySafeChecks, Chains) {
    RunRows({
        {"one ply: the top level gives up at once", kRookMate, 1, Sacrifice, 0},
        {"one ply: the deeper levels still see the mate in one", kRookMate, 1, OnlyReplyChain(7), 1},
        {"one ply: the every-reply chain still sees the mate in one", kRookMate, 1, EveryReplyChain(7), 1},
        {"three plies: the mating check leaves no reply", kRookMate, 3, Sacrifice, 1},
        {"depth 1 caps a longer stock of plies", kSmothered, 7, OnlyReplyChain(1), 0},
        {"the queen check Black can take is skipped", kSmothered, 3, Sacrifice, 0},
        {"the same for the deeper levels", kSmothered, 3, OnlyReplyChain(3), 0},
        {"the same for the every-reply chain", kSmothered, 3, EveryReplyChain(3), 0},
        {"a discovered check whose mover Black attacks is tried", kDiscovered, 3, Sacrifice, 1},
        {"and mates at once", kDiscovered, 1, OnlyReplyChain(1), 1},
    });
    // The skipped line is a real mate in two: the searches only err towards "no".
    EXPECT_TRUE(brute_force::MatesWithin(kSmothered, 2));
}

TEST(MateBySafeChecks, ReplyVerdicts) {
    RunRows({
        {"stalemated Black: 0", "k7/2K5/1P6/8/8/8/8/8", 2, Classify, 0},
        {"mated Black: 2", "R5k1/5ppp/8/8/8/8/8/6K1", 2, Classify, 2},
        {"one reply escapes the quick tests", kKnightCover, 8, QuickVerdict, 1},
        {"the checking sacrifice refutes it", kKnightCover, 8, SacrificeVerdict, 2},
        {"so does the deep form", kKnightCover, 8, DeepVerdict, 2},
        {"no single reply against the quick mate", kKnightCover, 8, OnlyReplyAgainstQuickMate, 0},
        {"two replies escape the quick tests", kSacrificeLeavesOne, 8, QuickVerdict, 0},
        {"the sacrifice leaves one", kSacrificeLeavesOne, 8, SacrificeVerdict, 1},
        {"the single reply against the quick mate", kSacrificeLeavesOne, 8, OnlyReplyAgainstQuickMate, 1},
    });
    TestPosition tp(kSacrificeLeavesOne, 8);
    TChessMove only{};
    ASSERT_TRUE(tp->FindOnlyBlackReplyAgainstQuickMate(&only));
    EXPECT_EQ(MoveText(only), "f6g6");
    // Every other reply is mated within the four moves left.
    brute_force::Position start = brute_force::ParsePlacement(kSacrificeLeavesOne);
    start.whiteToMove = false;
    brute_force::Solver solver;
    for (const brute_force::Move& m : brute_force::LegalMoves(start)) {
        if (brute_force::MoveText(m) == "f6g6") continue;
        EXPECT_TRUE(solver.WhiteMates(brute_force::MakeMove(start, m), 4)) << brute_force::MoveText(m);
    }
}

TEST(MateBySafeChecks, SacrificeAfterTheOnlyQuickEscape) {
    TestPosition tp(kKnightCover, 8);
    TChessboard* after = tp.Play(*tp, Mv("a3", "c4"));
    ASSERT_NE(after, nullptr);
    const TChessboard before = *after;
    EXPECT_TRUE(after->HasCheckingSacrificeNextToBlackKing());
    EXPECT_TRUE(after->HasForcedMateBySafeChecks(7));
    EXPECT_TRUE(SameBytes(before, *after));
    brute_force::Position p = brute_force::ParsePlacement(kKnightCover);
    p.whiteToMove = false;
    brute_force::Solver solver;
    for (const brute_force::Move& m : brute_force::LegalMoves(p)) {
        if (brute_force::MoveText(m) != "a3c4") continue;
        EXPECT_TRUE(solver.WhiteMates(brute_force::MakeMove(p, m), 4)); // the claim is a real mate
        EXPECT_FALSE(solver.WhiteMates(brute_force::MakeMove(p, m), 2)); // beyond the quick tests
    }
}

} // namespace

// The board after a white move, as the unmasked-checker test sees it: the
// castling rook moves too, an en passant capture empties the taken pawn's
// square, a promoted piece keeps White's colour; the position is restored.
TEST(MateBySafeChecks, BlackAttacksAfterAWhiteMove) {
    struct Case {
        const char* name;
        const char* fen;
        TChessMove move;
        int file, rank;
        bool attacked;
    };
    const Case cases[] = {
        {"the rook leaving e4 opens the file", "k3r3/8/8/8/4R3/8/8/7K", {28, 27, 0, 0}, 4, 0, true},
        {"long castling puts the rook on d1 across the h1 rook's rank", "1k6/8/8/8/8/8/8/R3K2r", {4, 2, 0, 0}, 2, 0,
         false},
        {"en passant removes the d5 pawn from the a5 rook's rank", "k7/8/8/r2pP3/8/8/8/7K", {36, 43, 0, 0}, 7, 4, true},
        {"a knight promoted on g8 is White's and guards nothing for Black", "k7/6P1/8/8/8/8/8/7K",
         {54, 62, PK_KNIGHT, 0}, 4, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.fen);
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->IsSquareAttackedByBlackExceptKingAfterMove(int8_t(c.file), int8_t(c.rank), c.move), c.attacked);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}
