// Services of the cut-off rules: en passant capturers of a double step, the
// every-reply and forcing-check mate tests, moves that bring a white piece to
// bear on a square, king routes, pinning moves, the pawn history of a piece
// and the check that forces a repetition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Calls board services that list squares or moves, look for short mates, measure king routes or
// look back along the moves played, and checks them on fixed positions. Squares and MoveSet turn
// raw output into text, the first keeping the order and the second ignoring it. The mate tests
// also ask a brute-force solver, so an expected value is not trusted on its own. Tests about
// history play real moves through Play, because the answer depends on the boards behind the last
// one. Services that may change the board while they work are compared with a copy taken
// beforehand.
std::string Squares(const uint8_t* squares, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? " " : "") + SquareName(squares[i]);
    return text;
}

// A set makes the comparison independent of the order in which a generator finds its moves; a move
// listed twice would show up once.
std::set<std::string> MoveSet(const TChessMove* moves, int n) {
    std::set<std::string> set;
    for (int i = 0; i < n; ++i) set.insert(MoveText(moves[i]));
    return set;
}

// When the double step opens a line to the enemy king, the list is empty: the capturing pawn lands
// on the square that was passed over, which does not close the line. With the king on a2 and the
// rook on h2, e2-e4 opens the second rank, while a capture ends on e3. A knight on c4 blocks the
// bishop's diagonal from f1 to a6, so there is no check and both pawns count again.
TEST(EnPassantCapturers, OfADoubleStep) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        const char* from;
        const char* to;
        const char* expected;
        const char* marked = nullptr; // a pawn the set-up marked as blocked
    } rows[] = {
        {"h-file: only the left neighbour", "4k3/8/8/8/6p1/8/7P/4K3", 1, "h2", "h4", "g4"},
        {"a-file: only the right neighbour", "4k3/8/8/8/1p6/8/P7/4K3", 1, "a2", "a4", "b4"},
        {"both sides, left first", "4k3/8/8/8/3p1p2/8/4P3/4K3", 1, "e2", "e4", "d4 f4"},
        {"discovers a rook check along the 2nd rank", "8/8/8/8/3p1p2/8/k3P2R/4K3", 1, "e2", "e4", ""},
        {"discovers a bishop check", "8/8/k7/8/3p1p2/8/4P3/4KB2", 1, "e2", "e4", ""},
        {"a piece between on the diagonal", "8/8/k7/8/2np1p2/8/4P3/4KB2", 1, "e2", "e4", "d4 f4"},
        {"black double step", "4k3/4p3/8/3P1P2/8/8/8/4K3", 2, "e7", "e5", "d5 f5"},
        {"black double step discovers a check", "4k3/K3p2r/8/3P1P2/8/8/8/8", 2, "e7", "e5", ""},
        {"a marked pawn still takes en passant", "4k3/8/8/8/3p1p2/8/4P3/4K3", 1, "e2", "e4", "d4 f4", "f4"},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, row.plies);
        // The FEN has no sign for a marked pawn, so the mark is added to the square by hand before
        // the copy is taken.
        if (row.marked) p->m_aSquares[Sq(row.marked)] = uint8_t(BP | MARK);
        const TChessboard before = *p;
        uint8_t out[2] = {255, 255};
        // The double step is passed in but not played: the pawn still stands on its starting
        // square, and the list is worked out for the position after it.
        const uint8_t n = p->ListEnPassantCapturersOfDoubleStep(Mv(row.from, row.to), out);
        // This must stop the test, because Squares below reads n entries from an array that has
        // room for two.
        ASSERT_LE(n, 2) << row.name;
        EXPECT_EQ(Squares(out, n), row.expected) << row.name;
        EXPECT_EQ(std::memcmp(before.m_aSquares, p->m_aSquares, 64), 0) << row.name;
    }
}

// Having no reply counts as true just when Black is in check. In the third row Kg8 is forced, and
// then Rf1 Kh8 Rf8 is mate, which fits in the three plies left after the reply.
TEST(EveryReplyShortMate, AgreesWithBruteForce) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } rows[] = {
        {"checkmated", "7k/6Q1/6K1/8/8/8/8/8", true},
        {"stalemated", "7k/8/6QK/8/8/8/8/8", false},
        {"the only reply walks into a mate in two", "7k/8/6K1/8/8/8/8/6R1", true},
        {"the king gets away", "7k/8/8/8/8/8/8/K5R1", false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 4);
        EXPECT_EQ(p->DoesEveryBlackReplyAllowShortMate(), row.expected) << row.name;
        brute_force::Position bp = brute_force::ParsePlacement(row.fen);
        // The row holds piece placement without a side to move, so Black's turn is set here to
        // match the four plies given to the board.
        bp.whiteToMove = false;
        brute_force::Solver solver;
        EXPECT_EQ(solver.BlackLoses(bp, 3), row.expected) << row.name << " (brute force)";
    }
}

