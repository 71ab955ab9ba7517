// King and rook against king, and king and queen against king, generated in
// one folder: the longest mates, the verification of the files (clean, and
// a value changed by hand found and repaired), the maximum-mate search with
// its cache, the information tools and the type enumeration.
#include <gtest/gtest.h>
#include <algorithm>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/precalc_tools.h"
#include "precalc/verification.h"
#include "problem/chess_problem.h"
#include "support/brute_force_solver.h"
#include "support/precalc_generation.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::TScopedTempDir;
using testing_support::GenerateTypeFromSeed;
using testing_support::TPrecalcDataScope;

namespace {

class DataToolsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_scope = new TPrecalcDataScope();
        for (const char* type : {"Q", "R"}) {
            const uint8_t result =
                GenerateTypeFromSeed(std::string("7k/8/8/8/8/8/8/K") + type + "6", type, type[0] == 'R' ? 16 : 4);
            (type[0] == 'Q' ? s_queen : s_rook) = result;
        }
        g_globalRegisterSet.m_nMemoryBudget = 1 << 24;
    }
    static void TearDownTestSuite() {
        delete s_scope;
        s_scope = nullptr;
    }
    void SetUp() override {
        m_nLanguage = LanguageId.load();
        LanguageId = 1;
        g_pWindowHost.store(&m_host);
    }
    void TearDown() override {
        g_pWindowHost.store(nullptr);
        LanguageId = m_nLanguage;
        g_bBatchVerification = 0;
        // A failure log left behind would offer the next test a second pass.
        for (const bool second : {false, true}) std::filesystem::remove(VerificationLogName("Q", second));
    }
    static std::filesystem::path DataFile(const char* type) {
        return s_scope->Dir().Path() / "Precalc" / (std::string(type) + ".precalc");
    }
    // The index of the queen position in the plain file, which the check then
    // reads and repairs: the packed file goes.
    static uint64_t PlainQueenFileIndex(TChessboard& position) {
        uint64_t index = 0;
        {
            TGlobalRegisterHolder holder(GetGlobalRegister(&position));
            EXPECT_NE(holder.Get(), nullptr);
            if (holder.Get()) index = holder.Get()->PositionToIndexTriangle(position);
        }
        g_globalRegisterSet.ReleaseRegisters(false);
        std::filesystem::remove(s_scope->Dir().Path() / "Precalc" / "Q.precalc.lz4");
        return index;
    }
    // One byte of the plain queen file, written and read behind the register's back.
    static void PokeQueenFile(uint64_t index, uint8_t value) {
        std::fstream f(DataFile("Q"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(index));
        f.put(char(value));
    }
    static uint8_t PeekQueenFile(uint64_t index) {
        std::ifstream f(DataFile("Q"), std::ios::binary);
        f.seekg(std::streamoff(index));
        return uint8_t(f.get());
    }
    static int Longest(TGlobalRegister& r) {
        int longest = 0;
        for (uint64_t i = 0; i < r.GetIndexCount(); ++i) longest = std::max<int>(longest, r.ReadValueByIndex(i));
        return longest;
    }

    THeadlessWindowHost m_host{true};
    int32_t m_nLanguage = 1;
    static TPrecalcDataScope* s_scope;
    static uint8_t s_queen, s_rook;
};

TPrecalcDataScope* DataToolsTest::s_scope = nullptr;
uint8_t DataToolsTest::s_queen = 0;
uint8_t DataToolsTest::s_rook = 0;

// The longest mate of king and rook against king is a mate in sixteen; the
// maximum search agrees with a scan of every stored value, and its first
// index is a real mate in sixteen.
TEST_F(DataToolsTest, RookDataHoldMatesUpToSixteenMoves) {
    ASSERT_EQ(s_rook, 1);
    TestPosition p("7k/8/8/8/8/8/8/KR6");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(Longest(*holder.Get()), 31);
    std::set<uint64_t> indexes;
    EXPECT_EQ(holder.Get()->FindMaxMateIndexes(&indexes, 5, false), 16);
    ASSERT_EQ(indexes.size(), 5u);
    for (uint64_t index : indexes) EXPECT_EQ(holder.Get()->ReadValueByIndex(index), 31);
    EXPECT_EQ(holder.Get()->FindMaxMateIndexes(nullptr, 0, false), 16);
    // A short stored mate of the rook data is what the brute force finds.
    const char* fen = "k7/8/1K6/8/8/8/8/7R";
    TestPosition mate(fen);
    EXPECT_EQ(holder.Get()->IsMateByIndex(&*mate), 1);
    TestPosition three("2k5/8/2K5/8/8/8/8/7R");
    const int plies = holder.Get()->IsMateByIndex(&*three);
    ASSERT_GT(plies, 0);
    const int n = (plies + 1) / 2;
    ASSERT_LE(n, 4);
    EXPECT_TRUE(brute_force::MatesWithin("2k5/8/2K5/8/8/8/8/7R", n));
    if (n > 1) {
        EXPECT_FALSE(brute_force::MatesWithin("2k5/8/2K5/8/8/8/8/7R", n - 1));
    }
}

TEST_F(DataToolsTest, QueenDataHoldMatesUpToTenMoves) {
    ASSERT_EQ(s_queen, 1);
    TestPosition p("7k/8/8/8/8/8/8/KQ6");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(holder.Get()->FindMaxMateIndexes(nullptr, 0, false), 10);
}

