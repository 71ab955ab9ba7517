#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "precalc/search_observer.h"
#include "register/temporary_register.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Small positions: mates within one to four moves, positions without, a
// stalemate trap and castling among White's moves. The brute-force solver
// decides what is expected.
const char* const kPositions[] = {
    "k7/8/1K6/8/8/8/8/7R",      // Rh8 mate
    "7k/1p6/6K1/8/8/8/8/1R6",   // mate in 2
    "7k/5K2/8/6P1/8/8/8/8",     // g6 stalemates
    "7k/5K2/6P1/8/8/8/8/8",     // mate in 3 by g7, none shorter
    "7k/8/8/6K1/8/8/8/R7",      // mate in 2 by Kg6
    "4k3/8/8/8/8/8/8/R3K2R",    // mate in 2; castling is among the first moves
    "7k/8/6K1/8/8/8/8/6B1",     // a lone bishop never mates
    "2k5/8/1K6/8/8/8/8/7R",     // mate in 2
    "8/8/8/8/8/8/8/k3K2Q",      // mate in 4, none shorter
    "8/8/8/8/8/8/1K2Q3/6k1",    // no mate in 4
    "7k/8/6K1/8/8/8/8/8",       // kings only
};

} // namespace

TEST(FixedDepthMates, ThreeAndFourMoveTestsAgreeWithBruteForce) {
    for (const char* fen : kPositions) {
        const bool within3 = brute_force::MatesWithin(fen, 3);
        const bool within4 = brute_force::MatesWithin(fen, 4);
        {
            TestPosition tp(fen, 5);
            const TChessboard before = *tp;
            EXPECT_EQ(tp->IsMateInThree(), within3) << fen;
            EXPECT_TRUE(SameBoard(before, *tp)) << fen;
        }
        {
            TestPosition tp(fen, 7);
            const TChessboard before = *tp;
            EXPECT_EQ(tp->IsMateInFour(), within4) << fen;
            EXPECT_TRUE(SameBoard(before, *tp)) << fen;
            // More plies left do not make the test look deeper.
            tp->m_shPliesLeft = 9;
            EXPECT_EQ(tp->IsMateInThree(), within3) << fen << " with 9 plies left";
        }
    }
}

TEST(FixedDepthMates, FewerPliesLeftBoundTheTests) {
    for (const char* fen : kPositions) {
        const bool within1 = brute_force::MatesWithin(fen, 1);
        const bool within2 = brute_force::MatesWithin(fen, 2);
        // With 4 plies the two-move test runs on a three-ply copy.
        const struct {
            int plies;
            bool expected;
        } cases[] = {{1, within1}, {3, within2}, {4, within2}};
        for (const auto& c : cases) {
            TestPosition tp(fen, c.plies);
            const TChessboard before = *tp;
            EXPECT_EQ(tp->IsMateInThree(), c.expected) << fen << " plies " << c.plies;
            EXPECT_EQ(tp->IsMateInFour(), c.expected) << fen << " plies " << c.plies;
            EXPECT_TRUE(SameBoard(before, *tp)) << fen;
        }
    }
}

TEST(FixedDepthMates, RecursiveDriverAgreesWithBruteForce) {
    for (const char* fen : kPositions) {
        for (int n = 1; n <= 4; ++n) {
            TestPosition tp(fen, 2 * n - 1);
            const TChessboard before = *tp;
            EXPECT_EQ(tp->FindMateInMovesRecursive(uint16_t(n)), brute_force::MatesWithin(fen, n))
                << fen << " n " << n;
            EXPECT_TRUE(SameBoard(before, *tp)) << fen;
        }
    }
}

// The driver's register: a known verdict decides at once (planted ones that
// contradict the board show it), a found mate is stored within the move bound rather than the plies left, and
// a problem of 9 plies neither probes nor stores.
TEST(FixedDepthMates, RecursiveDriverProbesAndStores) {
    const char* const kKingsOnly = "7k/8/6K1/8/8/8/8/8";
    const char* const kMateInThree = "7k/5K2/6P1/8/8/8/8/8";
    {
        RegisteredPosition p(kKingsOnly, 7);
        p.Plant(7, true);
        EXPECT_TRUE(p->FindMateInMovesRecursive(4));
    }
    {
        RegisteredPosition p(kMateInThree, 5);
        p.Plant(5, false);
        EXPECT_FALSE(p->FindMateInMovesRecursive(3));
    }
    {
        // Two plies more than the three moves need: the bound, not the plies left.
        RegisteredPosition p(kMateInThree, 7);
        EXPECT_TRUE(p->FindMateInMovesRecursive(3));
        EXPECT_EQ(p.Lookup(5), 1);
    }
    {
        RegisteredPosition planted(kKingsOnly, 7, 9);
        planted.Plant(7, true);
        EXPECT_FALSE(planted->FindMateInMovesRecursive(4));
        RegisteredPosition mate(kMateInThree, 5, 9);
        EXPECT_TRUE(mate->FindMateInMovesRecursive(3));
        EXPECT_EQ(mate.Lookup(5), 254);
    }
}

