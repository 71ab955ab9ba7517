// The sea-snake pattern: the pendulum search over positions with and without
// the pattern, the position tests of the analysis and the pawn-run test.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "heuristics/heuristic_analysis.h"
#include "heuristics/sea_snake.h"
#include "heuristics/sea_snake_steps.h"
#include "platform/settings.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/plain_cut_off_scope.h"
#include "support/problem_solving.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Pairs the record filled by the search with a copy of the loose-piece list it leaves in the
// search context, so a test can check both after one call.
struct PendulumResult {
    TSeaSnakeParameters m_record;
    TSquareList m_loose;
};

// Starts the pendulum search from empty lists and a default-built record. The position comes in by
// reference, so a caller can compare the board before and after the call.
PendulumResult RunPendulumSearch(TestPosition& p) {
    TSquareList keyWhite{}, guards{}, mateSquares{}, loose{}, pawnChain{}, pawnMates{};
    TSquareList64 frozen{};
    int8_t level = 0;
    PendulumResult r;
    // The local lists satisfy the signature and are dropped afterwards. The `loose` list passed
    // here is not the one tests look at: m_loose is read from the context's
    // m_aSeaSnakeTriggerSquares.
    p->FindSeaSnakePendulum(r.m_record, 9, keyWhite, frozen, guards, mateSquares, loose, pawnChain, pawnMates, level,
                            0);
    r.m_loose = p.m_pContext->m_aSeaSnakeTriggerSquares;
    return r;
}

// White: king, pawns d5, e4, h6. Black: king h8 shut in by its bishop g8 and
// pawn h7, pawns d6 and e5 blocked. The bishop can only swing g8-f7: e6 and
// d5 are guarded by White's pawn chain.
constexpr const char* kBishopPendulum = "6bk/7p/3p3P/3Pp3/4P3/8/8/K7";

} // namespace

TEST(SeaSnakeParameters, FreshRecordAndTrackedView) {
    const TSeaSnakeParameters r = TSeaSnakeParameters::Fresh();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    // The comparison runs over raw memory, so it depends on the record's layout as well as its
    // defaults. A new default, or a field inserted ahead of a non-zero byte, fails here even
    // though no field is named.
    const uint8_t expected[37] = {255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 37), 0);
    EXPECT_FALSE(r.IsValid());

    // Starting from the fresh record keeps every field not set below at its default. The three
    // squares g8, f7 and e6 differ, so a mix-up between them in the tracked view cannot go
    // unnoticed.
    TSeaSnakeParameters s = r;
    s.m_nPendulumSquare2 = Sq("g8");
    s.m_nPendulumSquare1 = Sq("f7");
    s.m_nApproachSquare = Sq("e6");
    s.m_nPendulumPieceCode = BB;
    s.m_bWideBishopRegion = 1;
    s.m_aRegion[0] = Sq("g8");
    s.m_nRegionCount = 1;
    const TTrackedPieceRecord t = s.AsTrackedPiece();
    // The order is crossed: the view's first square comes from m_nPendulumSquare2 (g8) and its
    // second from m_nPendulumSquare1 (f7).
    EXPECT_EQ(t.m_nFirstSquare, int8_t(Sq("g8")));
    EXPECT_EQ(t.m_nSecondSquare, Sq("f7"));
    EXPECT_EQ(t.m_nKingTarget, Sq("e6"));
    EXPECT_EQ(t.m_nPieceCode, BB);
    EXPECT_EQ(t.m_bListMode, 1);
    // The candidate list is built from m_aRegion and m_nRegionCount, so the count has to be kept
    // in step with the squares written there.
    EXPECT_EQ(t.m_candidates.m_nCount, 1);
    EXPECT_EQ(t.m_candidates.m_aSquares[0], Sq("g8"));
}