// Data in memory are scanned and write no index cache; a cache on disk is
// read back as it is, without a scan.
TEST_F(DataToolsTest, MaximumMateCacheIsReadBackAsWritten) {
    ASSERT_EQ(s_queen, 1);
    std::filesystem::create_directories(s_scope->Dir().Path() / "MaxMateIndexesCache");
    TestPosition p("7k/8/8/8/8/8/8/KQ6");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    TGlobalRegister* r = holder.Get();
    ASSERT_NE(r, nullptr);
    std::set<uint64_t> first, second;
    EXPECT_EQ(r->FindMaxMateIndexes(&first, 2048, true), 10);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(std::filesystem::exists(r->GetMaxMateIndexCacheFileName()));
    ASSERT_TRUE(r->WriteMaxMateIndexCache(10, first));
    EXPECT_EQ(std::filesystem::file_size(r->GetMaxMateIndexCacheFileName()), 8 * (first.size() + 1));
    EXPECT_EQ(r->ReadMaxMateIndexCache(second), 10);
    EXPECT_EQ(second, first);
    // The cache is trusted: a changed first word is what the query answers.
    ASSERT_TRUE(r->WriteMaxMateIndexCache(9, {5, 7}));
    second.clear();
    EXPECT_EQ(r->FindMaxMateIndexes(&second, 2048, true), 9);
    EXPECT_EQ(second, (std::set<uint64_t>{5, 7}));
    std::filesystem::remove(r->GetMaxMateIndexCacheFileName());
    second.clear();
    EXPECT_EQ(r->ReadMaxMateIndexCache(second), 0xFFFF);
}

// A damaged, truncated or oversized cache is reported and not used: the
// query scans the data instead.
TEST_F(DataToolsTest, DamagedMaximumMateCacheIsRefused) {
    ASSERT_EQ(s_queen, 1);
    std::filesystem::create_directories(s_scope->Dir().Path() / "MaxMateIndexesCache");
    TestPosition p("7k/8/8/8/8/8/8/KQ6");
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    TGlobalRegister* r = holder.Get();
    ASSERT_NE(r, nullptr);
    std::set<uint64_t> scanned;
    ASSERT_EQ(r->FindMaxMateIndexes(&scanned, 0xFFFFFFFFu, false), 10);
    const uint64_t count = r->GetIndexCount();
    const struct {
        const char* what;
        std::vector<uint64_t> words;
        size_t cut; // bytes dropped from the end
    } cases[] = {
        {"index past the last", {9, 5, count}, 0},
        {"index of both kings on a1", {9, 0, 5}, 0},
        {"indexes not ascending", {9, 7, 5}, 0},
        {"repeated index", {9, 5, 5}, 0},
        {"no index", {9}, 0},
        {"maximum of zero", {0, 5}, 0},
        {"maximum not sign-extended", {0x10009, 5}, 0},
        {"negative maximum", {~uint64_t(0), 5}, 0},
        {"trailing part of a word", {9, 5, 7}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(r->GetMaxMateIndexCacheFileName(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.words.data()),
                      std::streamsize(c.words.size() * 8 - c.cut));
        }
        const size_t events = m_host.Events().size();
        std::set<uint64_t> read{42};
        EXPECT_EQ(r->ReadMaxMateIndexCache(read), 0xFFFF);
        EXPECT_EQ(read, (std::set<uint64_t>{42}));
        EXPECT_EQ(m_host.Events().size(), events + 1);
        std::set<uint64_t> found;
        EXPECT_EQ(r->FindMaxMateIndexes(&found, 2048, true), 10);
        EXPECT_EQ(found, scanned);
    }
    std::filesystem::remove(r->GetMaxMateIndexCacheFileName());
}

