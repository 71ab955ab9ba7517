// Board predicates of the node move filter: the black king's surroundings,
// checkers, line pieces, pawn targets and the pieces that can stop pawns.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "search/node_filter_predicates.h"
#include "support/brute_force_solver.h"
#include "support/pawn_hunt_brute_force.h"
#include "support/plain_cut_off_scope.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kWhiteToMove = 5;
constexpr int kBlackToMove = 4;

TSquareList ListOf(std::initializer_list<const char*> names) {
    TSquareList list{};
    for (const char* n : names) list.Insert(Sq(n));
    return list;
}

std::string Names(const TSquareList& list) {
    std::string t;
    for (int i = 0; i < list.m_nCount; ++i) t += SquareName(list.m_aSquares[i]) + " ";
    return t;
}

TEST(NodeFilterCodes, DiffOrNoneAndListSquareCodes) {
    EXPECT_EQ(DiffOrNone(255, 255), 0);
    EXPECT_EQ(DiffOrNone(255, 3), 6);
    EXPECT_EQ(DiffOrNone(3, 255), -6);
    EXPECT_EQ(DiffOrNone(3, 5), -2);

    TSquareList64 list{};
    EXPECT_EQ(NearestListSquareCode(0, 0, list), 127);
    EXPECT_EQ(FarthestListSquareCode(0, 0, list), 255);
    list.Insert(Sq("c2"));
    list.Insert(Sq("h8"));
    EXPECT_EQ(NearestListSquareCode(0, 0, list), 16 * 2 + 3);
    EXPECT_EQ(FarthestListSquareCode(0, 0, list), 16 * 7 + 14);
    EXPECT_EQ(NearestListSquareCode(2, 1, list), 0) << "a listed square";
}

TEST(NodeFilterCounts, PiecesAroundASquare) {
    // Black pawns c5, b4, d4, c3 and h4 around the white knight on c4.
    TestPosition tp("4k3/8/8/2p5/1pNp3p/2p5/8/4K3", kWhiteToMove);
    const uint8_t* sq = tp->m_aSquares;
    EXPECT_EQ(CountBlackPawnsInBox(sq, Sq("c4")), 4);
    EXPECT_EQ(CountBlackPawnsInBox(sq, Sq("h2")), 1) << "the box is cut at the edge";
    EXPECT_EQ(CountBlackPiecesAround(sq, 2, 3), 4);
    EXPECT_EQ(HasBlackOfficerAround(sq, 2, 3), 255);
    TestPosition knight("4k3/8/8/2pn4/1pNp4/2p5/8/4K3", kWhiteToMove);
    EXPECT_EQ(HasBlackOfficerAround(knight->m_aSquares, 2, 3), 1);
    EXPECT_TRUE(IsFileEmptyBelow(sq, Sq("c2")));
    EXPECT_FALSE(IsFileEmptyBelow(sq, Sq("c5")));
    // A pawn the set-up marked blocked is still a black pawn.
    TestPosition marked("4k3/8/8/2p5/1pNp3p/2p5/8/4K3", kWhiteToMove);
    marked->m_aSquares[Sq("b4")] = 0xA2;
    EXPECT_EQ(CountBlackPawnsInBox(marked->m_aSquares, Sq("c4")), 4);
}

TEST(NodeFilterCounts, FileAttackedBelowWithTheSquareEmptied) {
    TestPosition tp("4R3/8/8/4p3/8/8/8/k6K", kWhiteToMove);
    EXPECT_TRUE(IsFileAttackedBelow(*tp, Sq("e5"))) << "the rook sees through the lifted pawn";
    EXPECT_EQ(tp->m_aSquares[Sq("e5")], BP) << "the pawn is put back";
    TestPosition none("8/8/8/4p3/8/8/8/k6K", kWhiteToMove);
    EXPECT_FALSE(IsFileAttackedBelow(*none, Sq("e5")));
}

TEST(NodeFilterPredicates, WhiteLinePiecesOnARayFromTheKing) {
    const struct {
        const char* fen;
        int fileStep, rankStep;
        bool expected;
    } cases[] = {
        {"k7/8/2B5/8/4Q3/8/8/7K", 1, -1, true},
        {"k7/8/2B5/3p4/4Q3/8/8/7K", 1, -1, true}, // pieces between are ignored
        {"k7/8/2B5/8/8/8/8/7K", 1, -1, false},
        {"k7/8/2B5/8/4R3/8/8/7K", 1, -1, false}, // a rook does not count on a diagonal
        {"k7/8/8/8/R7/8/Q7/7K", 0, -1, true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->HasTwoWhiteLinePiecesOnRay(int8_t(c.fileStep), int8_t(c.rankStep)), c.expected) << c.fen;
    }
}

TEST(NodeFilterPredicates, PawnReadyToPromoteAndAttacksAroundTheKing) {
    EXPECT_TRUE(TestPosition("4k3/3P4/8/8/8/8/8/7K", kWhiteToMove)->HasWhitePawnReadyToPromoteNearBlackKing());
    EXPECT_FALSE(TestPosition("4k3/1P6/8/8/8/8/8/7K", kWhiteToMove)->HasWhitePawnReadyToPromoteNearBlackKing());
    EXPECT_FALSE(TestPosition("3nk3/3P4/8/8/8/8/8/7K", kWhiteToMove)->HasWhitePawnReadyToPromoteNearBlackKing());

    // g7 and h7 are each hit by the b7 rook and, behind it, the a7 rook.
    EXPECT_EQ(TestPosition("7k/RR6/8/8/8/8/8/K7", kBlackToMove)->CountWhiteAttacksAroundBlackKing(), 4);
    EXPECT_EQ(TestPosition("7k/R7/8/8/8/8/8/K7", kBlackToMove)->CountWhiteAttacksAroundBlackKing(), 2);
}

