// Saving of generation levels when the run is killed: a save cut at any
// moment leaves its marker, which refuses the type; once the user removes
// it the next run goes on from whole files and ends with the data of an
// uninterrupted run and its finished files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/window_host.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/lz4_codec.h"
#include "support/precalc_generation.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::TPrecalcDataScope;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct TKilled {};

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path DataFile(const TPrecalcDataScope& scope, const char* ending) {
    return scope.Dir().Path() / "Precalc" / (std::string("Q.precalc") + ending);
}

// One run of the queen type, the questions answered by `host` ("Yes" when
// none is given); 254 when a hook killed it.
uint8_t RunQueenType(THeadlessWindowHost* pHost = nullptr) {
    THeadlessWindowHost yes(true);
    g_pWindowHost = pHost ? pHost : &yes;
    uint8_t result = 254;
    try {
        result = testing_support::GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 4);
    } catch (const TKilled&) {
        // A killed process keeps nothing in memory.
        g_globalRegisterSet.ReleaseRegisters(false);
    }
    g_pWindowHost = nullptr;
    return result;
}

// A run after a cut save is refused while its marker stands; the user then
// removes the marker, and the data file too where no level file names its
// level (nothing to go on from).
void ClearCutSave(const TPrecalcDataScope& scope) {
    ASSERT_TRUE(fs::exists(DataFile(scope, ".SAVE_PENDING")));
    THeadlessWindowHost host(true);
    EXPECT_EQ(RunQueenType(&host), 255);
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].m_text.rfind(L"The following file exists: ", 0), 0u);
    EXPECT_NE(host.Events()[0].m_text.find(L"\n\nThis indicates a failure during save.\nGeneration cannot be continued."),
              std::wstring::npos);
    fs::remove(DataFile(scope, ".SAVE_PENDING"));
    if (!fs::exists(DataFile(scope, ".iter"))) fs::remove(DataFile(scope, ""));
}

class LevelSaveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TPrecalcDataScope scope;
        ASSERT_EQ(RunQueenType(), 1);
        s_reference = new Bytes(ReadBytes(DataFile(scope, "")));
    }
    static void TearDownTestSuite() {
        delete s_reference;
        s_reference = nullptr;
    }
    void TearDown() override {
        SetLevelWriteHookForTests(nullptr);
        SetFileRenameHookForTests(nullptr);
        SetResumeLoadFailsForTests(false);
    }

    // The run ended with the reference data, its ".lz4" file decoding to
    // them and neither marker nor temporaries left.
    static void ExpectFinishedFiles(const TPrecalcDataScope& scope) {
        EXPECT_EQ(ReadBytes(DataFile(scope, "")), *s_reference);
        EXPECT_FALSE(fs::exists(DataFile(scope, ".SAVE_PENDING")));
        for (const fs::directory_entry& entry : fs::directory_iterator(DataFile(scope, "").parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(kSaveTemporaryMark), std::string::npos) << entry.path();
        const Bytes packed = ReadBytes(DataFile(scope, ".lz4"));
        uint8_t* decoded = nullptr;
        uint64_t decodedSize = 0;
        ASSERT_TRUE(DecompressLz4(packed.data(), packed.size(), &decoded, &decodedSize));
        EXPECT_EQ(Bytes(decoded, decoded + decodedSize), *s_reference);
        std::free(decoded);
    }

    static Bytes* s_reference;
};

Bytes* LevelSaveTest::s_reference = nullptr;

// The moments of a save at which the process dies; every one must leave
// the marker and whole files the next run goes on from.
TEST_F(LevelSaveTest, RunKilledDuringASaveGoesOnFromTheLastWholeLevel) {
    enum class EMoment { HalfOfTheData, BeforeTheDataTakesItsName, BeforeTheLevelFileTakesItsName };
    struct TCase {
        EMoment moment;
        uint16_t level;
    };
    const TCase cases[] = {
        {EMoment::HalfOfTheData, 7},
        {EMoment::BeforeTheDataTakesItsName, 6},
        {EMoment::BeforeTheLevelFileTakesItsName, 1},
        {EMoment::HalfOfTheData, 255}, // the final pass follows a jump over the empty levels
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("moment " + std::to_string(int(c.moment)) + ", level " + std::to_string(c.level));
        TPrecalcDataScope scope;
        int saves = 0;
        if (c.moment == EMoment::HalfOfTheData) {
            SetLevelWriteHookForTests([&](uint16_t level) {
                if (level == c.level) throw TKilled{};
            });
        } else {
            const std::string name = c.moment == EMoment::BeforeTheDataTakesItsName ? "Q.precalc" : "Q.precalc.iter";
            SetFileRenameHookForTests([&saves, name, level = c.level](const fs::path&, const fs::path& to) {
                if (to.filename() == name && ++saves == level) throw TKilled{};
            });
        }
        ASSERT_EQ(RunQueenType(), 254);
        SetLevelWriteHookForTests(nullptr);
        SetFileRenameHookForTests(nullptr);
        ClearCutSave(scope);
        ASSERT_EQ(RunQueenType(), 1);
        ExpectFinishedFiles(scope);
    }
}

