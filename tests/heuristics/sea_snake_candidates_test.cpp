// The sea-snake candidate generator on small hand-made positions: the end of
// the line, the pawn stages and the march ordering. The parameter record is
// set up by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "board/king_region.h"
#include "heuristics/sea_snake_common.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

std::vector<std::string> Keys(const TChessMove* moves, int n) {
    std::vector<std::string> out;
    const char* kinds = "..............";
    (void)kinds;
    for (int i = 0; i < n; ++i) {
        std::string k;
        k += char('a' + FileOf(moves[i].m_nFrom));
        k += char('1' + RankOf(moves[i].m_nFrom));
        k += char('a' + FileOf(moves[i].m_nTo));
        k += char('1' + RankOf(moves[i].m_nTo));
        switch (moves[i].PromotionKind()) {
        case PK_QUEEN: k += "=Q"; break;
        case PK_ROOK: k += "=R"; break;
        case PK_BISHOP: k += "=B"; break;
        case PK_KNIGHT: k += "=N"; break;
        default: break;
        }
        out.push_back(k);
    }
    return out;
}

void SetPendulum(TestPosition& tp, const char* square2, const char* square1, const char* approach, uint8_t code) {
    TSeaSnakeParameters& p = tp.m_pContext->m_seaSnakeParams;
    p = TSeaSnakeParameters::Fresh();
    p.m_nPendulumSquare2 = Sq(square2);
    p.m_nPendulumSquare1 = Sq(square1);
    p.m_nApproachSquare = Sq(approach);
    p.m_nPendulumPieceCode = code;
    tp->m_nSpecialHeuristics |= SH_SEASNAKE;
    tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
}

TEST(SeaSnakeGenerator, EndOfTheLineHandsOutEveryMoveAndKeepsTheHeuristic) {
    // 2 x (extra final moves + level) + 5 plies or fewer: the full list.
    struct Row {
        int plies;
        uint8_t extra;
        int8_t level;
    } rows[] = {{5, 0, 0}, {7, 1, 0}, {9, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.plies);
        TestPosition tp("7k/5b2/6p1/6P1/8/8/3P4/4K3", row.plies);
        SetPendulum(tp, "f7", "e8", "e6", BB);
        tp.m_pContext->m_seaSnakeParams.m_nExtraFinalMoves = row.extra;
        tp.m_pContext->m_nSeaSnakeLevel = row.level;
        TChessMove moves[kMaxMoves], all[kMaxMoves];
        TChessboard::TCandidateResult out{0, 1};
        tp->GenerateHeuristicWhiteCandidates(out, moves);
        const uint8_t n = tp->GenerateAllLegalWhiteMoves(all);
        EXPECT_EQ(out.m_bMateFound, 0);
        EXPECT_EQ(int(out.m_nCount), int(n));
        EXPECT_TRUE(tp->HasSpecialHeuristic(SH_SEASNAKE));
    }
}

TEST(SeaSnakeGenerator, RetreatAfterACaptureWithCheckIsTheOnlyMove) {
    // Rxe4+ Kh5: the rook goes back to a4, score byte 1, capture mark set.
    TestPosition tp("8/8/8/8/R3n2k/8/8/K7", 21);
    SetPendulum(tp, "c7", "b8", "d6", BB);
    TChessboard* p = tp.Play(*tp, MakeMove(Sq("a4"), Sq("e4")));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->m_nBlackChecker, kNoSquare);
    TChessboard* now = tp.Play(*p, MakeMove(Sq("h4"), Sq("h5")));
    ASSERT_NE(now, nullptr);
    TChessMove moves[kMaxMoves];
    TChessboard::TCandidateResult out{0, 1};
    now->GenerateHeuristicWhiteCandidates(out, moves);
    ASSERT_EQ(out.m_nCount, 1);
    EXPECT_EQ(out.m_bMateFound, 0);
    EXPECT_EQ(Keys(moves, 1), (std::vector<std::string>{"e4a4"}));
    EXPECT_EQ(moves[0].m_nScore, 1);
    EXPECT_NE(now->m_shSearchFlags & 0x2000, 0);
}

