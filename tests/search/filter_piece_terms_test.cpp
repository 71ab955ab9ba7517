// Piece terms of the node move filter's main scoring loop, on small positions
// with the node values set by hand: what each move adds to the weighted and
// the fine score.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "search/filter_main_loop.h"
#include "search/node_filter_frame.h"
#include "search/node_filter_predicates.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TScores {
    int weighted, fine;
};

// One node, its frame and one move played on the node's ply slot.
class TermBench {
public:
    TermBench(const std::string& fen, int plies) : m_tp(fen, plies), m_frame(std::make_unique<TNodeFilterFrame>()) {
        m_tp->SetBlackKingEdgeDistance();
        m_frame->nBlackKingEdgeState = uint8_t(m_tp->BlackKingEdgeDistance());
        m_frame->nKingsDistance = uint8_t(KingDistance(m_tp->WhiteKingSquare(), m_tp->BlackKingSquare()));
        m_frame->nKingsManhattan =
            uint8_t(std::abs(m_tp->m_nWhiteKingFile - m_tp->m_nBlackKingFile) +
                    std::abs(m_tp->m_nWhiteKingRank - m_tp->m_nBlackKingRank));
    }

    // Plays the move; false when the board refuses it.
    bool Play(const char* from, const char* to, uint8_t promotion = 0) {
        m_move = Mv(from, to, promotion);
        m_m = TMainLoopMove{};
        m_m.pMove = &m_move;
        m_m.nPiece = m_tp->m_aSquares[m_move.m_nFrom];
        m_m.nFromFile = uint8_t(FileOf(m_move.m_nFrom));
        m_m.nFromRank = uint8_t(RankOf(m_move.m_nFrom));
        m_m.nToFile = uint8_t(FileOf(m_move.m_nTo));
        m_m.nToRank = uint8_t(RankOf(m_move.m_nTo));
        m_m.pChild = m_tp.Play(*m_tp, m_move);
        return m_m.pChild != nullptr;
    }

    TScores Run(EMainLoopStage (*stage)(TChessboard&, TNodeFilterFrame&, TMainLoopMove&)) {
        EXPECT_EQ(stage(*m_tp, *m_frame, m_m), MLS_GO_ON);
        return {m_m.nWeightedScore, int8_t(m_m.nFineScore)};
    }

    TestPosition m_tp;
    std::unique_ptr<TNodeFilterFrame> m_frame;
    TChessMove m_move{};
    TMainLoopMove m_m{};
};

using TSetUp = std::function<void(TermBench&)>;
const TSetUp kNothing = [](TermBench&) {};

struct TCase {
    const char* name;
    const char* fen;
    int plies;
    const char* from;
    const char* to;
    uint8_t promotion;
    TSetUp setUp;
    int weighted, fine;
};

void RunCases(const TCase* first, const TCase* last,
              EMainLoopStage (*stage)(TChessboard&, TNodeFilterFrame&, TMainLoopMove&)) {
    for (const TCase* c = first; c != last; ++c) {
        SCOPED_TRACE(c->name);
        TermBench bench(c->fen, c->plies);
        ASSERT_TRUE(bench.Play(c->from, c->to, c->promotion));
        c->setUp(bench);
        const TScores s = bench.Run(stage);
        EXPECT_EQ(s.weighted, c->weighted);
        EXPECT_EQ(s.fine, c->fine);
    }
}

template <size_t N>
void RunCases(const TCase (&cases)[N], EMainLoopStage (*stage)(TChessboard&, TNodeFilterFrame&, TMainLoopMove&)) {
    RunCases(cases, cases + N, stage);
}

// ---- Capture values and the material term ----

