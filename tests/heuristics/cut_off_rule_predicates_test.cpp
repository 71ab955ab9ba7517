// The small questions of single cut-off rules: each row is a position, a
// call and the answer; every call leaves the position byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "search/search_context.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

// Puts small yes-or-no and counting questions to a chessboard on fixed positions and compares the
// answers with worked-out ones. Many tests fill a table of Row entries and hand it to RunRows,
// which sets up a fresh position for each row, calls the question through its lambda as an int and
// checks the board against a copy taken before. Tests that need a recorded last move, a planted
// mate or changed search settings loop over tables of their own in the same way. The plies left
// also tell whose turn it is: an odd number is White's, an even one Black's.
struct Row {
    const char* name;
    const char* fen;
    int plies;
    std::function<int(TestPosition&)> call;
    int expected;
};

// EXPECT does not stop the loop, so one failing row still lets the later rows run. The copy is
// taken before the call, so a question that tries moves on the board and does not fully undo them
// fails here even when its answer is right.
void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        TestPosition p(row.fen, row.plies);
        const TChessboard before = *p;
        EXPECT_EQ(row.call(p), row.expected) << row.name;
        EXPECT_TRUE(SameBoard(before, *p)) << row.name;
    }
}

// Two limits and the mate itself are told apart. Seven men with three plies left give true; one
// more pawn makes eight and gives false, and so does one ply left. The last row has just six men,
// so it fails on the chess: without the pawn on g7 the king answers Rxd8+ with Kg7.
TEST(CutOffRulePredicates, RecaptureIntoAKnownWin) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        bool expected;
    } rows[] = {
        {"Rxd8 mates, seven men", "3r3k/6pp/8/8/8/8/P7/3R2K1", 3, true},
        {"eight men: not tried", "3r3k/6pp/8/8/8/8/PP6/3R2K1", 3, false},
        {"one ply left", "3r3k/6pp/8/8/8/8/P7/3R2K1", 1, false},
        {"the recapture does not mate", "3r3k/7p/8/8/8/8/P7/3R2K1", 3, false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, row.plies);
        // The FEN already has the black rook on d8. This records that it came from d5, which makes
        // it the reply White may recapture.
        p.SetLastMove("d5", "d8");
        const TChessboard before = *p;
        EXPECT_EQ(p->CanWhiteRecaptureIntoRegisterWin(), row.expected) << row.name;
        EXPECT_TRUE(SameBoard(before, *p)) << row.name;
    }
}

// The answer is a class and not a plain move count. One pawn move gives 1 and exactly two give 2,
// while checkmate also gives 1 and stalemate 0. A king move beside the pawn move gives 0, and so
// do the two moves of the knight on a8 (b6 and c7), although two pawn moves would count. The king
// on h8 is shut in by the white king on f7, which covers g7 and g8, and the pawn on g6, which
// covers h7.
TEST(CutOffRulePredicates, FewBlackReplies) {
    auto classify = [](TestPosition& p) { return int(p->ClassifyFewBlackReplies()); };
    RunRows({
        {"two pawn moves, king shut in", "7k/5K2/p5P1/1p6/8/8/8/8", 2, classify, 2},
        {"one pawn move", "7k/5K2/p5P1/8/8/8/8/8", 2, classify, 1},
        {"stalemate", "7k/5K2/6P1/8/8/8/8/8", 2, classify, 0},
        {"checkmate", "R6k/5K2/6P1/8/8/8/8/8", 2, classify, 1},
        {"a third move", "7k/5K2/p5P1/1p6/2p5/8/8/8", 2, classify, 0},
        {"one pawn move and a king move", "7k/5K2/p7/8/8/8/8/8", 2, classify, 0},
        {"two moves of a knight", "n6k/5K2/6P1/8/8/8/8/8", 2, classify, 0},
    });
}

