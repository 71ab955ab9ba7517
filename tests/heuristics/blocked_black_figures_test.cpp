// Blocked black figures, white pieces held in place, the additional watched
// figures and the late rules of the start-position analysis: each row a
// position, a call and the answer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "heuristics/special_heuristics.h"
#include "heuristics/heuristic_analysis.h"
#include "search/line_repetition.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

int8_t F(const char* s) { return int8_t(s[0] - 'a'); }
int8_t R(const char* s) { return int8_t(s[1] - '1'); }

struct TCase {
    const char* label;
    const char* fen;
    std::function<int(TChessboard&)> call;
    int expected;
};

void RunTable(const std::vector<TCase>& cases, int plies = 2) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, plies);
        const TChessboard before = *p;
        EXPECT_EQ(c.call(*p), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0) << "the position was changed";
    }
}

TEST(BlockedBlackFigureTests, Table) {
    auto rook = [](const char* s) {
        return [s](TChessboard& b) {
            TSquareList record{};
            uint8_t count = 0;
            return int(b.IsBlackRookBlocked(F(s), R(s), count, record));
        };
    };
    auto bishop = [](const char* s) {
        return [s](TChessboard& b) {
            TSquareList record{};
            uint8_t count = 0;
            return int(b.IsBlackBishopBlocked(F(s), R(s), count, record, 1));
        };
    };
    auto queen = [](const char* s) {
        return [s](TChessboard& b) {
            TSquareList visited{}, record{};
            return int(b.IsBlackQueenBlocked(F(s), R(s), visited, record));
        };
    };
    auto hemmed = [](const char* s, uint8_t allowKing) {
        return [s, allowKing](TChessboard& b) { return int(b.IsBlackFigureBlocked(Sq(s), allowKing, 0)); };
    };
    auto blocker = [](const char* s) { return [s](TChessboard& b) { return int(b.HasMovableBlackBlocker(Sq(s))); }; };
    // The wall pawn on `pawn` carries the set-up mark (0xA2): it may take, not advance.
    auto markedBlocker = [](const char* s, const char* pawn) {
        return [s, pawn](TChessboard& b) {
            b.m_aSquares[Sq(pawn)] = uint8_t(BP | MARK);
            const int movable = b.HasMovableBlackBlocker(Sq(s));
            b.m_aSquares[Sq(pawn)] = BP;
            return movable;
        };
    };
    RunTable({
        {"rook walled in by its own men", "rn5k/p7/8/8/8/8/8/7K", rook("a8"), 1},
        {"rook on an open board", "r6k/8/8/8/8/8/8/7K", rook("a8"), 0},
        {"rook can take a white knight beside it", "rn5k/N7/8/8/8/8/8/7K", rook("a8"), 0},
        {"rook faces a pawn guarded by a pawn", "rn5k/P7/1P6/8/8/8/8/7K", rook("a8"), 1},
        {"bishop behind its own pawn", "b6k/1p6/8/8/8/8/8/7K", bishop("a8"), 1},
        {"bishop on an open diagonal", "b6k/8/8/8/8/8/8/7K", bishop("a8"), 0},
        {"bishop can take a white knight", "b6k/1N6/8/8/8/8/8/7K", bishop("a8"), 0},
        {"bishop faces a pawn guarded by a pawn", "b6k/1P6/2P5/8/8/8/8/7K", bishop("a8"), 1},
        {"queen facing a bishop guarded by a pawn", "qb5k/p7/2B5/1P6/8/8/8/7K", queen("a8"), 1},
        {"a black pawn also attacks that bishop", "qb5k/p2p4/2B5/1P6/8/8/8/7K", queen("a8"), 0},
        {"queen on an open board", "q6k/8/8/8/8/8/8/7K", queen("a8"), 0},
        {"rook with every neighbour black", "1n5k/nrp5/1p6/8/8/8/8/7K", hemmed("b7", 1), 1},
        {"rook whose free neighbour is its king", "1k6/nrp5/1p6/8/8/8/8/7K", hemmed("b7", 1), 1},
        {"the king does not count as a wall", "1k6/nrp5/1p6/8/8/8/8/7K", hemmed("b7", 0), 0},
        {"a wall pawn can step aside", "1n5k/nrp5/1p6/8/8/8/8/7K", blocker("b7"), 1},
        {"no wall piece can move", "rb5k/p1p5/P1P5/8/8/8/8/7K", blocker("a8"), 0},
        {"the bishop in the wall can step", "rb5k/p7/P7/8/8/8/8/7K", blocker("a8"), 1},
        {"a marked wall pawn may not step ahead", "b6k/1p6/8/8/8/8/8/7K", markedBlocker("a8", "b7"), 0},
        {"a marked wall pawn can take a white knight", "b6k/1p6/2N5/8/8/8/8/7K", markedBlocker("a8", "b7"), 1},
    });
}