// The check and its answers must fit in the plies left. After Ra8+ the rook on b2 can interpose on
// b8, and Rxb8 mates on the third ply; with one ply left the same check gives false. A mating move
// that gives no check at once is not accepted either.
TEST(ForcingCheckMate, Cases) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        const char* from;
        const char* to;
        bool expected;
    } rows[] = {
        {"mate at once", "7k/8/6K1/8/8/8/8/R7", 1, "a1", "a8", true},
        {"a check that does not mate, one ply", "7k/8/8/8/8/8/8/R5K1", 1, "a1", "a8", false},
        {"the only interposition is met by mate", "7k/8/6K1/8/8/8/1r6/R7", 3, "a1", "a8", true},
        {"the same with one ply left", "7k/8/6K1/8/8/8/1r6/R7", 1, "a1", "a8", false},
        {"a check by a defended queen", "7k/6p1/8/8/8/8/8/K6Q", 3, "h1", "h7", false},
        {"no check", "7k/8/6K1/8/8/8/8/R7", 3, "a1", "a2", false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, row.plies);
        TSearchContext& ctx = *p.m_pContext;
        // Cleared so that a move left from elsewhere cannot pass for a result; a failed search
        // must leave it null.
        ctx.m_foundMateMove = TChessMove{0, 0, 0, 0};
        const TChessboard before = *p;
        const uint8_t from = Sq(row.from), to = Sq(row.to);
        const bool found = p->FindCheckForcingMateAt(int8_t(FileOf(from)), int8_t(RankOf(from)), int8_t(FileOf(to)),
                                                     int8_t(RankOf(to)));
        EXPECT_EQ(found, row.expected) << row.name;
        // The same question with square numbers in place of files and ranks; both forms must
        // agree.
        EXPECT_EQ(p->DoesCheckForceMate(from, to), row.expected) << row.name;
        if (found) {
            EXPECT_EQ(MoveText(ctx.m_foundMateMove), std::string(row.from) + row.to) << row.name;
            // Turns plies into White moves: three plies are two moves, one ply is one. The solver
            // confirms that a mate of that length exists, not that it starts with this move.
            EXPECT_TRUE(brute_force::MatesWithin(row.fen, (row.plies + 1) / 2)) << row.name;
        } else {
            EXPECT_TRUE(ctx.m_foundMateMove.IsNull()) << row.name;
        }
        EXPECT_EQ(std::memcmp(before.m_aSquares, p->m_aSquares, 64), 0) << row.name;
    }
}

// White needs one legal move after which a piece other than the one on the square bears on it. Ra5
// does so for h5 along the rank and d2-d3 for e4 diagonally. The bishop on e2 already sees a6, yet
// the rook on e8 pins it and it has no legal move, so the answer is false. From e1 the king gets
// next to e3 in one step but not next to e4.
TEST(WhiteMoveExceptPiece, BringsAnotherPieceToBear) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    } rows[] = {
        {"a rook swings onto the rank", "4k3/8/8/8/8/8/8/R3K3", "h5", true},
        {"only the piece on the square could", "4k3/8/8/8/7R/8/8/4K3", "h4", false},
        {"a bishop pinned against its king", "4r1k1/8/8/8/8/8/4B3/4K3", "a6", false},
        {"the same bishop free", "6k1/8/8/8/8/8/4B3/4K3", "a6", true},
        {"a king step next to the square", "4k3/8/8/8/8/8/8/4K3", "e3", true},
        {"the king is two steps away", "4k3/8/8/8/8/8/8/4K3", "e4", false},
        {"a pawn steps below it", "4k3/8/8/8/8/8/3P4/4K3", "e4", true},
        {"a knight jumps", "4k3/8/8/8/8/8/8/1N2K3", "d5", true},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 1);
        const TChessboard before = *p;
        const uint8_t s = Sq(row.square);
        EXPECT_EQ(p->HasWhiteMoveExceptPiece(int8_t(FileOf(s)), int8_t(RankOf(s))), row.expected) << row.name;
        EXPECT_EQ(std::memcmp(before.m_aSquares, p->m_aSquares, 64), 0) << row.name;
    }
}

