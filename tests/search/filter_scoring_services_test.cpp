// Scoring tests of the node move filter: the mate by checks after a reply,
// the pawn that relieves its king, the edge-king hold, the two-knights net,
// and the first-pass and main-loop terms that read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/heuristic_analysis.h"
#include "heuristics/special_heuristics.h"
#include "search/filter_first_pass.h"
#include "search/filter_main_loop.h"
#include "search/node_filter_frame.h"
#include "search/quicker_mate.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Reference: White (to move) mates within the plies by checking moves only,
// every black reply answered; plain geometry of the brute-force solver.
bool ReferenceMateByChecks(const brute_force::Position& p, int plies) {
    for (const brute_force::Move& m : brute_force::LegalMoves(p)) {
        const brute_force::Position q = brute_force::MakeMove(p, m);
        if (!brute_force::InCheck(q, false)) continue;
        const std::vector<brute_force::Move> replies = brute_force::LegalMoves(q);
        if (replies.empty()) return true;
        if (plies < 3) continue;
        bool all = true;
        for (const brute_force::Move& r : replies)
            if (!ReferenceMateByChecks(brute_force::MakeMove(q, r), plies - 2)) {
                all = false;
                break;
            }
        if (all) return true;
    }
    return false;
}

} // namespace

TEST(FilterScoringServices, MateByChecksWithinThreePliesAgreesWithTheReference) {
    const char* fens[] = {
        "7k/8/6K1/8/8/8/8/R7",
        "k7/8/2K5/8/8/8/8/7Q",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1",
        "6k1/5ppp/8/8/8/8/5PPP/6K1", // no piece gives check
        "k7/2K5/8/8/8/8/8/1R6",
        "7k/5Q2/6K1/8/8/8/8/8",
        "r5k1/5ppp/8/8/8/8/5PPP/3R2K1", // the rook on a8 covers the rank
        "5rk1/6pp/7N/8/8/8/1Q6/6K1",
        "2k5/8/1K6/8/8/8/8/3R3R",
    };
    int mates = 0;
    for (const char* fen : fens) {
        TestPosition p(fen, 7);
        const bool expected = ReferenceMateByChecks(brute_force::ParsePlacement(fen), 3);
        EXPECT_EQ(p->CanMateByChecksWithin(3), expected) << fen;
        if (p->CanMateByChecksWithin(3)) {
            ++mates;
            EXPECT_TRUE(brute_force::MatesWithin(fen, 2)) << fen;
        }
        // One ply: only a mate in one by check.
        EXPECT_EQ(p->CanMateByChecksWithin(1), ReferenceMateByChecks(brute_force::ParsePlacement(fen), 1)) << fen;
    }
    EXPECT_GT(mates, 0);
    EXPECT_LT(mates, int(std::size(fens)));
    // No plies, no mate.
    TestPosition one("7k/8/6K1/8/8/8/8/R7", 7);
    EXPECT_FALSE(one->CanMateByChecksWithin(0));
}

TEST(FilterScoringServices, BlackPawnRelievingItsKing) {
    struct Case {
        const char* fen;
        const char* pawn;
        bool relieves;
        bool nearKing; // some pawn beside the king relieves it
    } cases[] = {
        {"7k/6p1/8/8/8/8/8/K7", "g7", true, true},    // the push frees g7
        {"7k/R5p1/8/8/8/8/8/K7", "g7", false, false}, // ... but the rook then sees g7
        {"7k/6p1/8/8/8/8/8/K5R1", "g7", true, true},   // the pushed pawn shields g7
        {"7k/7p/8/8/8/8/8/K6R", "h7", true, true},    // the pushed pawn still shields h7
        {"7k/6p1/6P1/8/8/8/8/K7", "g7", false, false}, // blocked
        {"7k/6p1/8/8/8/8/1B6/K7", "g7", false, false}, // pinned on the diagonal
        {"7k/8/6p1/8/8/8/8/K7", "g6", false, false},   // not beside the king
        {"7k/6p1/8/8/8/8/8/K7", "g6", false, true},    // no pawn there
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 6);
        EXPECT_EQ(p->CanBlackPawnRelieveKing(Sq(c.pawn)), c.relieves) << c.fen;
        EXPECT_EQ(p->IsBlackPawnNearKingMobile(), c.nearKing) << c.fen;
    }
}