TEST(WhitePiecesHeldInPlace, Table) {
    auto blockedByPawns = [](TChessboard& b) { return int(b.AreWhitePiecesBlockedByBlackPawns()); };
    auto immobile = [](const char* s) { return [s](TChessboard& b) { return int(b.IsWhiteOfficerImmobile(Sq(s))); }; };
    auto count = [](TChessboard& b) { return int(b.CountImmobileWhiteFigures()); };
    auto held = [](const char* s) {
        return [s](TChessboard& b) { return int(b.IsSquareHeldByBlackPawnOrBishop(F(s), R(s))); };
    };
    auto guard = [](const char* s) {
        return [s](TChessboard& b) {
            TSquareList none{};
            return int(b.FindWhitePawnGuardOfSquare(F(s), R(s), none));
        };
    };
    RunTable({
        {"the white king has no black pawn in front", "7k/6n1/4p3/4P3/8/8/8/7K", blockedByPawns, 0},
        {"king held by a pawn a knight guards", "7k/8/8/n7/8/1p6/1K5P/8", blockedByPawns, 1},
        {"with a queen the white pawns need a blocker too", "7k/8/8/n7/8/1p6/1K5P/Q7", blockedByPawns, 0},
        {"pawn guarded through a pawn chain", "7k/8/8/4n3/2p5/1p6/1K6/8", blockedByPawns, 1},
        {"the chain has no officer behind it", "7k/8/8/8/2p5/1p6/1K6/8", blockedByPawns, 0},
        {"knight in the corner: stuck pawn and a guarded square", "k7/8/8/8/p7/2p5/2P5/N6K", immobile("a1"), 1},
        {"the jump square is free", "k7/8/8/8/8/2p5/2P5/N6K", immobile("a1"), 0},
        {"one immobile figure", "k7/8/8/8/p7/2p5/2P5/N6K", count, 1},
        {"held by a black pawn", "4k3/8/8/4p3/8/8/8/4K3", held("d4"), 1},
        {"a white pawn can take there", "4k3/8/8/4p3/8/2P5/8/4K3", held("d4"), 0},
        {"no black holder", "4k3/8/8/8/8/8/8/4K3", held("d4"), 0},
        {"held by a black bishop from below", "4k3/8/8/8/8/2b5/8/7K", held("d4"), 1},
        {"a white knight reaches the square", "4k3/8/8/8/8/2b2N2/8/7K", held("d4"), 0},
        {"no guard on the first rank", "4k3/8/8/8/8/8/8/4K3", guard("f1"), 255},
        {"a pawn diagonally below", "4k3/8/8/8/8/8/2P5/4K3", guard("d3"), Sq("c2")},
    });
}

TEST(WhitePiecesHeldInPlace, PawnTakesOnlyWhenUnpinned) {
    TestPosition p("4k3/8/8/2p5/3P4/8/1K6/8", 1);
    EXPECT_TRUE(p->CanUnpinnedWhitePawnTakeOn(Sq("c5")));
    TestPosition pinned("4k3/8/5b2/2p5/3P4/8/1K6/8", 1); // the pawn shields its king from the bishop
    EXPECT_FALSE(pinned->CanUnpinnedWhitePawnTakeOn(Sq("c5")));
    EXPECT_TRUE(pinned->CanUnpinnedWhitePawnTakeOn(Sq("e5"))); // along the pin line
}

TEST(WhitePiecesHeldInPlace, PieceMobility) {
    auto mobile = [](const char* s) { return [s](TChessboard& b) { return int(b.IsWhitePieceMobile(F(s), R(s)) != 0); }; };
    RunTable({
        {"the white king has a flight", "7k/8/8/8/8/8/8/K7", mobile("a1"), 1},
        {"the queen covers every square round the king", "7k/8/8/8/8/8/2q5/K7", mobile("a1"), 0},
        {"a knight with free squares", "7k/8/8/8/4N3/8/8/K7", mobile("e4"), 1},
        {"a bishop behind its own pawn", "7k/8/8/8/8/8/6P1/K6B", mobile("h1"), 0},
        {"a blocking pawn alone does not hold the knight", "7k/5n2/8/4p3/4N3/8/8/K7", mobile("e4"), 1},
    });

    // The same knight is held when a watched figure guards the pawn in front.
    TestPosition p("7k/5n2/8/4p3/4N3/8/8/K7", 2);
    p->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
    p->m_aWatchedFigures[0] = Sq("f7");
    p->m_pContext->m_nWatchedFigureCount = 1;
    EXPECT_EQ(p->IsWhitePieceMobile(F("e4"), R("e4")), 0);
    p->m_nSpecialHeuristics = 0;
    EXPECT_NE(p->IsWhitePieceMobile(F("e4"), R("e4")), 0) << "only while the watched-figure rule is on";
}

