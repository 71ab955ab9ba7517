// Generation of precalculated data for the smallest piece set (king and
// queen against king): the stored mate lengths agree with a brute-force
// search and with the probe over the successors, the files of the run are
// left as they should be, and the searches of one level keep to what the
// data prove.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/precalc_display.h"
#include "precalc/search_observer.h"
#include "precalc/verification.h"
#include <fstream>
#include "search/search_context.h"
#include "support/problem_solving.h"
#include "problem/chess_problem.h"
#include "problem/short_notation.h"
#include <cstring>
#include "support/brute_force_solver.h"
#include "support/precalc_generation.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::TScopedTempDir;
using testing_support::GenerateTypeFromSeed;
using testing_support::TPrecalcDataScope;

namespace {

// One generated type for the whole suite: the run takes most of its time.
class QueenGenerationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_scope = new TPrecalcDataScope();
        s_result = GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 4);
        g_globalRegisterSet.m_nMemoryBudget = 1 << 24;
    }
    static void TearDownTestSuite() {
        delete s_scope;
        s_scope = nullptr;
    }
    static std::filesystem::path DataFile(const char* ending) {
        return s_scope->Dir().Path() / "Precalc" / (std::string("Q.precalc") + ending);
    }

    static TPrecalcDataScope* s_scope;
    static uint8_t s_result;
};

TPrecalcDataScope* QueenGenerationTest::s_scope = nullptr;
uint8_t QueenGenerationTest::s_result = 0;