// Stalemate is treated differently in the two branches: after a pass it gives 1, after a recapture
// 0. In the recapture rows Nxg1 removes the rook and a6-a5 is the one move left, so the answer is
// 1. In the evasion row the rook on f1 checks the king on f7; king moves would free Black's king,
// but one good evasion, Nxf1, is enough.
TEST(CutOffRulePredicates, WhiteLeavesBlackShortOfMoves) {
    // White to move after a black reply. A reply that took a white rook is
    // answered by the recapture; a check by the evasions; otherwise White
    // passes and Black's own moves are counted.
    const struct {
        const char* name;
        const char* fen;
        const char* from; // the reply, or null for none
        const char* to;
        uint8_t captured;
        int expected;
    } rows[] = {
        {"pass: Black stalemated", "7k/5K2/6P1/8/8/8/8/8", nullptr, nullptr, 0, 1},
        {"pass: one pawn move", "7k/5K2/p5P1/8/8/8/8/8", nullptr, nullptr, 0, 1},
        {"pass: two pawn moves, king shut in", "7k/5K2/p5P1/1p6/8/8/8/8", nullptr, nullptr, 0, 2},
        {"pass: a free king", "8/8/8/3k4/8/8/8/K7", nullptr, nullptr, 0, 0},
        {"recapture leaves one pawn move", "7k/5K2/p5P1/8/8/8/4N3/6r1", "g2", "g1", WR, 1},
        {"recapture stalemates: no count", "7k/5K2/6P1/8/8/8/4N3/6r1", "g2", "g1", WR, 0},
        {"no recapture", "7k/5K2/6P1/8/8/8/8/6r1", "g2", "g1", WR, 0},
        {"the evasion Nxf1 leaves one pawn move", "7k/5K2/p5P1/8/8/4N3/8/5r2", "a1", "f1", 0, 1},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        // Rows without a reply keep the position as TestPosition built it, which sends the
        // question down the branch where White passes.
        if (row.from) p.SetLastMove(row.from, row.to, row.captured);
        const TChessboard before = *p;
        EXPECT_EQ(int(p->CanWhiteLeaveBlackShortOfMoves()), row.expected) << row.name;
        EXPECT_TRUE(SameBoard(before, *p)) << row.name;
    }
}

// The king counts as an officer here: in the third row it alone makes the answer 1. With three
// plies left it is White's turn, so Black's moves can be looked at after a pass.
TEST(CutOffRulePredicates, BlackOfficerWithALegalMove) {
    auto officer = [](TestPosition& p) { return int(p->HasBlackOfficerLegalMove()); };
    RunRows({
        {"only a pawn can move after the pass", "7k/5K2/p5P1/8/8/8/8/8", 3, officer, 0},
        {"a knight can move", "7k/5K2/p5P1/8/8/8/8/n7", 3, officer, 1},
        {"the king can move", "7k/8/p7/8/8/8/8/K7", 3, officer, 1},
        {"Black to move: no pass", "7k/5K2/p5P1/8/8/8/8/8", 2, officer, 0},
    });
}

// The pawn's distance is set against White's moves left, which are (plies + 1) / 2. Five plies
// give three moves, enough for e5-e6-e7-e8 but not for a pawn on e4, which needs four and so seven
// plies. A queen alone beside the pawn is not enough, while queen and rook are, and a black pawn
// rules the answer out even when the distance fits.
TEST(CutOffRulePredicates, PawnAgainstBareKing) {
    auto promote = [](TestPosition& p) { return int(p->CanWhitePawnPromoteAgainstBareKing()); };
    RunRows({
        {"fifth rank, three moves left", "k7/8/8/4P3/8/8/8/KQR5", 5, promote, 1},
        {"fourth rank, three moves left", "k7/8/8/8/4P3/8/8/KQR5", 5, promote, 0},
        {"fourth rank, four moves left", "k7/8/8/8/4P3/8/8/KQR5", 7, promote, 1},
        {"one officer only", "k7/8/8/4P3/8/8/8/KQ6", 5, promote, 0},
        {"Black has a pawn", "k7/p7/8/4P3/8/8/8/KQR5", 5, promote, 0},
    });
}

// Attackers are weighed against what White can remove. The rook on c1 can take the one on c8, but
// with a second rook behind it on b8 the square stays attacked and the answer is 0. The knight on
// f6 is left out when the rook on a6 pins it along the sixth rank to the king on h6.
TEST(CutOffRulePredicates, PromotionSquareSafety) {
    // The argument is a file counted from 0, so 4 asks about e8. The rooks on the eighth rank and
    // the knight on f6 all bear on that square.
    auto safe = [](TestPosition& p) { return int(p->IsPromotionSquareSafe(4)); };
    RunRows({
        {"no attacker", "8/8/7k/8/8/8/8/K7", 3, safe, 1},
        {"a rook White cannot take", "2r5/8/7k/8/8/8/8/K7", 3, safe, 0},
        {"a rook White can take", "2r5/8/7k/8/8/8/8/K1R5", 3, safe, 1},
        {"a rook behind a rook counts twice", "1rr5/8/7k/8/8/8/8/K1R5", 3, safe, 0},
        {"a pinned attacker is left out", "8/8/R4n1k/8/8/8/8/K7", 3, safe, 1},
        {"the same knight unpinned", "8/8/5n1k/8/8/8/8/K7", 3, safe, 0},
    });
}

