// A generation that finds the files of an earlier run goes on from them only
// where the data file agrees with its ".iter" file: a half-made file beside
// a level that reads finished is made anew, never certified by the checksum
// records (it answered "no solution" for mates it had not reached), and a
// foreign level beside finished data leaves them usable. The rook type's
// problems then answer as they do without data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/data_checksum.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "problem/text_utils.h"
#include "support/precalc_generation.h"
#include "support/problem_solving.h"
#include "support/test_position.h"

using testing_support::TPrecalcDataScope;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct TKilled {};

constexpr const char* kRookSeed = "7k/8/8/8/8/8/8/KR6";

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

fs::path RookFile(const TPrecalcDataScope& scope, const char* ending) {
    return scope.Dir().Path() / "Precalc" / (std::string("R.precalc") + ending);
}

// One run of the rook type, its questions answered by `host`; 254 when a
// hook killed it.
uint8_t RunRookType(THeadlessWindowHost& host) {
    g_pWindowHost = &host;
    uint8_t result = 254;
    try {
        result = testing_support::GenerateTypeFromSeed(kRookSeed, "R", 4);
    } catch (const TKilled&) {
        g_globalRegisterSet.ReleaseRegisters(false);
    }
    g_pWindowHost = nullptr;
    return result;
}

struct TRookProblem {
    const char* placement;
    int moves;
};
// Solved with all solutions: keys of these made the half-made data answer
// "no solution" (b3b4, b3c4 and d6c6 in the first, c4e4 in the last).
const TRookProblem kProblems[] = {
    {"1k6/8/3R4/8/8/1K6/8/8", 8},
    {"8/8/7k/8/2K5/6R1/8/8", 9},
    {"8/3k4/8/2K5/2R5/8/8/8", 7},
};

std::set<std::string> SolveRookProblem(const TRookProblem& p) {
    auto problem = testing_support::MakeProblem(p.placement, p.moves, true, 1, 4);
    return testing_support::UciSet(testing_support::Solve(*problem));
}

class ResumeAgreementTest : public ::testing::Test {
protected:
    // The files of a run cut after level 3 and of a finished run, and the
    // answers of the problems without any data.
    static void SetUpTestSuite() {
        s_files = new std::map<std::string, Bytes>();
        s_plainKeys = new std::vector<std::set<std::string>>();
        {
            TPrecalcDataScope scope;
            for (const TRookProblem& p : kProblems) s_plainKeys->push_back(SolveRookProblem(p));
        }
        for (const uint16_t killedAt : {4, 8, 9}) {
            TPrecalcDataScope scope;
            SetLevelWriteHookForTests([killedAt](uint16_t level) {
                if (level == killedAt) throw TKilled{};
            });
            THeadlessWindowHost host(true);
            ASSERT_EQ(RunRookType(host), 254);
            SetLevelWriteHookForTests(nullptr);
            (*s_files)["level " + std::to_string(killedAt - 1)] = ReadBytes(RookFile(scope, ""));
        }
        TPrecalcDataScope scope;
        THeadlessWindowHost host(true);
        ASSERT_EQ(RunRookType(host), 1);
        for (const char* ending : {"", ".iter", ".lz4", ".fnv", ".lz4.fnv", ".BAK"})
            (*s_files)[ending] = ReadBytes(RookFile(scope, ending));
    }
    static void TearDownTestSuite() {
        delete s_files;
        delete s_plainKeys;
        s_files = nullptr;
        s_plainKeys = nullptr;
    }
    void TearDown() override { SetLevelWriteHookForTests(nullptr); }

    // The finished run's files, then the state's own changes.
    static void LayFinishedFiles(const TPrecalcDataScope& scope) {
        fs::create_directories(RookFile(scope, "").parent_path());
        for (const char* ending : {"", ".iter", ".lz4", ".fnv", ".lz4.fnv", ".BAK"})
            WriteBytes(RookFile(scope, ending), s_files->at(ending));
    }

