// Watched and blocked black figures, the candidate generator's tests and
// White's mobility counts after a black pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "search/search_context.h"
#include "heuristics/tracked_piece.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kWhite = 1, kBlack = 2;

struct Row {
    const char* label;
    const char* fen;
    int plies;
    std::function<int(TestPosition&)> call;
    int expected;
};

void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TestPosition tp(row.fen, row.plies);
        EXPECT_EQ(row.call(tp), row.expected);
    }
}

void Watch(TestPosition& tp, std::initializer_list<const char*> squares) {
    uint8_t n = 0;
    for (const char* s : squares) {
        tp->m_aWatchedFigures[n] = Sq(s);
        tp.m_pContext->m_aWatchedFigureSquares[n] = Sq(s);
        tp.m_pContext->m_aWatchedFigureRootSquares[n] = Sq(s);
        ++n;
    }
    tp.m_pContext->m_nWatchedFigureCount = n;
    tp->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
}

TEST(WatchedAndBlockedFigures, FarthestKnight) {
    TestPosition tp("8/8/8/4k3/8/2n2n2/8/K5n1", kBlack);
    uint8_t list[4] = {Sq("c3"), Sq("f3"), Sq("a1"), 0};
    uint8_t count = 3;
    tp->RemoveFarthestBlackKnight(list, &count); // c3 and f3 at distance 2: the first goes
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], Sq("f3"));
    EXPECT_EQ(list[1], Sq("a1"));
    uint8_t list2[2] = {Sq("f3"), Sq("g1")};
    count = 2;
    tp->RemoveFarthestBlackKnight(list2, &count); // g1 is farther
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list2[0], Sq("f3"));
    uint8_t none[1] = {Sq("e5")};
    count = 1;
    tp->RemoveFarthestBlackKnight(none, &count); // no knight listed
    EXPECT_EQ(count, 1);
    // The context's list loses the entry in all three parallel lists.
    Watch(tp, {"f3", "g1", "c3"});
    tp->RemoveFarthestBlackKnight(tp.m_pContext->m_aWatchedFigureSquares, &tp.m_pContext->m_nWatchedFigureCount);
    EXPECT_EQ(tp.m_pContext->m_nWatchedFigureCount, 2);
    EXPECT_EQ(tp->m_aWatchedFigures[1], Sq("c3"));
    EXPECT_EQ(tp.m_pContext->m_aWatchedFigureRootSquares[1], Sq("c3"));
    EXPECT_EQ(tp->m_aWatchedFigures[2], 255);
}

TEST(WatchedAndBlockedFigures, TouchingStuckKnightsAndTheSingleQueenPattern) {
    auto touched = [](const char* square, std::initializer_list<const char*> marked) {
        return [=](TestPosition& tp) {
            uint8_t map[64] = {};
            for (const char* m : marked) map[Sq(m)] = 1;
            return int(tp->IsSquareTouchedByListedPiece(Sq(square), map));
        };
    };
    auto stuck = [](const char* s) {
        return [=](TestPosition& tp) { return int(tp->IsBlackKnightStuckOn(int8_t(FileOf(Sq(s))), int8_t(RankOf(Sq(s))))); };
    };
    RunRows({
        {"rook beside a knight touches it", "7k/8/8/8/3nR3/8/8/K7", kBlack, touched("d4", {"e4"}), 1},
        {"an unmarked rook does not count", "7k/8/8/8/3nR3/8/8/K7", kBlack, touched("d4", {"a1"}), 0},
        {"a bishop is worth less than a rook", "7k/8/8/4B3/3r4/8/8/K7", kBlack, touched("d4", {"e5"}), 0},
        {"a rook does not touch diagonally", "7k/8/8/4R3/3n4/8/8/K7", kBlack, touched("d4", {"e5"}), 0},
        {"pawns never touch", "7k/8/8/8/3n4/4P3/8/K7", kBlack, touched("d4", {"e3"}), 0},
        {"knight in the corner with its squares guarded", "n6k/8/3P4/P7/8/8/8/K7", kBlack, stuck("a8"), 1},
        {"knight in the corner with a free square", "n6k/8/3P4/8/8/8/8/K7", kBlack, stuck("a8"), 0},
        {"knight next to its own king's jump square", "n7/2k5/1P6/8/8/8/8/K7", kBlack, stuck("a8"), 0},
    });
    TestPosition tp("7k/8/8/8/8/8/8/K2Q4", kBlack);
    tp->m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
    tp.m_pContext->m_nSingleQueenMateKind = 1;
    EXPECT_TRUE(tp->DetectSingleQueenMate());
    EXPECT_EQ(tp.m_pContext->m_nSingleQueenMateKind, 1);
    TestPosition in("7k/8/8/8/8/8/8/K6Q", kBlack);
    EXPECT_FALSE(in->DetectSingleQueenMate()); // Black in check
    EXPECT_EQ(in.m_pContext->m_nSingleQueenMateKind, 255);
}