// In the first row the rooks cover f8 and the whole seventh rank, yet h8 counts as a flight
// because the king on g8 itself blocks the line to it. Guards are counted per officer and square:
// the rook on a7 covers g7 and h7, the bishop on f6 covers g7 again, which makes 3. With a black
// pawn on g7 the rook's line ends there and 1 remains.
TEST(CutOffRulePredicates, BlackKingFlightsAndGuards) {
    auto flights = [](TestPosition& p) { return int(p->CountBlackKingFlightsUpToTwo()); };
    auto guards = [](TestPosition& p) { return int(p->CountBlackOfficerGuardsAroundKing()); };
    RunRows({
        {"the square behind the king counts", "R5k1/R7/8/8/8/8/8/K7", 3, flights, 1},
        {"counting stops at two", "8/8/8/4k3/8/8/8/K7", 3, flights, 2},
        {"no flight", "7k/5K2/6P1/8/8/8/8/8", 3, flights, 0},
        {"rook and bishop guards", "7k/r7/5b2/8/8/8/8/K7", 3, guards, 3},
        {"pawns are not counted", "7k/r5p1/8/8/8/8/8/K7", 3, guards, 1},
    });
}

// Four plies mean Black replies and White then has two moves. After a6-a5 White mates with Rb8, so
// no reply defeats White; in the second row Rxh1 leaves White a bare king. With no reply at all
// the answer is 0, even though Black is stalemated.
TEST(CutOffRulePredicates, BlackReplyDefeatingWhite) {
    auto defeats = [](TestPosition& p) { return int(p->HasBlackReplyDefeatingWhite()); };
    RunRows({
        {"every reply is mated at once", "7k/5K2/p5P1/8/8/8/8/1R6", 4, defeats, 0},
        {"a reply White cannot win after", "7k/8/8/8/8/8/K7/6rR", 4, defeats, 1},
        {"no reply at all", "7k/5K2/6P1/8/8/8/8/1R6", 4, defeats, 0},
    });
}

} // namespace