TEST(SeaSnakeGenerator, NoRegionBelowTheRootDropsTheHeuristicNearTheEnd) {
    // No king region is known: with 13 plies or fewer the node gets every
    // move and searches on without the heuristic.
    TestPosition tp("8/8/8/8/R6k/8/8/K7", 17);
    SetPendulum(tp, "c7", "b8", "d6", BB);
    TChessboard* p = tp.Play(*tp, MakeMove(Sq("a1"), Sq("b1")));
    ASSERT_NE(p, nullptr);
    TChessboard* g2 = tp.Play(*p, MakeMove(Sq("h4"), Sq("h3")));
    ASSERT_NE(g2, nullptr);
    TChessboard* p2 = tp.Play(*g2, MakeMove(Sq("b1"), Sq("c1")));
    ASSERT_NE(p2, nullptr);
    TChessboard* now = tp.Play(*p2, MakeMove(Sq("h3"), Sq("h2")));
    ASSERT_NE(now, nullptr);
    ASSERT_EQ(now->m_shPliesLeft, 13);
    TChessMove moves[kMaxMoves], all[kMaxMoves];
    TChessboard::TCandidateResult out{0, 1};
    now->GenerateHeuristicWhiteCandidates(out, moves);
    EXPECT_EQ(out.m_bMateFound, 0);
    EXPECT_EQ(int(out.m_nCount), int(now->GenerateAllLegalWhiteMoves(all)));
    EXPECT_FALSE(now->HasSpecialHeuristic(SH_SEASNAKE));
}

TEST(SeaSnakePawnStages, SeventhRankPushGivesFourPromotionsInOrder) {
    TestPosition tp("8/2P5/8/8/8/8/8/k3K3", 11);
    SetPendulum(tp, "h5", "h4", "g3", BB);
    TSquareList set;
    set.Clear();
    set.Insert(Sq("c7"));
    TChessMove moves[kMaxMoves];
    const uint8_t n = tp->GenerateSeaSnakePawnAdvances(set, kNoSquare, moves, nullptr, Sq("h4"));
    EXPECT_EQ(Keys(moves, n), (std::vector<std::string>{"c7c8=Q", "c7c8=R", "c7c8=B", "c7c8=N"}));
}