TEST(NodeFilterPredicates, BlackPieceGuardingTheKingZone) {
    const struct {
        const char* fen;
        const char* piece;
        bool expected;
    } cases[] = {
        {"4k3/8/8/2n5/8/8/8/7K", "c5", true},  // jumps to d7
        {"4k3/8/8/8/8/8/8/n6K", "a1", false},  // too far
        {"4k3/r7/8/8/8/8/8/7K", "a7", true},   // along the 7th rank to d7
        {"4k3/rp6/8/8/8/8/8/7K", "a7", false}, // blocked by its own pawn
        {"4k3/8/8/8/b7/8/8/7K", "a4", true},   // the diagonal reaches d7
        {"4k3/8/2p5/8/b7/8/8/7K", "a4", false},
        {"4k3/8/8/8/8/8/8/4b2K", "e1", false}, // on the king's file, too far for a bishop
        {"4k3/8/8/8/8/8/8/4q2K", "e1", true},  // the queen guards e7 up the file
        {"4k3/8/4q3/8/8/8/8/7K", "e6", true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        const uint8_t s = Sq(c.piece);
        EXPECT_EQ(tp->DoesBlackPieceGuardKingZone(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected) << c.fen;
    }
}

TEST(NodeFilterPredicates, LineOfHeavyPieces) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/7K/R1Q1r2R", true},  // one piece of the other colour
        {"4k3/8/8/8/8/8/7K/R1q1r2R", false}, // two of them
        {"4k3/8/8/8/8/8/7K/R1N4R", false},   // a knight
        {"4k3/8/8/8/8/8/7K/R6R", true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->IsLineOfHeavyPiecesBetween(0, 0, 7, 0), c.expected) << c.fen;
    }
    TestPosition tp("4k3/8/8/8/8/8/7K/R6R", kWhiteToMove);
    EXPECT_FALSE(tp->IsLineOfHeavyPiecesBetween(0, 0, 7, 1)) << "not on one line";
}

TEST(NodeFilterPredicates, BlockedPawnsAndPawnsBelow) {
    EXPECT_TRUE(TestPosition("4k3/8/8/4p3/4P3/8/8/7K", kWhiteToMove)->HasBlockedBlackPawnOnFile(4));
    EXPECT_FALSE(TestPosition("4k3/8/8/4p3/3PP3/8/8/7K", kWhiteToMove)->HasBlockedBlackPawnOnFile(4));
    EXPECT_FALSE(TestPosition("4k3/8/8/4p3/8/8/8/7K", kWhiteToMove)->HasBlockedBlackPawnOnFile(4));
    {
        // The set-up's mark on a blocked pawn leaves it a pawn.
        TestPosition marked("4k3/8/8/4p3/4P3/8/8/7K", kWhiteToMove);
        marked->m_aSquares[Sq("e5")] = BP | MARK;
        EXPECT_TRUE(marked->HasBlockedBlackPawnOnFile(4));
        // ... and a marked pawn with nothing to take is blocked before an empty square.
        TestPosition free("4k3/8/8/4p3/8/8/8/7K", kWhiteToMove);
        free->m_aSquares[Sq("e5")] = BP | MARK;
        EXPECT_TRUE(free->HasBlockedBlackPawnOnFile(4));
    }

    TestPosition tp("4k3/8/8/4n3/8/4P3/8/7K", kWhiteToMove);
    bool passed = false;
    EXPECT_EQ(tp->FindPawnBelowOnFile(4, 6, passed), 2);
    EXPECT_TRUE(passed);
    passed = false;
    EXPECT_EQ(tp->FindPawnBelowOnFile(3, 6, passed), 0);
    EXPECT_FALSE(passed);
}

TEST(NodeFilterPredicates, ImmuredBlackPieces) {
    const struct {
        const char* fen;
        const char* square;
        int expected;
    } cases[] = {
        {"rbk5/p1p5/P7/8/8/8/8/7K", "a8", 1}, // pawn stuck, bishop walled in, both defended
        {"rbk5/p1p5/8/8/8/8/8/7K", "a8", 0},  // the pawn can push
        {"b5kr/1p6/8/8/8/8/8/7K", "a8", 1},   // bishop on the edge behind a pawn
        {"b5k1/1p6/8/8/8/8/8/7K", "a8", 0},   // no black rook or queen
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->IsBlackPieceImmured(Sq(c.square)), c.expected) << c.fen;
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
    }
}

TEST(NodeFilterPredicates, RookReachingAnOfficerBesideTheKing) {
    // The rook climbs the a-file to the 7th rank and runs along it to the knight.
    EXPECT_TRUE(TestPosition("6k1/5n2/8/8/8/8/8/R6K", kWhiteToMove)->CanRookAttackOfficerBesideBlackKing(Sq("a1")));
    EXPECT_FALSE(TestPosition("6k1/5p2/8/8/8/8/8/R6K", kWhiteToMove)->CanRookAttackOfficerBesideBlackKing(Sq("a1")));
    EXPECT_FALSE(TestPosition("6k1/1p3n2/8/8/8/8/8/R6K", kWhiteToMove)->CanRookAttackOfficerBesideBlackKing(Sq("a1")))
        << "a pawn blocks the rank";
    EXPECT_FALSE(TestPosition("1k6/n7/8/8/8/8/8/R6K", kWhiteToMove)->CanRookAttackOfficerBesideBlackKing(Sq("a1")))
        << "rook file next to the king's";
}