// The pawn in front holds the piece while a defender of the pawn can move;
// otherwise the answer is whether the piece has a legal move at all.
TEST(WhitePiecesHeldInPlace, PieceHeldByBlackPawn) {
    auto held = [](const char* s) {
        return [s](TChessboard& b) { return int(b.IsWhitePieceHeldByBlackPawn(F(s), R(s)) != 0); };
    };
    RunTable({
        {"the white king has a flight", "7k/8/8/8/8/8/8/K7", held("a1"), 1},
        {"the queen covers every square round the king", "7k/8/8/8/8/8/2q5/K7", held("a1"), 0},
        {"a bishop behind its own pawn", "7k/8/8/8/8/8/6P1/K6B", held("h1"), 0},
        {"the f7 knight guarding e5 can move: the e4 knight is held", "7k/5n2/8/4p3/4N3/8/8/K7", held("e4"), 0},
        {"a pawn guards e5: the knight may move", "7k/8/3p4/4p3/4N3/8/8/K7", held("e4"), 1},
        {"every move loses the knight, yet it has one", "7k/8/8/8/p1p5/3p4/8/N6K", held("a1"), 1},
    });
}

TEST(BlockedBlackFigures, HemmedRookIsListedWithItsSummary) {
    TestPosition p("rn5k/p7/8/8/8/8/8/7K", 2);
    TSquareList out{};
    ASSERT_EQ(p->FindBlockedBlackFigures(out, 0), 1);
    EXPECT_EQ(out.m_aSquares[0], Sq("a8"));
    const TSearchContext& c = *p->m_pContext;
    EXPECT_EQ(c.m_nBlockedFigureCount, 1);
    EXPECT_EQ(c.m_aBlockedFigureSquares[0], Sq("a8"));
    EXPECT_EQ(c.m_nBlockedBlackRooks, 1);
    EXPECT_EQ(c.m_nBlockedBlackKnights, 0); // the knight can jump
    EXPECT_EQ(c.m_nUnblockedBlackOfficers, 1);
}

TEST(BlockedBlackFigures, NoBlackOfficers) {
    TestPosition p("7k/pp6/8/8/8/8/8/7K", 2);
    TSquareList out{};
    EXPECT_EQ(p->FindBlockedBlackFigures(out, 0), 0);
    const TSearchContext& c = *p->m_pContext;
    EXPECT_EQ(c.m_nBlockedFigureCount, 0);
    EXPECT_EQ(c.m_nUnblockedBlackOfficers, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.BlockedBlackFigures(k), 0);
}

// At the root the analysis records how many black officers it did not find
// blocked (the later rules ask whether that is 0); below the root the record
// stays as the solve's reset left it.
TEST(BlockedBlackFigures, RootRecordOfTheMobileOfficers) {
    const struct {
        const char* fen;
        bool atRoot;
        uint8_t mobile;
    } rows[] = {
        {"rn5k/p7/8/8/8/8/8/7K", true, 1},  // the hemmed rook is blocked, the knight is not
        {"r6k/8/8/8/8/8/8/n6K", true, 2},
        {"7k/pp6/8/8/8/8/8/7K", true, 0},   // no black officer
        {"rn5k/p7/8/8/8/8/8/7K", false, 255},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + (row.atRoot ? " at the root" : " below the root"));
        TestPosition p(row.fen, 2);
        TSearchContext& c = *p->m_pContext;
        c.ResetForSolve(true);
        if (!row.atRoot) p->m_shPliesAtRoot = 4;
        TSquareList out{};
        p->FindBlockedBlackFigures(out, 0);
        EXPECT_EQ(c.m_nMobileBlackOfficersAtRoot, row.mobile);
    }
}

// A figure standing between the key white rook and the black king is not
// found blocked, yet does not count as mobile: the root record counts it
// among the officers not found blocked, the per-kind counts as not mobile.
TEST(BlockedBlackFigures, RootRecordCountsAKeyLineShieldAsNotBlocked) {
    TestPosition p("rn5k/p7/8/7n/8/8/8/K6R", 2);
    TSearchContext& c = *p->m_pContext;
    c.ResetForSolve(true);
    p->m_nSpecialHeuristics |= SH_KEYWHITEFIGURE;
    c.m_nKeyWhiteFigureSquare = Sq("h1");
    c.m_bKeyWhiteFigureIsRook = 1;
    ASSERT_TRUE(p->IsBlackFigureShieldingKeyLine(7, 4));
    TSquareList out{};
    p->FindBlockedBlackFigures(out, 0);
    const uint8_t mobile[4] = {0, 0, 0, 2}, blocked[4] = {0, 1, 0, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c.m_aRootMobileBlackOfficerCounts[k], mobile[k]) << "kind " << k;
        EXPECT_EQ(c.BlockedBlackFigures(k), blocked[k]) << "kind " << k;
    }
}

TEST(BlockedBlackFigures, AfterReplyLeavesTheWatchedListAlone) {
    TestPosition p("rn5k/p7/8/8/8/8/8/7K", 2);
    TSearchContext& c = *p->m_pContext;
    c.m_nWatchedFigureCount = 1;
    c.m_aWatchedFigureSquares[0] = Sq("b8");
    EXPECT_EQ(p->FindBlockedBlackFiguresAfterReply(Mv("h8", "g8")), 1);
    EXPECT_EQ(c.m_nWatchedFigureCount, 1);
    EXPECT_EQ(c.m_aWatchedFigureSquares[0], Sq("b8"));
}