TEST_F(QueenGenerationTest, RunEndsWithTheFinishedFiles) {
    ASSERT_EQ(s_result, 1);
    EXPECT_TRUE(std::filesystem::exists(DataFile("")));
    EXPECT_TRUE(std::filesystem::exists(DataFile(".lz4")));
    EXPECT_FALSE(std::filesystem::exists(DataFile(".SAVE_PENDING")));
    // The last level saved is the final pass.
    std::FILE* f = std::fopen(DataFile(".iter").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t bytes[4] = {};
    EXPECT_EQ(std::fread(bytes, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 255);
}

TEST_F(QueenGenerationTest, StoredLengthsAgreeWithBruteForce) {
    ASSERT_EQ(s_result, 1);
    struct Case {
        const char* fen;
        int moves;
    };
    const Case cases[] = {
        {"k7/8/1K6/8/8/8/8/6Q1", 1}, {"k7/8/2K5/8/8/8/8/6Q1", 0}, {"7k/8/8/8/8/8/8/KQ6", 0},
        {"8/8/8/3k4/8/8/8/KQ6", 0},  {"8/8/8/8/8/8/k7/2K4Q", 0},  {"6k1/8/5K2/8/8/8/8/Q7", 0},
        {"8/8/8/8/8/2k5/8/K6Q", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition p(c.fen);
        TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
        ASSERT_NE(holder.Get(), nullptr);
        const int plies = holder.Get()->IsMateByIndex(&*p);
        ASSERT_GT(plies, 0);
        EXPECT_EQ(plies % 2, 1);
        const int n = (plies + 1) / 2;
        if (c.moves) {
            EXPECT_EQ(n, c.moves);
        }
        if (n <= 4) {
            EXPECT_TRUE(brute_force::MatesWithin(c.fen, n));
            if (n > 1) {
                EXPECT_FALSE(brute_force::MatesWithin(c.fen, n - 1));
            }
        }
    }
}

// The longest mate of king and queen against king is a mate in ten.
TEST_F(QueenGenerationTest, LongestStoredMateIsMateInTen) {
    ASSERT_EQ(s_result, 1);
    TestPosition p("7k/8/8/8/8/8/8/KQ6");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    int longest = 0;
    for (uint64_t i = 0; i < holder.Get()->GetIndexCount(); ++i)
        longest = std::max<int>(longest, holder.Get()->ReadValueByIndex(i));
    EXPECT_EQ(longest, 19);
}

// Black in check with White to move is no position of the data.
TEST_F(QueenGenerationTest, PositionWithBlackInCheckHoldsNoMate) {
    ASSERT_EQ(s_result, 1);
    TestPosition p("k7/8/1K6/8/8/8/8/7Q");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(holder.Get()->IsMateByIndex(&*p), 0);
}

// The stored length of every position equals the one the probe over the
// successors computes from the stored values two plies on.
TEST_F(QueenGenerationTest, SuccessorProbeAgreesWithStoredLengths) {
    ASSERT_EQ(s_result, 1);
    TestPosition p("7k/8/8/8/8/8/8/KQ6", 21);
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    TGlobalRegister* r = holder.Get();
    ASSERT_NE(r, nullptr);
    int checked = 0;
    for (uint64_t i = 1; i < r->GetIndexCount(); i += 13) {
        TChessboard b = *p;
        if (!r->IndexToPositionTriangle(i, b) || !b.TrySetUpFromSquares(true)) continue;
        b.m_shPliesLeft = 21;
        if (b.m_nBlackChecker != kNoSquare) continue;
        const int stored = r->ReadValueByIndex(i);
        ASSERT_EQ(b.GetMateLengthFromSuccessors(r), stored) << i;
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

// A register under generation in the 2-bit form holds states, not lengths:
// the probe over the successors finds no mate from it, only the mate in one
// it needs no stored value for.
TEST(SuccessorProbeTest, TwoBitStatesAreNoMateLengths) {
    TGlobalRegister bits(PositionTypeCodeOfString("Q"));
    bits.m_bBitData = 1;
    ASSERT_TRUE(bits.AllocateData());
    for (uint64_t i = 0; i < bits.GetIndexCount(); ++i) bits.SetMateByIndex(i, 3);
    const struct {
        const char* fen;
        uint16_t plies;
    } cases[] = {
        {"7k/8/8/8/8/8/8/KQ6", 0},   // no mate in one: every reply's state is unknown
        {"7k/8/6K1/8/8/8/Q7/8", 1},  // Qa8 mates at once
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 21);
        EXPECT_EQ(p->GetMateLengthFromSuccessors(&bits), c.plies) << c.fen;
    }
}

// A type already loaded is handed to any node; one not loaded only where
// the plies left make loading pay.
TEST_F(QueenGenerationTest, NodeGateHandsOutLoadedTypesAtAnyDepth) {
    ASSERT_EQ(s_result, 1);
    g_globalRegisterSet.ReleaseRegisters(false);
    TestPosition shallow("7k/8/8/8/8/8/8/KQ6", 3);
    EXPECT_EQ(GetGlobalRegisterForNode(&g_globalRegisterSet, &*shallow), nullptr);
    TestPosition deep("7k/8/8/8/8/8/8/KQ6", 19);
    deep.m_problem.m_nSolveMode = SM_FIRST_SOLUTION;
    TGlobalRegister* loaded = GetGlobalRegisterForNode(&g_globalRegisterSet, &*deep);
    ASSERT_NE(loaded, nullptr);
    TGlobalRegister* again = GetGlobalRegisterForNode(&g_globalRegisterSet, &*shallow);
    EXPECT_EQ(again, loaded);
    g_globalRegisterSet.ReleaseRegister(again, false);
    g_globalRegisterSet.ReleaseRegister(loaded, false);
}

// The display: a stalemating move scores no mate, a mating one 1, and every
// other move its length from the data.
TEST_F(QueenGenerationTest, DisplayScoresMatesAndStalemate) {
    ASSERT_EQ(s_result, 1);
    TestPosition p("k7/8/1K6/8/8/8/8/2Q5", 5);
    TDisplayMoveMap map;
    EXPECT_EQ(EvaluateMovesForDisplay(&*p, nullptr, map), 1);
    auto scoreOf = [&](const char* from, const char* to) -> int {
        for (const auto& [score, entries] : map)
            for (const TDisplayMoveEntry& e : entries)
                if (e.m_move.m_nFrom == testing_support::Sq(from) && e.m_move.m_nTo == testing_support::Sq(to))
                    return score;
        return -1000;
    };
    EXPECT_EQ(scoreOf("c1", "c8"), 1);
    EXPECT_EQ(scoreOf("c1", "c7"), kDisplayNoMate);
    // A quiet move: its score is a mate length the brute force confirms.
    const int after = scoreOf("c1", "c6");
    ASSERT_GT(after, 1);
    ASSERT_LT(after, 12);
    EXPECT_TRUE(brute_force::Solver().BlackLoses(
        brute_force::MakeMove(brute_force::ParsePlacement("k7/8/1K6/8/8/8/8/2Q5"),
                              brute_force::Move{testing_support::Sq("c1"), testing_support::Sq("c6"), 0}),
        after));
    for (const auto& [score, entries] : map) {
        EXPECT_NE(score, kDisplayUnknown);
        EXPECT_GT(score, 0);
    }
}

// A solve that finds the data of its type loaded answers as without them.
TEST_F(QueenGenerationTest, SolveWithDataKeepsItsKeys) {
    ASSERT_EQ(s_result, 1);
    const char* const fen = "k7/8/2K5/8/8/8/8/6Q1";
    std::set<std::string> plain, withData;
    g_globalRegisterSet.ReleaseRegisters(false);
    {
        auto problem = testing_support::MakeProblem(fen, 3);
        plain = testing_support::UciSet(testing_support::Solve(*problem));
    }
    TestPosition p(fen);
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    {
        auto problem = testing_support::MakeProblem(fen, 3);
        withData = testing_support::UciSet(testing_support::Solve(*problem));
    }
    EXPECT_EQ(withData, plain);
    EXPECT_FALSE(withData.empty());
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 3);
    EXPECT_EQ(withData, std::set<std::string>(keys.begin(), keys.end()));
}

// A fresh board as the driver gives each worker.
struct TLoopBoard {
    TestPosition m_owner{"7k/8/8/8/8/8/8/KQ6"};
    TChessboard m_board{};
    TLoopBoard() {
        m_board.m_nWhiteKingFile = m_board.m_nWhiteKingRank = m_board.m_nBlackKingFile = m_board.m_nBlackKingRank = -1;
        std::memset(m_board.m_aWatchedFigures, 255, 8);
        m_board.m_shStateFlags = STF_ROOT_MARK;
        m_board.m_nRootKind = 1;
        m_board.m_nWhiteChecker = m_board.m_nBlackChecker = kNoSquare;
        m_board.m_pContext = m_owner.m_pContext.get();
        m_board.m_pProblem = &m_owner.m_problem;
    }
};

// The 2-bit form of the working data: after three levels bit 0 marks exactly
// the mates within two moves, and their lengths went to the update file.
TEST_F(QueenGenerationTest, BitDataLevelsMarkTheShortMatesAndWriteTheirLengths) {
    ASSERT_EQ(s_result, 1);
    TestPosition p("7k/8/8/8/8/8/8/KQ6");
    TGlobalRegisterHolder finished(GetGlobalRegister(&*p));
    ASSERT_NE(finished.Get(), nullptr);
    TGlobalRegister bits(PositionTypeCodeOfString("Q"));
    const uint64_t count = bits.GetIndexCount();
    bits.m_bBitData = 1;
    bits.m_bGenerating = 1;
    bits.m_pData = static_cast<uint8_t*>(std::calloc(count / 4, 1));
    bits.m_nDataIndexCount = count;
    const std::filesystem::path details = s_scope->Dir().Path() / "bits.details";
    ASSERT_NE(bits.OpenUpdateFile(details, count), nullptr);
    g_nGenerationIndexCount = count;
    TLoopBoard loop;
    for (uint16_t level = 1; level <= 3; ++level) {
        std::atomic<uint8_t> all{1}, stop{0};
        std::atomic<uint64_t> found{0};
        const uint8_t result =
            level % 2 ? Generate_MainLoop2<EIndexScheme::Triangle, true, EPrecalcSide::White, EDataStorage::BitData>(
                            &bits, nullptr, &loop.m_board, &bits, level, 0, nullptr, nullptr, nullptr, &all, &found,
                            1, 0, &stop)
                      : Generate_MainLoop2<EIndexScheme::Triangle, true, EPrecalcSide::Black, EDataStorage::BitData>(
                            &bits, nullptr, &loop.m_board, &bits, level, 0, nullptr, nullptr, nullptr, &all, &found,
                            1, 0, &stop);
        ASSERT_EQ(result, 1) << level;
        EXPECT_GT(found.load(), 0u);
    }
    ASSERT_TRUE(bits.WriteBitDataValues(false));
    std::fflush(bits.m_pUpdateFile);
    std::vector<uint8_t> lengths(count);
    std::FILE* f = std::fopen(details.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(lengths.data(), 1, count, f), count);
    std::fclose(f);
    for (uint64_t i = 0; i < count; ++i) {
        const int plies = finished.Get()->ReadValueByIndex(i);
        const bool short_ = plies > 0 && plies <= 3;
        const int state = bits.ReadValueByIndex(i);
        ASSERT_EQ((state & 1) != 0, short_) << i;
        ASSERT_EQ(lengths[i], short_ ? (plies + 1) / 2 : 0) << i;
    }
}

TEST_F(QueenGenerationTest, LoopStopsAtOnceForAStoppedProblemAndFailsOnABadType) {
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    r.m_pData = static_cast<uint8_t*>(std::malloc(r.GetIndexCount()));
    std::memset(r.m_pData, 127, r.GetIndexCount());
    r.m_nDataIndexCount = r.GetIndexCount();
    r.m_bGenerating = 1;
    g_nGenerationIndexCount = r.GetIndexCount();
    TLoopBoard loop;
    std::atomic<uint8_t> all{1}, stop{0};
    std::atomic<uint64_t> found{0};
    loop.m_owner.m_problem.m_nRunState = RS_STOP;
    EXPECT_EQ((Generate_MainLoop2<EIndexScheme::Triangle, false, EPrecalcSide::White, EDataStorage::Plain>(
                  &r, &loop.m_owner.m_problem, &loop.m_board, &r, 1, 0, nullptr, nullptr, nullptr, &all, &found, 1, 0,
                  &stop)),
              255);
    EXPECT_EQ(found.load(), 0u);
    loop.m_owner.m_problem.m_nRunState = RS_RUN;
    // Level 1 stores 0 for index 0 (both kings on a1) and finds the mates in one.
    EXPECT_EQ((Generate_MainLoop2<EIndexScheme::Triangle, false, EPrecalcSide::White, EDataStorage::Plain>(
                  &r, &loop.m_owner.m_problem, &loop.m_board, &r, 1, 0, nullptr, nullptr, nullptr, &all, &found, 1, 0,
                  &stop)),
              1);
    EXPECT_EQ(r.m_pData[0], 0);
    EXPECT_GT(found.load(), 0u);
    {
        std::lock_guard<std::mutex> guard(g_generationErrorsLock);
        g_generationErrors.clear();
    }
    r.m_sType = "Qz";
    EXPECT_EQ((Generate_MainLoop2<EIndexScheme::Triangle, false, EPrecalcSide::Black, EDataStorage::Plain>(
                  &r, nullptr, &loop.m_board, &r, 2, 0, nullptr, nullptr, nullptr, &all, &found, 1, 0, &stop)),
              0);
    {
        std::lock_guard<std::mutex> guard(g_generationErrorsLock);
        ASSERT_EQ(g_generationErrors.size(), 1u);
        EXPECT_EQ(g_generationErrors[0], L"Error in InitForGenerator");
        g_generationErrors.clear();
    }

    // A failed thread raises the shared stop flag, and a loop that sees it
    // gives up at its next index without proving anything.
    TGenerateThreadParams params;
    params.m_pDecoder = &r;
    params.m_pTarget = &r;
    params.m_pBoard = &loop.m_board;
    params.m_nLevel = 2;
    params.m_pAllResolved = &all;
    params.m_pFound = &found;
    params.m_pStop = &stop;
    EXPECT_EQ(GenerateThreadProc(&params), 0u);
    EXPECT_EQ(params.m_nResult, 0);
    EXPECT_EQ(stop.load(), 1);
    r.m_sType = "Q";
    params.m_nResult = 0xFE;
    const uint64_t foundBefore = found.load();
    GenerateThreadProc(&params);
    EXPECT_EQ(params.m_nResult, 0);
    EXPECT_EQ(found.load(), foundBefore);
}

namespace {
std::vector<int> g_reportedAtLeast;
void RecordAtLeast(int, double, int, int atLeast) { g_reportedAtLeast.push_back(atLeast); }
} // namespace

// The at-least value is the bound / 2 + 1; the driver's -1 (no data below
// the type, 0xFFFF in the 16-bit field) is no mate length and shows none.
TEST_F(QueenGenerationTest, LoopReportsTheBoundAsAtLeastMate) {
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    r.m_pData = static_cast<uint8_t*>(std::malloc(r.GetIndexCount()));
    r.m_nDataIndexCount = r.GetIndexCount();
    r.m_bGenerating = 1;
    g_nGenerationIndexCount = r.GetIndexCount();
    TLoopBoard loop;
    loop.m_owner.m_problem.m_nRunState = RS_RUN;
    for (const auto& [bound, atLeast] : {std::pair<uint16_t, int>{0xFFFF, -1}, {9, 5}, {1, 1}}) {
        std::memset(r.m_pData, 127, r.GetIndexCount());
        std::atomic<uint8_t> all{1}, stop{0};
        std::atomic<uint64_t> found{0}, lastTick{0};
        g_reportedAtLeast.clear();
        EXPECT_EQ((Generate_MainLoop2<EIndexScheme::Triangle, false, EPrecalcSide::White, EDataStorage::Plain>(
                      &r, &loop.m_owner.m_problem, &loop.m_board, &r, 1, bound, nullptr, RecordAtLeast, &lastTick,
                      &all, &found, 1, 0, &stop)),
                  1);
        ASSERT_FALSE(g_reportedAtLeast.empty()) << bound;
        EXPECT_EQ(g_reportedAtLeast[0], atLeast) << bound;
    }
    EXPECT_EQ(GenerationProgressText(1, 0.0, 0, GenerationAtLeastMate(0xFFFF)), "Searching for #1: 0.00%");
}

// A full queue is written as one batch before the next value is queued.
TEST_F(QueenGenerationTest, FullBitDataQueueIsWrittenBeforeTheNextValue) {
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    const std::filesystem::path file = s_scope->Dir().Path() / "queue.details";
    ASSERT_NE(r.OpenUpdateFile(file, 40000), nullptr);
    for (uint64_t i = 0; i < 16385; ++i) ASSERT_TRUE(SetBitData(&r, i * 2, uint16_t(1 + i % 100)));
    EXPECT_EQ(r.m_vecPendingIndexes.size(), 1u);
    EXPECT_EQ(r.m_vecPendingIndexes[0], 2u * 16384);
    std::fflush(r.m_pUpdateFile);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(40000);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2 * 16383], 1 + 16383 % 100);
    EXPECT_EQ(bytes[2 * 16384], 0); // still queued
}

// The one-move searches at their edges, over the finished queen data
// (White's members read the working marks of Black's levels, which finished
// data no longer hold: only their mate-in-one edge here).
TEST_F(QueenGenerationTest, SearchesAtTheirEdges) {
    ASSERT_EQ(s_result, 1);
    TestPosition any("7k/8/8/8/8/8/8/KQ6");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*any));
    TGlobalRegister* q = holder.Get();
    ASSERT_NE(q, nullptr);
    using EIS = EIndexScheme;
    using EDS = EDataStorage;
    struct Case {
        const char* fen;
        int plies;
        bool expected;
    };
    // White to move: the bound in plies; Black to move: even plies.
    const Case cases[] = {
        {"k7/8/1K6/8/8/8/8/6Q1", 1, true},  // the mate-in-one test, data not read
        {"k7/8/2K5/8/8/8/8/6Q1", 1, false},
        {"k5Q1/8/1K6/8/8/8/8/8", 2, true},  // Black checkmated
        {"k7/2Q5/1K6/8/8/8/8/8", 2, false}, // Black stalemated
        {"k7/8/1K6/8/8/8/6Q1/8", 2, true},  // every reply allows mate in one
        {"8/8/8/3k4/8/8/8/KQ6", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        TestPosition p(c.fen, c.plies);
        const uint64_t index = q->PositionToIndexTriangle(*p);
        const bool found =
            c.plies % 2 ? FindMateByGlobalRegister<EPrecalcSide::White, EIS::Triangle, EDS::Plain>(*p, *q, uint16_t(c.plies), index)
                        : FindMateByGlobalRegister<EPrecalcSide::Black, EIS::Triangle, EDS::Plain>(*p, *q, uint16_t(c.plies), index);
        EXPECT_EQ(found, c.expected);
        brute_force::Position start = brute_force::ParsePlacement(c.fen);
        start.whiteToMove = c.plies % 2 == 1;
        brute_force::Solver solver;
        const bool oracle = c.plies % 2 ? solver.WhiteMates(start, (c.plies + 1) / 2)
                                        : solver.BlackLoses(start, c.plies / 2 + 1);
        EXPECT_EQ(found, oracle);
    }
    // A bound above one on a position with one ply left is an error.
    TestPosition one("k7/8/2K5/8/8/8/8/6Q1", 1);
    try {
        FindMateByGlobalRegister<EPrecalcSide::White, EIS::Triangle, EDS::Plain>(*one, *q, 3, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "m_nMoves cannot be ==1 in FindMateByGlobalRegister");
    }
}