// Black's history in a line of play: b2-b1=Q, a white king move, Qb1-b5.
TEST(NodeFilterHistory, RecentlyPromotedAndLastMovedBlackPieces) {
    TestPosition tp("4k3/8/8/8/8/8/1p6/6NK", 8);
    TChessboard* promoted = tp.Play(*tp, Mv("b2", "b1", PK_QUEEN));
    ASSERT_NE(promoted, nullptr);
    TChessboard* white = tp.Play(*promoted, Mv("h1", "h2"));
    ASSERT_NE(white, nullptr);
    TChessboard* moved = tp.Play(*white, Mv("b1", "b5"));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->IsRecentlyPromotedBlackPiece(Sq("b5")));
    EXPECT_FALSE(moved->IsRecentlyPromotedBlackPiece(Sq("e8")));
    EXPECT_EQ(moved->FindLastMovedBlackPiece(0), Sq("b5"));

    // White answers, Black moves the king: the queen's move is one further back.
    TChessboard* white2 = tp.Play(*moved, Mv("h2", "h3"));
    ASSERT_NE(white2, nullptr);
    TChessboard* king = tp.Play(*white2, Mv("e8", "d8"));
    ASSERT_NE(king, nullptr);
    EXPECT_EQ(king->FindLastMovedBlackPiece(0), kNoSquare);
    EXPECT_EQ(king->FindLastMovedBlackPiece(1), Sq("b5"));

    TestPosition never("4k3/8/8/8/8/8/1q6/6NK", 8);
    TChessboard* queen = never.Play(*never, Mv("b2", "b5"));
    ASSERT_NE(queen, nullptr);
    EXPECT_FALSE(queen->IsRecentlyPromotedBlackPiece(Sq("b5")));
    EXPECT_EQ(never->FindLastMovedBlackPiece(3), kNoSquare) << "the root";
}

TEST(NodeFilterHistory, UndefendedTargetFigureNearASquare) {
    // Watched figures: the knight that started on c7 (now d5) and the pawn
    // on f5. The target list names start squares, not present ones.
    struct Case {
        const char* fen;
        const char* targets;  // start squares, two letters each
        const char* square;
        bool expected;
    } cases[] = {
        {"4k3/8/8/3n1p2/8/8/8/4K3", "c7", "c4", true},
        {"4k3/8/8/3n1p2/8/8/8/4K3", "d5", "c4", false},  // present square is no target
        {"4k3/8/8/3n1p2/8/8/8/4K3", "c7", "b3", false},  // two squares away
        {"4k3/8/8/3n1p2/8/8/8/4K3", "", "c4", false},
        {"4k3/8/2p5/3n1p2/8/8/8/4K3", "c7", "e4", false},  // c6 defends d5; f5 no target
        // A defended target leaves the next figure to decide.
        {"4k3/8/2p5/3n1p2/8/8/8/4K3", "c7f5", "e4", true},
        {"4k3/8/2p3p1/3n1p2/8/8/8/4K3", "c7f5", "e4", false},  // g6 defends f5
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_nWatchedFigureCount = 2;
        ctx.m_aWatchedFigureSquares[0] = Sq("c7");
        ctx.m_aWatchedFigureSquares[1] = Sq("f5");
        tp->m_aWatchedFigures[0] = Sq("d5");
        tp->m_aWatchedFigures[1] = Sq("f5");
        const std::string targets = c.targets;
        ctx.m_nTargetFigureCount = uint8_t(targets.size() / 2);
        for (size_t i = 0; i < targets.size() / 2; ++i) ctx.m_aTargetFigures[i] = Sq(targets.substr(2 * i, 2).c_str());
        EXPECT_EQ(tp->IsUndefendedTargetFigureNear(Sq(c.square)), c.expected) << c.fen << " " << c.targets << " " << c.square;
    }
    // A figure that has left the board (255) is skipped.
    TestPosition gone("4k3/8/8/8/8/8/8/4K3", kWhiteToMove);
    gone.m_pContext->m_nWatchedFigureCount = 1;
    gone.m_pContext->m_aWatchedFigureSquares[0] = Sq("c7");
    gone->m_aWatchedFigures[0] = kNoSquare;
    gone.m_pContext->m_nTargetFigureCount = 1;
    gone.m_pContext->m_aTargetFigures[0] = Sq("c7");
    EXPECT_FALSE(gone->IsUndefendedTargetFigureNear(Sq("h1")));
}

TEST(NodeFilterCheckers, PieceCheckingTheWhiteKing) {
    const struct {
        const char* fen;
        const char* checker;
    } cases[] = {
        {"7k/8/8/3p1p2/4K3/8/8/8", "d5"}, // the left pawn first
        {"4r2k/8/8/8/4K3/8/8/8", "e8"},
        {"7k/1b6/8/8/4K3/8/8/8", "b7"},
        {"7k/8/5n2/8/4K3/8/8/8", "f6"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->FindPieceCheckingWhiteKing(), Sq(c.checker)) << c.fen;
        int8_t f = -1, r = -1;
        EXPECT_EQ(tp->GetCheckingPiece(f, r), tp->m_aSquares[Sq(c.checker)]) << c.fen;
        EXPECT_EQ(SquareOf(f, r), Sq(c.checker)) << c.fen;
    }
    EXPECT_EQ(TestPosition("7k/8/8/8/4K3/8/8/4r3", kWhiteToMove)->FindPieceCheckingWhiteKing(), Sq("e1"));
    EXPECT_EQ(TestPosition("7k/8/8/8/4K3/8/8/r7", kWhiteToMove)->FindPieceCheckingWhiteKing(), kNoSquare);

    // A double check: the piece that moved, when the move is known; else
    // the first checker the scan meets (lines before knights).
    TestPosition both("k3r3/8/8/4n3/8/8/8/4K3", kBlackToMove);
    TChessboard* after = both.Play(*both, Mv("e5", "d3"));
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->m_nWhiteChecker, 64);
    int8_t f = -1, r = -1;
    EXPECT_EQ(after->GetCheckingPiece(f, r), BN);
    EXPECT_EQ(SquareOf(f, r), Sq("d3"));
    TChessboard orphan = *after;
    orphan.m_pParent = nullptr;
    EXPECT_EQ(orphan.GetCheckingPiece(f, r), BR);
    EXPECT_EQ(SquareOf(f, r), Sq("e8"));
}