// What the capture is worth (V), what Black takes back at once (L), and the
// scores of the capture stage alone and with the material stage after it.
TEST(FilterPieceTerms, CaptureValueAndMaterialBalance) {
    const TSetUp decisive = [](TermBench& b) { b.m_frame->bPromotionDecisive = true; };
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        TSetUp setUp;
        int value, taken;
        TScores capture, material;
    } cases[] = {
        // The last officer taken: fine -2; nothing taken back.
        {"a quiet move has no capture term", "4k3/8/8/8/8/1q6/8/R1N1K3", "e1", "f2", kNothing, 0, 0, {0, 0}, {0, 0}},
        // Only the king and the rook remain beside the black king: V = 3 x 9,
        // which the material term takes whole; the rook's step toward the
        // king (one square nearer, doubled) is a fine -2.
        {"the lone rook takes the queen", "4k3/8/8/8/8/8/q7/R3K3", "a1", "a2", kNothing, 27, 0, {0, -2}, {-27, -4}},
        // Four squares nearer the king: pushed to eight.
        {"a quiet rook move four squares nearer", "4k3/8/8/8/8/8/8/R3K3", "a1", "a5", kNothing, 0, 0, {0, 0}, {0, -8}},
        // White keeps its rook while Black has nothing left: V = L + 1.
        {"the last black piece taken, a rook kept", "4k3/8/8/8/8/1q6/8/R1N1K3", "c1", "b3", kNothing, 9, 0,
         {0, -2}, {-1, -2}},
        // The rook takes the only guard of the pawn's promotion square, with
        // the black king far away; a black pawn stays, so the rook's 5 count.
        {"the promotion square's defender taken", "3r3k/p3P3/8/8/8/8/8/3RK3", "d1", "d8",
         [decisive](TermBench& b) {
             decisive(b);
             b.m_frame->nPromotionDefenderSquare = Sq("d8");
         },
         5, 0, {-3, -2}, {-8, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool withMaterial : {false, true}) {
            TermBench bench(c.fen, 5);
            ASSERT_TRUE(bench.Play(c.from, c.to));
            c.setUp(bench);
            const TScores s = bench.Run(main_loop::ScoreCaptureTerms);
            if (!withMaterial) {
                EXPECT_EQ(bench.m_m.nCaptureValue, c.value);
                EXPECT_EQ(bench.m_m.nBlackImmediateCapture, c.taken);
                EXPECT_EQ(s.weighted, c.capture.weighted);
                EXPECT_EQ(s.fine, c.capture.fine);
                continue;
            }
            const TScores t = bench.Run(main_loop::ScoreMaterialAndCommonTerms);
            EXPECT_EQ(t.weighted, c.material.weighted);
            EXPECT_EQ(t.fine, c.material.fine);
        }
    }
}

// A pawn capture in a pawn ending about to promote: the term for leaving
// the capturing pawn's own file free asks for a black pawn by its kind.
TEST(FilterPieceTerms, PawnCaptureFreesItsFileInAPawnEnding) {
    const struct {
        const char* name;
        uint8_t e5;
        int gain;
    } cases[] = {
        {"the file ahead is empty", 0, -4},
        {"a black pawn stands ahead", BP, 0},
        {"the pawn ahead carries the set-up's blocked mark", BP | MARK, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int weighted[2];
        for (bool promotion : {false, true}) {
            TermBench bench("7k/8/8/3p4/4P3/8/8/7K", 5);
            bench.m_tp->m_aSquares[Sq("e5")] = c.e5;
            ASSERT_TRUE(bench.Play("e4", "d5"));
            bench.m_frame->bPawnEndingPromotion = promotion;
            weighted[promotion] = bench.Run(main_loop::ScoreCaptureTerms).weighted;
        }
        EXPECT_EQ(weighted[1] - weighted[0], c.gain);
    }
}

// The black officer White should attack: what the target adds to the
// weighted score of the material and common stage.
TEST(FilterPieceTerms, OfficerTargetTerm) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        const char* target;
        bool covered;
        int gain;
    } cases[] = {
        {"a quiet rook move attacks the lone knight", "7k/8/8/n7/8/8/8/1R5K", "b1", "b5", "a5", false, -7},
        {"the same with the knight already covered", "7k/8/8/n7/8/8/8/1R5K", "b1", "b5", "a5", true, -1},
        {"a quiet move that leaves the knight alone", "7k/8/8/n7/8/8/8/1R5K", "b1", "c1", "a5", false, 0},
        {"Black defends the knight after the move", "7k/8/1p6/n7/8/8/8/1R5K", "b1", "b5", "a5", false, 0},
        {"a check that does not reach the knight", "7k/8/8/n7/8/8/8/1R5K", "b1", "b8", "a5", false, 0},
        {"a checking rook that also hits the knight", "7k/8/8/n7/8/8/8/R6K", "a1", "a8", "a5", false, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int weighted[2];
        for (bool target : {false, true}) {
            TermBench bench(c.fen, 5);
            ASSERT_TRUE(bench.Play(c.from, c.to));
            bench.m_frame->bOfficerTargetValid = target;
            bench.m_frame->nOfficerTargetSquare = Sq(c.target);
            bench.m_frame->nOfficerTargetKingDistance =
                uint8_t(KingDistance(Sq(c.target), bench.m_tp->BlackKingSquare()));
            bench.m_frame->bOfficerTargetCovered = c.covered;
            weighted[target] = bench.Run(main_loop::ScoreMaterialAndCommonTerms).weighted;
        }
        EXPECT_EQ(weighted[1] - weighted[0], c.gain);
    }
}

// ---- Bishop and queen moves ----

