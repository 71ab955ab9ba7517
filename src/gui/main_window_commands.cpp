// The window procedure's side of the main window: one command dispatch for
// menus, accelerators and buttons, the message boxes owned by the window,
// the scaling warning and the hand-over at the end of a complete paint.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QMessageBox>
#include <QUrl>

#include <thread>

#include "gui/commands.h"
#include "gui/inplace_editors.h"
#include "gui/main_window.h"
#include "gui/message_box.h"
#include "gui/problem_file_paths.h"
#include "gui/solving_commands.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/process_control.h"
#include "platform/settings.h"
#include "platform/window_host.h"

namespace {

// Turns a numeric command id into an action. OnCommand sorts the id into the variant list, the
// affinity items or the command table, offers it to s_commandHook, and then calls a window method
// or a callback from m_commandBindings or m_boundCommands. Key presses join the same path through
// OnAccelerator, which drops them while IsAcceleratorBlocked says so. Apart from commands, event()
// opens a due scaling warning before it handles a non-paint event, and OnCompletePaintDone starts
// a requested solving run once the window has been painted.
QString Text(TWindowText id) { return QString::fromUtf8(WindowText(id)); }

QString Caption(TBoxKind kind) { return QString::fromStdWString(BoxCaption(kind, LanguageId.load())); }

}  // namespace

// With a hook set, its return value stands for the pressed button and no box opens. Otherwise
// exec() runs its own event loop until the user answers, so further events can reach the window
// before this call returns.
int TMainWindow::ShowMessageBox(const QString& text, const QString& caption, int icon, int buttons, QWidget* owner) {
    if (s_messageBoxHook) return s_messageBoxHook(text, caption, icon, buttons);
    QMessageBox box(QMessageBox::Icon(icon), caption, text, QMessageBox::StandardButtons(buttons), owner ? owner : this);
    FitMessageBoxToCaption(box);
    return box.exec();
}

void TMainWindow::ShowNotAvailableYet() {
    ShowMessageBox(Text(TWindowText::NotAvailableYet), Caption(TBoxKind::Information), QMessageBox::Information,
                   QMessageBox::Ok);
}

// An empty handler removes the entry instead of being stored, because RunBoundCommand calls
// whatever it finds and an empty std::function would throw.
void TMainWindow::BindCommand(int id, std::function<void()> handler) {
    if (handler)
        m_boundCommands[id] = std::move(handler);
    else
        m_boundCommands.erase(id);
}

// The result only says whether a handler was bound, not whether the command succeeded; on false
// the callers here show the not-available box.
bool TMainWindow::RunBoundCommand(int id) {
    const auto it = m_boundCommands.find(id);
    if (it == m_boundCommands.end()) return false;
    // A copy: the handler may bind commands again.
    const std::function<void()> handler = it->second;
    handler();
    return true;
}