// A type without data is not checked: the user is told so in their own
// language, and a batch run says nothing.
TEST_F(DataToolsTest, VerificationOfATypeWithoutDataSaysSo) {
    const struct {
        int language;
        uint8_t batch;
        const wchar_t* text; // nullptr: no box
    } cases[] = {{1, 0, L"No information about positions of this type"},
                 {0, 0, L"Brak informacji o pozycjach tego typu"},
                 {2, 0, L"Інформації про цей вид позиції немає"},
                 {1, 1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageId = c.language;
        g_bBatchVerification = c.batch;
        TestPosition p("k7/8/1K6/8/8/8/8/5BB1", 13);
        p.m_problem.m_nRunState = RS_RUN;
        const size_t before = m_host.Events().size();
        std::string status = "untouched";
        EXPECT_EQ(VerifyPositionTypeThreadProc(&p.m_problem, *p, false, 0, 2, &status), 0u);
        g_bBatchVerification = 0;
        const auto events = m_host.Events();
        if (!c.text) {
            EXPECT_EQ(events.size(), before);
        } else {
            ASSERT_EQ(events.size(), before + 1);
            EXPECT_EQ(events.back().m_text, c.text);
            EXPECT_EQ(events.back().m_caption, BoxCaption(TBoxKind::Information, c.language));
        }
        EXPECT_EQ(status, "untouched");
    }
    LanguageId = 1;
}

// The finished files verify without a fault on several threads.
TEST_F(DataToolsTest, VerificationFindsNoFault) {
    ASSERT_EQ(s_rook, 1);
    ASSERT_EQ(s_queen, 1);
    for (const char* fen : {"7k/8/8/8/8/8/8/KQ6", "7k/8/8/8/8/8/8/KR6"}) {
        SCOPED_TRACE(fen);
        TestPosition p(fen, 13);
        p.m_problem.m_nRunState = RS_RUN;
        std::string status;
        EXPECT_EQ(VerifyPositionTypeThreadProc(&p.m_problem, *p, false, 0, 4, &status), 0u);
        EXPECT_EQ(status, "Complete (0 fault(s) found, 0 fixable, 0 fixed)");
        EXPECT_EQ(g_nLastVerificationFaults.load(), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(s_scope->Dir().Path() / "PrecalcFailuresQ.txt"));
}

// A mate stored too long (or no mate stored) is found, logged and, with
// fixing on, written back to the file; the next run is clean.
TEST_F(DataToolsTest, ValueChangedByHandIsFoundAndRepaired) {
    ASSERT_EQ(s_queen, 1);
    TestPosition p("k7/8/2K5/8/8/8/8/6Q1", 13);
    uint64_t index;
    uint8_t original;
    {
        TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
        ASSERT_NE(holder.Get(), nullptr);
        index = holder.Get()->PositionToIndexTriangle(*p);
        const int plies = holder.Get()->IsMateByIndex(&*p);
        ASSERT_GT(plies, 1);
        original = uint8_t((plies + 1) / 2);
    }
    g_globalRegisterSet.ReleaseRegisters(false);
    // The plain file is what verification repairs: the packed one goes.
    std::filesystem::remove(s_scope->Dir().Path() / "Precalc" / "Q.precalc.lz4");
    auto poke = [&](uint8_t value) { PokeQueenFile(index, value); };
    auto peek = [&] { return PeekQueenFile(index); };
    struct Case {
        uint8_t stored;
        const char* why;
    };
    const Case cases[] = {{uint8_t(original + 3), "a mate stored too long"}, {0, "no mate stored"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        poke(c.stored);
        g_globalRegisterSet.ReleaseRegisters(false);
        p.m_problem.m_nRunState = RS_RUN;
        std::string status;
        EXPECT_GE(VerifyPositionTypeThreadProc(&p.m_problem, *p, false, 1, 4, &status), 1u);
        EXPECT_NE(status.find("fixed)"), std::string::npos);
        EXPECT_EQ(status.find(" 0 fixed"), std::string::npos) << status;
        EXPECT_EQ(peek(), original);
        g_globalRegisterSet.ReleaseRegisters(false);
        p.m_problem.m_nRunState = RS_RUN;
        EXPECT_EQ(VerifyPositionTypeThreadProc(&p.m_problem, *p, false, 0, 4, &status), 0u) << status;
    }
    // The log names the faulty index first.
    std::ifstream log(s_scope->Dir().Path() / "PrecalcFailuresQ.txt");
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_EQ(line.substr(0, line.find(',')), std::to_string(index));
    std::filesystem::remove(s_scope->Dir().Path() / "PrecalcFailuresQ.txt");
    // Without fixing a fault stays in the file.
    poke(0);
    g_globalRegisterSet.ReleaseRegisters(false);
    p.m_problem.m_nRunState = RS_RUN;
    std::string status;
    EXPECT_GE(VerifyPositionTypeThreadProc(&p.m_problem, *p, false, 0, 2, &status), 1u);
    EXPECT_EQ(peek(), 0);
    poke(original);
    g_globalRegisterSet.ReleaseRegisters(false);
    std::filesystem::remove(s_scope->Dir().Path() / "PrecalcFailuresQ.txt");
}

// A checking thread that meets an exception of any kind ends the run with
// its text in the failure message; the program goes on.
TEST_F(DataToolsTest, ExceptionInACheckingThreadEndsTheRunWithItsText) {
    ASSERT_EQ(s_queen, 1);
    struct TThrowingHost : THeadlessWindowHost {
        bool AskYesNo(const std::wstring&, const std::wstring&) override {
            throw std::runtime_error("the question could not be shown");
        }
    } host;
    g_pWindowHost.store(&host);
    TestPosition p("k7/8/2K5/8/8/8/8/6Q1", 13);
    const uint64_t index = PlainQueenFileIndex(*p);
    const uint8_t original = PeekQueenFile(index);
    // The data and the host come back whatever the assertions say.
    struct TRestore {
        uint64_t index;
        uint8_t value;
        THeadlessWindowHost* host;
        ~TRestore() {
            PokeQueenFile(index, value);
            g_globalRegisterSet.ReleaseRegisters(false);
            std::filesystem::remove(s_scope->Dir().Path() / "PrecalcFailuresQ.txt");
            g_pWindowHost.store(host);
        }
    } restore{index, original, &m_host};
    // A fault, so that the first one asks whether to fix (fix mode -1).
    PokeQueenFile(index, 0);
    g_globalRegisterSet.ReleaseRegisters(false);
    p.m_problem.m_nRunState = RS_RUN;
    std::string status;
    VerifyPositionTypeThreadProc(&p.m_problem, *p, false, -1, 4, &status);
    EXPECT_EQ(status, "Cancelled");
    const auto events = host.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().m_text,
              L"Check failed because of the following reason:\nthe question could not be shown");
    EXPECT_EQ(PeekQueenFile(index), 0); // nothing fixed
}

// The information line, the steps through the type and the pasted index.
TEST_F(DataToolsTest, InformationToolsReadTheShownPosition) {
    ASSERT_EQ(s_queen, 1);
    TestPosition p("k7/8/1K6/8/8/8/8/6Q1", 3);
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    const uint64_t index = holder.Get()->PositionToIndexTriangle(*p);
    TPrecalcToolAnswer answer = ShowPositionInformation(*p);
    EXPECT_EQ(answer.m_kind, TPrecalcToolAnswer::EKind::Status);
    EXPECT_EQ(answer.m_sText, L"#1 (index of this position: " + std::to_wstring(index) + L")");

    TChessboard board = *p;
    EXPECT_EQ(StepPositionOfType(board, 1).m_kind, TPrecalcToolAnswer::EKind::Nothing);
    EXPECT_GT(holder.Get()->PositionToIndexTriangle(board), index);
    EXPECT_EQ(StepPositionOfType(board, -1).m_kind, TPrecalcToolAnswer::EKind::Nothing);
    EXPECT_EQ(holder.Get()->PositionToIndexTriangle(board), index);

    TChessboard pasted = *p;
    EXPECT_EQ(PastePositionOfTypeByIndex(pasted, "  " + std::to_string(index + 1) + " ").m_kind,
              TPrecalcToolAnswer::EKind::Nothing);
    TChessboard stepped = *p;
    StepPositionOfType(stepped, 1);
    if (holder.Get()->PositionToIndexTriangle(stepped) == index + 1) {
        EXPECT_EQ(std::memcmp(pasted.m_aSquares, stepped.m_aSquares, 64), 0);
    }
    EXPECT_EQ(PastePositionOfTypeByIndex(pasted, "12a").m_sText, L"Expected a integer number");
    // The conversion errors reach the window with their own texts.
    const struct {
        const char* text;
        const char* error;
    } badNumbers[] = {{"  ", "invalid stoull argument"}, {"99999999999999999999999", "stoull argument out of range"}};
    for (const auto& c : badNumbers) {
        try {
            PastePositionOfTypeByIndex(pasted, c.text);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }

    TestPosition black("k7/8/1K6/8/8/8/8/6Q1", 2);
    EXPECT_EQ(ShowPositionInformation(*black).m_sText, L"No information about positions before Black's move");
    EXPECT_EQ(StepPositionOfType(*black, 1).m_sText, L"No info about positions before Black's move");
    TestPosition other("k7/8/1K6/8/8/8/8/5BB1", 3);
    EXPECT_EQ(ShowPositionInformation(*other).m_sText, L"No information about positions of this type");
}

// Browsing the longest mates: each shown position is a mate in ten, the
// counter follows, and after the last one the restart is asked.
TEST_F(DataToolsTest, LongestMateBrowsingWalksTheSetAndRestarts) {
    ASSERT_EQ(s_queen, 1);
    TestPosition p("7k/8/8/8/8/8/8/KQ6", 21);
    int asked = 0;
    const auto yes = [&](const std::wstring&) { return ++asked, true; };
    TPrecalcToolAnswer answer = ShowMaxMatePosition(*p, false, yes);
    ASSERT_EQ(answer.m_kind, TPrecalcToolAnswer::EKind::Status);
    const size_t size = GetMaxMateBrowsingSize();
    ASSERT_GE(size, 2u);
    EXPECT_EQ(answer.m_sText, L"#10 (1/" + std::to_wstring(size) + L")");
    {
        TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
        EXPECT_EQ(holder.Get()->IsMateByIndex(&*p), 19);
    }
    EXPECT_EQ(ShowMaxMatePosition(*p, false, yes).m_sText, L"#10 (2/" + std::to_wstring(size) + L")");
    EXPECT_EQ(ShowMaxMatePosition(*p, true, yes).m_sText, L"#10 (1/" + std::to_wstring(size) + L")");
    EXPECT_EQ(ShowMaxMatePosition(*p, true, yes).m_kind, TPrecalcToolAnswer::EKind::Nothing);
    for (size_t k = 1; k < size; ++k) ShowMaxMatePosition(*p, false, yes);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ShowMaxMatePosition(*p, false, yes).m_sText, L"#10 (1/" + std::to_wstring(size) + L")");
    EXPECT_EQ(asked, 1);
    ClearMaxMateBrowsing();
}

// With every verification in batch mode, the check of all files lists the
// types without data and stops at the first question (answered No).
TEST_F(DataToolsTest, CheckOfAllFilesListsMissingTypes) {
    ASSERT_EQ(s_queen, 1);
    m_host.SetAnswer(false);
    TestPosition p("7k/8/8/8/8/8/8/KQ6", 13);
    VerifyAllPrecalculatedData(false, nullptr, &p.m_problem, 2, nullptr);
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_kind, L"question");
    // Three men without pawns: B and N need no data, Q and R have theirs.
    EXPECT_EQ(events[0].m_text, L"List of missing precalculated data for positions with 3 pieces with pawns:\nP\n\n"
                                L"Should program look for missing precalculated data for positions with more pieces?");
}

// The check of all files ends each type's check with its status line.
TEST_F(DataToolsTest, CheckOfAllFilesGivesEachTypeItsStatusLine) {
    ASSERT_EQ(s_queen, 1);
    m_host.SetAnswer(false);
    TestPosition p("7k/8/8/8/8/8/8/KQ6", 13);
    p.m_problem.m_nRunState = RS_RUN;
    std::vector<std::string> lines;
    VerifyAllPrecalculatedData(true, nullptr, &p.m_problem, 2, nullptr,
                               [&lines](const std::string& line) { lines.push_back(line); });
    // Q and R have data; the check of each ends with its counters.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Complete (0 fault(s) found, 0 fixable, 0 fixed)"), 2);
    g_globalRegisterSet.ReleaseRegisters(false);
}

// The check of all files marks the problem as being solved (and refreshes
// the menus) for each type it checks, not while it looks types up, and
// starts each type with the run state cleared: a stop left from before the
// command does not end it.
TEST_F(DataToolsTest, CheckOfAllFilesMarksEachTypeItChecks) {
    ASSERT_EQ(s_queen, 1);
    ASSERT_EQ(s_rook, 1);
    m_host.SetAnswer(false);
    for (const uint8_t state : {uint8_t(RS_RUN), uint8_t(RS_STOP)}) {
        SCOPED_TRACE(int(state));
        TestPosition p("7k/8/8/8/8/8/8/KQ6", 13);
        p.m_problem.m_nNumber = 41;
        p.m_problem.m_nRunState = state;
        std::vector<bool> runningWhenShown, runningInProgress;
        std::vector<std::string> lines;
        const int refreshes = m_host.m_nMenuRefreshes.load();
        VerifyAllPrecalculatedData(
            true, nullptr, &p.m_problem, 2,
            [&](const TChessboard&) { runningWhenShown.push_back(IsProblemRunning(41, false)); },
            [&](const std::string& line) {
                lines.push_back(line);
                runningInProgress.push_back(IsProblemRunning(41, false));
            });
        // Q and R have data: each is shown, then checked while marked.
        EXPECT_EQ(runningWhenShown, (std::vector<bool>{false, false}));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Complete (0 fault(s) found, 0 fixable, 0 fixed)"), 2);
        EXPECT_FALSE(runningInProgress.empty());
        EXPECT_EQ(std::count(runningInProgress.begin(), runningInProgress.end(), false), 0);
        EXPECT_FALSE(IsProblemRunning(41, false));
        EXPECT_GE(m_host.m_nMenuRefreshes.load() - refreshes, 4);
        g_globalRegisterSet.ReleaseRegisters(false);
    }
}

// A partial check names the longest mate of the data before the second pass
// is prepared, so that a second pass that cannot run does not hide it.
TEST_F(DataToolsTest, PartialCheckNamesItsLongestMateBeforeTheSecondPass) {
    ASSERT_EQ(s_queen, 1);
    std::filesystem::remove(VerificationLogName("Q", false));
    TestPosition p("k7/8/2K5/8/8/8/8/6Q1", 13);
    g_globalRegisterSet.ReleaseRegisters(false);
    p.m_problem.m_nRunState = RS_RUN;
    std::string status;
    const size_t before = m_host.Events().size();
    EXPECT_EQ(VerifyPositionTypeThreadProc(&p.m_problem, *p, true, 0, 2, &status, true), 0u);
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), before + 2);
    EXPECT_EQ(events[before].m_text, L"Max. mate in the partially generated file is #10");
    EXPECT_EQ(events[before + 1].m_text.substr(0, 16), L"Cannot open file");
    g_globalRegisterSet.ReleaseRegisters(false);
}