TEST(FindSeaSnakePendulum, DetectionTable) {
    struct Case {
        const char* what;
        const char* fen;
        int plies;
        const char* square2; // nullptr: no pattern
        const char* square1;
    };
    // The refused rows are small changes to kBishopPendulum. Without the pawn h6 nothing guards
    // g7, so the king on h8 has a flight. A bishop on a8 looks down the open diagonal b7-c6-d5 and
    // backs a capture on d5, as a black pawn on c6 does. Without the pawn e4, d5 has no guard at
    // all. An odd ply count means White to move and an even one Black, hence 16 in the pass row.
    const Case cases[] = {
        {"bishop swinging before a blocked pawn chain", kBishopPendulum, 17, "g8", "f7"},
        {"the same with the white king walking in", "6bk/7p/3p3P/3Pp3/4P3/2K5/8/8", 17, "g8", "f7"},
        {"Black to move: searched after Black's pass", kBishopPendulum, 16, "g8", "f7"},
        {"black king with a flight square", "6bk/7p/3p4/3Pp3/4P3/8/8/K7", 17, nullptr, nullptr},
        {"two bishops with two squares each", "b5bk/7p/2Np3P/3Pp3/4P3/8/8/K7", 17, nullptr, nullptr},
        {"a second bishop makes d5 safe to take", "b5bk/7p/3p3P/3Pp3/4P3/8/8/K7", 17, nullptr, nullptr},
        {"bishop with a third square: d5 unguarded", "6bk/7p/3p3P/3P4/8/8/8/K7", 17, nullptr, nullptr},
        {"black pawn chain backs the capture on d5", "6bk/7p/2pp3P/2PPp3/4P3/8/8/K7", 17, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, c.plies);
        // The search works on the caller's own board, so anything it changes on the way must be
        // put back, whether or not it finds a pattern.
        const TChessboard before = *p;
        const PendulumResult r = RunPendulumSearch(p);
        EXPECT_TRUE(SameBoard(before, *p));
        // The null test has to come before the square comparisons, because a row without a pattern
        // has no square names to hand to Sq.
        if (!c.square2) {
            EXPECT_FALSE(r.m_record.IsValid());
            continue;
        }
        EXPECT_EQ(r.m_record.m_nPendulumSquare2, Sq(c.square2));
        EXPECT_EQ(r.m_record.m_nPendulumSquare1, Sq(c.square1));
        // No black pawn had to be traced to its capture chain.
        EXPECT_EQ(r.m_record.m_nExtraFinalMoves, 0);
        EXPECT_EQ(r.m_record.m_nRookTargetSquare, kNoSquare);
    }
}

// This is the diagram DetectionTable refuses because two bishops have two squares each. Naming g8
// and f7 in the context settles which bishop is the pendulum, and the one on a8 is then listed as
// loose instead of spoiling the pattern.
TEST(FindSeaSnakePendulum, GivenSquaresKeepOtherTwoSquarePiecesLoose) {
    TestPosition p("b5bk/7p/2Np3P/3Pp3/4P3/8/8/K7", 17);
    TSearchContext& ctx = *p.m_pContext;
    // The flag and the squares are set together before the search. The result goes to a separate
    // record inside RunPendulumSearch, so finding g8 and f7 there shows that the search itself
    // carried them over.
    ctx.m_bSeaSnakeParamsGiven = 1;
    ctx.m_seaSnakeParams = TSeaSnakeParameters::Fresh();
    ctx.m_seaSnakeParams.m_nPendulumSquare2 = Sq("g8");
    ctx.m_seaSnakeParams.m_nPendulumSquare1 = Sq("f7");
    const PendulumResult r = RunPendulumSearch(p);
    EXPECT_EQ(r.m_record.m_nPendulumSquare2, Sq("g8"));
    EXPECT_EQ(r.m_record.m_nPendulumSquare1, Sq("f7"));
    EXPECT_TRUE(r.m_loose.Contains(Sq("a8")));
    EXPECT_FALSE(r.m_loose.Contains(Sq("g8")));
}