void TMainWindow::OnCommand(int id) {
    // An outside change of the open file is asked about between commands
    // (the watch waits while one runs).
    struct TCommandScope {
        // A counter and not a flag: a command can open a box with its own event loop, and a second
        // command may start inside it. The destructor lowers the depth on each early return and on
        // an exception too.
        int& m_nDepth;
        explicit TCommandScope(int& depth) : m_nDepth(depth) { ++m_nDepth; }
        ~TCommandScope() { --m_nDepth; }
    } scope(m_nCommandDepth);
    // Variant list popup: bound by the variant commands.
    if (id >= kFirstVariantListCommand && id <= kLastVariantListCommand) {
        // A true result from the hook ends the command. These ids are not looked up in the table,
        // so the hook gets NotAvailable and 0 in place of an entry's action and argument.
        if (s_commandHook && s_commandHook(id, int(TCommandAction::NotAvailable), 0)) return;
        if (!RunBoundCommand(id)) ShowNotAvailableYet();
        return;
    }
    // The processor index is the offset in the range: kFirstAffinityCommand + 3 toggles processor
    // 3. The hook gets -1 as the action, since there is no table entry.
    if (id >= kFirstAffinityCommand && id <= kLastAffinityCommand) {
        if (s_commandHook && s_commandHook(id, -1, id - kFirstAffinityCommand)) return;
        if (m_commandBindings.toggleProcessorAffinity)
            m_commandBindings.toggleProcessorAffinity(id - kFirstAffinityCommand);
        else
            ShowNotAvailableYet();
        return;
    }
    // Has to stay below the two range checks above, which take their ids whether or not they lie
    // inside the table's limits. An id within the limits but without an entry is ignored silently.
    if (id < kFirstTableCommand || id > kLastTableCommand) return;
    const TCommandEntry* entry = FindCommand(id);
    if (!entry) return;
    if (s_commandHook && s_commandHook(id, int(entry->m_action), entry->m_nArgument)) return;

    switch (entry->m_action) {
    case TCommandAction::Nothing:
        break;
    case TCommandAction::NotAvailable:
        // BindCommand can give such an entry a handler without a change to the table. For the
        // other actions this switch does not look at m_boundCommands.
        if (!RunBoundCommand(id)) ShowNotAvailableYet();
        break;
    case TCommandAction::Exit:
        close();
        break;
    case TCommandAction::NavigateRelative:
    case TCommandAction::NavigateFirst:
    case TCommandAction::NavigateLast:
    case TCommandAction::HistoryBack:
    case TCommandAction::HistoryForward:
        Navigate(*entry);
        break;
    case TCommandAction::Language:
        ChangeLanguage(entry->m_nArgument);
        break;
    case TCommandAction::RotateBoard:
        // Only the view turns: the position is untouched, and the whole window is repainted
        // because each square moves.
        g_bBoardFlipped = !g_bBoardFlipped;
        update();
        break;
    case TCommandAction::OpenReadme:
        OpenReadme();
        break;
    case TCommandAction::OpenManual:
        OpenQuickStartManual();
        break;
    case TCommandAction::Priority:
        CallBinding(m_commandBindings.setPriorityClass, int(entry->m_nArgument));
        break;
    case TCommandAction::ShowProgram:
        CallBinding(m_commandBindings.showProgram);
        break;
    case TCommandAction::CloseProgram:
        CallBinding(m_commandBindings.closeProgram);
        break;
    }
}

template <class F, class... Args>
void TMainWindow::CallBinding(const F& binding, Args... args) {
    if (binding)
        binding(args...);
    else
        ShowNotAvailableYet();
}

// The second argument of navigateToProblem is false for an offset from the table and true for a
// problem number. The third is false only for steps in the viewing history.
void TMainWindow::Navigate(const TCommandEntry& entry) {
    const TCommandBindings& b = m_commandBindings;
    if (!b.navigateToProblem) {
        ShowNotAvailableYet();
        return;
    }
    switch (entry.m_action) {
    case TCommandAction::NavigateRelative:
        b.navigateToProblem(entry.m_nArgument, false, true, true);
        break;
    case TCommandAction::NavigateFirst:
    case TCommandAction::NavigateLast: {
        const auto& number = entry.m_action == TCommandAction::NavigateFirst ? b.firstProblemNumber : b.lastProblemNumber;
        // Without the callback that supplies the number nothing happens, and no box is shown.
        if (number) b.navigateToProblem(number(), true, true, true);
        break;
    }
    case TCommandAction::HistoryBack:
    case TCommandAction::HistoryForward: {
        // Moving in the history does not record the visit again.
        const int target = b.stepViewingHistory
                               ? b.stepViewingHistory(entry.m_action == TCommandAction::HistoryBack ? -1 : 1)
                               : -1;
        // A negative target means there is nowhere to go; an unset stepViewingHistory gives the
        // same -1.
        if (target >= 0) b.navigateToProblem(target, true, false, true);
        break;
    }
    default:
        break;
    }
}

