// The per-move analysis of a White candidate: its result codes (unplayable,
// mate, stalemate, refutation, repetition, cut-off), mates checked against
// the brute-force solver, the stack guard and stop requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "search/move_analysis.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/precalc_generation.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::MoveText;
using testing_support::SearchRoot;
using testing_support::Sq;

namespace {

// A root of `plies` plies whose root kind asks for no cut-off test.
struct AnalysisRoot : SearchRoot {
    AnalysisRoot(const std::string& fen, int plies) : SearchRoot(fen, plies) { m_board.m_nRootKind = 2; }
};

uint16_t Analyse(TChessboard& b, const TChessMove& move, TWhiteMoveAnalysis& rec, bool quick) {
    rec.Prepare(move);
    return b.AnalyseRootCandidateMove(rec, quick, false);
}

bool IsBruteForceKey(const std::string& fen, const TChessMove& move, int moves) {
    static std::map<std::pair<std::string, int>, std::vector<std::string>> cache;
    auto it = cache.find({fen, moves});
    if (it == cache.end()) it = cache.emplace(std::make_pair(fen, moves), brute_force::FindKeys(fen, moves)).first;
    return std::find(it->second.begin(), it->second.end(), MoveText(move)) != it->second.end();
}

} // namespace

TEST(MoveAnswerAnalysis, UnplayableMovesReturnTheCodeAndLeaveOutputsClear) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4r3/4K3", "e1", "e1"}, // a pass in check
        {"4k3/8/8/8/8/8/8/r3K3", "e1", "f1"},  // the king stays in check
        {"4k3/4r3/8/8/8/8/4B3/4K3", "e2", "d3"}, // a pinned bishop leaves the line
    };
    for (const Case& c : cases) {
        AnalysisRoot root(c.fen, 7);
        TWhiteMoveAnalysis rec;
        EXPECT_EQ(Analyse(*root, Mv(c.from, c.to), rec, false), MA_UNPLAYABLE) << c.fen;
        EXPECT_NE(rec.m_pChild, nullptr);
        EXPECT_EQ(rec.m_nReplies, 0);
        EXPECT_EQ(rec.m_bGivesCheck, 0);
    }
}

TEST(MoveAnswerAnalysis, MateAndStalemateAreToldApart) {
    // Ra8 mates on the back rank; Qb6 stalemates the cornered king.
    {
        const char* fen = "6k1/5ppp/8/8/8/8/5PPP/R5K1";
        AnalysisRoot root(fen, 7);
        TWhiteMoveAnalysis rec;
        EXPECT_EQ(Analyse(*root, Mv("a1", "a8"), rec, false), 0);
        EXPECT_EQ(rec.m_bMates, 1);
        EXPECT_EQ(rec.m_bGivesCheck, 1);
        EXPECT_EQ(rec.m_bIndirectCheck, 0);
        EXPECT_TRUE(IsBruteForceKey(fen, Mv("a1", "a8"), 1));
    }
    {
        const char* fen = "k7/8/2K5/8/8/8/8/1Q6";
        AnalysisRoot root(fen, 7);
        TWhiteMoveAnalysis rec;
        EXPECT_EQ(Analyse(*root, Mv("b1", "b6"), rec, false), 0);
        EXPECT_EQ(rec.m_bMates, 0);
        EXPECT_EQ(rec.m_nReplies, 0);
        EXPECT_FALSE(IsBruteForceKey(fen, Mv("b1", "b6"), 1));
    }
}