namespace rescue_watch {

// The watched squares of each white node of 9 plies, the rescue searches
// below the driver's root of 11; each is stopped once seen.
std::vector<std::vector<int>> g_seen;

void Record(TChessboard* b, std::string*) {
    if (!b || b->m_shPliesLeft != 9) return;
    const TSearchContext& ctx = *b->m_pContext;
    g_seen.emplace_back(ctx.m_aWatchedFigureSquares, ctx.m_aWatchedFigureSquares + std::min<int>(ctx.m_nWatchedFigureCount, 8));
    b->m_pProblem->RequestStop();
}

} // namespace rescue_watch

// Qxe4 takes Black's last queen and leaves his one officer, the bishop a8,
// shut in: a reply the driver cannot mate is searched again by the white
// node, then once more with the bishop watched. The first black officer is
// found by kind: a pawn the set-up marked blocked (0xA2) on b7, below it in
// square order, is no officer.
TEST(FixedDepthMates, RecursiveDriverRescueWatchesTheFirstOfficerByKind) {
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked pawn b7" : "pawn b7");
        rescue_watch::g_seen.clear();
        TestPosition tp("b7/1p6/8/7k/4q3/8/8/RR2Q1K1", 11);
        if (marked) {
            tp->m_aSquares[Sq("b7")] = uint8_t(BP | MARK);
            --tp->m_aPieceCounts[PC_BP]; // a marked pawn is not counted as a pawn
        }
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        SetSearchObserverCallback(rescue_watch::Record);
        tp->FindMateInMovesRecursive(3);
        SetSearchObserverCallback(nullptr);
        const std::vector<std::vector<int>> expected{{}, {Sq("a8")}};
        EXPECT_EQ(rescue_watch::g_seen, expected);
    }
}

TEST(FixedDepthMates, FindMateInFourRecordsAKey) {
    for (const char* fen : kPositions) {
        const std::vector<std::string> keys = brute_force::FindKeys(fen, 4);
        TestPosition tp(fen, 7);
        tp.m_pContext->m_foundMateMove = TChessMove{0, 0, 0, 0};
        const TChessboard before = *tp;
        const bool found = tp->FindMateInFour();
        EXPECT_EQ(found, !keys.empty()) << fen;
        EXPECT_TRUE(SameBoard(before, *tp)) << fen;
        if (found) {
            const std::string move = MoveText(tp.m_pContext->m_foundMateMove);
            EXPECT_NE(std::find(keys.begin(), keys.end(), move), keys.end()) << fen << " recorded " << move;
        }
    }
}

TEST(FixedDepthMates, ExactTableAnswersAndStores) {
    const char* const kKingsOnly = "7k/8/6K1/8/8/8/8/8";
    {
        // Planted verdicts contradict the board: only the table can answer.
        RegisteredPosition p(kKingsOnly, 7);
        p.Plant(5, true);
        EXPECT_TRUE(p->IsMateInThree());
        EXPECT_TRUE(p->IsMateInFour());
    }
    {
        RegisteredPosition p(kKingsOnly, 7);
        p.Plant(7, true);
        EXPECT_FALSE(p->IsMateInThree()) << "a mate within 7 plies says nothing about 5";
        EXPECT_TRUE(p->IsMateInFour());
    }
    {
        RegisteredPosition p("7k/5K2/6P1/8/8/8/8/8", 7); // mate in 3
        p.Plant(7, false);
        EXPECT_FALSE(p->IsMateInFour());
    }
    {
        // Computed verdicts are stored with the test's depth.
        RegisteredPosition mate("7k/5K2/6P1/8/8/8/8/8", 5);
        EXPECT_TRUE(mate->IsMateInThree());
        EXPECT_EQ(mate.Lookup(5), 1);
        EXPECT_EQ(mate.Lookup(3), 254);
        RegisteredPosition none(kKingsOnly, 7);
        EXPECT_FALSE(none->IsMateInFour());
        EXPECT_EQ(none.Lookup(7), 0);
    }
    {
        // A problem of 9 plies neither probes nor stores.
        RegisteredPosition p(kKingsOnly, 7, 9);
        p.Plant(5, true);
        EXPECT_FALSE(p->IsMateInThree());
        RegisteredPosition q("7k/5K2/6P1/8/8/8/8/8", 5, 9);
        EXPECT_TRUE(q->IsMateInThree());
        EXPECT_EQ(q.Lookup(5), 254);
    }
}

