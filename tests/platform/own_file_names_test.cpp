// The files whose names the program makes in folders of its own (the
// autosave, the register files, the endgame data and their records, the
// tablebase cache) are only ever the program's own regular files: whatever
// else stands under such a name is neither followed, nor replaced, nor
// opened, and the job says so.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "online/lichess_cache.h"
#include "online/lichess_client.h"
#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/autosave.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "register/register_dump.h"
#include "support/foreign_names.h"
#include "support/mate_in_two_problem.h"
#include "support/precalc_generation.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

struct TWroteOutsideTheTestFolder {};

fs::path Folder() { return GetStartupDirectory(); }
fs::path Data(const char* ending) { return Folder() / "Precalc" / (std::string("Q.precalc") + ending); }

// The answer a tablebase query would have stored.
TLiChessAnswer SampleAnswer() {
    TLiChessAnswer a;
    a.m_nWdl = LICHESS_WIN;
    a.m_shDtm = 5;
    a.m_nDtz = 1;
    a.m_moves = {{52, 60, PK_QUEEN, 0, LICHESS_LOSS, -4, 2}};
    a.m_shMoveCount = 1;
    return a;
}

// What a job showed: the boxes of the window and the dump's own messages.
struct TShown {
    THeadlessWindowHost m_host{true};
    std::vector<std::string> m_dumpMessages;
    bool Names(const fs::path& name) const {
        const std::wstring wide = Utf8ToWide(name.string());
        for (const auto& e : m_host.Events())
            if (e.m_text.find(wide) != std::wstring::npos) return true;
        for (const std::string& text : m_dumpMessages)
            if (text.find(name.string()) != std::string::npos) return true;
        return false;
    }
};

struct TOwnName {
    const char* m_what;
    std::function<fs::path()> m_name;
    // The job that writes the name; its answer must be a failure where
    // bFails (the job stops with a message), else it goes on without it.
    std::function<bool(TShown&)> m_job;
    bool m_bFails;
    bool m_bTold; // a box names the file
    // The program's own files the job finds there before it runs.
    std::function<void()> m_before = [] {};
};

bool Autosave(TShown&) {
    TChessProblem problem;
    SetUpMateInTwo(problem);
    RunAutoSave(problem);
    return true;
}

bool DefaultRegisterSave(TShown& shown) {
    TChessProblem problem;
    SetUpMateInTwo(problem);
    fs::create_directories(Folder() / "SavedTmpRegisterData");
    const TDumpMessageSink sink = [&shown](const std::string& text, const std::string&) {
        shown.m_dumpMessages.push_back(text);
    };
    return DumpTemporaryRegister(sink, problem, Folder() / "SavedTmpRegisterData" / "q1.Abcde.tmpReg", false, false,
                                 1, true) != 0;
}

bool Generation(TShown&) { return GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 2) == 1; }

// The cache file of a position of its own for each case: a refused name
// is told once per run, and every case is a run of its own here.
int g_nTablebaseCase = 0;
std::string TablebaseCasePlacement() {
    static const char* const kWhiteKingRows[] = {"K7", "1K6", "2K5", "3K4", "4K3", "5K2", "6K1", "7K"};
    return std::string("8/4P1k1/8/8/8/8/8/") + kWhiteKingRows[g_nTablebaseCase % 8];
}

bool TablebaseCache(TShown&) {
    TestPosition position(TablebaseCasePlacement());
    return SaveLiChessCacheFile("8/4P1k1/8/8/8/8/8/4K3_w_-_-_0_64", SampleAnswer(), LiChessCacheFileOf(&*position));
}

fs::path TablebaseCacheName() {
    ++g_nTablebaseCase;
    TestPosition position(TablebaseCasePlacement());
    return LiChessCacheFileOf(&*position);
}

// The cache of the longest mates of the queen's type, browsed once.
fs::path LongestMatesCacheName() {
    const fs::path name = TGlobalRegister(PositionTypeCodeOfString("Q")).GetMaxMateIndexCacheFileName();
    fs::create_directories(name.parent_path());
    return name;
}

bool LongestMatesCache(TShown&) {
    return TGlobalRegister(PositionTypeCodeOfString("Q")).WriteMaxMateIndexCache(10, {5, 7});
}

// The run-length image of the queen's data, held in memory.
bool RunLengthImage(TShown&) {
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    const uint64_t count = r.GetIndexCount();
    r.m_pData = static_cast<uint8_t*>(std::calloc(size_t(count), 1));
    r.m_nDataIndexCount = count;
    return r.PackRunLength(Data(""));
}

} // namespace

