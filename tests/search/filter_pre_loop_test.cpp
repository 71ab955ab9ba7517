// The main pass's pre-loop analysis: the per-node facts its scoring loop
// reads, each group on small positions where the fact is plain to see.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/settings.h"
#include "precalc/global_register.h"
#include "search/filter_pre_loop_stages.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kWhiteToMove = 5;
constexpr int kBlackToMove = 4;

TEST(PreLoopPins, BlackPieceLeavingItsKingLine) {
    const struct {
        const char* fen;
        const char* piece;
        const char* to;
        bool pinned;
    } cases[] = {
        {"4k3/8/8/4p3/8/8/8/K3R3", "e5", "e4", false}, // the push stays on the pin line
        {"4k3/8/8/4p3/8/8/8/K3R3", "e5", "d4", true},
        {"4k3/8/8/4p3/8/8/8/K7", "e5", "d4", false},   // nothing behind it
        {"k7/8/8/p7/8/8/8/R6K", "a5", "b4", true},     // along the edge the king stands on
        {"8/8/8/4k3/3p4/2B5/8/K7", "d4", "d3", true},  // diagonal pin
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(IsBlackPiecePinnedForStep(*tp, Sq(c.piece), Sq(c.to)), c.pinned) << c.fen << " " << c.to;
    }
    TestPosition white("4k3/8/8/8/8/8/4P3/r3K2r", kWhiteToMove);
    EXPECT_FALSE(IsWhitePawnPinnedForStep(*white, Sq("e2"), Sq("e3")));
    TestPosition diagonal("4k3/8/8/b7/8/8/3P4/4K3", kWhiteToMove);
    EXPECT_TRUE(IsWhitePawnPinnedForStep(*diagonal, Sq("d2"), Sq("d3")));
    EXPECT_FALSE(IsWhitePawnPinnedForStep(*diagonal, Sq("d2"), Sq("c3"))) << "along the pin line";
}

// The white king's route to a square next to it is the route search's too:
// in check from a1, the step onto d4 stays on the bishop's line.
TEST(PreLoopKingRoute, NeighbouringTargetGoesThroughTheSearch) {
    const struct {
        const char* fen;
        const char* first;
    } cases[] = {
        {"7k/8/8/8/3p4/2K5/8/b7", "c4"},
        {"7k/8/8/8/3p4/2K5/8/8", "d4"},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kWhiteToMove);
        uint8_t route[64];
        ASSERT_TRUE(FindWhiteKingRoute(*p, Sq("c3"), Sq("d4"), route, kNoSquare)) << c.fen;
        EXPECT_EQ(route[0], Sq("c3")) << c.fen;
        EXPECT_EQ(route[1], Sq(c.first)) << c.fen;
    }
}

TEST(PreLoopQueenEnding, RunawayPawnBesideTheBlackKing) {
    // c3 runs, next to the black king on d4: winnable only when two white
    // pieces bear on it.
    const struct {
        const char* fen;
        bool winnable;
        const char* marked = nullptr; // a black pawn the set-up marked as blocked
    } cases[] = {
        {"2Q4K/8/8/8/3k4/2p5/8/8", false},
        {"2Q4K/8/8/B7/3k4/2p5/8/8", true},
        {"7K/8/8/B7/3k4/2p4Q/8/8", true},
        {"7K/8/8/B7/3k2p1/2p4Q/8/8", false},       // the g4 pawn takes the queen
        {"7K/8/8/B7/3k2p1/2p4Q/8/8", false, "g4"}, // blocked, it still takes sideways
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        if (c.marked) tp->m_aSquares[Sq(c.marked)] |= MARK;
        TNodeFilterFrame f;
        f.nLoneQueenMode = 1;
        ComputeQueenEndingAndPawnFacts(*tp, f);
        EXPECT_EQ(f.nRunawayPawnStopSquare, Sq("c2")) << c.fen;
        EXPECT_TRUE(f.bRunawayPawnUndefended) << c.fen;
        EXPECT_EQ(f.bRunawayPawnWinnable, c.winnable) << c.fen;
    }
    // A white king that catches the pawn: no runaway pawn, the minor piece
    // is still looked at.
    TestPosition caught("2Q5/8/8/8/3k4/K1p5/8/6n1", kWhiteToMove);
    TNodeFilterFrame f;
    f.nLoneQueenMode = 1;
    ComputeQueenEndingAndPawnFacts(*caught, f);
    EXPECT_EQ(f.nRunawayPawnStopSquare, 255);
    EXPECT_EQ(f.nBlackMinorSquare, Sq("g1"));
    EXPECT_TRUE(f.bBlackMinorUndefended);
}