TEST(FilterPieceTerms, BishopAndQueenCentreAndDiagonalTerms) {
    // Black king f7 off the bishop's diagonals and not on the edge.
    const char* open = "8/5k2/8/8/8/8/8/B6K";
    const char* queen = "8/5k2/8/8/8/8/8/Q6K";
    const char* locked = "8/5k2/8/8/8/8/8/B6K";
    const TSetUp lock = [](TermBench& b) { b.m_frame->bLockedPosition = 1; };
    const TCase cases[] = {
        // y = 0 - 3, diagonal squares 13 at d4 against 7 at a1: x = -3 - 3.
        {"bishop from the corner to the centre", open, 5, "a1", "d4", 0, kNothing, 0, -6},
        {"queen: half of x", queen, 5, "a1", "d4", 0, kNothing, 0, -3},
        {"locked position halves x", locked, 5, "a1", "d4", 0, lock, 0, -3},
        {"locked queen: half of the half, toward 0", queen, 5, "a1", "d4", 0, lock, 0, -1},
        // The white pawn a7 ends the up-left ray: 12 at d4, 7 at a1; y = 3,
        // x = 3 - floor(-5 / 2) = 6.
        {"the count difference is halved downward", "8/P4k2/8/8/3B4/8/8/7K", 5, "d4", "a1", 0, kNothing, 0, 6},
    };
    RunCases(cases, ScoreBishopQueenKnightTerms);
}

TEST(FilterPieceTerms, NodeDiagonalCountComesFromTheCache) {
    TermBench bench("8/P4k2/8/8/3B4/8/8/7K", 5);
    ASSERT_TRUE(bench.Play("d4", "a1"));
    EXPECT_EQ(bench.Run(ScoreBishopQueenKnightTerms).fine, 6);
    EXPECT_EQ(bench.m_frame->nodeSquareCache[Sq("d4")], 12) << "stored on first use";

    TermBench cached("8/P4k2/8/8/3B4/8/8/7K", 5);
    cached.m_frame->nodeSquareCache[Sq("d4")] = 2;
    ASSERT_TRUE(cached.Play("d4", "a1"));
    // 3 - floor((7 - 2) / 2) = 1: the stored count is used, not recounted.
    EXPECT_EQ(cached.Run(ScoreBishopQueenKnightTerms).fine, 1);
}

TEST(FilterPieceTerms, BishopLeavingTheBlackKingsDiagonal) {
    const TSetUp corner = [](TermBench& b) { b.m_frame->bBlackKingInCorner = true; };
    const TCase cases[] = {
        {"corner king, off the diagonal", "7k/6p1/8/8/8/2B5/8/K7", 5, "c3", "d2", 0, corner, 5, 0},
        {"corner king, along the diagonal", "7k/6p1/8/8/8/2B5/8/K7", 5, "c3", "e5", 0, corner, 1, 0},
        {"edge king, off the diagonal", "4k3/3p4/8/1B6/8/8/8/K7", 5, "b5", "c4", 0, kNothing, 3, 0},
    };
    RunCases(cases, ScoreBishopQueenKnightTerms);
}

TEST(FilterPieceTerms, QueenHuntsTheBlackKnight) {
    // Black king in the centre (edge state 3), knight on d7.
    const TSetUp hunt = [](TermBench& b) {
        b.m_tp->m_nSpecialHeuristics |= SH_CAPTUREKNIGHT;
        b.m_frame->nKnightSquare = Sq("d7");
    };
    const TSetUp huntWithLoss = [hunt](TermBench& b) {
        hunt(b);
        b.m_m.nBlackImmediateCapture = 9;
    };
    const char* fen = "8/3n4/8/4k3/8/8/8/6QK";
    const TCase cases[] = {
        {"onto the knight", "8/3n4/8/4k3/8/8/8/3Q3K", 5, "d1", "d7", 0, hunt, -2, 0},
        // d4 is three below d7: leaving it counts for the capture as well.
        {"onto the knight from three squares below it", "8/3n4/8/5k2/3Q4/8/8/7K", 5, "d4", "d7", 0, hunt, -2, 4},
        // d4 is three below d7: edge term (3 + 3) / 2 + 1.
        {"three squares from the knight", fen, 5, "g1", "d4", 0, hunt, 0, -4},
        {"three squares from the knight, queen en prise", fen, 5, "g1", "d4", 0, huntWithLoss, -9, -4},
        // The pawn c5 takes back: it stands on the king's rank but nothing pins it.
        {"a black pawn takes back", "8/3n4/8/2p1k3/8/8/8/6QK", 5, "g1", "d4", 0, huntWithLoss, 0, -4},
        // From a7 (three left of d7): + (0 + 1) / 2 + 1.
        {"leaving a square three from the knight", "8/Q2n4/8/4k3/8/8/8/7K", 5, "a7", "b8", 0, hunt, 0, 1},
    };
    RunCases(cases, ScoreBishopQueenKnightTerms);

    TermBench edge("3k4/3n4/8/8/8/8/8/Q6K", 5);
    ASSERT_TRUE(edge.Play("a1", "d4"));
    hunt(edge);
    // A king on the edge: no hunt; the queen's centre term instead, x = -3 - 3.
    const TScores s = edge.Run(ScoreBishopQueenKnightTerms);
    EXPECT_EQ(s.weighted, 0);
    EXPECT_EQ(s.fine, -3);
}

// ---- Knight moves ----

