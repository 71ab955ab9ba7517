// The whole program run offscreen: what a user sees right after start-up,
// the language commands end to end, and a second instance.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "board/chessboard.h"
#include "gui/app_main.h"
#include "gui/app_startup.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/window_state.h"
#include "window_state_reset.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/global_objects.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "problem/autosave.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/solve_problem.h"
#include "register/register_dump.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTwoProblems =
    "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n2 #2\n{\n\tWhite: Kc6, Qa1\n\tBlack: Kc8\n}\n";

struct TSeenBox {
    QString text, caption;
};

// Answers every box the program shows (No, or Yes, where it asks, else OK) and
// records it, so that no run waits for a user.
class TBoxAnswerer {
public:
    explicit TBoxAnswerer(bool yes = false) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, yes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            m_boxes.push_back({box->text(), box->windowTitle()});
            QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
            if (!button) button = box->button(QMessageBox::Ok);
            if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
            if (button) button->click();
        });
        m_timer.start(5);
    }
    std::vector<TSeenBox> m_boxes;

private:
    QTimer m_timer;
};

// Runs the program in a fresh directory (current, start-up and runtime
// directory) and restores what the run changes that later tests read.
class ProgramAcceptance : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("quorvane_accept_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_previousDirectory = fs::current_path();
        m_previousStartup = GetStartupDirectory();
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        m_bHadRuntime = runtime != nullptr;
        m_savedRuntime = runtime ? runtime : "";
        m_nSavedLanguage = LanguageId.load();
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        fs::current_path(m_dir);
        SetStartupDirectory(m_dir);
    }
    void TearDown() override {
        TMainWindow::s_messageBoxHook = nullptr;
        fs::current_path(m_previousDirectory);
        SetStartupDirectory(m_previousStartup);
        if (m_bHadRuntime)
            setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        LanguageId = m_nSavedLanguage;
        ResetWindowState();
        fs::remove_all(m_dir);
    }

    fs::path WriteTwoProblems() const {
        const fs::path path = m_dir / "two problems.cp";
        std::ofstream(path) << kTwoProblems;
        return path;
    }

    // Runs the program; once the start-up thread has finished (its last step
    // creates the remaining-moves box), `check` runs on the GUI thread and
    // the window closes. False when start-up did not finish in time.
    bool RunUntilStarted(const fs::path& commandLine, const std::function<void(TMainWindow&)>& check) {
        bool started = false;
        RunProgram(commandLine, [&](TMainWindow& window) {
            auto* poll = new QTimer(&window);
            auto ticks = std::make_shared<int>(0);
            QObject::connect(poll, &QTimer::timeout, [&, poll, ticks] {
                const bool finished = window.findChild<QCheckBox*>() != nullptr;
                if (!finished && ++*ticks < 400) return;
                poll->stop();
                started = finished;
                if (finished) check(window);
                window.close();
                QCoreApplication::quit();
            });
            poll->start(10);
        });
        return started;
    }

    fs::path m_dir, m_previousDirectory, m_previousStartup;
    bool m_bHadRuntime = false;
    std::string m_savedRuntime;
    int32_t m_nSavedLanguage = 1;
};

// Position setting lasts while the start position is shown and not finished.
bool InPositionSettingMode(const TMainWindow& window, const TChessProblem& problem) {
    return !window.m_mouseInput.bSetupFinished && WindowState().m_pShownPosition.load() == problem.GetStartPosition();
}

uint8_t King(uint8_t colour) { return uint8_t(colour | uint8_t(PK_KING)); }

TEST_F(ProgramAcceptance, StartedWithAFileShowsItsFirstProblemAndItsPathInTheTitle) {
    const fs::path file = WriteTwoProblems();
    TBoxAnswerer answerer;
    bool checked = false;
    ASSERT_TRUE(RunUntilStarted(file, [&](TMainWindow& window) {
        checked = true;
        EXPECT_EQ(WindowState().m_collection.Count(), 2u);
        const TChessProblem* problem = CurrentProblem();
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(problem->GetNumber(), 1u);
        // Problem 1's own position, not problem 2's.
        ASSERT_NE(problem->GetStartPosition(), nullptr);
        EXPECT_EQ(problem->GetStartPosition()->m_aSquares[SquareOf(1, 5)], King(WHITE));
        EXPECT_EQ(problem->GetStartPosition()->m_aSquares[SquareOf(2, 5)], 0);
        EXPECT_EQ(WindowState().m_pShownPosition.load(), problem->GetStartPosition());
        EXPECT_TRUE(window.windowTitle().contains(QString::fromStdWString(file.wstring())))
            << window.windowTitle().toStdString();
        EXPECT_TRUE(window.windowTitle().startsWith(QString::fromStdWString(g_wsMainWindowTitle)));
    }));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(answerer.m_boxes.empty()) << answerer.m_boxes.front().text.toStdString();
}