TEST(PreLoopQueenEnding, RunawayPawnByTheRuleOfTheSquare) {
    // The white king counts its way to the promotion square, not to the
    // pawn, and any white piece in front on the file stops the pawn.
    const struct {
        const char* fen;
        const char* stop; // null: no runaway pawn
    } cases[] = {
        {"1K5k/8/8/8/1p6/8/8/2Q5", "b3"},    // Kb8 is near b4 but far from b1
        {"k6K/8/8/8/1p6/8/8/1NQ5", nullptr}, // Nb1 stands in its way
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        TNodeFilterFrame f;
        f.nLoneQueenMode = 1;
        ComputeQueenEndingAndPawnFacts(*tp, f);
        EXPECT_EQ(f.nRunawayPawnStopSquare, c.stop ? Sq(c.stop) : 255) << c.fen;
    }
}

TEST(PreLoopQueenEnding, KingCornerEdgeAndTwoKnights) {
    TestPosition tp("7k/8/8/8/8/8/8/KNN5", kWhiteToMove);
    TNodeFilterFrame f;
    ComputeQueenEndingAndPawnFacts(*tp, f);
    EXPECT_TRUE(f.bBlackKingInCorner);
    EXPECT_EQ(f.nBlackKingEdgeState, 0);
    EXPECT_TRUE(f.bTwoKnightsEnding);
    EXPECT_EQ(f.nLeadingWhitePawn, 255);

    TestPosition centre("8/8/8/4k3/8/8/8/KNB5", kWhiteToMove);
    TNodeFilterFrame g;
    ComputeQueenEndingAndPawnFacts(*centre, g);
    EXPECT_FALSE(g.bBlackKingInCorner);
    EXPECT_NE(g.nBlackKingEdgeState, 0);
    EXPECT_FALSE(g.bTwoKnightsEnding);
}