// Every move the analysis reports as leaving no surviving reply must be a
// real key: a mate in one when it mates, else a mate within the look-ahead
// (one ply after a quick look, three after its rerun) plus the move itself.
TEST(MoveAnswerAnalysis, NoSurvivorMeansARealMate) {
    const char* fens[] = {
        "6k1/5ppp/8/8/8/8/5PPP/R3R1K1", // back rank, two rooks
        "7k/8/5K2/8/8/8/8/6R1",         // king and rook against the bare king
        "6nk/6pp/8/6N1/8/8/8/6K1",      // smothered mate
        "k7/8/1K6/8/8/8/8/2R5",         // the corner
    };
    int proofs = 0;
    for (const char* fen : fens) {
        for (bool quick : {true, false}) {
            AnalysisRoot root(fen, 7);
            TChessMove moves[kMaxMoves];
            const uint8_t n = root->GenerateAllLegalWhiteMoves(moves);
            for (uint8_t i = 0; i < n; ++i) {
                TWhiteMoveAnalysis rec;
                const uint16_t result = Analyse(*root, moves[i], rec, quick);
                if (result != 0) continue;
                if (rec.m_bMates) {
                    EXPECT_TRUE(IsBruteForceKey(fen, moves[i], 1)) << fen << " " << MoveText(moves[i]);
                } else if (rec.m_nReplies > 0) {
                    ++proofs;
                    EXPECT_TRUE(IsBruteForceKey(fen, moves[i], 3)) << fen << " " << MoveText(moves[i]);
                }
            }
        }
    }
    EXPECT_GT(proofs, 0);
}

TEST(MoveAnswerAnalysis, QuietMoveCountsEverySurvivingReply) {
    // Far from any mate: every legal black reply survives and is sorted.
    const char* fen = "7k/6pp/8/8/8/8/8/K6R";
    AnalysisRoot root(fen, 7);
    TWhiteMoveAnalysis rec;
    const uint16_t result = Analyse(*root, Mv("a1", "b1"), rec, true);
    const auto start = brute_force::ParsePlacement(fen);
    const auto after = brute_force::MakeMove(start, brute_force::Move{0, 1, 0});
    const auto replies = brute_force::LegalMoves(after);
    EXPECT_EQ(result, replies.size());
    EXPECT_EQ(rec.m_nReplies, replies.size());
    EXPECT_EQ(rec.m_nPawnReplies, 4);           // g6, g5, h6, h5
    EXPECT_EQ(rec.m_nKingReplies, 1);           // Kg8
    EXPECT_EQ(rec.m_nKingToEdgeReplies, 0);     // from the corner
    EXPECT_EQ(rec.m_bGivesCheck, 0);
}

TEST(MoveAnswerAnalysis, CaptureOfTheLastMatingPieceRefutes) {
    // Rh7+ hangs White's last piece: Kxh7 leaves White unable to mate.
    AnalysisRoot root("7k/8/8/8/8/8/8/K6R", 7);
    TWhiteMoveAnalysis rec;
    const uint16_t result = Analyse(*root, Mv("h1", "h7"), rec, true);
    EXPECT_GE(result, MA_REFUTED);
    EXPECT_LT(result, MA_REPETITION);
    EXPECT_EQ(rec.m_bRefuted, 1);
    EXPECT_EQ(rec.m_bAllRepliesAllowPromotion, 0);
}

namespace {

// The line Rb2 Kg8 Rb1 Kh8 from the root, each position on its stack slot.
struct RepetitionLine : AnalysisRoot {
    TChessboard* m_aLine[5];
    explicit RepetitionLine(int searchPlies, uint8_t rootKind = 2) : AnalysisRoot("7k/8/8/8/8/8/8/KR6", 9) {
        m_problem.m_shSearchPlies = uint16_t(searchPlies);
        m_aLine[0] = &m_board;
        const TChessMove moves[] = {Mv("b1", "b2"), Mv("h8", "g8"), Mv("b2", "b1"), Mv("g8", "h8")};
        for (int i = 0; i < 4; ++i) {
            m_aLine[i + 1] = Play(*m_aLine[i], moves[i]);
            if (!m_aLine[i + 1]) throw std::runtime_error("line move refused");
            m_aLine[i + 1]->m_nRootKind = rootKind;
        }
    }
};

} // namespace