TEST(NodeFilterReach, RookAndBishopInSomeMoves) {
    TestPosition open("k7/8/8/8/8/8/8/R6K", kWhiteToMove);
    EXPECT_FALSE(open->CanRookReachSquareInMoves(Sq("a1"), 7, 7, 1));
    EXPECT_TRUE(open->CanRookReachSquareInMoves(Sq("a1"), 0, 5, 1));
    // Both corners a8 and h1 are watched: no two-move route to h8.
    TestPosition watched("8/1b6/8/3k4/8/2K3n1/8/R7", kWhiteToMove);
    EXPECT_FALSE(watched->CanRookReachSquareInMoves(Sq("a1"), 7, 7, 2));
    TestPosition halfWatched("8/1b6/8/3k4/8/2K5/8/R7", kWhiteToMove);
    EXPECT_TRUE(halfWatched->CanRookReachSquareInMoves(Sq("a1"), 7, 7, 2));

    TestPosition bishop("k7/8/8/8/8/8/8/2B4K", kWhiteToMove);
    EXPECT_FALSE(bishop->CanBishopReachSquareInMoves(Sq("c1"), 2, 2, 1));
    EXPECT_TRUE(bishop->CanBishopReachSquareInMoves(Sq("c1"), 2, 2, 2));
    EXPECT_FALSE(bishop->CanBishopReachSquareInMoves(Sq("c1"), 3, 2, 3)) << "the other square colour";
    TestPosition rank("k7/8/8/8/8/8/7r/2B4K", kWhiteToMove); // the rook watches b2 and d2
    EXPECT_FALSE(rank->CanBishopReachSquareInMoves(Sq("c1"), 2, 2, 2));
}

TEST(NodeFilterReach, WhiteOfficerStoppingABlackPawn) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"k7/8/8/8/8/8/p3K3/7R", true},   // the rook reaches a1
        {"k7/8/8/8/8/8/p7/4K1N1", false}, // the knight is too far
        {"k7/8/8/8/3N4/8/p7/4K3", true},  // the knight gets to b3
        {"k7/8/8/8/8/8/p7/4K3", false},   // only king and pawns
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->CanWhiteOfficerStopBlackPawn(Sq("a2")), c.expected) << c.fen;
    }
}

TEST(NodeFilterPawns, PromotedQueenSurvives) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"7k/P7/8/8/8/8/8/K7", true},   // the king is far
        {"8/Pk6/8/8/8/8/8/K7", false},  // next to a8, the pawn unprotected
        {"8/P1k5/8/8/8/8/8/K7", true},  // two away, not beside the pawn
        {"8/P7/1k6/8/8/8/8/K7", false}, // next to the unprotected pawn
        {"8/P7/1k6/8/8/8/8/R6K", true}, // the rook protects the pawn
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->CanPromotedQueenSurvive(), c.expected) << c.fen;
    }
}

TEST(NodeFilterPawns, LooseBlackAndWhitePawns) {
    TestPosition near("8/8/8/8/8/5ppp/6kp/K7", kWhiteToMove);
    TSquareList set{};
    uint8_t kingKey = 0;
    EXPECT_EQ(near->FindNearestLooseBlackPawn(set, kingKey), 127);
    EXPECT_EQ(set.m_nCount, 0);

    // a5 is defended by b6; b6 and h4 are loose.
    TestPosition tp("7k/8/1p6/p7/7p/2K5/8/8", kWhiteToMove);
    set = TSquareList{};
    EXPECT_EQ(tp->FindNearestLooseBlackPawn(set, kingKey), 16 * 3 + 3 + 1); // b6 from c3
    EXPECT_EQ(kingKey, 16 * 6 + 2 + 6);                                    // b6 from h8
    EXPECT_EQ(Names(set), "h4 b6 ");
    // The set-up's mark on a blocked pawn leaves it a pawn: b6 still counts
    // and still defends a5.
    tp->m_aSquares[Sq("b6")] = BP | MARK;
    set = TSquareList{};
    EXPECT_EQ(tp->FindNearestLooseBlackPawn(set, kingKey), 16 * 3 + 3 + 1);
    EXPECT_EQ(Names(set), "h4 b6 ");

    TestPosition white("7k/8/8/8/8/1P6/P6P/4K3", kWhiteToMove);
    set = TSquareList{};
    EXPECT_EQ(white->FindFarthestLooseWhitePawn(set), 16 * 4 + 1 + 4); // a2 from e1
    EXPECT_EQ(Names(set), "a2 h2 ");
    set = TSquareList{};
    EXPECT_EQ(TestPosition("7k/8/8/8/8/8/8/4K3", kWhiteToMove)->FindFarthestLooseWhitePawn(set), 255);
}

TEST(NodeFilterPawns, BlackPawnTargetsAndLoosePawnSplit) {
    TestPosition tp("7k/p7/7p/3p4/4p3/8/3P4/K7", kWhiteToMove);
    TSquareList out{};
    CollectBlackPawnTargets(tp->m_aSquares, ListOf({"a7", "c3"}), out);
    EXPECT_EQ(Names(out), "a7 h6 ") << "d5 and e4 face the d2 pawn";
    tp->m_aSquares[Sq("a7")] = BP | MARK;
    tp->m_aSquares[Sq("h6")] = BP | MARK;
    out = TSquareList{};
    CollectBlackPawnTargets(tp->m_aSquares, ListOf({"a7", "c3"}), out);
    EXPECT_EQ(Names(out), "a7 h6 ") << "marked pawns are pawns";

    // h5 runs down an open file; a5 meets the rook's control of a1.
    TestPosition split("4k3/8/8/p6p/8/8/8/1RN4K", kWhiteToMove);
    TSquareList blocked{}, free{};
    split->SplitLooseBlackPawns(blocked, free);
    EXPECT_EQ(Names(blocked), "a5 ");
    EXPECT_EQ(Names(free), "h5 ");
}