// A promotion into a type without data ends the search with the type named;
// the minor promotions against a bare king fail without any data.
TEST_F(QueenGenerationTest, PromotionIntoTypeWithoutDataIsAnError) {
    ASSERT_EQ(s_result, 1);
    TGlobalRegister pawn(PositionTypeCodeOfString("P"));
    pawn.m_pData = static_cast<uint8_t*>(std::calloc(pawn.GetIndexCount(), 1));
    pawn.m_nDataIndexCount = pawn.GetIndexCount();
    pawn.m_bGenerating = 1;
    TestPosition p("8/1P6/8/8/8/8/8/K5k1", 3);
    try {
        FindMateByGlobalRegister<EPrecalcSide::White, EIndexScheme::HalfBoard, EDataStorage::Plain>(
            *p, pawn, 3, pawn.PositionToIndexHalfBoard(*p));
        ADD_FAILURE() << "no error";
    } catch (const std::string& text) {
        EXPECT_EQ(text, std::string(kNoRegisterForTypeText) + "R");
    }
}

// A second run of a finished type asks before it touches anything; a save
// marker left by a broken run refuses the run.
TEST_F(QueenGenerationTest, SecondRunAsksAndAMarkerRefuses) {
    ASSERT_EQ(s_result, 1);
    THeadlessWindowHost host(false);
    g_pWindowHost = &host;
    const auto before = std::filesystem::last_write_time(DataFile(""));
    auto run = [] {
        TestPosition start("7k/8/8/8/8/8/8/KQ6");
        TChessboard* const own = start.m_problem.m_pStartPosition;
        start.m_problem.m_pStartPosition = &*start;
        TGlobalRegister generation(PositionTypeCodeOfString("Q"));
        const uint8_t result = GeneratePrecalcData(&generation, &start.m_problem, nullptr, nullptr, 1);
        // The data buffer was prepared before the question and the marker.
        EXPECT_EQ(start.m_problem.m_bGenerationRun, 1);
        start.m_problem.m_pStartPosition = own; // the problem frees its own
        return result;
    };
    EXPECT_EQ(run(), 255);
    std::vector<THeadlessWindowHost::TEvent> events = host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].m_text.find(L"contains up to #128."), std::wstring::npos);
    EXPECT_EQ(std::filesystem::last_write_time(DataFile("")), before);

    { std::FILE* marker = std::fopen(DataFile(".SAVE_PENDING").c_str(), "wb"); std::fclose(marker); }
    EXPECT_EQ(run(), 255);
    events = host.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].m_kind, L"information");
    EXPECT_EQ(events[1].m_text.rfind(L"The following file exists: ", 0), 0u);
    std::filesystem::remove(DataFile(".SAVE_PENDING"));
    g_pWindowHost = nullptr;
    g_globalRegisterSet.m_nMemoryBudget = 1 << 24;
    // Neither run touched the finished data: they still serve.
    g_globalRegisterSet.ReleaseRegisters(false);
    TestPosition shown("7k/8/8/8/8/8/8/KQ6", 13);
    TGlobalRegisterHolder holder(GetGlobalRegister(&*shown));
    EXPECT_NE(holder.Get(), nullptr);
}