TEST(SeaSnakePawnStages, AdvancesRespectPinsMateSquaresAndDoubleSteps) {
    struct Row {
        const char* what;
        const char* fen;
        const char* pawn;
        const char* mateSquare;
        std::vector<std::string> expected;
    } rows[] = {
        {"single and double step", "k7/8/8/8/8/8/3P4/4K3", "d2", nullptr, {"d2d3", "d2d4"}},
        {"a listed mate square stops the push", "k7/8/8/8/8/8/3P4/4K3", "d2", "d3", {"d2d4"}},
        {"a black pawn diagonally in front of the arrival square stops the double step", "k7/8/8/2p5/8/8/3P4/4K3", "d2", nullptr,
         {"d2d3"}},
        {"a pinned pawn stays", "k7/8/8/b7/8/8/3P4/4K3", "d2", nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestPosition tp(row.fen, 11);
        SetPendulum(tp, "h6", "h5", "g4", BB);
        if (row.mateSquare) tp.m_pContext->m_aSeaSnakePawnMateSquares.Insert(Sq(row.mateSquare));
        TSquareList set;
        set.Clear();
        set.Insert(Sq(row.pawn));
        TChessMove moves[kMaxMoves];
        const uint8_t n = tp->GenerateSeaSnakePawnAdvances(set, kNoSquare, moves, nullptr, Sq("h5"));
        EXPECT_EQ(Keys(moves, n), row.expected);
    }
}

TEST(SeaSnakePawnStages, CaptureOfThePendulumPieceNextToTheBlackKingIsRefused) {
    // The bishop on g7 stands next to the black king; the one on c5 does not.
    TestPosition tp("7k/6b1/8/2b5/3K4/8/8/8", 11);
    SetPendulum(tp, "g7", "f8", "e6", BB);
    EXPECT_FALSE(tp->IsCaptureOfTrackedPieceAllowed(Sq("g7"), Sq("d4")));
    // The king may take an undefended piece.
    EXPECT_TRUE(tp->IsCaptureOfTrackedPieceAllowed(Sq("c5"), Sq("d4")));
}

// The pawn structure a capture leaves: +1 worth it, 0 skipped, -1 weak.
TEST(SeaSnakePawnStages, PawnCaptureJudgedByTheStructureItLeaves) {
    struct Row {
        const char* fen;
        const char* pawn;
        const char* target;
        const char* boxed; // a black pawn beside a boxed-in bishop, or nullptr
        int expected;
    };
    const Row rows[] = {
        // Free pawn in front.
        {"k7/4p3/3P4/8/8/8/8/K7", "d6", "e7", nullptr, 1},          // onto the 7th rank
        {"k7/8/8/4p3/3P4/8/8/K7", "d4", "e5", nullptr, 1},          // nothing takes back
        {"k7/8/5p2/4p3/3P4/8/3P4/K7", "d4", "e5", nullptr, -1},     // a pawn left behind on d2
        {"k7/3p4/3p1p2/4p3/3P4/8/8/K7", "d4", "e5", nullptr, 0},    // d6 backed by d7
        {"k7/8/3p1p2/4p3/3P4/8/8/K7", "d4", "e5", nullptr, -1},     // d6 and f6 alone on their files
        {"k7/8/5p2/4p3/3P4/8/8/K7", "d4", "e5", "f6", 0},           // f6 guards a boxed bishop
        {"k7/8/5p2/4p3/3P4/8/8/K7", "d4", "e5", nullptr, -1},
        // The pawn blocked by a black pawn.
        {"k7/8/8/3pp3/3P4/3P4/8/K7", "d4", "e5", nullptr, -1},      // a white pawn on d3 below
        {"k7/8/8/3pp3/3P4/8/8/K7", "d4", "e5", nullptr, 0},
        {"k7/8/8/3pp3/3P4/8/2P1P3/K7", "d4", "e5", nullptr, -1},    // c2 and e2 both fight for d3
        {"k7/8/5p2/3pp3/3P4/8/4P3/K7", "d4", "e5", nullptr, 0},     // e2 on the file f6 takes back on
        {"k7/8/8/3pp3/3P4/8/4P3/K7", "d4", "e5", nullptr, -1},      // e2 with no recapture on e5
    };
    for (const Row& row : rows) {
        TestPosition tp(row.fen, 11);
        TSquareList& boxed = tp.m_pContext->m_aSeaSnakeBoxedBishopPawns;
        boxed.Clear();
        if (row.boxed) boxed.Insert(Sq(row.boxed));
        const uint8_t p = Sq(row.pawn), t = Sq(row.target);
        EXPECT_EQ(tp->EvaluatePawnCapture(int8_t(FileOf(p)), int8_t(RankOf(p)), int8_t(FileOf(t)), int8_t(RankOf(t))),
                  row.expected)
            << row.fen << " " << row.pawn << "x" << row.target;
    }
}

TEST(SeaSnakePawnStages, SortPawnCapturesPutsIllegalMovesLast) {
    // d4xe5 is legal, the rook pinned on the first rank may not leave it.
    TestPosition tp("k7/8/8/4p3/3P4/8/8/r2RK3", 11);
    TChessMove moves[2] = {MakeMove(Sq("d1"), Sq("d2")), MakeMove(Sq("d4"), Sq("e5"))};
    tp->SortPawnCaptures(moves, 2);
    EXPECT_EQ(Keys(moves, 2), (std::vector<std::string>{"d4e5", "d1d2"}));
    EXPECT_EQ(moves[1].m_nScore, 127);
}

TEST(SeaSnakePawnStages, CheckingOfficerTakenByAPawnOnceThePendulumPieceIsGone) {
    // Kh1 Rh8+: with the pendulum piece gone the g7 pawn takes the checking
    // rook, promoting to a queen; while the piece is on the board it does not.
    for (int gone = 0; gone < 2; ++gone) {
        SCOPED_TRACE(gone);
        TestPosition tp("kr6/6P1/8/8/8/8/7K/8", 21);
        SetPendulum(tp, "c7", "b8", "d6", BB);
        tp.m_pContext->m_aSeaSnakeRootPawnSquares.Clear();
        tp.m_pContext->m_aSeaSnakeRootPawnSquares.Insert(Sq("g7"));
        TChessboard* p = tp.Play(*tp, MakeMove(Sq("h2"), Sq("h1")));
        ASSERT_NE(p, nullptr);
        TChessboard* now = tp.Play(*p, MakeMove(Sq("b8"), Sq("h8")));
        ASSERT_NE(now, nullptr);
        ASSERT_EQ(now->m_nWhiteChecker, Sq("h8"));
        TChessMove moves[kMaxMoves];
        const sea_snake::TPawnCaptureStage st =
            sea_snake::RunPawnCaptureStage(*now, gone ? kNoSquare : Sq("c7"), moves, nullptr);
        EXPECT_EQ(st.m_bMate, 0);
        if (gone) EXPECT_EQ(Keys(moves, st.m_nCount), (std::vector<std::string>{"g7h8=Q"}));
        else EXPECT_EQ(st.m_nCount, 0);
    }
}

TEST(SeaSnakeMarchOrdering, LeadingMovesOfTheList) {
    struct Row {
        const char* what;
        const char* fen;
        std::vector<std::pair<const char*, const char*>> moves;
        bool simple;
        std::vector<std::string> leading;
        int firstScore;
    };
    const Row rows[] = {
        // A pawn move goes first, then the king step nearer to the step target.
        {"pawn move, simple", "k7/8/8/8/8/8/3P4/4K3", {{"e1", "f2"}, {"e1", "e2"}, {"d2", "d3"}}, true,
         {"d2d3", "e1f2"}, -128},
        {"pawn move, thorough", "k7/8/8/8/8/8/3P4/4K3", {{"e1", "f2"}, {"e1", "e2"}, {"d2", "d3"}}, false,
         {"d2d3", "e1f2"}, -127},
        // A piece taking a black pawn is put one below the best score, ahead
        // of the pawn move.
        {"rook takes a pawn", "k7/8/8/p7/8/8/3P4/R3K3", {{"a1", "b1"}, {"d2", "d3"}, {"a1", "a5"}}, false,
         {"a1a5", "d2d3", "a1b1"}, -128},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestPosition tp(row.fen, 21);
        SetPendulum(tp, "h6", "h5", "g4", BB);
        int8_t table[64];
        for (int8_t& v : table) v = 1;
        TChessMove list[8];
        const uint8_t n = uint8_t(row.moves.size());
        for (uint8_t i = 0; i < n; ++i) list[i] = MakeMove(Sq(row.moves[i].first), Sq(row.moves[i].second));
        const uint8_t count = row.simple ? tp->OrderSeaSnakeKingMarchSimple(n, list, Sq("g4"), Sq("g4"), kNoSquare,
                                                                            table, kNoSquare, 0)
                                         : tp->OrderSeaSnakeKingMarch(n, list, Sq("g4"), Sq("g4"), kNoSquare, table,
                                                                      kNoSquare, 0);
        ASSERT_EQ(count, n);
        EXPECT_EQ(Keys(list, int(row.leading.size())), row.leading);
        EXPECT_EQ(list[0].m_nScore, row.firstScore);
    }
}

TEST(SeaSnakeMarchOrdering, KingStepTowardsAPawnThatMayStepIntoTheRegionComesFirst) {
    // Kd2-e3 brings the king nearer to the pawn on f5. When the region after
    // ...f4 still lets the king onto f4 (where no Ombrel catches it), the step
    // goes first; otherwise it is scored by its distance to the pawn.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        TestPosition tp("k7/8/8/5p2/8/8/3K4/8", 21);
        SetPendulum(tp, "h7", "h6", "f6", BB);
        int8_t table[64];
        for (int8_t& v : table) v = 1;
        int8_t after[64];
        for (int8_t& v : after) v = 1;
        after[Sq("f4")] = int8_t(open);
        tp->m_aSquares[Sq("f5")] = 0;
        tp->m_aSquares[Sq("f4")] = BP;
        TLockedSquareListMap map;
        TChessProblem::StoreKingRegion(tp.m_problem.m_kingRegionCache, *tp, after, Sq("h7"), Sq("h6"), Sq("f6"), map);
        tp->m_aSquares[Sq("f4")] = 0;
        tp->m_aSquares[Sq("f5")] = BP;
        TChessMove list[2] = {MakeMove(Sq("d2"), Sq("c1")), MakeMove(Sq("d2"), Sq("e3"))};
        ASSERT_EQ(tp->OrderSeaSnakeKingMarch(2, list, Sq("f6"), Sq("f6"), kNoSquare, table, kNoSquare, 0), 2);
        EXPECT_EQ(Keys(list, 1), (std::vector<std::string>{"d2e3"}));
        if (open) EXPECT_EQ(list[0].m_nScore, -128);
        else EXPECT_GT(list[0].m_nScore, -128);
    }
}