TEST(AnalyseSeaSnakeLine, RejectsWithoutTouchingThePosition) {
    struct Case {
        const char* what;
        const char* fen;
        int plies;
    };
    // Each row aims at a different ground for refusal: the rook h1 checks a1 along the empty first
    // rank, the depth is too small, or the material does not qualify. The 14-ply row uses the
    // diagram that DetectionTable accepts with 17 plies, so its men are not the obstacle.
    const Case cases[] = {
        {"white in check", "6bk/7p/3p3P/3Pp3/4P3/8/8/K6r", 17},
        {"only 14 plies left", kBishopPendulum, 14},
        {"kings, queens and rooks only", "6rk/8/8/8/8/8/8/K5Q1", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, c.plies);
        const TChessboard before = *p;
        TSeaSnakeParameters record;
        std::vector<TSeaSnakeRouteStep> route;
        p->AnalyseSeaSnakeLine(record, p.m_pContext->m_seaSnakeAuxBlock, route);
        EXPECT_FALSE(record.IsValid());
        // The route is an output too: a refused analysis must leave no steps behind for a caller
        // to follow.
        EXPECT_TRUE(route.empty());
        EXPECT_TRUE(SameBoard(before, *p));
    }
}

TEST(IsSeaSnakeCandidatePosition, FailingGates) {
    struct Case {
        const char* what;
        const char* fen;
        int plies;
    };
    const Case cases[] = {
        {"kings, queens and rooks only", "6rk/8/8/8/8/8/8/K5Q1", 17},
        {"14 plies left", kBishopPendulum, 14},
        // Black to move: from g7 the black king would have two further flights.
        {"black king with a roomy flight square", "7k/8/8/8/8/8/8/K3B3", 16},
        {"connected black pawns running to promotion", "7k/8/8/8/8/8/3pp3/K6B", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, c.plies);
        EXPECT_FALSE(p->IsSeaSnakeCandidatePosition());
    }
}

TEST(DetectSeaSnakePattern, GivesUpBeforeTryingMoves) {
    // The range is an initializer list, so both pairs need one type. Class template argument
    // deduction decays the string literal to const char*, which matches kBishopPendulum.
    for (auto [fen, plies] : {std::pair{kBishopPendulum, 13}, std::pair{"6rk/8/8/8/8/8/8/K5Q1", 17}}) {
        SCOPED_TRACE(fen);
        TestPosition p(fen, plies);
        // The white king stands on a1 in both diagrams and may legally go to b1, so the zero
        // result comes from the position and its depth, not from an unplayable candidate.
        TChessMove move = Mv("a1", "b1");
        EXPECT_EQ(p->DetectSeaSnakePattern(1, &move), 0);
        EXPECT_TRUE(p.m_problem.m_seaSnakeMoves.empty());
    }
}