// The check of one index: a position stored without mate, or with too long
// a mate, is a fixable fault, repaired in the file and in memory; one stored
// too short is logged but never written.
TEST_F(QueenGenerationTest, IndexCheckFindsAndRepairsFaults) {
    ASSERT_EQ(s_result, 1);
    TestPosition shown("7k/8/8/8/8/8/8/KQ6", 13);
    TGlobalRegisterHolder holder(GetGlobalRegister(&*shown));
    TGlobalRegister* r = holder.Get();
    ASSERT_NE(r, nullptr);
    uint64_t a = 0, b = 0, c = 0;
    for (uint64_t i = 0; i < r->GetIndexCount() && !(a && b && c); ++i) {
        const int plies = r->ReadValueByIndex(i);
        if (plies == 5 && !a) a = i;
        else if (plies == 5 && !b) b = i;
        else if (plies == 7 && !c) c = i;
    }
    ASSERT_TRUE(a && b && c);
    r->SetMateByIndex(a, 0);
    r->SetMateByIndex(b, 6);
    r->SetMateByIndex(c, 1);
    const std::filesystem::path file = s_scope->Dir().Path() / "fix.precalc";
    {
        std::vector<uint8_t> bytes(r->GetIndexCount(), 0);
        bytes[a] = 0;
        bytes[b] = 6;
        bytes[c] = 1;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    TVerificationState state;
    state.m_pRegister = r;
    state.m_nFixMode = 1;
    state.m_sType = "Q";
    state.m_nIndexCount = r->GetIndexCount();
    state.m_pDataFile = std::fopen(file.c_str(), "rb+");
    ASSERT_NE(state.m_pDataFile, nullptr);
    TChessboard* slot = &shown.m_pContext->m_aBoardStack[14];
    *slot = *shown;
    slot->m_pParent = &*shown;
    state.m_slots.push_back(slot);
    std::filesystem::remove("PrecalcFailuresQ.txt");

    VerifyPositionIndex(state, a);
    VerifyPositionIndex(state, b);
    EXPECT_EQ(state.m_nFaults, 2u);
    EXPECT_EQ(state.m_nFixable, 2u);
    EXPECT_EQ(state.m_nFixed, 2u);
    EXPECT_EQ(r->ReadValueByIndex(a), 5);
    EXPECT_EQ(r->ReadValueByIndex(b), 5);
    VerifyPositionIndex(state, c);
    EXPECT_EQ(state.m_nFaults, 3u);
    EXPECT_EQ(state.m_nFixable, 2u);
    EXPECT_EQ(r->ReadValueByIndex(c), 1);
    std::fclose(state.m_pDataFile);
    r->SetMateByIndex(c, 4);

    std::vector<uint8_t> bytes(r->GetIndexCount());
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(bytes[a], 3);
    EXPECT_EQ(bytes[b], 3);
    EXPECT_EQ(bytes[c], 1);
    std::ifstream log("PrecalcFailuresQ.txt");
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first.rfind(std::to_string(a) + ",", 0), 0u);
    EXPECT_EQ(first.substr(first.size() - 4), ",0,5");
    g_globalRegisterSet.ReleaseRegisters(false);
}