TEST(PreLoopPassedPawn, AdvanceAndAttack) {
    const struct {
        const char* fen;
        const char* pawn;
        bool blocked;
        bool attacked;
    } cases[] = {
        // b3 is not below the third rank: no count of White's pieces.
        {"4k3/8/8/8/8/1p6/8/K7", "b3", false, false},
        // On b2 only the white king takes on b1, and the b8 rook covers b1
        // once the pawn has left b2.
        {"1r2k3/8/8/8/8/8/1pK5/8", "b2", false, true},
        {"4k3/8/8/8/8/8/1pK5/8", "b2", true, true},
        {"4k3/8/8/8/8/8/1pK5/1N6", "b2", true, true}, // the square in front is taken
        {"8/8/8/4k3/3p4/2B5/8/K7", "d4", true, true}, // pinned on the diagonal
        {"8/8/8/4k3/3p4/8/8/K7", "d4", false, false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        TNodeFilterFrame f;
        uint8_t squares[64];
        std::memcpy(squares, tp->m_aSquares, 64);
        AnalyseBlackPassedPawn(*tp, f, Sq(c.pawn));
        EXPECT_EQ(f.nBlackPassedPawnFile, FileOf(Sq(c.pawn))) << c.fen;
        EXPECT_EQ(f.nBlackPassedPawnRank, RankOf(Sq(c.pawn))) << c.fen;
        EXPECT_EQ(f.bPassedPawnAdvanceBlocked, c.blocked) << c.fen;
        EXPECT_EQ(f.bPassedPawnAttacked, c.attacked) << c.fen;
        EXPECT_EQ(std::memcmp(squares, tp->m_aSquares, 64), 0) << "the lifted pawn is put back: " << c.fen;
        EXPECT_EQ(tp->m_aPieceCounts[PC_BP], 1) << c.fen;
    }
}

TEST(PreLoopPassedPawn, RaceAgainstKnightsNeedsAFarKing) {
    // Knights only: the race test is asked only when the white king is more
    // than rank + 1 away from the pawn.
    TestPosition far("7K/8/8/8/2NN4/8/p7/4k3", kWhiteToMove);
    TNodeFilterFrame f;
    AnalyseBlackPassedPawn(*far, f, Sq("a2"));
    EXPECT_EQ(f.bBlackPawnRacesKnights, far->CanBlackPawnOutrunWhitePawns(Sq("a2")));
    EXPECT_TRUE(f.bBlackPawnRacesKnights) << "no white pawn to race";

    TestPosition near("8/8/8/8/2NN4/1K6/p7/4k3", kWhiteToMove);
    TNodeFilterFrame g;
    AnalyseBlackPassedPawn(*near, g, Sq("a2"));
    EXPECT_FALSE(g.bBlackPawnRacesKnights);

    TestPosition rook("7K/8/8/8/2NR4/8/p7/4k3", kWhiteToMove);
    TNodeFilterFrame h;
    AnalyseBlackPassedPawn(*rook, h, Sq("a2"));
    EXPECT_FALSE(h.bBlackPawnRacesKnights) << "a rook is not a knights ending";
}

struct TPromotionCase {
    const char* fen;
    int plies;
    bool now;
};

TEST(PreLoopPromotion, PromotionNow) {
    const TPromotionCase cases[] = {
        // The lifted g7 pawn lets the g1 rook guard g8 against the h7 king.
        {"8/6Pk/8/8/8/8/8/K5R1", kWhiteToMove, true},
        {"8/6Pk/8/8/8/8/8/K7", kWhiteToMove, false},
        // g8 is the f7 king's; the capture on h8 is out of its reach.
        {"7r/5kP1/8/8/8/8/8/K7", kWhiteToMove, true},
        {"8/5kP1/8/8/8/8/8/K7", kWhiteToMove, false},
        // exf8: the e8 rook's line stays shut by the new queen, so the d6
        // bishop (through the vacated e7) takes it; without the bishop the
        // capture promotes safely.
        {"4Rn1k/4P3/3b4/8/8/8/8/K7", kWhiteToMove, false},
        {"4Rn1k/4P3/8/8/8/8/8/K7", kWhiteToMove, true},
        // In check from h8: only the capture of the checker counts.
        {"7r/6P1/8/8/8/8/8/k6K", kWhiteToMove, true},
        {"7r/5nP1/8/8/8/8/8/k6K", kWhiteToMove, false},
        // A 6th-rank pawn beside the king on the 8th rank walks in; not with
        // a single ply left.
        {"4k3/8/3P4/8/8/8/8/K2R4", 3, true},
        {"4k3/8/3P4/8/8/8/8/K2R4", 1, false},
        // Black to move: every king move lets g7 promote; a stalemated king
        // has no move at all.
        {"k7/6P1/8/8/8/8/8/7K", kBlackToMove, true},
        {"k7/2Q5/8/8/8/8/P7/7K", kBlackToMove, false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        TNodeFilterFrame f;
        uint8_t squares[64];
        std::memcpy(squares, tp->m_aSquares, 64);
        ComputeImmediatePromotionFacts(*tp, f);
        EXPECT_EQ(f.bPromotionNow, c.now) << c.fen << " plies " << c.plies;
        if (c.now) {
            EXPECT_TRUE(f.bPromotionDecisive) << c.fen;
            EXPECT_TRUE(f.bPromotionAtStake) << c.fen;
        }
        EXPECT_EQ(std::memcmp(squares, tp->m_aSquares, 64), 0) << "position restored: " << c.fen;
    }
}

TEST(PreLoopPromotion, MinorPieceThatStopsThePromotion) {
    // The g8 knight is all that keeps the g7 pawn back.
    TestPosition tp("6n1/6P1/8/8/8/8/8/k6K", kWhiteToMove);
    EXPECT_FALSE(tp->CanWhitePawnPromoteSafely());
    EXPECT_TRUE(tp->CanWhiteForcePromotionWithoutPiece(Sq("g8")));
    EXPECT_EQ(tp->m_aSquares[Sq("g8")], BN);
    EXPECT_EQ(tp->m_aPieceCounts[PC_BN], 1);

    TNodeFilterFrame f;
    f.nLoneQueenMode = 1;
    f.nBlackMinorSquare = Sq("g8");
    ComputeImmediatePromotionFacts(*tp, f);
    EXPECT_FALSE(f.bPromotionNow);
    EXPECT_TRUE(f.bPromotionAtStake);

    TNodeFilterFrame g;
    g.nBlackMinorSquare = Sq("g8");
    ComputeImmediatePromotionFacts(*tp, g);
    EXPECT_EQ(g.bPromotionAtStake, g.bPromotionDecisive) << "outside lone-queen mode";

    // The e7 knight guards c8: without it c6-c7 promotes by force (the
    // black king on a8 is then left without a move), from the 6th rank.
    TestPosition sixth("k7/4n3/1KP5/8/8/8/8/8", kWhiteToMove);
    EXPECT_FALSE(sixth->CanWhiteForcePromotion());
    EXPECT_TRUE(sixth->CanWhiteForcePromotionWithoutPiece(Sq("e7")));
    TNodeFilterFrame h;
    h.nLoneQueenMode = 1;
    h.nBlackMinorSquare = Sq("e7");
    ComputeImmediatePromotionFacts(*sixth, h);
    EXPECT_FALSE(h.bPromotionNow);
    EXPECT_FALSE(h.bPromotionDecisive);
    EXPECT_TRUE(h.bPromotionAtStake);
    EXPECT_EQ(sixth->m_aSquares[Sq("e7")], BN);
}

TEST(PreLoopPawnFacts, LeadingPawnOnTheSeventhAndSixthRank) {
    TestPosition seventh("8/3Pk3/8/8/8/8/8/K2R4", kWhiteToMove);
    TNodeFilterFrame f;
    f.nLeadingWhitePawn = Sq("d7");
    ComputePawnEndingAndTargetFacts(*seventh, f);
    EXPECT_EQ(f.nLeadingPawnRank, 6);
    EXPECT_EQ(f.nLeadingPawnFile, 3);
    EXPECT_TRUE(f.bPromotionSquareGuarded) << "the e7 king";
    EXPECT_TRUE(f.bPromotionSquareCovered) << "the d1 rook through the lifted pawn";
    EXPECT_TRUE(f.bLeadingPawnAttacked);
    EXPECT_TRUE(f.bLeadingPawnProtected);
    EXPECT_EQ(seventh->m_aSquares[Sq("d7")], WP);

    TestPosition sixth("4k3/8/3P4/8/8/8/8/K2R4", kWhiteToMove);
    TNodeFilterFrame g;
    g.nLeadingWhitePawn = Sq("d6");
    ComputePawnEndingAndTargetFacts(*sixth, g);
    EXPECT_EQ(g.nLeadingPawnRank, 5);
    EXPECT_FALSE(g.bPromotionSquareGuarded) << "only asked on the 7th rank";

    TestPosition none("4k3/8/8/8/8/8/8/K2R4", kWhiteToMove);
    TNodeFilterFrame h;
    ComputePawnEndingAndTargetFacts(*none, h);
    EXPECT_EQ(h.nLeadingPawnRank, -1);
    EXPECT_EQ(h.nLeadingPawnFile, 255);
    EXPECT_FALSE(h.bLeadingPawnRivalMove);
}

TEST(PreLoopPawnFacts, BlackKingNeighboursAndOfficerTarget) {
    const struct {
        const char* fen;
        bool few;
    } neighbours[] = {
        {"7k/6p1/8/8/8/8/8/KBN4r", true},
        {"7k/6pp/8/8/8/8/8/KBN4r", false},
        {"7k/6p1/8/8/8/8/8/KRN4r", false}, // White has a rook
    };
    for (const auto& c : neighbours) {
        TestPosition tp(c.fen, kWhiteToMove);
        TNodeFilterFrame f;
        ComputePawnEndingAndTargetFacts(*tp, f);
        EXPECT_EQ(f.bBlackKingFewNeighbours, c.few) << c.fen;
    }

    const struct {
        const char* fen;
        bool valid;
        const char* target;
    } officers[] = {
        {"8/8/4n3/4k3/8/8/8/KR6", false, "e6"}, // next to its king
        {"8/8/8/4k3/8/8/n7/KR6", true, "a2"},
        {"8/8/8/4k3/8/1p6/n7/KR6", false, "a2"}, // defended by the pawn
        {"8/8/8/4k3/8/8/n1P5/KR6", false, nullptr}, // White has a pawn
    };
    for (const auto& c : officers) {
        TestPosition tp(c.fen, kWhiteToMove);
        TNodeFilterFrame f;
        ComputePawnEndingAndTargetFacts(*tp, f);
        EXPECT_EQ(f.bOfficerTargetValid, c.valid) << c.fen;
        if (c.target) {
            EXPECT_EQ(f.nOfficerTargetSquare, Sq(c.target)) << c.fen;
        }
        if (c.valid) {
            EXPECT_TRUE(f.bOfficerTargetCovered) << c.fen;
            EXPECT_EQ(f.nOfficerTargetPiece, BN) << c.fen;
            EXPECT_EQ(f.nOfficerTargetKingDistance, 4) << c.fen;
        }
    }
}

TEST(PreLoopPawnFacts, FirstBlackOfficerByKind) {
    const struct {
        const char* fen;
        const char* first; // nullptr: none
    } cases[] = {
        {"8/8/8/4k3/8/8/n7/KR5b", "h1"}, // a bishop before an earlier knight
        {"q7/8/8/4k3/8/8/r7/KR6", "a2"}, // a rook before a queen
        {"q7/8/8/4k3/8/8/8/KR6", "a8"},
        {"8/8/8/4k3/8/8/p7/KR6", nullptr},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->FindBlackOfficerByPriority(), c.first ? Sq(c.first) : 255) << c.fen;
    }
}

TEST(PreLoopPawnFacts, KingRouteDetourAroundABlackPawn) {
    // The king's way to e4 starts by taking on e2; the detour avoids e2.
    TestPosition tp("7k/8/8/8/4p3/8/4p3/4K3", kWhiteToMove);
    TNodeFilterFrame f;
    f.bLockedPosition = 1;
    ComputePawnEndingAndTargetFacts(*tp, f);
    ASSERT_TRUE(f.looseBlackPawnsFree.Contains(Sq("e4")));
    EXPECT_EQ(f.kingRouteFirstStep[Sq("e4")], Sq("e2"));
    const uint8_t detour = f.kingRouteDetourStep[Sq("e4")];
    EXPECT_TRUE(detour == Sq("d2") || detour == Sq("f2")) << SquareName(detour);
    EXPECT_EQ(f.kingRouteDetourStep[Sq("e2")], 255) << "e2 is taken at once";

    TNodeFilterFrame open;
    open.bLockedPosition = 0;
    ComputePawnEndingAndTargetFacts(*tp, open);
    EXPECT_EQ(open.looseBlackPawnsFree.m_nCount, 0) << "routes only in a locked position";
}

TEST(PreLoopPawnFacts, BlackPawnsFarFromTheirKing) {
    const struct {
        const char* fen;
        const char* pawn;
        uint8_t expected;
    } cases[] = {
        {"7k/8/8/8/8/8/p7/4K3", "a2", 255},
        {"7k/6p1/8/8/8/8/8/4K3", "g7", 0},
        // Five king steps bring the king next to b2: not far.
        {"7k/8/8/8/8/8/1p6/4K3", "b2", 0},
        {"7k/8/8/8/8/8/p7/4K2n", "a2", 0}, // Black has an officer
        {"7k/8/8/8/8/8/8/4K3", "a2", 1},   // no pawn in the set
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        TSquareList set{};
        set.Insert(Sq(c.pawn));
        EXPECT_EQ(tp->AreBlackPawnsFarFromKing(set), c.expected) << c.fen;
    }
    // The lone white officer is lifted for the test and put back.
    TestPosition rook("7k/8/8/8/8/8/p7/R3K3", kWhiteToMove);
    TSquareList set{};
    set.Insert(Sq("a2"));
    EXPECT_EQ(rook->AreBlackPawnsFarFromKing(set), 255);
    EXPECT_EQ(rook->m_aSquares[Sq("a1")], WR);
    EXPECT_EQ(rook->m_aPieceCounts[PC_WR], 1);
}

TEST(PreLoopKnight, RookTargetSquare) {
    const struct {
        const char* rook;
        const char* knight;
        const char* king;
        const char* target; // nullptr: none
    } cases[] = {
        {"a1", "f6", "h8", "d1"}, // two beyond the knight is d4; the rook goes to d1
        {"d2", "f6", "h8", "d4"}, // already on file d
        {"a4", "f6", "h8", "d4"}, // already on rank 4
        {"h1", "f6", "h8", "h4"}, // two files from the knight
        {"a1", "b2", "c3", nullptr}, // beyond the knight is off the board both ways
        {"a1", "b2", "c1", "a4"},    // only the rank beyond is on it
        {"a1", "h2", "g1", "a4"},   // file beyond off the board, rank on it
    };
    for (const auto& c : cases) {
        const uint8_t r = Sq(c.rook), n = Sq(c.knight), k = Sq(c.king);
        const uint8_t t = FindRookTargetSquare(FileOf(r), RankOf(r), FileOf(n), RankOf(n), FileOf(k), RankOf(k));
        EXPECT_EQ(t, c.target ? Sq(c.target) : 255) << c.rook << " " << c.knight << " " << c.king;
    }
}

TEST(PreLoopKnight, ProofRegisterSize) {
    EXPECT_EQ(RootProofBucketCount(14, 100000), 0x4000u);
    EXPECT_EQ(RootProofBucketCount(15, 100), 0x80000u);
    EXPECT_EQ(RootProofBucketCount(22, 100000), 0x80000u) << "whatever the budget";
    EXPECT_EQ(RootProofBucketCount(23, 8192), 0x80000u);
    EXPECT_EQ(RootProofBucketCount(23, 8193), 0x400000u);
}

class PreLoopRootProof : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedRatio = MaxMemRatioForPrecalculatedData.load();
        MaxMemRatioForPrecalculatedData = 0; // no register lookups from disk
    }
    void TearDown() override { MaxMemRatioForPrecalculatedData = m_nSavedRatio; }

    // Runs the capture-knight stage; returns the frame.
    static TNodeFilterFrame Run(TestPosition& tp, uint8_t whiteOfficers, bool root = true) {
        tp->m_nSpecialHeuristics = SH_CAPTUREKNIGHT;
        if (!root) tp->m_shPliesAtRoot = uint16_t(tp->m_shPliesLeft + 2);
        TNodeFilterFrame f;
        f.nWhiteOfficers = whiteOfficers;
        ComputeCaptureKnightValues(*tp, f);
        return f;
    }

    uint8_t m_nSavedRatio = 0;
};