// The pattern holds with the queen on the board and with a white pawn that
// promotes safely in its place; a pawn that cannot promote gives none.
TEST(WatchedAndBlockedFigures, SingleQueenPatternWithTheQueenOrItsPromotion) {
    const struct {
        const char* fen;
        bool found;
        int kind;
    } rows[] = {
        {"6kb/6p1/6K1/8/Q7/8/1p6/bR6", true, 0},
        {"6kb/2P3p1/6K1/8/8/8/1p6/bR6", true, 0},
        {"2k4b/2P3p1/6K1/8/8/8/1p6/bR6", false, 255},
    };
    for (const auto& r : rows) {
        TestPosition tp(r.fen, 15);
        EXPECT_EQ(tp->DetectSingleQueenMate(), r.found) << r.fen;
        EXPECT_EQ(int(tp.m_pContext->m_nSingleQueenMateKind), r.kind) << r.fen;
        EXPECT_EQ(tp->HasSpecialHeuristic(SH_SINGLEQUEENMATE), r.found) << r.fen;
    }
}

TEST(CandidateGeneratorTests, PawnRunsPromotionsAndThreats) {
    auto run = [](const char* s) {
        return [=](TestPosition& tp) {
            return int(tp->CanBlackPawnRunUnopposed(int8_t(FileOf(Sq(s))), int8_t(RankOf(Sq(s)))));
        };
    };
    RunRows({
        {"nothing below the pawn", "7k/8/8/8/3p4/8/8/K7", kBlack, run("d4"), 1},
        {"a white pawn diagonally below", "7k/8/8/8/3p4/4P3/8/K7", kBlack, run("d4"), 0},
        {"the white king far below on the next file", "7k/8/8/8/3p4/8/8/2K5", kBlack, run("d4"), 0},
        {"a white officer three files away does not matter", "7k/8/8/8/3p4/8/8/K5R1", kBlack, run("d4"), 1},
    });
    const struct {
        const char* label;
        const char* fen;
        int expected;
    } promotions[] = {
        {"a2 blocked with nothing to take", "7k/8/8/8/8/8/p7/N6K", 0},
        {"a2 with a white piece on b1", "7k/8/8/8/8/8/p7/NN5K", 1},
        {"h2 takes only toward g1", "7k/8/8/8/8/8/p6p/N5NK", 1},
        {"free squares below", "7k/8/8/8/8/8/p2p4/7K", 2},
    };
    for (const auto& p : promotions) {
        SCOPED_TRACE(p.label);
        TestPosition tp(p.fen, kBlack);
        EXPECT_EQ(CountPromotableBlackPawns(tp->m_aSquares), p.expected);
    }
    // Quiet rook moves threaten Ra8 or Rb8 mate; none is listed twice.
    TestPosition tp("7k/8/6K1/8/8/8/8/R7", 3);
    TChessMove moves[64];
    const TChessboard before = *tp;
    const uint8_t n = tp->AppendQuietWhiteThreatMoves(Sq("a1"), 0, moves);
    EXPECT_GT(n, 0);
    for (int i = 0; i < n; ++i) EXPECT_NE(moves[i].m_nTo, Sq("a8")); // a check is not quiet
    EXPECT_EQ(tp->AppendQuietWhiteThreatMoves(Sq("a1"), n, moves), n);
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    // 1.Kf7 Kh7 2.Rh1#: a king move that forces a quick mate.
    EXPECT_TRUE(tp->HasWhiteKingMoveForcingQuickMate());
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
}

