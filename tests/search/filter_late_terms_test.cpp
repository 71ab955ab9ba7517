// The late scoring stages of the node move filter's main loop, each run on a
// node, its frame of node values (set by hand) and one played move.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "search/filter_late_terms.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// A node, its frame and one move played into the node's child slot, as the
// main loop hands them to a stage.
struct Bench {
    TestPosition tp;
    std::unique_ptr<TNodeFilterFrame> frame = std::make_unique<TNodeFilterFrame>();
    TChessMove move{};
    TMainLoopMove m{};

    Bench(const char* fen, int plies) : tp(fen, plies) {}
    TNodeFilterFrame& f() { return *frame; }

    void Play(const char* from, const char* to, uint8_t promotion = 0) {
        move = Mv(from, to, promotion);
        m = TMainLoopMove{};
        m.pMove = &move;
        m.nPiece = tp->m_aSquares[move.m_nFrom];
        m.nFromFile = uint8_t(FileOf(move.m_nFrom));
        m.nFromRank = uint8_t(RankOf(move.m_nFrom));
        m.nToFile = uint8_t(FileOf(move.m_nTo));
        m.nToRank = uint8_t(RankOf(move.m_nTo));
        m.pChild = tp.Play(*tp, move);
        ASSERT_NE(m.pChild, nullptr) << MoveText(move);
    }
    int S() const { return m.nWeightedScore; }
    int F() const { return int8_t(m.nFineScore); }
};

TSquareList ListOf(std::initializer_list<const char*> squares) {
    TSquareList list{};
    for (const char* s : squares) list.Insert(Sq(s));
    return list;
}

// ---- Lone queen and rook pair ----

TEST(LateTermsLoneQueen, MinorPieceAndRegionTermsByPliesLeft) {
    struct Case {
        const char* name;
        const char* fen;
        int plies;
        uint8_t minor;
        const char* from;
        const char* to;
        int s, fine;
    };
    const char* knight = "8/8/3k4/8/8/2n5/8/Q5K1";
    const char* none = "8/8/3k4/8/8/8/8/Q5K1";
    // Qxd3+ leaves the king on b3 only a2 and a4, both on the edge.
    const char* bishopCheck = "3Q4/8/8/8/8/Pk1b4/8/2K5";
    const Case cases[] = {
        // Taking the undefended knight: S -= 7 and nothing else of the minor or region items.
        {"queen takes the undefended knight", knight, 9, Sq("c3"), "a1", "c3", -7, 0},
        {"same, deep node", knight, 21, Sq("c3"), "a1", "c3", -7, 0},
        // Taking the bishop is all the minor-piece item gives, even with a check
        // that drives the king to the edge.
        {"queen takes the bishop with an edge-driving check", bishopCheck, 19, Sq("d3"), "d8", "d3", -7, 0},
        {"same, too few plies for the check term", bishopCheck, 17, Sq("d3"), "d8", "d3", -7, 0},
        // The same check without the capture, the bishop left on a8: the fine term.
        {"edge-driving check, the bishop not taken", "b2Q4/8/8/8/8/Pk6/8/2K5", 19, Sq("a8"), "d8", "d3", -3, -2},
        {"same, too few plies for the check term", "b2Q4/8/8/8/8/Pk6/8/2K5", 17, Sq("a8"), "d8", "d3", -3, 0},
        // No minor piece and few plies: no region term (the width would drop by 3).
        {"no minor piece, few plies", none, 9, kNoSquare, "a1", "a2", 0, 0},
        {"no minor piece, deep node", none, 17, kNoSquare, "a1", "a2", -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.fen, c.plies);
        b.f().nLoneQueenMode = 1;
        b.f().nBlackMinorSquare = c.minor;
        b.f().bBlackMinorUndefended = true;
        b.f().nKingWalkBefore = 10;
        b.Play(c.from, c.to);
        // The region is three squares narrower after the move than before.
        b.f().nRegionWidthBefore = uint8_t(b.m.pChild->GetBlackKingRegionWidth() + 3);
        EXPECT_EQ(ScoreLateMainLoopTerms(*b.tp, b.f(), b.m), MLS_GO_ON);
        EXPECT_EQ(b.S(), c.s);
        EXPECT_EQ(b.F(), c.fine);
    }
}