// Killed after the final level was saved but before the ".lz4" file: the
// resumed run writes it.
TEST_F(LevelSaveTest, RunKilledAfterTheLastLevelWritesTheFinishedFile) {
    TPrecalcDataScope scope;
    ASSERT_EQ(RunQueenType(), 1);
    fs::remove(DataFile(scope, ".lz4"));
    ASSERT_EQ(RunQueenType(), 1);
    ExpectFinishedFiles(scope);
}

// A run sweeps what killed saves of its files left, but never a user's own
// files beside them, whatever their names.
TEST_F(LevelSaveTest, RunKeepsTheUsersFilesBesideTheData) {
    TPrecalcDataScope scope;
    fs::create_directories(DataFile(scope, "").parent_path());
    const std::string mark(kSaveTemporaryMark);
    const fs::path left[] = {DataFile(scope, (mark + "Ab3xYz").c_str()),
                             DataFile(scope, (".iter" + mark + "Ab3xYz").c_str())};
    const fs::path users[] = {DataFile(scope, ".new-backup"), DataFile(scope, ".new-AAAAAA"),
                              DataFile(scope, ".iter.new-draft1"), DataFile(scope, ".new-Ab3xYz")};
    for (const fs::path& path : left) std::ofstream(path) << "part of a save";
    for (const fs::path& path : users) std::ofstream(path) << "the user's";
    ASSERT_EQ(RunQueenType(), 1);
    for (const fs::path& path : left) EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : users) {
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's") << path;
    }
    ExpectFinishedFiles(scope);
}

// A level whose ".iter" file cannot be written fails the run with a box
// naming that file, and leaves no marker that would refuse the next run.
// (The folder takes the name while the level's data file is written: one
// there before the run would stop the run before its first level.)
TEST_F(LevelSaveTest, LevelFileThatCannotBeWrittenIsNamedInTheFailure) {
    TPrecalcDataScope scope;
    SetLevelWriteHookForTests([&scope](uint16_t) { fs::create_directories(DataFile(scope, ".iter")); });
    THeadlessWindowHost host(true);
    EXPECT_EQ(RunQueenType(&host), 0);
    ASSERT_EQ(host.Events().size(), 1u);
    const std::wstring text = host.Events()[0].m_text; // Events() hands out a copy
    const std::wstring iter = DataFile(scope, ".iter").wstring();
    EXPECT_TRUE(text == L"Error writing to file: " + iter || text == L"Cannot open file to write: " + iter) << text;
    // A plain OK box (no icon) under the "Error" caption.
    EXPECT_EQ(host.Events()[0].m_kind, L"message");
    EXPECT_EQ(host.Events()[0].m_caption, L"Error");
    EXPECT_FALSE(fs::exists(DataFile(scope, ".SAVE_PENDING")));
}

