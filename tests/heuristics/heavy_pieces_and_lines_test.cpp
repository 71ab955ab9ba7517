// Heavy pieces against the black king, trapped queens and rooks, the set-up's
// pawn measures, the cut-off test's predicates, the node filter's line and
// race tests, and the legal white moves onto a square.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// One table-driven case. The result is an int whatever the tested method returns, so yes/no
// answers, counts and square numbers can share one table and one comparison.
struct Row {
    const char* label;
    const char* fen;
    // Also settles who is to move: the rows pass an odd count for White and an even one for Black.
    int plies;
    // Takes the board by non-const reference because some rows write a marked pawn before asking.
    // Such a call has to put the old byte back before it returns.
    std::function<int(TChessboard&)> call;
    int expected;
};

// Builds a fresh position for each row, so no row can influence the next. A call that returns the
// right number still fails its row if it leaves the board altered.
void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // The FEN is not printed on a mismatch, so the label is what identifies the failing row.
        // EXPECT lets the remaining rows run after a failure.
        SCOPED_TRACE(row.label);
        TestPosition tp(row.fen, row.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(row.call(*tp), row.expected);
        // Compares only the bytes of TChessboard itself. Anything reached through a pointer in it,
        // such as the search context, can change without being noticed here.
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

// Ply counts rather than colour codes: one ply left means White is to move, two mean Black is.
constexpr int kWhite = 1, kBlack = 2;

// These free functions give the methods the int(TChessboard&) shape that Row::call expects, so the
// table can name them directly.
int SafeHeavy(TChessboard& b) { return b.HasSafeWhiteHeavyPieceNextToBlackKing(); }
int RookFlank(TChessboard& b) { return b.CanWhiteRookReachBlackKingFlank(); }
int HeavyLines(TChessboard& b) { return b.TestWhiteHeavyPieceLines(); }

// Neighbouring rows differ in one detail, so that detail must cause the change of result. The
// undefended rook on f7 with White to move gives 0 in the safety test but 1 in the flank test,
// because only the first asks for defence whoever is to move.
TEST(HeavyPieceLines, SafetyRunsAndApproach) {
    RunRows({
        {"defended rook f7 beside the king on g8: the file run ends on rank 8", "6k1/5R2/8/7B/8/8/8/K7", kBlack,
         SafeHeavy, 1},
        {"undefended rook f7, Black to move: skipped", "6k1/5R2/8/8/8/8/8/K7", kBlack, SafeHeavy, 0},
        {"undefended rook f7, White to move: the runs need a safe rook", "6k1/5R2/8/8/8/8/8/K7", kWhite, SafeHeavy,
         0},
        {"flank test: undefended rook skipped with Black to move", "6k1/5R2/8/8/8/8/8/K7", kBlack, RookFlank, 0},
        {"flank test: with White to move the run reaches f8 at once", "6k1/5R2/8/8/8/8/8/K7", kWhite, RookFlank, 1},
        {"rook a7 runs along the rank to h7, the edge being the target", "7k/R7/8/8/8/8/8/K7", kBlack, RookFlank, 1},
        {"rook a7 blocked on d7", "7k/R2n4/8/8/8/8/8/K7", kBlack, RookFlank, 0},
        {"rook e1, king e8: e2 and e7 are not examined", "4k3/4p3/8/8/8/8/4P3/K3R3", kWhite, HeavyLines, 1},
        {"rook e1, king e8: a piece on e4 closes the file", "4k3/4p3/8/8/4n3/8/4P3/K3R3", kWhite, HeavyLines, 0},
        {"queen on a diagonal toward the king with a free path", "6k1/8/8/8/2Q5/8/8/K7", kWhite, HeavyLines, 1},
        {"queen on the diagonal blocked before the king's ring", "6k1/8/4p3/8/2Q5/8/8/K7", kWhite, HeavyLines, 0},
        {"no rook and no queen", "6k1/8/8/8/2B5/8/8/K7", kWhite, HeavyLines, 0},
    });
    // With the king on e5, its neighbours on the rank (d5, f5) and its own square give 2, while
    // its neighbours on the file (e4, e6) give only 1. d6 shares neither line with the king and
    // still gives 1; a1 gives 0.
    const struct {
        const char* square;
        int expected;
    } squares[] = {{"d5", 2}, {"f5", 2}, {"e5", 2}, {"e6", 1}, {"e4", 1}, {"d6", 1}, {"e1", 1}, {"a1", 0}, {"a5", 1}};
    // All the queries share this one position, so each relies on the earlier ones having left the
    // board unchanged.
    TestPosition tp("8/8/8/4k3/8/8/8/K7", kWhite);
    for (const auto& s : squares) EXPECT_EQ(tp->GetRookApproachToBlackKing(Sq(s.square)), s.expected) << s.square;
    // The same e1 that gave 1 above drops to 0 once a pawn on e3 stands between it and the king.
    TestPosition blocked("8/8/8/4k3/8/4p3/8/K7", kWhite);
    EXPECT_EQ(blocked->GetRookApproachToBlackKing(Sq("e1")), 0);
}

TEST(TrappedHeavyPieces, EscapesAndTheWhiteQueen) {
    // The lambda keeps only the pointer and looks the square up when called. That works because
    // the names passed in are string literals, which live as long as the program.
    auto queenEscapes = [](const char* s) { return [s](TChessboard& b) { return int(b.CountBlackQueenEscapes(Sq(s))); }; };
    auto rookEscapes = [](const char* s) { return [s](TChessboard& b) { return int(b.CountBlackRookEscapes(Sq(s))); }; };
    // Packs both results into one number: the tens digit is the answer, the units digit the value
    // written through the pointer. So 11 means trapped with an output of 1, and 10 trapped with an
    // output of 0.
    auto queenTrapped = [](TChessboard& b) {
        // Starts at a value no row expects, so a path that returns without writing the output
        // shows up as 7 or 17.
        uint8_t out = 7;
        // Kept as a statement of its own: inside the sum below, the compiler could read the output
        // before the call had written it.
        const bool trapped = b.IsWhiteQueenTrapped(&out);
        return int(trapped) * 10 + out;
    };
    // The first two rows differ only in the white king. On c1 it defends the b2 bishop, so the
    // black queen's slide from h8 finds nothing and gives 0; on h1 it does not, and taking on b2
    // counts as 1.
    RunRows({
        {"queen h8: g7 and the diagonal beyond it attacked, up to a defended bishop", "k5nq/7p/8/8/8/8/1B6/2K5",
         kBlack, queenEscapes("h8"), 0},
        {"queen h8: the slide ends by taking an undefended bishop", "k5nq/7p/8/8/8/8/1B6/7K", kBlack,
         queenEscapes("h8"), 1},
        {"queen h8: without the bishop g7 is free", "k5nq/7p/8/8/8/8/8/7K", kBlack, queenEscapes("h8"), 1},
        {"queen h8: the white queen beside it counts", "k5nq/6Qp/8/8/8/8/8/7K", kBlack, queenEscapes("h8"), 1},
        {"rook a1: b1 attacked still counts when c1 is free", "7k/8/8/8/8/7K/p2N4/r7", kBlack, rookEscapes("a1"), 1},
        {"rook a1: a black piece on c1 closes b1", "7k/8/8/8/8/7K/p2N4/r1b5", kBlack, rookEscapes("a1"), 0},
        {"white queen not attacked", "7k/8/8/8/8/8/8/Q3K3", kWhite, queenTrapped, 0},
        {"double check with the queen attacked", "4r2k/8/8/Q7/1b6/8/8/4K3", kWhite, queenTrapped, 10},
        {"checking rook attacks the queen and is undefended", "Q3r3/8/8/7k/8/8/8/4K3", kWhite, queenTrapped, 0},
        {"checking rook defended, the queen's only attacker", "Q3rk2/8/8/8/8/8/8/4K3", kWhite, queenTrapped, 11},
        {"queen attacked by a rook with free squares", "7k/8/8/8/r2Q4/8/8/4K3", kWhite, queenTrapped, 0},
        {"every queen move lands beside the king or on a black-guarded square", "K7/8/8/8/8/7n/6k1/5n1Q", kBlack,
         queenTrapped, 10},
        {"without the h3 knight the queen runs up the file out of the king's reach", "K7/8/8/8/8/8/6k1/5n1Q",
         kBlack, queenTrapped, 0},
        {"knight check: the queen cannot take the checker", "r6k/8/8/8/Q7/3n4/8/4K3", kWhite, queenTrapped, 10},
        {"checking rook pinned by the c3 bishop is still the queen's only attacker", "8/6k1/3p4/K3r3/6n1/2B5/4Q3/8",
         kWhite, queenTrapped, 0},
    });
}

TEST(SetupPawnMeasures, WatchedFiguresPawnsAndCentre) {
    // Squares are numbered rank times eight plus file from zero, and the highest number wins. h2
    // is 1*8+7 = 15; b7 is 6*8+1 = 49 and so beats h6 at 47. 255 stands for no pawn.
    auto last = [](TChessboard& b) { return int(b.FindLastWhitePawnSquare()); };
    auto centre = [](TChessboard& b) { return int(b.HasBlackPawnCentre()); };
    // In the pinned centre row the a8 bishop, the c6 pawn, d5 and the e4 king share one diagonal.
    // A capture on d5 would stay on that line, so the pin does not take the guard away.
    RunRows({
        {"no white pawn", "7k/8/8/8/8/8/8/K7", kWhite, last, 255},
        {"a2 and h2: h2", "7k/8/8/8/8/8/P6P/K7", kWhite, last, 15},
        {"b7 beats h6", "7k/1P6/7P/8/8/8/8/K7", kWhite, last, 49},
        {"black pawns on the first two ranks", "7k/8/8/8/8/3p4/p6p/K7", kWhite,
         [](TChessboard& b) { return int(b.CountBlackPawnsOnFirstTwoRanks()); }, 2},
        {"c6 d6 d5 e5 hold the centre", "7k/8/2pp4/3pp3/8/8/8/K7", kBlack, centre, 1},
        {"pinned c6 still guards d5 on its pin line", "B7/8/2pp4/4p3/4k3/8/8/7K", kBlack, centre, 1},
        {"two centre squares are not enough", "7k/8/2p5/4p3/8/8/8/K7", kBlack, centre, 0},
        {"no black pawn", "7k/8/8/8/8/8/8/K7", kBlack, centre, 0},
    });
    TestPosition tp("7k/8/5n2/3b4/8/8/8/K7", kBlack);
    // The watched squares live on the board but their count lives in the context, so a test that
    // fills them by hand has to set both.
    tp->m_aWatchedFigures[0] = Sq("f6");
    tp->m_aWatchedFigures[1] = Sq("d5");
    tp.m_pContext->m_nWatchedFigureCount = 2;
    EXPECT_EQ(tp->SumWatchedFigureValuesAttackingSquare(Sq("e4")), 0); // rule off
    // Or-ing the bit in keeps the other heuristics as the set-up left them. The same query gave 0
    // just above, so the change to 3 comes from this bit alone.
    tp->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    EXPECT_EQ(tp->SumWatchedFigureValuesAttackingSquare(Sq("e4")), 3); // the knight is two squares away
    // e7 touches the knight's square f6, but neither the knight nor the d5 bishop attacks it, so
    // nearness alone adds nothing.
    EXPECT_EQ(tp->SumWatchedFigureValuesAttackingSquare(Sq("e7")), 0);
}

// A pawn the set-up marked as blocked (0xA2) is still a black pawn for the
// rules that ask for one (and no officer), and it still may not advance.
TEST(MarkedBlackPawn, CountsAsAPawnButMayNotAdvance) {
    // Wraps a call so that it sees a marked pawn on the given square. Only the square's byte
    // changes, and the old one is written back afterwards, since RunRows would otherwise report
    // the mark as a change. The inner call is captured by value because the argument is gone by
    // the time the row runs.
    auto marked = [](const char* square, std::function<int(TChessboard&)> call) {
        return [square, call](TChessboard& b) {
            const uint8_t s = Sq(square);
            const uint8_t plain = b.m_aSquares[s];
            b.m_aSquares[s] = uint8_t(BP | MARK);
            const int result = call(b);
            b.m_aSquares[s] = plain;
            return result;
        };
    };
    // Captured by reference in two rows, so it has to outlive the RunRows call. What ends up in it
    // is not checked.
    TSquareList scratch;
    // The arguments (3, 1) name d2, file before rank and both from zero. The two promotion rows
    // differ in one rook: the marked pawn on d2 counts 0 on its own, but 1 once White's rook on e1
    // gives it something to take.
    RunRows({
        {"a pawn next to the black king", "4k3/3p4/8/8/8/8/8/K7", kWhite,
         marked("d7", [](TChessboard& b) { return int(b.IsBlackPawnNextToBlackKing()); }), 1},
        // The file test asks the plain pawn's code.
        {"a marked pawn ahead on the file of a white pawn", "4k3/8/3p4/8/8/8/3P4/K7", kWhite,
         marked("d6",
                [](TChessboard& b) { return int(b.HasPawnOrKingAheadOnAdjacentFiles(3, 1)); }),
         0},
        {"a pawn counted ahead of the d2 pawn", "4k3/8/3p4/8/8/8/3P4/K7", kWhite,
         marked("d6", [](TChessboard& b) { return int(b.CountBlackPawnsAhead(3, 1)); }), 1},
        {"a pawn two ranks from promotion", "4k3/8/8/8/8/8/3p4/K7", kWhite,
         marked("d2", [](TChessboard& b) { return int(CountPromotableBlackPawns(b.m_aSquares)); }),
         0},
        {"a pawn that may take stays mobile", "4k3/8/8/8/8/8/3p4/K3R3", kWhite,
         marked("d2", [](TChessboard& b) { return int(CountPromotableBlackPawns(b.m_aSquares)); }),
         1},
        {"a pawn with a free square in front is still blocked", "4k3/3p4/8/8/8/8/8/K7", kWhite,
         marked("d7", [&scratch](TChessboard& b) { return int(b.AreBlackPiecesBlocked(scratch)); }),
         1},
        {"the same pawn unmarked may advance", "4k3/3p4/8/8/8/8/8/K7", kWhite,
         [&scratch](TChessboard& b) { return int(b.AreBlackPiecesBlocked(scratch)); }, 0},
        {"a knight beside the rook with one escape hems it in", "r6k/pn6/8/8/8/8/8/K7", kWhite,
         [](TChessboard& b) { return int(b.IsBlackRookHemmedIn(Sq("a8"))); }, 1},
        // The neighbour is asked by its code (0x84 or above), which a marked
        // pawn's 0xA2 is; an unmarked pawn's 0x82 is not.
        {"a marked pawn beside the rook hems it in", "r6k/pp6/8/8/8/8/8/K7", kWhite,
         marked("b7", [](TChessboard& b) { return int(b.IsBlackRookHemmedIn(Sq("a8"))); }), 1},
        {"an unmarked pawn there does not", "r6k/pp6/8/8/8/8/8/K7", kWhite,
         [](TChessboard& b) { return int(b.IsBlackRookHemmedIn(Sq("a8"))); }, 0},
    });
}

TEST(CutOffPredicates, SquaresStepsAndQueenCaptures) {
    // 255 has two uses here: as the starting square it asks for the first hit, and as a result it
    // means there is none.
    auto next = [](uint8_t from) { return [from](TChessboard& b) { return int(b.FindNextBlackOfficerSquare(from)); }; };
    RunRows({
        {"only king and pawns", "7k/pppp4/8/8/8/8/8/K7", kWhite, next(255), 255},
        {"a knight on c3", "7k/8/8/8/8/2n5/8/K7", kWhite, next(255), Sq("c3")},
        {"after the knight the bishop on f5", "7k/8/8/5b2/8/2n5/8/K7", kWhite, next(Sq("c3")), Sq("f5")},
        {"a marked (blocked) black pawn is no plain pawn", "7k/1p6/8/8/8/2n5/8/K7", kWhite,
         [](TChessboard& b) {
             // b7 is 49 and c3 is 18, so a search onward from the knight reaches the pawn. The
             // result is stored before the plain pawn is put back, which must happen before
             // RunRows compares the bytes.
             b.m_aSquares[Sq("b7")] = BP | MARK;
             const int found = b.FindNextBlackOfficerSquare(Sq("c3"));
             b.m_aSquares[Sq("b7")] = BP;
             return found;
         },
         Sq("b7")},
        {"shielding knight defended by a pawn", "4k3/3p4/4n3/8/8/8/4Q3/K7", kWhite,
         [](TChessboard& b) { return int(b.FindWhiteQueenWinningCapture()); }, 255},
        {"shielding knight undefended", "4k3/8/4n3/8/8/8/4Q3/K7", kWhite,
         [](TChessboard& b) { return int(b.FindWhiteQueenWinningCapture()); }, Sq("e6")},
        {"scanning form agrees", "4k3/8/4n3/8/8/8/4Q3/K7", kWhite,
         [](TChessboard& b) { return int(b.FindWhiteQueenWinningCaptureScanning()); }, Sq("e6")},
        {"a white knight can step off the rook's file onto e8", "4k3/8/8/8/4N3/8/8/K3R3", kWhite,
         [](TChessboard& b) { return int(b.CanWhiteUnmaskLineOnSquare(Sq("e8"))); }, 1},
        {"two pieces between: no unmasking", "4k3/8/8/4N3/4N3/8/8/K3R3", kWhite,
         [](TChessboard& b) { return int(b.CanWhiteUnmaskLineOnSquare(Sq("e8"))); }, 0},
        {"mate in one by a check with three plies", "7k/8/6K1/8/8/8/8/R7", 3,
         [](TChessboard& b) { return int(b.HasWhiteForcingCheckSequence(7)); }, 1},
        {"one ply left: false at once", "7k/8/6K1/8/8/8/8/R7", 1,
         [](TChessboard& b) { return int(b.HasWhiteForcingCheckSequence(7)); }, 0},
        // Qg8+ Rxg8 Nf7# mates, but the rook can take the checking queen;
        // Nf7+ Kg8 leaves no mate in one.
        {"a mating check that a black piece can take is not tried", "r6k/6pp/4Q2N/8/8/8/8/2K5", 3,
         [](TChessboard& b) { return int(b.HasWhiteForcingCheckSequence(7)); }, 0},
        {"without the rook Qg8 mates", "7k/6pp/4Q2N/8/8/8/8/2K5", 3,
         [](TChessboard& b) { return int(b.HasWhiteForcingCheckSequence(7)); }, 1},
    });
    // A king has at most eight neighbouring squares, so eight entries hold any possible list.
    uint8_t steps[8];
    TestPosition file("4k3/8/8/8/8/8/4B3/4K3", kWhite);
    EXPECT_EQ(file->ListWhiteKingDiscoveringSteps(steps), 0);
    // The king on b2 is the only man between the a1 bishop and the black king on e5. Of its eight
    // neighbours a1 is occupied by the bishop and c3 stays on the diagonal, which leaves six steps
    // that open the line.
    TestPosition diag("8/8/8/4k3/8/8/1K6/B7", kWhite);
    // ASSERT rather than EXPECT, because the comparison below reads six entries and a shorter list
    // would leave some of them unset.
    ASSERT_EQ(diag->ListWhiteKingDiscoveringSteps(steps), 6);
    const uint8_t order[] = {Sq("a2"), Sq("a3"), Sq("b3"), Sq("c2"), Sq("c1"), Sq("b1")};
    EXPECT_TRUE(std::equal(order, order + 6, steps));
    TestPosition rook("r7/8/8/4k3/8/8/1K6/B7", kWhite);
    EXPECT_EQ(rook->ListWhiteKingDiscoveringSteps(steps), 4); // a2 and a3 are attacked
}

TEST(CutOffPredicates, RecentQueenPromotionLooksAtEverySecondAncestor) {
    TestPosition tp("7k/8/8/8/8/8/8/K2Q4", kWhite);
    // Stands in for the game history: chain[0] is the parent, so chain[i] lies i+1 plies back. The
    // copies carry the original's parent pointer, which is why the loop relinks each of them and
    // ends the chain with null.
    TChessboard chain[5];
    for (int i = 0; i < 5; ++i) {
        chain[i] = *tp;
        chain[i].m_move = TChessMove{8, 16, 0, 0};
        chain[i].m_pParent = i + 1 < 5 ? &chain[i + 1] : nullptr;
    }
    tp->m_pParent = &chain[0];
    EXPECT_FALSE(tp->HasWhiteRecentQueenPromotion(3));
    // Promoting to a knight at a distance that is looked at must not count; the queen put in the
    // same place below does.
    chain[2].m_move.m_nPromotion = PK_KNIGHT; // three plies back
    EXPECT_FALSE(tp->HasWhiteRecentQueenPromotion(3));
    chain[2].m_move.m_nPromotion = PK_QUEEN;
    EXPECT_TRUE(tp->HasWhiteRecentQueenPromotion(3));
    // This context flag alone turns the answer to false while the queen promotion is still in the
    // chain. It is cleared again so that the last check does not fail for the wrong reason.
    tp.m_pContext->m_bWhiteCanForcePromotion = 1;
    EXPECT_FALSE(tp->HasWhiteRecentQueenPromotion(3));
    tp.m_pContext->m_bWhiteCanForcePromotion = 0;
    // The promotion three plies back has to go first, or it would still make the answer true and
    // hide what happens at two plies.
    chain[2].m_move.m_nPromotion = 0;
    chain[1].m_move.m_nPromotion = PK_QUEEN; // two plies back is not looked at
    EXPECT_FALSE(tp->HasWhiteRecentQueenPromotion(3));
}

TEST(NodeFilterLineTests, KnightRaceLinesAndRooks) {
    // File and rank, counted from zero, name the square the pawn steps to next, not the one it
    // stands on: (3, 5) is d6 for the pawn on d5, and (3, 2) is d3 for the pawn on d2.
    auto knight = [](const char* k, int file, int rank) {
        return [=](TChessboard& b) { return int(b.CanBlackKnightStopWhitePawn(Sq(k), 0, 0, int8_t(file), int8_t(rank))); };
    };
    // Turns two square names into the four zero-based coordinates the method takes, so the rows
    // can be read as lines on the board.
    auto line = [](const char* from, const char* to) {
        return [=](TChessboard& b) {
            return int(b.CanLineBetweenSquaresOpen(int8_t(FileOf(Sq(from))), int8_t(RankOf(Sq(from))),
                                                   int8_t(FileOf(Sq(to))), int8_t(RankOf(Sq(to)))));
        };
    };
    auto rooks = [](TChessboard& b) { return int(b.CountWhiteRooksOnBlackKingLinesPastMinors()); };
    // The line rows ask whether a single man in the way can leave or be taken. The black pawn on
    // d4 gives 1 when undefended and 0 when e5 guards it; two men on the line give 0. In the rook
    // rows the white king on e6 defends both d7 and f7, which lifts the count from 0 to 2.
    RunRows({
        {"knight on the pawn's next square", "7k/8/3n4/3P4/8/8/8/K7", kWhite, knight("d6", 3, 5), 0},
        {"knight jumps in front of the pawn", "7k/8/8/8/8/4n3/3P4/K7", kWhite, knight("e3", 3, 2), 1},
        {"knight far away from a pawn about to promote", "k7/7P/8/8/8/8/8/n6K", kWhite, knight("a1", 7, 7), 0},
        {"black pawn on the line defended by a pawn", "7k/8/8/4p3/3p4/8/8/K7", kWhite, line("a4", "h4"), 0},
        {"the same pawn undefended", "7k/8/8/8/3p4/8/8/K7", kWhite, line("a4", "h4"), 1},
        {"file line: white pawn with nothing to capture", "7k/8/8/8/3P4/8/8/K7", kWhite, line("d1", "d8"), 0},
        {"file line: the pawn can capture off the file", "7k/8/8/4n3/3P4/8/8/K7", kWhite, line("d1", "d8"), 1},
        {"rank line: the pawn pushes off it", "7k/8/8/8/3P4/8/8/K7", kWhite, line("a4", "h4"), 1},
        {"two pieces on the line", "7k/8/8/8/2pp4/8/8/K7", kWhite, line("a4", "h4"), 0},
        {"diagonal line: the pawn pushes off it", "k7/8/8/8/3P4/8/8/7K", kWhite, line("a1", "h8"), 1},
        {"diagonal line, push blocked: the capture toward the other diagonal", "k7/8/8/2pp4/3P4/8/8/7K", kWhite,
         line("a1", "h8"), 1},
        {"diagonal line, push blocked and nothing to take off it", "k7/8/8/3p4/3P4/8/8/7K", kWhite,
         line("a1", "h8"), 0},
        {"two undefended rooks next to the king", "4k3/3RpR2/8/8/8/8/8/K7", kBlack, rooks, 0},
        {"the same rooks defended by the king", "4k3/3RpR2/4K3/8/8/8/8/8", kBlack, rooks, 2},
        {"a rook on the king's file far away", "4k3/8/8/8/8/8/8/K3R3", kBlack, rooks, 1},
    });
}

// Returns the moves as text in the order they were generated, so callers check the order as well
// as the set. The last move matters for en passant and is given as a pair of squares or not at
// all.
std::vector<std::string> MovesOnto(const char* fen, int plies, const char* target, const char* lastFrom = nullptr,
                                   const char* lastTo = nullptr) {
    TestPosition tp(fen, plies);
    // Comes before the snapshot, so that the comparison measures only what the generator does.
    if (lastFrom) tp.SetLastMove(lastFrom, lastTo);
    const TChessboard before = *tp;
    // A square can be reached from at most sixteen others, eight by knight jumps and eight along
    // lines, and a promotion gives four moves from one of them, so 64 entries are enough.
    TChessMove moves[64];
    const uint8_t n = tp->GenerateLegalWhiteMovesOntoSquare(Sq(target), moves);
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(MoveText(moves[i]));
    return out;
}

TEST(LegalMovesOntoSquare, OrderPromotionsChecksAndPins) {
    using V = std::vector<std::string>;
    EXPECT_EQ(MovesOnto("8/4P3/7k/8/8/8/8/K7", kWhite, "e8"), (V{"e7e8q", "e7e8r", "e7e8b", "e7e8n"}));
    // Double check from e8 and b4: only the king may move, and not onto d1's line.
    EXPECT_EQ(MovesOnto("4r2k/8/8/8/1b6/8/8/3RK3", kWhite, "f2"), (V{"e1f2"}));
    // The b4 bishop covers d2, so the king cannot go there. The d1 rook could block the bishop on
    // d2, but the e8 rook would still give check.
    EXPECT_EQ(MovesOnto("4r2k/8/8/8/1b6/8/8/3RK3", kWhite, "d2"), V{});
    // Rook pinned on the rank: along the rank only.
    EXPECT_EQ(MovesOnto("7k/3n4/8/8/K2R3r/8/8/8", kWhite, "d7"), V{});
    EXPECT_EQ(MovesOnto("7k/8/8/8/K2R3r/8/8/8", kWhite, "f4"), (V{"d4f4"}));
    // Knights first, then line pieces, pawns and the king.
    EXPECT_EQ(MovesOnto("7k/8/8/8/1N6/8/3PK3/8", kWhite, "d3"), (V{"b4d3", "d2d3", "e2d3"}));
    EXPECT_EQ(MovesOnto("7k/8/8/8/8/1N6/4K3/3R4", kWhite, "d4"), (V{"b3d4", "d1d4"}));
    // The double step counts as a move onto d4, and no single step reaches that square from d2.
    EXPECT_EQ(MovesOnto("7k/8/8/8/8/8/3P4/K7", kWhite, "d4"), (V{"d2d4"}));
    // En passant onto e6 after e7-e5.
    EXPECT_EQ(MovesOnto("7k/8/8/3Pp3/8/8/8/K7", kWhite, "e6", "e7", "e5"), (V{"d5e6"}));
    // ... but not when taking the pawn opens a line onto the king: the rank
    // through both pawns, or the diagonal through the taken pawn alone.
    EXPECT_EQ(MovesOnto("7k/8/8/K2pP2r/8/8/8/8", kWhite, "d6", "d7", "d5"), V{});
    EXPECT_EQ(MovesOnto("7k/5b2/8/3pP3/8/1K6/8/8", kWhite, "d6", "d7", "d5"), V{});
}

} // namespace