TEST(NodeFilterPawns, ChainAndCorneredKing) {
    EXPECT_TRUE(TestPosition("7k/8/8/6n1/4p3/4p3/8/K7", kWhiteToMove)->IsBlackPawnChainDefended(Sq("e2")));
    EXPECT_FALSE(TestPosition("7k/8/8/8/4p3/4p3/8/K7", kWhiteToMove)->IsBlackPawnChainDefended(Sq("e2")));
    EXPECT_TRUE(TestPosition("6bk/8/8/8/8/8/8/K7", kWhiteToMove)->IsBlackPieceNearCorneredKing());
    EXPECT_FALSE(TestPosition("5b1k/8/8/8/8/8/8/K7", kWhiteToMove)->IsBlackPieceNearCorneredKing());
}

TEST(NodeFilterPawns, RookCutFile) {
    TestPosition tp("6k1/8/8/8/8/8/1p3p2/K6R", kWhiteToMove);
    EXPECT_EQ(tp->FindRookCutFile(ListOf({"b2", "f2"})), 3);
    TestPosition extra("6k1/8/8/8/8/2p5/1p3p2/K6R", kWhiteToMove);
    EXPECT_EQ(extra->FindRookCutFile(ListOf({"b2", "f2"})), 0) << "a pawn next to the b-file below the 5th rank";
    TestPosition close("6k1/8/8/8/8/8/1p1p4/K6R", kWhiteToMove);
    EXPECT_EQ(close->FindRookCutFile(ListOf({"b2", "d2"})), 0);
}

TEST(NodeFilterLate, SafePushToTheEighthRank) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"7k/P7/8/8/8/8/8/K7", true},
        {"r6k/P7/8/8/8/8/8/K7", false},   // promotion square occupied
        {"7k/P7/8/8/8/8/8/K6b", false},   // the bishop watches a8
        {"7k/P7/2n5/8/8/8/8/K7", false},  // the knight attacks the pawn
        {"7k/P6P/8/8/8/8/8/K6b", false},  // a8 watched, h8 occupied
        {"6k1/P6P/8/8/8/8/8/K6b", false}, // h8 watched by the king
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->HasWhitePawnSafePush(), c.expected) << c.fen;
    }
}

TEST(NodeFilterLate, BlackWinningAWhiteOfficer) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"8/8/8/3k4/3N4/8/8/K7", true},        // unguarded next to the king
        {"8/8/8/3k4/3N4/8/8/K2R4", false},     // guarded by the rook
        {"8/8/8/3k4/3P4/8/8/K7", false},       // pawns do not count
        {"7b/6N1/8/3k4/8/8/8/K7", true},       // the bishop takes
        {"3k4/8/8/8/8/8/8/K2R3r", true},       // in check: the rook takes the checker
        {"3k4/8/8/8/7b/6N1/8/K2R4", false},    // in check: only the checker counts
        {"3k4/8/8/8/7b/6N1/8/K7", true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        EXPECT_EQ(tp->CanBlackWinWhiteOfficer(), c.expected) << c.fen;
    }
}

TEST(NodeFilterLate, WhiteControlOfAPawnPath) {
    // The a-file up to a4.
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"K7/8/8/8/8/8/8/7k", false},
        {"8/8/8/K7/8/8/8/7k", true},    // the king stands next to a4
        {"K7/8/8/8/8/8/1k6/7R", false}, // a1 is next to the black king: one rook is not enough
        {"K7/8/8/8/8/8/1k6/6RR", true}, // two rooks in a row hold a1
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->CanWhiteControlPawnPath(0, 0, 0, 3), c.expected) << c.fen;
    }
    TestPosition without("K7/8/8/8/8/8/1k6/6RR", kWhiteToMove);
    const TChessboard before = *without;
    EXPECT_FALSE(without->CanWhiteControlPawnPathWithout(0, 0, 0, 3, Sq("g1")));
    EXPECT_EQ(std::memcmp(before.m_aSquares, without->m_aSquares, 64), 0);
    EXPECT_EQ(std::memcmp(before.m_aPieceCounts, without->m_aPieceCounts, sizeof before.m_aPieceCounts), 0);

    TestPosition blocked("K5k1/8/8/8/8/8/8/3N3R", kWhiteToMove);
    EXPECT_FALSE(blocked->IsPawnPathControlledByWhite(0, 0, 0, 3, kNoSquare));
    EXPECT_TRUE(blocked->IsPawnPathControlledByWhite(0, 0, 0, 3, Sq("d1"))) << "the knight lifted";
    EXPECT_EQ(blocked->m_aSquares[Sq("d1")], WN);
}

TEST(NodeFilterPredicates, RookSquareClassification) {
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"6k1/8/8/8/8/8/8/R6K", 3},           // rank and file open, no supporter
        {"6k1/8/8/8/8/4K3/8/R6R", 71},        // h1 supports the rank and climbs to h7
        {"6k1/8/8/8/8/4Kb2/8/R2n3R", 2},      // a defended knight closes the rank
        {"6k1/8/8/r7/8/4K3/8/R7", 1},         // an unattacked rook closes the file
        {"8/8/1n5k/8/p7/4K3/8/R7", 1},        // a contested file without supporter
        {"Q7/8/1n5k/8/p7/4K3/8/R7", 11},      // ... with the queen behind it
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->ClassifyRookSquare(0, 0), c.expected) << c.fen;
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
    }
}

TEST(NodeFilterPawns, QueenBlockingTheLastPawnStalemates) {
    const struct {
        const char* fen;
        bool expected;
        const char* marked = nullptr; // a black pawn the set-up marked as blocked
    } cases[] = {
        {"8/8/8/8/2Q5/6p1/8/5K1k", true},   // on g2 the queen, guarded, leaves no flight
        {"8/8/8/8/2Q5/6p1/8/4K2k", false},  // unguarded on g2: the king takes it
        {"8/8/8/1p6/2Q5/6p1/8/5K1k", false}, // the b5 pawn can still move
        {"8/8/8/1p6/2Q5/6p1/8/5K1k", true, "b5"}, // marked, it cannot push: stuck (c4 is the queen's)
        {"8/8/8/8/2Q5/6p1/8/n4K1k", false},  // Black has an officer
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        if (c.marked) tp->m_aSquares[Sq(c.marked)] |= MARK;
        const TChessboard before = *tp;
        EXPECT_EQ(tp->DoesQueenBlockStalemateFrom(6, 2, Sq("c4")), c.expected) << c.fen;
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
        EXPECT_EQ(before.m_bPieceSquaresValid, tp->m_bPieceSquaresValid);
    }
}