TEST_F(ProgramAcceptance, StartedInAnEmptyDirectorySetsUpProblemOneWithTwoKings) {
    TBoxAnswerer answerer;
    ASSERT_TRUE(RunUntilStarted({}, [&](TMainWindow& window) {
        const TChessProblem* problem = CurrentProblem();
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(problem->GetNumber(), 1u);
        EXPECT_EQ(WindowState().m_collection.Count(), 1u);
        const TChessboard* start = problem->GetStartPosition();
        ASSERT_NE(start, nullptr);
        for (int square = 0; square < 64; ++square) {
            const uint8_t expected = square == SquareOf(4, 0)   ? King(WHITE)
                                     : square == SquareOf(4, 7) ? King(BLACK)
                                                                : uint8_t(0);
            EXPECT_EQ(start->m_aSquares[square], expected) << "square " << square;
        }
        EXPECT_TRUE(InPositionSettingMode(window, *problem));
        // No file: the title names no path.
        EXPECT_EQ(window.windowTitle(), QString::fromStdWString(g_wsMainWindowTitle));
    }));
    EXPECT_TRUE(answerer.m_boxes.empty()) << answerer.m_boxes.front().text.toStdString();
}

int CountOccurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ProgramAcceptance, LanguageCommandsRebuildEveryMenuWriteTheLanguageOnceAndTextsFollow) {
    const fs::path file = WriteTwoProblems();
    const fs::path ini = m_dir / "options.ini";
    // The online tablebase off: its "cannot be reached" would take the
    // status line the opening text is checked in.
    std::ofstream(ini) << "[chess]\nLichessLevels=-1\n";
    struct TRestoreLevels {
        int16_t saved = LichessLevels.load();
        ~TRestoreLevels() { LichessLevels = saved; }
    } restoreLevels;
    std::vector<TSeenBox> windowBoxes;
    TMainWindow::s_messageBoxHook = [&](const QString& text, const QString& caption, int, int) {
        windowBoxes.push_back({text, caption});
        return int(QMessageBox::Ok);
    };
    int unavailable = 0;

    TBoxAnswerer answerer;
    ASSERT_TRUE(RunUntilStarted(file, [&](TMainWindow& window) {
        ASSERT_NE(window.Menus(), nullptr);
        // A command of the table that no part of the window has taken yet.
        for (const TCommandEntry& entry : CommandTable())
            if (entry.m_action == TCommandAction::NotAvailable && !window.IsCommandBound(entry.m_nId)) {
                unavailable = entry.m_nId;
                break;
            }
        // Once every command of the table is bound, nothing says so.
        TMenus& menus = *window.Menus();
        const struct {
            int command, language;
        } cases[] = {{CMD_LANGUAGE_UKRAINIAN, 2}, {CMD_LANGUAGE_POLISH, 0}, {CMD_LANGUAGE_ENGLISH, 1}};
        ASSERT_EQ(LanguageId.load(), 1); // no language in the settings: English
        for (const auto& c : cases) {
            SCOPED_TRACE(c.language);
            fs::remove(ini);
            window.OnCommand(c.command);
            EXPECT_EQ(LanguageId.load(), c.language);
            const auto& table = MenuBarTable();
            for (int i = 0; i < kLanguagePopupPosition; ++i) {
                const TMenuBarPopup& popup = table[size_t(i)];
                EXPECT_EQ(menus.MenuBarPopup(i)->title(),
                          QString::fromUtf8(MenuTextIn(popup.en, popup.pl, popup.ua, c.language)))
                    << "popup " << i;
            }
            for (int id : {285, 286, 287})
                EXPECT_EQ(menus.MenuBarAction(id)->isChecked(), id == c.command) << id;
            // The opening status stays as it was written; the title is the
            // same in every language.
            EXPECT_EQ(GetStatusMessage(), StartupStatusText(2, false, 1));
            EXPECT_EQ(window.windowTitle(), QString::fromStdWString(L"Quorvane - Ostravel - " + file.wstring()));
            const std::string written = FileText(ini);
            EXPECT_EQ(CountOccurrences(written, "LanguageId="), 1) << written;
            EXPECT_NE(written.find("LanguageId=" + std::to_string(c.language)), std::string::npos) << written;

            // The same language again writes nothing.
            fs::remove(ini);
            window.OnCommand(c.command);
            EXPECT_FALSE(fs::exists(ini));

            if (unavailable == 0) continue;
            windowBoxes.clear();
            window.OnCommand(unavailable);
            ASSERT_EQ(windowBoxes.size(), 1u);
            EXPECT_EQ(windowBoxes[0].text, QString::fromUtf8(WindowTextIn(TWindowText::NotAvailableYet, c.language)));
            EXPECT_EQ(windowBoxes[0].caption, QString::fromStdWString(BoxCaption(TBoxKind::Information, c.language)));
        }
    }));
    EXPECT_TRUE(answerer.m_boxes.empty());
}