void TMainWindow::ChangeLanguage(int languageId) {
    if (g_bRegressionTestRunning) {
        ShowMessageBox(Text(TWindowText::LanguageDuringRegressionTest), Caption(TBoxKind::Information),
                       QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    // Set before updateMenuState, which rebuilds the texts. The update() call only queues a paint,
    // so the window is drawn after both steps.
    LanguageId = languageId;
    update();
    // The menu state rebuilds the texts and writes LanguageId.
    if (m_commandBindings.updateMenuState) m_commandBindings.updateMenuState();
}

bool TMainWindow::OpenLocalFile(const QString& path) {
    if (s_openLocalFileHook) return s_openLocalFileHook(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool TMainWindow::OpenProgramFile(const char* name) {
    const std::filesystem::path path = GetStartupDirectory() / name;
    std::error_code error;
    // The error_code overload makes a failed lookup count as "no such file" instead of throwing,
    // and the desktop is asked only for a regular file that exists.
    return std::filesystem::is_regular_file(path, error) && OpenLocalFile(QString::fromStdString(path.string()));
}

bool TMainWindow::OpenReadme() { return OpenProgramFile("readme.txt"); }

bool TMainWindow::OpenQuickStartManual() { return OpenProgramFile("help.png"); }

// ---- Accelerators ----

void TMainWindow::InstallAccelerators() {
    // Collects the keys of one command, so that two table rows with the same id become one action
    // with two shortcuts. Call this once: a second set of actions would make each key ambiguous,
    // and Qt does not trigger an ambiguous shortcut.
    std::vector<std::pair<uint16_t, QList<QKeySequence>>> byId;
    for (const TAccelerator& accelerator : AcceleratorTable()) {
        QKeySequence key(accelerator.m_nKey);
        auto it = std::find_if(byId.begin(), byId.end(), [&](const auto& p) { return p.first == accelerator.m_nId; });
        if (it == byId.end())
            byId.push_back({accelerator.m_nId, {key}});
        else
            it->second.push_back(key);
    }
    for (const auto& [id, keys] : byId) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(int(id));
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const int commandId = id;
        connect(action, &QAction::triggered, this, [this, commandId] { OnAccelerator(commandId); });
        addAction(action);
        m_acceleratorActions.push_back(action);
    }
}

// If isCommandEnabled is not bound, only an open editor holds a key back.
bool TMainWindow::IsAcceleratorBlocked(int id) const {
    if (IsAcceleratorEditorOpen()) return true;
    // A grayed menu item grays its accelerator too.
    return m_commandBindings.isCommandEnabled && !m_commandBindings.isCommandEnabled(id);
}

void TMainWindow::OnAccelerator(int id) {
    if (!IsAcceleratorBlocked(id)) OnCommand(id);
}

// ---- Scaling warning and the end of a paint ----

bool TMainWindow::YieldsBeforeDefaultProcessing(QEvent::Type type, TPriorityClass priorityClass) {
    // The listed events go on without delay. For the rest the thread first offers its time slice
    // to others, unless the process runs at BelowNormal: a key press at another priority yields, a
    // mouse move does not.
    switch (type) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::Timer:
    case QEvent::Close:
    case QEvent::WindowStateChange:
    case QEvent::Shortcut:
        return false;
    default:
        return priorityClass != TPriorityClass::BelowNormal;
    }
}

bool TMainWindow::event(QEvent* e) {
    // Paint events are left out because the box runs an event loop, which must not start in the
    // middle of painting.
    if (e->type() != QEvent::Paint) ShowScalingWarningIfDue();
    if (YieldsBeforeDefaultProcessing(e->type(), GetProcessPriorityClass())) std::this_thread::yield();
    return QMainWindow::event(e);
}

void TMainWindow::ShowScalingWarningIfDue() {
    if (!g_bNonStandardScaling || g_bScalingWarningShown || ScalingWarningDismissed) return;
    // Marked before the box opens: events delivered while it is open come through event() again
    // and would otherwise open a second one.
    g_bScalingWarningShown = true;
    const int answer = ShowMessageBox(Text(TWindowText::ScalingWarning), Caption(TBoxKind::Information),
                                      QMessageBox::Information, QMessageBox::Yes | QMessageBox::No);
    // Only No is written to options.ini; Yes leaves just the flag set above.
    if (answer == QMessageBox::No) {
        ScalingWarningDismissed = 1;
        WriteIniString(GetStartupDirectory() / "options.ini", "chess", "ScalingWarningDismissed", "1");
    }
}

void TMainWindow::OnCompletePaintDone() {
    g_bFirstPaintDone = true;
    g_bPaintDoneForToolTips = true;
    // The start-up asked to resume an interrupted analysis.
    if (g_bSolveAfterFirstPaint.exchange(false)) StartSolvingAfterFirstPaint();
}