TEST(LateTermsLoneQueen, QueenAgainstTheRunawayPawn) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        int s;
        bool winnable = false, undefended = true;
    };
    // Black's runaway pawn on c3, its stop square c2; the black king far away.
    const Case cases[] = {
        {"queen leaves the stop square", "7k/8/8/8/8/2p5/2Q5/6K1", "c2", "d1", 1},
        {"queen on the stop square takes the pawn", "7k/8/8/8/8/2p5/2Q5/6K1", "c2", "c3", 0},
        {"queen takes the undefended pawn", "7k/8/8/8/8/2p5/8/Q5K1", "a1", "c3", -5},
        {"queen steps onto the stop square", "7k/8/8/8/8/2p5/Q7/6K1", "a2", "c2", -3},
        // The approach to the stop square counts even when the pawn's own terms do not apply.
        {"winnable pawn, queen steps onto the stop square", "7k/8/8/8/8/2p5/Q7/6K1", "a2", "c2", -3, true},
        {"defended pawn, queen steps onto the stop square", "7k/8/8/8/8/2p5/Q7/6K1", "a2", "c2", -3, false, false},
        {"winnable pawn, queen reaches the stop square's rank", "7k/8/8/8/8/2p5/8/Q5K1", "a1", "a2", -2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.fen, 9);
        b.f().nLoneQueenMode = 1;
        b.f().nRunawayPawnStopSquare = Sq("c2");
        b.f().bRunawayPawnWinnable = c.winnable;
        b.f().bRunawayPawnUndefended = c.undefended;
        b.Play(c.from, c.to);
        ScoreLoneQueenTerms(*b.tp, b.f(), b.m);
        EXPECT_EQ(b.S(), c.s);
        EXPECT_EQ(b.F(), 0);
    }
}

TEST(LateTermsRookPair, RooksOnOneLineAndAlongTheEdge) {
    struct Case {
        const char* from;
        const char* to;
        bool heuristic;
        int s;
    };
    // The black king on the 8th rank; the rooks on a1 and h2.
    const Case cases[] = {
        {"h2", "h1", true, -4}, // onto one rank, as far along the edge as before
        {"a1", "a7", true, 0},  // no line, still far along the edge
        {"h2", "f2", true, 4},  // next to the king's file along the edge
        {"h2", "h1", false, 0}, // the edge heuristic is off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + c.to);
        Bench b("4k3/8/8/8/8/8/7R/R5K1", 9);
        if (c.heuristic) b.tp->m_nSpecialHeuristics |= SH_KEEPKINGWITHINEXTEDGE;
        b.Play(c.from, c.to);
        ScoreRookPairTerm(*b.tp, b.f(), b.m);
        EXPECT_EQ(b.S(), c.s);
    }
}

// ---- Black's passed pawn ----

TEST(LateTermsPassedPawn, CheckCoveringThePromotionSquare) {
    struct Case {
        const char* name;
        const char* fen;
        int s, fine;
    };
    const Case cases[] = {
        {"rook check along the 1st rank, no black officer", "3R4/8/8/8/8/5K2/1p6/7k", -4, -1},
        {"the same with a far black knight", "3R4/n7/8/8/8/5K2/1p6/7k", -2, -1},
        // The king takes the unguarded checker: no term at all.
        {"checker the king can take", "3R4/8/8/8/8/8/1p4K1/4k3", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.fen, 9);
        b.f().nBlackPassedPawn = Sq("b2");
        b.f().bBlackPawnUnstoppable = true;
        // Without black pawns in the set the far-pawn verdict does not change.
        const bool officer = b.tp->m_aPieceCounts[PC_BN] > 0;
        b.f().bBlackPawnsFarFromKing = officer ? 0 : 1;
        b.Play("d8", "d1");
        ASSERT_NE(b.m.pChild->m_nBlackChecker, kNoSquare);
        EXPECT_EQ(ScorePassedPawnTerms(*b.tp, b.f(), b.m), MLS_GO_ON);
        EXPECT_EQ(b.S(), c.s);
        EXPECT_EQ(b.F(), c.fine);
    }
}