TEST_F(PreLoopRootProof, DepthsTriedAtTheRoot) {
    const struct {
        int plies;
        int lastDepth;
    } cases[] = {{15, 7}, {3, 1}};
    for (const auto& c : cases) {
        TestPosition tp("7k/8/5n2/8/8/8/8/R6K", c.plies);
        tp->m_nHeuristicStateWord = 0x2468;
        const TNodeFilterFrame f = Run(tp, 1);
        EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord()) << "the word is the node's own again";
        EXPECT_EQ(f.nKnightSquare, Sq("f6"));
        EXPECT_EQ(f.nRookTargetSquare, Sq("d1"));
        EXPECT_FALSE(f.bKnightDefended);
        EXPECT_FALSE(f.bProofFound);
        EXPECT_EQ(tp.m_pContext->m_shProofStartPlies, c.plies - c.lastDepth) << c.plies;
        EXPECT_EQ(tp.m_pContext->m_shProofDepth, 0);
        EXPECT_EQ(tp.m_pContext->m_bRootProofRunning, 0);
        EXPECT_EQ(tp->m_shSearchFlags & SF_PRECALCULATED_DATA, 0);
    }
}

TEST_F(PreLoopRootProof, KnightValuesWithoutTheProof) {
    const struct {
        const char* fen;
        uint8_t officers;
        bool root;
        bool noProofFlag;
    } cases[] = {
        {"7k/8/5n2/8/8/8/p7/R6K", 1, true, false},  // a black pawn
        {"7k/8/5n2/8/8/8/8/RB5K", 2, true, false},  // two white officers
        {"7k/8/5n2/8/8/8/8/R6K", 1, false, false},  // not the root
        {"7k/8/5n2/8/8/8/8/R6K", 1, true, true},    // the find dialog's search
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 7);
        tp.m_pContext->m_bNoRootProof = c.noProofFlag ? 1 : 0;
        const TNodeFilterFrame f = Run(tp, c.officers, c.root);
        EXPECT_EQ(f.nKnightSquare, Sq("f6")) << c.fen;
        EXPECT_EQ(f.nRookTargetSquare, Sq("d1")) << c.fen;
        EXPECT_EQ(tp.m_pContext->m_shProofStartPlies, 0) << "no proof: " << c.fen;
    }
    // No capture-knight heuristic, or a mode other than 0: nothing is set.
    TestPosition tp("7k/8/5n2/8/8/8/8/R6K", 7);
    tp.m_pContext->m_bCaptureKnightOnly = 1;
    EXPECT_EQ(Run(tp, 1).nKnightSquare, 255);
}

