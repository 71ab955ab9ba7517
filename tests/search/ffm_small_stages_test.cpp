// The small stages of the FindForcedMate candidate lists and the mate-threat
// predicates they use. Every threat a predicate claims is checked against the
// independent brute-force solver on the position after the black pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/brute_force_oracle.h"
#include "board/chessboard.h"
#include "problem/move_notation.h"
#include "search/quicker_mate.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

// "e2e4 d1d8" for readable expectations.
std::string ListText(const TChessMove* list, int from, int count) {
    std::string text;
    for (int i = from; i < count; ++i) text += (text.empty() ? "" : " ") + MoveText(list[i]);
    return text;
}

// Moves given as "e2e4 d1d8q" written into a list, with the colour bit in
// byte 2 that the look-up must ignore.
int FillList(TChessMove* list, const std::string& moves) {
    int n = 0;
    for (size_t i = 0; i + 4 <= moves.size();) {
        const std::string m = moves.substr(i, moves.find(' ', i) == std::string::npos ? std::string::npos
                                                                                      : moves.find(' ', i) - i);
        uint8_t promotion = 0;
        if (m.size() == 5) promotion = m[4] == 'q' ? PK_QUEEN : m[4] == 'r' ? PK_ROOK : m[4] == 'b' ? PK_BISHOP : PK_KNIGHT;
        list[n++] = Mv(m.substr(0, 2).c_str(), m.substr(2, 2).c_str(), uint8_t(promotion | 0x40));
        i += m.size() + 1;
    }
    return n;
}

using TStage = uint8_t (TChessboard::*)(uint8_t, TChessMove*);

struct TStageCase {
    const char* label;
    TStage stage;
    const char* fen;
    int plies;          // odd: White to move
    const char* listed; // entries present before the call
    const char* added;  // what the stage appends, in order
    const char* lastMove = ""; // "f4g6": the move that led to the position
};

void RunStageCases(const std::vector<TStageCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        if (*c.lastMove) {
            const std::string m = c.lastMove;
            p.SetLastMove(m.substr(0, 2).c_str(), m.substr(2, 2).c_str());
        }
        TChessMove list[kMaxMoves];
        const int given = FillList(list, c.listed);
        const TChessboard before = *p;
        const uint8_t count = ((*p).*c.stage)(uint8_t(given), list);
        EXPECT_TRUE(SameBytes(before, *p));
        ASSERT_GE(count, given);
        EXPECT_EQ(ListText(list, given, count), c.added);
        // The entries present stay as they were.
        TChessMove again[kMaxMoves];
        FillList(again, c.listed);
        for (int i = 0; i < given; ++i) EXPECT_EQ(std::memcmp(&list[i], &again[i], 4), 0);
    }
}

// ---- Mate-threat predicates ----

using TPredicate = bool (TChessboard::*)();

struct TLadderStep {
    const char* name;
    TPredicate predicate;
    int bound;  // white moves
    bool exact; // a full search below it: the answer equals the solver's
};

const TLadderStep kLadder[] = {
    {"DoesWhiteThreatenMateInOne", &TChessboard::DoesWhiteThreatenMateInOne, 1, true},
    {"DoesWhiteThreatenMateByChecks", &TChessboard::DoesWhiteThreatenMateByChecks, 99, false},
    {"DoesWhiteThreatenMateInTwo", &TChessboard::DoesWhiteThreatenMateInTwo, 2, true},
    {"DoesWhiteThreatenMateInThreeByChecks", &TChessboard::DoesWhiteThreatenMateInThreeByChecks, 3, false},
    {"DoesWhiteThreatenMateInThree", &TChessboard::DoesWhiteThreatenMateInThree, 3, true},
    {"DoesWhiteThreatenMate", &TChessboard::DoesWhiteThreatenMate, 4, true},
    {"DoesWhiteThreatenMateInFive", &TChessboard::DoesWhiteThreatenMateInFive, 5, false},
};

// Black to move (even plies), not in check, no castling pieces at home.
struct TThreatCase {
    const char* fen;
    int plies;
};