// A run of a stopped problem ends at once as cancelled.
TEST_F(QueenGenerationTest, VerificationRunOfAStoppedProblemIsCancelled) {
    ASSERT_EQ(s_result, 1);
    TestPosition shown("7k/8/8/8/8/8/8/KQ6", 13);
    shown.m_problem.m_nRunState = RS_STOP;
    g_bBatchVerification = 1;
    std::string status;
    EXPECT_EQ(VerifyPositionTypeThreadProc(&shown.m_problem, *shown, false, 0, 2, &status), 0u);
    EXPECT_EQ(status, "Cancelled");
    g_bBatchVerification = 0;
}

TEST_F(QueenGenerationTest, StatusTextListsLoadedRegisters) {
    ASSERT_EQ(s_result, 1);
    const int32_t language = LanguageId.load();
    LanguageId = 1;
    g_globalRegisterSet.ReleaseRegisters(false);
    EXPECT_EQ(GlobalRegisterStatusText(), L"Current size of global register in memory: 0 MB");
    TestPosition p("7k/8/8/8/8/8/8/KQ6");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    const std::wstring text = GlobalRegisterStatusText();
    EXPECT_NE(text.find(L"\n\nDetails:\nQ 0 MB"), std::wstring::npos) << std::string(text.begin(), text.end());
    // Every language has its own lines.
    const struct {
        int32_t language;
        const wchar_t *size, *details;
    } languages[] = {
        {0, L"Bie\u017C\u0105cy rozmiar globalnego rejestru w pami\u0119ci: 0 MB", L"\n\nSzczeg\u00F3\u0142y:\nQ 0 MB"},
        {2, L"Поточний розмір глобального реєстру в пам'яті: 0 MB", L"\n\nДеталі:\nQ 0 MB"},
    };
    for (const auto& l : languages) {
        LanguageId = l.language;
        const std::wstring shown = GlobalRegisterStatusText();
        EXPECT_EQ(shown.rfind(l.size, 0), 0u) << l.language;
        EXPECT_NE(shown.find(l.details), std::wstring::npos) << l.language;
    }
    LanguageId = language;
}