TEST(MoveAnswerAnalysis, MoveRepetitionCountsOnlyInsideTheSearch) {
    struct Case {
        int searchPlies;
        uint8_t rootKind;
        bool problemWideTest;
        bool repeats;
    };
    // After the line, Rb2 repeats the position after the first Rb2, which had
    // 8 plies left: inside a 9-ply search, outside a 7-ply one. Below root
    // kind 2 only the problem-wide repetition flag asks for the test.
    const Case cases[] = {
        {9, 2, false, true},
        {7, 2, false, false},
        {9, 0, true, true},
        {9, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.searchPlies << " plies, root kind " << int(c.rootKind)
                                        << (c.problemWideTest ? ", problem-wide test" : ""));
        RepetitionLine line(c.searchPlies, c.rootKind);
        line.m_problem.m_bTestRepetitions.store(c.problemWideTest ? 1 : 0);
        TWhiteMoveAnalysis rec;
        const uint16_t result = Analyse(*line.m_aLine[4], Mv("b1", "b2"), rec, true);
        EXPECT_EQ(result == MA_REPETITION, c.repeats);
        EXPECT_EQ(rec.m_bRepetition, c.repeats ? 1 : 0);
    }
}

TEST(MoveAnswerAnalysis, ReplyRepeatingAPositionIsCutOff) {
    // At the node after Rb2 Kg8, Rb1 lets Kh8 repeat the root.
    RepetitionLine line(9);
    TWhiteMoveAnalysis rec;
    const uint16_t result = Analyse(*line.m_aLine[2], Mv("b2", "b1"), rec, true);
    EXPECT_GE(result, MA_CUT_OFF);
    EXPECT_LT(result, MA_REFUTED);
    EXPECT_EQ(rec.m_bCutOff, 1);
    EXPECT_EQ(rec.m_shCutOffCount, 1);
    EXPECT_EQ(rec.m_bCheckReply, 1);
}

TEST(MoveAnswerAnalysis, TwoSurvivorsOfAQuickLookGiveTheFullRunsRecord) {
    // After Ra1 both Kg8 and Kh7 escape a mate in one: the quick look reruns
    // the analysis without it, so result and record are the full run's, the
    // inputs the caller set kept.
    AnalysisRoot root("7k/8/5K2/8/8/8/8/6R1", 7);
    TWhiteMoveAnalysis quick, full;
    quick.Prepare(Mv("g1", "a1"), Sq("a7"));
    full.Prepare(Mv("g1", "a1"), Sq("a7"));
    const uint16_t a = root->AnalyseRootCandidateMove(quick, true, false);
    const uint16_t b = root->AnalyseRootCandidateMove(full, false, false);
    EXPECT_EQ(full.m_nReplies, 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::memcmp(&quick, &full, sizeof(TWhiteMoveAnalysis)), 0);
    EXPECT_EQ(quick.m_nPromotingPawnSquare, Sq("a7"));
}

// A stop aimed at the thread changes no verdict: every reply still gets its
// tests, and a reply counted as answered is mated for real.
TEST(MoveAnswerAnalysis, StopRequestLeavesTheVerdicts) {
    const char* const fen = "7k/8/5K2/8/8/8/8/6R1";
    const struct {
        int plies;
        const char* from;
        const char* to;
        bool proved;
    } cases[] = {
        {3, "f6", "f7", true},  // Kh7, Rh1 mate
        {5, "g1", "g6", true},  // Kh7, Kf7 Kh8, Rh6 mate
        {7, "g1", "g2", false}, // Kh7 survives the look-ahead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + c.to);
        AnalysisRoot root(fen, c.plies);
        TWhiteMoveAnalysis plain, stopped;
        const uint16_t expected = Analyse(*root, Mv(c.from, c.to), plain, false);
        root.m_pContext->m_bSelfStopRequested = 1;
        const uint16_t result = Analyse(*root, Mv(c.from, c.to), stopped, false);
        EXPECT_EQ(result, expected);
        EXPECT_EQ(std::memcmp(&plain, &stopped, sizeof plain), 0);
        EXPECT_EQ(stopped.m_nReplies, 1);
        EXPECT_EQ(result == 0, c.proved);
        if (c.proved) {
            EXPECT_TRUE(IsBruteForceKey(fen, Mv(c.from, c.to), (c.plies + 1) / 2));
        }
    }
}

TEST(MoveAnswerAnalysis, OnePlyLeftCountsTheLegalReplies) {
    // No room for a look-ahead below the child: the replies are counted.
    AnalysisRoot root("7k/6pp/8/8/8/8/8/K6R", 1);
    TWhiteMoveAnalysis rec;
    const uint16_t result = Analyse(*root, Mv("a1", "b1"), rec, false);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(rec.m_nReplies, 5);
}