TEST(TypeEnumerationTest, NextTypeStringsAndTypesWithoutData) {
    struct Case {
        const char* from;
        bool pawns;
        const char* next; // null: none
    };
    const Case cases[] = {
        {"Q", false, "R"},   {"N", false, nullptr}, {"N", true, "P"},   {"P", true, nullptr}, {"QQ", false, "QR"},
        {"QN", false, "Qq"}, {"Qn", false, "RR"},   {"Nn", false, nullptr}, {"Qn", true, "Qp"}, {"Bn", true, "Bp"},
        {"Qp", true, "RR"},  {"QQp", true, "QRR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::string s = c.from;
        const bool more = GetNextTypeString(unsigned(s.size()), s, c.pawns);
        EXPECT_EQ(more, c.next != nullptr);
        if (c.next) {
            EXPECT_EQ(s, c.next);
        }
    }
    // Two letters without pawns, in order.
    std::string s = "QQ";
    std::vector<std::string> all{s};
    while (GetNextTypeString(2, s, false)) all.push_back(s);
    EXPECT_EQ(all.front(), "QQ");
    EXPECT_EQ(all[4], "Qq");
    EXPECT_EQ(all.back(), "Nn");
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());

    for (const char* t : {"B", "N", "NN", "Bp", "NNq", "Brp", "Bnr", "Nqq"}) EXPECT_TRUE(IsTypeWithoutExpectedData(t)) << t;
    for (const char* t : {"Q", "R", "P", "BB", "BN", "Bpr", "NP", "NNp", "BNNq"})
        EXPECT_FALSE(IsTypeWithoutExpectedData(t)) << t;
}

} // namespace