TEST(FilterPieceTerms, KnightApproachesTheBlackKing) {
    const TSetUp race = [](TermBench& b) {
        b.m_frame->bBlackPawnRacesKnights = true;
        b.m_frame->nBlackPassedPawn = Sq("h3");
    };
    const TCase cases[] = {
        {"a rook behind it: one step nearer is 8", "4k3/8/8/8/8/8/1N6/R3K3", 5, "b2", "d3", 0, kNothing, 0, -8},
        {"two steps nearer", "4k3/8/8/8/8/8/1N6/R3K3", 5, "b2", "c4", 0, kNothing, 0, -16},
        {"no rook or queen: 7", "4k3/8/8/8/8/8/1N6/4K3", 5, "b2", "d3", 0, kNothing, 0, -7},
        {"a step away", "4k3/8/8/8/8/8/1N6/R3K3", 5, "b2", "d1", 0, kNothing, 0, 8},
        {"a black rook stays: only the sign", "r3k3/8/8/8/8/8/1N6/R3K3", 5, "b2", "d3", 0, kNothing, 0, -1},
    };
    RunCases(cases, ScoreBishopQueenKnightTerms);

    // The knight chases the runaway pawn h3 from at least four squares away.
    TermBench bench("4k3/8/8/8/8/7p/1N6/4K3", 5);
    ASSERT_TRUE(bench.Play("b2", "d3"));
    race(bench);
    const TScores s = bench.Run(ScoreBishopQueenKnightTerms);
    EXPECT_EQ(s.weighted, 4 - 6);
    const int rating = bench.m_m.pChild->RateWhiteKnightAgainstPawns(Sq("d3"), Sq("h3"), bench.m_frame->winnableBlackPawns,
                                                                      bench.m_frame->otherBlackPawns);
    // One step nearer the king (7), then the ratings of the two knight squares.
    EXPECT_EQ(s.fine, -7 + 3 * (0 - rating));
}

// ---- Pawn moves ----

TEST(FilterPieceTerms, PawnTerms) {
    const TSetUp loss = [](TermBench& b) { b.m_m.nBlackImmediateCapture = 3; };
    const TSetUp race = [](TermBench& b) { b.m_frame->bBlackPawnRace = true; };
    const TSetUp slow = [](TermBench& b) { b.m_tp->m_shSearchFlags |= 0x10; };
    const TSetUp leaderBonus = [](TermBench& b) {
        b.m_frame->nLeadingWhitePawn = Sq("e4");
        b.m_m.bLeaderPushBonus = true;
    };
    // The black rook stops every pawn: none is unstoppable.
    const TCase cases[] = {
        {"queen promotion", "r3k3/6P1/8/8/8/8/8/4K3", 5, "g7", "g8", PK_QUEEN, kNothing, -8, 0},
        {"under-promotion", "r3k3/6P1/8/8/8/8/8/4K3", 5, "g7", "g8", PK_ROOK, kNothing, -3, 0},
        {"Black wins material at once", "r3k3/6P1/8/8/8/8/8/4K3", 5, "g7", "g8", PK_QUEEN, loss, 0, 0},
        {"too far to promote", "r3k3/8/8/8/8/8/4P3/4K3", 5, "e2", "e3", 0, kNothing, 0, 0},
        {"single step from the 2nd rank", "r3k3/8/8/8/8/8/4P3/4K3", 11, "e2", "e3", 0, kNothing, -1, 1},
        {"double step", "r3k3/8/8/8/8/8/4P3/4K3", 11, "e2", "e4", 0, kNothing, -1, 0},
        {"push on the 5th rank", "r3k3/8/8/8/4P3/8/8/4K3", 7, "e4", "e5", 0, kNothing, -2, 0},
        {"push on the 5th rank, search flag", "r3k3/8/8/8/4P3/8/8/4K3", 7, "e4", "e5", 0, slow, -1, 0},
        {"pawn race, the white king nearer", "r3k3/8/8/8/8/8/4P3/4K3", 11, "e2", "e3", 0, race, -1, 1 - 6},
        {"the leader's push had its bonus", "r3k3/8/8/8/4P3/8/8/4K3", 7, "e4", "e5", 0, leaderBonus, 0, 0},
    };
    RunCases(cases, ScorePawnRookKingTerms);
}

TEST(FilterPieceTerms, UnstoppablePawn) {
    // No black officer, the black king far off, the path free.
    TermBench probe("8/8/8/8/1P6/8/7k/4K3", 7);
    ASSERT_TRUE(probe.Play("b4", "b5"));
    if (!probe.m_m.pChild->IsUnstoppableWhitePawn(0, 3, 1, 4)) GTEST_SKIP() << "needs the unstoppable-pawn test";

    const TSetUp checkCapture = [](TermBench& b) { b.m_frame->bWhiteCheckCapture = true; };
    const TCase cases[] = {
        // n = -5, s = 6 - 4 - 2 (king 6 from b8, pawn 4 steps).
        {"unstoppable push", "8/8/8/8/1P6/8/7k/4K3", 7, "b4", "b5", 0, kNothing, -5, 0},
        {"a capture with check to come: fine only", "8/8/8/8/1P6/8/7k/4K3", 7, "b4", "b5", 0, checkCapture, 0, -5},
        // The king one step short of the race: s = 6 - 5 - 1, n one more for the leader.
        {"the black king one step short", "8/8/8/1P6/3k4/8/8/4K3", 7, "b5", "b6", 0,
         [](TermBench& b) { b.m_frame->nLeadingWhitePawn = Sq("b5"); }, -6, 0},
    };
    RunCases(cases, ScorePawnRookKingTerms);
}