TEST(MoveAnswerAnalysis, SafePromotionOfASeventhRankPawn) {
    struct Case {
        const char* fen;
        const char* pawn;
        bool safe;
    };
    const Case cases[] = {
        {"4k3/P7/8/8/8/8/8/4K3", "a7", true},   // free push
        {"r3k3/P7/8/8/8/8/8/4K3", "a7", false},  // a8 blocked, nothing to take
        {"1r2k3/P7/8/8/8/8/8/4K3", "a7", true},  // or the pawn takes the rook
        {"4k3/1P6/8/8/8/8/8/1r2K3", "b7", false}, // the rook sees b8 once the pawn is lifted
        {"4k3/3P4/8/8/8/8/8/3R1K2", "d7", true},  // the rook behind the pawn guards d8
        {"8/r1P4K/8/8/8/8/8/4k3", "c7", false},  // pinned along the rank
        {"1b2k3/P7/8/8/8/8/7K/8", "a7", true},   // in check: the pawn takes the checker
        {"1br1k3/P7/8/8/8/8/7K/8", "a7", false}, // in check: the checker's square is defended
        // The queen takes on c8 and pins d7, which cannot back b7xc8.
        {"2r1q2k/1P1P4/8/8/K7/8/8/8", "b7", false},
    };
    for (const Case& c : cases) {
        AnalysisRoot root(c.fen, 7);
        EXPECT_EQ(root->CanWhitePawnOnSquarePromoteSafely(Sq(c.pawn)), c.safe) << c.fen;
    }
}

TEST(MoveAnswerAnalysis, LookAheadDepthFollowsTheRules) {
    struct Case {
        const char* fen;
        int plies;
        const char* from;
        const char* to;
        bool quick;
        int lookAhead;
        bool narrowLevels = false;
    };
    const Case cases[] = {
        {"8/7k/P7/8/8/8/8/2K5", 7, "a6", "a7", true, 3},   // quick look after a safe push to the 7th
        {"8/7k/P7/8/8/8/8/2K5", 7, "c1", "d1", true, 1},   // quick look otherwise
        {"k7/8/2K5/8/8/8/8/1Q6", 21, "b1", "b6", false, 9}, // long root, at most ten replies: the deep code
        {"7k/8/8/3q4/8/8/8/K6R", 21, "h1", "h2", false, 3}, // more replies than ten
        {"k7/8/2K5/8/8/8/8/1Q6", 21, "b1", "b6", false, 3, true}, // narrow levels cap the deep code
    };
    for (const Case& c : cases) {
        AnalysisRoot root(c.fen, c.plies);
        root.m_problem.m_bNarrowLevels = c.narrowLevels ? 1 : 0;
        TWhiteMoveAnalysis rec;
        Analyse(*root, Mv(c.from, c.to), rec, c.quick);
        EXPECT_EQ(root.m_pContext->m_shLookAhead, c.lookAhead) << c.fen << " " << c.from << c.to;
    }
}

// ---- Registers and the sweeping rook ----

namespace {

// After Rd1-d7 Black's only reply Ka8-b8 leaves a mate in three, beyond the
// look-ahead of a mate in two.
constexpr const char* kRookLongMate = "k7/8/2K5/8/8/8/8/3R4";
constexpr const char* kRookLongMateReply = "1k6/3R4/2K5/8/8/8/8/8";

void ExpectReplyMatesInThreeOnly() {
    brute_force::Solver solver;
    const auto reply = brute_force::ParsePlacement(kRookLongMateReply);
    EXPECT_TRUE(solver.WhiteMates(reply, 3));
    EXPECT_FALSE(solver.WhiteMates(reply, 2));
}

} // namespace