const TThreatCase kThreatCases[] = {
    {"k7/8/1K6/8/8/8/8/7R", 2}, // one ply after the pass: only the mate in one
    {"k7/8/1K6/8/8/8/8/7R", 4},
    {"k7/8/2K5/8/8/8/8/7R", 2},
    {"k7/8/2K5/8/8/8/8/7R", 4},
    {"k7/8/2K5/8/8/8/8/7R", 6},
    {"k7/8/2K5/8/8/8/8/7R", 10},
    {"1k6/8/2K5/8/8/8/8/7R", 6},
    {"7k/8/5K2/8/8/8/8/1R6", 8},
    {"2k5/8/3K4/8/8/8/8/7R", 6},
    {"3k4/8/3K4/8/8/8/8/R7", 6},
    {"7k/5K2/8/8/8/8/8/6Q1", 4},
    {"5k2/8/5K2/8/8/8/8/6Q1", 6},
    {"r6k/6pp/8/8/8/8/5PPP/3R2K1", 4},
    {"6k1/5ppp/8/8/8/8/1B3PPP/3R2K1", 6},
    {"5rk1/5ppp/8/8/8/8/1B3PPP/3R2K1", 4},
    {"7k/8/6K1/8/8/8/2B5/4N3", 4},
    {"k7/p7/8/1N6/8/8/8/1K4Q1", 6},
    {"k7/8/8/K7/8/8/8/R7", 4},  // a mate in three after the pass, too deep here
    {"k7/8/8/K7/8/8/8/R7", 6},
    {"k7/3R4/8/8/K7/8/8/8", 8}, // a mate in four
    {"k7/3R4/8/8/K7/8/8/8", 12},
    {"k7/8/8/8/8/K7/1R6/8", 8}, // a mate in five
    {"k7/8/8/8/8/K7/1R6/8", 10},
};

TEST(FFMThreatPredicates, LadderAgreesWithBruteForceAfterPass) {
    brute_force::Solver solver;
    int yes[std::size(kLadder)] = {}, no[std::size(kLadder)] = {};
    for (const auto& c : kThreatCases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        TestPosition p(c.fen, c.plies);
        ASSERT_FALSE(p->IsWhiteToMove());
        ASSERT_EQ(p->m_nBlackChecker, kNoSquare);
        const brute_force::Position passed = brute_force::ParsePlacement(c.fen);
        const int movesAfterPass = c.plies / 2;
        for (size_t k = 0; k < std::size(kLadder); ++k) {
            const auto& step = kLadder[k];
            SCOPED_TRACE(step.name);
            const TChessboard before = *p;
            const bool claimed = ((*p).*step.predicate)();
            ++(claimed ? yes : no)[k];
            EXPECT_TRUE(SameBytes(before, *p));
            if (!step.exact && !claimed) continue;
            const bool mates = solver.WhiteMates(passed, std::min(step.bound, movesAfterPass));
            if (step.exact)
                EXPECT_EQ(claimed, mates);
            else
                EXPECT_TRUE(mates);
        }
    }
    // The table holds threats and non-threats for every step.
    for (size_t k = 0; k < std::size(kLadder); ++k) {
        EXPECT_GT(yes[k], 0) << kLadder[k].name;
        EXPECT_GT(no[k], 0) << kLadder[k].name;
    }
}

// A random placement with the side not to move out of check and no king on
// its castling square (the solver would grant castling there).
std::unique_ptr<TestPosition> RandomPosition(std::mt19937& rng, int men, int plies, std::string& fen) {
    const oracle::Board b = oracle::RandomBoard(rng, men);
    if (oracle::InCheck(b, !(plies & 1)) || b[4] == WK || b[60] == BK) return nullptr;
    fen = oracle::ToFen(b);
    try {
        return std::make_unique<TestPosition>(fen, plies);
    } catch (...) {
        return nullptr;
    }
}