// Every kind of foreign thing under every kind of name: nothing outside the
// folder changes (the user's file, /dev/null, the FIFO and the folder a link
// leads to), the thing under the name stays what it was (a FIFO a FIFO, a
// link the same link), nobody opens a FIFO, each refusal is one line of the
// log, and the job goes on without that file or stops with a box naming it.
TEST(OwnFileNames, NothingAtAnOwnNameIsFollowedReplacedOrOpened) {
    const TOwnName names[] = {
        {"the autosave's problem", [] { return GetAutoSaveProblemPath(); }, Autosave, false, true},
        {"the autosave's dump being written", [] { return GetAutoSavePendingPath(); }, Autosave, false, true},
        {"the autosave's dump", [] { return GetAutoSaveRegisterPath(); }, Autosave, false, true},
        {"the autosave's settings", [] { return GetAutoSaveSettingsPath(); }, Autosave, false, true},
        {"the autosave's earlier dump", [] { return GetAutoSaveRetiredPath(); }, Autosave, false, false,
         [] { WriteFileText(GetAutoSaveRegisterPath(), "an earlier dump"); }},
        {"the default register file", [] { return Folder() / "SavedTmpRegisterData" / "q1.Abcde.tmpReg"; },
         DefaultRegisterSave, true, true},
        {"the data file", [] { return Data(""); }, Generation, true, true},
        {"the level file", [] { return Data(".iter"); }, Generation, true, true},
        {"the finished data file", [] { return Data(".lz4"); }, Generation, true, true},
        {"the data file's record", [] { return Data(".fnv"); }, Generation, true, true},
        {"the finished file's record", [] { return Data(".lz4.fnv"); }, Generation, true, true},
        {"the data file's backup", [] { return Data(".BAK"); }, Generation, true, true},
        {"the tablebase cache", TablebaseCacheName, TablebaseCache, true, true},
        {"the cache of the longest mates", LongestMatesCacheName, LongestMatesCache, true, false},
        {"the run-length image", [] { return Data(".packed.lz4"); }, RunLengthImage, true, false},
    };
    struct stat devNull {};
    ASSERT_EQ(::lstat("/dev/null", &devNull), 0);
    ASSERT_TRUE(S_ISCHR(devNull.st_mode));
    // A write into a FIFO nobody reads any more fails rather than ends the test.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const fs::path oldLog = GetGuiLogPath();
    for (const TOwnName& n : names) {
        for (const TForeignKind& k : kForeignKinds) {
            SCOPED_TRACE(std::string(n.m_what) + ", " + k.m_what);
            TPrecalcDataScope scope; // a fresh start-up folder
            const fs::path folder = Folder();
            SetGuiLogPath(folder / "chessGUI.log");
            // Were a save to follow a link out of the test's folder (to /dev),
            // it is stopped with its temporary gone before any rename.
            SetFileWriteHookForTests([folder](const fs::path&, std::FILE* f) {
                const fs::path temp = fs::read_symlink("/proc/self/fd/" + std::to_string(::fileno(f)));
                if (temp.string().rfind(folder.string() + "/", 0) != 0) {
                    ::unlink(temp.c_str());
                    throw TWroteOutsideTheTestFolder{};
                }
            });
            ForgetPostedNotices();
            TShown shown;
            g_pWindowHost = &shown.m_host;
            n.m_before();
            const fs::path name = n.m_name();
            const fs::path elsewhere = folder / "elsewhere";
            fs::path fifo;
            PutAtTheName(k.m_at, name, elsewhere, &fifo);
            const auto before = Snapshot(elsewhere);
            const std::string at = WhatStandsAt(name);

            bool done = false;
            {
                TFifoWatch watch(fifo);
                try {
                    done = n.m_job(shown);
                } catch (const TWroteOutsideTheTestFolder&) {
                    ADD_FAILURE() << "the job wrote out of the test's folder";
                }
                EXPECT_FALSE(watch.Stop()) << "the FIFO was opened";
            }
            g_pWindowHost = nullptr;
            SetFileWriteHookForTests(nullptr);
            ForgetPostedNotices();

            EXPECT_EQ(Snapshot(elsewhere), before) << "nothing a link leads to changed";
            EXPECT_EQ(WhatStandsAt(name), at) << "what stands at the name is as it was";
            struct stat now {};
            ASSERT_EQ(::lstat("/dev/null", &now), 0);
            EXPECT_TRUE(S_ISCHR(now.st_mode) && now.st_rdev == devNull.st_rdev) << "/dev/null is still the device";
            const std::string log = ReadFileText(folder / "chessGUI.log");
            EXPECT_EQ(CountOf(log, "Not saved: " + name.string() + " is not a regular file; it was left as it is."),
                      1u)
                << log;
            if (n.m_bFails) {
                EXPECT_FALSE(done) << "the job stops";
            }
            if (n.m_bTold) {
                EXPECT_TRUE(shown.Names(name)) << "a box names the file";
            }
        }
    }
    SetGuiLogPath(oldLog);
    std::signal(SIGPIPE, oldPipe);
}