// The lock is taken once per process, so the second instance runs in a
// process of its own (the test binary started again for this test only).
bool RunAsSecondInstance(std::string& failure) {
    const fs::path dir = fs::temp_directory_path() / ("quorvane_accept_second_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    fs::current_path(dir);
    SetStartupDirectory(dir);
    std::ofstream(dir / "two.cp") << kTwoProblems;

    TSingleInstanceLock first(dir);
    if (!first.IsFirstInstance()) {
        failure = "the first lock was not taken";
        return false;
    }
    TBoxAnswerer answerer;
    bool started = false;
    RunProgram(dir / "two.cp", [&](TMainWindow& window) {
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (!window.findChild<QCheckBox*>()) return;
            started = true;
            poll->stop();
            window.close();
            QCoreApplication::quit();
        });
        poll->start(10);
        QTimer::singleShot(4000, &window, [&] { QCoreApplication::quit(); });
    });
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);

    // No settings file: the note is read with the Polish default, before the settings are.
    const QString note = QString::fromStdWString(SecondInstanceNoteText(0));
    const QString caption = QString::fromStdWString(BoxCaption(TBoxKind::Information, 0));
    if (!started) failure += "start-up did not finish; ";
    if (g_bAnotherInstanceRunning.load() != 1 || g_bFirstInstance.load() != 0) failure += "instance flags not set; ";
    if (answerer.m_boxes.size() != 1)
        failure += "boxes shown: " + std::to_string(answerer.m_boxes.size()) + "; ";
    else if (answerer.m_boxes[0].text != note || answerer.m_boxes[0].caption != caption)
        failure += "box: " + answerer.m_boxes[0].caption.toStdString() + " / " + answerer.m_boxes[0].text.toStdString();
    return failure.empty();
}

