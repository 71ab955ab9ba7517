/*
 * Tests the problem search from its arguments up to the dialog and the main window. The fixture
 * fills the global collection with four small problems; a test then calls SearchProblems through
 * Search, or fills a TFindDialog and calls OnOk. Both ways leave the matches in
 * g_problemSearchResults, which ShowSearchResult steps through. Hooks catch the message boxes and
 * the modal dialog, so no test waits for a user. Criteria, results, tag names, language and the
 * running flag are global, so SetUp or TearDown resets them around each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "gui/app_reload.h"
#include "gui/find_dialog.h"
#include "gui/main_window.h"
#include "gui/navigation.h"
#include "gui/problem_files.h"
#include "gui/problem_search.h"
#include "gui/small_dialogs.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/text_utils.h"
#include "window_state_reset.h"

namespace {

struct TEntry {
    int number;
    const char* placement;
    int moves;
    const wchar_t* description;
    std::set<std::wstring> tags;
};

// Legal diagrams, Black not in check; 7 differs from 1 by one queen square.
const TEntry kProblems[] = {
    {1, "k7/8/1K6/8/8/8/8/6Q1", 2, L"A Tempo study", {L"A", L"B"}},
    {2, "7k/8/6K1/8/8/8/8/R7", 3, L"Rook ending", {L"A"}},
    {3, "k7/8/2K5/8/8/8/8/1R6", 2, L"rook mate", {L"B"}},
    {7, "k7/8/1K6/8/8/8/8/5Q2", 2, L"near twin", {}},
};

// Owns the main window and a working directory for one test. Problems, tags and criteria must be
// in place before a test makes its dialog, because the dialog fills its fields from them.
class FindDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_language = LanguageId.load();
        LanguageId = 1;
        // Records each box's text and answers with m_answer as it stands at that moment, so a test
        // can change the answer between two dialogs. The lambda holds this, which is why TearDown
        // removes it.
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString&, int, int) {
            m_boxes.push_back(text.toStdWString());
            return m_answer;
        };
        ResetWindowState();
        for (const TEntry& e : kProblems) Add(e);
        SetCurrentProblemByNumber(1);
        ShowProblem(CurrentProblem()->m_pStartPosition, false, true);
        LoadProblemEditCopy(false);
        {
            // Both tag sets are saved and replaced under the lock that guards them; the enclosing
            // braces release it before the window is made.
            std::lock_guard<std::mutex> hold(g_allTagNamesLock);
            m_savedTags = g_allTagNames;
            m_savedCollectionTags = g_collectionTags;
            g_allTagNames = {L"A", L"B"};
            g_collectionTags = {L"A", L"B"};
        }
        g_findCriteria = TFindCriteria{};
        ResetSearchResults(g_problemSearchResults);
        m_window = std::make_unique<TMainWindow>();
        m_previous = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("quorvane_find_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        // The search writes its logs under relative names, so the test moves into its own
        // directory. The logs then land there and are removed with it.
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override {
        // Comes before anything is taken down, so that a query still running can finish while the
        // problems and the window exist.
        EXPECT_TRUE(WaitForNoQuery()) << "a tablebase query still runs";
        // The test must leave the directory before it is removed, since it is the current one.
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_dir);
        m_window.reset();
        QApplication::processEvents();
        TMainWindow::s_messageBoxHook = nullptr;
        g_fnRunDialog = nullptr;
        // A search that throws skips the line in Search that lowers this flag, so it is lowered
        // here for the next test.
        g_bProblemSearchRunning = false;
        // A test that stops at a failed ASSERT may leave a problem marked as being solved;
        // clearing the mark for each number keeps that from the next test.
        for (const TEntry& e : kProblems) SetProblemSolving(false, e.number);
        ResetWindowState();
        {
            std::lock_guard<std::mutex> hold(g_allTagNamesLock);
            g_allTagNames = m_savedTags;
            g_collectionTags = m_savedCollectionTags;
        }
        LanguageId = m_language;
    }

    // Builds a problem as if it had been read from a file and stores it under its number. A
    // problem already there with the same number is replaced.
    static void Add(const TEntry& e) {
        auto problem = std::make_shared<TChessProblem>();
        problem->m_nNumber = uint32_t(e.number);
        problem->SetMoveCount(int16_t(e.moves));
        problem->m_description = e.description;
        problem->m_tags = e.tags;
        TChessboard& start = *problem->m_pStartPosition;
        bool castling = false, enPassant = false;
        EXPECT_TRUE(SetupFromFEN(start, e.placement, castling, enPassant)) << e.placement;
        // A mate in n moves takes 2n - 1 plies, as White makes the first and the last move: 2
        // moves give 3 plies, 3 moves give 5.
        start.m_shPliesLeft = start.m_shPliesAtRoot = uint16_t(2 * e.moves - 1);
        start.PrepareSolvingStart(uint16_t(2 * e.moves - 1), true);
        WindowState().m_collection.m_problems[e.number] = problem;
    }
    // Runs a search without the dialog and returns a copy of the found numbers, so a later search
    // does not change a result already taken.
    static std::set<uint32_t> Search(TProblemSearchArgs args) {
        g_bProblemSearchRunning = true;
        SearchProblems(args);
        g_bProblemSearchRunning = false;
        return g_problemSearchResults.m_found;
    }
    // Gives -1 when there is no current problem, a number that none of the problems has.
    static int Current() {
        const TChessProblem* p = CurrentProblem();
        return p ? int(p->m_nNumber) : -1;
    }

    int m_language = 1;
    // The button that the hook returns for every box; a test sets Cancel to refuse a question.
    int m_answer = QMessageBox::Ok;
    // Texts of the boxes shown so far. The list grows through the whole test, so a test clears it
    // before the step whose boxes it counts.
    std::vector<std::wstring> m_boxes;
    std::set<std::wstring> m_savedTags, m_savedCollectionTags;
    std::unique_ptr<TMainWindow> m_window;
    std::filesystem::path m_previous, m_dir;
};

TEST_F(FindDialogTest, SearchByTextPositionTagsAndRanges) {
    struct TCase {
        const char* name;
        TProblemSearchArgs args;
        std::set<uint32_t> found;
        uint8_t similar;
    };
    std::vector<TCase> cases;
    // Each row starts from default arguments and `set` changes just the fields under test.
    // `similar` is the expected m_nSimilarState: 1 where the matches are similar positions, 0 for
    // an ordinary result.
    auto add = [&](const char* name, auto set, std::set<uint32_t> found, uint8_t similar = 0) {
        TProblemSearchArgs a;
        set(a);
        cases.push_back({name, a, found, similar});
    };
    add("upper-case text finds any case", [](auto& a) { a.m_sText = L"TEMPO"; }, {1});
    add("case-sensitive", [](auto& a) { a.m_sText = L"tempo"; a.m_bCaseSensitive = true; }, {});
    add("description", [](auto& a) { a.m_sText = L"rook"; }, {2, 3});
    add("regex", [](auto& a) { a.m_sText = L"^r.*mate$"; a.m_bRegex = true; }, {3});
    add("exact FEN finds no twin", [](auto& a) { a.m_sText = L"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1"; }, {1});
    add("placement alone", [](auto& a) { a.m_sText = L"k7/8/1K6/8/8/8/8/6Q1"; }, {1});
    // The queen stands on h1 here, on g1 in problem 1 and on f1 in problem 7. No placement is
    // equal, so the search falls back to positions that are nearly the same and finds both.
    add("no exact placement: similar ones", [](auto& a) { a.m_sText = L"k7/8/1K6/8/8/8/8/7Q"; }, {1, 7}, 1);
    // With m_bSimilar set, problem 1 is left out because its placement is the searched one itself;
    // its twin 7 remains.
    add("similar positions never the same", [](auto& a) { a.m_sText = L"k7/8/1K6/8/8/8/8/6Q1"; a.m_bSimilar = true; },
        {7}, 1);
    add("two tags", [](auto& a) { a.m_tags = {L"A", L"B"}; }, {1});
    add("stipulation 3 to 3", [](auto& a) { a.m_stipulation = {3, 3}; }, {2});
    add("FEN criterion", [](auto& a) { a.m_sFen = "7k/8/6K1/8/8/8/8/R7 w - - 0 1"; }, {2});
    // The range counts queens and rooks together: each of the four problems has exactly one such
    // white piece, a queen in 1 and 7 and a rook in 2 and 3.
    add("white queens and rooks", [](auto& a) { a.m_counts[7] = {1, 1}; }, {1, 2, 3, 7});
    add("black major figures", [](auto& a) { a.m_counts[8] = {1, 62}; }, {});
    add("black king on the edge", [](auto& a) { a.m_bBlackKingOnEdge = true; }, {1, 2, 3, 7});
    for (const TCase& c : cases) {
        EXPECT_EQ(Search(c.args), c.found) << c.name;
        EXPECT_EQ(g_problemSearchResults.m_nSimilarState, c.similar) << c.name;
    }
    // The log lists the matches of the last search.
    std::ifstream log("SearchProblems.log");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "1");

    TProblemSearchArgs bad;
    bad.m_sText = L"(unbalanced";
    bad.m_bRegex = true;
    // The search itself lets the exception out. The dialog turns the same error into a result, as
    // BadExpressionAndHeuristicChoices shows.
    EXPECT_THROW(Search(bad), std::regex_error);
}

// "Unsolved only" leaves out a problem with either solved mark set, also when
// the mark's record was made for other plies than the problem's.
TEST_F(FindDialogTest, UnsolvedOnlyLeavesOutEveryProblemWithASolvedMark) {
    TProblemSearchArgs unsolved;
    unsolved.m_bUnsolvedOnly = true;
    // First the same arguments without any mark, so that a number absent from the second search
    // can only be missing because of its mark.
    EXPECT_EQ(Search(unsolved), (std::set<uint32_t>{1, 2, 3, 7}));
    auto& problems = WindowState().m_collection.m_problems;
    // Problem 1 (3 plies) with a key move found for 5 plies; problem 2 (5
    // plies) with no solution within 3 plies.
    const TChessMove key{6, 62, 0, 0};
    problems[1]->m_solvedRegister.RecordFirstSolution(&key, 5, 10);
    // The null key move records that no solution was found. That counts as a solved mark just as
    // the key move of problem 1 does.
    problems[2]->m_solvedRegister.RecordFirstSolution(nullptr, 3, 10);
    EXPECT_EQ(Search(unsolved), (std::set<uint32_t>{3, 7}));
}

TEST_F(FindDialogTest, FieldChecksKeepTheDialogOpen) {
    struct TCase {
        int edit;
        const char* text;
        const wchar_t* message; // empty: accepted
    } const cases[] = {
        {744, "0", L"Improper number of moves"},
        {748, "301", L"Improper number of moves\n\nmax = 300"},
        {754, "2", L"Improper number of pieces on chessboard."},
        {774, "1", L"Improper number of white pieces on chessboard."},
        {773, "1", L""},
        {758, "300", L"Improper number of pieces on chessboard."},
        // The major-figure and pawn ranges are bounded above only.
        {794, "-1", L""},
        {793, "-3", L""},
        {807, "-1", L""},
        {814, "-2", L"Improper number of white pawns on chessboard."}, // below its "from" of 0
        {809, "63", L"Improper number of pawns on chessboard."},
        {825, "kk/99", L"Improper FEN code."},
        {825, "4k3/8/8/8/8/8/8/K3K3", L"Improper FEN code.\nMore than one white king."},
    };
    for (const TCase& c : cases) {
        m_boxes.clear();
        // A dialog opens with the criteria kept from the last one, so without this reset a value
        // accepted in one row would still stand in the next row's dialog.
        g_findCriteria = TFindCriteria{};
        TFindDialog dialog(*m_window);
        dialog.Edit(c.edit)->setText(QString::fromUtf8(c.text));
        const bool accepted = dialog.OnOk();
        // OnOk must succeed exactly for the rows without a message; a refused row must also show
        // that one message and no other.
        EXPECT_EQ(accepted, *c.message == 0) << c.edit << " " << c.text;
        if (*c.message) {
            ASSERT_EQ(m_boxes.size(), 1u) << c.edit;
            EXPECT_EQ(m_boxes[0], c.message);
        }
    }
    // A negative lower bound of the pawns is kept and matches every count.
    g_findCriteria = TFindCriteria{};
    TFindDialog dialog(*m_window);
    dialog.Edit(807)->setText(QStringLiteral("-1"));
    // The range is now -1 to 0. None of the four problems has a pawn, so each count of 0 lies
    // inside it and all four are found.
    dialog.Edit(809)->setText(QStringLiteral("0"));
    ASSERT_TRUE(dialog.OnOk());
    EXPECT_EQ(g_findCriteria.m_counts[9].m_nFrom, -1);
    EXPECT_EQ(g_problemSearchResults.m_found, (std::set<uint32_t>{1, 2, 3, 7}));
}

// The count rows stand in the dialog's own order, each label beside its
// edits: the men by colour sit between the men and the figures.
TEST_F(FindDialogTest, CountRowsStandInTheDialogsOrder) {
    TFindDialog dialog(*m_window);
    // Showing the dialog and serving its events lets the layout run; before that the geometry
    // would not yet hold the final places.
    dialog.show();
    QCoreApplication::processEvents();
    // Vertical centre of the named widget, in its parent's coordinates. A name that is not found
    // is reported and gives -1, which then also fails the order check.
    const auto yOf = [&](const char* name) {
        const QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w ? w->geometry().center().y() : -1;
    };
    // From top to bottom, a label and its two edits in each row. The identifiers do not rise in
    // this order (770 comes before 760), so they cannot be used to sort the rows.
    const char* const rows[][3] = {
        {"static740", "edit744", "edit748"}, {"static750", "edit754", "edit758"},
        {"static770", "edit774", "edit773"}, {"static760", "edit764", "edit768"},
        {"static780", "edit784", "edit783"}, {"static790", "edit794", "edit798"},
        {"static800", "edit802", "edit793"}, {"static805", "edit807", "edit809"},
        {"static810", "edit812", "edit763"},
    };
    int previous = -1;
    for (const auto& row : rows) {
        const int y = yOf(row[0]);
        EXPECT_GT(y, previous) << row[0];
        // Labels and edits may differ in height, so their centres are allowed to lie up to 4
        // pixels apart.
        EXPECT_NEAR(yOf(row[1]), y, 4) << row[1];
        EXPECT_NEAR(yOf(row[2]), y, 4) << row[2];
        previous = y;
    }
    dialog.close();
}

TEST_F(FindDialogTest, CriteriaAreKeptAndResetEmptiesTheFields) {
    {
        TFindDialog dialog(*m_window);
        EXPECT_TRUE(dialog.Edit(744)->text().isEmpty());
        EXPECT_EQ(dialog.Combo(845)->currentIndex(), -1);
        dialog.Edit(710)->setText(QStringLiteral("rook"));
        dialog.Edit(748)->setText(QStringLiteral("2"));
        // findText gives -1 for a tag that is not in the list, which would select nothing. The
        // search below would still find 3, but the check of the kept tag would fail.
        dialog.Combo(835)->setCurrentIndex(dialog.Combo(835)->findText(QStringLiteral("B")));
        ASSERT_TRUE(dialog.OnOk());
    }
    // "rook" matches 2 and 3; the upper limit of 2 moves leaves out problem 2, which has 3, and
    // problem 3 also carries tag B.
    EXPECT_EQ(g_problemSearchResults.m_found, (std::set<uint32_t>{3}));
    TFindDialog dialog(*m_window);
    EXPECT_EQ(dialog.Edit(710)->text(), QStringLiteral("rook"));
    EXPECT_EQ(dialog.Edit(748)->text(), QStringLiteral("2"));
    // A lower limit that was left empty comes back empty, not as the number that the search used
    // in its place.
    EXPECT_TRUE(dialog.Edit(744)->text().isEmpty());
    EXPECT_EQ(dialog.Combo(835)->currentText(), QStringLiteral("B"));
    dialog.OnReset();
    EXPECT_TRUE(dialog.Edit(710)->text().isEmpty());
    EXPECT_TRUE(dialog.Edit(748)->text().isEmpty());
    EXPECT_TRUE(dialog.Combo(845)->currentText().isEmpty());
    // Reset also restores the stored criteria, not just the fields: the upper limit is 300 again,
    // the largest number of moves accepted, while its field shows nothing.
    EXPECT_EQ(g_findCriteria.m_stipulation.m_nTo, 300);
}

// The text fields take any length; OK reads the first 254 characters.
TEST_F(FindDialogTest, LongTextsAreTakenWholeAndReadCut) {
    TFindDialog dialog(*m_window);
    dialog.Edit(710)->setText(QString(300, QLatin1Char('x')));
    dialog.Edit(825)->setText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(dialog.Edit(710)->text().size(), 300);
    EXPECT_EQ(dialog.Edit(825)->text().size(), 300);
    // Emptied before OK, because a row of x is no FEN code and would keep the dialog open.
    dialog.Edit(825)->clear();
    ASSERT_TRUE(dialog.OnOk());
    EXPECT_EQ(g_findCriteria.m_sText, std::wstring(254, L'x'));
}

TEST_F(FindDialogTest, TagBoxesOfferTheTagsInUseInTheOpenFile) {
    // Makes a new dialog for each call, so the lists show the tags as they are at that moment, and
    // checks that both tag boxes offer the same ones.
    const auto offered = [&] {
        TFindDialog dialog(*m_window);
        std::vector<std::wstring> both[2];
        for (int i = 0; i < 2; ++i) {
            QComboBox* box = dialog.Combo(i == 0 ? 835 : 836);
            for (int item = 0; item < box->count(); ++item) both[i].push_back(box->itemText(item).toStdWString());
        }
        EXPECT_EQ(both[0], both[1]);
        return both[0];
    };
    const std::filesystem::path open = m_dir / "open.cp";
    const std::filesystem::path other = m_dir / "other.cp";
    // Replaces the whole file with one problem that carries the given tag lines. The stream closes
    // with the statement, so the file is complete when it is read next.
    const auto write = [](const std::filesystem::path& path, const char* tags) {
        std::ofstream(path) << "UTF-8\n\n1 #2\n//#TAGS\n" << tags << "{\n  FEN: k7/8/1K6/8/8/8/8/6Q1\n}\n";
    };
    write(open, "//#Miniature\n//#Tempo\n");
    write(other, "//#Elsewhere\n");
    OpenProblemFile(*m_window, open.wstring(), false);
    ASSERT_EQ(WindowState().m_collection.m_path, open.wstring());
    // The tags A and B from SetUp are gone: opening a file replaces the tags in use.
    EXPECT_EQ(offered(), (std::vector<std::wstring>{L"Miniature", L"Tempo"}));
    // Names read from another file (for removing or appending, or imported)
    // are known names, but no problem of the open file carries them.
    TProblemMap read;
    // Reads into a map of its own, so the open collection keeps its problems while the names in
    // the other file are read.
    LoadProblemFile(other, read, false);
    AddToAllTagNames(L"Imported");
    EXPECT_EQ(offered(), (std::vector<std::wstring>{L"Miniature", L"Tempo"}));
    // The file read again after an outside change brings its own tags.
    write(open, "//#Battery\n");
    ASSERT_TRUE(m_window->ReloadOpenFile());
    EXPECT_EQ(offered(), (std::vector<std::wstring>{L"Battery"}));
}

TEST_F(FindDialogTest, EscapeStopsARunningSearchAndOtherwiseCancels) {
    TFindDialog dialog(*m_window);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    g_bProblemSearchRunning = true;
    QCoreApplication::sendEvent(&dialog, &escape);
    EXPECT_FALSE(g_bProblemSearchRunning.load());
    EXPECT_EQ(dialog.result(), 0) << "the search closes the dialog with OK when it ends";
    // The same event can be sent again, since sendEvent delivers it at once and does not take it
    // over. With the flag already down, Escape now closes the dialog with the cancel code 2.
    QCoreApplication::sendEvent(&dialog, &escape);
    EXPECT_EQ(dialog.result(), 2);
}

TEST_F(FindDialogTest, SearchProgressShowsOnlyWhileTheDialogIsOpen) {
    const struct {
        int language;
        const char* shown;
    } cases[] = {
        {1, "Problems found: 3...\n50.0%"},
        {0, "Znalezione problemy: 3...\n50.0%"},
    };
    for (const auto& c : cases) {
        LanguageId = c.language;
        // ShowSearchProgress is not told which dialog to use; it finds the open one by itself.
        // This one closes at the end of each turn, so the call after the loop meets none.
        TFindDialog dialog(*m_window);
        ShowSearchProgress(0.5, 3);
        EXPECT_EQ(dialog.Progress()->text().toStdString(), c.shown);
    }
    // No dialog: nothing to show, nothing to fail.
    ShowSearchProgress(0.25, 1);
}

TEST_F(FindDialogTest, StepsThroughTheResultsAndReportsTheEnd) {
    TProblemSearchArgs args;
    args.m_sText = L"rook";
    Search(args);
    // The list is {2, 3}. The first flag starts at its beginning; with all three false the call
    // moves on by one, and the second flag moves back by one.
    ASSERT_TRUE(ShowSearchResult(*m_window, true, false, false));
    EXPECT_EQ(Current(), 2);
    EXPECT_TRUE(ShowSearchResult(*m_window, false, false, false));
    EXPECT_EQ(Current(), 3);
    m_boxes.clear();
    EXPECT_FALSE(ShowSearchResult(*m_window, false, false, false));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"No problem found that matches search criteria\n\n"
                          L"Search for problems by FEN or with description containing: rook\n");
    // The failed step past the end left problem 3 current, so one step back lands on 2 and not on
    // 3.
    EXPECT_TRUE(ShowSearchResult(*m_window, false, true, false));
    EXPECT_EQ(Current(), 2);
    // From a problem outside the list, F3 goes to the next listed one.
    NavigateToProblem(1, true, true, false);
    EXPECT_EQ(Current(), 1);
    // The step goes by the problem now shown, not just by the stored place. The place was 0, at
    // problem 2, and counting on from it would have given 3.
    EXPECT_TRUE(ShowSearchResult(*m_window, false, false, false));
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(g_problemSearchResults.m_nPlace, 0u);
}

TEST_F(FindDialogTest, BadExpressionAndHeuristicChoices) {
    {
        TFindDialog dialog(*m_window);
        dialog.Edit(710)->setText(QStringLiteral("[a"));
        dialog.Check(735)->setChecked(true);
        EXPECT_TRUE(dialog.OnOk()); // closes; the result holds the error
    }
    m_boxes.clear();
    EXPECT_FALSE(ShowSearchResult(*m_window, true, false, false));
    ASSERT_EQ(m_boxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The error details behind it come from the regex library and are not compared.
    EXPECT_EQ(m_boxes[0].rfind(L"Illegal regular expression.\n\nError details:\n", 0), 0u);

    // A typed heuristic name is recognised only as written; a problem being
    // solved refuses the search.
    g_findCriteria = TFindCriteria{};
    // From here on a heuristic search must be refused, while an ordinary search still runs.
    SetProblemSolving(true, 3);
    {
        m_boxes.clear();
        TFindDialog dialog(*m_window);
        // The name as written is recognised, so this is a heuristic search, and the problem being
        // solved stops it before any question is asked.
        dialog.Combo(845)->setEditText(QStringLiteral("SH_FINDFORCEDMATE"));
        EXPECT_FALSE(dialog.OnOk());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].rfind(L"Problem solving is pending", 0), 0u);
    }
    {
        m_boxes.clear();
        TFindDialog dialog(*m_window);
        dialog.Combo(845)->setEditText(QStringLiteral("sh_findforcedmate"));
        // In lower case the name is no heuristic. An ordinary search without criteria runs
        // instead, is not refused for the solving, and finds all four problems.
        EXPECT_TRUE(dialog.OnOk());
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(g_problemSearchResults.m_found.size(), 4u);
    }
    // The mark must go before the next dialogs, or they would show the refusal again and not the
    // question.
    SetProblemSolving(false, 3);
    {
        // Asked first; Cancel runs nothing.
        m_boxes.clear();
        m_answer = QMessageBox::Cancel;
        TFindDialog dialog(*m_window);
        dialog.Combo(845)->setCurrentIndex(0);
        EXPECT_FALSE(dialog.OnOk());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].rfind(L"Search by heuristics is selected", 0), 0u);
    }
    {
        // Accepted: every problem is analysed, in order, and logged first.
        m_answer = QMessageBox::Ok;
        TFindDialog dialog(*m_window);
        dialog.Combo(845)->setCurrentIndex(0);
        EXPECT_TRUE(dialog.OnOk());
        std::ifstream log("SearchHeuristics.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3", "7"}));
    }
}

// An outside change of the open file that comes while a search by
// heuristics walks the problems (the progress serves the window's events)
// is asked about once the search is over: a reload meanwhile would free the
// problems the search stands on.
TEST_F(FindDialogTest, AnOutsideChangeDuringASearchByHeuristicsIsAskedAfterIt) {
    // Enough problems for the search to show its progress.
    std::vector<std::string> analysed = {"1", "2", "3", "7"};
    // Together with the four from SetUp this makes 16 problems. The expected log lists them by
    // number, so 11 follows 7.
    for (int number = 11; number <= 22; ++number) {
        Add({number, kProblems[1].placement, 3, L"more", {}});
        analysed.push_back(std::to_string(number));
    }
    const std::filesystem::path file = m_dir / "open.cp";
    // The content does not matter: the watch looks at the file's time, and the host answers No, so
    // the file is not read again.
    std::ofstream(file) << "x";
    m_window->WatchOpenFile(file.wstring());
    // Records whether a search ran at each question or warning; answers No.
    struct TRecordingHost : THeadlessWindowHost {
        std::vector<bool> m_whileSearching;
        bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
            m_whileSearching.push_back(g_bProblemSearchRunning.load());
            return THeadlessWindowHost::AskYesNo(text, caption);
        }
        void ShowWarning(const std::wstring& text, const std::wstring& caption, bool owned) override {
            m_whileSearching.push_back(g_bProblemSearchRunning.load());
            THeadlessWindowHost::ShowWarning(text, caption, owned);
        }
    } host;
    // The earlier host is kept so that it can be put back before the local one is destroyed.
    TWindowHost* const previous = g_pWindowHost.exchange(&host);
    bool changedWhileSearching = false;
    // A timer of 0 fires the next time events are served. The test relies on that being the
    // search's progress display, and the recorded flag proves it.
    QTimer::singleShot(0, m_window.get(), [&] {
        changedWhileSearching = g_bProblemSearchRunning.load();
        // Moving the time by five seconds makes the change visible even where file times are
        // coarse, without having to wait.
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
        m_window->OutsideChangeWatch()->Poll();
    });
    {
        TFindDialog dialog(*m_window);
        dialog.Combo(845)->setCurrentIndex(0);
        EXPECT_TRUE(dialog.OnOk());
    }
    EXPECT_TRUE(changedWhileSearching) << "the change did not come during the search";
    // The poll in the timer saw the change while the search ran and had to hold the question back.
    EXPECT_TRUE(host.m_whileSearching.empty()) << "asked while the search ran";
    std::ifstream log("SearchHeuristics.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    EXPECT_EQ(lines, analysed);
    // The watch's next look asks.
    EXPECT_TRUE(m_window->OutsideChangeWatch()->Poll());
    // Exactly one question, asked with the flag down: the change was kept for later, not lost and
    // not asked twice.
    EXPECT_EQ(host.m_whileSearching, std::vector<bool>{false});
    g_pWindowHost = previous;
}

// The find command shows its result before an outside change of the open
// file is asked about: the question waits while the command, its dialog and
// its result box are open, and comes after them.
TEST_F(FindDialogTest, TheFindCommandShowsItsResultBeforeAnOutsideChangeIsAsked) {
    const std::filesystem::path file = m_dir / "open.cp";
    std::ofstream(file) << "x";
    m_window->WatchOpenFile(file.wstring());
    bool inBox = false;
    struct TRecordingHost : THeadlessWindowHost {
        bool* m_pInBox = nullptr;
        std::vector<bool> m_asked; // whether a box of the command was open at each question
        bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
            m_asked.push_back(*m_pInBox);
            return THeadlessWindowHost::AskYesNo(text, caption);
        }
    } host;
    host.m_pInBox = &inBox;
    TWindowHost* const previous = g_pWindowHost.exchange(&host);
    // Takes the place of the modal loop: it fills the dialog, presses OK and returns 1 for OK or 2
    // for cancel. The cast relies on the find command below opening a TFindDialog.
    g_fnRunDialog = [](QDialog& d) {
        auto& dialog = static_cast<TFindDialog&>(d);
        dialog.Edit(710)->setText(QStringLiteral("no such description"));
        // Choosing a heuristic brings up the question first, so the command shows two boxes: that
        // question and then the result.
        dialog.Combo(845)->setCurrentIndex(0);
        return dialog.OnOk() ? 1 : 2;
    };
    // Replaces the fixture's hook for this test, so it has to record the texts itself.
    TMainWindow::s_messageBoxHook = [&](const QString& text, const QString&, int, int) {
        m_boxes.push_back(text.toStdWString());
        if (text.startsWith("No problem found")) {
            // The file changes while the result box is open; its event loop
            // serves the watch.
            inBox = true;
            std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
            // Polls by hand at the moment when the box's own event loop could do it. inBox is true
            // only around this call, so a question asked here would be recorded as true.
            m_window->OutsideChangeWatch()->Poll();
            inBox = false;
        }
        return int(QMessageBox::Ok);
    };
    m_window->OnCommand(156);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].rfind(L"Search by heuristics is selected", 0), 0u);
    EXPECT_EQ(m_boxes[1].rfind(L"No problem found that matches search criteria", 0), 0u);
    EXPECT_TRUE(host.m_asked.empty()) << "asked while the result box was open";
    // The watch's next look, after the command, asks.
    EXPECT_TRUE(m_window->OutsideChangeWatch()->Poll());
    EXPECT_EQ(host.m_asked, std::vector<bool>{false});
    g_pWindowHost = previous;
}

// The analysis of a problem starts from the state a new solve starts from:
// what an earlier solve left in the problem's per-solve lists is gone, and
// the problem shows its start position.
TEST_F(FindDialogTest, AnalysisStartsFromTheStateOfANewSolve) {
    TChessProblem& problem = *WindowState().m_collection.m_problems.at(2);
    // A white move an earlier solve recorded: while the list holds it, the
    // root analysis would not look at White's pass again.
    const TChessMove earlier{SquareOf(0, 0), SquareOf(0, 7), 0, 0};
    if (!problem.m_pZugzwangMoves) problem.m_pZugzwangMoves = std::make_unique<TZugzwangMoveMap>();
    (*problem.m_pZugzwangMoves)[earlier];
    // Stands for a position reached by playing moves. The problem points at this local copy, so
    // the analysis has to set the pointer back to the start position before the copy goes.
    TChessboard played = *problem.m_pStartPosition;
    problem.m_pCurrentPosition = &played;
    int8_t verify = 0;
    uint8_t kingMode = 0;
    AnalyseProblemHeuristics(2, verify, kingMode, true);
    // The map itself must still exist, as it is read here; only the earlier entry has to be gone.
    EXPECT_EQ(problem.m_pZugzwangMoves->count(earlier), 0u);
    EXPECT_EQ(problem.m_pCurrentPosition, problem.m_pStartPosition);
    // A problem analysed again gives the same set as the first time.
    const THeuristicAnalysis first = AnalyseProblemHeuristics(3, verify, kingMode, true);
    // The second run would differ if the first one left something behind that the analysis reads.
    EXPECT_EQ(AnalyseProblemHeuristics(3, verify, kingMode, true).m_nHeuristics, first.m_nHeuristics);
}

TEST_F(FindDialogTest, HeuristicListAndReadIntOrDefault) {
    TFindDialog dialog(*m_window);
    QComboBox* box = dialog.Combo(845);
    std::vector<int> codes;
    for (int i = 0; i < box->count(); ++i) codes.push_back(box->itemData(i).toInt());
    // Gives the position of a code in the list, or the list's size when it is absent. An absent
    // code therefore cannot stand right after another one that is present.
    const auto at = [&](int code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
    ASSERT_NE(at(5), long(codes.size()));
    // The list is not sorted by code: 5, 6 and 4 follow each other, and so do 512, 513 and 511.
    EXPECT_EQ(at(6), at(5) + 1);
    EXPECT_EQ(at(4), at(5) + 2);
    EXPECT_EQ(at(513), at(512) + 1);
    EXPECT_EQ(at(511), at(512) + 2);
    for (int i = 0; i < box->count(); ++i) EXPECT_FALSE(box->itemText(i).startsWith(QLatin1Char('.')));

    // The default stands in for blank text only. Text that does not begin with a number gives 0,
    // as "x" shows, and "5abc" is read up to the first character that is no digit.
    const struct {
        const wchar_t* text;
        int want;
    } cases[] = {{L"", 7}, {L"   ", 7}, {L" 12 ", 12}, {L"x", 0}, {L"-3", -3}, {L"5abc", 5}};
    for (const auto& c : cases) EXPECT_EQ(ReadIntOrDefault(c.text, 7), c.want) << WideToUtf8(c.text);
}

} // namespace
