// Data of a type whose generation has not ended are never used: the loader
// refuses them and says so in the user's language, and a solve entering that
// ending finds the keys it finds without data. Finished, the data serve.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "problem/text_utils.h"
#include "platform/gui_log.h"
#include "support/brute_force_solver.h"
#include "support/log_lines.h"
#include "support/precalc_generation.h"
#include "support/problem_solving.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::TPrecalcDataScope;

namespace {

namespace fs = std::filesystem;

struct TKilled {};

constexpr const char* kRookEnding = "8/8/8/5R2/8/8/k2K4/8";
constexpr int kRookMoves = 5;

// One run of the rook type answering every question with Yes; killed (254)
// while the level `killAt` is saved, when given.
uint8_t RunRookType(uint16_t killAt) {
    THeadlessWindowHost yes(true);
    TWindowHost* const previous = g_pWindowHost.load();
    g_pWindowHost = &yes;
    SetLevelWriteHookForTests([killAt](uint16_t level) {
        if (level == killAt) throw TKilled{};
    });
    uint8_t result = 254;
    try {
        result = testing_support::GenerateTypeFromSeed("7k/8/8/8/8/8/8/KR6", "R", 4);
    } catch (const TKilled&) {
        g_globalRegisterSet.ReleaseRegisters(false);
    }
    SetLevelWriteHookForTests(nullptr);
    g_pWindowHost = previous;
    return result;
}

struct TSolved {
    std::set<std::string> keys;
    uint64_t nodes = 0;
};

// The search reads the data the set holds: the rook data are taken (when
// the loader gives them) for the solve.
TSolved SolveRookEnding() {
    g_globalRegisterSet.ReleaseRegisters(false);
    TestPosition position("7k/8/8/8/8/8/8/KR6", 9);
    TGlobalRegisterHolder held(GetGlobalRegister(&*position));
    auto problem = testing_support::MakeProblem(kRookEnding, kRookMoves);
    TSolved out;
    out.keys = testing_support::UciSet(testing_support::Solve(*problem));
    out.nodes = problem->m_nNodeCount.load();
    return out;
}

// Whether the loader hands out the rook data; the host records what it said.
bool RookDataServe() {
    g_globalRegisterSet.ReleaseRegisters(false);
    TestPosition position("7k/8/8/8/8/8/8/KR6", 9);
    TGlobalRegisterHolder held(GetGlobalRegister(&*position));
    const bool served = held.Get() != nullptr;
    return served;
}

// A run of the problem's type, as the window's command starts it, that the
// window stops while level 4 is saved; the run's result.
uint8_t RunStoppedAtLevelFour(TChessProblem& problem, const char* type) {
    TChessProblem* const running = &problem;
    SetLevelWriteHookForTests([running](uint16_t level) {
        if (level == 4) running->RequestOutsideStop();
    });
    g_globalRegisterSet.MarkGeneration(type, true);
    TGlobalRegister generation(PositionTypeCodeOfString(type));
    const uint8_t result = GeneratePrecalcData(&generation, running, nullptr, nullptr, 4);
    g_globalRegisterSet.MarkGeneration(type, false);
    SetLevelWriteHookForTests(nullptr);
    return result;
}

size_t CountIncompleteReports(const THeadlessWindowHost& host) {
    size_t n = 0;
    for (const THeadlessWindowHost::TEvent& e : host.Events())
        n += e.m_text == L"Dane dla pozycji typu R wygl\u0105daj\u0105 na nie do ko\u0144ca wygenerowane.";
    return n;
}

class UnfinishedDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TPrecalcDataScope empty;
        s_plain = new TSolved(SolveRookEnding());
    }
    static void TearDownTestSuite() {
        delete s_plain;
        s_plain = nullptr;
    }
    void SetUp() override { g_pWindowHost.store(&m_host); }
    void TearDown() override {
        g_pWindowHost.store(nullptr);
        LanguageId = 1;
    }

    THeadlessWindowHost m_host{true};
    static TSolved* s_plain;
};

TSolved* UnfinishedDataTest::s_plain = nullptr;