// The tests are short enough to finish: a stop, of this thread or of every
// thread, does not end them; it only keeps their verdict out of the register.
// A stop aimed at another thread lets the verdict be stored.
TEST(FixedDepthMates, StopKeepsTheVerdictOutOfTheRegisterButNotTheAnswer) {
    const struct {
        const char* fen;
        int plies;
        int moves;
    } cases[] = {
        {"8/8/8/8/8/8/8/k3K2Q", 7, 4}, // mate in 4, none shorter
        {"7k/5K2/6P1/8/8/8/8/8", 5, 3}, // mate in 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(brute_force::MatesWithin(c.fen, c.moves));
        RegisteredPosition p(c.fen, c.plies);
        auto test = [&] { return c.plies == 7 ? p->IsMateInFour() : p->IsMateInThree(); };
        TChessProblem& problem = *p->m_pProblem;
        const int16_t own = int16_t(p.m_pContext->m_nThreadId);
        const struct {
            int16_t target;
            bool mate;
            bool stored;
        } stops[] = {{-1, true, false}, {own, true, false}, {int16_t(own + 1), true, true}};
        for (const auto& stop : stops) {
            SCOPED_TRACE(stop.target);
            p.Register().Clear(0, true);
            p.Register().Resize(0x4000, false);
            problem.m_nStopTargetId = stop.target;
            problem.m_nRunState = RS_STOP;
            EXPECT_EQ(test(), stop.mate);
            EXPECT_EQ(p.Lookup(uint16_t(c.plies)), stop.stored ? 1 : 254);
        }
        p.Register().Clear(0, true);
        p.Register().Resize(0x4000, false);
        problem.m_nStopTargetId = -1;
        problem.m_nRunState = RS_RUN;
        EXPECT_TRUE(test());
        EXPECT_EQ(p.Lookup(uint16_t(c.plies)), 1);
    }
}

TEST(FixedDepthMates, RegisterOrShortMateProbe) {
    const char* const kKingsOnly = "7k/8/6K1/8/8/8/8/8";
    {
        RegisteredPosition p(kKingsOnly, 5);
        p.Plant(5, true);
        EXPECT_EQ(p->ProbeRegisterOrShortMate(6), 1);
        p->m_shPliesLeft = 7;
        EXPECT_EQ(p->ProbeRegisterOrShortMate(6), 1);
        p->m_shPliesLeft = 3;
        EXPECT_EQ(p->ProbeRegisterOrShortMate(6), 254) << "a mate within 5 plies is not one within 3";
    }
    {
        RegisteredPosition p(kKingsOnly, 9);
        p.Plant(9, false);
        EXPECT_EQ(p->ProbeRegisterOrShortMate(6), 0);
        p->m_shPliesLeft = 7;
        EXPECT_EQ(p->ProbeRegisterOrShortMate(6), 0);
    }
    {
        // Nothing known: shallow callers get no short test.
        TestPosition mateInOne("k7/8/1K6/8/8/8/8/7R", 1);
        EXPECT_EQ(mateInOne->ProbeRegisterOrShortMate(5), 254);
        EXPECT_EQ(mateInOne->ProbeRegisterOrShortMate(6), 1);
        TestPosition mateInTwo("7k/1p6/6K1/8/8/8/8/1R6", 7);
        const TChessboard before = *mateInTwo;
        EXPECT_EQ(mateInTwo->ProbeRegisterOrShortMate(6), 1) << "the two-move test on a three-ply copy";
        EXPECT_TRUE(SameBoard(before, *mateInTwo));
        TestPosition mateInThree("7k/5K2/6P1/8/8/8/8/8", 7);
        EXPECT_EQ(mateInThree->ProbeRegisterOrShortMate(6), 254) << "only two moves are looked at";
    }
}

