// Grabs the main window and every menu popup in the three languages into
// a folder (default /tmp/shots), offscreen, to look at the texts and the
// layout. A development tool.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "support/problem_solving.h"

namespace fs = std::filesystem;

namespace {

// Any value other than 0 and 2 gives "en", so 1 is not tested by name.
const char* LanguageName(int language) { return language == 0 ? "pl" : language == 2 ? "ua" : "en"; }

void Save(const QPixmap& shot, const fs::path& file) {
    // Qt takes the image format from the file suffix, here ".png". A failed save is only reported;
    // the run goes on and still exits with 0.
    if (!shot.save(QString::fromStdString(file.string()))) std::fprintf(stderr, "cannot write %s\n", file.c_str());
    else std::printf("%s %dx%d\n", file.c_str(), shot.width(), shot.height());
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this must come first. A
    // value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/shots");
    fs::create_directories(out);
    // Settings are written where the shots go, not into the source tree.
    SetStartupDirectory(out);
    LoadMainBitmaps();

    auto problem = testing_support::MakeProblem("4k3/8/8/8/8/8/8/R3K3", 2);
    // The key 1 here and the number selected on the next line must agree.
    WindowState().m_collection.m_problems[1] = problem;
    SetCurrentProblemByNumber(1);

    for (int language : {0, 1, 2}) {
        LanguageId = language;
        // A new window is built for each language, after LanguageId has been set.
        TMainWindow window;
        window.SetWindowReady(true);
        window.show();
        FitMainWindowToFrame(&window);
        window.AllowMenuState();
        // There is no exec() loop here, so pending show and layout events run only through such
        // calls.
        app.processEvents();
        const std::string lang = LanguageName(language);
        Save(window.grab(), out / ("window_setup_" + lang + ".png"));
        // The same window gives both shots; only this flag changes between them.
        window.m_mouseInput.bSetupFinished = true;
        window.update();
        app.processEvents();
        Save(window.grab(), out / ("window_play_" + lang + ".png"));
        QMenuBar* bar = window.menuBar();
        // A hint larger than the width means the menu titles do not fit on the bar.
        std::printf("menubar %s: width %d hint %d\n", lang.c_str(), bar->width(), bar->sizeHint().width());
        for (int i = 0; i <= kLanguagePopupPosition; ++i) {
            QMenu* popup = window.Menus()->MenuBarPopup(i);
            if (!popup) continue;
            // popup() returns at once, unlike exec(), so the loop can go on to grab and hide the
            // menu.
            popup->popup(window.mapToGlobal(QPoint(0, bar->height())));
            app.processEvents();
            Save(popup->grab(), out / ("menu_" + std::to_string(i) + "_" + lang + ".png"));
            popup->hide();
        }
        for (TPopupMenu which : AllPopupMenus()) {
            QMenu* popup = window.Menus()->Popup(which);
            // Skipped popups leave gaps in the file numbers, which are the enum values.
            if (!popup || popup->actions().isEmpty()) continue;
            popup->popup(window.mapToGlobal(QPoint(100, 100)));
            app.processEvents();
            Save(popup->grab(), out / ("popup_" + std::to_string(int(which)) + "_" + lang + ".png"));
            popup->hide();
        }
    }
    WindowState().m_collection.Clear();
    return 0;
}
