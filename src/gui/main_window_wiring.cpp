// The window's side of the open file (outside changes and the reload), the
// tray commands, minimising to the tray and closing the window.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <filesystem>
#include <mutex>

#include "gui/solving_state.h"
#include "gui/app_reload.h"
#include "gui/main_window.h"
#include "gui/problem_collection.h"
#include "gui/problem_files.h"
#include "gui/problem_search.h"
#include "gui/progress_panel.h"
#include "gui/solving_progress.h"
#include "gui/regression_test.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"

namespace {

bool IsCtrlDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); }

} // namespace

void TMainWindow::InitWiring() {
    m_pOutsideChangeWatch = new TOutsideChangeWatch(this);
    // No question while a solver thread, a file opening or a problem search
    // is under way, or while the previous question is still open; nor while
    // a command of the window or a dialog or box is open: the question comes
    // between them, so a command's own answer (the find command's result
    // box) is not put behind a reload that empties what it shows.
    m_pOutsideChangeWatch->m_canAsk = [this] {
        return !IsSolverStartPending() && !m_bAskingReload && m_nCommandDepth == 0 &&
               QApplication::activeModalWidget() == nullptr;
    };
    m_pOutsideChangeWatch->m_onChanged = [this] { OnOutsideChange(); };

    m_commandBindings.showProgram = [this] {
        showNormal();
        RemoveTrayIcon();
        show();
        raise();
        activateWindow();
    };
    m_commandBindings.closeProgram = [this] {
        if (m_fnConfirmQuit && !m_fnConfirmQuit()) return;
        // A window hidden in the tray is not the last visible window: Qt
        // would not end the event loop by itself.
        const bool hidden = !isVisible();
        m_bQuitConfirmed = true;
        RemoveTrayIcon();
        const bool closed = close();
        m_bQuitConfirmed = false;
        if (closed && hidden) QCoreApplication::quit();
    };
}

void TMainWindow::WatchOpenFile(const std::wstring& path) {
    if (!m_pOutsideChangeWatch) return;
    m_pOutsideChangeWatch->Watch(std::filesystem::path(path));
    WindowState().m_collection.m_nLastWriteTime = GetFileLastWriteTime(path);
}

void TMainWindow::OnOutsideChange() {
    m_bAskingReload = true;
    const bool reload = OfferReloadAfterOutsideChange(IsProblemModified(), WindowHost(), LanguageId.load());
    m_bAskingReload = false;
    if (reload) ReloadOpenFile();
}

bool TMainWindow::ReloadOpenFile() {
    TMainWindowState& state = WindowState();
    const std::wstring path = state.m_collection.m_path;
    // The reload frees the problems: a solve still running on one of them
    // would go on in freed memory, so the running solves stop first.
    if (path.empty() || !StopSolvingBeforeFileChange(*this, true)) return false;
    TReloadHooks hooks;
    hooks.m_setStatus = [this](const std::wstring& text) {
        SetStatusMessage(text);
        update();
    };
    hooks.m_clearFileLists = [] {
        TMainWindowState& s = WindowState();
        ClearHistory();
        // The old problems are freed once the new ones are shown.
        s.m_pLastTablebaseProblem = nullptr;
        {
            std::lock_guard<std::mutex> hold(s.m_foundMovesLock);
            s.m_foundMoves.clear();
        }
        // The found problems were numbers of the old file.
        ResetSearchResults(g_problemSearchResults);
    };
    hooks.m_showFirst = [](TChessProblem& problem) {
        const int first = WindowState().m_collection.m_problems.begin()->first;
        SetCurrentProblemByNumber(first);
        PushHistory(first);
        LoadProblemEditCopy(false);
        ShowProblem(problem.m_pStartPosition, false, false);
    };
    // The description differs from the problem's: the user is asked to save.
    hooks.m_markModified = [] { WindowState().m_editCopy.m_description += L' '; };
    hooks.m_rewatch = [this, path] { WatchOpenFile(path); };
    const uint64_t readTime = state.m_collection.m_nLastWriteTime;
    const bool loaded =
        ReloadProblemFile(state.m_collection.m_problems, std::filesystem::path(path), hooks, WindowHost(),
                          LanguageId.load(), &state.m_collection.m_skipped);
    // The window still holds the problems of the file as it was read: a
    // save asks before it goes over the text it could not read.
    if (!loaded) state.m_collection.m_nLastWriteTime = readTime;
    else RebuildFileThemeSet(state.m_collection.m_problems);
    UpdateMenuState();
    update();
    return loaded;
}

void TMainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_bHidingToTray) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (!isMinimized() || change->oldState().testFlag(Qt::WindowMinimized)) return;
    const uint8_t mode = ::MinimizeToTray.load();
    if (mode == 0 || (mode != 1 && !IsCtrlDown())) return;
    // Hidden once the state change is over; the tray code may minimise the
    // window again, which must not come back here.
    m_bHidingToTray = true;
    QTimer::singleShot(0, this, [this] {
        HideWindowToTray();
        m_bHidingToTray = false;
    });
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    if (!m_bQuitConfirmed && m_fnConfirmQuit && !m_fnConfirmQuit()) {
        event->ignore();
        return;
    }
    // Stopping the solves and the regression test belongs to the solving
    // control; the log line follows when the event loop has ended.
    StopRegressionTestAndWait();
    // A running tablebase query ends soon instead of holding the exit.
    LiChessClient().RequestStop();
    RemoveTrayIcon();
    event->accept();
}