TEST(LateTermsPassedPawn, CaptureToTheLeftRunsFromTheSecondAndFourthRank) {
    struct Case {
        const char* name;
        const char* fen;
        const char* pawn;
        int s, fine;
    };
    const Case cases[] = {
        // 2nd rank: class 4 as S, and F += 2 for a pawn that runs from the 2nd rank.
        {"2nd rank", "k6K/8/8/8/8/8/2p5/1N6", "c2", 4, 2},
        // 4th rank: class 3 as twice the fine score.
        {"4th rank", "k6K/8/8/8/2p5/1N6/8/8", "c4", 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.fen, 9);
        b.f().nBlackPassedPawn = Sq(c.pawn);
        b.f().bBlackPawnsFarFromKing = 1;
        b.Play("h8", "h7");
        EXPECT_EQ(ScorePassedPawnTerms(*b.tp, b.f(), b.m), MLS_GO_ON);
        EXPECT_EQ(b.S(), c.s);
        EXPECT_EQ(b.F(), c.fine);
    }
}

TEST(LateTermsPassedPawn, BlockedPawnLeftHangingUnlessAnotherLowPawnFollows) {
    // The b2 pawn is blocked by the rook that attacks it, far from its king:
    // S -= 2, unless another black pawn stands on a later square of the 2nd
    // or 3rd rank.
    struct Case {
        const char* name;
        const char* fen;
        int s;
    };
    const Case cases[] = {
        {"no other low pawn", "7k/8/8/8/6K1/8/1p6/1R6", -2},
        {"a pawn behind it on its file", "7k/8/8/8/6K1/1p6/1p6/1R6", 0},
        {"a pawn on another file of the 3rd rank", "7k/8/8/8/6K1/4p3/1p6/1R6", 0},
        {"a pawn beside it on the 2nd rank", "7k/8/8/8/6K1/8/1p4p1/1R6", 0},
        {"a pawn on the 4th rank does not count", "7k/8/8/8/3p2K1/8/1p6/1R6", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.fen, 9);
        b.f().nBlackPassedPawn = Sq("b2");
        b.f().bPassedPawnAdvanceBlocked = true;
        b.f().bBlackPawnsFarFromKing = 1;
        b.Play("g4", "h4");
        EXPECT_EQ(ScorePassedPawnTerms(*b.tp, b.f(), b.m), MLS_GO_ON);
        EXPECT_EQ(b.S(), c.s);
    }
}

TEST(LateTermsPassedPawn, StalemateByTheBlockingQueenRestartsTheLoopOnce) {
    // With the queen on b1 in front of the pawn the black king on h1 has no
    // flight: the pawn counts as promoting, and the loop scores again once.
    Bench b("8/8/8/8/8/3Q2K1/1p6/7k", 9);
    b.f().nBlackPassedPawn = Sq("b2");
    b.f().bBlackPawnsFarFromKing = 1;
    b.Play("g3", "h3");
    EXPECT_EQ(ScoreLateMainLoopTerms(*b.tp, b.f(), b.m), MLS_RESTART);
    EXPECT_TRUE(b.f().bRescored);
    EXPECT_EQ(b.S(), 0);
    b.Play("g3", "h3");
    EXPECT_EQ(ScoreLateMainLoopTerms(*b.tp, b.f(), b.m), MLS_GO_ON);
    EXPECT_TRUE(b.f().bRescored);
}

TEST(LateTermsPassedPawn, FarPawnVerdictByKingDistances) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        uint8_t farBefore;
        int s, fine;
    };
    // The black king is near its pawn on c4 (the knight lifted): the pawns
    // were far before the move in the first two cases.
    const Case cases[] = {
        {"white king farther than the black one", "h8", "h7", 1, 8, 0},
        {"white king nearer", "e2", "e3", 1, 0, 4},
        {"no change", "e2", "e3", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(std::string(c.from) == "h8" ? "k6K/8/8/8/2p5/1N6/8/8" : "k7/8/8/8/2p5/1N6/4K3/8", 9);
        b.f().classifiedBlackPawns = ListOf({"c4"});
        b.f().bBlackPawnsFarFromKing = c.farBefore;
        b.Play(c.from, c.to);
        EXPECT_EQ(ScorePassedPawnTerms(*b.tp, b.f(), b.m), MLS_GO_ON);
        EXPECT_EQ(b.S(), c.s);
        EXPECT_EQ(b.F(), c.fine);
    }
}