// Runs cut or stopped part-way, once or after a resume: the files left are
// refused with a report, and the solve keeps the keys of the solve without
// data (those of the brute-force search). Resumed to the end, the data serve
// with the same keys and fewer nodes.
TEST_F(UnfinishedDataTest, UnfinishedDataAreRefusedAndTheSolveKeepsItsKeys) {
    const std::vector<std::string> expected = brute_force::FindKeys(kRookEnding, kRookMoves);
    ASSERT_EQ(s_plain->keys, std::set<std::string>(expected.begin(), expected.end()));
    enum class EState { CutSave, CutSaveAfterResume, StoppedAfterALevel };
    for (const EState state : {EState::CutSave, EState::CutSaveAfterResume, EState::StoppedAfterALevel}) {
        SCOPED_TRACE(int(state));
        TPrecalcDataScope scope;
        const fs::path data = scope.Dir().Path() / "Precalc" / "R.precalc";
        // The user removes the marker a cut save leaves before the type runs again.
        const auto clearCutSave = [&data] { fs::remove(fs::path(data) += ".SAVE_PENDING"); };
        ASSERT_EQ(RunRookType(8), 254);
        if (state == EState::CutSaveAfterResume) {
            clearCutSave();
            ASSERT_EQ(RunRookType(14), 254);
        }
        if (state == EState::StoppedAfterALevel) {
            // What a stop after level 7 leaves: the level's files, no marker.
            clearCutSave();
            for (const fs::directory_entry& entry : fs::directory_iterator(data.parent_path()))
                if (entry.path().filename().string().find(kSaveTemporaryMark) != std::string::npos) fs::remove(entry.path());
        }
        ASSERT_TRUE(fs::exists(data));

        // Each state stands for a run of its own; within it the report comes once.
        ForgetPostedNotices();
        const size_t reports = CountIncompleteReports(m_host);
        EXPECT_FALSE(RookDataServe());
        EXPECT_EQ(CountIncompleteReports(m_host), reports + 1);
        EXPECT_FALSE(RookDataServe());
        EXPECT_EQ(CountIncompleteReports(m_host), reports + 1);
        EXPECT_EQ(SolveRookEnding().keys, s_plain->keys);
        if (state != EState::CutSave) continue;

        clearCutSave();
        ASSERT_EQ(RunRookType(0), 1);
        EXPECT_TRUE(RookDataServe());
        const TSolved with = SolveRookEnding();
        EXPECT_EQ(with.keys, s_plain->keys);
        EXPECT_LT(with.nodes, s_plain->nodes);
    }
}

// The report is the one Polish text in every language; its caption follows
// the language setting.
TEST_F(UnfinishedDataTest, TheReportIsPolishInEveryLanguage) {
    TPrecalcDataScope scope;
    ASSERT_EQ(RunRookType(8), 254);
    // A note with an information icon: its caption says "Warning", not "Error".
    const std::wstring captions[] = {L"Ostrze\u017Cenie", L"Warning", L"\u0423\u0432\u0430\u0433\u0430"};
    for (int language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        LanguageId = language;
        ForgetPostedNotices();
        EXPECT_FALSE(RookDataServe());
        ASSERT_FALSE(m_host.Events().empty());
        const THeadlessWindowHost::TEvent e = m_host.Events().back();
        EXPECT_EQ(e.m_text, L"Dane dla pozycji typu R wygl\u0105daj\u0105 na nie do ko\u0144ca wygenerowane.")
            << WideToUtf8(e.m_text);
        EXPECT_EQ(e.m_kind, L"information");
        EXPECT_EQ(e.m_caption, captions[language]);
    }
}

// A run stopped from the window part-way, then a solve in the same process:
// what the run loaded is not read (the keys are those without data), and the
// stop ended the run only, so the solve of the run's own problem answers.
TEST_F(UnfinishedDataTest, AStoppedRunLeavesNothingTheNextSolveReads) {
    TPrecalcDataScope scope;
    // The run works on the problem of the ending, as the window's command
    // does; the window's stop while level 4 is saved ends the next level.
    auto problem = testing_support::MakeProblem(kRookEnding, kRookMoves);
    ASSERT_EQ(RunStoppedAtLevelFour(*problem, "R"), 255);

    auto fresh = testing_support::MakeProblem(kRookEnding, kRookMoves);
    EXPECT_EQ(testing_support::UciSet(testing_support::Solve(*fresh)), s_plain->keys);
    EXPECT_EQ(testing_support::UciSet(testing_support::Solve(*problem)), s_plain->keys);
}

// The same for a four-man ending, the case a composer met: a KRKN run stopped
// at an early level left data that answered its mates with "no solution".
TEST_F(UnfinishedDataTest, AStoppedFourManRunLeavesNothingTheNextSolveReads) {
    TPrecalcDataScope scope;
    constexpr const char* kKnightEnding = "8/8/8/8/8/6K1/8/4R1nk";
    constexpr int kKnightMoves = 6;
    const std::set<std::string> plain =
        testing_support::UciSet(testing_support::Solve(*testing_support::MakeProblem(kKnightEnding, kKnightMoves)));
    ASSERT_FALSE(plain.empty());
    // The rook ending the capture of the knight leads to is finished first.
    ASSERT_EQ(RunRookType(0), 1);

    auto problem = testing_support::MakeProblem(kKnightEnding, kKnightMoves);
    ASSERT_EQ(RunStoppedAtLevelFour(*problem, "Rn"), 255);

    auto fresh = testing_support::MakeProblem(kKnightEnding, kKnightMoves);
    EXPECT_EQ(testing_support::UciSet(testing_support::Solve(*fresh)), plain);
}