// A capture of the black officer that has just moved is kept for the king
// march only when every black reply (the evasions, in check) is met by a
// quick mate, or when it mates. A capture with check that lets the king walk
// away is not kept.
TEST(SeaSnakeGenerator, OfficerCaptureKeptOnlyWhenEveryReplyLoses) {
    struct Row {
        const char* label;
        const char* fen;
        const char* from;
        const char* to;
        bool kept;
    } rows[] = {
        {"capture with check, the king walks away", "n3k3/8/8/8/8/8/8/R3K3", "a1", "a8", false},
        {"capture that mates", "n6k/6pp/8/8/8/8/8/R3K3", "a1", "a8", true},
        {"quiet capture, the king walks away", "8/n7/4k3/8/8/8/8/R3K3", "a1", "a7", false},
        {"quiet capture, every reply mated", "7k/n5pp/8/5Q2/8/8/8/R3K3", "a1", "a7", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TestPosition tp(row.fen, 21);
        SetPendulum(tp, "c7", "b8", "d6", BB);
        tp.m_pContext->m_seaSnakeParams.m_bCheckRepliesOfCaptures = 1;
        TChessboard* child = tp.Play(*tp, MakeMove(Sq(row.from), Sq(row.to)));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(sea_snake::IsOfficerCaptureKept(*child), row.kept);
    }
}

// A black pawn's capture with the release bit set adds the white pawn below
// its start square to the released pieces; the list is kept for the whole
// search, and a full one takes no more.
TEST(SeaSnakeGenerator, ReleasedPawnIsListedOnceAndAFullListStaysIntact) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full list" : "empty list");
        TestPosition tp("4k3/8/8/3p4/3PN3/8/8/4K3", 21);
        SetPendulum(tp, "c7", "b8", "d6", BB);
        tp->m_shSearchFlags |= 0x1000;
        TSquareList& released = tp.m_pContext->m_aSeaSnakeReleasedPieces;
        released.Clear();
        if (full)
            for (uint8_t s = 40; released.m_nCount < sizeof(released.m_aSquares); ++s) released.Insert(s);
        const TSquareList before = released;
        TChessboard* p = tp.Play(*tp, MakeMove(Sq("e1"), Sq("f1")));
        ASSERT_NE(p, nullptr);
        TChessboard* now = tp.Play(*p, MakeMove(Sq("d5"), Sq("e4")));
        ASSERT_NE(now, nullptr);
        TChessMove moves[kMaxMoves];
        TChessboard::TCandidateResult out{0, 0};
        now->GenerateHeuristicWhiteCandidates(out, moves);
        now->GenerateHeuristicWhiteCandidates(out, moves);
        if (full) {
            ASSERT_EQ(released.m_nCount, before.m_nCount);
            EXPECT_EQ(std::memcmp(released.m_aSquares, before.m_aSquares, sizeof(released.m_aSquares)), 0);
        } else {
            ASSERT_EQ(released.m_nCount, 1);
            EXPECT_EQ(released.m_aSquares[0], Sq("d4"));
        }
    }
}