std::vector<uint8_t> ExtraWatched(const char* fen) {
    TestPosition p(fen, 2);
    p->ChooseAdditionalWatchedFigures(nullptr, 0);
    const TSearchContext& c = *p->m_pContext;
    return std::vector<uint8_t>(c.m_aExtraWatchedFigures, c.m_aExtraWatchedFigures + c.m_nExtraWatchedFigureCount);
}

TEST(AdditionalWatchedFigures, Table) {
    // Lone white queen, the black king beside its own advanced pawn: every
    // free figure, queens first.
    EXPECT_EQ(ExtraWatched("Q6K/8/8/3q4/4r3/2p2b2/2k5/6n1"),
              (std::vector<uint8_t>{Sq("d5"), Sq("e4"), Sq("f3"), Sq("g1")}));
    // The bishop sees a3, on an edge file free of pawns up to a8: left out.
    EXPECT_EQ(ExtraWatched("7K/7Q/8/2b1qrn1/8/8/kp6/8"),
              (std::vector<uint8_t>{Sq("e5"), Sq("f5"), Sq("g5")}));
    // A pawn on that file: the bishop is watched too.
    EXPECT_EQ(ExtraWatched("7K/7Q/p7/2b1qrn1/8/8/kp6/8"),
              (std::vector<uint8_t>{Sq("e5"), Sq("f5"), Sq("c5"), Sq("g5")}));
    // A lone white pawn whose way ahead is blocked but which promotes safely
    // by taking: White to move passes the gate of the pawn ending.
    {
        TestPosition pawn("1nb5/1P6/6K1/8/8/4p3/3k4/r7", 3);
        pawn->ChooseAdditionalWatchedFigures(nullptr, 0);
        const TSearchContext& c = *pawn->m_pContext;
        EXPECT_EQ(std::vector<uint8_t>(c.m_aExtraWatchedFigures, c.m_aExtraWatchedFigures + c.m_nExtraWatchedFigureCount),
                  (std::vector<uint8_t>{Sq("a1"), Sq("c8"), Sq("b8")}));
    }
    // The black king far from its pawns: nothing.
    EXPECT_TRUE(ExtraWatched("Q6K/8/3k4/3q4/4r3/5b2/p7/6n1").empty());
    // Watched and extra figures stop at eight.
    TestPosition p("Q6K/8/8/3q4/4r3/2p2b2/2k5/6n1", 2);
    p->m_pContext->m_nWatchedFigureCount = 6;
    p->ChooseAdditionalWatchedFigures(nullptr, 0);
    EXPECT_EQ(p->m_pContext->m_nExtraWatchedFigureCount, 2);
}

TEST(AdditionalWatchedFigures, PawnBetween) {
    TestPosition p("7k/8/8/8/3p4/8/8/K7", 1);
    EXPECT_TRUE(p->IsPawnBetween(0, 0, 4, 4));  // a1-e5 passes d4
    EXPECT_FALSE(p->IsPawnBetween(0, 0, 2, 2)); // a1-c3 does not
    EXPECT_FALSE(p->IsPawnBetween(0, 0, 3, 3)); // the end square is not between
}

TEST(LateAnalysisRules, KingWithoutFlightEndsOnTheEdgeStrictly) {
    TestPosition p("kr6/pp6/8/8/8/8/8/7K", 13);
    p->m_nSpecialHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
    THeuristicAnalysisRun q;
    q.m_nBKEdgeDist = 0;
    p->ApplyLateRules(q);
    EXPECT_EQ(p->m_nSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED),
              uint32_t(SH_KEEPKINGONTHEEDGE));
    EXPECT_EQ(p->m_pContext->m_bStrictKingOnEdge, 1);
    EXPECT_EQ(p->m_pContext->m_bDontLetKingMoveExceptions, 0);
}