// Finished files carry a checksum record. A flipped bit, a cut file and a
// file of garbage are each refused with a report naming each file, and the
// solve keeps its keys (files without a record: data_record_test.cpp).
TEST_F(UnfinishedDataTest, DamagedFinishedFilesAreRefusedAndReported) {
    enum class EDamage { FlippedBit, Cut, Garbage, CompressedOnly };
    for (const EDamage damage : {EDamage::FlippedBit, EDamage::Cut, EDamage::Garbage, EDamage::CompressedOnly}) {
        SCOPED_TRACE(int(damage));
        TPrecalcDataScope scope;
        ASSERT_EQ(RunRookType(0), 1);
        const fs::path plain = scope.Dir().Path() / "Precalc" / "R.precalc";
        const fs::path lz4 = fs::path(plain) += ".lz4";
        for (const fs::path& file : {plain, lz4}) {
            ASSERT_TRUE(fs::exists(fs::path(file) += ".fnv")) << file;
            std::vector<char> bytes;
            {
                std::ifstream in(file, std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            ASSERT_GT(bytes.size(), 64u);
            switch (damage) {
            case EDamage::FlippedBit: bytes[bytes.size() / 2] ^= 0x10; break;
            case EDamage::Cut: bytes.resize(bytes.size() - 7); break;
            case EDamage::Garbage:
                for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 37 + 11);
                break;
            case EDamage::CompressedOnly: bytes[bytes.size() / 2] ^= 0x10; break;
            }
            std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        }
        // Only the damaged compressed file left: it is read and reported once.
        if (damage == EDamage::CompressedOnly) fs::remove(plain);
        const size_t before = m_host.Events().size();
        ForgetPostedNotices(); // each case stands for a run of its own
        const size_t logged = testing_support::ReadLines(GetGuiLogPath()).size();
        const bool served = RookDataServe();
        size_t plainReports = 0, lz4Reports = 0;
        const auto events = m_host.Events();
        for (size_t i = before; i < events.size(); ++i) {
            lz4Reports += events[i].m_text.find(L"The data file " + lz4.wstring() + L" is damaged") == 0;
            plainReports += events[i].m_text.find(L"The data file " + plain.wstring() + L" is damaged") == 0;
        }
        EXPECT_FALSE(served);
        // A box and a log line for each damaged file the loader tried.
        EXPECT_EQ(lz4Reports, 1u);
        EXPECT_EQ(plainReports, damage == EDamage::CompressedOnly ? 0u : 1u);
        const std::vector<std::string> log = testing_support::ReadLines(GetGuiLogPath());
        size_t refusals = 0;
        for (size_t i = logged; i < log.size(); ++i)
            refusals += log[i].find(" is damaged or incomplete: refused.") != std::string::npos;
        EXPECT_EQ(refusals, damage == EDamage::CompressedOnly ? 1u : 2u);
        EXPECT_EQ(SolveRookEnding().keys, s_plain->keys);
    }
}

} // namespace

namespace {

// A knight ending generated before its rook ending: the failure report
// shows the collected error as it is, and Yes to removing the partial files
// removes the data file and its level file, so no later visit warns.
TEST(GenerationOrderTest, AFourManRunWithoutItsThreeManDataShowsTheErrorAndRemovesItsFiles) {
    struct TCase {
        int language;
        const wchar_t* heading;
    };
    const TCase cases[] = {
        {1, L"An error occurred during data generation.\n"},
        {0, L"B\u0142\u0105d generowania danych.\n"},
        {2, L"An error occurred during data generation.\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.language);
        TPrecalcDataScope scope;
        LanguageId = c.language;
        THeadlessWindowHost host(true);
        g_pWindowHost = &host;
        const uint8_t result = testing_support::GenerateTypeFromSeed("8/8/8/8/8/6K1/8/4R1nk", "Rn", 4);
        g_pWindowHost = nullptr;
        LanguageId = 1;
        EXPECT_EQ(result, 0);
        const std::wstring report = std::wstring(c.heading) + L"No global register found for position type R\n";
        bool reported = false;
        for (const THeadlessWindowHost::TEvent& e : host.Events()) reported |= e.m_text.rfind(report, 0) == 0;
        EXPECT_TRUE(reported);
        TGlobalRegister knight(PositionTypeCodeOfString("Rn"));
        const fs::path data = knight.GetFileName(0, false, false);
        EXPECT_FALSE(fs::exists(data)) << data;
        EXPECT_FALSE(fs::exists(data.string() + ".iter")) << data;
        EXPECT_FALSE(knight.HasUnfinishedGeneration());
    }
}

} // namespace