// A loose black piece (one on a trigger square) has just moved: White's
// captures of it are the list, qualified or not; an officer's capture sets
// the release bit and lists the square, a king's never does; with no capture
// the heuristic goes and every move is listed.
TEST(SeaSnakeGenerator, LoosePieceMovedGivesItsCaptures) {
    struct Row {
        const char* label;
        const char* fen;
        const char* from;
        const char* to;
        std::vector<std::string> keys; // empty: the full move list
        bool released;
    } rows[] = {
        {"a knight takes it", "7k/8/6n1/8/8/5N2/8/4K3", "g6", "e5", {"f3e5"}, true},
        {"only the king takes it", "7k/8/8/8/6n1/3K4/8/8", "g4", "e5", {"d4e5"}, false},
        {"nothing takes it", "7k/8/6n1/8/8/8/8/4K3", "g6", "e7", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TestPosition tp(row.fen, 21);
        SetPendulum(tp, "c7", "b8", "d6", BB);
        tp.m_pContext->m_aSeaSnakeTriggerSquares.Clear().Insert(Sq(row.from));
        tp.m_pContext->m_aSeaSnakeReleasedPieces.Clear();
        const uint8_t king = tp->WhiteKingSquare();
        const uint8_t step = uint8_t(king + 8);
        TChessboard* p = tp.Play(*tp, MakeMove(king, step));
        ASSERT_NE(p, nullptr);
        TChessboard* now = tp.Play(*p, MakeMove(Sq(row.from), Sq(row.to)));
        ASSERT_NE(now, nullptr);
        TChessMove moves[kMaxMoves], all[kMaxMoves];
        TChessboard::TCandidateResult out{0, 1};
        now->GenerateHeuristicWhiteCandidates(out, moves);
        EXPECT_EQ(out.m_bMateFound, 0);
        if (row.keys.empty()) {
            EXPECT_EQ(int(out.m_nCount), int(now->GenerateAllLegalWhiteMoves(all)));
            EXPECT_FALSE(now->HasSpecialHeuristic(SH_SEASNAKE));
        } else {
            EXPECT_EQ(Keys(moves, out.m_nCount), row.keys);
            EXPECT_TRUE(now->HasSpecialHeuristic(SH_SEASNAKE));
        }
        EXPECT_EQ((now->m_shSearchFlags & 0x1000) != 0, row.released);
        const TSquareList& released = tp.m_pContext->m_aSeaSnakeReleasedPieces;
        EXPECT_EQ(released.m_nCount, row.released ? 1 : 0);
        if (row.released) {
            EXPECT_EQ(released.m_aSquares[0], Sq(row.to));
        }
    }
}

// Both pendulum squares on the top rank and empty, a white pawn below each
// and Black attacking neither: the two queen promotions, in the order of the
// pendulum squares, and the heuristic goes. A square Black attacks is left
// out. (No mate in four here: Black's queen and rook check the bare king.)
TEST(SeaSnakeGenerator, PromotionsOnEmptyPendulumSquares) {
    struct Row {
        const char* label;
        const char* fen;
        std::vector<std::string> keys;
    } rows[] = {
        {"both squares free", "8/2P1P3/7k/q7/8/8/1r6/7K", {"e7e8=Q", "c7c8=Q"}},
        {"c8 covered by a knight", "8/2P1P3/1n5k/q7/8/8/1r6/7K", {"e7e8=Q"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_FALSE(brute_force::MatesWithin(row.fen, 4));
        TestPosition tp(row.fen, 7);
        SetPendulum(tp, "e8", "c8", "d6", BB);
        TChessMove moves[kMaxMoves];
        TChessboard::TCandidateResult out{0, 1};
        tp->GenerateHeuristicWhiteCandidates(out, moves);
        EXPECT_EQ(out.m_bMateFound, 0);
        EXPECT_EQ(Keys(moves, out.m_nCount), row.keys);
        EXPECT_FALSE(tp->HasSpecialHeuristic(SH_SEASNAKE));
    }
}

} // namespace

TEST(SeaSnakeGenerator, FreshPromotionCaptureBeforeACheckIsTakenBack) {
    // ...b1=Q+ Rxb1, then a rook check White answered: the rook that took the
    // new queen goes back to a1 as the only candidate. The capture may be
    // White's move before last, or (the fall-back) the white move before it.
    struct Row {
        const char* label;
        std::vector<std::pair<const char*, const char*>> line;
    } rows[] = {
        {"capture two white moves back",
         {{"h1", "g1"}, {"b2", "b1"}, {"a1", "b1"}, {"d8", "d1"}, {"g1", "h2"}, {"h8", "g8"}}},
        {"capture three white moves back",
         {{"h1", "g1"}, {"b2", "b1"}, {"a1", "b1"}, {"d8", "d1"}, {"g1", "h2"}, {"h8", "g8"}, {"h2", "h3"},
          {"g8", "f8"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TestPosition tp("3r3k/8/8/8/8/8/1p6/R6K", int(13 + row.line.size()));
        SetPendulum(tp, "c7", "b8", "d6", BB);
        tp.m_pContext->m_seaSnakeParams.m_nExtraFinalMoves = 1;
        TChessboard* now = &*tp;
        for (const auto& [from, to] : row.line) {
            const bool promotes = std::string(from) == "b2";
            now = tp.Play(*now, MakeMove(Sq(from), Sq(to), promotes ? PK_QUEEN : 0));
            ASSERT_NE(now, nullptr) << from << to;
        }
        ASSERT_EQ(now->m_shPliesLeft, 13);
        ASSERT_EQ(now->m_nWhiteChecker, kNoSquare);
        TChessMove moves[kMaxMoves];
        TChessboard::TCandidateResult out{0, 1};
        now->GenerateHeuristicWhiteCandidates(out, moves);
        EXPECT_EQ(out.m_bMateFound, 0);
        ASSERT_EQ(out.m_nCount, 1);
        EXPECT_EQ(Keys(moves, 1), (std::vector<std::string>{"b1a1"}));
    }
}