namespace {

// 1.Ra8+ Ng8 2.Rxg8#: one check, one interposition, mate.
const char* const kCheckThenMate = "7k/6pp/7n/3B4/8/8/R7/2K5";

// The mating line takes three plies: check, interposition, mate. Bound 3 therefore finds it and
// bound 1 does not. The plies left limit the search as well, since bound 7 with one ply left still
// gives 0.
TEST(CheckSequences, MateByChecksWithOneEscape) {
    // The inner lambda copies bound because it is stored in the row and called after this outer
    // call has returned; a reference would dangle by then.
    auto full = [](uint16_t bound) {
        return [bound](TestPosition& p) { return int(p->IsMateByChecksWithSingleEscape(bound)); };
    };
    auto simple = [](uint16_t bound) {
        return [bound](TestPosition& p) { return int(p->IsMateByChecksWithSingleEscapeSimple(bound)); };
    };
    RunRows({
        {"two checks needed, bound 3", kCheckThenMate, 5, full(3), 1},
        {"bound 1: mate in one only", kCheckThenMate, 5, full(1), 0},
        {"one ply left", kCheckThenMate, 1, full(7), 0},
        {"simple form", kCheckThenMate, 5, simple(5), 1},
        {"simple form, bound 1", kCheckThenMate, 5, simple(1), 0},
        {"no check at all", "7k/8/8/8/8/8/8/K7", 5, full(5), 0},
    });
}

// A check counts when Black cannot take the checking piece. With the king on f5, e2-e4+ is backed
// by the pawn on d3, but a black pawn on d4 takes en passant, so the count is 0. Moved to c4 that
// pawn cannot reach e4 and the count is 1. Without the pawn on d3 the king simply takes on e4.
TEST(CheckSequences, SafeChecks) {
    auto collect = [](TestPosition& p) {
        TChessMove out[2];
        return int(p->CollectSafeWhiteChecksUpToTwo(out));
    };
    RunRows({
        {"the check can be taken en passant", "8/8/8/5k2/3p4/3P4/4P3/4K3", 3, collect, 0},
        {"the same check, no pawn beside", "8/8/8/5k2/2p5/3P4/4P3/4K3", 3, collect, 1},
        {"the king takes the unguarded checker", "8/8/8/5k2/8/8/4P3/4K3", 3, collect, 0},
        {"counting stops at two", "7k/8/8/8/8/8/8/KQR5", 3, collect, 2},
    });
    // Each check collected is a legal check.
    TestPosition p("7k/8/8/8/8/8/8/KQR5", 3);
    // Two entries are enough because collecting stops at two, and the assertion below makes sure
    // both were filled before they are played.
    TChessMove out[2];
    ASSERT_EQ(p->CollectSafeWhiteChecksUpToTwo(out), 2);
    for (const TChessMove& m : out) {
        const TChessboard* child = p.Play(*p, m);
        ASSERT_NE(child, nullptr) << MoveText(m);
        // After the move this field holds the square of the piece checking the black king, or
        // kNoSquare if there is none.
        EXPECT_NE(child->m_nBlackChecker, kNoSquare) << MoveText(m);
    }
}

TEST(CheckSequences, SingleSafeCheckAndInterpositions) {
    auto single = [](TestPosition& p) {
        TChessMove out{};
        // The target square stands for the move found. Squares start at 0, so -1 cannot be
        // mistaken for one.
        return p->FindSingleSafeCheckWithOneDefence(&out) ? int(out.m_nTo) : -1;
    };
    RunRows({
        // Ra8+ is the only safe check; the king has no flight and the knight
        // is the one defence.
        {"one defence", kCheckThenMate, 5, single, Sq("a8")},
        // A black rook adds a second interposition.
        {"two defences", "7k/6pp/7n/1r1B4/8/8/R7/2K5", 5, single, -1},
    });
    // Counts black moves onto the squares strictly between a and b. Promotions count one by one,
    // so the pawn on b2 gives four on b1. In the last row the knight on c3 reaches b1 and d1 and
    // the bishop on e3 reaches c1 and g1, again four.
    auto between = [](const char* a, const char* b) {
        return [a, b](TestPosition& p) {
            TChessMove out[32];
            return int(p->ListBlackInterpositions(Sq(a), Sq(b), out));
        };
    };
    RunRows({
        {"adjacent squares", "k7/8/8/8/8/K7/1p6/7R", 3, between("a1", "b1"), 0},
        {"a pawn promoting in between", "k7/8/8/8/8/K7/1p6/7R", 3, between("h1", "a1"), 4},
        {"a knight and a bishop", "k7/8/8/8/8/2n1b2K/8/7R", 3, between("h1", "a1"), 4},
    });
}

// With one ply left no reply to a check can be played: the check would
// survive every reply unseen, so none is reported.
TEST(CheckSequences, CheckForcingLastMoveBackNeedsTwoPlies) {
    // Kg8 uses up one ply, so the question is put with one and with three plies left. The first
    // tests the limit on plies, the second an answer that fails on the chess.
    for (const int plies : {2, 4}) {
        TestPosition q("7k/8/8/8/8/8/8/R3K3", plies);
        TChessboard* p = q.Play(*q, Mv("h8", "g8"));
        ASSERT_NE(p, nullptr);
        const TChessboard before = *p;
        TChessMove out{};
        // Ra8+ is answered by the king's step aside, which neither goes back
        // nor ends on h8.
        EXPECT_FALSE(p->FindCheckForcingLastMoveBack(&out)) << plies - 1 << " plies";
        EXPECT_TRUE(SameBoard(before, *p));
    }
}

} // namespace