TEST(NodeFilterLate, BlackPawnSafeAdvanceOrCapture) {
    const struct {
        const char* fen;
        bool expected;
        const char* marked = nullptr; // a pawn given the set-up's blocked mark
    } cases[] = {
        {"k7/8/8/4p3/8/8/8/7K", true},
        {"k7/8/8/4p3/8/8/8/7K", false, "e5"}, // a marked pawn does not step
        {"k7/8/8/4p3/8/8/8/4R2K", false},     // the rook watches e4
        {"k7/8/8/4p3/3NP3/8/8/7K", true},     // blocked, but takes the knight
        {"k7/8/8/4p3/3N4/8/8/7K", true, "e5"}, // a marked pawn still takes
        {"7k/8/5p2/6N1/3B4/8/8/K7", false},   // pinned on the long diagonal
        {"7k/8/5p2/6N1/8/8/8/K7", true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        if (c.marked) tp->m_aSquares[Sq(c.marked)] |= MARK;
        EXPECT_EQ(tp->HasBlackPawnSafeAdvanceOrCapture(), c.expected) << c.fen << (c.marked ? " (marked)" : "");
    }
}

// The first pass asks whether a (new) white piece could check next move.
TEST(NodeFilterChecks, WhitePieceGivingCheckNextMove) {
    const struct {
        const char* fen;
        int plies;
        const char* piece;
        bool expected;
    } cases[] = {
        {"5k2/8/8/8/8/8/8/4K2R", 1, "e1", true},    // short castling checks on the f-file
        {"5k2/8/b7/8/8/8/8/4K2R", 1, "e1", false},  // f1 is watched: no castling
        {"4k3/8/2p3p1/8/8/8/8/K2B4", 2, "d1", false}, // Black passes: g6 stays in the way
        {"4k3/8/2p5/6p1/8/8/8/K2B4", 2, "d1", true},  // Bh5 checks
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(tp->CanWhitePieceGiveCheck(Sq(c.piece)), c.expected) << c.fen;
    }
}

TEST(NodeFilterPawns, RookPawnPattern) {
    uint8_t files[2] = {255, 255};
    TestPosition tp("4k3/8/8/6p1/8/2p5/2p5/R3K3", kWhiteToMove);
    ASSERT_TRUE(tp->FindRookPawnPattern(files));
    EXPECT_EQ(files[0], 2);
    EXPECT_EQ(files[1], 6);
    const char* failing[] = {
        "4k3/8/8/6p1/8/2pp4/2p5/R3K3", // a black pawn beside the c-file pair
        "8/8/8/6p1/8/2p5/2p5/R3K2k",   // the black king no higher than White's
        "4k3/8/8/8/8/2p5/2p5/R3K3",    // two black pawns only
    };
    for (const char* fen : failing) EXPECT_FALSE(TestPosition(fen, kWhiteToMove)->FindRookPawnPattern(files)) << fen;
}

TEST(NodeFilterPawnRace, BlackBishopStoppingAPawn) {
    const struct {
        const char* fen;
        const char* bishop;
        const char* pawn;
        bool expected;
    } cases[] = {
        {"k7/4P3/8/7b/8/8/8/K7", "h5", "e7", true},   // the bishop already watches e8
        {"k7/4P3/8/8/8/8/8/b6K", "a1", "e7", false},  // the wrong colour
        {"k7/8/4b3/4P3/8/8/8/K7", "e6", "e5", true},  // in front of the pawn
        {"k7/8/3n4/4P3/8/8/8/K6b", "h1", "e5", false}, // the pawn takes the knight first
        {"k7/8/8/8/8/8/4P2b/K7", "h2", "e2", true},   // two moves to e7
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        const uint8_t p = Sq(c.pawn);
        EXPECT_EQ(tp->CanBlackBishopStopPawn(Sq(c.bishop), int8_t(FileOf(p)), int8_t(RankOf(p))), c.expected)
            << c.fen;
    }
}

TEST(NodeFilterPawnRace, PassedAndFreeWhitePawns) {
    const struct {
        const char* fen;
        const char* pawn;
        bool expected;
        const char* marked = nullptr;
    } cases[] = {
        {"7k/8/8/8/8/8/P7/K7", "a2", true},   // the king is outside the pawn's square
        {"8/8/1k6/8/8/8/P7/K7", "a2", false}, // inside it, next to the file
        {"7k/8/8/1p6/8/8/P7/K7", "a2", false}, // a black pawn beside the path
        {"7k/8/8/8/8/8/P7/K5n1", "a2", false}, // a knight
        {"7k/8/8/1p6/8/8/P7/K7", "a2", false, "b5"}, // a marked black pawn beside the path
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        if (c.marked) tp->m_aSquares[Sq(c.marked)] = 0xA2;
        const uint8_t p = Sq(c.pawn);
        EXPECT_EQ(tp->IsWhitePawnPassedAndFree(int8_t(FileOf(p)), int8_t(RankOf(p))), c.expected) << c.fen;
    }
    TestPosition above("7k/8/8/8/P7/8/8/K7", kWhiteToMove);
    EXPECT_TRUE(above->HasPassedWhitePawnAbove(Sq("e2")));
    EXPECT_FALSE(above->HasPassedWhitePawnAbove(Sq("a5")));
    TestPosition rank("8/7k/8/8/8/P6P/8/K7", kWhiteToMove);
    EXPECT_TRUE(rank->HasFartherPassedPawnOnRank(Sq("h3")));
    EXPECT_FALSE(rank->HasFartherPassedPawnOnRank(Sq("a3"))) << "h3 is nearer the king";
    TestPosition single("8/7k/8/8/8/7P/8/K7", kWhiteToMove);
    EXPECT_FALSE(single->HasFartherPassedPawnOnRank(Sq("h3")));
}

TEST(NodeFilterPawns, OtherWhitePawnWithASafeMove) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"k7/8/8/1P2P3/8/8/8/K7", true},      // b5 pushes
        {"k7/8/1n6/1P2P3/8/8/7P/K7", false},  // b5 blocked; h2 is below the leading pawn
        {"k7/8/1nn5/1P2P3/8/8/8/K7", true},   // b5 takes the loose c6 knight
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestPosition(c.fen, kWhiteToMove)->HasOtherWhitePawnSafeMove(Sq("e5")), c.expected) << c.fen;
}