TEST_F(PreLoopRootProof, LoadedDataInMemoryOnlySetsTheConsultFlag) {
    TestPosition tp("7k/8/5n2/8/8/8/8/R6K", 7);
    const uint64_t code = tp->GetPositionTypeCode();
    TGlobalRegister* const previous = g_globalRegisterSet.PeekGlobalRegister(code);
    TGlobalRegister reg;
    reg.m_bLoaded = 1;
    g_globalRegisterSet.PutRegister(code, &reg);
    const TNodeFilterFrame f = Run(tp, 1);
    g_globalRegisterSet.PutRegister(code, previous);
    EXPECT_NE(tp->m_shSearchFlags & SF_PRECALCULATED_DATA, 0);
    EXPECT_EQ(tp.m_pContext->m_shProofStartPlies, 0) << "no proof";
    EXPECT_FALSE(f.bProofFound);

    // A packed register does not cover the position: the proof runs.
    TestPosition packed("7k/8/5n2/8/8/8/8/R6K", 7);
    TGlobalRegister packedReg;
    packedReg.m_bLoaded = 1;
    packedReg.m_nStorageKind = SK_PLAIN + 1;
    g_globalRegisterSet.PutRegister(code, &packedReg);
    Run(packed, 1);
    g_globalRegisterSet.PutRegister(code, previous);
    EXPECT_EQ(packed->m_shSearchFlags & SF_PRECALCULATED_DATA, 0);
    EXPECT_EQ(packed.m_pContext->m_shProofStartPlies, 7 - 3);
}