TEST(ProgramAcceptanceSecondInstance, NoteIsShownWhileAnotherHolderHasTheLock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string failure;
            const bool ok = RunAsSecondInstance(failure);
            std::fprintf(stderr, "%s\n", failure.c_str());
            std::fflush(stderr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

// The solving process of an analysis that is killed: a child that solves a
// long problem with its autosave due after a tenth of a second.
constexpr const char* kKilledSolveFen = "1B1rN3/p6q/5pp1/PPk4b/R1P1Pp1r/2pP1Bn1/2N1P2p/4KR2";

[[noreturn]] static void SolveUntilKilled() {
    std::freopen("/dev/null", "w", stdout);
    AutoSaveMinutes = 1;
    AutoSaveMB = 16;
    SetAutoSaveIntervalForTests(100);
    InstallAutoSaveHook();
    TProblemMap problems;
    ParseProblemFileText(std::string("UTF-8\n\n1 #8 AllSolutions THREADS 1\n{\n\tFEN: ") + kKilledSolveFen + "\n}\n",
                         problems);
    TChessProblem& problem = *problems.begin()->second;
    problem.m_solvedRegister.m_bNoFiles = 1;
    std::vector<TChessMove> keys;
    SolveProblem(problem, keys, nullptr, nullptr, false, nullptr, nullptr, 0, 0, nullptr);
    ::_exit(0);
}

// A solve killed once its autosave is on disk; false when none came.
bool KillASolveAfterItsAutosave() {
    std::fflush(nullptr);
    const pid_t solver = ::fork();
    if (solver < 0) return false;
    if (solver == 0) SolveUntilKilled();
    // Its files, written while its register is far from full.
    bool saved = false;
    for (int waited = 0; waited < 8000 && !saved; waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        saved = fs::is_regular_file(GetAutoSaveRegisterPath()) && fs::is_regular_file(GetAutoSaveProblemPath()) &&
                ReadIniInt(GetAutoSaveSettingsPath(), "AutoSave", "ProcessId", 0) == int32_t(solver);
    }
    ::kill(solver, SIGKILL);
    ::waitpid(solver, nullptr, 0);
    return saved;
}

TEST_F(ProgramAcceptance, AnAnalysisKilledWhileSolvingIsOfferedForResumingAtTheNextStart) {
    ASSERT_TRUE(KillASolveAfterItsAutosave()) << "no autosave within 8 s of solving";

    TBoxAnswerer answerer; // answers No: the program starts without resuming
    ASSERT_TRUE(RunUntilStarted({}, [](TMainWindow&) {}));
    const std::wstring question = InterruptedAnalysisQuestionText(GetAutoSaveRegisterPath().wstring());
    ASSERT_FALSE(answerer.m_boxes.empty());
    EXPECT_EQ(answerer.m_boxes.front().text.toStdWString(), question);
    EXPECT_EQ(answerer.m_boxes.front().caption.toStdWString(), BoxCaption(TBoxKind::Information, LanguageId.load()));
    // What it offers can be loaded: the killed solve's problem and dump.
    TProblemMap problems;
    LoadProblemFile(GetAutoSaveProblemPath(), problems, false);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.begin()->second->m_shPlies, 15);
    // After No the dump stays in the file the question's advice names, to
    // be read with the menu, and the next start asks nothing.
    EXPECT_FALSE(fs::exists(GetAutoSaveRetiredPath()));
    TRegisterLoadStatistics statistics;
    EXPECT_TRUE(LoadTemporaryRegisterFile(problems.begin()->second->m_tempRegister, GetAutoSaveRegisterPath(), 0,
                                          &statistics));
    TBoxAnswerer again;
    ASSERT_TRUE(RunUntilStarted({}, [](TMainWindow&) {}));
    EXPECT_TRUE(again.m_boxes.empty()) << again.m_boxes.front().text.toStdString();
}

// Started with a problem file (as run.sh starts it), Yes resumes the killed
// solve on its own problem of that file.
TEST_F(ProgramAcceptance, AKilledSolveResumesWhenTheProgramStartsWithAFile) {
    ASSERT_TRUE(KillASolveAfterItsAutosave()) << "no autosave within 8 s of solving";
    const fs::path file = m_dir / "composer.cp";
    std::ofstream(file) << "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n2 #8\n{\n\tFEN: " << kKilledSolveFen
                        << "\n}\n";
    TBoxAnswerer answerer(true);
    bool solving = false;
    int32_t current = 0;
    RunProgram(file, [&](TMainWindow& window) {
        auto* poll = new QTimer(&window);
        auto ticks = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [&, poll, ticks] {
            solving = CountSolverThreads(2) != 0;
            if (!solving && ++*ticks < 800) return;
            poll->stop();
            if (const TChessProblem* problem = CurrentProblem()) current = int32_t(problem->GetNumber());
            window.close();
            QCoreApplication::quit();
        });
        poll->start(10);
    });
    ASSERT_FALSE(answerer.m_boxes.empty());
    EXPECT_EQ(answerer.m_boxes.front().text.toStdWString(),
              InterruptedAnalysisQuestionText(GetAutoSaveRegisterPath().wstring()));
    EXPECT_TRUE(solving) << "the resumed solve did not start";
    EXPECT_EQ(current, 2);
}