    // The problems answer with the data in the folder as they do without.
    static void ExpectAnswersAsWithoutData() {
        g_globalRegisterSet.ReleaseRegisters(false);
        for (size_t i = 0; i < std::size(kProblems); ++i) {
            SCOPED_TRACE(kProblems[i].placement);
            EXPECT_EQ(SolveRookProblem(kProblems[i]), s_plainKeys->at(i));
        }
        g_globalRegisterSet.ReleaseRegisters(false);
    }

    static std::map<std::string, Bytes>* s_files;
    static std::vector<std::set<std::string>>* s_plainKeys;
};

std::map<std::string, Bytes>* ResumeAgreementTest::s_files = nullptr;
std::vector<std::set<std::string>>* ResumeAgreementTest::s_plainKeys = nullptr;

TEST_F(ResumeAgreementTest, TheProblemsHaveTheirKnownKeys) {
    ASSERT_EQ(s_plainKeys->size(), std::size(kProblems));
    for (const char* key : {"b3b4", "b3c4", "d6c6"})
        EXPECT_TRUE(s_plainKeys->at(0).count(key)) << key;
    EXPECT_EQ(s_plainKeys->at(1).size(), 7u);
    EXPECT_TRUE(s_plainKeys->at(2).count("c4e4"));
}

// A half-made data file beside a level file that reads finished: the run
// makes the data anew (the first level's progress is reported), and the
// records it writes are those of the finished data.
TEST_F(ResumeAgreementTest, HalfMadeFileBesideAFinishedLevelIsMadeAnew) {
    struct TCase {
        const char* name;
        const char* file;  // the data file laid in place of the finished one
        Bytes level;       // the level file laid beside it, when not empty
        bool changedValue; // one finished value made longer by a move
    };
    const TCase cases[] = {
        {"the finished run's backup copied back", ".BAK", {}, false},
        {"a file cut at level 3", "level 3", {}, false},
        {"the backup beside the text 99999", ".BAK", Bytes{'9', '9', '9', '9', '9'}, false},
        {"finished values with one of them wrong", "", {}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPrecalcDataScope scope;
        LayFinishedFiles(scope);
        Bytes laid = s_files->at(c.file);
        if (c.changedValue) {
            const auto mate =
                std::find_if(laid.begin() + 1, laid.end(), [](uint8_t v) { return v > 3; });
            ASSERT_NE(mate, laid.end());
            ++*mate;
        }
        WriteBytes(RookFile(scope, ""), laid);
        if (!c.level.empty()) WriteBytes(RookFile(scope, ".iter"), c.level);
        for (const char* ending : {".fnv", ".lz4", ".lz4.fnv"}) fs::remove(RookFile(scope, ending));
        ASSERT_NE(ReadBytes(RookFile(scope, "")), s_files->at(""));
        THeadlessWindowHost host(true);
        EXPECT_EQ(RunRookType(host), 1);
        // No question claims data up to the final level.
        for (const THeadlessWindowHost::TEvent& e : host.Events())
            EXPECT_EQ(e.m_text.find(L"contains up to #"), std::wstring::npos) << e.m_text;
        EXPECT_EQ(ReadBytes(RookFile(scope, "")), s_files->at(""));
        EXPECT_EQ(CheckDataChecksum(RookFile(scope, ""), "R"), TChecksumVerdict::Match);
        EXPECT_EQ(CheckDataChecksum(RookFile(scope, ".lz4"), "R"), TChecksumVerdict::Match);
        const Bytes log = ReadBytes(GetGuiLogPath());
        EXPECT_NE(
            std::string(log.begin(), log.end()).find("the generation starts from the first level"),
            std::string::npos);
        ExpectAnswersAsWithoutData();
    }
}

// A working file that holds less than its level file names (the backup of
// a stopped run copied back, after a White or a Black level; an early file
// beside a later level): the run goes on from the level the file proves,
// without the question, and ends with the data of a whole run.
TEST_F(ResumeAgreementTest, WorkingFileBehindItsLevelGoesOnFromTheLevelItProves) {
    struct TCase {
        const char* name;
        const char* file;
        uint8_t level;
        bool backup; // the file is also the backup beside it
        const char* goesOnFrom;
    };
    const TCase cases[] = {
        {"the backup of level 7 copied back beside level 8", "level 7", 8, true, "level 8."},
        {"the backup of level 8 copied back beside level 9", "level 8", 9, true, "level 9."},
        {"a file of level 3 beside level 8", "level 3", 8, false, "level 4."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPrecalcDataScope scope;
        fs::create_directories(RookFile(scope, "").parent_path());
        WriteBytes(RookFile(scope, ""), s_files->at(c.file));
        WriteBytes(RookFile(scope, ".BAK"), s_files->at(c.backup ? c.file : "level 7"));
        WriteBytes(RookFile(scope, ".iter"), Bytes{c.level, 0, 0, 0});
        THeadlessWindowHost host(true);
        EXPECT_EQ(RunRookType(host), 1);
        for (const THeadlessWindowHost::TEvent& e : host.Events())
            EXPECT_EQ(e.m_text.find(L"contains up to #"), std::wstring::npos) << e.m_text;
        const Bytes log = ReadBytes(GetGuiLogPath());
        EXPECT_NE(std::string(log.begin(), log.end())
                      .find(std::string("the generation goes on from ") + c.goesOnFrom),
                  std::string::npos);
        EXPECT_EQ(ReadBytes(RookFile(scope, "")), s_files->at(""));
        EXPECT_EQ(CheckDataChecksum(RookFile(scope, ""), "R"), TChecksumVerdict::Match);
        ExpectAnswersAsWithoutData();
    }
}

// Level files that name no level of the finished data beside them (a text
// "99999", an early level, none at all): the data keep their records and
// serve; the question, where asked, names the finished data.
TEST_F(ResumeAgreementTest, ForeignLevelBesideFinishedDataKeepsThemUsable) {
    struct TCase {
        const char* name;
        Bytes level;
        uint8_t result;
    };
    const TCase cases[] = {
        {"the text 99999", Bytes{'9', '9', '9', '9', '9'}, 1},
        {"level 4", Bytes{4, 0, 0, 0}, 1},
        {"level 0", Bytes{0, 0, 0, 0}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPrecalcDataScope scope;
        LayFinishedFiles(scope);
        WriteBytes(RookFile(scope, ".iter"), c.level);
        THeadlessWindowHost host(true);
        EXPECT_EQ(RunRookType(host), c.result);
        ASSERT_FALSE(host.Events().empty());
        EXPECT_NE(host.Events().front().m_text.find(L"contains up to #128."), std::wstring::npos);
        EXPECT_EQ(ReadBytes(RookFile(scope, "")), s_files->at(""));
        EXPECT_EQ(ReadBytes(RookFile(scope, ".iter")), s_files->at(".iter"));
        for (const char* ending : {"", ".lz4"})
            EXPECT_EQ(CheckDataChecksum(RookFile(scope, ending), "R"), TChecksumVerdict::Match)
                << ending;
        g_globalRegisterSet.ReleaseRegisters(false);
        {
            testing_support::TestPosition shown(kProblems[0].placement, 13);
            TGlobalRegisterHolder holder(GetGlobalRegister(&*shown));
            EXPECT_NE(holder.Get(), nullptr);
        }
        ExpectAnswersAsWithoutData();
    }
}

// Finished values without their records (a run cut after its final pass,
// before its finished files): the data check proves them before the resume
// is offered, so the question already finds their record; a Yes writes the
// finished files, a Cancel leaves the proved data serving as they are.
TEST_F(ResumeAgreementTest, FinishedValuesWithoutRecordsAreCheckedBeforeTheyAreCertified) {
    // Notes the data file's record at each question, then answers.
    struct TRecordAtQuestion : THeadlessWindowHost {
        fs::path m_data;
        std::vector<TChecksumVerdict> m_seen;
        explicit TRecordAtQuestion(fs::path data) : THeadlessWindowHost(true), m_data(std::move(data)) {}
        TAnswer AskYesNoCancel(const std::wstring& text, const std::wstring& caption) override {
            m_seen.push_back(CheckDataChecksum(m_data, "R"));
            return THeadlessWindowHost::AskYesNoCancel(text, caption);
        }
    };
    const struct {
        const char* name;
        TAnswer answer;
        uint8_t result;
        bool packed; // the finished ".lz4" file and its record are written
    } cases[] = {
        {"Yes", TAnswer::Yes, 1, true},
        {"Cancel", TAnswer::Cancel, 255, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPrecalcDataScope scope;
        LayFinishedFiles(scope);
        for (const char* ending : {".fnv", ".lz4", ".lz4.fnv"}) fs::remove(RookFile(scope, ending));
        TRecordAtQuestion host(RookFile(scope, ""));
        host.SetThreeWayAnswer(c.answer);
        EXPECT_EQ(RunRookType(host), c.result);
        ASSERT_FALSE(host.Events().empty());
        EXPECT_NE(host.Events().front().m_text.find(L"contains up to #128."), std::wstring::npos);
        EXPECT_EQ(host.m_seen, std::vector<TChecksumVerdict>{TChecksumVerdict::Match});
        EXPECT_EQ(ReadBytes(RookFile(scope, "")), s_files->at(""));
        EXPECT_EQ(CheckDataChecksum(RookFile(scope, ""), "R"), TChecksumVerdict::Match);
        EXPECT_EQ(fs::exists(RookFile(scope, ".lz4")), c.packed);
        if (c.packed) {
            EXPECT_EQ(ReadBytes(RookFile(scope, ".lz4")), s_files->at(".lz4"));
            EXPECT_EQ(CheckDataChecksum(RookFile(scope, ".lz4"), "R"), TChecksumVerdict::Match);
        }
        g_globalRegisterSet.ReleaseRegisters(false);
        {
            testing_support::TestPosition shown(kProblems[0].placement, 13);
            TGlobalRegisterHolder holder(GetGlobalRegister(&*shown));
            EXPECT_NE(holder.Get(), nullptr);
        }
        g_globalRegisterSet.ReleaseRegisters(false);
    }
}

// A data file of the wrong size, or one without its level file: the run
// cannot go on, and says so in the log; a longer file, which would be
// resumed into wrong data, also in a box. Nothing is touched.
TEST_F(ResumeAgreementTest, DataThatCannotBeResumedAreNamedInTheLogAndABox) {
    struct TCase {
        const char* name;
        const char* removed;
        long sizeChange;
        const wchar_t* text;
        bool box;
    };
    const TCase cases[] = {
        {"a short data file", nullptr, -100,
         L" does not have the size of the data of this position type (", false},
        {"a longer data file", nullptr, 3,
         L" does not have the size of the data of this position type (", true},
        {"no level file", ".iter", 0,
         L" is missing or incomplete, so the level reached in the data file ", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPrecalcDataScope scope;
        LayFinishedFiles(scope);
        Bytes data = s_files->at("");
        data.resize(size_t(long(data.size()) + c.sizeChange), 0);
        WriteBytes(RookFile(scope, ""), data);
        if (c.removed) fs::remove(RookFile(scope, c.removed));
        THeadlessWindowHost host(true);
        EXPECT_EQ(RunRookType(host), 0);
        ASSERT_EQ(host.Events().size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(host.Events()[0].m_kind, L"information");
            EXPECT_NE(host.Events()[0].m_text.find(c.text), std::wstring::npos)
                << host.Events()[0].m_text;
            EXPECT_NE(host.Events()[0].m_text.find(L"\nGeneration cannot be continued."),
                      std::wstring::npos);
        }
        const Bytes log = ReadBytes(GetGuiLogPath());
        const std::string logText(log.begin(), log.end());
        EXPECT_NE(logText.find("Generation cannot be continued: "), std::string::npos) << logText;
        EXPECT_NE(logText.find(WideToUtf8(c.text)), std::string::npos) << logText;
        EXPECT_EQ(ReadBytes(RookFile(scope, "")), data);
        EXPECT_EQ(ReadBytes(RookFile(scope, ".fnv")), s_files->at(".fnv"));
    }
}

} // namespace

namespace {

// A 2-bit type's saved files that name no level to go on from, or whose data
// file is not the working 2-bit file (a finished run's values): the run is
// refused with its reason, and leaves no working-values file of its own.
TEST(TwoBitResumeTest, FilesNamingNoLevelAreRefusedWithTheirReason) {
    const uint64_t count = TGlobalRegister(PositionTypeCodeOfString("PPp")).GetIndexCount();
    ASSERT_GT(count, 0u);
    struct TCase {
        const char* name;
        uint64_t dataSize;
        Bytes level;
        const wchar_t* text;
    };
    const TCase cases[] = {
        {"level 0", count / 4, Bytes{0, 0, 0, 0},
         L" does not hold a level of a generation run (0)."},
        {"level 40000, past the last", count / 4, Bytes{0x40, 0x9C, 0, 0},
         L" does not hold a level of a generation run (40000)."},
        {"a finished run's values", count, Bytes{40, 0, 0, 0},
         L" does not have the size of the data of this position type ("},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPrecalcDataScope scope;
        const fs::path data =
            TGlobalRegister(PositionTypeCodeOfString("PPp")).GetFileName(0, false, false);
        fs::create_directories(data.parent_path());
        WriteBytes(data, Bytes(size_t(c.dataSize), 0));
        WriteBytes(fs::path(data.string() + ".iter"), c.level);
        THeadlessWindowHost host(true);
        g_pWindowHost = &host;
        EXPECT_EQ(testing_support::GenerateTypeFromSeed("7k/p7/8/8/8/8/PP6/K7", "PPp", 1), 0);
        g_pWindowHost = nullptr;
        ASSERT_EQ(host.Events().size(), 1u);
        EXPECT_NE(host.Events()[0].m_text.find(c.text), std::wstring::npos)
            << host.Events()[0].m_text;
        EXPECT_FALSE(fs::exists(data.string() + ".details"));
        EXPECT_EQ(fs::file_size(data), c.dataSize);
    }
}

// The refusal's texts in each language end as the other refusals of a run.
TEST(ResumeRefusalTest, EachLanguageSaysTheRunCannotGoOn) {
    struct TCase {
        int language;
        const wchar_t* start;
        const wchar_t* end;
    };
    const TCase cases[] = {
        {0, L"Plik danych ", L"\nGenerowanie nie mo\u017Ce by\u0107 kontynuowane."},
        {1, L"The data file ", L"\nGeneration cannot be continued."},
        {2, L"\u0424\u0430\u0439\u043B \u0434\u0430\u043D\u0438\u0445 ",
         L"\n\u0413\u0435\u043D\u0435\u0440\u0443\u0432\u0430\u043D\u043D\u044F \u043D\u0435 "
         L"\u043C\u043E\u0436\u0435 \u0431\u0443\u0442\u0438 "
         L"\u043F\u0440\u043E\u0434\u043E\u0432\u0436\u0435\u043D\u0435."},
    };
    const int language = LanguageId.load();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageId = c.language;
        TPrecalcDataScope scope;
        const fs::path dir = scope.Dir().Path() / "Precalc";
        fs::create_directories(dir);
        // A file longer than the type's data: the refusal with its box.
        WriteBytes(dir / "R.precalc", Bytes(size_t(TGlobalRegister(PositionTypeCodeOfString("R")).GetIndexCount()) + 1, 0));
        THeadlessWindowHost host(true);
        g_pWindowHost = &host;
        EXPECT_EQ(testing_support::GenerateTypeFromSeed(kRookSeed, "R", 1), 0);
        g_pWindowHost = nullptr;
        ASSERT_EQ(host.Events().size(), 1u);
        const std::wstring text = host.Events()[0].m_text;
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        ASSERT_GE(text.size(), std::wcslen(c.end));
        EXPECT_EQ(text.substr(text.size() - std::wcslen(c.end)), c.end);
    }
    LanguageId = language;
}

} // namespace