TEST(FilterScoringServices, TwoKnightsNet) {
    struct Case {
        const char* fen;
        bool onEdge;
        bool nearEdge;
    } cases[] = {
        {"4k3/8/4K3/8/8/8/8/1N4N1", true, false},  // d7, e7, f7 taken
        {"4k3/8/8/4K3/8/8/8/1N4N1", false, false}, // the king steps up
        {"8/4k3/8/4K3/8/8/8/1N4N1", false, true},  // the sixth rank is covered
        {"8/4k3/8/8/4K3/8/8/1N4N1", false, false},
        {"8/4k3/8/8/4K3/5N2/8/3N4", false, false}, // e6 stays free
        {"8/4k3/8/8/3NN3/8/8/K7", false, true},    // the knights take d6, e6 and f6
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 8);
        EXPECT_EQ(p->IsTwoKnightsNetOnEdge(), c.onEdge) << c.fen;
        EXPECT_EQ(p->IsTwoKnightsNetNearEdge(), c.nearEdge) << c.fen;
    }
}

TEST(FilterScoringServices, BishopAgainstPawnsSetByTheRootMeasurement) {
    struct Case {
        const char* fen;
        int plies;
        bool set;
    } cases[] = {
        {"7k/1ppp4/8/8/8/8/8/K1B5", 17, true},
        {"7k/1ppp4/8/8/8/8/8/K1B5", 15, false}, // too short a solve
        {"7k/1ppp4/8/8/8/8/8/K1N5", 17, false}, // no bishop
        {"7k/p1p1p3/P1P1P3/8/8/8/8/K1B5", 17, false}, // the pawns are blocked
        {"7k/1pp5/8/8/8/8/8/K1B5", 17, false},   // two pawns only
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, c.plies);
        p.m_pContext->m_bBishopAgainstPawns = 1;
        THeuristicAnalysisRun run;
        p->MeasureRootForAnalysis(run);
        EXPECT_EQ(p.m_pContext->m_bBishopAgainstPawns != 0, c.set) << c.fen << " " << c.plies;
    }
}

namespace {

// The late terms of one first-pass move with score s on a real child.
struct LateTerms {
    TestPosition node;
    TChessMove move;
    TNodeFilterFrame f;
    TFirstPassMove m;
    TChessboard* child = nullptr;

    LateTerms(const char* fen, int plies, const char* from, const char* to) : node(fen, plies), move(Mv(from, to)) {
        m.pMove = &move;
        m.nPiece = node->m_aSquares[move.m_nFrom];
        m.nCaptured = node->m_aSquares[move.m_nTo];
    }
    int Run(int s) {
        TChessMove played = move;
        child = node.Play(*node, played);
        if (!child) return -9999;
        m.record.Prepare(move);
        m.record.m_pChild = child;
        m.record.m_bGivesCheck = child->m_nBlackChecker != kNoSquare;
        m.nAnalysisScore = int16_t(s);
        ScoreFirstPassLateTerms(*node, f, m);
        return m.nAnalysisScore;
    }
};

} // namespace

TEST(FilterScoringServices, FirstPassQuietBishopAndKingStepsAgainstPawns) {
    struct Case {
        const char* name;
        const char* fen;
        const char* lastFrom; // Black's last move
        const char* lastTo;
        const char* from;
        const char* to;
        bool flag;
        int score;
    } cases[] = {
        {"bishop takes the pawn just moved", "7k/p1p5/1p6/8/3B4/8/8/K7", "b7", "b6", "d4", "b6", true, 8},
        {"... another pawn", "7k/2p5/pp6/8/3B4/8/8/K7", "a7", "a6", "d4", "b6", true, 32},
        {"... flag clear", "7k/p1p5/1p6/8/3B4/8/8/K7", "b7", "b6", "d4", "b6", false, 32},
        {"king keeps the opposition", "4k3/8/4K3/8/8/8/ppp5/7R", "d8", "e8", "e6", "d6", true, 16},
        {"... with a queen", "4k3/8/4K3/8/8/8/ppp5/6QR", "d8", "e8", "e6", "d6", true, 32},
    };
    for (const Case& c : cases) {
        LateTerms t(c.fen, 17, c.from, c.to);
        t.node.SetLastMove(c.lastFrom, c.lastTo);
        t.node.m_pContext->m_bBishopAgainstPawns = c.flag ? 1 : 0;
        EXPECT_EQ(t.Run(32), c.score) << c.name;
    }
}