TEST(FilterPieceTerms, MatingQueenPromotionWithPliesToSpare) {
    // c8=Q mates: every black reply (there is none) loses at once.
    TermBench bench("k7/2P5/1K6/8/8/8/8/8", 7);
    ASSERT_TRUE(bench.Play("c7", "c8", PK_QUEEN));
    if (!bench.m_m.pChild->DoAllBlackRepliesLoseQuickly(5, 0, uint8_t(bench.m_tp->BlackKingEdgeDistance())))
        GTEST_SKIP() << "needs the quick-loss test of the black replies";
    EXPECT_EQ(bench.Run(ScorePawnRookKingTerms).weighted, -9);
}

// ---- King moves ----

TEST(FilterPieceTerms, KingInTheRookPawnPattern) {
    const TSetUp pattern = [](TermBench& b) {
        b.m_frame->bRookPawnPattern = true;
        b.m_frame->rookPawnFiles[0] = 5;
        b.m_frame->rookPawnFiles[1] = 2;
    };
    const TCase cases[] = {
        {"out of the window, far below the king", "7k/8/8/8/8/2K5/8/8", 5, "c3", "b3", 0, pattern, 1, 0},
        {"out of the window, near the king's rank", "7k/8/1K6/8/8/8/8/8", 5, "b6", "a6", 0, pattern, 3, 0},
        {"inside the window, beside the king's file", "3k4/8/8/8/8/2K5/8/8", 5, "c3", "d4", 0, pattern, -4, 0},
        {"takes a pawn on a rook-pawn file", "7k/8/8/8/2pK4/8/8/R7", 5, "d4", "c4", 0, pattern, -6, 0},
        {"king level with the black king: no term", "8/8/8/8/8/2K4k/8/8", 5, "c3", "d4", 0, pattern, 0, 0},
    };
    RunCases(cases, ScorePawnRookKingTerms);
}

TEST(FilterPieceTerms, KingInCheckByALoneRook) {
    // The king targets are switched off to see the check terms alone.
    const TSetUp rookCheck = [](TermBench& b) {
        b.m_frame->nWhiteCheckerPiece = BR;
        b.m_frame->bLockedPosition = 1;
    };
    const TCase cases[] = {
        {"takes the rook", "7k/8/8/8/8/8/4r3/R3K3", 5, "e1", "e2", 0, rookCheck, 0, -1},
        {"discovers a check", "2r5/8/8/5k2/8/8/2K5/1B6", 5, "c2", "b2", 0, rookCheck, -1, 0},
        // e2 is covered by the x-ray rook behind the checker, d7 by nobody.
        {"both corners for a new check", "4r2k/4r3/8/8/8/8/8/4K3", 5, "e1", "d2", 0, rookCheck, 0, 1},
        // d7 is White's (rook a7); the king could take on e2, but the black
        // king keeps g8.
        {"no corner", "7k/R3r3/8/8/8/8/8/4K3", 5, "e1", "d2", 0, rookCheck, 0, -3},
        // With the bishop on g8's diagonal the black king would be shut in.
        {"one corner by the king's capture", "7k/R3r3/8/8/8/1B6/8/4K3", 5, "e1", "d2", 0, rookCheck, 0, 0},
    };
    RunCases(cases, ScorePawnRookKingTerms);

    TermBench bench("7k/R3r3/8/8/8/1B6/8/4K3", 5);
    ASSERT_TRUE(bench.Play("e1", "d2"));
    rookCheck(bench);
    const TChessboard before = *bench.m_m.pChild;
    bench.Run(ScorePawnRookKingTerms);
    EXPECT_EQ(std::memcmp(&before, bench.m_m.pChild, sizeof(TChessboard)), 0) << "the trial is undone exactly";
}