// Started with a file that lacks the killed solve's problem (a new problem
// solved before it was saved), Yes resumes it beside the file: the file is
// open with its title, the recovered problem is added to it and shown
// first, and it counts as changed, so the exit asks to save it into the
// file instead of leaving it in the autosave alone.
TEST_F(ProgramAcceptance, AKilledSolveOfAnUnsavedProblemIsAddedToTheFileAndAskedToBeSaved) {
    ASSERT_TRUE(KillASolveAfterItsAutosave()) << "no autosave within 8 s of solving";
    const fs::path file = m_dir / "composer.cp";
    std::ofstream(file) << "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n";
    TBoxAnswerer answerer(true); // Yes: resume, save, quit
    bool solving = false, modified = false;
    int32_t current = 0;
    size_t problems = 0;
    QString title;
    RunProgram(file, [&](TMainWindow& window) {
        auto* poll = new QTimer(&window);
        auto ticks = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [&, poll, ticks] {
            solving = CountSolverThreads(2) != 0;
            if (!solving && ++*ticks < 800) return;
            poll->stop();
            if (const TChessProblem* problem = CurrentProblem()) current = int32_t(problem->GetNumber());
            problems = WindowState().m_collection.Count();
            modified = IsProblemModified();
            title = window.windowTitle();
            window.close();
            QCoreApplication::quit();
        });
        poll->start(10);
    });
    ASSERT_FALSE(answerer.m_boxes.empty());
    EXPECT_EQ(answerer.m_boxes.front().text.toStdWString(),
              InterruptedAnalysisQuestionText(GetAutoSaveRegisterPath().wstring()));
    EXPECT_TRUE(solving) << "the resumed solve did not start";
    EXPECT_TRUE(title.endsWith(QString::fromStdWString(L" - " + file.wstring()))) << title.toStdString();
    EXPECT_EQ(problems, 2u);
    EXPECT_EQ(current, 2);
    EXPECT_TRUE(modified);
    bool askedToSave = false;
    for (const TSeenBox& box : answerer.m_boxes)
        askedToSave = askedToSave || box.text.contains("Do you want to save them?") ||
                      box.text.contains(QString::fromStdWString(L"Czy chcesz je zachować?")) ||
                      box.text.contains(QString::fromStdWString(L"Зберегти їх?"));
    EXPECT_TRUE(askedToSave);
    // Saved on the way out: the file holds its own problem and the recovered one.
    TProblemMap saved;
    LoadProblemFile(file, saved, false);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.at(2)->m_shPlies, 15);
    EXPECT_EQ(ToFENString(*saved.at(2)->m_pStartPosition, true), kKilledSolveFen);
}

// What saves killed in an earlier run left in the data folders (an autosave
// dump cut by a kill among them) goes at the next start, though no later save
// of those files may come; a user's files and a temporary that another
// instance still writes (it holds it locked) stay.
TEST_F(ProgramAcceptance, TheStartSweepsWhatKilledSavesLeftInTheDataFolders) {
    const std::string mark(kSaveTemporaryMark);
    const fs::path swept[] = {
        m_dir / "SavedTmpRegisterData" / ("AutoSavePending.tmp" + mark + "Ab3xYz"),
        m_dir / "SavedTmpRegisterData" / ("AutoSave.cp" + mark + "q1W2e3"),
        m_dir / ("options.ini" + mark + "zzzzzz"),
        m_dir / "SolvedProblemsDB" / ("x1.AAAAA.cpdb" + mark + "aB9cD8"),
        m_dir / "SavedTmpSyzygyData" / ("x1.AAAAA.lichess" + mark + "000000"),
        m_dir / "Precalc" / ("KQK.precalc.iter" + mark + "Zq1Zq1"),
        m_dir / "Precalc" / "4pieces-pawns" / ("KQK.precalc" + mark + "Zq1Zq2"),
        m_dir / "CustomPrecalc" / ("KQKp+a2.precalc" + mark + "abcdef"),
        m_dir / "MaxMateIndexesCache" / ("KQK.idx" + mark + "ABCDEF"),
    };
    const fs::path kept[] = {
        m_dir / "SavedTmpRegisterData" / "AutoSavePending.tmp.new-draft1",
        m_dir / "SavedTmpRegisterData" / ("AutoSavePending.tmp" + mark + "Ab3xY"),
        m_dir / "notes" / ("mine.cp" + mark + "Ab3xYz"), // not a data folder of the program
    };
    const fs::path held = m_dir / "SavedTmpRegisterData" / ("AutoSavePending.tmp" + mark + "Held00");
    auto create = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "";
    };
    for (const fs::path& path : swept) create(path);
    for (const fs::path& path : kept) create(path);
    create(held);
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(RunUntilStarted({}, [](TMainWindow&) {}));
    ::close(holder);
    for (const fs::path& path : swept) EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(held)) << "another instance's save in progress";
}