namespace {

// The second pass checks the indexes of the first-pass log and writes its own
// log; a second-pass log left on disk refuses the run until it is merged.
TEST_F(DataToolsTest, SecondPassChecksTheLoggedIndexes) {
    ASSERT_EQ(s_queen, 1);
    TestPosition p("k7/8/2K5/8/8/8/8/6Q1", 13);
    const uint64_t index = PlainQueenFileIndex(*p);
    const uint8_t original = PeekQueenFile(index);
    PokeQueenFile(index, uint8_t(original + 2));
    std::ofstream(VerificationLogName("Q", false)) << index << ",k7/8/2K5/8/8/8/8/6Q1,9,3\n";
    g_globalRegisterSet.ReleaseRegisters(false);
    p.m_problem.m_nRunState = RS_RUN;
    std::string status;
    EXPECT_EQ(VerifyPositionTypeThreadProc(&p.m_problem, *p, false, 1, 2, &status, true), 1u) << status;
    EXPECT_EQ(status, "Complete (1 fault(s) found, 1 fixable, 1 fixed)");
    ASSERT_TRUE(std::filesystem::exists(VerificationLogName("Q", true)));
    // Now the second-pass log is there: the next second pass is refused.
    const size_t before = m_host.Events().size();
    EXPECT_EQ(VerifyPositionTypeThreadProc(&p.m_problem, *p, false, 1, 2, &status, true), 0u);
    ASSERT_EQ(m_host.Events().size(), before + 1);
    EXPECT_EQ(m_host.Events().back().m_text.substr(0, 19), L"A second-pass file ");
    std::filesystem::remove(VerificationLogName("Q", true));
    std::filesystem::remove(VerificationLogName("Q", false));
    g_globalRegisterSet.ReleaseRegisters(false);
}

// Without the second pass asked for, a non-empty first-pass log offers it
// (Yes runs it and writes the second-pass log); an empty log offers nothing.
TEST_F(DataToolsTest, FirstPassLogOffersTheSecondPass) {
    ASSERT_EQ(s_queen, 1);
    TestPosition p("k7/8/2K5/8/8/8/8/6Q1", 13);
    const uint64_t index = PlainQueenFileIndex(*p);
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty log" : "log with an index");
        {
            std::ofstream log(VerificationLogName("Q", false));
            if (!empty) log << index << ",k7/8/2K5/8/8/8/8/6Q1,3,3\n";
        }
        g_globalRegisterSet.ReleaseRegisters(false);
        p.m_problem.m_nRunState = RS_RUN;
        std::string status;
        const size_t before = m_host.Events().size();
        EXPECT_EQ(VerifyPositionTypeThreadProc(&p.m_problem, *p, false, 0, 2, &status), 0u) << status;
        size_t offers = 0;
        const auto events = m_host.Events();
        for (size_t e = before; e < events.size(); ++e)
            offers += events[e].m_text.rfind(L"Unempty log file PrecalcFailuresQ.txt already exists\nApply second-pass "
                                             L"fixes to data?",
                                             0) == 0;
        EXPECT_EQ(offers, empty ? 0u : 1u);
        EXPECT_EQ(std::filesystem::exists(VerificationLogName("Q", true)), false); // no fault: nothing logged
        std::filesystem::remove(VerificationLogName("Q", true));
        std::filesystem::remove(VerificationLogName("Q", false));
    }
    g_globalRegisterSet.ReleaseRegisters(false);
}

} // namespace

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// One thread writes the same files as sixteen.
TEST_F(DataToolsTest, OneThreadWritesTheSameFilesAsSixteen) {
    ASSERT_EQ(s_rook, 1);
    const std::string plain = ReadAll(DataFile("R")), packed = ReadAll(s_scope->Dir().Path() / "Precalc" / "R.precalc.lz4");
    ASSERT_FALSE(plain.empty());
    g_globalRegisterSet.ReleaseRegisters(false);
    {
        TScopedTempDir other;
        EXPECT_EQ(GenerateTypeFromSeed("7k/8/8/8/8/8/8/KR6", "R", 1), 1);
        g_globalRegisterSet.ReleaseRegisters(false);
        EXPECT_TRUE(ReadAll(other.Path() / "Precalc" / "R.precalc") == plain);
        EXPECT_TRUE(ReadAll(other.Path() / "Precalc" / "R.precalc.lz4") == packed);
    }
    g_globalRegisterSet.m_nMemoryBudget = 1 << 24;
}