TEST(FilterScoringServices, FirstPassKingMarchAgainstAPawnThatRelievesTheKing) {
    // A white king step in the march; the move is no check and not the route's step.
    struct Case {
        const char* name;
        const char* fen;
        uint32_t heuristics;
        int score;
    } cases[] = {
        {"pawn beside the king can give it room", "7k/6p1/8/8/8/8/8/K5N1", SH_KEYSQUARE, 2 * 10 + 1},
        {"... without the key-square heuristic", "7k/6p1/8/8/8/8/8/K5N1", 0, 11},
        {"... the pawn is blocked", "7k/6p1/6P1/8/8/8/8/K5N1", SH_KEYSQUARE, 11},
    };
    for (const Case& c : cases) {
        LateTerms t(c.fen, 17, "a1", "b1");
        t.node->m_nSpecialHeuristics = c.heuristics;
        t.f.bKingMarch = true;
        t.f.nKingRouteStep = int8_t(Sq("b2"));
        EXPECT_EQ(t.Run(10), c.score) << c.name;
    }
}

TEST(FilterScoringServices, FirstPassLongDiagonalBishopUnlessAHeavyPieceBacksItsSquare) {
    // Bxd5 takes a pawn onto the long diagonal next to the king's file and
    // bears on f7; Black's king has no square and Ra8 mates after a pass: a
    // third of the score, unless a white rook or queen stands behind d5 on
    // the d-file with nothing between them; what stands towards the king
    // does not matter.
    struct Case {
        const char* name;
        const char* fen;
        int score;
    } cases[] = {
        {"nothing behind d5", "4k3/RN6/2P2KN1/3p4/8/1B6/8/8", 10},
        {"a rook behind it", "4k3/RN6/2P2KN1/3p4/8/1B6/8/3R4", 30},
        {"the rook behind a pawn of its own", "4k3/RN6/2P2KN1/3p4/8/1B1P4/8/3R4", 10},
        {"a pawn on d6 towards the king leaves the rook behind", "4k3/RN6/2PP1KN1/3p4/8/1B6/8/3R4", 30},
    };
    for (const Case& c : cases) {
        LateTerms t(c.fen, 17, "b3", "d5");
        EXPECT_EQ(t.Run(30), c.score) << c.name;
    }
}

TEST(FilterScoringServices, FirstPassPinnedRookLine) {
    // Rg7 threatens Rg8 mate after a pass and the kings keep their distance.
    constexpr uint16_t kProbe = quicker_mate::kSearchFlagPinnedRookProbe;
    constexpr const char* kRook = "k7/8/1K6/8/8/8/8/6R1";
    struct Case {
        const char* name;
        const char* fen;
        uint16_t flags;
        const char* probe;
        uint16_t edgeBits;
        int score;
    } cases[] = {
        {"on the probe square's file", kRook, kProbe, "g3", 0, 4},
        {"onto the probe square itself", kRook, kProbe, "g7", 0, 4},
        {"off its lines", kRook, kProbe, "b3", 0, 8},
        {"no probe bit", kRook, 0, "g3", 0, 8},
        {"edge bits set", kRook, kProbe, "g3", 0x08, 8},
        // Bf2+ is a safe check: the king hunt fails, though the king stays
        // on the edge after every reply.
        {"Black has a safe check", "k7/8/1K6/8/8/8/8/4b1R1", kProbe, "g3", 0, 8},
    };
    for (const Case& c : cases) {
        LateTerms t(c.fen, 17, "g1", "g7");
        t.node->m_shSearchFlags = uint16_t(t.node->m_shSearchFlags | c.flags);
        t.node->m_shStateFlags = uint16_t((t.node->m_shStateFlags & ~STF_EDGE_DISTANCE) | c.edgeBits);
        t.node.m_pContext->m_nPinningQueenSquare = int8_t(Sq(c.probe));
        EXPECT_EQ(t.Run(8), c.score) << c.name;
    }
}