TEST(FilterPieceTerms, KingWalkAndLoosePawns) {
    const TSetUp walk = [](TermBench& b) {
        b.m_frame->bKingWalkMode = true;
        b.m_frame->nKingWalkBefore = 3;
    };
    auto walkAfter = [walk](uint8_t after) {
        return TSetUp([walk, after](TermBench& b) {
            walk(b);
            b.m_m.nKingWalkAfter = after;
        });
    };
    const TSetUp pawnElsewhere = [walkAfter](TermBench& b) {
        walkAfter(5)(b);
        b.m_frame->bBlackPawnRace = true;
        b.m_frame->nBlackPassedPawn = Sq("h3");
        b.m_frame->otherBlackPawns.Insert(Sq("a5"));
        b.m_frame->otherBlackPawns.Insert(Sq("b5"));
    };
    // Loose pawn e5; loose white pawn a2.
    auto ending = [](uint8_t kingKey, bool whitePawn) {
        return TSetUp([kingKey, whitePawn](TermBench& b) {
            TNodeFilterFrame& f = *b.m_frame;
            f.bPawnEnding = true;
            f.looseBlackPawns.Insert(Sq("e5"));
            f.nLooseBlackPawnKey = NearestListSquareCode(4, 0, f.looseBlackPawns);
            f.nLooseBlackPawnKingKey = kingKey;
            if (whitePawn) f.looseWhitePawns.Insert(Sq("a2"));
            f.nLooseWhitePawnKey = FarthestListSquareCode(4, 0, f.looseWhitePawns);
        });
    };
    const char* fen = "7k/8/8/8/8/8/8/4K3";
    const TCase cases[] = {
        {"walk unchanged", fen, 5, "e1", "e2", 0, walkAfter(3), 0, 0},
        {"walk two longer", fen, 5, "e1", "e2", 0, walkAfter(5), 2, 4},
        {"walk lost", fen, 5, "e1", "e2", 0, walkAfter(255), 6, 12},
        {"walk while a passed pawn matters", fen, 5, "e1", "e2", 0, pawnElsewhere, 0, 4},
        // Nearer the pawn by one in both measures; the white pawn gets nearer too.
        {"loose pawns", fen, 5, "e1", "e2", 0, ending(0, true), -1, -2},
        {"last step in: no white pawn term", fen, 5, "e1", "e2", 0, ending(5 << 4, true), -1, -1},
    };
    RunCases(cases, ScorePawnRookKingTerms);
}

TEST(FilterPieceTerms, KingWalksTowardTheBlackKing) {
    // White king and rook against the bare black king e8: kings 7 apart.
    const char* fen = "4k3/8/8/8/8/8/8/R3K3";
    const TSetUp fineWalk = [](TermBench& b) { b.m_frame->bBlackKingFewNeighbours = true; };
    const TSetUp flag = [](TermBench& b) { b.m_tp->m_shSearchFlags |= 0x100; };
    const TSetUp crowd = [](TermBench& b) { b.m_frame->nBlackPiecesNearWhiteKing = 1; };
    const TSetUp otherPawn = [](TermBench& b) { b.m_frame->otherBlackPawns.Insert(Sq("h7")); };
    const TSetUp walkDisagrees = [](TermBench& b) {
        b.m_frame->nKingWalkBefore = 4;
        b.m_m.nKingWalkAfter = 5;
    };
    const TCase cases[] = {
        // Weighted walk: M + 2e - 7 with e = K - 7.
        {"straight up", fen, 5, "e1", "e2", 0, kNothing, 6 - 2 - 7, 0},
        {"diagonally", fen, 5, "e1", "d2", 0, kNothing, 7 - 2 - 7, 0},
        {"fine walk", fen, 5, "e1", "e2", 0, fineWalk, 0, 6 - 0 - 7},
        {"search flag: the walk in fine steps", fen, 5, "e1", "e2", 0, flag, 0, -5 + (30 - 35) / 2},
        {"fewer black pieces around the king", fen, 5, "e1", "e2", 0, crowd, -3, 1},
        {"the walking distance disagrees", fen, 17, "e1", "e2", 0, walkDisagrees, 1, 0},
        {"short of plies the distance is not asked", fen, 15, "e1", "e2", 0, walkDisagrees, -3, 0},
        // White's material picks the walk: a lone rook with black pawns left
        // walks in fine steps, queen and rook in weighted ones.
        {"lone rook, black pawns left", "4k3/7p/8/8/8/8/8/R3K3", 5, "e1", "e2", 0, otherPawn, 0, -1},
        {"queen and rook, black pawns left", "4k3/7p/8/8/8/8/8/R2QK3", 5, "e1", "e2", 0, otherPawn, -3, 0},
        {"promotion decisive", fen, 5, "e1", "e2", 0,
         [](TermBench& b) { b.m_frame->bPromotionDecisive = true; }, -1, 0},
        {"a black knight gives check", fen, 5, "e1", "e2", 0,
         [](TermBench& b) { b.m_frame->nWhiteCheckerPiece = BN; }, 0, -1},
        {"the passed pawn can be hunted", "4k3/8/8/8/8/7p/8/R3K3", 5, "e1", "e2", 0,
         [](TermBench& b) {
             b.m_frame->bBlackKingFewNeighbours = true;
             b.m_frame->nBlackPassedPawn = Sq("h3");
             b.m_frame->blackPawnHuntResult[Sq("h3")] = 1;
         },
         -3, 0},
        // An undefended pawn taken counts as one step nearer: K 6, M 5.
        {"takes a pawn", "4k3/8/8/8/8/8/4p3/R3K3", 5, "e1", "e2", 0,
         [](TermBench& b) { b.m_m.nCaptureValue = 1; }, 5 - 2 - 7, 0},
        // Kings 6 apart; e3 taken. A classified pawn below the king keeps the
        // real distances (K 5, M 5), else one step nearer (M 4).
        {"takes a pawn above a lower black pawn", "4k3/8/8/8/8/4p3/p3K3/R7", 5, "e2", "e3", 0,
         [](TermBench& b) {
             b.m_m.nCaptureValue = 1;
             b.m_frame->classifiedBlackPawns.Insert(Sq("a2"));
         },
         5 - 2 - 6, 0},
        {"takes a pawn, no lower one", "4k3/8/8/8/8/4p3/p3K3/R7", 5, "e2", "e3", 0,
         [](TermBench& b) { b.m_m.nCaptureValue = 1; }, 4 - 2 - 6, 0},
    };
    RunCases(cases, ScorePawnRookKingTerms);
}