// Steps are counted as a king moves, so a1 to h8 is 7 and a route of no steps is 0. With the
// c-file closed except c8, the way from a1 to e1 is 7 steps up to c8 and 7 down again, 14 in all.
// The value 255 means there is no route, which includes a target that is itself not allowed.
TEST(KingRouteLength, ShortestRouteOverAllowedSquares) {
    uint8_t all[64];
    std::fill(all, all + 64, 1);
    uint8_t gate[64]; // the c-file closed except c8
    std::copy(all, all + 64, gate);
    // Rank indexes 0 to 6 are closed, which leaves index 7, the square c8, as the one gap. The
    // wall below closes that too.
    for (int r = 0; r < 7; ++r) gate[SquareOf(2, r)] = 0;
    uint8_t wall[64];
    std::copy(gate, gate + 64, wall);
    wall[SquareOf(2, 7)] = 0;
    uint8_t target[64];
    std::copy(all, all + 64, target);
    target[SquareOf(7, 7)] = 0;
    const struct {
        const char* name;
        const uint8_t* allowed;
        const char* from;
        const char* to;
        int expected;
    } rows[] = {
        {"open board, corner to corner", all, "a1", "h8", 7},
        {"start is the target", all, "d4", "d4", 0},
        {"round the end of a wall", gate, "a1", "e1", 14},
        {"a closed wall", wall, "a1", "e1", 255},
        {"the target not allowed", target, "a1", "h8", 255},
    };
    // The start square comes from the arguments: one row starts on d4, where no king stands.
    TestPosition p("4k3/8/8/8/8/8/8/K7", 1);
    for (const auto& row : rows) {
        const uint8_t from = Sq(row.from), to = Sq(row.to);
        EXPECT_EQ(p->GetKingRouteLength(int8_t(FileOf(from)), int8_t(RankOf(from)), int8_t(FileOf(to)),
                                        int8_t(RankOf(to)), row.allowed),
                  row.expected)
            << row.name;
    }
}

// A pin needs a slider that moves along the line, placed on the far side of the piece from its
// king with nothing else between. For the knight on e5 and the king on e8 those squares are e4, e3
// and e2, reached by Ra4-e4 and Qb2-e2. A pawn on e7 already stands between knight and king, so
// nothing can pin.
TEST(WhitePinningMoves, SlidersOntoThePinLine) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        std::set<std::string> expected;
    } rows[] = {
        // The bishop could reach e4 but cannot pin along a file; the queen's
        // capture on e5 lands on the piece, not behind it.
        {"knight on the king's file", "4k3/8/8/4n3/R7/8/1Q6/4K2B", "e5", {"a4e4", "b2e2"}},
        {"a pawn shields the knight", "4k3/4p3/8/4n3/R7/8/1Q6/4K2B", "e5", {}},
        {"rook on the king's diagonal", "7k/8/8/4r3/8/8/5B2/K5R1", "e5", {"f2d4"}},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 1);
        const uint8_t s = Sq(row.square);
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->GenerateWhiteMovesPinningBlackPieceScanning(moves, int8_t(FileOf(s)), int8_t(RankOf(s)));
        EXPECT_EQ(MoveSet(moves, n), row.expected) << row.name;
        // The second generator works from the piece table, so the table must be valid before its
        // answer means anything.
        ASSERT_TRUE(p->m_bPieceSquaresValid) << row.name;
        const uint8_t m = p->GenerateWhiteMovesPinningBlackPiece(moves, int8_t(FileOf(s)), int8_t(RankOf(s)));
        EXPECT_EQ(MoveSet(moves, m), row.expected) << row.name << " (piece list)";
    }
}

// White K a8 and rook h7 against the black king e5 and a pawn on d2: the
// rook shuffles while the pawn promotes and the new piece moves on.
struct PromotionLine {
    TestPosition p{"K7/7R/8/4k3/8/8/3p4/8", 7};
    TChessboard* last = nullptr;