TEST(FixedDepthMates, CandidateDispatchCoversEveryKind) {
    TestPosition tp("7k/1p6/6K1/8/8/8/8/1R6", 7);
    // Every kind reaches its own generator; others give nothing.
    TChessMove moves[kMaxMoves], direct[kMaxMoves];
    using TGenerator = uint8_t (TChessboard::*)(TChessMove*, bool);
    using TOrdering = uint8_t (TChessboard::*)(TChessMove*, uint8_t, uint8_t);
    const TGenerator search[2][10] = {
        {&TChessboard::GenerateFFMCandidates<0>, &TChessboard::GenerateFFMCandidates<1>,
         &TChessboard::GenerateFFMCandidates<2>, &TChessboard::GenerateFFMCandidates<3>,
         &TChessboard::GenerateFFMCandidates<4>, &TChessboard::GenerateFFMCandidates<5>,
         &TChessboard::GenerateFFMCandidates<6>, &TChessboard::GenerateFFMCandidates<7>,
         &TChessboard::GenerateFFMCandidates<8>, &TChessboard::GenerateFFMCandidates<9>},
        {&TChessboard::GenerateFFMCandidates<0, true>, &TChessboard::GenerateFFMCandidates<1, true>,
         &TChessboard::GenerateFFMCandidates<2, true>, &TChessboard::GenerateFFMCandidates<3, true>,
         &TChessboard::GenerateFFMCandidates<4, true>, &TChessboard::GenerateFFMCandidates<5, true>,
         &TChessboard::GenerateFFMCandidates<6, true>, &TChessboard::GenerateFFMCandidates<7, true>,
         &TChessboard::GenerateFFMCandidates<8, true>, &TChessboard::GenerateFFMCandidates<9, true>}};
    const TOrdering ordering[2][10] = {
        {&TChessboard::GenerateFFMOrderingCandidates<0>, &TChessboard::GenerateFFMOrderingCandidates<1>,
         &TChessboard::GenerateFFMOrderingCandidates<2>, &TChessboard::GenerateFFMOrderingCandidates<3>,
         &TChessboard::GenerateFFMOrderingCandidates<4>, &TChessboard::GenerateFFMOrderingCandidates<5>,
         &TChessboard::GenerateFFMOrderingCandidates<6>, &TChessboard::GenerateFFMOrderingCandidates<7>,
         &TChessboard::GenerateFFMOrderingCandidates<8>, &TChessboard::GenerateFFMOrderingCandidates<9>},
        {&TChessboard::GenerateFFMOrderingCandidates<0, true>, &TChessboard::GenerateFFMOrderingCandidates<1, true>,
         &TChessboard::GenerateFFMOrderingCandidates<2, true>, &TChessboard::GenerateFFMOrderingCandidates<3, true>,
         &TChessboard::GenerateFFMOrderingCandidates<4, true>, &TChessboard::GenerateFFMOrderingCandidates<5, true>,
         &TChessboard::GenerateFFMOrderingCandidates<6, true>, &TChessboard::GenerateFFMOrderingCandidates<7, true>,
         &TChessboard::GenerateFFMOrderingCandidates<8, true>, &TChessboard::GenerateFFMOrderingCandidates<9, true>}};
    for (uint8_t kind = 0; kind <= 9; ++kind) {
        for (int8_t verify : {int8_t(0), int8_t(1)}) {
            tp.m_pContext->m_nFFMKind = kind;
            tp.m_pContext->m_nVerifyHeuristics = verify;
            const int v = kind == 0 ? 0 : verify;
            const uint8_t n = (tp.m_board.*ordering[v][kind])(direct, 0, 0);
            ASSERT_EQ(tp->GenerateFFMCandidatesByLevel(moves, 0), n) << int(kind);
            for (uint8_t i = 0; i < n; ++i) EXPECT_EQ(moves[i].m_nTo, direct[i].m_nTo) << int(kind);
            const uint8_t m = (tp.m_board.*search[v][kind])(direct, false);
            ASSERT_EQ(tp->GenerateFFMCandidatesForContext(moves, false), m) << int(kind);
            for (uint8_t i = 0; i < m; ++i) EXPECT_EQ(moves[i].m_nTo, direct[i].m_nTo) << int(kind);
        }
    }
    tp.m_pContext->m_nFFMKind = 10;
    EXPECT_EQ(tp->GenerateFFMCandidatesByLevel(moves, 0), 0);
    EXPECT_EQ(tp->GenerateFFMCandidatesForContext(moves, false), 0);
}

TEST(FixedDepthMates, SeaSnakeAcceptsTheTrackedPieceGoingHome) {
    // Black can only push a6-a5 while the bishop keeps a7; no mate in two.
    const char* const fen = "k7/2K5/p7/8/8/4B3/8/8";
    ASSERT_FALSE(brute_force::MatesWithin(fen, 2));
    TestPosition tp(fen, 3);
    const TChessboard before = *tp;
    EXPECT_TRUE(tp->FindSeaSnakeMate(Sq("a6"), Sq("a5")));
    EXPECT_TRUE(SameBoard(before, *tp));

    TestPosition mateInOne("k7/8/1K6/8/8/8/8/7R", 1);
    EXPECT_TRUE(mateInOne->FindSeaSnakeMate(kNoSquare, kNoSquare));
    TestPosition kingsOnly("7k/8/6K1/8/8/8/8/8", 1);
    EXPECT_FALSE(kingsOnly->FindSeaSnakeMate(kNoSquare, kNoSquare));
}
