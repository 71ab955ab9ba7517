/*
 * Drives the application from its small start-up rules up to whole program runs: news lines,
 * thread defaults, opening and reloading problem files, calls from worker threads to the GUI
 * thread, display detection and exit codes. File-based tests write their input into a directory
 * from FreshDirectory, call the code with a THeadlessWindowHost, and then check both the returned
 * state and the host's recorded events. That event list grows over a test, so a later count
 * includes the earlier boxes. Language, environment variables, current directory, register limits
 * and the window host are shared by the whole process, so a test that changes one saves it first
 * and puts it back. Qt requests from other threads are served only while the test pumps events.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "board/chessboard.h"
#include "gui/app_host.h"
#include "gui/app_main.h"
#include "gui/app_news.h"
#include "gui/app_reload.h"
#include "gui/app_startup.h"
#include "gui/app_window_hooks.h"
#include "gui/main_window.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/options_file.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "register/temporary_register.h"

namespace {

// The process id in the name keeps test processes running side by side apart, and the removal
// first clears what an earlier process with the same id may have left. The directory exists and is
// empty on return; removing it afterwards is up to the caller.
std::filesystem::path FreshDirectory(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quorvane_app_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Checks the default position square by square: the white king on SquareOf(4, 0), the black king
// on SquareOf(4, 7), and 0 on the other 62. The ASSERT leaves only this helper on a null position,
// not the calling test.
void ExpectOnlyKings(const TChessProblem& problem) {
    const TChessboard* start = problem.GetStartPosition();
    ASSERT_NE(start, nullptr);
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t expected = sq == SquareOf(4, 0)   ? uint8_t(uint8_t(WHITE) | uint8_t(PK_KING))
                                 : sq == SquareOf(4, 7) ? uint8_t(uint8_t(BLACK) | uint8_t(PK_KING))
                                                        : uint8_t(0);
        EXPECT_EQ(start->m_aSquares[sq], expected) << "square " << sq;
    }
}

// ---- News message ----

TEST(AppNews, ShowsTheFirstNewerApplicableMessageOnce) {
    const auto dir = FreshDirectory("news");
    const auto ini = dir / "options.ini";
    // The stored id is the threshold a message has to exceed, so 12 itself counts as already seen.
    WriteIniString(ini, "chess", "LastProcessedMsgId", "12");
    THeadlessWindowHost host;
    // Walking the text: the first line is a comment, 12 is not newer, 13 names release 7.6, 5 is
    // older, and 14 is the first that is both newer and applicable. 15 would apply as well, but
    // one call shows one message, and storing 14 leaves 15 for a later call. The spaces after
    // "New" are trimmed.
    ProcessNewsText("// 12;*;x;Hello\n\n  12;*;x;Old\n13;7.6;x;Too old\n5;*;;\n14;7.7;x;New  \n15;ALL;x;Later\n",
                    host, "news.example", ini);
    auto events = host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_text, L"New");
    EXPECT_EQ(events[0].m_caption, L"Message received from news.example");
    EXPECT_EQ(ReadIniInt(ini, "chess", "LastProcessedMsgId", 0), 14);

    // Nothing newer applies: nothing shown, nothing stored.
    ProcessNewsText("14;*;x;Again\n16;7.6.9;x;Old release\n", host, "news.example", ini);
    // 14 now equals the stored id, and 16 is meant for 7.6.9, so the event count stays at the one
    // box from before. The id 16 must not be stored either, or it would hide messages 15 and 16
    // without their having been shown.
    EXPECT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(ReadIniInt(ini, "chess", "LastProcessedMsgId", 0), 14);
    std::filesystem::remove_all(dir);
}

TEST(AppNews, ReleaseFiltersAndFieldCounts) {
    struct Case {
        const char* line;
        int expected;
    };
    const Case cases[] = {
        {"20;any;x;Text", 20},        {"21;7.7.0.1;x;Text", 0}, {"22;8;x;Text", 0},
        {"23;8.0;x;Text", 23},        {"24;7.10;x;Text", 24},   {"25;7.7.0;x;Text", 25},
        {"26;7.7;x;a;b", 0},          {"27;*;x", 0},            {"28;7.6.99;x;Text", 0},
        {" 29 ;  ALL ;x;Text", 29},   {"abc;*;x;Text", 0},      {"19;*;x;Not newer", 0},
    };
    for (const Case& c : cases) {
        THeadlessWindowHost host;
        // With 19 as the last processed id, the result is the id of the message shown, or 0 when
        // the line was passed over.
        EXPECT_EQ(ProcessNewsLine(c.line, 19, host, "h"), c.expected) << c.line;
        EXPECT_EQ(host.Events().size(), c.expected ? 1u : 0u) << c.line;
    }
}

// ---- Start-up values and texts ----

TEST(AppStartup, ThreadDefaultsFromTheCores) {
    struct Case {
        uint64_t cores, logical, expected;
        bool twoLevels;
    };
    // In the rows with two levels the result is the whole part of the square root of the cores,
    // but at least 4: 32 gives 5, 100 gives 10, 8 gives 4. In the one-level rows it is the number
    // of cores. The logical count decides too: 6 cores with 12 logical ones use two levels, 6 with
    // 6 do not.
    const Case cases[] = {{8, 8, 4, true},  {32, 64, 5, true}, {64, 64, 8, true},  {6, 12, 4, true},
                          {6, 6, 6, false}, {4, 8, 4, false},  {1, 1, 1, false},   {100, 100, 10, true}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // its output parameter unwritten.
        bool twoLevels = !c.twoLevels;
        EXPECT_EQ(DefaultThreadsPerSplit(c.cores, c.logical, twoLevels), c.expected) << c.cores;
        EXPECT_EQ(twoLevels, c.twoLevels) << c.cores;
    }
    // The larger cap begins at exactly 15 GiB (15 * 2^30 = 16106127360 bytes); one byte less gives
    // the smaller one. With false as the first argument even 64 GiB does not raise it.
    EXPECT_EQ(RegisterPoolCap(true, 16106127360ULL), 4194304u);
    EXPECT_EQ(RegisterPoolCap(true, 16106127359ULL), 524288u);
    EXPECT_EQ(RegisterPoolCap(false, 64ULL << 30), 524288u);
}

TEST(AppStartup, StatusTextsFollowTheProblemCount) {
    // The hint changes between 9 and 10 problems: a small file points to the samples, a larger one
    // to the search. The flag puts the second-instance warning in front, and the last argument
    // selects the language: 0 Polish, 1 English, 2 Ukrainian.
    EXPECT_EQ(StartupStatusText(9, false, 1),
              L"Number of chess problems in this file: 9\nYou can find sample compositions in file "
              L"sample_problems.cp (Ctrl+O or from menu: File->Open file...)");
    EXPECT_EQ(StartupStatusText(10, true, 0),
              L"UWAGA: Nie jest to pierwsza działająca instacja programu.\nIlość problemów szachowych w pliku: 10"
              L"\nMożesz przeszukiwać zawartość pliku używając Ctrl+F lub z menu: Problem -> Znajdź problem");
    // Only the beginning is compared: 45 characters cover the first line and the first word of the
    // next. The Ukrainian noun has the form that goes with 3, while the English text uses
    // "problem(s)" for any number.
    EXPECT_EQ(FileOpenedStatusText(3, 2).substr(0, 45), L"Відкритий файл містить 3 шахові завдання \nВи ");
    EXPECT_EQ(FileOpenedStatusText(12, 1).substr(0, 49), L"The opened file contains 12 chess problem(s)\nYou ");
}

// ---- Opening the start-up file ----

TEST(AppStartup, EmptyDirectoryGivesProblemOneWithTwoKings) {
    const auto dir = FreshDirectory("empty");
    THeadlessWindowHost host;
    TStartupOptions options;
    options.m_startupDirectory = dir;
    // The language decides in which language the hint line of the created file is written. It is
    // put back right after the call, before the first ASSERT, so a failure here cannot change the
    // language for later tests.
    const int32_t language = LanguageId.load();
    LanguageId = 1;
    TStartupFile file = OpenStartupFile(options, host, L"Title");
    LanguageId = language;
    ASSERT_EQ(file.m_problems.size(), 1u);
    EXPECT_EQ(file.m_problems.begin()->first, 1);
    ExpectOnlyKings(*file.m_problems.begin()->second);
    // The created file's hint line is its description.
    EXPECT_EQ(file.m_problems.begin()->second->m_description, L"Click here to change problem description");
    // Without a file on the command line no title is composed, and starting from an empty
    // directory is an ordinary case that shows no box.
    EXPECT_TRUE(file.m_title.empty());
    EXPECT_TRUE(host.Events().empty());
    std::filesystem::remove_all(dir);
}

TEST(AppStartup, CommandLineFileAndItsFailure) {
    const auto dir = FreshDirectory("cmdline");
    const auto good = dir / "two.cp";
    std::ofstream(good) << "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n2 #2\n{\n\tWhite: Kc6, Qa1\n\tBlack: Kc8\n}\n";
    THeadlessWindowHost host;
    TStartupOptions options;
    options.m_startupDirectory = dir;
    options.m_commandLine = good;
    options.m_nLanguageId = 1;
    options.m_bSecondInstance = true;
    // The warning at the start of the status text is expected with both values set: this is a
    // second instance, and the setting asks to be told about it.
    options.m_nWarnAboutSecondInstance = 1;
    TStartupFile file = OpenStartupFile(options, host, L"Quorvane");
    EXPECT_EQ(file.m_problems.size(), 2u);
    EXPECT_FALSE(file.m_bDefaultProblem);
    EXPECT_EQ(file.m_title, L"Quorvane - " + good.wstring());
    // rfind with position 0 can match only at the beginning, so a result of 0 means "starts with".
    EXPECT_EQ(file.m_statusText.rfind(L"WARNING: This is not the first instance", 0), 0u);

    // A file the reader cannot take as a whole (here a binary one).
    options.m_commandLine = dir / "broken.cp";
    // The explicit length is needed because the literal contains a zero byte, at which the plain
    // constructor would stop after "{". 20 bytes reach past that byte to the space after "Kb6,".
    std::ofstream(options.m_commandLine) << std::string("1 #2\n{\0\tWhite: Kb6, Qa1\n", 20);
    file = OpenStartupFile(options, host, L"Quorvane");
    EXPECT_TRUE(file.m_bDefaultProblem);
    ExpectOnlyKings(*file.m_problems.at(1));
    // The good file opened before added no event, so this first box belongs to the broken file. It
    // is a warning, as the file failed as a whole; a problem refused alone is reported as
    // information further down.
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].m_kind, L"warning");
    EXPECT_EQ(host.Events()[0].m_caption, L"An error occurred");
    // A file cut inside its only problem: that problem is refused alone and
    // named, and with nothing loaded the window starts from the default.
    options.m_commandLine = dir / "cut.cp";
    std::ofstream(options.m_commandLine) << "1 #2\n{\n\tWhite: Kb6, Qa1\n";
    file = OpenStartupFile(options, host, L"Quorvane");
    EXPECT_TRUE(file.m_bDefaultProblem);
    ExpectOnlyKings(*file.m_problems.at(1));
    ASSERT_EQ(host.Events().size(), 2u);
    EXPECT_EQ(host.Events()[1].m_kind, L"information");
    EXPECT_NE(host.Events()[1].m_text.find(L"Problem 1, line 4: Unexpected end of file."), std::wstring::npos)
        << host.Events()[1].m_text;
    std::filesystem::remove_all(dir);
}

// A problem whose position is refused leaves the others of the start-up
// file loaded; the warning names it and the file keeps it.
TEST(AppStartup, CommandLineFileWithARefusedProblemLoadsTheOthers) {
    const auto dir = FreshDirectory("refused");
    const auto path = dir / "three.cp";
    std::ofstream(path) << "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n2 #2\n{\n\tFEN: 8/8/1K6/8/8/8/8/7R\n}\n"
                        << "3 #2\n{\n\tWhite: Kc6, Qa1\n\tBlack: Kc8\n}\n";
    THeadlessWindowHost host;
    TStartupOptions options;
    options.m_startupDirectory = dir;
    options.m_commandLine = path;
    options.m_nLanguageId = 1;
    TStartupFile file = OpenStartupFile(options, host, L"Quorvane");
    EXPECT_FALSE(file.m_bDefaultProblem);
    ASSERT_EQ(file.m_problems.size(), 2u);
    // The loaded problems keep their numbers from the file, so 2 stays a gap instead of 3 moving
    // down.
    EXPECT_TRUE(file.m_problems.count(1) && file.m_problems.count(3));
    ASSERT_EQ(file.m_skipped.size(), 1u);
    EXPECT_EQ(file.m_skipped[0].m_nNumber, 2);
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].m_kind, L"information");
    EXPECT_EQ(host.Events()[0].m_caption, L"Information");
    EXPECT_NE(host.Events()[0].m_text.find(L"Problem 2, line 8: Improper FEN code: No black king.\n"),
              std::wstring::npos)
        << host.Events()[0].m_text;
    std::filesystem::remove_all(dir);
}

// An options.ini too large to read: the start-up says so in a box once,
// before it opens the file.
TEST(AppStartup, AnUnreadSettingsFileIsSaidOnce) {
    const auto dir = FreshDirectory("bigini");
    const auto ini = dir / "options.ini";
    // The section line adds 8 bytes to a filling of exactly the limit, so the file is just too
    // large. The semicolons make the filling one long comment line.
    std::ofstream(ini) << "[chess]\n" << std::string(TIniFile::kMaxFileSize, ';');
    // This call is the one that meets the oversized file; the start-up below only passes the news
    // on. It therefore has to run before OpenStartupFile.
    ReadOptions(ini, uint64_t(16) << 30);
    THeadlessWindowHost host;
    TStartupOptions options;
    options.m_startupDirectory = dir;
    options.m_nLanguageId = 1;
    TStartupFile file = OpenStartupFile(options, host, L"Quorvane");
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].m_kind, L"warning");
    EXPECT_EQ(host.Events()[0].m_caption, L"Warning");
    EXPECT_EQ(host.Events()[0].m_text.rfind(L"The settings file options.ini is larger than 4 MiB", 0), 0u);
    file = OpenStartupFile(options, host, L"Quorvane");
    // The second opening adds no box, so the count is still 1: the notice is used up once it has
    // been shown.
    EXPECT_EQ(host.Events().size(), 1u);
    std::filesystem::remove_all(dir);
}

// ---- The host on the GUI thread ----

TEST(AppHost, WorkerRequestsRunOnTheGuiThread) {
    TAppHost host;
    QThread* gui = QThread::currentThread();
    std::atomic<bool> ranOnGui{false}, done{false}, answer{false};
    // Answers the question box as soon as it is shown.
    QTimer clicker;
    // The question box is modal and runs an event loop of its own inside the pumping loop below,
    // so the test cannot press a button after it. A timer still fires in that inner loop, and it
    // retries every 5 ms because the moment the box appears is not known.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    clicker.start(5);
    std::thread worker([&] {
        // The thread is compared inside the task, as this is where the work really runs; the
        // worker itself is never the GUI thread.
        host.Invoke([&] { ranOnGui = QThread::currentThread() == gui; });
        answer = host.AskYesNo(L"Reload?", L"Question");
        done = true;
    });
    // The worker waits until this thread has served its requests, so joining it without pumping
    // events first would block both. The sleep of 1 ms in each round makes the 5000 rounds last at
    // least five seconds.
    for (int i = 0; i < 5000 && !done; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    worker.join();
    EXPECT_TRUE(ranOnGui);
    EXPECT_TRUE(answer);

    // What a task throws comes back to the waiting thread, not into the
    // GUI thread's event loop.
    std::string caught;
    // The flag is still true from the first worker; without the reset the pumping loop would end
    // at once and the join would wait for a task nobody runs.
    done = false;
    std::thread thrower([&] {
        try {
            host.Invoke([] { throw ChessException("Illegal number of kings."); });
        } catch (const ChessException& e) {
            caught = e.what();
        }
        done = true;
    });
    for (int i = 0; i < 5000 && !done; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    thrower.join();
    // Reading the string here needs no lock, because the join has ended the thread that wrote it.
    EXPECT_EQ(caught, "Illegal number of kings.");
    EXPECT_TRUE(host.IsGuiThread());

    // After shut-down began, a waiting request no longer blocks.
    host.BeginShutdown();
    bool asked = false;
    // No events are pumped this time. The join can return only because the request gives up at
    // once with the answer false; a request still waiting for the GUI thread would hang here.
    std::thread late([&] { asked = host.AskYesNo(L"?", L"Question"); });
    late.join();
    EXPECT_FALSE(asked);
}

// ---- The whole program ----

// The whole program runs in its own directory (start-up folder, runtime
// folder for the instance lock); the test's afterwards.
struct TProgramDirectory {
    // The old directories and the runtime variable are kept by the member initialisers, which run
    // before the constructor body changes them. hadRuntime has to stand before savedRuntime, which
    // reads it, and it tells an unset variable from an empty one.
    std::filesystem::path dir;
    std::filesystem::path previousDirectory = std::filesystem::current_path();
    std::filesystem::path previousStartup = GetStartupDirectory();
    bool hadRuntime = std::getenv("XDG_RUNTIME_DIR") != nullptr;
    // Kept as a copy, since the pointer from getenv need not stay valid after setenv.
    std::string savedRuntime = hadRuntime ? std::getenv("XDG_RUNTIME_DIR") : "";
    explicit TProgramDirectory(const char* name) : dir(FreshDirectory(name)) {
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        std::filesystem::current_path(dir);
        SetStartupDirectory(dir);
    }
    ~TProgramDirectory() {
        // The process leaves the directory before it is removed at the end; otherwise its current
        // directory would no longer exist.
        std::filesystem::current_path(previousDirectory);
        SetStartupDirectory(previousStartup);
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        WindowState().m_collection.Clear();
        // Clearing the collection invalidates an iterator to one of its problems, so the current
        // problem is set to the end of the now empty map afterwards.
        SetCurrentProblem(WindowState().m_collection.m_problems.end());
        std::filesystem::remove_all(dir);
    }
};

TEST(AppProgram, StartsInAnEmptyDirectoryAndLogsOpenAndClose) {
    const TProgramDirectory program("program");
    const auto& dir = program.dir;

    bool sawDefault = false;
    std::string openLine;
    RunProgram({}, [&](TMainWindow& window) {
        auto* poll = new QTimer(&window);
        // The counter outlives this callback, which returns before the first tick, so the timer's
        // lambda shares its ownership. The variables captured by reference belong to the test and
        // live until RunProgram returns.
        auto started = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [&, poll, started] {
            ++*started;
            const auto& collection = WindowState().m_collection.m_problems;
            // Waits for the start-up file to be loaded, but at 10 ms a tick gives up after 500
            // ticks, about five seconds, so that a start that fails ends in failed checks and not
            // in a hang.
            if (collection.empty() && *started < 500) return;
            if (!collection.empty() && collection.begin()->first == 1) {
                ExpectOnlyKings(*collection.begin()->second);
                sawDefault = true;
            }
            std::ifstream log(dir / "chessGUI.log");
            // The first log line is read while the program still runs. Comparing it after the end
            // shows that the close was appended and did not rewrite the log.
            std::getline(log, openLine);
            poll->stop();
            window.close();
            QCoreApplication::quit();
        });
        poll->start(10);
    });

    // The window is gone: an online tablebase out of reach is no longer
    // said on its status line.
    EXPECT_EQ(g_pfnLiChessUnreachable.load(), nullptr);
    // The last line is the close; between the two the program may log what
    // it met (an online tablebase out of reach, for one).
    std::ifstream log(dir / "chessGUI.log");
    std::string first, line, last;
    std::getline(log, first);
    while (std::getline(log, line)) last = line;
    EXPECT_TRUE(sawDefault);
    EXPECT_NE(openLine.find(": Program opened ("), std::string::npos) << openLine;
    EXPECT_NE(last.find(": Program close ("), std::string::npos) << last;
    EXPECT_EQ(first, openLine);

}

// A quit still queued when the program's loop ends (the last window closed
// just before the quit) is dropped: a dialog's event loop later in the
// process runs until it is ended, not at once.
TEST(AppProgram, AQuitLeftQueuedEndsNoLaterEventLoop) {
    const TProgramDirectory program("queued_quit");
    RunProgram({}, [](TMainWindow& window) {
        QTimer::singleShot(50, &window, [&window] {
            window.close();
            // Puts a second quit into the queue beside the ordinary one, so that one can be left
            // over when the loop ends.
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
            QCoreApplication::quit();
        });
    });
    // Two rounds, so that a leftover which spares the first loop is still noticed in the second.
    // The flag becomes true only if the timer ended the loop; a stray quit would end exec earlier
    // and leave it false.
    for (int loop = 0; loop < 2; ++loop) {
        QEventLoop wait;
        bool timedOut = false;
        QTimer::singleShot(20, &wait, [&] {
            timedOut = true;
            wait.quit();
        });
        wait.exec();
        EXPECT_TRUE(timedOut) << loop;
    }
}

// Keeps the display variables and puts them back at the end of a test.
struct TDisplayEnvironment {
    // The order matters: the test of the display cases fills its values by the same index.
    const char* names[3] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    std::string saved[3];
    bool had[3] = {};
    TDisplayEnvironment() {
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(names[i]);
            had[i] = v != nullptr;
            saved[i] = v ? v : "";
        }
    }
    ~TDisplayEnvironment() {
        // A variable that was not set is removed again, not set to an empty string, because the
        // two can mean different things to the code reading them.
        for (int i = 0; i < 3; ++i) had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
    }
};

TEST(AppProgram, DisplayIsJudgedFromTheEnvironment) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool expected;
    };
    // The platform decides which variable counts: offscreen needs none, xcb is refused with only
    // WAYLAND_DISPLAY set, wayland accepts it, and without a platform either display will do.
    const Case cases[] = {{"offscreen", nullptr, nullptr, true}, {nullptr, nullptr, nullptr, false},
                          {nullptr, ":0", nullptr, true},        {"xcb", nullptr, "w", false},
                          {"wayland", nullptr, "wayland-0", true}, {nullptr, nullptr, "wayland-0", true}};
    TDisplayEnvironment environment;
    const char* const* names = environment.names;
    for (const Case& c : cases) {
        const char* values[] = {c.platform, c.display, c.wayland};
        for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        std::string reason;
        EXPECT_EQ(IsDisplayAvailable(reason), c.expected) << (c.platform ? c.platform : "-");
        // The reason is filled exactly when the display is refused, so a caller can print it on
        // failure.
        EXPECT_EQ(reason.empty(), c.expected);
    }
}

// Without a display the program ends with exit code 1 before any window.
TEST(AppProgram, NoDisplayEndsWithExitCodeOne) {
    int exitCode = 0;
    std::string printed;
    {
        TDisplayEnvironment environment;
        // QT_QPA_PLATFORM has to go as well, since a test run with offscreen would count as having
        // a display. The inner block puts the variables back before the results are checked.
        for (const char* name : environment.names) unsetenv(name);
        char program[] = "quorvane";
        char* argv[] = {program, nullptr};
        testing::internal::CaptureStderr();
        exitCode = RunApplication(1, argv);
        printed = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(printed.find("Cannot register window."), std::string::npos);
}

} // namespace

// ---- Reload after an outside change ----

namespace {

TEST(AppReload, FailedReloadKeepsTheOldProblemsAndMarksThemModified) {
    const auto dir = FreshDirectory("reload");
    const auto path = dir / "file.cp";
    std::ofstream(path) << "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n";
    TProblemMap problems;
    LoadProblemFile(path, problems, false);
    ASSERT_EQ(problems.size(), 1u);
    // Keeps the old pointer, so the checks can tell the same problem object from an equal one read
    // anew from the file.
    const auto old = problems.begin()->second;

    std::vector<std::wstring> status;
    int cleared = 0, marked = 0, rewatched = 0, shown = 0;
    TReloadHooks hooks;
    hooks.m_setStatus = [&](const std::wstring& text) { status.push_back(text); };
    hooks.m_clearFileLists = [&] { ++cleared; };
    hooks.m_markModified = [&] { ++marked; };
    hooks.m_rewatch = [&] { ++rewatched; };
    hooks.m_showFirst = [&](TChessProblem&) { ++shown; };

    std::ofstream(path, std::ios::trunc).flush(); // emptied by another program
    THeadlessWindowHost host;
    // On failure the map keeps its old object and is marked modified, because the file on disk no
    // longer holds what is in memory. The file lists are still cleared and the watch renewed, and
    // the empty last status removes "Opening file...".
    EXPECT_FALSE(ReloadProblemFile(problems, path, hooks, host, 1));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.begin()->second, old);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(rewatched, 1);
    ASSERT_EQ(host.Events().size(), 1u);
    // The reader refuses an empty file itself; a file without problems would
    // give "File cannot be empty.".
    EXPECT_FALSE(host.Events()[0].m_text.empty());
    EXPECT_EQ(host.Events()[0].m_caption, L"An error occurred");
    EXPECT_EQ(status, (std::vector<std::wstring>{L"Opening file...", L""}));

    std::ofstream(path, std::ios::trunc) << "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n"
                                         << "2 #2\n{\n\tWhite: Kc6, Qa1\n\tBlack: Kc8\n}\n";
    status.clear();
    EXPECT_TRUE(ReloadProblemFile(problems, path, hooks, host, 0));
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_NE(problems.begin()->second, old);
    EXPECT_EQ(shown, 1);
    // Still 1 from the failed reload: after a successful one memory and file agree, so nothing is
    // marked.
    EXPECT_EQ(marked, 1);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[1], FileOpenedStatusText(2, 0));
    std::filesystem::remove_all(dir);
}

// A reload reads past a refused problem and names it; a failed reload
// leaves the list of left-out problems as it was.
TEST(AppReload, RefusedProblemIsListedAndNamed) {
    const auto dir = FreshDirectory("reload_refused");
    const auto path = dir / "file.cp";
    std::ofstream(path) << "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n2 #2\n{\n\tFEN: k7/8/1K6/8/8/8/8/P6R\n}\n";
    TProblemMap problems;
    TSkippedProblems skipped;
    THeadlessWindowHost host;
    // The hooks are all left empty here, so a reload has to work without any callback set. The FEN
    // has both kings and is refused for the white pawn on a1.
    EXPECT_TRUE(ReloadProblemFile(problems, path, TReloadHooks{}, host, 1, &skipped));
    EXPECT_EQ(problems.size(), 1u);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].m_nNumber, 2);
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_NE(host.Events()[0].m_text.find(L"Problem 2, line 8: Improper FEN code: A pawn on the first or eighth "
                                           L"rank: a1."),
              std::wstring::npos)
        << host.Events()[0].m_text;

    std::ofstream(path, std::ios::trunc).flush();
    EXPECT_FALSE(ReloadProblemFile(problems, path, TReloadHooks{}, host, 1, &skipped));
    EXPECT_EQ(skipped.size(), 1u);
    std::filesystem::remove_all(dir);
}

TEST(AppReload, ChangeIsReportedOnceAndOnlyWhenAskingIsAllowed) {
    const auto dir = FreshDirectory("watch");
    const auto path = dir / "file.cp";
    std::ofstream(path) << "x";
    TOutsideChangeWatch watch;
    int changes = 0;
    bool canAsk = false;
    watch.m_canAsk = [&] { return canAsk; };
    watch.m_onChanged = [&] { ++changes; };
    watch.Watch(path);
    EXPECT_FALSE(watch.Poll());
    // Moves the time stamp by five seconds, so the change shows even where file times are coarse
    // and the test runs within one tick.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    EXPECT_FALSE(watch.Poll()); // a solver is starting
    canAsk = true;
    // The change seen while asking was not allowed was held back, not lost: it is reported now
    // without another write, and the next Poll finds nothing new.
    EXPECT_TRUE(watch.Poll());
    EXPECT_FALSE(watch.Poll());
    EXPECT_EQ(changes, 1);

    THeadlessWindowHost host(true);
    EXPECT_FALSE(OfferReloadAfterOutsideChange(true, host, 1)); // unsaved edits: warning only
    // With no unsaved edits the question is asked, and the host built with true answers yes. The
    // last argument is the language, hence the Ukrainian caption of the second event.
    EXPECT_TRUE(OfferReloadAfterOutsideChange(false, host, 2));
    ASSERT_EQ(host.Events().size(), 2u);
    EXPECT_EQ(host.Events()[0].m_kind, L"warning");
    EXPECT_EQ(host.Events()[1].m_caption, L"Питання");
    std::filesystem::remove_all(dir);
}

// The program installs the register's window services: a kept contradiction
// is shown in a box titled "Error", and a long clear repaints the window once
// it exists.
TEST(AppProgram, RegisterWindowHooksGoThroughTheHost) {
    // Reports a window where the plain headless host would not do, since the repaint during a long
    // clear is made only when one exists.
    struct TWindowedHost : THeadlessWindowHost {
        bool HasWindow() const override { return true; }
    } host;
    TWindowHost* const previous = g_pWindowHost.exchange(&host);
    const uint32_t savedBudget = TempRegisterLimitMiB.load();
    const uint8_t savedCoherency = CheckTempRegCoherency.load();
    TempRegisterLimitMiB.store(1024);
    CheckTempRegCoherency.store(1);
    InstallRegisterWindowHooks();

    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(2048, true);
    TChessboard b{};
    b.m_aSquares[60] = BK;
    b.m_aSquares[62] = WK;
    b.m_aSquares[0] = WQ;
    b.m_nRootKind = 2; // the contradiction is kept
    // The same position is stored with the same number of moves, first as a mate and then as no
    // mate. With the coherency check switched on, the second insertion is the contradiction, and
    // its values, 5 and 0, appear in the message.
    reg.Insert(5, b, true);
    reg.Insert(5, b, false);
    const auto events = host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_caption, L"Error");
    EXPECT_NE(events[0].m_text.find(L"nMoves=5, bThereIsMate=0"), std::wstring::npos);
    // Set to zero so that only the repaints made by Clear are counted.
    host.m_nRepaints = 0;
    reg.Clear(1, false);
    EXPECT_GT(host.m_nRepaints.load(), 0);

    // The hooks and the host pointer are process-wide and the host is a local of this test, so
    // both are taken back before it goes out of scope.
    SetRegisterMessageHook(nullptr);
    SetRegisterRepaintHook(nullptr);
    CheckTempRegCoherency.store(savedCoherency);
    TempRegisterLimitMiB.store(savedBudget);
    g_pWindowHost.store(previous);
}

} // namespace