// Without a king rule, a double check that nearly seals the black king
// switches on the surrounded-king rule; one after which an escape opens the
// king does not.
TEST(LateAnalysisRules, CrushingDoubleCheckSurroundsTheKing) {
    const struct {
        const char* fen;
        bool surrounded;
    } cases[] = {{"3qkb2/3p1p2/8/8/4N3/8/8/K3R3", true}, {"3qkb2/8/8/8/4N3/8/8/K3R3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition p(c.fen, 13);
        p->m_nSpecialHeuristics = 0;
        THeuristicAnalysisRun q;
        q.m_nBKEdgeDist = 0;
        p->ApplyLateRules(q);
        EXPECT_EQ((p->m_nSpecialHeuristics & SH_ASSERTBLACKKINGSURROUNDED) != 0, c.surrounded);
    }
}

// FindForcedMate without verification against a king held on the edge near
// White's king: the late rules let the relaxation run its cycle of kinds
// twice; a verified FindForcedMate keeps one cycle.
TEST(LateAnalysisRules, FindForcedMateCycleRunsTwiceNearTheEdge) {
    const struct {
        int8_t verify;
        uint8_t twice;
    } cases[] = {{-1, 1}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.verify));
        TestPosition p("7k/8/5K2/8/8/8/R7/1Q6", 15);
        TSearchContext& ctx = *p->m_pContext;
        p->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
        ctx.m_nVerifyHeuristics = c.verify;
        ctx.m_bFFMPreliminaryPass = 0;
        ctx.m_bFFMCycleTwice = 0;
        ctx.m_nFFMRelaxSteps = 2;
        ctx.m_nFFMFirstCycleSteps = 0;
        THeuristicAnalysisRun q;
        q.m_nBKEdgeDist = 0;
        q.m_nKingDist = 2;
        p->ApplyLateRules(q);
        ASSERT_EQ(p->m_nSpecialHeuristics & (SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE),
                  uint32_t(SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE));
        EXPECT_EQ(ctx.m_bFFMCycleTwice, c.twice);
        EXPECT_EQ(ctx.m_nFFMFirstCycleSteps, c.twice ? 2 : 0);
    }
}

// The edge rule is checked against the kept trial answers (1 holds, 0
// refuted): strict first, then without exceptions, then loose; when nothing
// holds and no check deferral is set, another king rule takes its place.
TEST(LateAnalysisRules, EdgeRuleStrictnessFollowsTheTrials) {
    const struct {
        const char* label;
        uint8_t edgeDist, strict1, edge, defer;
        bool kept;
        uint8_t dontMove, exceptions;
    } cases[] = {
        {"the strict form with exceptions holds", 0, 1, 0, 0, true, 1, 1},
        {"only the loose form holds", 0, 0, 1, 0, true, 0, 0},
        {"nothing holds: the rule goes", 0, 0, 0, 0, false, 0, 0},
        {"nothing holds but checks are deferred: the rule stays", 0, 0, 0, 2, true, 0, 0},
        {"off the edge a refuted strict form takes the rule away at once", 1, 0, 1, 0, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The king in the middle of its edge, far from the corners' inner squares.
        TestPosition p("4k3/8/8/8/8/8/8/R3K2Q", 13);
        p.m_problem.m_bSafeMode = 1; // leaves the blockade rules out
        TSearchContext& ctx = *p->m_pContext;
        p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        ctx.m_bStrictKingOnEdge = 1;
        ctx.m_bDontLetKingMoveExceptions = 1;
        ctx.m_shEdgeRelaxDeferMoves = c.defer;
        THeuristicAnalysisRun q;
        q.m_nBKEdgeDist = c.edgeDist;
        q.m_nBKFlights = 5;
        q.m_nStrictAnswer1 = c.strict1;
        q.m_nEdgeAnswer = c.edge;
        q.m_nExtAnswer = 0;
        p->ApplyLateRules(q);
        const uint32_t set = p->m_nSpecialHeuristics;
        EXPECT_EQ((set & SH_KEEPKINGONTHEEDGE) != 0, c.kept);
        EXPECT_EQ(ctx.m_bStrictKingOnEdge, c.dontMove);
        EXPECT_EQ(ctx.m_bDontLetKingMoveExceptions, c.exceptions);
        if (!c.kept && c.edgeDist == 0) {
            EXPECT_NE(set & (SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE), 0u);
        }
        // The extended edge was refuted too.
        if (c.edgeDist != 0) { EXPECT_EQ(set & SH_KEEPKINGWITHINEXTEDGE, 0u); }
    }
}

// Bishops against rook pawns: the king is kept near its corner instead of on
// the edge; only four bishops or more keep the surrounded-king rule.
TEST(LateAnalysisRules, NearCornerReplacesTheEdgeRules) {
    const struct {
        const char* fen;
        bool surrounded;
    } cases[] = {
        {"k7/p7/8/8/8/8/8/2B1K3", false},
        {"k7/p7/8/6B1/8/B3B3/8/2B1K3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition p(c.fen, 13);
        const uint8_t limit = p->ComputeKingNearCornerLimit();
        ASSERT_NE(limit, 0);
        p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETPROMOTEDFIGUREMOVE |
                                  (c.surrounded ? 0u : uint32_t(SH_ASSERTBLACKKINGSURROUNDED));
        THeuristicAnalysisRun q;
        q.m_nBKEdgeDist = 0;
        q.m_nBKFlights = 2;
        q.m_nStrictAnswer0 = q.m_nStrictAnswer1 = q.m_nEdgeAnswer = q.m_nExtAnswer = 1;
        p->ApplyLateRules(q);
        const uint32_t set = p->m_nSpecialHeuristics;
        EXPECT_TRUE(set & SH_KEEPKINGNEARCORNER);
        EXPECT_TRUE(set & SH_DONTLETPROMOTEDQUEENMOVE);
        EXPECT_EQ(set & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETPROMOTEDFIGUREMOVE), 0u);
        EXPECT_EQ((set & SH_ASSERTBLACKKINGSURROUNDED) != 0, c.surrounded);
        EXPECT_EQ(p->m_pContext->m_nKingNearCornerLimit, int8_t(limit));
    }
}

// The promoted-queen rule is tried together with the edge rule; when even
// the edge rule alone is refuted, the edge strictness is given up once (king
// on the edge only) and the trial repeated. Here the loose edge rule alone
// holds on the repeat, so the promoted-figure rules go.
TEST(LateAnalysisRules, RefutedPromotedRuleRelaxesTheEdgeOnce) {
    const char* fen = "4k3/8/8/8/8/8/1n6/R3K2Q";
    const struct {
        uint8_t edgeDist;
        bool promotedKept;
        uint8_t strictAfter;
    } cases[] = {{0, false, 0}, {1, true, 1}};
    // The trial key of the loose edge rule alone.
    std::pair<uint32_t, uint32_t> looseEdge;
    {
        TestPosition p(fen, 13);
        p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        p->m_pContext->m_bStrictKingOnEdge = 0;
        p->m_pContext->m_bDontLetKingMoveExceptions = 0;
        looseEdge = {SH_KEEPKINGONTHEEDGE, p->ComputeHeuristicStateWord()};
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.edgeDist));
        uint8_t dontMove = 0, exceptions = 0;
        auto run = [&](TProbeCache* seed) {
            TestPosition p(fen, 13);
            p.m_problem.m_bSafeMode = 1; // leaves the blockade rules out
            TSearchContext& ctx = *p->m_pContext;
            p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_DONTLETPROMOTEDQUEENMOVE;
            ctx.m_bStrictKingOnEdge = 1;
            ctx.m_bDontLetKingMoveExceptions = 1;
            THeuristicAnalysisRun q;
            q.m_probeCache = *seed;
            q.m_nBKEdgeDist = c.edgeDist;
            q.m_nBKFlights = 5;
            q.m_nStrictAnswer0 = q.m_nStrictAnswer1 = q.m_nEdgeAnswer = q.m_nExtAnswer = 1;
            p->ApplyLateRules(q);
            *seed = q.m_probeCache;
            dontMove = ctx.m_bStrictKingOnEdge;
            exceptions = ctx.m_bDontLetKingMoveExceptions;
            return p->m_nSpecialHeuristics;
        };
        // Every trial refuted but the loose edge alone: the trials of a run
        // are marked and the run repeated until it asks nothing new.
        TProbeCache cache;
        cache[looseEdge] = TProbeVerdict{0, 255};
        size_t asked = size_t(-1);
        for (int i = 0; i < 8 && cache.size() != asked; ++i) {
            asked = cache.size();
            run(&cache);
            for (auto& entry : cache) entry.second = TProbeVerdict{uint8_t(entry.first == looseEdge ? 0 : 1), 255};
        }
        const uint32_t set = run(&cache);
        ASSERT_EQ(cache.size(), asked);
        EXPECT_EQ((set & SH_DONTLETPROMOTEDQUEENMOVE) != 0, c.promotedKept);
        EXPECT_TRUE(set & SH_KEEPKINGONTHEEDGE);
        EXPECT_EQ(dontMove, c.strictAfter);
        EXPECT_EQ(exceptions, c.strictAfter);
    }
}