// The search of custom types over the queen data: men on fixed squares
// never move.
TEST_F(QueenGenerationTest, FixedSquareSearchKeepsFixedMenStill) {
    ASSERT_EQ(s_result, 1);
    const char* const fen = "k7/8/2K5/8/8/8/8/6Q1"; // mate in two
    ASSERT_TRUE(brute_force::MatesWithin(fen, 2));
    const std::set<int8_t> none, king{int8_t(testing_support::Sq("a8"))};
    TestPosition p(fen, 3);
    EXPECT_TRUE(FindMateByGlobalRegister(*p, 2, none, none, nullptr));
    EXPECT_FALSE(FindMateByGlobalRegister(*p, 1, none, none, nullptr));
    // A fixed black king has no reply: any check mates.
    TestPosition check("k7/8/8/8/8/8/8/1K4Q1", 3);
    EXPECT_TRUE(FindMateByGlobalRegister(*check, 2, king, none, nullptr));
    TestPosition one("k7/8/1K6/8/8/8/8/6Q1", 1);
    EXPECT_TRUE(FindMateByGlobalRegister(*one, 1, none, none, nullptr));
}

TEST(FixedSquareTest, AttackByAFixedBlackMan) {
    struct Case {
        const char* fen;
        const char* square;
        const char* fixed;
        bool attacked;
    };
    const Case cases[] = {
        {"k7/8/8/8/8/8/8/r3K3", "d1", "a1", true},  // the rook on a1 is fixed
        {"k7/8/8/8/8/8/8/r3K3", "d1", "b1", false}, // it is not
        {"k7/8/8/8/8/8/8/rr2K3", "c1", "a1", false}, // behind another rook: an x-ray
        {"k7/8/8/8/8/8/3p4/4K3", "c1", "d2", true},  // a pawn's capture square
        {"k7/8/8/8/8/8/3p4/4K3", "d1", "d2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        TestPosition p(c.fen);
        const std::set<int8_t> fixed{int8_t(testing_support::Sq(c.fixed))};
        EXPECT_EQ(IsAttackedByFixedBlackMan(*p, testing_support::Sq(c.square), fixed), c.attacked);
    }
}

// A white double step into a position marked lost still fails when Black's
// en passant capture leaves White too little to mate.
TEST(EnPassantAfterDoubleStepTest, CaptureByTheSidePawnSavesBlack) {
    TGlobalRegister pawns(PositionTypeCodeOfString("Pp"));
    const uint64_t count = pawns.GetIndexCount();
    pawns.m_pData = static_cast<uint8_t*>(std::calloc(count, 1));
    ASSERT_NE(pawns.m_pData, nullptr);
    pawns.m_nDataIndexCount = count;
    pawns.m_bGenerating = 1;
    struct Case {
        const char* fen;    // White to move, the pawn still on e2
        const char* after;  // after e2-e4
        bool expected;
    };
    const Case cases[] = {
        {"k7/8/8/8/3p4/8/4P3/7K", "k7/8/8/8/3pP3/8/8/7K", false}, // d4xe3 leaves a bare white king
        {"k7/8/8/8/p7/8/4P3/7K", "k7/8/8/8/p3P3/8/8/7K", true},   // no pawn beside e4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        std::memset(pawns.m_pData, 0, count);
        TestPosition after(c.after, 2);
        pawns.m_pData[pawns.PositionToIndexHalfBoard(*after)] = 0x80; // Black to move there is lost
        TestPosition p(c.fen, 3);
        EXPECT_EQ((FindMateByGlobalRegister<EPrecalcSide::White, EIndexScheme::HalfBoard, EDataStorage::Plain>(
                      *p, pawns, 3, pawns.PositionToIndexHalfBoard(*p))),
                  c.expected);
    }
}

} // namespace