// The mate search of a reached position takes a mate in three that the
// temporary register knows for the reply position as an answer. Otherwise
// the reply survives the look-ahead; below the root it is marked as a
// longer mate the register knows.
TEST(MoveAnswerAnalysis, RegisterMatesOfTheReplyPosition) {
    ExpectReplyMatesInThreeOnly();
    const struct {
        uint16_t rootPlies;
        uint8_t reached;
        uint16_t survivors;
        uint8_t marked;
    } cases[] = {
        {11, 0, 1, 0}, // at the root nothing is marked
        {11, 1, 0, 1},
        {13, 0, 1, 1},
        {13, 1, 0, 1},
    };
    for (const auto& c : cases) {
        AnalysisRoot root(kRookLongMate, 11);
        root->m_shPliesAtRoot = c.rootPlies;
        root.m_problem.m_bReachedPositionSearch = c.reached;
        testing_support::TestPosition stored(kRookLongMateReply, 9);
        root.m_problem.m_tempRegister.Insert(5, *stored, true);
        TWhiteMoveAnalysis rec;
        EXPECT_EQ(Analyse(*root, Mv("d1", "d7"), rec, false), c.survivors) << c.rootPlies << " " << int(c.reached);
        EXPECT_EQ(rec.m_bRegisterMate, c.marked) << c.rootPlies << " " << int(c.reached);
        EXPECT_EQ(rec.m_nReplies, 1);
    }
}

// A mated reply counts for the sweeping rook when the rook stands on its
// square of the first rank off the black king's lines and its target square
// is free of the first rank and empty.
TEST(MoveAnswerAnalysis, MatedRepliesCountForTheSweepingRook) {
    // Rd1-d2 leaves Black Ka8-b8 alone, mated by Rd8 or Rh8.
    const char* fen = "k7/8/1K6/8/8/8/8/3R3R";
    ASSERT_TRUE(IsBruteForceKey(fen, Mv("d1", "d2"), 2));
    const struct {
        const char* rook;
        const char* target;
        bool heuristic;
        uint8_t counted;
    } cases[] = {
        {"h1", "h5", true, 1},
        {"h1", "h5", false, 0}, // no sweeping-rook heuristic
        {"h1", "b6", true, 0},  // target occupied
        {"h1", "e1", true, 0},  // target on the first rank
        {"d1", "h5", true, 0},  // no rook on its square any more
        {nullptr, nullptr, true, 0},
    };
    for (const auto& c : cases) {
        AnalysisRoot root(fen, 7);
        if (c.heuristic) root->m_nSpecialHeuristics = TSpecialHeuristics(SH_SWEEPINGWHITEROOK);
        root.m_pContext->m_sweepingRookSquares[0] = c.rook ? Sq(c.rook) : 255;
        root.m_pContext->m_sweepingRookSquares[1] = c.target ? Sq(c.target) : 255;
        TWhiteMoveAnalysis rec;
        EXPECT_EQ(Analyse(*root, Mv("d1", "d2"), rec, false), 0);
        EXPECT_EQ(rec.m_nSweepingRookMates, c.counted) << (c.rook ? c.rook : "-") << " " << (c.target ? c.target : "-");
    }
}

// Precalculated data answer a reply, except while the Black-defence analysis
// records its search costs: the reply goes to the look-ahead then.
TEST(MoveAnswerAnalysis, DefenceAnalysisDoesNotAskThePrecalculatedData) {
    testing_support::TPrecalcDataScope scope;
    ASSERT_EQ(testing_support::GenerateTypeFromSeed("7k/8/8/8/8/8/8/KR6", "R", 4), 1);
    g_globalRegisterSet.ReleaseRegisters(false);
    g_globalRegisterSet.m_nMemoryBudget = 1 << 24;
    // Held in memory: the node gate would not load data this close to the end.
    testing_support::TestPosition seed("7k/8/8/8/8/8/8/KR6");
    TGlobalRegisterHolder held(GetGlobalRegister(&*seed));
    ASSERT_NE(held.Get(), nullptr);
    ExpectReplyMatesInThreeOnly();
    for (uint8_t defence : {uint8_t(0), uint8_t(1)}) {
        AnalysisRoot root(kRookLongMate, 11);
        root->m_shPliesAtRoot = 11;
        root->m_shSearchFlags |= SF_PRECALCULATED_DATA;
        root.m_problem.m_bDefenceAnalysis = defence;
        TWhiteMoveAnalysis rec;
        EXPECT_EQ(Analyse(*root, Mv("d1", "d7"), rec, false), defence ? 1 : 0) << int(defence);
        EXPECT_EQ(rec.m_bRegisterMate, 0);
    }
}

