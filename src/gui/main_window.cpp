#include "gui/main_window.h"
#include "gui/precalc_commands.h"

#include <QLayout>
#include <QWidget>

#include "gui/board_input.h"
#include "gui/board_commands.h"
#include "gui/clipboard_commands.h"
#include "gui/navigation.h"
#include "gui/problem_files.h"
#include "gui/regression_test.h"
#include "gui/small_dialogs.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/variant_commands.h"
#include "platform/global_objects.h"
#include "platform/news_fetch.h"

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent) {
    // The HTTP library is set up by the GUI thread, which outlives every
    // thread that fetches (news, tablebase queries, solving threads).
    InitHttpLibrary();
    setWindowTitle(QString::fromStdWString(g_wsMainWindowTitle));
    // The client area keeps its size; the window is not resizable and
    // fits the menu bar and the client area. The window paints the client
    // area itself and takes its mouse input.
    auto* client = new QWidget(this);
    client->setAttribute(Qt::WA_TransparentForMouseEvents);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Title, minimise and close only: without the customize hint the window
    // manager adds a maximise button that a fixed size cannot follow.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    InstallAccelerators();
    m_commandBindings.updateMenuState = [this] { UpdateMenuState(); };
    m_commandBindings.isCommandEnabled = [this](int id) { return IsMenuCommandEnabled(id); };
    InitMenus();
    InitEvents();
    InitWiring();
    InitSolvingProgress(*this);
    InitSolvingCommands(*this);
    InitProblemFileCommands(*this);
    InitRegressionCommands(*this);
    InitDialogCommands(*this);
    InitBoardInputCommands(*this);
    InitBoardCommands(*this);
    InitClipboardCommands(*this);
    InitNavigationCommands(*this);
    InitVariantCommands(*this);
    InitPrecalcCommands(*this);
}

// A generation or verification thread calls the window host: it ends
// before the window does.
TMainWindow::~TMainWindow() { EndPrecalcCommands(); }