// A run stopped after a level goes on from the saved level and writes the
// same files as a run straight through. The stop comes as soon as the saved
// level reaches a mate in four, wherever the next level then stands.
TEST_F(DataToolsTest, StoppedRunResumedWritesTheSameFiles) {
    ASSERT_EQ(s_rook, 1);
    const std::string plain = ReadAll(DataFile("R")), packed = ReadAll(s_scope->Dir().Path() / "Precalc" / "R.precalc.lz4");
    ASSERT_FALSE(plain.empty());
    g_globalRegisterSet.ReleaseRegisters(false);
    {
        TScopedTempDir other;
        const std::filesystem::path iter = other.Path() / "Precalc" / "R.precalc.iter";
        TestPosition start("7k/8/8/8/8/8/8/KR6");
        TChessboard* const own = start.m_problem.m_pStartPosition;
        start.m_problem.m_pStartPosition = &*start;
        auto savedLevel = [&] {
            const std::string bytes = ReadAll(iter);
            return bytes.size() == 4 ? int(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8)) : 0;
        };
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done.load()) {
                if (savedLevel() >= 7) {
                    start.m_problem.RequestStop();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        g_globalRegisterSet.MarkGeneration("R", true);
        TGlobalRegister first(PositionTypeCodeOfString("R"));
        const uint8_t stopped = GeneratePrecalcData(&first, &start.m_problem, nullptr, nullptr, 1);
        done = true;
        watcher.join();
        EXPECT_EQ(stopped, 255);
        const int level = savedLevel();
        EXPECT_GE(level, 7);
        EXPECT_LT(level, 31);
        EXPECT_FALSE(std::filesystem::exists(other.Path() / "Precalc" / "R.precalc.lz4"));
        g_globalRegisterSet.ReleaseRegisters(false);

        start.m_problem.m_nRunState = RS_RUN;
        const size_t events = m_host.Events().size();
        TGlobalRegister second(PositionTypeCodeOfString("R"));
        EXPECT_EQ(GeneratePrecalcData(&second, &start.m_problem, nullptr, nullptr, 16), 1);
        g_globalRegisterSet.MarkGeneration("R", false);
        EXPECT_EQ(m_host.Events().size(), events + 1); // the question to go on
        start.m_problem.m_pStartPosition = own;
        g_globalRegisterSet.ReleaseRegisters(false);
        EXPECT_TRUE(ReadAll(other.Path() / "Precalc" / "R.precalc") == plain);
        EXPECT_TRUE(ReadAll(other.Path() / "Precalc" / "R.precalc.lz4") == packed);
    }
    g_globalRegisterSet.m_nMemoryBudget = 1 << 24;
}

} // namespace