namespace {

TEST(MovesTowardStoredPosition, ExtraOfficersDisplacedMenAndOneStep) {
    // The lambda lets the list be cleared first and still be const afterwards.
    const TSquareList none = [] {
        TSquareList l;
        l.Clear();
        return l;
    }();
    TestPosition tp("7k/8/8/8/8/8/8/R3K3", 5);
    const TChessboard before = *tp;
    // Shared by the next three calls: it must still be empty after the two that fail, and then
    // hold exactly the one move found.
    TMoveSet set;
    // The stored position has a bishop on f1 that the current one lacks, and no move can bring it
    // back.
    TestPosition extraBishop("7k/8/8/8/8/8/8/R3KB2", 5);
    EXPECT_FALSE(tp->FindMoveTowardStoredPosition(*extraBishop, none, set));
    // Both the rook and the king stand elsewhere in the stored position, which is more than one
    // move can put right.
    TestPosition twoMoved("7k/8/8/8/8/8/R7/3K4", 5);
    EXPECT_FALSE(tp->FindMoveTowardStoredPosition(*twoMoved, none, set));
    EXPECT_TRUE(set.empty());
    TestPosition oneMoved("7k/8/8/8/8/8/R7/4K3", 5);
    EXPECT_TRUE(tp->FindMoveTowardStoredPosition(*oneMoved, none, set));
    // Stops the test here if the set is empty, because the next line dereferences begin().
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(MoveText(*set.begin()), "a1a2");
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    // The position itself: the black king need not come back, so no line of
    // four plies is forced.
    TMoveSet again;
    TestPosition same("7k/8/8/8/8/8/8/R3K3", 5);
    // Uses a new set, since the earlier one already holds a1a2 and could not show that nothing was
    // added.
    EXPECT_FALSE(tp->FindMoveTowardStoredPosition(*same, none, again));
    EXPECT_TRUE(again.empty());
}

} // namespace