TEST(FilterPieceTerms, KingTermsStopForLockedPositionsAndRunawayPawns) {
    const TCase cases[] = {
        {"locked", "4k3/8/8/8/8/8/8/R3K3", 5, "e1", "e2", 0,
         [](TermBench& b) { b.m_frame->bLockedPosition = 1; }, 0, 0},
        {"rook against pawns", "4k3/8/8/8/8/8/8/R3K3", 5, "e1", "e2", 0,
         [](TermBench& b) { b.m_frame->bRookAgainstPawnsPattern = true; }, 0, 0},
        {"unstoppable black pawn", "4k3/8/8/8/8/7p/8/R3K3", 5, "e1", "e2", 0,
         [](TermBench& b) {
             b.m_frame->nBlackPassedPawn = Sq("h3");
             b.m_frame->bBlackPawnUnstoppable = true;
         },
         0, 0},
    };
    RunCases(cases, ScorePawnRookKingTerms);
}

TEST(FilterPieceTerms, RookMovesHaveNoPieceTerm) {
    TermBench bench("4k3/8/8/8/8/8/8/R3K3", 5);
    ASSERT_TRUE(bench.Play("a1", "a7"));
    const TScores s = bench.Run(ScorePawnRookKingTerms);
    EXPECT_EQ(s.weighted, 0);
    EXPECT_EQ(s.fine, 0);
}

// ---- Common terms after the piece terms ----

TEST(FilterPieceTerms, CommonTerms) {
    const TSetUp colour = [](TermBench& b) { b.m_tp->m_shSearchFlags |= 0x10; };
    const TSetUp setupFile = [](TermBench& b) {
        b.m_tp->m_shSearchFlags |= 0x40;
        b.m_tp->m_pContext->m_nPassedPawnsFile = 3;
    };
    const TSetUp oneColour = [](TermBench& b) {
        b.m_tp->m_nMoveRestriction = 1;
        b.m_frame->bKingWalkMode = true;
        b.m_frame->nKingWalkBefore = 4;
        b.m_m.nKingWalkAfter = 3;
    };
    // Black bishop on c8 (a light square).
    const char* bishop = "2b1k3/8/8/8/8/8/8/R3K1B1";
    const TCase cases[] = {
        {"no black bishop", "4k3/8/8/8/8/8/8/R3K3", 5, "a1", "a2", 0, colour, 0, 0},
        {"the other colour than the black bishop", bishop, 5, "a1", "a3", 0, colour, -2, 0},
        {"a white bishop on the other colour", bishop, 5, "g1", "h2", 0, colour, 0, 0},
        {"the bishop's colour", bishop, 5, "a1", "a2", 0, colour, 1, 0},
        {"a pawn push onto the colour, blocked ahead", "2b1k3/8/8/p7/8/P7/8/4K3", 5, "a3", "a4", 0, colour, 4, 0},
        // Black pawns d6, e5: a push on the d-file below them.
        {"onto a marked file below the pawns", "4k3/8/3p4/4p3/8/1R6/8/4K3", 9, "b3", "d3", 0, setupFile, 0, -22},
        {"already on a marked file", "4k3/8/3p4/4p3/8/8/3R4/4K3", 9, "d2", "d3", 0, setupFile, 0, 0},
        {"away from the marked files", "4k3/8/3p4/4p3/8/8/1R6/4K3", 9, "b2", "b3", 0, setupFile, 0, 0},
        {"one-colour walk", "4k3/8/8/8/8/8/8/R3K3", 5, "a1", "a2", 0, oneColour, -1, -2},
        {"one-colour walk: not for the king", "4k3/8/8/8/8/8/8/R3K3", 5, "e1", "e2", 0, oneColour, 0, 0},
    };
    RunCases(cases, ScoreCommonTermsAfterPieceTerms);
}