TEST(LateAnalysisRules, SeaSnakeTakesTheForcedMateSearchAway) {
    const struct {
        uint32_t set;
        bool forcedMate;
    } cases[] = {
        {SH_FINDFORCEDMATE | SH_SEASNAKE, false},
        {SH_FINDFORCEDMATE, true},
    };
    for (const auto& c : cases) {
        TestPosition p("k7/8/8/8/8/8/8/6QK", 13);
        p->m_nSpecialHeuristics = c.set;
        THeuristicAnalysisRun q;
        q.m_nBKEdgeDist = 0;
        q.m_nBKFlights = 3;
        p->ApplyLateRules(q);
        EXPECT_EQ((p->m_nSpecialHeuristics & SH_FINDFORCEDMATE) != 0, c.forcedMate) << std::hex << c.set;
    }
}

TEST(LateAnalysisRules, ZugzwangMovesAndHeuristicConflicts) {
    TestPosition p("k7/8/8/8/8/8/8/6QK", 13);
    if (!p.m_problem.m_pZugzwangMoves) p.m_problem.m_pZugzwangMoves = std::make_unique<TZugzwangMoveMap>();
    (*p.m_problem.m_pZugzwangMoves)[Mv("g1", "g2")];
    p->m_nSpecialHeuristics = SH_DONTLOSEANYFIGURES | SH_SAVEQUEEN_ROOK | SH_DONTLETPROMOTEDQUEENMOVE |
                              SH_DONTLETPROMOTEDFIGUREMOVE | SH_SINGLEQUEENMATE | SH_FINDFORCEDMATE;
    THeuristicAnalysisRun q;
    q.m_nBKEdgeDist = 0;
    q.m_nBKFlights = 3;
    p->ApplyLateRules(q);
    const uint32_t set = p->m_nSpecialHeuristics;
    EXPECT_TRUE(set & SH_ZUGZWANG);
    EXPECT_FALSE(set & SH_SAVEQUEEN_ROOK);
    EXPECT_FALSE(set & SH_FINDFORCEDMATE);
    // Never both promoted-figure rules at once.
    EXPECT_NE(set & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE),
              uint32_t(SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE));
}