TEST(FilterScoringServices, MainLoopTwoKnightsNetTerm) {
    // The weighted score with the ending flag against the same move without it.
    struct Case {
        const char* fen;
        uint8_t edgeState;
        const char* from;
        const char* to;
        int term;
    } cases[] = {
        {"4k3/8/8/4K3/8/8/8/1N4N1", 0, "e5", "e6", 2},  // the net closes
        {"4k3/8/8/4K3/8/8/8/1N4N1", 0, "b1", "c3", -2},
        {"8/4k3/8/8/4K3/8/8/1N4N1", 1, "e4", "e5", 2},
        {"8/4k3/8/8/4K3/8/8/1N4N1", 1, "b1", "c3", -2},
        {"8/8/3k4/8/4K3/8/8/1N4N1", 2, "e4", "f4", 0},  // farther from the edge: no term
    };
    for (const Case& c : cases) {
        int scores[2] = {0, 0};
        for (int ending = 0; ending < 2; ++ending) {
            TestPosition node(c.fen, 9);
            TChessMove move = Mv(c.from, c.to);
            TChessMove played = move;
            TChessboard* child = node.Play(*node, played);
            ASSERT_NE(child, nullptr) << c.fen;
            TNodeFilterFrame f;
            f.bTwoKnightsEnding = ending != 0;
            f.nBlackKingEdgeState = c.edgeState;
            TMainLoopMove m;
            m.pMove = &move;
            m.pChild = child;
            m.nPiece = node->m_aSquares[move.m_nFrom];
            m.nFromFile = uint8_t(FileOf(move.m_nFrom));
            m.nFromRank = uint8_t(RankOf(move.m_nFrom));
            m.nToFile = uint8_t(FileOf(move.m_nTo));
            m.nToRank = uint8_t(RankOf(move.m_nTo));
            main_loop::ScoreMaterialAndCommonTerms(*node, f, m);
            scores[ending] = m.nWeightedScore;
        }
        EXPECT_EQ(scores[1] - scores[0], c.term) << c.fen << " " << c.from << c.to;
    }
}

TEST(FilterScoringServices, SingleSurvivorFreedWhenChecksMateAfterItsReply) {
    // Kc3-b3; after Kh8-h7 Ra2-h2 mates, unless the pawn on e2 shuts the rank.
    struct Case {
        const char* fen;
        bool free;
    } cases[] = {
        {"7k/8/8/8/8/2K5/R7/6R1", true},
        {"7k/8/8/8/8/2K5/R3P3/6R1", false},
    };
    for (const Case& c : cases) {
        TestPosition node(c.fen, 9);
        node->m_shPliesAtRoot = 11; // below the root
        TChessMove move = Mv("c3", "b3");
        TChessMove played = move;
        TChessboard* child = node.Play(*node, played);
        ASSERT_NE(child, nullptr);
        node->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        node.m_pContext->m_nFFMKind = 2;
        TNodeFilterFrame f;
        uint8_t marked = 0;
        f.pMarkedCount = &marked;
        f.nLiftedKingFlights = 2;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = WK;
        m.r = 1;
        m.record.Prepare(move);
        m.record.m_pChild = child;
        m.record.m_nReplies = 1;
        m.record.m_survivingReply = Mv("h8", "h7");
        ScoreFirstPassBase(*node, f, m);
        EXPECT_TRUE(m.bSingleSurvivor) << c.fen;
        EXPECT_EQ(m.bSingleSurvivorKingFree, c.free) << c.fen;
    }
}

// A quiet queen move from near the black king that pins a black piece to it
// costs a third more, unless Black could take the queen where it stood, the
// way to the king was shut, or only the new square lets White reach the
// pinned piece. Two survivors and six guarded pawn replies give 20 first.
TEST(FilterScoringServices, QueenMoveThatPinsCostsAThirdMore) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        int16_t score;
        const char* why;
    } cases[] = {
        {"7k/8/5n2/6Q1/8/8/8/K7", "g5", "e5", 26, "g7 reached from g5; the knight pinned"},
        {"6rk/8/5n2/6Q1/8/8/8/K7", "g5", "e5", 20, "the rook could take the queen on g5"},
        {"7k/8/5nP1/6Q1/8/8/8/K7", "g5", "e5", 20, "the pawn on g6 shuts the file"},
        {"7k/8/5n2/8/8/8/8/K5Q1", "g1", "d4", 20, "only from d4 can White reach the knight"},
        {"7k/6b1/8/6Q1/8/8/K7/8", "g5", "e5", 20, "the bishop on g7 moves along the line: not held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition node(c.fen, 9);
        TChessMove move = Mv(c.from, c.to);
        TChessMove played = move;
        TChessboard* child = node.Play(*node, played);
        ASSERT_NE(child, nullptr);
        TNodeFilterFrame f;
        uint8_t marked = 0;
        f.pMarkedCount = &marked;
        f.nLiftedKingFlights = 2;
        f.nWhiteOfficers = 1;
        f.nBlackOfficers = 1;
        f.nWhiteMaterial = 9;
        f.nBlackMaterial = 3;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = WQ;
        m.r = 2;
        m.record.Prepare(move);
        m.record.m_pChild = child;
        m.record.m_nReplies = 2;
        m.record.m_nGuardedPawnReplies = 6;
        EXPECT_EQ(ScoreFirstPassBase(*node, f, m), FPS_GO_ON);
        EXPECT_EQ(m.nAnalysisScore, c.score);
    }
}