TEST(FilterPieceTerms, PawnSacrifice) {
    // No black piece reaches a3: the sacrifice test holds at once.
    TermBench probe("4k3/8/8/8/8/8/PP6/4K3", 9);
    ASSERT_TRUE(probe.Play("a2", "a3"));
    if (!probe.m_m.pChild->DoesPawnSacrificeClearPromotion(Sq("a3")))
        GTEST_SKIP() << "needs the pawn-sacrifice test";
    const TSetUp loss = [](TermBench& b) { b.m_m.nBlackImmediateCapture = 3; };
    const TCase cases[] = {
        {"pawns alone", "4k3/8/8/8/8/8/PP6/4K3", 9, "a2", "a3", 0, loss, -5, 0},
        {"with a knight", "4k3/8/8/8/8/8/PP6/4K1N1", 9, "a2", "a3", 0, loss, -5, 0},
        {"with a rook", "4k3/8/8/8/8/8/PP6/4K2R", 9, "a2", "a3", 0, loss, 0, 0},
        {"promotion decisive", "4k3/8/8/8/8/8/PP6/4K3", 9, "a2", "a3", 0,
         [loss](TermBench& b) {
             loss(b);
             b.m_frame->bPromotionDecisive = true;
         },
         0, 0},
        {"nothing to lose", "4k3/8/8/8/8/8/PP6/4K3", 9, "a2", "a3", 0, kNothing, 0, 0},
    };
    RunCases(cases, ScoreCommonTermsAfterPieceTerms);
}

TEST(FilterPieceTerms, LeadingPawnOnTheSeventh) {
    // The leading pawn b7, its promotion square b8 guarded by the rook h8.
    auto leader = [](bool guarded, bool covered) {
        return TSetUp([guarded, covered](TermBench& b) {
            TNodeFilterFrame& f = *b.m_frame;
            f.nLeadingWhitePawn = Sq("b7");
            f.nLeadingPawnRank = 6;
            f.nLeadingPawnFile = 1;
            f.bPromotionSquareGuarded = guarded;
            f.nPromotionSquareAttacker = guarded ? Sq("h8") : 255;
            f.bPromotionSquareCovered = covered;
            f.bLeadingPawnAttacked = false;
            f.bLeadingPawnProtected = true;
            f.bLeadingPawnBlockedByOwn = b.m_tp->m_aSquares[Sq("b8")] != 0;
        });
    };
    const TCase cases[] = {
        // Rd1-d8, guarded by the queen, cuts the rook off b8 and covers it.
        {"the guard cut off", "7r/1P6/4k3/6Q1/8/8/8/3RK3", 5, "d1", "d8", 0, leader(true, false), -1 - 2, 0},
        {"White comes to cover the square", "7r/1P6/6k1/8/8/8/8/R3K3", 5, "a1", "a8", 0, leader(true, false), -1, 0},
        {"the cover is kept", "R6r/1P6/6k1/8/8/8/8/4K3", 5, "e1", "e2", 0, leader(true, true), 0, 0},
        {"the cover is given up", "R6r/1P6/6k1/8/8/8/8/4K3", 5, "a8", "a5", 0, leader(true, true), 1, 0},
        // The knight on b8 in front of the pawn steps off with check.
        {"the blocker leaves with check", "1N6/1P6/8/4k3/8/8/8/4K3", 5, "b8", "d7", 0, leader(false, false), -2, 0},
        {"the blocker leaves with check, guard and loss", "1N5r/1P6/8/4k3/8/8/8/4K3", 5, "b8", "d7", 0,
         [leader](TermBench& b) {
             leader(true, false)(b);
             b.m_m.nCaptureBalance = 3;
         },
         -1 - 6, 0},
        {"the blocker leaves", "1N6/1P6/8/4k3/8/8/8/4K3", 5, "b8", "a6", 0, leader(false, false), -1, 0},
        {"not on the 7th", "1N6/8/1P6/4k3/8/8/8/4K3", 5, "b8", "a6", 0, kNothing, 0, 0},
    };
    RunCases(cases, ScoreCommonTermsAfterPieceTerms);
}

TEST(FilterPieceTerms, LoneWhitePawnUnderAttack) {
    const TSetUp danger = [](TermBench& b) {
        TNodeFilterFrame& f = *b.m_frame;
        f.nLeadingWhitePawn = Sq("c4");
        f.nLeadingPawnRank = 3;
        f.nLeadingPawnFile = 2;
        f.bBlackKingFewNeighbours = true;
        f.bLeadingPawnAttacked = true;
        f.bLeadingPawnProtected = false;
    };
    // The black king d4 attacks the pawn c4.
    const TCase cases[] = {
        {"the pawn steps on, still attacked", "8/8/8/8/2Pk4/8/8/4K2N", 5, "c4", "c5", 0, danger, 0, 0},
        {"a move elsewhere", "8/8/8/8/2Pk4/8/8/4K2N", 5, "h1", "g3", 0, danger, 0, 0},
        {"a knight guards it", "8/8/8/8/2Pk4/8/8/N3K3", 5, "a1", "b2", 0, danger, -3, 0},
        {"the pawn steps out of reach", "8/8/8/4k3/2P5/8/8/4K2N", 5, "c4", "c5", 0, danger, -4, 0},
    };
    RunCases(cases, ScoreCommonTermsAfterPieceTerms);
}

} // namespace