namespace {

// A run over the queen data checked by hand, index by index, with one slot
// position: the index of a mate in a few moves stored as no mate in memory.
class QueenRunTest : public DataToolsTest {
protected:
    void SetUp() override {
        DataToolsTest::SetUp();
        ASSERT_EQ(s_queen, 1);
        g_globalRegisterSet.ReleaseRegisters(false);
        m_pHolder = std::make_unique<TGlobalRegisterHolder>(GetGlobalRegister(&*m_faulty));
        TGlobalRegister* r = m_pHolder->Get();
        ASSERT_NE(r, nullptr);
        m_nFaulty = r->PositionToIndexTriangle(*m_faulty);
        m_nGood = r->PositionToIndexTriangle(*m_good);
        ASSERT_GT(r->ReadValueByIndex(m_nFaulty), 0);
        ASSERT_GT(r->ReadValueByIndex(m_nGood), 0);
        r->SetMateByIndex(m_nFaulty, 0);
        m_faulty.m_problem.m_nRunState = RS_RUN;
        m_run.m_pProblem = &m_faulty.m_problem;
        m_run.m_pRegister = r;
        m_run.m_sType = r->m_sType;
        m_run.m_nIndexCount = r->GetIndexCount();
        m_run.m_slots.push_back(&*m_slot);
        m_run.m_fnProgress = [this](const std::string& line) { m_lines.push_back(line); };
    }
    void TearDown() override {
        m_pHolder.reset();
        // The register in memory holds the changed value: it goes.
        g_globalRegisterSet.ReleaseRegisters(false);
        std::filesystem::remove(VerificationLogName("Q", false));
        DataToolsTest::TearDown();
    }
    // Checks `index` on a thread of its own.
    void CheckOnOtherThread(uint64_t index) {
        std::thread([&] { VerifyPositionIndex(m_run, index); }).join();
    }
    size_t SlotWarnings() const {
        size_t n = 0;
        for (const auto& e : m_host.Events())
            n += e.m_text == L"Too many threads spawned by concurrency::parallel_for...";
        return n;
    }

    TestPosition m_faulty{"k7/8/2K5/8/8/8/8/6Q1", 13};
    TestPosition m_good{"k7/8/1K6/8/8/8/8/6Q1", 13};
    TestPosition m_slot{"k7/8/1K6/8/8/8/8/6Q1", 13};
    std::unique_ptr<TGlobalRegisterHolder> m_pHolder;
    TVerificationState m_run;
    std::vector<std::string> m_lines;
    uint64_t m_nFaulty = 0, m_nGood = 0;
};

// A thread that finds every slot taken warns once and keeps its indexes for
// the check after the loop: the fault it met is found then, not lost.
TEST_F(QueenRunTest, ThreadWithoutSlotWarnsAndLosesNoIndex) {
    VerifyPositionIndex(m_run, m_nGood); // this thread takes the only slot
    CheckOnOtherThread(m_nFaulty);
    CheckOnOtherThread(m_nGood);
    EXPECT_EQ(SlotWarnings(), 1u);
    EXPECT_EQ(m_run.m_nFaults, 0u);
    VerifyDeferredIndexes(m_run);
    EXPECT_EQ(m_run.m_nFaults, 1u);
    EXPECT_EQ(m_run.m_nFixable, 1u);
    EXPECT_TRUE(m_run.m_deferredIndexes.empty());
    // The slot position was never shared: its own thread still finds it.
    VerifyPositionIndex(m_run, m_nGood);
    EXPECT_EQ(m_run.m_nFaults, 1u);
    EXPECT_EQ(SlotWarnings(), 1u);
}

// The boxes of a run in the user's language: the slot warning with the
// warning icon and the localised caption, the fix question under the fixed
// caption "Question".
TEST_F(QueenRunTest, SlotWarningAndFixQuestionBoxes) {
    const int32_t language = LanguageId.load();
    LanguageId = 0;
    m_run.m_nFixMode = -1;
    VerifyPositionIndex(m_run, m_nGood); // this thread takes the only slot
    CheckOnOtherThread(m_nFaulty);
    VerifyDeferredIndexes(m_run);
    LanguageId = language;
    const struct {
        const wchar_t* kind;
        const wchar_t* text;
        const wchar_t* caption;
    } expected[] = {
        {L"error", L"Too many threads spawned by concurrency::parallel_for...", L"Informacja"},
        {L"question", L"Error encountered. Try fix?", L"Question"},
    };
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].m_kind, expected[i].kind) << i;
        EXPECT_EQ(events[i].m_text, expected[i].text) << i;
        EXPECT_EQ(events[i].m_caption, expected[i].caption) << i;
    }
    EXPECT_EQ(m_run.m_nFixMode, 1);
}