    // Plays four plies and stops at the first one that fails, leaving last null for the caller to
    // assert on. The kind is the piece the pawn on d2 turns into on d1, and to is where that piece
    // goes next.
    PromotionLine(uint8_t kind, const char* to) {
        TChessboard* a = p.Play(*p, Mv("h7", "h6"));
        TChessboard* b = a ? p.Play(*a, Mv("d2", "d1", kind)) : nullptr;
        TChessboard* c = b ? p.Play(*b, Mv("h6", "h7")) : nullptr;
        last = c ? p.Play(*c, Mv("d1", to)) : nullptr;
    }
};

// The piece is followed backwards through Black's moves: the queen on d4 came from d1, and the
// move to d1 was the pawn's promotion from d2. A piece that is still no pawn when the history ends
// gives false, as the knight from d1 does.
TEST(PieceFromBlackPawn, FollowsBlackMovesUpTheLine) {
    PromotionLine queen(PK_QUEEN, "d4");
    ASSERT_NE(queen.last, nullptr);
    EXPECT_TRUE(queen.last->HasPieceOnSquareMovedAsBlackPawn(Sq("d4"))) << "queen promoted on the line";
    EXPECT_FALSE(queen.last->HasPieceOnSquareMovedAsBlackPawn(Sq("e5"))) << "the king";

    TestPosition pawn("K7/7R/8/4k3/8/3p4/8/8", 3);
    pawn.SetLastMove("d4", "d3");
    // With five plies at the root and three left the position counts as lying below the root, so
    // its recorded last move is looked at.
    pawn->m_shPliesAtRoot = 5;
    EXPECT_TRUE(pawn->HasPieceOnSquareMovedAsBlackPawn(Sq("d3"))) << "a pawn that just moved";

    TestPosition knight("K7/7R/8/4k3/8/2n5/8/8", 3);
    knight.SetLastMove("d1", "c3");
    knight->m_shPliesAtRoot = 5;
    EXPECT_FALSE(knight->HasPieceOnSquareMovedAsBlackPawn(Sq("c3"))) << "a knight from the start";

    // A pawn the set-up marked blocked (0xA2) is a black pawn too: it takes,
    // promotes, and the queen moves on.
    TestPosition marked("K7/7R/8/4k3/8/8/3p4/4N3", 7);
    marked->m_aSquares[Sq("d2")] = 0xA2;
    TChessboard* a = marked.Play(*marked, Mv("h7", "h6"));
    TChessboard* b = a ? marked.Play(*a, Mv("d2", "e1", PK_QUEEN)) : nullptr;
    TChessboard* c = b ? marked.Play(*b, Mv("h6", "h7")) : nullptr;
    TChessboard* d = c ? marked.Play(*c, Mv("e1", "e4")) : nullptr;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->HasPieceOnSquareMovedAsBlackPawn(Sq("e4"))) << "queen from a marked pawn";

    TestPosition root("K7/7R/8/4k3/8/3p4/8/8", 3);
    root.SetLastMove("d4", "d3");
    EXPECT_FALSE(root->HasPieceOnSquareMovedAsBlackPawn(Sq("d3"))) << "at the root without history";
    // The same root position now gives true: this setting makes the last move recorded at the root
    // count as history.
    root.m_problem.m_bReachedPositionSearch = 1;
    EXPECT_TRUE(root->HasPieceOnSquareMovedAsBlackPawn(Sq("d3"))) << "at the root with history";
}

TEST(RepetitionForcingCheck, QueenChecksBackAndForth) {
    // Qh5+ Kg8 Qe8+ Kh7: the queen's check from h5 again forces Kg8, which
    // stood on the board two moves earlier.
    for (const int limit : {9, 5}) {
        TestPosition p("4Q3/6pk/8/8/8/8/8/K7", 9);
        // The position after Kg8 had seven plies left. A search of nine plies contains it, while
        // one of five begins at the position asked about, so the repetition cannot be counted.
        p.m_problem.m_shSearchPlies = uint16_t(limit);
        TChessboard* a = p.Play(*p, Mv("e8", "h5"));
        TChessboard* b = a ? p.Play(*a, Mv("h7", "g8")) : nullptr;
        TChessboard* c = b ? p.Play(*b, Mv("h5", "e8")) : nullptr;
        TChessboard* d = c ? p.Play(*c, Mv("g8", "h7")) : nullptr;
        ASSERT_NE(d, nullptr);
        TChessMove check{};
        const TChessboard before = *d;
        const uint8_t found = d->FindRepetitionForcingCheck(&check);
        if (limit == 9) {
            EXPECT_EQ(found, 1);
            EXPECT_EQ(MoveText(check), "e8h5");
        } else {
            EXPECT_EQ(found, 0) << "the earlier position lies outside the search";
        }
        EXPECT_EQ(std::memcmp(before.m_aSquares, d->m_aSquares, 64), 0);
    }
    // Without the line behind it nothing repeats.
    TestPosition fresh("4Q3/6pk/8/8/8/8/8/K7", 5);
    TChessMove check{};
    // The placement is the same as in d above, but no earlier board is linked to it, so the check
    // from h5 leads to nothing that was seen before.
    EXPECT_EQ(fresh->FindRepetitionForcingCheck(&check), 0);
}