// A name of the autosave that holds something else is told once per run in
// the failed autosave's box, as a failed dump is; every refusal is logged.
TEST(OwnFileNames, ARefusedAutosaveIsToldOncePerRun) {
    const fs::path oldLog = GetGuiLogPath();
    TPrecalcDataScope scope;
    SetGuiLogPath(Folder() / "chessGUI.log");
    ForgetPostedNotices();
    THeadlessWindowHost host;
    g_pWindowHost = &host;
    fs::create_directories(GetAutoSaveProblemPath()); // "AutoSave.cp" a folder
    TChessProblem problem;
    SetUpMateInTwo(problem);
    RunAutoSave(problem);
    RunAutoSave(problem);
    g_pWindowHost = nullptr;
    ForgetPostedNotices();
    const std::vector<THeadlessWindowHost::TEvent> boxes = host.Events();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_kind, L"warning");
    EXPECT_NE(boxes[0].m_text.find(L"The analysis was not autosaved in full: " +
                                   Utf8ToWide(GetAutoSaveProblemPath().string()) + L" is not a regular file"),
              std::wstring::npos)
        << WideToUtf8(boxes[0].m_text);
    EXPECT_EQ(CountOf(ReadFileText(Folder() / "chessGUI.log"), "Not saved: " + GetAutoSaveProblemPath().string()), 2u);
    // The dump and its settings are written all the same.
    EXPECT_TRUE(IsOwnRegularFile(GetAutoSaveRegisterPath()));
    EXPECT_TRUE(IsOwnRegularFile(GetAutoSaveSettingsPath()));
    SetGuiLogPath(oldLog);
}

// The data files are read only when they are the program's own regular
// files: a link to a copy of good data elsewhere is no data (the link could
// as well lead to any file of the user's), a FIFO is never opened, and each
// such name is one line of the log.
TEST(OwnFileNames, DataUnderALinkOrAFifoIsNotRead) {
    const fs::path oldLog = GetGuiLogPath();
    for (const char* kept : {"", ".lz4"}) {
        for (const EAtTheName at : {EAtTheName::LinkToAFile, EAtTheName::Fifo}) {
            SCOPED_TRACE(std::string("Q.precalc") + kept + (at == EAtTheName::Fifo ? ", a FIFO" : ", a link"));
            TPrecalcDataScope scope;
            SetGuiLogPath(Folder() / "chessGUI.log");
            THeadlessWindowHost host(true);
            g_pWindowHost = &host;
            ASSERT_EQ(GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 2), 1);
            // One data file left, served as it stands.
            const fs::path data = Data(kept), other = Data(*kept ? "" : ".lz4");
            fs::remove(other);
            fs::remove(fs::path(other.string() + ".fnv"));
            const auto serves = [] {
                g_globalRegisterSet.ReleaseRegisters(false);
                TestPosition position("7k/8/8/8/8/8/8/KQ6", 3);
                TGlobalRegisterHolder held(GetGlobalRegister(&*position));
                return held.Get() != nullptr;
            };
            ASSERT_TRUE(serves());
            const fs::path copy = Folder() / "elsewhere" / data.filename();
            fs::path fifo;
            MoveBehindTheName(at, data, copy, fifo);
            const std::string copied = ReadFileText(copy);
            bool served = true;
            {
                TFifoWatch watch(fifo);
                served = serves();
                EXPECT_FALSE(watch.Stop()) << "the FIFO was opened";
            }
            g_globalRegisterSet.ReleaseRegisters(false);
            g_pWindowHost = nullptr;
            EXPECT_FALSE(served) << "no data";
            EXPECT_EQ(ReadFileText(copy), copied);
            EXPECT_EQ(CountOf(ReadFileText(Folder() / "chessGUI.log"),
                              "Not read: " + data.string() + " is not a regular file; it was left as it is."),
                      1u);
        }
    }
    SetGuiLogPath(oldLog);
}