// A stored mate is not enough by itself. With 11 plies at the root the register is used, with 9 it
// is not; with one ply left it is used just inside a deepening. After e7-e5 a white pawn on f5
// could take en passant and the stored mate is refused, while a pawn on h5 has no such capture and
// the mate counts.
TEST(CutOffRulePredicates, KnownMateInTemporaryRegister) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        int pliesAtRoot;
        bool stored;         // a mate for the position is in the register
        const char* from;    // Black's last move, or null for none
        const char* to;
        bool deepening;      // inside a quicker-mate deepening that added moves
        bool expected;
    } rows[] = {
        {"stored mate", "7k/8/6K1/8/8/8/8/R7", 5, 11, true, nullptr, nullptr, false, true},
        {"nothing stored", "7k/8/6K1/8/8/8/8/R7", 5, 11, false, nullptr, nullptr, false, false},
        {"a short problem never asks", "7k/8/6K1/8/8/8/8/R7", 5, 9, true, nullptr, nullptr, false, false},
        {"one ply left outside a deepening", "7k/8/6K1/8/8/8/8/R7", 1, 11, true, nullptr, nullptr, false, false},
        {"one ply left inside a deepening", "7k/8/6K1/8/8/8/8/R7", 1, 11, true, nullptr, nullptr, true, true},
        {"en passant open after the double step", "7k/8/8/4pP2/8/6K1/8/R7", 5, 11, true, "e7", "e5", false, false},
        {"double step with no pawn beside it", "7k/8/8/4p2P/8/6K1/8/R7", 5, 11, true, "e7", "e5", false, true},
    };
    for (const auto& row : rows) {
        RegisteredPosition p(row.fen, row.plies, row.pliesAtRoot);
        if (row.from) p.SetLastMove(row.from, row.to);
        if (row.stored) p.Plant(uint16_t(row.plies), true);
        // Both fields are set, since the row describes a deepening that is running and has also
        // added moves.
        if (row.deepening) {
            p.m_pContext->m_nDeepeningNesting = 1;
            p.m_pContext->m_shDeepeningExtraMoves = 1;
        }
        const TChessboard before = *p;
        EXPECT_EQ(p->IsKnownMateInTemporaryRegister(), row.expected) << row.name;
        EXPECT_TRUE(SameBoard(before, *p)) << row.name;
    }
}

// Moves are counted as with the bare king. From a4 the pawn needs four, which seven plies allow
// and five do not. In the fifth row Bxd3 comes first, making five moves, and nine plies just cover
// them. A knight on h1 is out of reach of both bishops, so the nine plies do not help.
TEST(CutOffRulePredicates, WhiteStillPromotesOrWins) {
    const auto promotes = [](TestPosition& p) { return int(p->CanWhiteStillPromoteOrWin()); };
    RunRows({
        {"no white pawn", "7k/8/8/8/8/8/8/KBB5", 9, promotes, 0},
        {"a single officer", "7k/8/8/8/P7/8/8/KB6", 9, promotes, 0},
        {"bare king, the pawn queens in time", "7k/8/8/8/P7/8/8/KBB5", 7, promotes, 1},
        {"bare king, one move short", "7k/8/8/8/P7/8/8/KBB5", 5, promotes, 0},
        {"White takes the last black man, then queens", "7k/8/8/8/P7/3n4/8/KBB5", 9, promotes, 1},
        {"the last black man cannot be taken", "7k/8/8/8/P7/8/8/KBB4n", 9, promotes, 0},
        {"two black men", "7k/8/8/8/P7/3n4/7p/KBB5", 9, promotes, 0},
    });
}

// The settings must come back on both ways out, after a mate was found and after none was, so the
// two rows differ in nothing but the rook.
TEST(CutOffRulePredicates, EdgeRelaxedMateSearchRestoresTheSettings) {
    const struct {
        const char* name;
        const char* fen;
        int expected;
    } rows[] = {
        {"Ra8 mates the king on the edge", "7k/8/6K1/8/8/8/8/R7", 1},
        {"no mate for a lone king", "7k/8/6K1/8/8/8/8/8", 0},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        TSearchContext& ctx = *p.m_pContext;
        ctx.m_bEdgeIncludesInnerCorners = 0;
        ctx.m_bStrictKingOnEdge = 1;
        ctx.m_bDontLetKingMoveExceptions = 1;
        ctx.m_nEdgeRelaxCaptureCount = 2;
        ctx.m_bEdgeRelaxOnAdvancedPawn = 1;
        (*p).m_shStateFlags |= STF_KING_EDGE_BROKEN;
        // The copy is taken after the flag above is set, and the comparison covers the whole board
        // object. A search that clears STF_KING_EDGE_BROKEN and leaves it cleared would fail.
        const TChessboard before = *p;
        EXPECT_EQ(p->FindMateIterativeEdgeRelaxed<9>(), row.expected) << row.name;
        EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof before)) << row.name;
        EXPECT_EQ(ctx.m_bEdgeIncludesInnerCorners, 0) << row.name;
        EXPECT_EQ(ctx.m_bStrictKingOnEdge, 1) << row.name;
        EXPECT_EQ(ctx.m_bDontLetKingMoveExceptions, 1) << row.name;
        EXPECT_EQ(ctx.m_nEdgeRelaxCaptureCount, 2) << row.name;
        EXPECT_EQ(ctx.m_bEdgeRelaxOnAdvancedPawn, 1) << row.name;
    }
}