TEST(WhiteMobilityCounts, KingInCheckWatchedCapturesAndBlockedPawns) {
    // In check without a king move: 0, although the rook could interpose.
    TestPosition check("2k5/8/8/4R3/8/8/r7/r6K", kWhite);
    EXPECT_EQ(check->CountMobileWhitePieces(0, 0), 0);
    // Rook a1's only move takes the watched knight on a2, which cannot move and is guarded.
    TestPosition held("7k/8/8/8/1p6/1pp5/n7/RNb4K", 3);
    const uint8_t before = held->CountMobileWhitePieces(0, 0);
    Watch(held, {"a2"});
    EXPECT_EQ(held->CountMobileWhitePieces(0, 0), before - 1);
    // A pawn step right below a black pawn guarded by another black pawn does not count.
    TestPosition blocked("7k/8/3p4/4p3/8/4P3/8/7K", kWhite);
    TSquareList64 list;
    list.Clear();
    blocked->ListSafelyMobileWhitePieces(0, &list);
    EXPECT_FALSE(list.Contains(Sq("e3")));
    // Unguarded and attacked by the knight: the step counts.
    TestPosition free("7k/8/8/4p3/2N5/4P3/8/7K", kWhite);
    list.Clear();
    free->ListSafelyMobileWhitePieces(0, &list);
    EXPECT_TRUE(list.Contains(Sq("e3")));
    list.Clear();
    free->ListSafelyMobileWhiteOfficers(0, &list);
    EXPECT_FALSE(list.Contains(Sq("e3")));
    EXPECT_TRUE(list.Contains(Sq("c4")));
}

TEST(WhiteMobilityCounts, MinBlackMobilityIgnoresStalemates) {
    // Every quiet move keeps the black king shut in; the a5 pawn can still push.
    TestPosition pawn("7k/5K1p/7P/p7/8/8/8/1N6", kWhite);
    EXPECT_EQ(pawn->GetMinBlackMobilityAfterQuietWhiteMove(), 0);
    // Without it the shutting moves stalemate and do not count.
    TestPosition stalemate("7k/5K1p/7P/8/8/8/8/1N6", kWhite);
    EXPECT_EQ(stalemate->GetMinBlackMobilityAfterQuietWhiteMove(), 1);
}

} // namespace

namespace {

std::vector<std::string> MatingAll(TestPosition& tp) {
    TChessMove moves[kMaxMoves];
    const uint8_t n = tp->ListWhiteMovesMatingAllReplies(moves);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(MoveText(moves[i]));
    return out;
}

TEST(CandidateGeneratorTests, MovesMatingAllRepliesAndTheStepBack) {
    // Ra7 and Ra8 leave every reply mated; other rook moves let the king out.
    TestPosition tp("7k/8/6K1/8/8/8/8/R7", 3);
    const std::vector<std::string> moves = MatingAll(tp);
    EXPECT_NE(std::find(moves.begin(), moves.end(), "a1a8"), moves.end());
    EXPECT_NE(std::find(moves.begin(), moves.end(), "a1a7"), moves.end());
    EXPECT_EQ(std::find(moves.begin(), moves.end(), "g6f6"), moves.end());
    // The black king has just come from g8: its step back is harmless (no
    // repetition on the line), so Rb1-b7 and the like count without testing it.
    TestPosition back("7k/8/6K1/8/8/8/8/R7", 3);
    back.SetLastMove("g8", "h8");
    const std::vector<std::string> withBack = MatingAll(back);
    EXPECT_GE(withBack.size(), moves.size());
}

} // namespace

namespace {

TEST(CandidateGeneratorTests, WhiteKingTargetSquare) {
    // With the king on g6 and the rook on a7, Kg8 is met by Ra8 mate.
    const char* lone = "7k/R7/8/8/4K3/8/8/8";
    const char* knight = "7k/R7/6n1/8/4K3/8/8/8";
    TTrackedPieceRecord none{};
    none.m_nFirstSquare = -1;
    none.m_nSecondSquare = kNoSquare;
    TTrackedPieceRecord onG6 = none;
    onG6.m_nSecondSquare = Sq("g6");
    onG6.m_nPieceCode = BN;
    struct Case {
        const char* fen;
        const char* square;
        const TTrackedPieceRecord* record;
        bool expected;
    } cases[] = {
        {lone, "g6", &none, true},
        {lone, "g7", &none, false},   // next to the black king
        {lone, "a7", &none, false},   // White's own rook stands there
        {lone, "c3", &none, false},   // Kg8 escapes
        {knight, "g6", &onG6, true},  // the tracked piece's second square: taken
        {knight, "g6", &none, false}, // any other black knight keeps the king out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        TestPosition tp(c.fen, 3);
        const TChessboard before = *tp;
        TSquareList scratch{};
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(tp->EvaluateWhiteKingTargetSquare(int8_t(FileOf(s)), int8_t(RankOf(s)), *c.record, &scratch),
                  c.expected);
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof(TChessboard)), 0);
    }
    // The true verdict is a real loss for Black: every reply is mated at once.
    brute_force::Position p = brute_force::ParsePlacement("7k/R7/6K1/8/8/8/8/8");
    p.whiteToMove = false;
    brute_force::Solver solver;
    EXPECT_TRUE(solver.BlackLoses(p, 2));
}

} // namespace