TEST(NodeGateTest, PliesLeftMaterialAndHeuristicsDecideTheLoad) {
    struct Case {
        const char* fen;
        int plies;
        bool all;
        uint32_t heuristics;
        bool allowed;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/8/KQR5", 16, false, 0, true},               // two men, queen, one solution
        {"7k/8/8/8/8/8/8/KQRR4", 16, false, 0, false},             // three men
        {"7k/8/8/8/8/8/8/KQRR4", 19, false, 0, true},
        {"7k/8/8/8/8/8/8/KQR5", 14, false, 0, false},
        {"7k/8/8/8/8/8/8/KQR5", 9, true, 0, true},                 // all solutions: lower bounds
        {"7k/8/8/8/8/8/8/KQR5", 8, true, 0, false},
        {"7k/8/8/8/8/8/8/KQR5", 18, false, SH_KEEPKINGONTHEEDGE, true},
        {"7k/8/8/8/8/8/8/KQR5", 16, false, SH_KEEPKINGONTHEEDGE, false},
        {"7k/8/8/8/8/8/8/KRR5", 18, false, 0, false},              // no queen: not the simple case
        {"7k/8/8/8/8/8/8/KRR5", 19, false, 0, true},
        {"7k/8/8/8/8/8/8/KRR5", 11, true, 0, false},
        {"7k/8/8/8/8/8/8/KQR5", 11, true, SH_ASSERTBLACKKINGSURROUNDED, true},
        {"7k/8/8/8/8/8/8/KQRR4", 14, true, SH_ASSERTBLACKKINGSURROUNDED, false},
        {"7k/8/8/8/8/8/8/KQRR4", 15, true, SH_ASSERTBLACKKINGSURROUNDED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        TestPosition p(c.fen, c.plies);
        p.m_problem.m_nSolveMode = c.all ? SM_ALL_SOLUTIONS : SM_FIRST_SOLUTION;
        p->m_nSpecialHeuristics = c.heuristics;
        EXPECT_EQ(MayNodeLoadPrecalculatedData(*p), c.allowed);
    }
}

TEST(GenerationProgressTest, StatusLineOfALevel) {
    EXPECT_EQ(GenerationProgressText(3, 12.5, 1, 5), "Searching for #3 (b) (of at least #5) : 12.50%");
    EXPECT_EQ(GenerationProgressText(1, 0.0, 0, -1), "Searching for #1: 0.00%");
}

namespace {
std::vector<int16_t> g_progressMates;
void RecordProgress(int mate, double, int, int) { g_progressMates.push_back(mate); }

// One run of the king-and-queen type, every question answered Yes; the
// run's result, and no message other than the questions.
uint8_t RunQueenGenerationAnsweringYes() {
    THeadlessWindowHost host(true);
    g_pWindowHost = &host;
    const uint8_t result = GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 2, RecordProgress);
    g_pWindowHost = nullptr;
    for (const auto& e : host.Events())
        EXPECT_EQ(e.m_kind, L"question") << std::string(e.m_text.begin(), e.m_text.end());
    return result;
}

std::string WholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

// The default access setting keeps data files on disk; a generation the
// user lets go on with it, fresh or resumed, must still finish, with the
// same data as a run that loads everything into memory, and report its
// progress.
TEST(GenerationDiskAccessTest, DefaultDiskAccessGivesTheSameData) {
    std::string data[2];
    for (const uint8_t disk : {uint8_t(1), uint8_t(0)}) {
        TPrecalcDataScope scope;
        GlobalRegisterForceDiskAccess = disk;
        g_progressMates.clear();
        const std::filesystem::path file = scope.Dir().Path() / "Precalc" / "Q.precalc";
        EXPECT_EQ(RunQueenGenerationAnsweringYes(), 1) << "disk access " << int(disk);
        EXPECT_EQ(GlobalRegisterForceDiskAccess.load(), disk); // restored after the run
        EXPECT_FALSE(g_progressMates.empty());
        data[disk] = WholeFile(file);
        if (disk) {
            // Resumed after the first level: the set hands out the saved file.
            { std::ofstream iter(file.string() + ".iter", std::ios::binary); iter.write("\1\0\0\0", 4); }
            EXPECT_EQ(RunQueenGenerationAnsweringYes(), 1) << "resumed";
            EXPECT_TRUE(WholeFile(file) == data[1]) << "the resumed run changed the data";
        }
    }
    ASSERT_FALSE(data[0].empty());
    EXPECT_TRUE(data[1] == data[0]) << "the two runs stored different data";
}

namespace {
struct TSeenDuringRun {
    uint8_t packed = 255, disk = 255, tempRatio = 255;
};
TSeenDuringRun g_seen;
void RecordSettings(int, double, int, int) {
    g_seen = {UseDataPackedForRandomAccess.load(), GlobalRegisterForceDiskAccess.load(), MaxMemRatioForTempReg.load()};
}
} // namespace

// The warnings about slow settings: Yes keeps the setting, Cancel switches it
// off for the run only, No ends the run before anything is written. The run
// cuts the temporary register's share to 3 percent and gives it back.
TEST(GenerationSettingsTest, SlowSettingWarningsAndMemoryShares) {
    struct TCase {
        const char* name;
        uint8_t packed, disk;
        TAnswer answer;
        int32_t language;
        uint8_t result;
        uint8_t packedInRun, diskInRun;
        const wchar_t* questionStart;
    };
    const TCase cases[] = {
        {"packed, yes", 2, 0, TAnswer::Yes, 1, 1, 2, 0, L"Option to use compressed data \"random access\""},
        {"packed, cancel", 2, 0, TAnswer::Cancel, 1, 1, 0, 0, L"Option to use compressed data"},
        {"packed, no", 2, 0, TAnswer::No, 1, 255, 255, 255, L"Option to use compressed data"},
        {"packed, Polish", 2, 0, TAnswer::Cancel, 0, 1, 0, 0, L"Opcja u\u017Cywania skompresowanych danych"},
        {"packed, Ukrainian", 2, 0, TAnswer::No, 2, 255, 255, 255, L"Опцію використання стиснених даних"},
        {"disk, cancel", 0, 1, TAnswer::Cancel, 1, 1, 0, 0, L"There is an option on to use data from disk"},
        {"disk, no", 0, 1, TAnswer::No, 1, 255, 255, 255, L"There is an option on to use data from disk"},
        {"disk, Ukrainian reads English", 0, 1, TAnswer::No, 2, 255, 255, 255, L"There is an option on"},
        {"disk, Polish", 0, 1, TAnswer::No, 0, 255, 255, 255, L"W\u0142\u0105czona jest opcja"},
    };
    const int32_t language = LanguageId.load();
    const uint8_t ratio = MaxMemRatioForTempReg.load();
    const uint32_t tempLimit = TempRegisterLimitMiB.load();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPrecalcDataScope scope;
        UseDataPackedForRandomAccess = c.packed;
        GlobalRegisterForceDiskAccess = c.disk;
        MaxMemRatioForTempReg = 20;
        LanguageId = c.language;
        g_seen = {};
        THeadlessWindowHost host(true);
        host.SetThreeWayAnswer(c.answer);
        g_pWindowHost = &host;
        EXPECT_EQ(GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 1, RecordSettings), c.result);
        g_pWindowHost = nullptr;
        const auto events = host.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().m_text.rfind(c.questionStart, 0), 0u);
        EXPECT_EQ(g_seen.packed, c.packedInRun);
        EXPECT_EQ(g_seen.disk, c.diskInRun);
        EXPECT_EQ(g_seen.tempRatio, c.result == 1 ? 3 : 255);
        EXPECT_EQ(UseDataPackedForRandomAccess.load(), c.packed);
        EXPECT_EQ(GlobalRegisterForceDiskAccess.load(), c.disk);
        EXPECT_EQ(MaxMemRatioForTempReg.load(), 20);
        EXPECT_EQ(std::filesystem::exists(scope.Dir().Path() / "Precalc" / "Q.precalc"), c.result == 1);
    }
    UseDataPackedForRandomAccess = 0;
    GlobalRegisterForceDiskAccess = 0;
    MaxMemRatioForTempReg = ratio;
    TempRegisterLimitMiB = tempLimit;
    LanguageId = language;
}

