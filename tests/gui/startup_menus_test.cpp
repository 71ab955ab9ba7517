// Start-up steps of the menus and the window frame: the customized Help
// item, the menu pictures, the grayed File item and the narrow-window rule.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "gui/app_startup.h"
#include "gui/app_window_hooks.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "platform/settings.h"
#include "platform/file_ops.h"

namespace {

// What the menus write ("options.ini") goes to a fresh start-up directory.
struct TStartupDirectoryGuard {
    // Member initializers run before the constructor body, so this holds the previous directory by
    // the time SetStartupDirectory replaces it.
    std::filesystem::path saved = GetStartupDirectory();
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvane_startup_menus_" + std::to_string(::getpid()));
    TStartupDirectoryGuard() {
        std::filesystem::create_directories(dir);
        SetStartupDirectory(dir);
    }
    ~TStartupDirectoryGuard() {
        // The old directory is put back before the folder is deleted, so the setting does not name
        // a removed path.
        SetStartupDirectory(saved);
        std::filesystem::remove_all(dir);
    }
};

// Restores the global in its destructor, so the value also comes back when a failed ASSERT leaves
// the test early.
struct TCustomizedGuard {
    uint8_t saved = CustomizedVersion.load();
    ~TCustomizedGuard() { CustomizedVersion = saved; }
};

// Looks only in popup 7 of the menu bar and compares the number stored as each action's data. An
// action without data reads as 0, so 0 is no usable id here.
bool HelpMenuHolds(const TMenus& menus, int id) {
    QMenu* help = menus.MenuBarPopup(7);
    if (!help) return false;
    for (QAction* action : help->actions())
        if (action->data().toInt() == id) return true;
    return false;
}

} // namespace

