/*
 * Checks the menu tables, the menus built from them and the state computed for their items, using
 * Google Test and live Qt widgets. The plain tests read the static tables or call the pure state
 * functions. The fixture tests build a real menu bar or window, set global settings such as the
 * language, and read titles, marks and the settings file back. For most window tests the order
 * matters: globals are set first, the window is created, AllowMenuState releases the first full
 * build, and later changes show after an update call. Because the language, the command hook and
 * the start-up directory are process-wide, the fixture saves or clears them around each test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QKeySequence>
#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "platform/file_ops.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace {

// A window whose settings file lives in a fresh directory; the language
// and the start-up directory are restored afterwards.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedLanguage = LanguageId.load();
        m_savedEngineControl = EnableManualEngineControl.load();
        m_savedStartup = GetStartupDirectory();
        // Process id and test name together keep test processes that run side by side out of each
        // other's files. Clearing the directory before creating it removes what an aborted run
        // with the same name may have left, which would upset the tests that check whether the
        // settings file exists.
        m_dir = fs::temp_directory_path() / ("quorvane_menus_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        SetStartupDirectory(m_dir);
    }
    void TearDown() override {
        LanguageId = m_savedLanguage;
        EnableManualEngineControl = m_savedEngineControl;
        // The hook is static and outlives the test, while the lambda stored in it captures a local
        // vector by reference. Left in place, it would write through a dangling reference in a
        // later test.
        TMainWindow::s_commandHook = nullptr;
        // The program is pointed back at the old directory before the temporary one is deleted.
        SetStartupDirectory(m_savedStartup);
        fs::remove_all(m_dir);
    }
    fs::path Ini() const { return m_dir / "options.ini"; }
    // A missing file gives an empty string, so a search in the result then ends in npos instead of
    // an error.
    std::string IniText() const {
        std::ifstream in(Ini());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The loop includes kLanguagePopupPosition, so index i in the result is position i in the bar
    // and the language title is the last element.
    static std::vector<QString> Titles(TMenus& menus) {
        std::vector<QString> titles;
        for (int i = 0; i <= kLanguagePopupPosition; ++i) titles.push_back(menus.MenuBarPopup(i)->title());
        return titles;
    }
    // An id the bar does not hold gives false just like a disabled item, so a true result proves
    // more than a false one.
    static bool Enabled(TMenus& menus, int id) {
        QAction* action = menus.MenuBarAction(id);
        return action && action->isEnabled();
    }

    int32_t m_savedLanguage = 1;
    uint8_t m_savedEngineControl = 0;
    fs::path m_savedStartup;
    fs::path m_dir;
};

// Entry kinds other than items and submenu starts are passed over without any check. The ids
// gather in the caller's set over many calls, so an id used in several menus counts once.
void CheckEntries(const std::vector<TMenuEntry>& entries, std::set<int>& ids) {
    for (const TMenuEntry& entry : entries) {
        if (entry.kind != TMenuEntryKind::Item && entry.kind != TMenuEntryKind::SubmenuBegin) continue;
        // A submenu start needs its texts but no positive id, and its id is not collected.
        if (entry.kind == TMenuEntryKind::Item) {
            EXPECT_GT(entry.id, 0);
            ids.insert(entry.id);
        }
        for (int language : {0, 1, 2})
            EXPECT_STRNE(MenuTextIn(entry.en, entry.pl, entry.ua, language), "") << entry.id << " in " << language;
    }
}

} // namespace

TEST(MenuTables, EveryItemHasAnIdAndTextsInThreeLanguages) {
    std::set<int> ids;
    for (const TMenuBarPopup& popup : MenuBarTable()) {
        // Language 0 is Polish, 1 English and 2 Ukrainian throughout these tests, whereas
        // MenuTextIn takes the texts in the order English, Polish, Ukrainian.
        for (int language : {0, 1, 2}) EXPECT_STRNE(MenuTextIn(popup.en, popup.pl, popup.ua, language), "");
        CheckEntries(popup.entries, ids);
    }
    for (TPopupMenu popup : AllPopupMenus()) CheckEntries(PopupMenuTable(popup), ids);
    ASSERT_EQ(MenuBarTable().size(), 9u);
    // These ids are looked up in the union of bar and popup items. 310, for instance, is not in
    // the bar and comes from the tray popup.
    for (int id : {125, 129, 612, 195, 197, 149, 677, 200, 204, 285, 287, 300, 310, 255, 259, 279, 290, 325})
        EXPECT_TRUE(ids.count(id)) << id;
}

TEST(MenuTables, TextsAreThoseOfTheirLanguage) {
    struct Case {
        int id;
        int language;
        const char* text;
    };
    // Texts are compared byte for byte, including the tab before the shortcut label and the spaces
    // in it: English has "Ctrl + S" where Polish has "Ctrl+S". The row with language 3 pins the
    // fallback to English for a number outside 0 to 2.
    const Case cases[] = {
        {123, 0, "&Zapisz zmiany\tCtrl+S"},
        {123, 1, "&Save changes\tCtrl + S"},
        {196, 2, "Cáмомат"},
        {174, 2, "Вкажіть max #n для позицій цього типу - попередня позиція\tCtrl+Shift+M"},
        {192, 0, "&Powiększ/zmniejsz informację o postępie\tCtrl+Z"},
        {192, 1, "&Enlarge/minimize progress information area"},
        {174, 1, "Show max #n for positions of this type - previous position\tCtrl+M"},
        {146, 1, "&Previous problem\tLeft arrow"},
        {192, 2, "Збільшити/зменшити інформацію про прогрес\tCtrl+Z"},
        {149, 3, "Skip analysis of current move and go to the &next one"},
        {172, 0, "&Prekalkulacja danych (Nalimov tablebases) dla pozycji tego typu"},
        {172, 2, "Попередньо обчислити дані (бази таблиць Налімова) для цього типу позиції"},
    };
    for (const Case& c : cases) {
        const TMenuEntry* found = nullptr;
        // The search runs on after a match, so if an id occurs more than once in the bar, the last
        // entry is the one compared.
        for (const TMenuBarPopup& popup : MenuBarTable())
            for (const TMenuEntry& entry : popup.entries)
                if (entry.kind == TMenuEntryKind::Item && entry.id == c.id) found = &entry;
        // This has to be an ASSERT, because the next statement dereferences the pointer.
        ASSERT_NE(found, nullptr) << c.id;
        EXPECT_STREQ(MenuTextIn(found->en, found->pl, found->ua, c.language), c.text) << c.id;
    }
}

namespace {

// The key a shortcut label names (modifiers and key as one int), 0 for a
// label that names a mouse action, -1 for a label that is no key.
int KeyOfLabel(QString label) {
    // Of several alternatives only the first is kept. The spaces around each word stop a match
    // inside a longer word.
    for (const char* more : {" or ", " lub ", " або "}) {
        const qsizetype cut = label.indexOf(QString::fromUtf8(more));
        if (cut >= 0) label.truncate(cut);
    }
    const QString lower = label.toLower();
    // The mouse test follows the cut, so a label such as "Ctrl+X or click" still yields its key,
    // and only a label whose first alternative is a mouse action returns 0.
    for (const char* mouse : {"click", "klik", "клік", "клацн"})
        if (lower.contains(QString::fromUtf8(mouse))) return 0;
    // These two labels have no plus sign between modifier and key. They are matched whole, since
    // removing the spaces below would leave "CtrlMinus", which does not parse as a key.
    if (label == "Ctrl Minus") return int(Qt::CTRL) | int(Qt::Key_Minus);
    if (label == "Ctrl Plus") return int(Qt::CTRL) | int(Qt::Key_Plus);
    // Arrow names must be replaced while their spaces are still there; once the spaces are gone
    // the phrases would no longer match.
    for (const char* right : {"Right arrow", "Strzałka w prawo", "Стрілка вправо"})
        label.replace(QString::fromUtf8(right), "Right");
    for (const char* left : {"Left arrow", "Strzałka w lewo", "Стрілка вліво"})
        label.replace(QString::fromUtf8(left), "Left");
    // Turns "Ctrl + S" into "Ctrl+S", so both spellings give the same key.
    label.remove(' ');
    // PortableText reads the English key names whatever the locale of the machine running the
    // test.
    const QKeySequence key = QKeySequence::fromString(label, QKeySequence::PortableText);
    // The count is tested first because an empty sequence has no element 0. A sequence of several
    // chords is refused too, as it cannot be expressed as one int.
    if (key.count() != 1 || key[0].key() == Qt::Key_unknown) return -1;
    return key[0].toCombined();
}

// The collected pointers refer to elements of the vector passed in, so that vector must stay alive
// and unchanged for as long as items is used.
void CollectItems(const std::vector<TMenuEntry>& entries, std::vector<const TMenuEntry*>& items) {
    for (const TMenuEntry& entry : entries)
        if (entry.kind == TMenuEntryKind::Item) items.push_back(&entry);
}

} // namespace

TEST(MenuTables, ShortcutLabelsNameTheKeysOfTheirCommands) {
    // Menu items whose command the accelerator table sends under its own id.
    const std::multimap<int, int> kSameCommand = {
        {132, 610}, {133, 620}, {156, 630}, {154, 634}, {155, 640}, {147, 636}, {122, 637}, {123, 638},
        {158, 653}, {157, 673}, {140, 655}, {152, 655}, {141, 675}, {164, 680}, {159, 685}, {160, 686},
    };
    // Labels the menus carry as they were written although another key (or
    // none) sends the command: item and language.
    const std::set<std::pair<int, int>> kLabelsOfOtherKeys = {
        {146, 0}, {146, 1}, {146, 2}, {174, 1}, {192, 0}, {192, 2},
    };
    std::vector<const TMenuEntry*> items;
    for (const TMenuBarPopup& popup : MenuBarTable()) CollectItems(popup.entries, items);
    for (TPopupMenu popup : AllPopupMenus()) CollectItems(PopupMenuTable(popup), items);
    int labelled = 0;
    for (const TMenuEntry* item : items)
        for (int language : {0, 1, 2}) {
            const QString text = QString::fromUtf8(MenuTextIn(item->en, item->pl, item->ua, language));
            const qsizetype tab = text.indexOf('\t');
            if (tab < 0 || kLabelsOfOtherKeys.count({item->id, language})) continue;
            SCOPED_TRACE(text.toStdString());
            const int key = KeyOfLabel(text.mid(tab + 1));
            // A label that cannot be read (-1) is reported here, while a mouse label (0) is fine.
            // Neither has a key to look up, so the next line skips both.
            EXPECT_NE(key, -1) << "no key";
            if (key <= 0) continue;
            ++labelled;
            // A set, so several accelerator rows for one key are accepted as long as they send the
            // same id. No row, or rows with different ids, fail below.
            std::set<int> sent;
            for (const TAccelerator& accelerator : AcceleratorTable())
                if (accelerator.m_nKey == key) sent.insert(accelerator.m_nId);
            if (sent.size() != 1) {
                ADD_FAILURE() << "no single command for the key";
                continue;
            }
            const int id = *sent.begin();
            bool same = id == item->id;
            // The key may send the item's own id or a partner from kSameCommand: for item 123, a
            // key sending 123 or 638 passes and any other id fails.
            const auto [first, last] = kSameCommand.equal_range(item->id);
            for (auto it = first; it != last; ++it) same = same || it->second == id;
            EXPECT_TRUE(same) << "item " << item->id << " shows a key of command " << id;
        }
    // Guards against an empty pass: if labels stopped being recognised, the loop would compare
    // nothing and still succeed. Each language of an item counts separately.
    EXPECT_GT(labelled, 100);
}

TEST_F(MenusTest, EveryActionCarriesItsIdAndReachesTheCommandHandler) {
    QMenuBar bar;
    TMenus menus(&bar, nullptr);
    for (const TMenuBarPopup& popup : MenuBarTable())
        for (const TMenuEntry& entry : popup.entries)
            if (entry.kind == TMenuEntryKind::Item) {
                ASSERT_NE(menus.MenuBarAction(entry.id), nullptr) << entry.id;
                EXPECT_EQ(menus.MenuBarAction(entry.id)->data().toInt(), entry.id);
            }
    ASSERT_NE(menus.PopupAction(TPopupMenu::MainVariantButton, 279), nullptr);
    EXPECT_EQ(menus.Actions(270).size(), 2u); // Variant menu and the main-variant button

    TMainWindow window;
    std::vector<int> commands;
    // Collects the ids in the order they arrive. The comparison below therefore proves that a bar
    // item and a popup item both reach the handler, once each and with their own id.
    TMainWindow::s_commandHook = [&commands](int id, int, int) {
        commands.push_back(id);
        return true;
    };
    window.Menus()->MenuBarAction(190)->trigger();
    window.Menus()->PopupAction(TPopupMenu::Progress, 250)->trigger();
    EXPECT_EQ(commands, (std::vector<int>{190, 250}));
}

// Until the first full build of the menus the bar keeps its Polish texts,
// whatever the language set; the build writes the set language.
TEST_F(MenusTest, TheBarKeepsItsPolishTextsUntilTheFirstBuild) {
    for (const int language : {1, 0, 2}) {
        LanguageId = language;
        // Each round gets a new window and never calls AllowMenuState, so the bar is seen as the
        // constructor leaves it.
        TMainWindow window;
        EXPECT_EQ(window.Menus()->MenuBarPopup(0)->title().toStdString(), std::string("&Plik")) << language;
    }
    LanguageId = 1;
}

TEST_F(MenusTest, SwitchingTheLanguageRewritesEveryTitleAndWritesTheLanguageOnce) {
    LanguageId = 0;
    TMainWindow window;
    TMenus& menus = *window.Menus();
    // Before the start-up has finished nothing is rewritten.
    LanguageId = 1;
    window.UpdateMenuState();
    EXPECT_EQ(menus.MenuBarPopup(0)->title(), QString("&Plik"));

    // This call performs the first full build itself. The titles change without another
    // UpdateMenuState, and the language is written to the settings file.
    window.AllowMenuState();
    EXPECT_EQ(menus.MenuBarPopup(0)->title(), QString("&File"));
    EXPECT_EQ(menus.MenuBarAction(122)->text(), QString("Open file with chess problems (.cp) ...\tCtrl+O"));
    EXPECT_TRUE(menus.MenuBarAction(286)->isChecked());
    EXPECT_NE(IniText().find("LanguageId=1"), std::string::npos);

    const std::vector<QString> english = Titles(menus);
    const QString problemType = menus.ProblemTypeMenu()->title();
    LanguageId = 2;
    // Deleting the file makes it a detector of writes: what is found in it afterwards can only
    // come from the refresh that follows.
    fs::remove(Ini());
    window.UpdateMenuState();
    const std::vector<QString> ukrainian = Titles(menus);
    // The language popup is left out with a strict less-than, because its title is the same in
    // every language, as the line after the loop checks.
    for (int i = 0; i < kLanguagePopupPosition; ++i) EXPECT_NE(english[size_t(i)], ukrainian[size_t(i)]) << i;
    EXPECT_EQ(english[kLanguagePopupPosition], ukrainian[kLanguagePopupPosition]);
    EXPECT_EQ(menus.ProblemTypeMenu()->title(), QString("Тип проблеми"));
    EXPECT_NE(problemType, menus.ProblemTypeMenu()->title());
    // The submenu survives the rewrite of its popup's title.
    EXPECT_EQ(menus.ProblemTypeMenu()->actions().size(), 3);
    EXPECT_EQ(menus.MenuBarAction(287)->text(), QString("Українськ&а"));
    EXPECT_TRUE(menus.MenuBarAction(287)->isChecked());
    EXPECT_FALSE(menus.MenuBarAction(286)->isChecked());
    EXPECT_NE(IniText().find("LanguageId=2"), std::string::npos);

    // A second refresh in the same language writes nothing.
    fs::remove(Ini());
    window.UpdateMenuState();
    EXPECT_FALSE(fs::exists(Ini()));
}

TEST_F(MenusTest, PolishAtStartWritesNothingAndUnknownLanguageChecksNoItem) {
    LanguageId = 0;
    {
        TMainWindow window;
        window.AllowMenuState();
        EXPECT_FALSE(fs::exists(Ini()));
        EXPECT_EQ(window.Menus()->MenuBarAction(310), nullptr);
        EXPECT_EQ(window.Menus()->PopupAction(TPopupMenu::Tray, 310)->text(), QString("Zakończ"));
        EXPECT_TRUE(window.Menus()->MenuBarAction(285)->isChecked());
    }
    // With a language number outside 0 to 2 the texts fall back to English, but the English item
    // 286 is not checked, so the marks follow the number itself and not the text shown.
    LanguageId = 3;
    TMainWindow window;
    window.AllowMenuState();
    EXPECT_EQ(window.Menus()->MenuBarPopup(0)->title(), QString("&File"));
    for (int id : {285, 286, 287}) EXPECT_FALSE(window.Menus()->MenuBarAction(id)->isChecked()) << id;
}

TEST_F(MenusTest, EngineControlItemsFollowTheSetting) {
    for (int language : {0, 1, 2}) {
        LanguageId = language;
        // Must be reset in every round, since the round before leaves the setting at 1. It is set
        // before the window exists, so the first build already sees it.
        EnableManualEngineControl = 0;
        TMainWindow window;
        window.AllowMenuState();
        for (int id : EngineControlProgressItems())
            EXPECT_FALSE(window.Menus()->PopupAction(TPopupMenu::Progress, id)->isEnabled()) << id;
        EXPECT_FALSE(window.Menus()->MenuBarAction(149)->isEnabled());
        EnableManualEngineControl = 1;
        // A change of the setting reaches the items through this call alone; no full
        // UpdateMenuState is needed.
        window.UpdateEngineControlMenuItems();
        EXPECT_TRUE(window.Menus()->PopupAction(TPopupMenu::Progress, 258)->isEnabled());
    }
}

TEST_F(MenusTest, MarksAndGrayingFollowTheProgramState) {
    LanguageId = 1;
    TMainWindow window;
    TMenuStateInput state;
    // Replaces the whole input with the test's state but keeps the window's own ready flag, which
    // state never sets. As state is captured by reference, each later edit to it shows at the next
    // UpdateMenuState.
    window.m_fnMenuStateSource = [&state](TMenuStateInput& input) {
        const bool ready = input.ready;
        input = state;
        input.ready = ready;
    };
    TMenus& menus = *window.Menus();
    state.hasBoardAndProblem = true;
    // Problem type 2 puts the mark on item 196; type 1, set further down, moves it to 195.
    state.problemType = 2;
    state.whiteToMove = false;
    state.pliesPlayed = true;
    state.moved = true;
    state.pliesLeft = 3;
    window.AllowMenuState();
    EXPECT_TRUE(menus.MenuBarAction(196)->isChecked());
    EXPECT_FALSE(menus.MenuBarAction(195)->isChecked());
    // Self- and helpmate are disabled but not grayed: shown as usual, and
    // choosing them sends nothing and leaves their marks, whatever the type shown.
    std::vector<int> sent;
    QObject::connect(&menus, &TMenus::commandTriggered, [&sent](int id) { sent.push_back(id); });
    // Triggering a checkable QAction normally flips its mark, so unchanged marks after trigger()
    // show that the choice was undone. The argument is the mark expected on 196, while 197 is
    // expected unmarked in both uses.
    auto choose = [&](bool selfmateChecked) {
        for (int id : {196, 197}) {
            EXPECT_TRUE(menus.MenuBarAction(id)->isEnabled()) << id;
            EXPECT_FALSE(window.IsMenuCommandEnabled(id)) << id;
            menus.MenuBarAction(id)->trigger();
        }
        EXPECT_EQ(menus.MenuBarAction(196)->isChecked(), selfmateChecked);
        EXPECT_FALSE(menus.MenuBarAction(197)->isChecked());
    };
    choose(true);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(Enabled(menus, 140));
    EXPECT_TRUE(Enabled(menus, 152));
    EXPECT_TRUE(Enabled(menus, 153));
    EXPECT_TRUE(Enabled(menus, 150));

    // Going from 3 plies left to 0 is the only change here, so it alone grays 152 and 153, which
    // were enabled above.
    state.pliesLeft = 0;
    window.UpdateMenuState();
    for (int id : {152, 153, 164}) EXPECT_FALSE(Enabled(menus, id)) << id;

    state.problemType = 1;
    state.whiteToMove = true;
    state.wholeVariant = 2;
    window.UpdateMenuState();
    EXPECT_TRUE(menus.MenuBarAction(195)->isChecked());
    EXPECT_FALSE(menus.MenuBarAction(196)->isChecked());
    // Now 196 must stay unmarked, as type 1 marks 195. The vector sent is never cleared, so the
    // check after this covers both rounds.
    choose(false);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(Enabled(menus, 144));
    EXPECT_TRUE(Enabled(menus, 142));
    EXPECT_FALSE(Enabled(menus, 143));
    EXPECT_FALSE(window.IsMenuCommandEnabled(137));
}

TEST(MenuState, ItemStatesInTypicalSituations) {
    // Turns the computed pairs into a map for lookup by id. Indexing the map with an id that has
    // no entry gives false, the same as a disabled item.
    auto states = [](const TMenuStateInput& s) {
        std::map<int, bool> map;
        for (const auto& [id, enabled] : ComputeMenuItemStates(s)) map[id] = enabled;
        return map;
    };
    TMenuStateInput running;
    running.hasBoardAndProblem = true;
    running.busy = true;
    running.peekThread = -1;
    auto s = states(running);
    EXPECT_FALSE(s[169]); // on "A" no single thread can be paused
    EXPECT_TRUE(s[143]);
    EXPECT_FALSE(s[144]);
    EXPECT_TRUE(s[149]);
    EXPECT_FALSE(s[140]);
    EXPECT_TRUE(s[223]);
    EXPECT_FALSE(s[178]);
    running.peekThread = 1;
    EXPECT_TRUE(states(running)[169]);
    // Pausing all threads swaps the pair 143 and 144 and enables 178, while the program still
    // counts as busy.
    running.pausedAll = true;
    s = states(running);
    EXPECT_FALSE(s[143]);
    EXPECT_TRUE(s[144]);
    EXPECT_TRUE(s[178]);

    TMenuStateInput idle;
    idle.hasBoardAndProblem = true;
    idle.pliesLeft = 5;
    s = states(idle);
    EXPECT_TRUE(s[140]);
    EXPECT_TRUE(s[141]);
    EXPECT_FALSE(s[142]);
    EXPECT_FALSE(s[123]);
    EXPECT_FALSE(s[274]);
    // With the text difference and the animation set together, 208 and 278 become enabled, and 140
    // goes off although pliesLeft is still 5.
    idle.onlyTextDiffersFromUndoTop = true;
    idle.animation = 1;
    s = states(idle);
    EXPECT_TRUE(s[208]);
    EXPECT_TRUE(s[278]);
    EXPECT_FALSE(s[140]);
}

TEST(MenuState, ToolTips) {
    TMenuStateInput s;
    s.tags = {L"x", L"y"};
    s.busy = true;
    s.threadCount = 2;
    // The bodies are indexed by the tool's enum value. Comparing with QString() accepts any empty
    // string, as Qt treats null and empty strings as equal here.
    auto bodies = ComputeToolTipBodies(s, 1);
    EXPECT_EQ(bodies[size_t(TMainTool::Tags)], QString("Tags: x, y"));
    EXPECT_EQ(bodies[size_t(TMainTool::StipulationArrows)], QString());
    EXPECT_NE(bodies[size_t(TMainTool::ThreadPeek)], QString());
    s.tags.clear();
    s.busy = false;
    bodies = ComputeToolTipBodies(s, 0);
    EXPECT_EQ(bodies[size_t(TMainTool::Tags)], QString("Tagi"));
    EXPECT_EQ(bodies[size_t(TMainTool::PositionSetting)], QString("Zacznij/zakończ ustawianie pozycji"));
    EXPECT_EQ(bodies[size_t(TMainTool::ThreadPeek)], QString());
    // Every number below kMainToolCount is cast to a tool, so the enum values must run from 0
    // without gaps. Polish has no title at all; its tooltip consists of the body alone.
    for (int tool = 0; tool < kMainToolCount; ++tool) {
        EXPECT_TRUE(ToolTipTitle(TMainTool(tool), 0).isEmpty());
        EXPECT_FALSE(ToolTipTitle(TMainTool(tool), 1).isEmpty());
        EXPECT_FALSE(ToolTipTitle(TMainTool(tool), 2).isEmpty());
    }
}

TEST_F(MenusTest, ToolTipCarriesTheTitleOfTheLanguageAndThePolishBody) {
    LanguageId = 2;
    TMainWindow window;
    // Sets a single field and leaves the rest of the input as the window filled it.
    window.m_fnMenuStateSource = [](TMenuStateInput& input) { input.hasBoardAndProblem = true; };
    window.AllowMenuState();
    EXPECT_EQ(window.MainToolTipText(int(TMainTool::Save)), QString());
    // The text is the title in the set language, a line break, and then the body.
    EXPECT_EQ(window.MainToolTipText(int(TMainTool::PositionSetting)),
              QString("Початок/фініш встановлення позиції\nZacznij/zakończ ustawianie pozycji"));
}

// The Polish and Ukrainian titles are longer than the English ones: at the
// window's default width every title must still stand in the bar itself,
// none pushed into the overflow.
TEST_F(MenusTest, TheMenuBarShowsEveryTitleAtTheDefaultWidthInEveryLanguage) {
    for (int language : {0, 1, 2}) {
        LanguageId = language;
        TMainWindow window;
        window.AllowMenuState();
        // The bar gets its final geometry only once the window is shown and the pending layout
        // events have run; measured earlier, the rectangles would mean nothing.
        window.show();
        QApplication::processEvents();
        QMenuBar* bar = window.menuBar();
        ASSERT_GE(bar->actions().size(), kLanguagePopupPosition + 1);
        for (QAction* title : bar->actions()) {
            const QRect item = bar->actionGeometry(title);
            EXPECT_FALSE(item.isEmpty()) << title->text().toStdString() << " in " << language;
            // QRect::right() is left + width - 1, so a title ending exactly at the edge of a bar
            // 800 wide has right 799 and passes.
            EXPECT_LE(item.right(), bar->width()) << title->text().toStdString() << " in " << language;
        }
        EXPECT_GE(window.centralWidget()->width(), TMainWindow::kClientWidth);
    }
}

namespace {

bool HasPolishLetter(const QString& text) {
    for (const QChar c : QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"))
        if (text.contains(c)) return true;
    return false;
}
bool HasCyrillicLetter(const QString& text) {
    // The range is the Unicode Cyrillic block, which also holds the Ukrainian letters і, ї, є and
    // ґ.
    for (const QChar c : text)
        if (c.unicode() >= 0x400 && c.unicode() <= 0x4FF) return true;
    return false;
}

// The text of one language carries no letters of the other two alphabets'
// languages: Polish letters only in the Polish text, Cyrillic only in the
// Ukrainian one. The language menu's title and items are one text for all.
void CheckLanguagesApart(const char* en, const char* pl, const char* ua, const std::string& where) {
    const QString e = QString::fromUtf8(en), p = QString::fromUtf8(pl), u = QString::fromUtf8(ua);
    if (e.contains(QStringLiteral("Język"))) return;
    EXPECT_FALSE(HasPolishLetter(e) || HasCyrillicLetter(e)) << where << " English: " << en;
    EXPECT_FALSE(HasCyrillicLetter(p)) << where << " Polish: " << pl;
    EXPECT_FALSE(HasPolishLetter(u)) << where << " Ukrainian: " << ua;
}

} // namespace

TEST(MenuTexts, EachLanguageKeepsToItsOwnLetters) {
    for (const TMenuBarPopup& popup : MenuBarTable()) {
        CheckLanguagesApart(popup.en, popup.pl, popup.ua, "title");
        for (const TMenuEntry& entry : popup.entries)
            if ((entry.kind == TMenuEntryKind::Item && !IsFixedTextMenuItem(entry.id)) ||
                entry.kind == TMenuEntryKind::SubmenuBegin)
                CheckLanguagesApart(entry.en, entry.pl, entry.ua, "item " + std::to_string(entry.id));
    }
    for (TPopupMenu popup : AllPopupMenus())
        for (const TMenuEntry& entry : PopupMenuTable(popup))
            if (entry.kind == TMenuEntryKind::Item)
                CheckLanguagesApart(entry.en, entry.pl, entry.ua, "popup item " + std::to_string(entry.id));
    for (int tool = 0; tool < kMainToolCount; ++tool) {
        const QString en = ToolTipTitle(TMainTool(tool), 1), ua = ToolTipTitle(TMainTool(tool), 2);
        EXPECT_FALSE(HasPolishLetter(en) || HasCyrillicLetter(en)) << "tooltip " << tool;
        EXPECT_FALSE(HasPolishLetter(ua)) << "tooltip " << tool;
        EXPECT_TRUE(ToolTipTitle(TMainTool(tool), 0).isEmpty()) << "tooltip " << tool;
        // The creation text takes no language argument. Polish letters may occur in it, Cyrillic
        // ones may not.
        EXPECT_FALSE(HasCyrillicLetter(ToolTipCreationText(TMainTool(tool)))) << "tooltip " << tool;
    }
}