TEST(LateTermsKingRoutes, KingCapturesInTheLockedPattern) {
    struct Case {
        bool target;
        int loose;
        int s;
    };
    const Case cases[] = {{true, 2, -1}, {true, 1, -6}, {false, 3, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.loose);
        Bench b("7k/8/8/8/8/3p4/3K4/R7", 9);
        b.f().bLockedPosition = 1;
        if (c.target) b.f().kingRouteTargets = ListOf({"d3"});
        for (int i = 0; i < c.loose; ++i) b.f().looseBlackPawnsFree.Insert(uint8_t(Sq("a7") + i));
        b.Play("d2", "d3");
        b.m.nCapturedPiece = BP;
        EXPECT_EQ(ScorePassedPawnTerms(*b.tp, b.f(), b.m), MLS_GO_ON);
        EXPECT_EQ(b.S(), c.s);
    }
}

TEST(LateTermsKingRoutes, RouteStepsToLoosePawns) {
    struct Case {
        const char* name;
        bool detour; // the entry is a detour step (else a first step)
        bool target;
        bool twoPawns;
        const char* to;
        int s, fine;
    };
    // The white king on d2, Black's loose pawn on a5 (h5 the second one).
    const Case cases[] = {
        {"onto the first step", false, false, false, "c3", -4, 0},
        {"away from the first step", false, false, false, "e3", 2, 0},
        {"onto the first step, a target", false, true, true, "c3", -2, 0},
        {"away, a target", false, true, true, "e3", 1, 0},
        {"onto the detour step, a target", true, true, false, "c2", -1, 0},
        {"onto the detour step", true, false, false, "c2", -2, 0},
        {"away from the detour, a target", true, true, true, "e3", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b("7k/8/8/p6p/8/8/3K4/R7", 9);
        b.f().bLockedPosition = 1;
        b.f().looseBlackPawnsFree = c.twoPawns ? ListOf({"a5", "h5"}) : ListOf({"a5"});
        if (c.target) b.f().kingRouteTargets = ListOf({"a5"});
        (c.detour ? b.f().kingRouteDetourStep : b.f().kingRouteFirstStep)[Sq("a5")] = Sq(c.detour ? "c2" : "c3");
        b.Play("d2", c.to);
        EXPECT_EQ(ScorePassedPawnTerms(*b.tp, b.f(), b.m), MLS_GO_ON);
        EXPECT_EQ(b.S(), c.s);
        EXPECT_EQ(b.F(), c.fine);
    }
}

// ---- Runaway pawn, material lists and the pawn race ----

TEST(LateTermsRunawayPawn, MoveThatLetsABlackPawnRun) {
    struct Case {
        const char* name;
        const char* fen;
        const char* passed; // the node's passed pawn, nullptr for none
        int s;
    };
    // White plays Kh8-g8; the black king stays on h1.
    const Case cases[] = {
        {"a queen White cannot take back", "7K/8/8/8/8/8/1p6/7k", nullptr, 3},
        {"the white queen takes the new queen", "7K/8/8/8/4Q3/8/1p6/7k", nullptr, 0},
        {"a step no white officer can stop", "7K/8/8/8/8/1p6/8/7k", nullptr, 2},
        {"a passed pawn on the 2nd rank already counts", "7K/8/8/8/8/8/1p6/7k", "b2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.fen, 9);
        b.f().nBlackPassedPawn = c.passed ? Sq(c.passed) : kNoSquare;
        b.Play("h8", "g8");
        ScoreRunawayAndRaceTerms(*b.tp, b.f(), b.m);
        EXPECT_EQ(b.S(), c.s);
    }
}

TEST(LateTermsMaterialLists, EachListCountsOnce) {
    Bench b("7k/8/8/8/8/8/1r6/R5K1", 9);
    const TChessMove listed = Mv("a1", "a8");
    for (auto* list : {b.f().materialWinMoves, b.f().largeGainMoves, b.f().smallGainMoves}) list[0] = listed;
    b.f().nMaterialWinMoves = b.f().nLargeGainMoves = b.f().nSmallGainMoves = 1;
    b.Play("a1", "a2");
    ScoreRunawayAndRaceTerms(*b.tp, b.f(), b.m);
    EXPECT_EQ(b.S(), 0);
    b.Play("a1", "a8");
    b.m.nCaptureValue = 12;
    ScoreRunawayAndRaceTerms(*b.tp, b.f(), b.m);
    EXPECT_EQ(b.S(), -5 + (12 - 0 - 9) - 2);
}

TEST(LateTermsPromotionProof, FollowUpAfterWhitesQueenPromotion) {
    // Rh8 mates, so every black reply loses whatever the depth: after White's
    // queen promotion the term is -4, otherwise -2 with Black's officers gone.
    for (const bool promoted : {false, true}) {
        SCOPED_TRACE(promoted ? "after a queen promotion" : "no promotion before");
        Bench b("k7/8/1K6/8/8/8/8/7R", 9);
        b.tp.m_parent = *b.tp;
        b.tp.m_parent.m_pParent = nullptr; // the node's parent is where the chain starts
        b.tp.m_parent.m_move = promoted ? TChessMove{Sq("e7"), Sq("e8"), PK_QUEEN, 0} : Mv("e2", "e4");
        b.tp->m_pParent = &b.tp.m_parent;
        b.f().nQueenPromotionFollowUp = 3;
        b.Play("h1", "h8");
        ScoreRunawayAndRaceTerms(*b.tp, b.f(), b.m);
        EXPECT_EQ(b.S(), promoted ? -4 : -2);
    }
}

TEST(LateTermsPawnRace, FirstRankRookTerms) {
    // The rook's file is d (R = d1). No black pawn is left, so the race
    // formula gives way to its S -= 4 and the rook terms follow alone.
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        int s, fine;
    };
    const Case cases[] = {
        {"king down to the 2nd rank, the black king on the 5th", "8/8/8/7k/8/4K3/8/3R4", "e3", "e2", -4 + 5, 4 * 3},
        {"... on the 6th: nothing", "8/8/7k/8/8/4K3/8/3R4", "e3", "e2", -4, 0},
        {"the rook onto R, both kings on its file, no black pawn move", "8/8/8/3k4/8/3K4/8/7R", "h1", "d1",
         -4 - 5 - 2 - 2, 0},
        {"the king onto the rook's file two below the black king beside it", "8/8/8/2k5/8/4K3/8/7R", "e3", "d3",
         -4 - 12 - 2, 4},
        {"... the black king three above", "8/8/2k5/8/8/4K3/8/7R", "e3", "d3", -4 - 5, 4},
        {"the king beside onto the black king's file, the rook on R", "8/8/2k5/8/3K4/8/8/3R4", "d4", "c4", -4 - 5, 0},
        {"the king straight down under the black king", "8/8/3k4/8/3K4/8/8/3R4", "d4", "d3", -4 - 5 + 2 + 4 + 1, 0},
        {"the rook leaves R under the black king", "3k4/8/8/8/8/8/8/3R3K", "d1", "c1", -4 + 2, 0},
        {"the rook onto R below the black king's file", "8/8/8/4k3/8/4K3/8/7R", "h1", "d1", -4 - 2 - 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.fen, 9);
        b.f().bBlackPawnRace = true;
        b.f().nRookCutFile = 3;
        b.Play(c.from, c.to);
        ScoreRunawayAndRaceTerms(*b.tp, b.f(), b.m);
        EXPECT_EQ(b.S(), c.s);
        EXPECT_EQ(b.F(), c.fine);
    }
}

constexpr int kAnyNonZero = 1000;

TEST(LateTermsPawnRace, TakingTheLastPawnSkipsTheRaceFormula) {
    struct Case {
        const char* name;
        const char* fen;
        int s, fine;
    };
    const Case cases[] = {
        {"last black pawn", "7k/8/8/8/8/3p4/3K4/R7", -4, 0},
        // Another pawn is left: the formula runs and adds its fine term
        // (its size follows the pawn targets before and after the move).
        {"one of two pawns", "7k/7p/8/8/8/3p4/3K4/R7", -3, kAnyNonZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.fen, 9);
        b.f().bBlackPawnRace = true;
        // The node's own pawn targets, as the node features compute them.
        uint8_t out[7];
        b.f().nBlackPawnAttackSum = b.tp->AnalyseBlackPawnTargets(nullptr, out);
        b.f().nAttackedBlackPawns = out[0];
        b.f().nWinnableBlackPawns = out[1];
        b.f().nUndefendedPawnKingDistance = out[2];
        b.f().nUnprotectedPawnKingDistance = out[3];
        b.f().nAttackedLowBlackPawns = out[4];
        b.f().nWinnableLowBlackPawns = out[5];
        b.f().nStuckLowBlackPawns = out[6];
        b.Play("d2", "d3");
        ScoreRunawayAndRaceTerms(*b.tp, b.f(), b.m);
        EXPECT_EQ(b.S(), c.s);
        if (c.fine == kAnyNonZero)
            EXPECT_NE(b.F(), 0);
        else
            EXPECT_EQ(b.F(), c.fine);
    }
}

TEST(LateTermsPredicates, AllRepliesLoseQuickly) {
    // The only reply ...e4-e3 is worth nothing to take at once, but White
    // then mates in one: the deeper retry needs plies to spare and a pawn
    // that hits a white officer.
    constexpr const char* kHit = "k7/2K5/1P6/8/4p3/8/5B2/7R";
    constexpr const char* kNoHit = "k7/2K5/1P6/8/4p3/8/8/6BR";
    struct Case {
        const char* what;
        const char* fen;
        int plies;
        bool expected;
    };
    const Case cases[] = {
        {"mate", "k7/1Q6/1K6/8/8/8/8/8", 8, true},
        {"stalemate", "k7/2Q5/1K6/8/8/8/8/8", 8, false},
        {"the pawn hits the bishop, plies to spare", kHit, 6, true},
        {"the pawn hits the bishop, too few plies", kHit, 4, false},
        {"the pawn hits no officer", kNoHit, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = tp.m_board;
        EXPECT_EQ(tp->DoAllBlackRepliesLoseQuickly(1, 0, 0), c.expected);
        EXPECT_EQ(std::memcmp(&before, &tp.m_board, sizeof(TChessboard)), 0);
    }
    auto blackReplies = [](const char* fen) {
        brute_force::Position p = brute_force::ParsePlacement(fen);
        p.whiteToMove = false;
        std::vector<std::string> texts;
        for (const brute_force::Move& m : brute_force::LegalMoves(p)) texts.push_back(brute_force::MoveText(m));
        return std::make_pair(texts, brute_force::InCheck(p, false));
    };
    EXPECT_EQ(blackReplies("k7/1Q6/1K6/8/8/8/8/8"), std::make_pair(std::vector<std::string>{}, true));
    EXPECT_EQ(blackReplies("k7/2Q5/1K6/8/8/8/8/8"), std::make_pair(std::vector<std::string>{}, false));
    for (const char* fen : {kHit, kNoHit})
        EXPECT_EQ(blackReplies(fen), std::make_pair(std::vector<std::string>{"e4e3"}, false)) << fen;
    EXPECT_TRUE(brute_force::MatesWithin("k7/2K5/1P6/8/8/4p3/5B2/7R", 1));
    EXPECT_TRUE(brute_force::MatesWithin("k7/2K5/1P6/8/8/4p3/8/6BR", 1));
}

TEST(LateTermsPredicates, UnstoppableWhitePawn) {
    struct Case {
        const char* name;
        const char* fen;
        int fromRank;
        const char* to;
        bool expected;
    };
    const Case cases[] = {
        {"king far away", "7k/8/8/1P6/8/8/8/K7", 3, "b5", true},
        {"king on the promotion diagonal", "8/2k5/8/1P6/8/8/8/K7", 3, "b5", false},
        {"king three files away, no heavy piece", "8/8/4k3/1P6/8/8/8/K7", 3, "b5", false},
        {"king three files away, a white rook", "8/8/4k3/1P6/8/8/8/K6R", 3, "b5", true},
        {"bishop on the pawn's file", "1b5k/8/8/1P6/8/8/8/K7", 3, "b5", false},
        {"black pawn beside the path", "7k/8/2p5/1P6/8/8/8/K7", 3, "b5", false},
        {"a knight in time for the square in front", "7k/n7/8/1P6/8/8/8/K7", 3, "b5", false},
        {"a knight too far away", "7k/8/8/1P6/8/8/8/K6n", 3, "b5", true},
        {"a far knight, the square in front taken", "7k/8/1N6/1P6/8/8/8/K6n", 3, "b5", false},
        {"a knight and a bishop", "7k/8/8/1P6/8/8/8/K5bn", 3, "b5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 8);
        const TChessboard before = tp.m_board;
        EXPECT_EQ(tp->IsUnstoppableWhitePawn(0, int8_t(c.fromRank), int8_t(FileOf(Sq(c.to))), int8_t(RankOf(Sq(c.to)))),
                  c.expected);
        EXPECT_EQ(std::memcmp(&before, &tp.m_board, sizeof(TChessboard)), 0);
    }
}

TEST(LateTermsPredicates, BlackPawnsFarFromKing) {
    struct Case {
        const char* name;
        const char* fen;
        TSquareList pawns;
        uint8_t expected;
    };
    const Case cases[] = {
        {"black officer", "7k/6n1/8/8/8/8/p7/K7", ListOf({"a2"}), 0},
        {"two white officers", "7k/8/8/8/8/8/p7/KBB5", ListOf({"a2"}), 0},
        {"no pawn in the set", "7k/8/8/8/8/8/p7/K7", ListOf({"c5"}), 1},
        {"far pawn, the white bishop lifted", "7k/8/8/8/8/8/p7/K1B5", ListOf({"a2"}), 255},
        {"pawn next to the king", "7k/6p1/8/8/8/8/8/K7", ListOf({"g7"}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 8);
        const TChessboard before = tp.m_board;
        uint8_t route[64];
        EXPECT_EQ(tp->AreBlackPawnsFarFromKingWithoutOfficer(c.pawns, route), c.expected);
        EXPECT_EQ(std::memcmp(&before, &tp.m_board, sizeof(TChessboard)), 0);
    }
}

TEST(LateTermsPredicates, PawnSacrificeClearsThePromotion) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    // Black to move may take the white pawn on e5; b7 then promotes unless the king guards b8.
    const Case cases[] = {
        {"king far away", "7k/1P6/3p4/4P3/8/8/8/K7", true},
        {"king guards the promotion square", "8/1Pk5/3p4/4P3/8/8/8/K7", false},
        {"nothing can take", "7k/1P6/8/4P3/8/8/8/K7", true},
        // No 7th-rank pawn: the b6 pawn promotes by force past the king on a8 when the rook holds b7 and b8.
        {"rook holds the 6th-rank pawn's path", "k7/8/1P1p4/4P3/8/8/8/1R5K", true},
        {"rook off the pawn's file", "k7/8/1P1p4/4P3/8/8/8/2R4K", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 8);
        const TChessboard before = tp.m_board;
        EXPECT_EQ(tp->DoesPawnSacrificeClearPromotion(Sq("e5")), c.expected);
        EXPECT_EQ(std::memcmp(&before, &tp.m_board, sizeof(TChessboard)), 0);
    }
}

TEST(LateTermsPredicates, PassedWhitePawnBelow) {
    struct Case {
        const char* fen;
        const char* square;
        bool expected;
    };
    const Case cases[] = {
        {"7k/8/8/4K3/8/4P3/8/8", "e5", true},
        {"7k/8/3p4/4K3/8/4P3/8/8", "e5", false}, // a black pawn on the next file above it
        {"7k/8/8/4K3/4p3/4P3/8/8", "e5", false}, // a black pawn in between
        {"7k/8/8/4K3/8/8/4P3/8", "e5", true},    // the 2nd rank is still walked
        {"7k/3p4/8/4K3/8/4P3/8/8", "e5", false}, // a black pawn on the 7th rank, next file
        {"7k/8/8/8/8/8/8/4K3", "e1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        EXPECT_EQ(tp->IsPassedWhitePawnBelow(Sq(c.square)), c.expected);
    }
}

// ---- Custom precalculated probe ----

TEST(LateTermsCustomProbe, ScoreDropByMateLength) {
    struct Case {
        uint16_t v;
        int drop;
    };
    // Mate lengths past 28 moves keep the smallest drop instead of turning negative.
    const Case cases[] = {{1, 100}, {2, 97}, {3, 97}, {14, 80}, {28, 60}, {56, 20},
                          {58, 20}, {90, 20}, {65535, 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(CustomProbeScoreDrop(c.v), c.drop) << c.v;
        EXPECT_GE(CustomProbeScoreDrop(c.v), 20);
    }
}

TEST(LateTermsCustomProbe, StoredValuesAcceptedWithinThePlies) {
    struct Case {
        int16_t stored;
        uint16_t plies;
        int16_t accepted;
    };
    // -1 (all bits set) is a position the data does not know: no proof.
    const Case cases[] = {{-1, 10, 0}, {0, 10, 0}, {5, 10, 5}, {12, 10, 12}, {13, 10, 0}, {-32768, 10, 0}};
    for (const Case& c : cases) EXPECT_EQ(AcceptCustomProbeValue(c.stored, c.plies), c.accepted) << c.stored;
}

TEST(LateTermsCustomProbe, StageProbesKingAndPawnMovesOnly) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        uint8_t promotion;
        int s, fine;
    };
    // After Kb6 the reduced position (rook and black pawns gone) leaves the
    // black king on a8 no move: the probe answers 1, the largest drop (100).
    const Case cases[] = {
        {"king move", "k7/P7/2K5/8/8/4p3/3p4/7R", "c6", "b6", 0, -24, -4},
        {"rook move", "k7/P7/1K6/8/8/4p3/3p4/7R", "h1", "h2", 0, 0, 0},
        {"promotion", "1k6/P7/2K5/8/8/4p3/3p4/7R", "a7", "a8", PK_QUEEN, 0, 0},
        // No proof without data, but the king stands in front of its passed pawn.
        {"king in front of its pawn", "8/k7/8/1K6/P7/4p3/3p4/7R", "b5", "a5", 0, 2, 0},
        // The black king low on the board: no probe and no term for the king
        // in front of its passed pawn.
        {"rank test fails", "8/8/8/1K6/8/P3p3/7k/R7", "b5", "a4", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.fen, 11);
        b.f().bRookAgainstPawnsPattern = true;
        for (uint8_t s = 0; s < 64; ++s)
            if (b.tp->m_aSquares[s] == WP) b.f().nLeadingWhitePawn = s;
        b.Play(c.from, c.to, c.promotion);
        ScoreCustomPrecalcProbe(*b.tp, b.f(), b.m);
        EXPECT_EQ(b.S(), c.s);
        EXPECT_EQ(b.F(), c.fine);
    }
}

TEST(LateTermsCustomProbe, ProbeRestoresThePosition) {
    TestPosition tp("k7/P7/1K6/8/8/4p3/3p4/7R", 10);
    const TChessboard before = tp.m_board;
    EXPECT_EQ(tp->ProbeCustomPrecalculatedData(), 1);
    EXPECT_EQ(std::memcmp(&before, &tp.m_board, sizeof(TChessboard)), 0);
    // Black has a king move in the reduced position: without data no proof.
    TestPosition open("8/k7/8/2K5/P7/4p3/3p4/7R", 10);
    const TChessboard openBefore = open.m_board;
    EXPECT_EQ(open->ProbeCustomPrecalculatedData(), 0);
    EXPECT_EQ(std::memcmp(&openBefore, &open.m_board, sizeof(TChessboard)), 0);
}

TEST(LateTermsCustomProbe, MissingCustomFileGivesNoRegisterOnAnyThread) {
    // The first caller tries the load under the lock; the others wait for it
    // or see the failure, and no one gets a register.
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&found] {
            for (int k = 0; k < 50; ++k)
                if (GetCustomPrecalcRegister(0)) ++found;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(found.load(), 0);
}

} // namespace