TEST(CanBlackPawnRunToPromotion, Table) {
    struct Case {
        const char* what;
        const char* fen;
        const char* pawn;
        bool runs;
    };
    // The whole way to promotion counts, not just the next step: the knight on h2 stops the pawn
    // h4 although h3 is empty, and the rook on g1 bears on h1 at the end of the file. The white
    // king on g2, by contrast, already covers h3.
    const Case cases[] = {
        {"free pawn, white king far", "K7/8/8/8/7p/8/8/k7", "h4", true},
        {"connected pawns on the second rank", "K7/8/8/8/8/8/3pp3/k7", "d2", true},
        {"path blocked by a white piece", "K7/8/8/8/7p/8/7N/k7", "h4", false},
        {"square ahead guarded by a white rook", "K7/8/8/8/7p/8/k7/6R1", "h4", false},
        {"white king next to the square ahead", "8/8/8/8/7p/8/6K1/k7", "h4", false},
        {"white pawn beside the square ahead", "K7/8/8/8/7p/6P1/8/k7", "h4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 17);
        EXPECT_EQ(p->CanBlackPawnRunToPromotion(Sq(c.pawn)), c.runs);
        // The board-wide question may share the expected value because no row mixes a running
        // black pawn with one that cannot run. A new row with such a mix would need a second
        // expected value.
        EXPECT_EQ(p->HasBlackPawnRunningToPromotion(), c.runs);
    }
}

TEST(IsQueenAndKnightAgainstUncrowdedKing, CountsBlackNeighbours) {
    // The rook d8 and the pawn d7 are two black neighbours of the king e8, which is still
    // accepted; the bishop f8 in the next position makes three and turns the answer. The temporary
    // position lives until the end of the full expression, so calling through it is valid.
    EXPECT_TRUE(TestPosition("3rk3/3p4/8/8/8/8/8/K2QN3", 9)->IsQueenAndKnightAgainstUncrowdedKing());
    EXPECT_FALSE(TestPosition("3rkb2/3p4/8/8/8/8/8/K2QN3", 9)->IsQueenAndKnightAgainstUncrowdedKing());
    // Here the king has no black neighbour at all; the extra white pawn on a2 is what breaks the
    // queen-and-knight material.
    EXPECT_FALSE(TestPosition("4k3/8/8/8/8/8/P7/K2QN3", 9)->IsQueenAndKnightAgainstUncrowdedKing());
}

TEST(FindWhiteKingTriangleSquare, Table) {
    struct Case {
        const char* what;
        const char* fen;
        const char* square; // nullptr: none
    };
    // The expected squares fit a scan up the a-file before the b-file. With the black king on a4,
    // a1 to a7 lie within three squares of it, so a8 at distance four comes first. With a rook on
    // a8, a1 to a7 are covered and a8 is occupied, so the scan moves on to b1. The kings must also
    // be near enough: e7 and e3, four apart, give none.
    const Case cases[] = {
        {"kings four squares apart", "8/4k3/8/8/8/4K3/8/8", nullptr},
        {"first free corner", "8/4k3/8/8/4K3/8/8/8", "a1"},
        {"the a-file is covered by a black rook", "r7/4k3/8/8/4K3/8/8/8", "b1"},
        {"squares within three of the black king are passed over", "8/8/8/8/k2K4/8/8/8", "a8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 17);
        EXPECT_EQ(p->FindWhiteKingTriangleSquare(), c.square ? Sq(c.square) : kNoSquare);
    }
}

TEST(DoesWhiteMateWithoutPiece, Table) {
    struct Case {
        const char* what;
        const char* fen;
        const char* square;
        uint8_t answer;
    };
    // Three answers are possible. Lifting the knight e5 would open the e-file on the black king
    // with White to move, which is no legal position, and gives 255. Lifting the knight c3 exposes
    // White's own king to the bishop e5 and gives 0. Without the bishop d8, Rh8 mates along the
    // back rank and gives 1.
    const Case cases[] = {
        {"shields the black king from a white rook", "4k3/8/8/4n3/8/8/8/K3R3", "e5", 255},
        {"shields the white king from a black bishop", "7k/8/8/4b3/8/2N5/8/K7", "c3", 0},
        {"the bishop alone stops the rook's mate", "k2b4/8/K7/8/8/8/8/7R", "d8", 1},
        {"a pawn far away changes nothing", "k2b4/7p/K7/8/8/8/8/7R", "h7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 1);
        p->m_nSpecialHeuristics = SH_3MOVESTOMATE | SH_SEASNAKE;
        p->m_nHeuristicStateWord = p->ComputeHeuristicStateWord();
        // The snapshot is taken after the flags and the state word are set, so it holds the board
        // exactly as the call finds it.
        const TChessboard before = *p;
        EXPECT_EQ(p->DoesWhiteMateWithoutPiece(Sq(c.square)), c.answer);
        EXPECT_TRUE(SameBoard(before, *p));
    }
    // The mate found without the bishop is a real one.
    EXPECT_TRUE(brute_force::MatesWithin("k7/8/K7/8/8/8/8/7R", 1));
    EXPECT_FALSE(brute_force::MatesWithin("k2b4/8/K7/8/8/8/8/7R", 1));
}

TEST(SeaSnakeAnalysisHelpers, PawnsAndBoxedBishops) {
    // The bishop a8 has a single diagonal, and its own pawn on b7 closes it at the first square.
    // That makes b7 the one pawn to be listed.
    TestPosition p("b6k/1p5p/8/3p4/3P4/4P3/8/K7", 17);
    EXPECT_FALSE(p->CanWhitePawnStillAct(Sq("d4"))); // black pawn ahead, nothing to take
    EXPECT_TRUE(p->CanWhitePawnStillAct(Sq("e3")));  // free file
    TestPosition q("7k/8/8/3n4/4P3/8/8/K7", 17);
    EXPECT_TRUE(q->CanWhitePawnStillAct(Sq("e4"))); // a black piece to take

    p->ListBlackPawnsBesideBoxedBishops();
    const TSquareList& boxed = p.m_pContext->m_aSeaSnakeBoxedBishopPawns;
    ASSERT_EQ(boxed.m_nCount, 1);
    EXPECT_EQ(boxed.m_aSquares[0], Sq("b7"));

    TestPosition r("7k/1p6/2b5/8/8/8/8/K7", 17); // the bishop has free diagonal squares
    r->ListBlackPawnsBesideBoxedBishops();
    EXPECT_EQ(r.m_pContext->m_aSeaSnakeBoxedBishopPawns.m_nCount, 0);

    // A pawn the set-up marked blocked is a black pawn for both tests.
    p->m_aSquares[Sq("d5")] = uint8_t(BP | MARK);
    // The mark sits in the square's own byte, so comparing that byte with plain BP would miss both
    // pawns; the code under test has to allow for it.
    p->m_aSquares[Sq("b7")] = uint8_t(BP | MARK);
    EXPECT_FALSE(p->CanWhitePawnStillAct(Sq("d4")));
    p->ListBlackPawnsBesideBoxedBishops();
    // This is the second call on the same context. A count of one, not two, shows that the earlier
    // result does not pile up in the list.
    ASSERT_EQ(p.m_pContext->m_aSeaSnakeBoxedBishopPawns.m_nCount, 1);
    EXPECT_EQ(p.m_pContext->m_aSeaSnakeBoxedBishopPawns.m_aSquares[0], Sq("b7"));
}

TEST(SeaSnakeAnalysisHelpers, PinsWallsAndPromotingPawns) {
    TestPosition p("4k3/8/4n3/8/8/8/8/K3R3", 17);
    // The coordinates are zero-based file and rank pairs, first the piece and then the pinner: 4,
    // 5 is e6 and 4, 0 is e1.
    EXPECT_TRUE(TChessboard::IsPinnedToBlackKingBy(*p, 4, 5, 4, 0));
    TestPosition q("4k3/8/4r3/8/8/8/8/K3R3", 17);
    EXPECT_FALSE(TChessboard::IsPinnedToBlackKingBy(*q, 4, 5, 4, 0)); // the rook can take the pinner
    // On a file only a pawn with something to take is pinned, a blocked-marked
    // pawn as much as a plain one.
    TestPosition m("4k3/8/4p3/8/8/8/8/K3R3", 17);
    EXPECT_FALSE(TChessboard::IsPinnedToBlackKingBy(*m, 4, 5, 4, 0));
    m->m_aSquares[Sq("e6")] = uint8_t(BP | MARK);
    EXPECT_FALSE(TChessboard::IsPinnedToBlackKingBy(*m, 4, 5, 4, 0));

    // A square a plain white rook guards is not safe; the rook joins the guards.
    TestPosition s("7k/8/8/8/8/8/8/K2R4", 17);
    TSquareList keyWhite{}, guards{};
    TSquareList64 frozen{};
    // File 3, rank 5 is d6, reached by the rook d1 up the open d-file. The call has a side effect
    // besides its answer: it adds the guarding piece to the list. The later query for e6 lies off
    // the rook's lines and is answered true.
    EXPECT_FALSE(s->IsSquareSafeForBlackPiece(3, 5, keyWhite, guards, frozen));
    ASSERT_EQ(guards.m_nCount, 1);
    EXPECT_EQ(guards.m_aSquares[0], Sq("d1"));
    EXPECT_TRUE(s->IsSquareSafeForBlackPiece(4, 5, keyWhite, guards, frozen));

    TestPosition w("6b1/6P1/8/8/8/8/8/K6k", 17);
    EXPECT_EQ(w->FindWhitePawnPromotingBesideBishop(Sq("g8")), Sq("g7"));
    TestPosition v("6b1/5P2/8/8/8/8/8/K6k", 17); // same square colour as the bishop
    // None is reported as 0 here, unlike FindWhiteKingTriangleSquare, which returns kNoSquare. The
    // value cannot be confused with a real find, since no pawn stands on a corner square.
    EXPECT_EQ(v->FindWhitePawnPromotingBesideBishop(Sq("g8")), 0);
}

TEST(IsBlackStalematedWithoutPiece, LiftsAndRestores) {
    // Without its knight Black has only the king, and the bishop then covers a7.
    TestPosition p("k7/2K5/1n6/8/8/4B3/8/8", 17);
    const TChessboard before = *p;
    // The king c7 already covers b7 and b8. The bishop e3 reaches a7 only through b6, so attacks
    // must be judged with the knight already off the board.
    EXPECT_TRUE(p->IsBlackStalematedWithoutPiece(Sq("b6")));
    EXPECT_TRUE(SameBoard(before, *p));
    TestPosition q("k7/2K5/1n6/8/8/8/8/8", 17); // a7 stays free
    EXPECT_FALSE(q->IsBlackStalematedWithoutPiece(Sq("b6")));
}

TEST(RunSeaSnakePendulumSteps, BishopPendulumWithBlockedPawnsNeedsNoTempoPiece) {
    TestPosition p(kBishopPendulum, 17);
    const TChessboard before = *p;
    TSeaSnakeParameters record;
    TSeaSnakeWork work;
    std::vector<TSeaSnakeRouteStep> route;
    EXPECT_TRUE(RunSeaSnakePendulumSteps(*p, record, work, route));
    EXPECT_TRUE(SameBoard(before, *p));
    EXPECT_EQ(record.m_nPendulumSquare2, Sq("g8"));
    EXPECT_EQ(record.m_nPendulumSquare1, Sq("f7"));
    EXPECT_EQ(record.m_nPendulumPieceCode, BB);
    EXPECT_EQ(record.m_nBlackRookSquare, kNoSquare); // no tempo bishop
    // An empty route and piece map do not mean failure. Success is told by the return value and
    // the pendulum fields of the record.
    EXPECT_TRUE(route.empty());
    EXPECT_TRUE(work.m_pieceMap.empty());
}

// Every white man must either guard against a loose black piece or be the
// one tempo bishop; a man with a black pawn straight ahead of it is not asked.
TEST(CollectSeaSnakeTempoPieces, MenWithABlackPawnAheadAreNotAsked) {
    struct Case {
        const char* what;
        const char* fen;
        bool accepted;
    };
    // The two rook rows differ just in the rook's file. On a6 it stands under the black pawn a7
    // and is skipped; on b6 nothing is ahead of it, so it is asked, has nothing to guard and sinks
    // the whole collection.
    const Case cases[] = {
        {"only pawns, each under a black pawn", kBishopPendulum, true},
        {"a rook with a black pawn straight ahead", "6bk/p6p/R2p3P/3Pp3/4P3/8/8/K7", true},
        {"a rook with nothing to guard", "6bk/p6p/1R1p3P/3Pp3/4P3/8/8/K7", false},
        {"a knight with a black pawn straight ahead", "6bk/p6p/N2p3P/3Pp3/4P3/8/8/K7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 17);
        TSeaSnakeParameters record = TSeaSnakeParameters::Fresh();
        // The pendulum is entered by hand, with the values the search finds for this diagram, so
        // the collection step can be tested without running the search first.
        record.m_nPendulumSquare2 = Sq("g8");
        record.m_nPendulumSquare1 = Sq("f7");
        record.m_nPendulumPieceCode = BB;
        TSeaSnakeParameters out = record;
        TSquareList keyWhite{}, guards{}, pawns{}, loose{};
        TSeaSnakePieceMap map;
        std::vector<TSeaSnakeRouteStep> route;
        EXPECT_EQ(p->CollectSeaSnakeTempoPieces(record, keyWhite, guards, pawns, loose, map, route, out), c.accepted);
        EXPECT_TRUE(route.empty());
        // This holds for the refused row as well: no half-chosen tempo piece may be left in the
        // output record.
        EXPECT_EQ(out.m_nTempoPieceSquare, kNoSquare);
    }
}

TEST(ShouldForceSafeMode, PendulumPositionIsSolvedSafely) {
    TestPosition p(kBishopPendulum, 17);
    EXPECT_TRUE(p->ShouldForceSafeMode(false, nullptr));
    // The call does more than answer: it also switches on safe mode in the problem, which is why
    // both the return value and the stored flag are checked.
    EXPECT_EQ(p.m_problem.m_bSafeMode.load(), 1);
}

// The solves get register room as in the program (1 GiB machine).
class SeaSnakeSolve : public ::testing::Test {
protected:
    // This changes process-wide settings, so every test using the fixture depends on TearDown to
    // put them back for the tests that follow.
    void SetUp() override { ComputeDerivedLimits(uint64_t(1) << 30); }
    void TearDown() override {
        TempRegisterLimitMiB = m_nTempLimit;
        SchedulerThreadCap = m_nThreadCap;
        PrecalcMemoryLimitBytes = m_nPrecalcLimit;
    }
    // These initialisers run when the fixture is constructed, before SetUp, and therefore capture
    // the old limits. Reading them inside SetUp after the call would save the new ones instead.
    uint32_t m_nTempLimit = TempRegisterLimitMiB.load(), m_nThreadCap = SchedulerThreadCap.load();
    uint64_t m_nPrecalcLimit = PrecalcMemoryLimitBytes.load();
};

// The start-position analysis sees the pendulum in real long problems, and
// the solves that follow it keep the plain search's key. Each key is the only
// one the brute-force solver finds.
TEST_F(SeaSnakeSolve, PendulumProblemsKeepThePlainSearchKey) {
    const struct {
        const char* what;
        const char* fen;
        int moves;
        const char* key;
    } cases[] = {
        {"king and knight take the blocked pawn", "6bk/7p/2Kp3P/2NPp3/4P3/8/8/8", 8, "c6d6"},
        {"king already inside, pawns only", "6bk/4K2p/3p1p1P/3Pp3/4P3/5P2/8/8", 8, "e7d6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A mate in n moves takes 2n - 1 plies, so eight moves give 15. That is just above the 14
        // plies refused in the tests above; a seven-move problem would have 13 and could not serve
        // here.
        RegisteredPosition root(c.fen, 2 * c.moves - 1, 2 * c.moves - 1);
        // The flags are cleared first, so SH_SEASNAKE can be present afterwards only because the
        // analysis set it.
        root->m_nSpecialHeuristics = 0;
        root->m_shSearchFlags = 0;
        TAnswerCountMap answers;
        root->PrepareHeuristicAnalysis(0, &answers);
        EXPECT_TRUE(root->HasSpecialHeuristic(SH_SEASNAKE));
        EXPECT_EQ(root.m_pContext->m_seaSnakeParams.m_nPendulumSquare2, Sq("g8"));
        EXPECT_EQ(root.m_pContext->m_seaSnakeParams.m_nPendulumSquare1, Sq("f7"));
        EXPECT_EQ(root.m_pContext->m_seaSnakeParams.m_nPendulumPieceCode, BB);

        // One key: the first-solution solves are enough.
        const std::set<std::string> withHeuristics = UciSet(Solve(*MakeProblem(c.fen, c.moves, false)));
        std::set<std::string> plain;
        {
            // The scope object applies plain searching until the inner block closes, so the next
            // row's heuristic solve is not affected. `plain` is declared outside the block to
            // outlive it.
            TPlainCutOffScope plainSearch;
            plain = UciSet(Solve(*MakeProblem(c.fen, c.moves, false)));
        }
        // The plain result is first tied to the known key and then used as the yardstick, so a
        // failure shows which of the two solves went astray.
        EXPECT_EQ(plain, UciSet({c.key}));
        EXPECT_EQ(withHeuristics, plain);
    }
}