TEST(NodeFilterPawns, PromotionInTimeWithAPieceLifted) {
    const struct {
        const char* with;
        const char* without;
        const char* square;
    } cases[] = {
        {"k7/8/8/8/8/8/P6r/K7", "k7/8/8/8/8/8/P7/K7", "h2"},
        {"8/8/8/8/8/4k3/P3n3/K7", "8/8/8/8/8/4k3/P7/K7", "e2"},
    };
    for (const auto& c : cases) {
        TestPosition with(c.with, kWhiteToMove);
        TestPosition without(c.without, kWhiteToMove);
        const TChessboard before = *with;
        EXPECT_EQ(with->CanPassedPawnPromoteWithoutPiece(Sq(c.square)), without->CanPassedWhitePawnPromoteInTime())
            << c.with;
        EXPECT_EQ(std::memcmp(before.m_aSquares, with->m_aSquares, 64), 0);
        EXPECT_EQ(std::memcmp(before.m_aPieceCounts, with->m_aPieceCounts, sizeof before.m_aPieceCounts), 0);
    }
}

TEST(NodeFilterPredicates, DistanceAlongTheBlackKingEdge) {
    const struct {
        const char* fen;
        const char* square;
        uint8_t moreThanOne, moreThanTwo;
    } cases[] = {
        {"8/8/8/k7/8/8/8/4K3", "a7", 1, 0}, // the a-file: ranks count
        {"8/8/8/k7/8/8/8/4K3", "b4", 0, 0},
        {"8/8/8/k7/8/8/8/4K3", "h2", 1, 1}, // the file distance is not read
        {"4k3/8/8/8/8/8/8/4K3", "g8", 1, 0}, // the 8th rank: files count
        {"4k3/8/8/8/8/8/8/4K3", "e1", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3", "h5", 1, 1},
        {"8/8/8/6k1/8/8/8/4K3", "g8", 1, 1}, // one file in from the h-file
        {"8/8/8/4k3/8/8/8/4K3", "e8", 255, 255}, // not on an edge
        {"k7/8/8/8/8/8/8/4K3", "a5", 255, 255},  // a corner has no single edge
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        EXPECT_EQ(tp->IsMoreThanOneAlongBlackKingEdge(Sq(c.square)), c.moreThanOne) << c.fen << " " << c.square;
        EXPECT_EQ(tp->IsMoreThanTwoAlongBlackKingEdge(Sq(c.square)), c.moreThanTwo) << c.fen << " " << c.square;
    }
}

TEST(NodeFilterLate, ClosedCommonNeighbours) {
    const struct {
        const char* fen;
        const char* a;
        const char* b;
        bool closed;
    } cases[] = {
        {"5r1k/8/8/3PP3/8/8/8/K7", "e4", "e6", true},  // d5, e5 white; f5 on the rook's file
        {"7k/8/8/3PP3/8/8/8/K7", "e4", "e6", false},   // f5 open
        {"7k/8/8/3PPp2/8/8/8/K7", "e4", "e6", false},  // a black piece does not close f5
        {"7k/8/8/8/8/8/1P6/K7", "a1", "c3", true},     // one common neighbour, b2
        {"7k/8/8/8/8/8/8/K7", "a1", "c3", false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        uint8_t counter = 3;
        const uint8_t a = Sq(c.a), b = Sq(c.b);
        CountClosedCommonNeighbours(*tp, counter, int8_t(FileOf(a)), int8_t(RankOf(a)), int8_t(FileOf(b)),
                                    int8_t(RankOf(b)));
        EXPECT_EQ(counter, c.closed ? 4 : 3) << c.fen;
    }
}

TEST(NodeFilterLate, BlackKingReachingASquareSoon) {
    const struct {
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"4k3/8/4P3/8/8/8/8/K7", "d8", true},   // next to it
        {"4k3/8/4P3/8/8/8/8/K7", "g8", true},   // over f8
        {"R3k3/8/4P3/8/8/8/8/K7", "g8", false}, // f8 seen through the king's square
        {"4k3/8/4P3/8/8/8/8/K7", "e5", false},  // three away
        {"4k3/8/8/8/8/8/8/K3R3", "e6", true},   // d7 and f7 are free
        {"4k3/R7/8/8/8/8/8/K7", "e6", false},   // the rook holds the 7th rank
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanBlackKingReachSquareSoon(Sq(c.square)), c.expected) << c.fen << " " << c.square;
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
    }
}

TEST(NodeFilterPawns, LowestWinnableBlackPawns) {
    const struct {
        const char* fen;
        const char* expected;
    } cases[] = {
        {"k7/8/2p5/8/4p3/8/8/K7", "e4 "},        // only the lower of two free pawns
        {"k7/8/8/2p1p3/8/8/8/K7", "c5 e5 "},     // both on the lowest rank
        {"k7/8/8/8/4p3/8/4N3/K7", ""},           // a held pawn is not a candidate
        {"7k/8/8/8/8/8/8/K7", ""},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        TSquareList out{};
        tp->CollectLowestWinnableBlackPawns(out);
        EXPECT_EQ(Names(out), c.expected) << c.fen;
    }
    // What the out set holds already stays, each square once.
    TestPosition tp("k7/8/8/2p1p3/8/8/8/K7", kWhiteToMove);
    TSquareList out = ListOf({"h7", "e5"});
    tp->CollectLowestWinnableBlackPawns(out);
    EXPECT_EQ(Names(out), "h7 e5 c5 ");
}