// Pieces, counts, kings and check bytes as before.
void ExpectSamePosition(const TChessboard& before, const TChessboard& after, const char* name) {
    EXPECT_EQ(std::memcmp(before.m_aSquares, after.m_aSquares, 64), 0) << name;
    EXPECT_EQ(std::memcmp(before.m_aPieceCounts, after.m_aPieceCounts, sizeof before.m_aPieceCounts), 0) << name;
    // The checker squares matter as much as the pieces, since a service that lifts a checking
    // piece must also put its check back.
    EXPECT_EQ(before.m_nWhiteChecker, after.m_nWhiteChecker) << name;
    EXPECT_EQ(before.m_nBlackChecker, after.m_nBlackChecker) << name;
    EXPECT_EQ(before.BlackKingSquare(), after.BlackKingSquare()) << name;
    EXPECT_EQ(before.WhiteKingSquare(), after.WhiteKingSquare()) << name;
}

// The pawn on a5 spans the square a5-a8-d8-d5. A king on c8 is inside it, one on e8 is outside
// with White to move. The true row does not depend on the plies left: three plies are two White
// moves, and the pawn needs three.
TEST(ForcedPromotionTests, UnpreventableByTheRuleOfTheSquare) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } rows[] = {
        {"no white pawn", "4k3/8/8/8/8/8/8/4K3", false},
        {"the king stands in the pawn's square", "2k5/8/8/P7/8/8/8/4K3", false},
        {"the king is outside it", "4k3/8/8/P7/8/8/8/4K3", true},
        {"a black pawn on a neighbour file ahead", "4k3/8/1p6/P7/8/8/8/4K3", false},
        {"Black has an officer", "4k3/8/8/P7/8/8/8/n3K3", false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        const TChessboard before = *p;
        EXPECT_EQ(p->IsWhitePromotionUnpreventable(), row.expected) << row.name;
        ExpectSamePosition(before, *p, row.name);
    }
}

TEST(ForcedPromotionTests, SafePromotionAfterEveryReplyWithoutReplies) {
    // No reply at all: true only when Black is mated.
    TestPosition mated("7k/6Q1/6K1/8/8/8/8/8", 2);
    EXPECT_TRUE(mated->HasSafePromotionAfterEveryBlackReply());
    TestPosition stalemated("7k/8/6QK/8/8/8/8/8", 2);
    // A plain loop over no replies would also come out true here; the missing check on the king is
    // what separates this draw from the mate above.
    EXPECT_FALSE(stalemated->HasSafePromotionAfterEveryBlackReply());
}

// The service takes the given piece off and asks whether White can then force a promotion. Both
// rows pick a piece whose removal changes a check: the rook on e5 shields its own king, and the
// knight on d3 attacks the white one.
TEST(ForcedPromotionTests, WithoutPieceLeavesThePositionAsItWas) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
    } rows[] = {
        // Lifting the rook would leave the black king in check with White to move.
        {"the only piece between a rook and the black king", "4k3/8/8/4r3/8/8/1P6/4RK2", "e5"},
        {"a checking knight", "4k3/8/1P6/8/8/3n4/8/4K3", "d3"},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        const TChessboard before = *p;
        if (std::string(row.square) == "e5") {
            EXPECT_FALSE(p->CanWhiteForcePromotionWithoutPiece(Sq(row.square))) << row.name;
        } else {
            // Confirms that the knight's check is registered before the call, so the comparison at
            // the end really tests that it is restored.
            ASSERT_EQ(p->m_nWhiteChecker, Sq("d3")) << row.name;
            // The answer is left open for this row; what counts is the state of the board
            // afterwards.
            p->CanWhiteForcePromotionWithoutPiece(Sq(row.square));
        }
        ExpectSamePosition(before, *p, row.name);
    }
}

} // namespace