// A watched figure's reply counts as an escape when White cannot take it on
// its arrival square; with the "may step" option a step next to its start
// square is allowed. The rook on a8 (hemmed in by its own knight) has Rb8
// (one step) and Rc8 (two steps); the queen on a6 covers c8.
TEST(MoveAnswerAnalysis, WatchedFigureEscapesHonourTheMayStepOption) {
    const struct {
        const char* fen;
        bool watched;
        uint8_t mayStep;
        uint8_t escapes;
    } cases[] = {
        {"r2n4/p7/8/7k/8/8/8/K3Q3", true, 0, 2},
        {"r2n4/p7/8/7k/8/8/8/K3Q3", true, 1, 1},
        {"r2n4/p7/Q7/7k/8/8/8/K7", true, 0, 1},
        {"r2n4/p7/Q7/7k/8/8/8/K7", true, 1, 0},
        {"r2n4/p7/8/7k/8/8/8/K3Q3", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " may step " + std::to_string(c.mayStep));
        AnalysisRoot root(c.fen, 7);
        TSearchContext& ctx = *root.m_pContext;
        if (c.watched) {
            root->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
            std::fill(std::begin(root->m_aWatchedFigures), std::end(root->m_aWatchedFigures), uint8_t(255));
            root->m_aWatchedFigures[0] = Sq("a8");
            ctx.m_nWatchedFigureCount = 1;
            ctx.m_aWatchedFigureSquares[0] = Sq("a8");
        }
        ctx.m_bFollowWatchedFigures = c.mayStep;
        TWhiteMoveAnalysis rec;
        const uint16_t result = Analyse(*root, Mv("a1", "b1"), rec, false);
        EXPECT_GT(result, 0);
        EXPECT_LT(result, MA_CUT_OFF);
        EXPECT_EQ(rec.m_nWatchedFigureEscapes, c.escapes);
    }
}

TEST(MoveAnswerAnalysis, OnlySurvivorsCaptureAndRecordedPositions) {
    // Rg7 leaves Black only Kxg7, which wins the rook off the rim.
    {
        AnalysisRoot root("7k/8/8/8/8/8/Q7/K5R1", 7);
        TWhiteMoveAnalysis rec;
        EXPECT_EQ(Analyse(*root, Mv("g1", "g7"), rec, true), 1);
        EXPECT_EQ(rec.m_nReplies, 1);
        EXPECT_EQ(rec.m_bMaterialLoss, 1);
    }

    // Two plies below the root, Rg2 leaves only Kh7: the position after it
    // counts as known once the root-move filter has recorded it.
    for (const bool recorded : {false, true}) {
        AnalysisRoot root("6k1/8/8/8/8/8/8/KR6", 9);
        TChessboard* after = root.Play(*root, Mv("b1", "b2"));
        ASSERT_NE(after, nullptr);
        after = root.Play(*after, Mv("g8", "h8"));
        ASSERT_NE(after, nullptr);
        after->m_nRootKind = 2;
        TChessboard known = *after;
        known.m_aSquares[Sq("b2")] = 0;
        known.m_aSquares[Sq("g2")] = WR;
        known.m_aSquares[Sq("h8")] = 0;
        known.m_aSquares[Sq("h7")] = BK;
        TSquareBytes squares;
        std::copy(known.m_aSquares, known.m_aSquares + 64, squares.begin());
        if (recorded) root.m_problem.m_filteredReplyPositions.insert(squares);
        // A recorded position nowhere near this line changes nothing.
        squares[Sq("a2")] = WP;
        root.m_problem.m_filteredReplyPositions.insert(squares);
        TWhiteMoveAnalysis rec;
        EXPECT_EQ(Analyse(*after, Mv("b2", "g2"), rec, true), recorded ? MA_KNOWN_POSITION : 1);
        EXPECT_EQ(rec.m_nReplies, 1);
        EXPECT_TRUE(IsSameMove(rec.m_survivingReply, Mv("h8", "h7")));
    }
}