TEST(NodeFilterPawns, PawnFacingAWinnableBlackPawn) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
    } cases[] = {
        {"k7/8/8/4P3/8/4p3/8/K7", "e5", "e6", true},    // e3 below on the file
        {"k7/8/8/4P3/4N3/4p3/8/K7", "e5", "e6", false}, // the knight stands between
        {"k7/8/8/4P3/8/8/8/K7", "e5", "e6", false},
        {"k7/8/8/P6p/8/8/8/4K3", "a5", "a6", false},    // a5's mirror square is h4
        {"k7/8/8/7p/P7/8/8/4K3", "a4", "a5", true},     // the mirror square h5
        {"k7/8/8/7p/1P6/8/8/4K3", "b4", "b5", false},   // no mirror test off the edge
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->DoesPawnFaceWinnableBlackPawn(Sq(c.from), Sq(c.to)), c.expected) << c.fen;
    }
}

TEST(NodeFilterPawns, BlackPawnOutrunningWhitePawns) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"k7/8/6P1/8/8/p7/8/7K", true},    // g6 is level and meets nothing
        {"k7/6P1/8/8/8/p7/8/7K", false},   // g7 is a step ahead
        {"k7/8/8/6P1/8/p7/8/7K", true},    // g5 is behind: not counted
        {"k7/8/7P/8/8/p7/8/6K1", false},   // h6 faces its mirror a3
        {"k7/8/6P1/8/8/p7/2N5/7K", false}, // the knight stops a3
        {"k7/8/8/8/8/p7/2N5/7K", true},    // ... but is asked only beside a racing pawn
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        EXPECT_EQ(tp->CanBlackPawnOutrunWhitePawns(Sq("a3")), c.expected) << c.fen;
    }
}

TEST(NodeFilterPawns, WinningTwoBlackPawns) {
    const struct {
        const char* fen;
        std::initializer_list<const char*> set;
        bool expected;
    } cases[] = {
        {"k7/8/8/7R/8/8/1p5p/1K6", {"b2", "h2"}, true},  // the king takes b2, the rook h2
        {"k7/8/8/7R/8/8/1p5p/1K6", {"h2", "b2"}, true},  // set order does not matter here
        {"k7/8/8/7R/8/7p/7p/4K3", {"h3", "h2"}, false},  // both left to the rook
        {"k7/8/8/7R/8/8/1p5p/1K6", {"h2"}, false},       // one square
        {"k7/8/8/7R/8/8/1p6/1K6", {"b2", "h2"}, false},  // only one of them a pawn
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWinTwoBlackPawns(ListOf(c.set)), c.expected) << c.fen;
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
    }
    // The two wins claimed: the king takes b2, the rook h2.
    EXPECT_TRUE(BruteWins("k7/8/8/7R/8/8/1p5p/1K6", Sq("b2"), Sq("b1"), 3));
    EXPECT_TRUE(BruteWins("k7/8/8/7R/8/8/1p5p/1K6", Sq("h2"), Sq("h5"), 3));
}

TEST(NodeFilterChecks, CheckDrivingTheKingToTheEdge) {
    TPlainCutOffScope plain;
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"8/6k1/4K3/8/8/8/8/6R1", true},  // every flight goes to the edge
        {"4k3/8/8/8/8/8/8/K3R3", false},  // Kd7 and Kf7 leave the edge and no mate follows
        {"4k3/4Q3/8/8/8/8/8/K7", false},  // the king takes the queen
        {"3rk3/8/8/8/8/8/8/K3R3", false}, // the rook can block
        {"4k3/8/8/8/8/8/8/K7", false},    // no check
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 8);
        EXPECT_EQ(tp->DoesCheckDriveKingToEdge(), c.expected) << c.fen;
    }
    // Kh8, Kg8 and Kh6 stay on the edge: each runs into a short mate.
    TestPosition tp("8/R6k/5K2/8/8/8/8/8", 8);
    const TChessboard before = *tp;
    EXPECT_TRUE(tp->DoesCheckDriveKingToEdge());
    EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
    for (const char* child : {"7k/R7/5K2/8/8/8/8/8", "6k1/R7/5K2/8/8/8/8/8", "8/R7/5K1k/8/8/8/8/8"})
        EXPECT_TRUE(brute_force::MatesWithin(child, 3)) << child;
    // c2-c4 checks: the d4 pawn can take it en passant only right after the double step.
    const char* const kDoubleStep = "8/8/3K4/1k1N4/2Pp4/1P6/8/8";
    EXPECT_TRUE(TestPosition(kDoubleStep, 8)->DoesCheckDriveKingToEdge());
    TestPosition ep(kDoubleStep, 8);
    ep.SetLastMove("c2", "c4");
    EXPECT_FALSE(ep->DoesCheckDriveKingToEdge());
    // With too few plies left for the mates the flights stop the drive.
    EXPECT_FALSE(TestPosition("8/R6k/5K2/8/8/8/8/8", 2)->DoesCheckDriveKingToEdge());
}

TEST(NodeFilterPredicates, QueenCheckingAgainAfterAReply) {
    // Black to move; the queen c4 checks from c8 after a quiet reply, but a
    // reply that checks the white king leaves that check illegal.
    TestPosition tp("1r5k/8/8/8/2Q5/8/8/K7", kBlackToMove);
    struct Row {
        const char* from;
        const char* to;
        bool checksAgain;
    };
    const Row rows[] = {{"b8", "b7", true}, {"b8", "b1", false}};
    for (const Row& row : rows)
        EXPECT_EQ(tp->CanPieceCheckAgainAfterReply(Sq("c4"), Mv(row.from, row.to)), row.checksAgain) << row.to;
}

} // namespace