// The answers to the resume question of a run killed after level 6: Yes and
// No end with whole data, Cancel leaves the files as they were, and a run
// whose saved data cannot be loaded says so and keeps them.
TEST_F(LevelSaveTest, ResumeQuestionAnswersEndWithWholeDataOrUntouchedFiles) {
    struct TCase {
        const char* name;
        TAnswer answer;
        bool loadFails;
        uint8_t result;
    };
    const TCase cases[] = {
        {"next level", TAnswer::Yes, false, 1},
        {"no", TAnswer::No, false, 1},
        {"cancel", TAnswer::Cancel, false, 255},
        {"load fails, files kept", TAnswer::Yes, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPrecalcDataScope scope;
        SetLevelWriteHookForTests([](uint16_t level) {
            if (level == 7) throw TKilled{};
        });
        ASSERT_EQ(RunQueenType(), 254);
        SetLevelWriteHookForTests(nullptr);
        ClearCutSave(scope);
        const Bytes data = ReadBytes(DataFile(scope, "")), backup = ReadBytes(DataFile(scope, ".BAK"));
        const Bytes level = ReadBytes(DataFile(scope, ".iter"));

        SetResumeLoadFailsForTests(c.loadFails);
        THeadlessWindowHost host(false);
        host.SetThreeWayAnswer(c.answer);
        EXPECT_EQ(RunQueenType(&host), c.result);
        SetResumeLoadFailsForTests(false);

        bool readError = false, resumeAsked = false;
        for (const THeadlessWindowHost::TEvent& e : host.Events()) {
            readError |= e.m_kind == L"information" &&
                         e.m_text.find(L"Error reading register data from disk") != std::wstring::npos;
            resumeAsked |= e.m_text.find(L"contains up to #") != std::wstring::npos;
        }
        EXPECT_TRUE(resumeAsked);
        EXPECT_EQ(readError, c.loadFails);
        if (c.result == 1) {
            ExpectFinishedFiles(scope);
        } else {
            EXPECT_EQ(ReadBytes(DataFile(scope, "")), data);
            EXPECT_EQ(ReadBytes(DataFile(scope, ".BAK")), backup);
            EXPECT_EQ(ReadBytes(DataFile(scope, ".iter")), level);
        }
    }
}

// No to the resume question fills the stored level in again from the saved
// contents and goes on: whatever level the files hold (the first, one in the
// middle, the empty level before the final pass, the final pass itself), the
// run ends with the bytes of an uninterrupted run.
TEST_F(LevelSaveTest, ResumeWithNoFromAnyLevelEndsWithTheDataOfAFullRun) {
    for (const uint16_t killedAt : {2, 12, 255}) {
        SCOPED_TRACE("killed while saving level " + std::to_string(killedAt));
        TPrecalcDataScope scope;
        SetLevelWriteHookForTests([killedAt](uint16_t level) {
            if (level == killedAt) throw TKilled{};
        });
        ASSERT_EQ(RunQueenType(), 254);
        SetLevelWriteHookForTests(nullptr);
        ClearCutSave(scope);
        THeadlessWindowHost host(true);
        host.SetThreeWayAnswer(TAnswer::No);
        EXPECT_EQ(RunQueenType(&host), 1);
        ExpectFinishedFiles(scope);
        ASSERT_FALSE(host.Events().empty());
        EXPECT_NE(host.Events().front().m_text.find(L"or to fill in the contents from the current #n select 'No'."),
                  std::wstring::npos);
    }
    // Done after a finished run, No repeats the final pass only.
    TPrecalcDataScope scope;
    ASSERT_EQ(RunQueenType(), 1);
    THeadlessWindowHost host(true);
    host.SetThreeWayAnswer(TAnswer::No);
    EXPECT_EQ(RunQueenType(&host), 1);
    ExpectFinishedFiles(scope);
}

// The resume question in each language carries both answers.
TEST(ResumeQuestionTest, EachLanguageExplainsYesAndNo) {
    struct TCase {
        int language;
        const wchar_t* yes;
        const wchar_t* no;
    };
    const TCase cases[] = {
        {1, L"select 'Yes'", L"from the current #n select 'No'."},
        {0, L"wybierz 'Tak'", L"bie\u017C\u0105cego #n wybierz 'Nie'."},
        {2, L"\u0432\u0438\u0431\u0435\u0440\u0456\u0442\u044C '\u0422\u0430\u043A'",
         L"\u0432\u0438\u0431\u0435\u0440\u0456\u0442\u044C '\u041D\u0456'."},
    };
    const int saved = LanguageId.load();
    TPrecalcDataScope scope;
    ASSERT_EQ(RunQueenType(), 1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageId = c.language;
        THeadlessWindowHost host(false);
        EXPECT_EQ(RunQueenType(&host), 255);
        ASSERT_EQ(host.Events().size(), 1u);
        const std::wstring text = host.Events()[0].m_text;
        EXPECT_NE(text.find(L"#128."), std::wstring::npos);
        EXPECT_NE(text.find(c.yes), std::wstring::npos);
        EXPECT_NE(text.find(c.no), std::wstring::npos);
    }
    LanguageId = saved;
}

} // namespace