// A watched figure is a target when the start square its entry registers is
// on the target list; its current square is what the caller asks about.
TEST(MoveAnswerAnalysis, WatchedFigureTargetsFollowTheStartSquares) {
    const struct {
        const char* square;
        const char* target; // nullptr: empty target list
        bool targeted;
    } cases[] = {
        {"c6", "a8", true},     // the figure that started on a8 now stands on c6
        {"c6", "b8", false},    // its start square is not on the list
        {"c6", nullptr, false}, // no targets at all
        {"d5", "a8", false},    // no watched figure stands on d5
        {"e4", "d7", true},     // the second entry, with its own start square
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.square) + " target " + (c.target ? c.target : "none"));
        AnalysisRoot root("r2n4/p7/8/7k/8/8/8/K3Q3", 7);
        TSearchContext& ctx = *root.m_pContext;
        std::fill(std::begin(root->m_aWatchedFigures), std::end(root->m_aWatchedFigures), uint8_t(255));
        root->m_aWatchedFigures[0] = Sq("c6");
        root->m_aWatchedFigures[1] = Sq("e4");
        ctx.m_nWatchedFigureCount = 2;
        ctx.m_aWatchedFigureSquares[0] = Sq("a8");
        ctx.m_aWatchedFigureSquares[1] = Sq("d7");
        ctx.m_nTargetFigureCount = c.target ? 1 : 0;
        ctx.m_aTargetFigures[0] = c.target ? Sq(c.target) : uint8_t(255);
        EXPECT_EQ(root->IsWatchedFigureTargeted(Sq(c.square)), c.targeted);
    }
}

// The candidate's own verdict is asked for a pass as well: a pass that
// leaves the queen to the rook loses material.
TEST(MoveAnswerAnalysis, APassThatLeavesAPieceEnPriseLosesMaterial) {
    const struct {
        const char* fen;
        bool loss;
    } cases[] = {
        {"k7/8/8/8/8/8/8/K2Q3r", true},
        {"k7/8/8/8/8/8/8/K2Q4", false},
    };
    for (const auto& c : cases) {
        AnalysisRoot root(c.fen, 7);
        TWhiteMoveAnalysis rec;
        const uint16_t result = Analyse(*root, Mv("a1", "a1"), rec, true);
        EXPECT_NE(result, MA_UNPLAYABLE) << c.fen;
        EXPECT_EQ(rec.m_bMaterialLoss, c.loss ? 1 : 0) << c.fen;
    }
}

// In one-colour play Black may pass; the pass leaves his king where it
// stands, so it counts with the king's replies (and as one to the edge when
// the king stands on the rim off a corner).
TEST(MoveAnswerAnalysis, ABlackPassCountsAsAKingReply) {
    AnalysisRoot root("8/8/8/7k/8/8/8/K5R1", 7);
    root->m_nMoveRestriction = 1;
    TWhiteMoveAnalysis rec;
    const uint16_t result = Analyse(*root, Mv("a1", "b1"), rec, false);
    ASSERT_GT(result, 0);
    ASSERT_LT(result, MA_CUT_OFF);
    // Only the king moves: every survivor, the pass included, is a king reply.
    EXPECT_EQ(rec.m_nKingReplies, result);
    EXPECT_TRUE(IsSameMove(rec.m_survivingReply, Mv("h5", "h5")));
}

// Every surviving reply lowers the smallest control score; only the replies
// that take the moved piece lower the capture minimum as well.
TEST(MoveAnswerAnalysis, ControlMinimaFollowTheSurvivors) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        bool captureSurvives;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K5R1", "g1", "g2", false}, // the rook stays out of reach
        {"7k/8/8/8/8/8/Q7/K5R1", "g1", "g7", true}, // Kxg7 takes the rook
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + c.to);
        AnalysisRoot root(c.fen, 7);
        TWhiteMoveAnalysis rec;
        const uint16_t result = Analyse(*root, Mv(c.from, c.to), rec, true);
        ASSERT_GT(result, 0);
        ASSERT_LT(result, MA_CUT_OFF);
        EXPECT_LT(rec.m_shMinReplyControl, 0x7FFF);
        if (c.captureSurvives) {
            EXPECT_LE(rec.m_shMinReplyControl, rec.m_shMinCaptureReplyControl);
        }
        EXPECT_EQ(rec.m_shMinCaptureReplyControl < 0x7FFF, c.captureSurvives);
    }
}