TEST(LateAnalysisRules, SmallSetUpTests) {
    TestPosition corner("k7/8/8/8/8/8/8/7K", 13);
    EXPECT_TRUE(corner->IsCornerInnerSquareFree());
    TestPosition guarded("k7/8/8/8/8/8/8/6KB", 13); // the bishop sees b7
    EXPECT_FALSE(guarded->IsCornerInnerSquareFree());
    TestPosition middle("8/8/8/3k4/8/8/8/7K", 13);
    EXPECT_FALSE(middle->IsCornerInnerSquareFree());

    TestPosition watch("k7/pp6/8/3n4/8/8/8/R6K", 13);
    EXPECT_EQ(watch->WatchBlackOfficers(), 1);
    EXPECT_TRUE(watch->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(watch->m_aWatchedFigures[0], Sq("d5"));
}

} // namespace

namespace {

TEST(BlockedBlackFigures, LoneKnightOnTheEdge) {
    // Both jump squares covered by the bishop: the knight is listed.
    TestPosition trapped("n6k/8/8/B7/8/8/8/4K3", 2);
    TSquareList out{};
    ASSERT_EQ(trapped->FindBlockedBlackFigures(out, 0), 1);
    EXPECT_EQ(out.m_aSquares[0], Sq("a8"));
    // A black pawn on the second rank: the trapping rule does not apply.
    TestPosition pawn("n6k/8/8/B7/8/8/7p/4K3", 2);
    EXPECT_EQ(pawn->FindBlockedBlackFigures(out, 0), 0);
}

} // namespace

namespace {

TEST(LateAnalysisRules, ClosingWorkMarksTheWatchedListAsTheRoot) {
    TestPosition p("rn5k/p7/8/8/8/8/8/R6K", 13);
    p->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_3MOVESTOMATE;
    THeuristicAnalysisRun q;
    p->ApplyClosingRules(q);
    const TSearchContext& c = *p->m_pContext;
    EXPECT_EQ(c.m_bWatchedListSetAtRoot, 1);
    EXPECT_EQ(c.m_shWatchedListPlies, 13);
    EXPECT_EQ(p->m_nSpecialHeuristics, uint32_t(SH_DONTLETFIGUREUNBLOCK | SH_3MOVESTOMATE));
}

// With the key-figure and watched-figure heuristics, the black officers are
// all watched and the solve goes safe only when no white officer has a move
// that keeps it safe.
TEST(LateAnalysisRules, ClosingWorkWatchesEveryOfficerWhenNoOfficerMoveForces) {
    struct Case {
        const char* name;
        const char* fen;
        bool safe;
    } cases[] = {
        // Nh1 has safe squares: that is enough, whatever Black replies.
        {"safe knight moves, each met by a settling reply", "4k3/1n4n1/8/8/p7/1p6/8/N3K2N", false},
        {"a knight move with no settling reply", "4k3/1n4n1/8/8/8/8/8/N3K2N", false},
        {"every knight move lands where a pawn takes", "4k3/1n4n1/8/8/p6p/3pp3/8/N3K2N", true},
        {"both knights pinned", "k3r3/8/8/b7/8/8/3NN3/4K3", true},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 13);
        p->m_nSpecialHeuristics = SH_KEYWHITEFIGURE | SH_DONTLETFIGUREUNBLOCK;
        THeuristicAnalysisRun q;
        p->ApplyClosingRules(q);
        EXPECT_EQ(p.m_problem.m_bSafeMode.load() != 0, c.safe) << c.name;
    }
}

} // namespace