TEST(PreLoopKingDistances, ChecksCacheAndDistances) {
    const struct {
        const char* fen;
        int distance, manhattan;
    } cases[] = {
        {"8/8/8/8/8/4k3/8/4K3", 2, 2},
        {"8/8/8/8/8/8/2k5/K7", 2, 3},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        TNodeFilterFrame f;
        f.bRescored = true;
        ComputeCheckAndKingDistanceFacts(*tp, f);
        EXPECT_EQ(f.nKingsDistance, c.distance) << c.fen;
        EXPECT_EQ(f.nKingsManhattan, c.manhattan) << c.fen;
        EXPECT_EQ(f.nWhiteCheckerPiece, 0) << c.fen;
        EXPECT_FALSE(f.bRescored);
        EXPECT_EQ(f.nKingsNearValue, -1);
        for (uint8_t v : f.nodeSquareCache) EXPECT_EQ(v, 255);
    }
    TestPosition check("4k3/8/8/8/8/8/2p5/r3K3", kWhiteToMove);
    TNodeFilterFrame f;
    ComputeCheckAndKingDistanceFacts(*check, f);
    EXPECT_EQ(f.nWhiteCheckerPiece, BR);
    EXPECT_EQ(f.nWhiteCheckerFile, 0);
    EXPECT_EQ(f.nWhiteCheckerRank, 0);
    EXPECT_EQ(f.nBlackPiecesNearWhiteKing, 0);

    TestPosition enPrise("4k3/8/8/8/8/3p4/4Q3/4K3", kWhiteToMove);
    TNodeFilterFrame g;
    ComputeCheckAndKingDistanceFacts(*enPrise, g);
    EXPECT_EQ(g.nHeavyPieceEnPriseSquare, Sq("e2"));
    EXPECT_EQ(g.nHeavyPieceEnPriseValue, 9);
    EXPECT_EQ(g.nBlackPiecesNearWhiteKing, 0);
}

TEST(PreLoopEntry, LockedPositionAndTheRoadTaken) {
    TestPosition tp("7k/8/8/8/8/8/8/K7", kWhiteToMove);
    tp.m_pContext->m_bFirstPassChosen = 1;
    TNodeFilterFrame f;
    ASSERT_EQ(f.bLockedPosition, 255);
    ComputeMainPassPreLoopValues(*tp, f);
    EXPECT_NE(f.bLockedPosition, 255);
    EXPECT_EQ(tp.m_pContext->m_bFirstPassChosen, 0);

    TNodeFilterFrame g;
    g.bLockedPosition = 1;
    ComputeMainPassPreLoopValues(*tp, g);
    EXPECT_EQ(g.bLockedPosition, 1) << "a computed value is kept";
}

} // namespace