TEST(FFMThreatPredicates, RandomPositionsAgreeWithBruteForce) {
    std::mt19937 rng(20261219);
    brute_force::Solver solver;
    int threats = 0;
    for (int round = 0; round < 700 && !HasFailure(); ++round) {
        const int plies = 2 + 2 * (round % 3); // up to three white moves after the pass
        std::string fen;
        auto p = RandomPosition(rng, 2 + round % 5, plies, fen);
        if (!p) continue;
        SCOPED_TRACE(fen + " plies " + std::to_string(plies));
        const bool inCheck = (*p)->m_nBlackChecker != kNoSquare;
        brute_force::Position passed = brute_force::ParsePlacement(fen);
        passed.unmoved = 0;
        for (const auto& step : kLadder) {
            SCOPED_TRACE(step.name);
            const TChessboard before = **p;
            const bool claimed = ((**p).*step.predicate)();
            EXPECT_TRUE(SameBytes(before, **p));
            if (inCheck) {
                EXPECT_FALSE(claimed);
                continue;
            }
            if (!step.exact && !claimed) continue;
            threats += claimed;
            const bool mates = solver.WhiteMates(passed, std::min(step.bound, plies / 2));
            if (step.exact)
                EXPECT_EQ(claimed, mates);
            else
                EXPECT_TRUE(mates);
        }
    }
    EXPECT_GT(threats, 50);
}