TEST(StartupMenus, BonusHelpItemOnlyForCustomizedVersionWithCtrlAndShift) {
    struct TCase {
        int customized;
        bool ctrl, shift, wanted;
    };
    // The last row holds both keys with value 2 and still expects false: the version must be
    // exactly 1, not merely nonzero.
    const TCase cases[] = {
        {1, true, true, true},   {1, true, false, false}, {1, false, true, false},
        {1, false, false, false}, {0, true, true, false},  {2, true, true, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WantsBonusHelpItem(c.customized, c.ctrl, c.shift), c.wanted)
            << c.customized << " ctrl " << c.ctrl << " shift " << c.shift;
}

TEST(StartupMenus, BonusHelpItemKeepsItsTextAcrossLanguagesAndIsAddedOnce) {
    TMainWindow window;
    TMenus& menus = *window.Menus();
    QAction* first = menus.AppendBonusHelpItem();
    ASSERT_NE(first, nullptr);
    // A second call must hand back the existing action instead of appending another one.
    EXPECT_EQ(menus.AppendBonusHelpItem(), first);
    int count = 0;
    // The comparison adds 1 for a match and 0 otherwise, so a duplicate would give 2.
    for (QAction* action : menus.MenuBarPopup(7)->actions()) count += action->data().toInt() == kBonusHelpItem;
    EXPECT_EQ(count, 1);
    // The same action pointer is read after each rewrite, so RewriteTexts has to keep the action
    // object alive as well as leave its text alone.
    for (int language : {1, 2, 0}) {
        menus.RewriteTexts(language);
        EXPECT_EQ(first->text(), QString::fromUtf8("&Bonus dla trzecioklasistów :)")) << language;
    }
}

TEST(StartupMenus, BuildHooksWithoutHeldKeysAttachPicturesAndAddNoBonusItem) {
    // Declared before the window and therefore destroyed after it: the folder still exists while
    // the window is torn down.
    TStartupDirectoryGuard startupDirectory;
    TCustomizedGuard guard;
    // With 1 the version condition is met, so the missing keys alone keep the bonus item out.
    CustomizedVersion = 1; // the offscreen platform holds no keys
    TMainWindow window;
    MakeStartupHooks(window).m_buildMenus();
    TMenus& menus = *window.Menus();
    EXPECT_FALSE(HelpMenuHolds(menus, kBonusHelpItem));
    EXPECT_EQ(menus.MenuBarAction(kBonusHelpItem), nullptr);

    for (const TMenuItemBitmap& item : MenuItemBitmaps()) {
        EXPECT_FALSE(MenuItemPicture(item.m_nBitmap).isNull()) << item.m_nBitmap;
        // A command can have several actions, and each one needs the icon.
        for (QAction* action : menus.Actions(item.m_nCommand))
            EXPECT_FALSE(action->icon().isNull()) << item.m_nCommand;
    }
    // An item without a picture stays without one.
    ASSERT_NE(menus.MenuBarAction(129), nullptr);
    EXPECT_TRUE(menus.MenuBarAction(129)->icon().isNull());

    // The File menu holds no item 127: graying it leaves every File item as it was.
    EXPECT_EQ(menus.MenuBarAction(kStartupGrayedFileItem), nullptr);
    for (QAction* action : menus.MenuBarPopup(0)->actions()) {
        if (action->isSeparator()) continue;
        EXPECT_TRUE(action->isEnabled()) << action->data().toInt();
    }
}

TEST(StartupMenus, GrayingAnItemReachesEveryMenuHoldingIt) {
    TMainWindow window;
    TMenus& menus = *window.Menus();
    menus.SetEnabled(123, false);
    for (QAction* action : menus.Actions(123)) EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(menus.IsCommandEnabled(123));
}

TEST(StartupMenus, MenuPicturesOfLoadedBitmapsAreTheLoadedOnes) {
    // Loading comes first and stops the test on failure, because at() below throws for a number
    // that was not loaded.
    ASSERT_TRUE(LoadMainBitmaps());
    for (int id : {395, 371, 360}) EXPECT_EQ(MenuItemPicture(id), g_mainBitmaps.m_further.at(id)) << id;
    // Every attached number is one of the table's, each command once.
    std::set<int> commands;
    for (const TMenuItemBitmap& item : MenuItemBitmaps()) EXPECT_TRUE(commands.insert(item.m_nCommand).second);
    // Since no insert above may fail, this also fixes the table's length at 22; adding or dropping
    // an entry means changing the number.
    EXPECT_EQ(commands.size(), 22u);
}

TEST(StartupMenus, NarrowWindowRule) {
    struct TCase {
        int width, height;
        bool relayout;
    };
    const QSize designed(640, 508);
    // The designed size itself passes, and one pixel less in either direction, 639x508 or 640x507,
    // asks for a relayout. Spare room in one direction does not make up for the other: 800x507 is
    // still too small.
    const TCase cases[] = {
        {640, 508, false}, {651, 519, false}, {639, 508, true}, {640, 507, true},
        {500, 400, true},  {800, 507, true},  {639, 900, true}, {0, 0, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NeedsNarrowWindowRelayout(QSize(c.width, c.height), designed), c.relayout)
            << c.width << "x" << c.height;
}

TEST(StartupMenus, StartedWindowKeepsItsDesignedClientAreaAndNeedsNoRelayout) {
    TStartupDirectoryGuard startupDirectory;
    const int16_t savedWidth = g_mainWindowFlags.m_shExtraWidth.load();
    const int16_t savedHeight = g_mainWindowFlags.m_shExtraHeight.load();
    g_mainWindowFlags.m_shExtraWidth = 0;
    g_mainWindowFlags.m_shExtraHeight = 0;
    {
        // The inner block destroys the window before the saved extras are written back.
        TMainWindow window;
        window.show();
        window.resize(500, 400); // the fixed layout refuses it
        TStartupHooks hooks = MakeStartupHooks(window);
        hooks.m_allowMenuState();
        // Read after the menu-state hook and before the relayout hook, so a relayout that changed
        // the extras would show up as a difference below.
        const int16_t fittedWidth = g_mainWindowFlags.m_shExtraWidth.load();
        const int16_t fittedHeight = g_mainWindowFlags.m_shExtraHeight.load();
        hooks.m_relayoutSmallWindow();
        hooks.m_finish();
        // Delivers pending resize and layout events before the client area is measured.
        QCoreApplication::processEvents();
        ASSERT_NE(window.centralWidget(), nullptr);
        // The central widget is measured, not the window, whose size also includes the menu bar.
        EXPECT_FALSE(NeedsNarrowWindowRelayout(window.centralWidget()->size(),
                                               QSize(TMainWindow::kClientWidth, TMainWindow::kClientHeight)));
        // No relayout: the extras stay as the frame fit left them.
        EXPECT_EQ(g_mainWindowFlags.m_shExtraWidth.load(), fittedWidth);
        EXPECT_EQ(g_mainWindowFlags.m_shExtraHeight.load(), fittedHeight);
    }
    g_mainWindowFlags.m_shExtraWidth = savedWidth;
    g_mainWindowFlags.m_shExtraHeight = savedHeight;
}

// The start-up thread waits for the window's paints: the first (the banner
// counts) and the first of the whole board.
TEST(StartupMenus, PaintWaitsFollowTheWindowsPaints) {
    TStartupDirectoryGuard startupDirectory;
    const bool first = g_bFirstPaintDone.load(), board = g_bPaintDoneForToolTips.load();
    {
        TMainWindow window;
        TStartupHooks hooks = MakeStartupHooks(window);
        ASSERT_TRUE(hooks.m_firstPaintDone && hooks.m_boardPainted);
        // Cleared only once the window and hooks exist, so paints from earlier tests cannot
        // satisfy the waits.
        g_bFirstPaintDone = false;
        g_bPaintDoneForToolTips = false;
        EXPECT_FALSE(hooks.m_firstPaintDone());
        EXPECT_FALSE(hooks.m_boardPainted());
        // While the window is not ready a paint counts as the first one but not as a board paint,
        // which is what separates the two flags.
        window.SetWindowReady(false);
        window.show();
        // grab() renders at once, without the event loop, so the flags can be checked on the next
        // line.
        window.grab(); // the banner
        EXPECT_TRUE(hooks.m_firstPaintDone());
        EXPECT_FALSE(hooks.m_boardPainted());
        // This hook has to run before the second grab; from then on a paint draws the board and
        // sets the other flag.
        hooks.m_allowMenuState();
        window.grab(); // the board
        EXPECT_TRUE(hooks.m_boardPainted());
    }
    // Restored after the window is gone, so none of its paints can set the flags again.
    g_bFirstPaintDone = first;
    g_bPaintDoneForToolTips = board;
}