namespace {

// A blocked bishop listed only because a blocked rook guards it, beside a
// mobile queen: the second listing pass finds the output nonempty (the first
// pass's entry) and marks it, although the bishop is then dropped again for
// want of a listed queen or rook.
TEST(BlockedBlackFigures, SecondPassMarksANonemptyOutput) {
    TestPosition p("brk5/1p6/8/4q3/8/8/8/7K", 2);
    TSearchContext& c = *p->m_pContext;
    c.m_bBlockedListFromSecondPass = 0;
    TSquareList out{};
    EXPECT_EQ(p->FindBlockedBlackFigures(out, 0), 0);
    EXPECT_EQ(c.m_nBlockedFigureCount, 2); // the bishop and the rook
    EXPECT_EQ(c.m_bBlockedListFromSecondPass, 1);
    // Nothing blocked: the second pass does not run and the mark stays.
    TestPosition free("4k3/8/8/4q3/8/8/8/7K", 2);
    free->m_pContext->m_bBlockedListFromSecondPass = 0;
    EXPECT_EQ(free->FindBlockedBlackFigures(out, 0), 0);
    EXPECT_EQ(free->m_pContext->m_bBlockedListFromSecondPass, 0);
}

// Two blocked minors listed only because each guards the other, beside a
// mobile rook: the second pass lists them again, and dropping the minors for
// want of a listed queen or rook takes only their first entries.
TEST(BlockedBlackFigures, SecondPassEntriesOutliveTheMinorDrop) {
    TestPosition p("b1k5/1b6/p1p5/4r3/8/8/8/7K", 2);
    TSquareList out{};
    ASSERT_EQ(p->FindBlockedBlackFigures(out, 0), 2);
    EXPECT_EQ(out.m_aSquares[0], Sq("b7"));
    EXPECT_EQ(out.m_aSquares[1], Sq("a8"));
    EXPECT_EQ(p->m_pContext->m_bBlockedListFromSecondPass, 1);
}

// A forcing line: a white move after which Black has no defence, or only a
// king move; none with one ply left or with nothing to force.
TEST(ForcingWhiteLine, FoundOnlyWhereBlackHasNoRealDefence) {
    const struct {
        const char* fen;
        int plies;
        bool found;
    } cases[] = {
        {"7k/8/6K1/8/8/8/8/R7", 3, true},
        {"7k/8/6K1/8/8/8/8/R7", 1, false},
        {"k7/8/8/8/8/8/8/K7", 3, false},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, c.plies);
        TChessMove move{};
        EXPECT_EQ(p->FindForcingWhiteLine(move), c.found) << c.fen << " " << c.plies;
        if (c.found) { EXPECT_NE(p.Play(*p, move), nullptr) << "the answer is a legal white move"; }
    }
}

// The repetition that ends a forcing line: exactly four reversible plies back,
// the same squares and the same black castling status (king on e8 with a
// corner rook, none of them moved).
TEST(ForcingWhiteLine, RepetitionFourPliesUp) {
    const struct {
        const char* fen;
        const char* moves[4];
        bool repeats;
    } cases[] = {
        {"k7/8/8/8/8/8/8/K6R", {"h1h2", "a8b8", "h2h1", "b8a8"}, true},
        {"k7/p7/8/8/8/8/8/K6R", {"h1h2", "a7a6", "h2h1", "a8b8"}, false},  // a pawn move
        {"k7/8/8/8/8/8/8/K6R", {"h1h2", "a8b8", "h2h3", "b8a8"}, false},   // other squares
        {"r3k2r/8/8/8/8/8/8/K7", {"a1b1", "a8b8", "b1a1", "b8a8"}, true},  // the h8 rook still unmoved
        {"4k2r/8/8/8/8/8/8/K7", {"a1b1", "h8g8", "b1a1", "g8h8"}, false},  // castling lost
        {"4k3/8/8/8/8/8/8/K7", {"a1b1", "e8d8", "b1a1", "d8e8"}, true},    // no rook: no castling either way
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 9);
        const TChessboard* at = &*tp;
        for (const char* m : c.moves) {
            const std::string t(m);
            at = tp.Play(*at, Mv(t.substr(0, 2).c_str(), t.substr(2, 2).c_str()));
            ASSERT_NE(at, nullptr) << c.fen << " " << m;
        }
        EXPECT_EQ(line_repetition::RepeatsFourPliesUp(*at, 9), c.repeats) << c.fen;
        EXPECT_FALSE(line_repetition::RepeatsFourPliesUp(*at, 8)) << "the earlier position lies beyond the problem";
    }
}

} // namespace

// The line record after a not-blocked answer: the queen test hands it back
// as it came (the pawn it recorded against a7 is dropped); the rook test
// keeps what its own far-escape walk recorded (the pawn refuting a6).
TEST(BlockedBlackFigureTests, LineRecordAfterANotBlockedAnswer) {
    auto names = [](const TSquareList& list) {
        std::string t;
        for (int i = 0; i < list.m_nCount; ++i) t += SquareName(list.m_aSquares[i]) + " ";
        return t;
    };
    {
        TestPosition p("qn5k/8/1P6/8/8/8/8/7K", 2);
        TSquareList visited{}, record{};
        record.Insert(Sq("d4"));
        EXPECT_FALSE(p->IsBlackQueenBlocked(0, 7, visited, record));
        EXPECT_EQ(names(record), "d4 ");
    }
    {
        TestPosition p("rb5k/8/8/pP6/8/8/8/7K", 2);
        TSquareList record{};
        uint8_t count = 0;
        EXPECT_FALSE(p->IsBlackRookBlocked(0, 7, count, record));
        EXPECT_EQ(names(record), "b5 ");
        EXPECT_EQ(count, 2) << "a7 was accepted";
    }
}