// The progress line comes when 500,000 indexes have been processed since
// the last one, with the counters as they stand, and not before.
TEST_F(QueenRunTest, ProgressLineEveryHalfMillionIndexes) {
    m_run.m_nProcessed = 499998;
    VerifyPositionIndex(m_run, m_nGood);
    EXPECT_TRUE(m_lines.empty());
    VerifyPositionIndex(m_run, m_nFaulty);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0], VerificationProgressText(500000, m_run.m_nIndexCount, 1, 1, 0));
    VerifyPositionIndex(m_run, m_nGood);
    EXPECT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_run.m_nLastProgress.load(), 500000u);
}

TEST(VerificationProgressTextTest, PercentAndCounters) {
    struct Case {
        uint64_t processed, count, faults, fixable, fixed;
        const char* text;
    };
    const Case cases[] = {
        {500000, 2000000, 3, 2, 1, "25.0% (3 fault(s) found, 2 fixable, 1 fixed)"},
        {1000000, 3000000, 0, 0, 0, "33.3% (0 fault(s) found, 0 fixable, 0 fixed)"},
        {12000000000ull, 12000000000ull, 5000000000ull, 1, 0, "100.0% (5000000000 fault(s) found, 1 fixable, 0 fixed)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerificationProgressText(c.processed, c.count, c.faults, c.fixable, c.fixed), c.text);
}

// Without a plain data file to update, a run asked to fix says so and
// checks without fixing; a run not asked to fix says nothing.
TEST_F(DataToolsTest, DataFileThatCannotBeUpdatedIsAnnounced) {
    ASSERT_EQ(s_rook, 1);
    const std::filesystem::path file = DataFile("R"), away = file.string() + ".away";
    ASSERT_TRUE(std::filesystem::exists(file.string() + ".lz4"));
    g_globalRegisterSet.ReleaseRegisters(false);
    std::filesystem::rename(file, away);
    const std::wstring expected = L"Cannot open file " + file.wstring() +
                                  L" for update.\nAny detected incoherencies will not be fixed.\n\nUse ini option "
                                  L"AskIfSaveAfterDecompressAllToMem in order to create updatable uncompressed "
                                  L"precalc file.";
    // The text is the same in Polish: only the caption follows the language.
    const int32_t language = LanguageId.load();
    for (const int8_t fixMode : {int8_t(1), int8_t(0), int8_t(2)}) {
        SCOPED_TRACE(int(fixMode));
        LanguageId = fixMode == 2 ? 0 : language;
        TestPosition p("7k/8/8/8/8/8/8/KR6", 13);
        p.m_problem.m_nRunState = RS_RUN;
        const size_t before = m_host.Events().size();
        std::string status;
        EXPECT_EQ(VerifyPositionTypeThreadProc(&p.m_problem, *p, false, fixMode, 2, &status), 0u);
        EXPECT_EQ(status, "Complete (0 fault(s) found, 0 fixable, 0 fixed)");
        const auto events = m_host.Events();
        size_t announced = 0;
        for (size_t i = before; i < events.size(); ++i) announced += events[i].m_text == expected;
        EXPECT_EQ(announced, fixMode ? 1u : 0u);
        g_globalRegisterSet.ReleaseRegisters(false);
    }
    LanguageId = language;
    std::filesystem::rename(away, file);
}

// With the developer setting on and Ctrl and Shift held, loading an LZ4 data
// file also writes the decoded image beside it: the plain file's bytes.
TEST_F(DataToolsTest, DecodedLz4ImageIsWrittenOnlyWhenAsked) {
    ASSERT_EQ(s_rook, 1);
    const std::filesystem::path lz4 = DataFile("R").string() + ".lz4", copy = lz4.string() + ".unpacked";
    ASSERT_TRUE(std::filesystem::exists(lz4));
    const uint8_t customized = CustomizedVersion.load();
    struct Case {
        uint8_t customized;
        bool keys, written;
    };
    const Case cases[] = {{1, true, true}, {0, true, false}, {1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.customized) << c.keys);
        std::filesystem::remove(copy);
        g_globalRegisterSet.ReleaseRegisters(false);
        CustomizedVersion = c.customized;
        m_host.SetControlAndShiftDown(c.keys);
        TestPosition p("7k/8/8/8/8/8/8/KR6", 13);
        TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
        ASSERT_NE(holder.Get(), nullptr);
        ASSERT_EQ(std::filesystem::exists(copy), c.written);
        if (c.written) {
            EXPECT_EQ(ReadAll(copy), ReadAll(DataFile("R")));
        }
    }
    CustomizedVersion = customized;
    m_host.SetControlAndShiftDown(false);
    std::filesystem::remove(copy);
    g_globalRegisterSet.ReleaseRegisters(false);
}

} // namespace