// "Continue with changed setting" holds for that run only: the next run asks
// again, and an answer of Yes there keeps the setting for that run.
TEST(GenerationSettingsTest, CancelToASpeedWarningIsAskedAgainAtTheNextRun) {
    struct TCase {
        const char* name;
        uint8_t packed, disk;
        TAnswer first, second;
        size_t questions;
        uint8_t packedInSecond, diskInSecond;
    };
    const TCase cases[] = {
        {"packed, cancel then yes", 2, 0, TAnswer::Cancel, TAnswer::Yes, 1, 2, 0},
        {"disk, cancel then yes", 0, 1, TAnswer::Cancel, TAnswer::Yes, 1, 0, 1},
        {"both, cancel then yes", 2, 1, TAnswer::Cancel, TAnswer::Yes, 2, 2, 1},
        {"both, cancel twice", 2, 1, TAnswer::Cancel, TAnswer::Cancel, 2, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < 2; ++run) {
            TPrecalcDataScope scope;
            UseDataPackedForRandomAccess = c.packed;
            GlobalRegisterForceDiskAccess = c.disk;
            g_seen = {};
            THeadlessWindowHost host(true);
            host.SetThreeWayAnswer(run == 0 ? c.first : c.second);
            g_pWindowHost = &host;
            EXPECT_EQ(GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 1, RecordSettings), 1) << run;
            g_pWindowHost = nullptr;
            size_t questions = 0;
            for (const auto& e : host.Events())
                if (e.m_text.find(L"slow") != std::wstring::npos) ++questions;
            EXPECT_EQ(questions, c.questions) << run;
            if (run == 1) {
                EXPECT_EQ(g_seen.packed, c.packedInSecond);
                EXPECT_EQ(g_seen.disk, c.diskInSecond);
            }
            EXPECT_EQ(UseDataPackedForRandomAccess.load(), c.packed) << run;
            EXPECT_EQ(GlobalRegisterForceDiskAccess.load(), c.disk) << run;
        }
    }
    UseDataPackedForRandomAccess = 0;
    GlobalRegisterForceDiskAccess = 0;
}

// The progress line: the temporary register's memory as the observer last
// counted it, the loaded data's memory when there is any, then the level.
namespace {
struct TKilledWhileSaving {};
} // namespace

namespace {
std::vector<std::chrono::steady_clock::time_point> g_reportTimes;
std::vector<int> g_reportMates;
void RecordReportTime(int mate, double, int, int) {
    g_reportTimes.push_back(std::chrono::steady_clock::now());
    g_reportMates.push_back(mate);
}
} // namespace

// The status line follows the loops alone, at most once a second over the
// whole run: a quick type's levels pass without a report of their own.
TEST(GenerationProgressTest, ReportsComeFromTheLoopsAtMostOnceASecond) {
    TPrecalcDataScope scope;
    g_reportTimes.clear();
    g_reportMates.clear();
    ASSERT_EQ(GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 1, RecordReportTime), 1);
    ASSERT_FALSE(g_reportMates.empty());
    EXPECT_EQ(g_reportMates.front(), 1); // the first level reports at once
    for (size_t i = 1; i < g_reportTimes.size(); ++i)
        EXPECT_GE(g_reportTimes[i] - g_reportTimes[i - 1], std::chrono::milliseconds(900))
            << "reports " << i - 1 << " and " << i << " (#" << g_reportMates[i - 1] << ", #" << g_reportMates[i] << ")";
}

// A run that ends while a level is saved: the next run's resume question
// names the mate number of the level before the cut one.
TEST(GenerationProgressTest, ResumeQuestionNamesTheLastSavedLevel) {
    for (const uint16_t killedAt : {uint16_t(4), uint16_t(7)}) {
        SCOPED_TRACE(killedAt);
        TPrecalcDataScope scope;
        SetLevelWriteHookForTests([killedAt](uint16_t level) {
            if (level == killedAt) throw TKilledWhileSaving{};
        });
        EXPECT_THROW(GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 1, ReportGenerationProgress), TKilledWhileSaving);
        SetLevelWriteHookForTests(nullptr);
        const int mate = (killedAt - 1) / 2 + 1;
        // The cut save's marker is the user's to clear; then the run resumes.
        std::filesystem::remove(scope.Dir().Path() / "Precalc" / "Q.precalc.SAVE_PENDING");
        THeadlessWindowHost host(true);
        host.SetThreeWayAnswer(TAnswer::Cancel);
        g_pWindowHost = &host;
        EXPECT_EQ(GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 1), 255);
        g_pWindowHost = nullptr;
        ASSERT_FALSE(host.Events().empty());
        EXPECT_NE(host.Events().back().m_text.find(L"contains up to #" + std::to_wstring(mate) + L"."),
                  std::wstring::npos);
    }
}

TEST(GenerationProgressTest, StatusLineShowsTheRegisterMemory) {
    struct TCase {
        uint32_t entries;
        const char* line;
    };
    const TCase cases[] = {
        {0, "TR=0MB Searching for #2: 50.00%"},
        {100000, "TR=12MB Searching for #2: 50.00%"},
        {10000000, "TR=1.2GB Searching for #2: 50.00%"},
    };
    g_globalRegisterSet.ReleaseRegisters(false);
    const uint32_t saved = g_nObservedRegisterEntries.load();
    THeadlessWindowHost host;
    g_pWindowHost = &host;
    for (const TCase& c : cases) {
        g_nObservedRegisterEntries = c.entries;
        ReportGenerationProgress(2, 50.0, 0, -1);
        EXPECT_EQ(GetGenerationStatusText(), c.line);
    }
    g_pWindowHost = nullptr;
    g_nObservedRegisterEntries = saved;
}
