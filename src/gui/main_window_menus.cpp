/*
 * Keeps the menu bar and the tool tips in step with the language, the process settings and the
 * shown problem. InitMenus must run first, since the other methods do little or nothing without
 * the menus. UpdateMenuState is the central refresh: it moves itself to the GUI thread, lets
 * BuildMenus rewrite texts if needed, then sets check marks, enabled items and tool tip bodies.
 * Titles and bodies are kept apart, and MainToolTipText joins them on request.
 */
#include <QMenuBar>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <sched.h>

#include "gui/main_window.h"
#include "gui/queued_hand_over.h"

#include <QPointer>
#include "gui/menus.h"
#include "platform/options_file.h"
#include "platform/process_control.h"
#include "platform/settings.h"

// A second call changes nothing, so the signal is connected once. The two lists get their full
// size here because later code indexes them by tool without a check.
void TMainWindow::InitMenus() {
    if (m_pMenus) return;
    m_pMenus = new TMenus(menuBar(), this);
    m_menuToolTipTitles.assign(kMainToolCount, QString());
    m_menuToolTipBodies.assign(kMainToolCount, QString());
    connect(m_pMenus, &TMenus::commandTriggered, this, [this](int id) { OnCommand(id); });
}

void TMainWindow::BuildMenus() {
    if (!m_pMenus) return;
    const int languageId = LanguageId.load();
    m_pMenus->CheckLanguageItems(languageId);
    const TMenuLanguageState::TDecision decision = m_pMenus->Language().Next(languageId);
    // Each menu refresh passes through here, so the costly rewriting below is skipped unless the
    // language state asks for it.
    if (!decision.rewrite) return;
    if (decision.languageChanged) {
        // The write is not checked: the menus follow the language anyway.
        WriteOptionsInt("LanguageId", languageId);
        if (m_fnMenuLanguageChanged) m_fnMenuLanguageChanged(languageId);
    }
    m_pMenus->RewriteTexts(languageId);
    menuBar()->update();
    // Longer titles widen the window rather than go into an overflow.
    if (QWidget* client = centralWidget()) client->setFixedWidth(ClientWidth());
    UpdateEngineControlMenuItems();
    for (int tool = 0; tool < kMainToolCount; ++tool)
        m_menuToolTipTitles[size_t(tool)] = ToolTipTitle(TMainTool(tool), languageId);
    for (int tool = 0; tool < kMainToolCount; ++tool) SyncMainToolTip(tool);
}

int TMainWindow::ClientWidth() const { return std::max(kClientWidth, MenuBarFullWidth(*menuBar())); }

void TMainWindow::UpdateEngineControlMenuItems() {
    if (m_pMenus) m_pMenus->RewriteEngineControlItems(LanguageId.load(), EnableManualEngineControl.load() != 0);
}

void TMainWindow::AllowMenuState() {
    m_bMenuStateReady = true;
    UpdateMenuState();
}

void TMainWindow::UpdateMenuState() {
    // Solver threads hand the refresh to the GUI thread; that also keeps two
    // refreshes from overlapping.
    if (QThread::currentThread() != thread()) {
        // The window may be destroyed before the queued task runs; the QPointer is then null and
        // the task does nothing.
        PostQueuedTask(GuiThreadTaskReceiver(), [target = QPointer<TMainWindow>(this)] {
            if (target) target->UpdateMenuState();
        });
        return;
    }
    // A nested call on the GUI thread, for instance from a callback below, is dropped, not queued.
    if (!m_pMenus || m_bInMenuStateUpdate || !m_bMenuStateReady) return;
    m_bInMenuStateUpdate = true;
    // The destructor clears the flag on every way out, including the early return below; a flag
    // left set would block all later refreshes.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{m_bInMenuStateUpdate};

    // A language switch renames the main variants and translates the tags
    // here, so the state below is read after it.
    BuildMenus();

    // Class 2 gives item 202, and the loop unchecks the other four.
    m_nMenuPriorityItem = 200 + int(GetProcessPriorityClass());
    for (int id = 200; id <= 204; ++id) m_pMenus->SetChecked(id, id == m_nMenuPriorityItem);

    TMenuStateInput state;
    state.ready = true;
    if (m_fnMenuStateSource) m_fnMenuStateSource(state);
    // Without a board the items, tool tip bodies and affinity marks below keep their last state.
    if (!state.hasBoardAndProblem) return;

    m_pMenus->SetChecked(195, state.problemType == 1);
    m_pMenus->SetChecked(196, state.problemType == 2);
    m_pMenus->SetDisabledNotGrayed(196);
    m_pMenus->SetDisabledNotGrayed(197);

    for (const auto& [id, enabled] : ComputeMenuItemStates(state)) m_pMenus->SetEnabled(id, enabled);

    const auto bodies = ComputeToolTipBodies(state, LanguageId.load());
    for (int tool = 0; tool < kMainToolCount; ++tool) {
        // An entry without a value leaves the earlier body in place.
        if (bodies[size_t(tool)]) m_menuToolTipBodies[size_t(tool)] = *bodies[size_t(tool)];
        SyncMainToolTip(tool);
    }

    cpu_set_t mask;
    CPU_ZERO(&mask);
    // Pid 0 means the calling thread, here the GUI thread. If the call fails, the marks stay as
    // they were.
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
        for (int i = 0; i < 64; ++i) {
            if (m_pMenus->MenuBarAction(kAffinityItemBase + i))
                m_pMenus->SetChecked(kAffinityItemBase + i, CPU_ISSET(i, &mask) != 0);
        }
    }

    if (m_fnShowRemainingMovesBox) m_fnShowRemainingMovesBox(state.busy);
}

void TMainWindow::RedrawMainWindow(bool erase) {
    // Every paint draws the whole client area, so erasing changes nothing.
    (void)erase;
    update();
}

bool TMainWindow::IsMenuCommandEnabled(int id) const { return !m_pMenus || m_pMenus->IsCommandEnabled(id); }

QString TMainWindow::MainToolTipText(int tool) const {
    // Before InitMenus the list is empty, so every index yields an empty text.
    if (tool < 0 || size_t(tool) >= m_menuToolTipBodies.size()) return {};
    const QString& body = m_menuToolTipBodies[size_t(tool)];
    if (body.isEmpty()) return {};
    const QString& title = m_menuToolTipTitles[size_t(tool)];
    return title.isEmpty() ? body : title + QLatin1Char('\n') + body;
}