TEST(FFMThreatPredicates, ByChecksAndFiveFindTheirMates) {
    // Positions where the solver knows the mate: the deeper tests must find it.
    const struct {
        const char* fen;
        int plies;
        TPredicate predicate;
        bool expected;
    } cases[] = {
        // Qg7 mates after the pass: every predicate starts with the mate in one.
        {"7k/5K2/8/8/8/8/8/6Q1", 4, &TChessboard::DoesWhiteThreatenMateByChecks, true},
        {"7k/5K2/8/8/8/8/8/6Q1", 4, &TChessboard::DoesWhiteThreatenMateInThreeByChecks, true},
        {"7k/5K2/8/8/8/8/8/6Q1", 4, &TChessboard::DoesWhiteThreatenMateInFive, true},
        // A mate in two after the pass found within three plies.
        {"k7/8/2K5/8/8/8/8/7R", 4, &TChessboard::DoesWhiteThreatenMateInThreeByChecks, true},
        {"k7/8/2K5/8/8/8/8/7R", 4, &TChessboard::DoesWhiteThreatenMateInFive, true},
        {"k7/8/2K5/8/8/8/8/7R", 10, &TChessboard::DoesWhiteThreatenMateInFive, true},
        // A mate in five needs the nine plies that the search takes at most.
        {"k7/8/8/8/8/K7/1R6/8", 8, &TChessboard::DoesWhiteThreatenMateInFive, false},
        {"k7/8/8/8/8/K7/1R6/8", 10, &TChessboard::DoesWhiteThreatenMateInFive, true},
        {"k7/8/8/8/8/K7/1R6/8", 20, &TChessboard::DoesWhiteThreatenMateInFive, true},
        {"k7/8/8/8/8/K7/1R6/8", 20, &TChessboard::DoesWhiteThreatenMate, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        TestPosition p(c.fen, c.plies);
        EXPECT_EQ(((*p).*c.predicate)(), c.expected);
    }
}

TEST(FFMThreatPredicates, BlackInCheckAnswersFalseAndWritesNoSlot) {
    // The rook on h1 checks the king on h8; the queen would mate after a pass.
    TestPosition p("7k/8/6K1/8/8/8/8/Q6R", 6);
    p->SetUpFromSquares(true);
    ASSERT_NE(p->m_nBlackChecker, kNoSquare);
    TChessboard& slot = p.m_pContext->m_aBoardStack[6];
    std::memset(static_cast<void*>(&slot), 0xA5, sizeof(TChessboard));
    const TChessboard marker = slot;
    for (const auto& step : kLadder) {
        SCOPED_TRACE(step.name);
        EXPECT_FALSE(((*p).*step.predicate)());
        EXPECT_TRUE(SameBytes(marker, slot));
    }
}

TEST(FFMThreatPredicates, SingleDepthSearchesAtItsCapOnly) {
    // White to move: a mate in two (three plies) for Kc6 against Ka8.
    const char* fen = "k7/8/2K5/8/8/8/8/7R";
    for (int plies : {1, 3, 5, 9, 11}) {
        SCOPED_TRACE(plies);
        TestPosition p(fen, plies);
        const TChessboard before = *p;
        const uint64_t nodes = p.m_problem.m_nNodeCount.load();
        const bool found = FindMateSingleDepth<9>(*p);
        EXPECT_EQ(found, plies >= 3);
        EXPECT_TRUE(SameBytes(before, *p));
        EXPECT_EQ(p.m_problem.m_nNodeCount.load(), nodes);
        EXPECT_EQ(p.m_pContext->m_nDeepeningNesting, 0);
    }
}

TEST(FFMThreatPredicates, PieceReachesBlackKingZone) {
    const struct {
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        // Black king on e5 throughout.
        {"black knight two files, three ranks away", "8/8/8/4k3/8/8/2n5/4K3", "c2", true},
        {"black knight three files, three ranks away", "8/8/8/4k3/8/8/1n6/4K3", "b2", false},
        {"black knight four files away on the king's rank", "8/8/8/n3k3/8/8/8/4K3", "a5", false},
        {"white knight attacking the zone", "8/8/8/4k3/8/8/3N4/4K3", "d2", false},
        {"rook next file, four ranks, free", "8/8/8/4k3/8/8/8/3rK3", "d1", true},
        {"rook next file, four ranks, blocked", "8/8/8/4k3/8/8/3P4/3rK3", "d1", false},
        {"rook far on a rank next to the king", "8/8/8/4k3/R7/8/8/4K3", "a4", true},
        {"rook beside the zone on no line", "8/8/8/4k3/8/8/1r6/4K3", "b2", false},
        {"rook inside the zone", "8/8/8/3rk3/8/8/8/4K3", "d5", true},
        {"bishop on the king's file, two ranks", "8/8/8/4k3/8/4b3/8/4K3", "e3", true},
        {"bishop on the king's file, three ranks", "8/8/8/4k3/8/8/4b3/K7", "e2", false},
        {"bishop on the king's rank, two files", "8/8/8/2b1k3/8/8/8/4K3", "c5", true},
        {"queen three and three, diagonal free", "8/8/8/4k3/8/8/1q6/4K3", "b2", true},
        {"queen three and three, diagonal blocked", "8/8/8/4k3/8/2P5/1q6/4K3", "b2", false},
        {"bishop off the diagonal walks into the zone", "8/8/8/4k3/8/8/2B5/4K3", "c2", true},
        {"pawn", "8/8/8/4k3/3P4/8/8/4K3", "d4", false},
        {"empty square", "8/8/8/4k3/8/8/8/4K3", "d4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 3);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(p->DoesPieceReachBlackKingZone(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected);
    }
}

// ---- Stages ----

TEST(FFMSmallStages, PairedStagesNeedTwoPlies) {
    // Every paired stage finds a move here with three plies.
    const struct {
        TStage stage;
        const char* fen;
    } cases[] = {
        {&TChessboard::AppendWhiteQueenAndCheckerCaptures, "k7/8/8/3q4/1N6/8/8/K2R4"},
        {&TChessboard::AppendFirstWhiteQueenOrCheckerCapture, "k7/8/8/3q4/1N6/8/8/K2R4"},
        {&TChessboard::AppendWhiteMateInOneThreatMoves, "7k/5ppp/4n3/5P2/8/8/8/3R2K1"},
        {&TChessboard::AppendFirstWhiteMateInOneThreatMove, "7k/5ppp/4n3/5P2/8/8/8/3R2K1"},
        {&TChessboard::AppendWhitePawnMateThreatMoves, "7k/6pp/5P2/8/8/8/8/K7"},
        {&TChessboard::AppendFirstWhitePawnMateThreatMove, "7k/6pp/5P2/8/8/8/8/K7"},
        {&TChessboard::AppendWhiteBishopMateThreatMoves, "7k/7p/8/8/8/4B3/8/R5K1"},
        {&TChessboard::AppendFirstWhiteBishopMateThreatMove, "7k/7p/8/8/8/4B3/8/R5K1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TChessMove list[kMaxMoves];
        TestPosition one(c.fen, 1);
        EXPECT_EQ(((*one).*c.stage)(0, list), 0);
        TestPosition three(c.fen, 3);
        EXPECT_GT(((*three).*c.stage)(0, list), 0);
    }
}

TEST(FFMSmallStages, QueenAndCheckerCaptures) {
    using B = TChessboard;
    RunStageCases({
        // Rd1xd8 checks along the back rank and is dropped; the knight on c6
        // takes the queen quietly; the rook on e7 is no target.
        {"a capture that checks is dropped", &B::AppendWhiteQueenAndCheckerCaptures, "3q3k/4r3/2N5/8/8/8/8/K2R4", 3, "",
         "c6d8"},
        {"a listed capture is skipped", &B::AppendWhiteQueenAndCheckerCaptures, "3q3k/4r3/2N5/8/8/8/8/K2R4", 3, "c6d8",
         ""},
        {"every capture in square order", &B::AppendWhiteQueenAndCheckerCaptures, "k7/8/8/3q4/1N6/8/8/K2R4", 3, "",
         "d1d5 b4d5"},
        {"first only", &B::AppendFirstWhiteQueenOrCheckerCapture, "k7/8/8/3q4/1N6/8/8/K2R4", 3, "", "d1d5"},
        {"first only after a listed one", &B::AppendFirstWhiteQueenOrCheckerCapture, "k7/8/8/3q4/1N6/8/8/K2R4", 3,
         "d1d5", "b4d5"},
        // Promotions to queen and rook check along the back rank.
        {"promotions are told apart", &B::AppendWhiteQueenAndCheckerCaptures, "3q3k/2P5/8/8/8/8/R7/K7", 3, "",
         "c7d8b c7d8n"},
        {"a listed promotion is skipped", &B::AppendWhiteQueenAndCheckerCaptures, "3q3k/2P5/8/8/8/8/R7/K7", 3, "c7d8b",
         "c7d8n"},
        // The rook on a2 checks: the king takes it; the knight's capture of
        // the queen leaves the king in check and is refused.
        {"captures of the checker", &B::AppendWhiteQueenAndCheckerCaptures, "7k/8/8/8/8/3q4/rN6/K5R1", 3, "", "a1a2"},
        // Knight d3 and queen e2 both check: only the king's capture stands.
        {"double check: the queen only, by the king", &B::AppendWhiteQueenAndCheckerCaptures,
         "7k/8/8/8/8/R2n4/4q3/2N1K3", 3, "", "e1e2"},
    });
}

TEST(FFMSmallStages, MateInOneThreatCaptures) {
    using B = TChessboard;
    RunStageCases({
        // Taking the knight that guards d8 threatens Rd8 mate; f7 defends e6.
        {"a pawn may take on a defended square", &B::AppendWhiteMateInOneThreatMoves, "7k/5ppp/4n3/5P2/8/8/8/3R2K1", 3,
         "", "f5e6"},
        {"a knight may not", &B::AppendWhiteMateInOneThreatMoves, "7k/5ppp/4n3/2N5/8/8/8/3R2K1", 3, "", ""},
        {"listed", &B::AppendWhiteMateInOneThreatMoves, "7k/5ppp/4n3/5P2/8/8/8/3R2K1", 3, "f5e6", ""},
        {"first only", &B::AppendFirstWhiteMateInOneThreatMove, "7k/5ppp/4n3/5P2/8/8/8/3R2K1", 3, "", "f5e6"},
    });
}

TEST(FFMSmallStages, PawnThreatMoves) {
    using B = TChessboard;
    RunStageCases({
        // f7 threatens f8=Q (and f8=R) mate; the capture on g7 is no candidate.
        {"a push threatening promotion mate", &B::AppendWhitePawnMateThreatMoves, "7k/6pp/5P2/8/8/8/8/K7", 3, "",
         "f6f7"},
        {"listed", &B::AppendWhitePawnMateThreatMoves, "7k/6pp/5P2/8/8/8/8/K7", 3, "f6f7", ""},
        // Taking en passant opens the e-file for Re8 mate.
        {"en passant arrives on an empty square", &B::AppendWhitePawnMateThreatMoves, "7k/6pp/8/3pP3/8/8/8/K3R3", 3, "",
         "e5d6", "d7d5"},
        {"first only", &B::AppendFirstWhitePawnMateThreatMove, "7k/6pp/8/3pP3/8/8/8/K3R3", 3, "", "e5d6", "d7d5"},
    });
}

TEST(FFMSmallStages, BishopThreatMoves) {
    using B = TChessboard;
    RunStageCases({
        // Bh6 takes g7 from the king: Ra8 mates. The long diagonal checks.
        {"a bishop move threatening mate", &B::AppendWhiteBishopMateThreatMoves, "7k/7p/8/8/8/4B3/8/R5K1", 3, "",
         "e3h6"},
        {"not on a square Black attacks", &B::AppendWhiteBishopMateThreatMoves, "7k/7p/8/5n2/8/4B3/8/R5K1", 3, "", ""},
        // This stage does not look its moves up in the list.
        {"no list look-up", &B::AppendWhiteBishopMateThreatMoves, "7k/7p/8/8/8/4B3/8/R5K1", 3, "e3h6", "e3h6"},
        {"first only", &B::AppendFirstWhiteBishopMateThreatMove, "7k/7p/8/8/8/4B3/8/R5K1", 3, "", "e3h6"},
    });
}

TEST(FFMSmallStages, CapturesNearBlackKing) {
    using B = TChessboard;
    RunStageCases({
        {"a free queen three squares off on a diagonal", &B::AppendCapturesNearBlackKing, "8/8/8/4k3/8/8/1q6/1R5K", 3,
         "", "b1b2"},
        {"a bishop there is too far", &B::AppendCapturesNearBlackKing, "8/8/8/4k3/8/8/1b6/1R5K", 3, "", ""},
        {"a rook there does not reach the zone", &B::AppendCapturesNearBlackKing, "8/8/8/4k3/8/8/1r6/1R5K", 3, "", ""},
        {"a defended queen", &B::AppendCapturesNearBlackKing, "8/8/8/4k3/8/8/1q6/1R1n3K", 3, "", ""},
        {"listed", &B::AppendCapturesNearBlackKing, "8/8/8/4k3/8/8/1q6/1R5K", 3, "b1b2", ""},
        // The knight on g6 near the cornered king; with Rf1 taking it
        // threatens Rf8 mate.
        {"a knight that stood there", &B::AppendCapturesNearBlackKing, "7k/6p1/6np/8/8/3Q4/8/K4R2", 3, "", "d3g6"},
        {"a knight that just came: skipped with 3 plies", &B::AppendCapturesNearBlackKing, "7k/6p1/6np/8/8/3Q4/8/K4R2",
         3, "", "", "f4g6"},
        {"with 5 plies when the capture threatens", &B::AppendCapturesNearBlackKing, "7k/6p1/6np/8/8/3Q4/8/K4R2", 5, "",
         "d3g6", "f4g6"},
        {"with 5 plies, no threat", &B::AppendCapturesNearBlackKing, "7k/6p1/6np/8/8/3Q4/8/K7", 5, "", "", "f4g6"},
    });
}

TEST(FFMSmallStages, MovesAgainstLoneBlackQueen) {
    using B = TChessboard;
    RunStageCases({
        {"every move to the queen's square", &B::AppendMovesAgainstLoneBlackQueen, "k7/8/8/3q4/1N6/8/8/K2R4", 3, "",
         "b4d5 d1d5"},
        {"listed ones dropped", &B::AppendMovesAgainstLoneBlackQueen, "k7/8/8/3q4/1N6/8/8/K2R4", 3, "a1a2 d1d5",
         "b4d5"},
        {"two queens", &B::AppendMovesAgainstLoneBlackQueen, "k7/8/8/3q3q/1N6/8/8/K2R4", 3, "", ""},
        {"a queen and a rook", &B::AppendMovesAgainstLoneBlackQueen, "k6r/8/8/3q4/1N6/8/8/K2R4", 3, "", ""},
        {"no queen", &B::AppendMovesAgainstLoneBlackQueen, "k7/8/8/3n4/1N6/8/8/K2R4", 3, "", ""},
    });
}

bool Contains(const TChessMove* list, int from, int count, const char* move) {
    for (int i = from; i < count; ++i)
        if (MoveText(list[i]) == move) return true;
    return false;
}

TEST(FFMSmallStages, ThreatOrKingRestrictingMoves) {
    // The white king on f7 holds the black king on h8 without a flight.
    const struct {
        const char* label;
        const char* fen;
        const char* move;
        bool appended;
        int plies = 5;
        const char* lastMove = ""; // "d7d5": the move that led to the position
    } cases[] = {
        // Black's pawn moves are sound: a quiet rook move is no squeeze.
        {"Black keeps a sound move", "7k/5K1p/8/8/8/8/8/R7", "a1a2", false},
        // h6-h5 allows Ra8 mate: Black has no sound move left.
        {"Black has no sound move", "7k/5K1p/7p/8/8/8/8/R7", "a1a2", true},
        {"the mate itself", "7k/5K1p/7p/8/8/8/8/R7", "a1a8", true},
        // Re7 threatens Kb6 and Re8 mate and leaves Black Kb8 alone, after
        // which White has no mate in two: the one defence of a mate threat.
        {"one defence against a mate threat", "k7/8/8/1K6/4R3/8/8/8", "e4e7", true},
        // Re6 leaves a7, b7 and b8: no single defence, no squeeze.
        {"a quiet move with flights left", "k7/8/8/1K6/4R3/8/8/8", "e4e6", false},
        // The king steps away: g7 and g8 are free again.
        {"the king gives up the squeeze", "7k/5K1p/7p/8/8/8/8/R7", "f7e6", false},
        // With more plies a checking sacrifice next to the black king also
        // refutes a reply: two replies escape the quick mates, one escapes
        // the sacrifice too (none of these moves squeezes Black).
        {"one defence once the sacrifice counts", "8/R7/4R3/1P3Q2/8/6K1/r7/3k4", "f5e4", true, 9},
        {"one defence once the sacrifice counts, queens", "3Q4/4Q1p1/6k1/6nb/K7/8/8/8", "d8g8", true, 9},
        {"the sacrifice refutes the only quick defence", "2R1K3/4p3/1P6/8/pk6/3Bp1Q1/1P6/8", "g3g5", false, 9},
        // exd6 leaves the black king a7 alone while Black keeps Ka7 and g4:
        // one flight is allowed after winning an officer, and after winning
        // a pawn only when the capturing piece then stops a promotion, which
        // a pawn taking en passant (on the sixth rank) never does.
        {"one flight after winning a knight", "k7/2K5/3n4/4P1p1/8/8/8/B7", "e5d6", true},
        {"one flight after an en passant capture", "k7/2K5/8/3pP1p1/8/8/8/B7", "e5d6", false, 5, "d7d5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        if (*c.lastMove) {
            const std::string m = c.lastMove;
            p.SetLastMove(m.substr(0, 2).c_str(), m.substr(2, 2).c_str());
        }
        TChessMove list[kMaxMoves];
        const TChessboard before = *p;
        const uint8_t count = p->AppendWhiteThreatOrKingRestrictingMoves(0, list);
        EXPECT_TRUE(SameBytes(before, *p));
        EXPECT_EQ(Contains(list, 0, count, c.move), c.appended) << ListText(list, 0, count);
        // A listed move is not appended again.
        list[0] = Mv(std::string(c.move, 2).c_str(), c.move + 2);
        const uint8_t again = p->AppendWhiteThreatOrKingRestrictingMoves(1, list);
        EXPECT_FALSE(Contains(list, 1, again, c.move));
    }
    // Too few plies after the move for the squeeze.
    TestPosition shallow("7k/5K1p/7p/8/8/8/8/R7", 3);
    TChessMove list[kMaxMoves];
    EXPECT_FALSE(Contains(list, 0, shallow->AppendWhiteThreatOrKingRestrictingMoves(0, list), "a1a2"));
}

TEST(FFMStagePredicates, CanBlackCaptureMovedWhitePiece) {
    const struct {
        const char* label;
        const char* fen; // Black to move
        const char* from;
        const char* to;
        uint8_t captured;
        bool expected;
    } cases[] = {
        {"a rook on a square the pawn takes", "k7/8/8/8/3p4/4R3/8/K7", "e1", "e3", 0, true},
        {"a rook out of reach", "k7/8/8/8/3p4/8/4R3/K7", "e1", "e2", 0, false},
        {"a pawn move", "k7/8/8/8/3p4/4P3/8/K7", "e2", "e3", 0, false},
        {"a capture of a knight", "k7/8/8/8/3p4/4R3/8/K7", "e1", "e3", BN, false},
        {"a capture of a pawn away from the king", "k7/8/8/8/3p4/4R3/8/K7", "e1", "e3", BP, true},
        {"a capture of a pawn next to the king", "8/8/8/8/8/2k5/3R4/K7", "d1", "d2", BP, false},
        {"a quiet move next to the king", "8/8/8/8/8/2k5/3R4/K7", "d1", "d2", 0, true},
        {"much white material", "k7/8/8/8/3p4/4R3/8/KQRB4", "e1", "e3", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 4);
        p.SetLastMove(c.from, c.to, c.captured);
        const TChessboard before = *p;
        EXPECT_EQ(p->CanBlackCaptureMovedWhitePiece(), c.expected);
        EXPECT_TRUE(SameBytes(before, *p));
    }
}

TEST(FFMSmallStages, RandomPositionsKeepTheStageRules) {
    struct TPair {
        const char* name;
        TStage all;
        TStage first;
        bool threat;  // every move threatens mate in one after a black pass
        bool lookUp;  // listed moves are skipped
    };
    const TPair pairs[] = {
        {"queen or checker", &TChessboard::AppendWhiteQueenAndCheckerCaptures,
         &TChessboard::AppendFirstWhiteQueenOrCheckerCapture, false, true},
        {"mate-in-one captures", &TChessboard::AppendWhiteMateInOneThreatMoves,
         &TChessboard::AppendFirstWhiteMateInOneThreatMove, true, true},
        {"pawn", &TChessboard::AppendWhitePawnMateThreatMoves, &TChessboard::AppendFirstWhitePawnMateThreatMove, true,
         true},
        {"bishop", &TChessboard::AppendWhiteBishopMateThreatMoves, &TChessboard::AppendFirstWhiteBishopMateThreatMove,
         true, false},
        {"threat or restriction", &TChessboard::AppendWhiteThreatOrKingRestrictingMoves, nullptr, false, true},
    };
    std::mt19937 rng(20261220);
    brute_force::Solver solver;
    int appended = 0;
    for (int round = 0; round < 400 && !HasFailure(); ++round) {
        const int plies = round % 2 ? 3 : 5;
        std::string fen;
        auto p = RandomPosition(rng, 3 + round % 6, plies, fen);
        if (!p) continue;
        SCOPED_TRACE(fen + " plies " + std::to_string(plies));
        TChessboard& b = **p;
        brute_force::Position start = brute_force::ParsePlacement(fen);
        start.unmoved = 0;
        const std::vector<brute_force::Move> legal = brute_force::LegalMoves(start);
        for (const auto& pair : pairs) {
            SCOPED_TRACE(pair.name);
            // One entry present before the call: a legal move when there is one.
            TChessMove list[kMaxMoves];
            const uint8_t given = legal.empty() ? 0 : 1;
            if (given) list[0] = TChessMove{legal[0].from, legal[0].to, legal[0].promotion, 0};
            const TChessboard before = b;
            const uint8_t count = (b.*pair.all)(given, list);
            EXPECT_TRUE(SameBytes(before, b));
            for (uint8_t i = given; i < count; ++i) {
                ++appended;
                const TChessMove m = list[i];
                SCOPED_TRACE(MoveText(m));
                if (pair.lookUp && given) {
                    EXPECT_FALSE(IsSameMove(m, list[0]));
                }
                const brute_force::Move bm{m.m_nFrom, m.m_nTo, m.PromotionKind()};
                bool isLegal = false;
                for (const auto& l : legal)
                    isLegal = isLegal || (l.from == bm.from && l.to == bm.to && l.promotion == bm.promotion);
                ASSERT_TRUE(isLegal);
                if (pair.threat) {
                    brute_force::Position after = brute_force::MakeMove(start, bm);
                    EXPECT_FALSE(brute_force::InCheck(after, false));
                    after.whiteToMove = true;
                    EXPECT_TRUE(solver.WhiteMates(after, 1));
                }
            }
            if (!pair.first) continue;
            TChessMove firstList[kMaxMoves];
            if (given) firstList[0] = list[0];
            const uint8_t firstCount = (b.*pair.first)(given, firstList);
            EXPECT_TRUE(SameBytes(before, b));
            ASSERT_EQ(firstCount, count > given ? given + 1 : given);
            if (firstCount > given) {
                EXPECT_TRUE(IsSameMove(firstList[given], list[given]));
            }
        }
    }
    EXPECT_GT(appended, 30);
}

} // namespace