// A register file of the default name that holds no regular file of ours is
// a file that could not be opened: the box is the failed open's.
TEST(OwnFileNames, ARefusedDefaultRegisterFileIsAFailedOpen) {
    const int language = LanguageId.load();
    LanguageId = 1;
    for (const EAtTheName at : {EAtTheName::LinkToAFile, EAtTheName::Fifo}) {
        SCOPED_TRACE(at == EAtTheName::Fifo ? "a FIFO" : "a link");
        TPrecalcDataScope scope;
        const fs::path name = Folder() / "SavedTmpRegisterData" / "q1.Abcde.tmpReg";
        PutAtTheName(at, name, Folder() / "elsewhere");
        TShown shown;
        EXPECT_FALSE(DefaultRegisterSave(shown));
        EXPECT_EQ(shown.m_dumpMessages, std::vector<std::string>{"Error opening file " + name.string()});
    }
    LanguageId = language;
}

// The tablebase cache is read only from its own regular file: a link to a
// good cache elsewhere gives no answers, a FIFO is never opened (the display
// of a problem would wait on it for ever), and each is one line of the log.
TEST(OwnFileNames, ACacheUnderALinkOrAFifoIsNotRead) {
    const fs::path oldLog = GetGuiLogPath();
    // A position of its own for each case: a refused name is logged once per run.
    const struct {
        EAtTheName at;
        const char* placement;
    } cases[] = {{EAtTheName::LinkToAFile, "8/4P1k1/8/8/8/8/K7/8"}, {EAtTheName::Fifo, "8/4P1k1/8/8/8/8/1K6/8"}};
    for (const auto& [at, placement] : cases) {
        SCOPED_TRACE(at == EAtTheName::Fifo ? "a FIFO" : "a link");
        TPrecalcDataScope scope;
        SetGuiLogPath(Folder() / "chessGUI.log");
        THeadlessWindowHost host(true);
        g_pWindowHost = &host;
        TestPosition position(placement);
        const fs::path name = LiChessCacheFileOf(&*position);
        ASSERT_TRUE(SaveLiChessCacheFile(std::string(placement) + "_w_-_-_0_64", SampleAnswer(), name));
        ClearLiChessAnswerMap();
        ASSERT_TRUE(LoadLiChessCacheFile(nullptr, &*position));
        ASSERT_NE(FindLiChessAnswer(&*position), nullptr);
        ClearLiChessAnswerMap();
        const fs::path copy = Folder() / "elsewhere" / name.filename();
        fs::path fifo;
        MoveBehindTheName(at, name, copy, fifo);
        bool read = true;
        {
            TFifoWatch watch(fifo);
            read = LoadLiChessCacheFile(nullptr, &*position);
            EXPECT_FALSE(watch.Stop()) << "the FIFO was opened";
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(FindLiChessAnswer(&*position), nullptr);
        EXPECT_TRUE(host.Events().empty());
        ClearLiChessAnswerMap();
        g_pWindowHost = nullptr;
        EXPECT_EQ(CountOf(ReadFileText(Folder() / "chessGUI.log"),
                          "Not read: " + name.string() + " is not a regular file; it was left as it is."),
                  1u);
    }
    SetGuiLogPath(oldLog);
}

// A run never writes the working files of a 2-bit run when it runs in byte
// mode, and only removes the cache of the longest mates: a FIFO or a link at
// those names stays as it is, and the run goes on to its end.
TEST(OwnFileNames, AGenerationGoesOnBesideNamesItNeverWrites) {
    const fs::path oldLog = GetGuiLogPath();
    const struct {
        const char* what;
        std::function<fs::path()> name;
        EAtTheName at;
    } cases[] = {
        {"the cache of the longest mates, a FIFO", LongestMatesCacheName, EAtTheName::Fifo},
        {"the 2-bit values, a FIFO", [] { return Data(".details"); }, EAtTheName::Fifo},
        {"the 2-bit values' backup, a link", [] { return Data(".details.BAK"); }, EAtTheName::LinkToAFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPrecalcDataScope scope;
        SetGuiLogPath(Folder() / "chessGUI.log");
        THeadlessWindowHost host(true);
        g_pWindowHost = &host;
        const fs::path name = c.name();
        fs::path fifo;
        PutAtTheName(c.at, name, Folder() / "elsewhere", &fifo);
        const std::string at = WhatStandsAt(name);
        uint8_t result = 0;
        {
            TFifoWatch watch(fifo);
            result = GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 2);
            EXPECT_FALSE(watch.Stop()) << "the FIFO was opened";
        }
        g_pWindowHost = nullptr;
        EXPECT_EQ(result, 1);
        EXPECT_EQ(WhatStandsAt(name), at);
        EXPECT_EQ(CountOf(ReadFileText(Folder() / "chessGUI.log"), "Not saved: " + name.string()), 0u);
    }
    SetGuiLogPath(oldLog);
}