TEST(FilterScoringServices, BaseScoreWhenNoReplyLeavesTheKingAFlight) {
    // One king reply to the edge, no pawn replies: the walk over Black's
    // replies decides. Qc7 leaves no reply at all; after Qh1 Kb8 has c8.
    struct Case {
        const char* to;
        bool noFlights;
    } cases[] = {{"c7", true}, {"h1", false}};
    for (const Case& c : cases) {
        TestPosition node("k7/8/1K6/8/8/8/8/2Q5", 9);
        node->m_shStateFlags = uint16_t(node->m_shStateFlags | 0x08);
        TChessMove move = Mv("c1", c.to);
        TChessMove played = move;
        TChessboard* child = node.Play(*node, played);
        ASSERT_NE(child, nullptr);
        TNodeFilterFrame f;
        uint8_t marked = 0;
        f.pMarkedCount = &marked;
        f.nLiftedKingFlights = 2;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = WQ;
        m.r = 1;
        m.record.Prepare(move);
        m.record.m_pChild = child;
        m.record.m_nReplies = 1;
        m.record.m_nKingReplies = 1;
        m.record.m_nKingToEdgeReplies = 1;
        EXPECT_EQ(ScoreFirstPassBase(*node, f, m), FPS_GO_ON) << c.to;
        EXPECT_EQ(m.bNoKingFlightsAfterReplies, c.noFlights) << c.to;
        if (c.noFlights) {
            EXPECT_EQ(m.nAnalysisScore, 1) << c.to;
        }
    }
}

TEST(FilterScoringServices, FirstPassKingMarchRouteAndRouteOpeningCaptures) {
    // The king marches with no route step left; Rc1xc5 is not the route's
    // move. A capture the piece keeps that leaves the king a route halves s
    // and drops the survivor term, whichever piece makes it.
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        uint8_t capturesOfMovedPiece;
        int score;
        int survivorTerm;
    } cases[] = {
        {"route-opening capture by another piece", "c1", "c5", 0, 20, 0},
        {"... the capturer can be taken", "c1", "c5", 1, 39, 1},  // pawn capture rule: s - 1
        {"the route's own move", "a1", "b1", 0, 20, 1},
        {"a quiet move off the route", "c1", "c2", 0, 40, 1},
    };
    for (const Case& c : cases) {
        // Plies for the detour round the black king's lines.
        TestPosition node("7k/8/8/2p5/8/8/8/K1R5", 25);
        TChessMove move = Mv(c.from, c.to);
        TNodeFilterFrame f;
        f.bKingMarch = true;
        f.nKingRouteStep = -1;
        f.kingRouteMove = Mv("a1", "b1");
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = node->m_aSquares[move.m_nFrom];
        m.nCaptured = node->m_aSquares[move.m_nTo];
        m.nCaptureClass = m.nCaptured ? 1 : 0;
        TChessMove played = move;
        TChessboard* child = node.Play(*node, played);
        ASSERT_NE(child, nullptr) << c.name;
        ASSERT_NE(child->GetWhiteKingRouteStepToBlackKing(), 255) << c.name;
        m.record.Prepare(move);
        m.record.m_pChild = child;
        m.record.m_nCapturesOfMovedPiece = c.capturesOfMovedPiece;
        m.nAnalysisScore = 40;
        m.nSurvivorTerm = 1;
        ScoreFirstPassCaptureTerms(*node, f, m);
        EXPECT_EQ(m.nAnalysisScore, c.score) << c.name;
        EXPECT_EQ(m.nSurvivorTerm, c.survivorTerm) << c.name;
    }
}
