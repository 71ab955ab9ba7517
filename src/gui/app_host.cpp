/*
 * Lets code on any thread use the GUI: message boxes, clipboard, repaints, menu state and window
 * title. Calls that need an answer or a finished result go through Invoke, which runs the task on
 * the GUI thread and waits; the others go through Post and return without waiting. Both end in
 * customEvent on the GUI thread, except that Invoke runs the task directly when already there.
 * After BeginShutdown, posted tasks and calls from other threads are dropped, so callers start
 * from a default result. TAppHostInstallation makes a host the global one for its own lifetime.
 */
#include "gui/app_host.h"
#include "gui/clipboard_commands.h"
#include "gui/main_window.h"
#include "gui/message_box.h"
#include "gui/queued_hand_over.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// Blocks in exec() until the user answers, so it must run on the GUI thread; callers reach it
// through Invoke. A null owner gives a box without a parent.
QMessageBox::StandardButton RunBox(QWidget* owner, QMessageBox::Icon icon, const std::wstring& text,
                                   const std::wstring& caption, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QString::fromStdWString(caption), QString::fromStdWString(text), buttons, owner);
    FitMessageBoxToCaption(box);
    return QMessageBox::StandardButton(box.exec());
}

// Shared by the waiting thread and the event. Shared ownership matters at the end: the waiter may
// wake and return while the event's destructor is still releasing the lock, so neither side alone
// may own the mutex.
struct TInvokeDone {
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_bEnded = false;
    // What the task threw, for the waiting thread: nothing may leave an
    // event handler into Qt's loop.
    std::exception_ptr m_error;
};

// Registered with Qt at start-up, so the number clashes with no other registered event type.
const QEvent::Type kInvokeEventType = QEvent::Type(QEvent::registerEventType());

// Carries a task from Invoke to the GUI thread. The task is only pointed at, because it lives in
// the waiting call of Invoke, which cannot return before this event is destroyed.
class TInvokeEvent : public QEvent {
public:
    TInvokeEvent(std::function<void()>* task, std::shared_ptr<TInvokeDone> done)
        : QEvent(kInvokeEventType), m_pTask(task), m_done(std::move(done)) {}
    // The end is signalled here and not in Run, so a waiter is also released when Qt discards the
    // event without delivering it.
    ~TInvokeEvent() override {
        std::lock_guard<std::mutex> hold(m_done->m_lock);
        m_done->m_bEnded = true;
        m_done->m_ended.notify_all();
    }
    std::function<void()>* m_pTask;

    void Run() {
        try {
            (*m_pTask)();
        } catch (...) {
            // Only the error is stored; m_bEnded stays false until the destructor, so the waiter
            // cannot leave while the event still points at its task.
            std::lock_guard<std::mutex> hold(m_done->m_lock);
            m_done->m_error = std::current_exception();
        }
    }

private:
    std::shared_ptr<TInvokeDone> m_done;
};

} // namespace

void TAppHost::customEvent(QEvent* event) {
    if (RunQueuedTask(event)) return;
    // The type test must come before the cast below, since other custom events can arrive here
    // too.
    if (event->type() != kInvokeEventType) return QObject::customEvent(event);
    static_cast<TInvokeEvent*>(event)->Run();
}

namespace {

// Runs queued tasks without depending on a TAppHost or a window.
class TGuiTaskReceiver : public QObject {
protected:
    void customEvent(QEvent* event) override {
        if (!RunQueuedTask(event)) QObject::customEvent(event);
    }
};

} // namespace

// The static local is initialised once even if several threads ask at the same time, and the
// receiver is never deleted here.
QObject* GuiThreadTaskReceiver() {
    // Made on whatever thread asks first, then handed to the GUI thread.
    static QObject* receiver = [] {
        auto* r = new TGuiTaskReceiver;
        // A QObject can only be pushed away by the thread it lives on, so the move is made right
        // where it is created. Without an application object it stays on the creating thread.
        if (QCoreApplication* app = QCoreApplication::instance()) r->moveToThread(app->thread());
        return r;
    }();
    return receiver;
}

TAppHost::TAppHost(QObject* parent) : QObject(parent) {}

TAppHost::~TAppHost() = default;

void TAppHost::SetWindow(QWidget* window) { m_window = window; }

// Does not affect Invoke on the GUI thread, which still runs its task after this call.
void TAppHost::BeginShutdown() { m_bShuttingDown = true; }

// Without an application object no thread counts as the GUI thread.
bool TAppHost::IsGuiThread() const {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool TAppHost::HasWindow() const { return !m_window.isNull(); }

bool TAppHost::AreControlAndShiftDown() {
    bool down = false;
    Invoke([&] {
        // Keyboard state needs a QGuiApplication; with a plain core application, or none, the
        // answer stays false.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        // Asks for the keys held at this moment, not those recorded with the last input event.
        const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
        down = keys.testFlag(Qt::ControlModifier) && keys.testFlag(Qt::ShiftModifier);
    });
    return down;
}

void TAppHost::Post(std::function<void()> task) {
    if (!task || m_bShuttingDown) return;
    PostQueuedTask(this, std::move(task));
}

// An exception from the task reaches the caller on either path: directly on the GUI thread, or
// stored and thrown again after the wait.
void TAppHost::Invoke(std::function<void()> task) {
    if (!task) return;
    // The GUI thread must not post and wait: it would block the very loop that has to deliver the
    // event.
    if (IsGuiThread()) {
        task();
        return;
    }
    if (m_bShuttingDown) return;
    // Posted as our own event, waited for on our own lock rather than Qt's
    // blocking hand-over: the event always ends on the GUI thread, and the
    // ordering is one the sanitizers see. The wait ends when the event is
    // destroyed, run or dropped unrun.
    auto done = std::make_shared<TInvokeDone>();
    // postEvent takes ownership, so the event is not deleted here and must not be touched after
    // posting.
    auto* event = new TInvokeEvent(&task, done);
    HandOverRelease();
    QCoreApplication::postEvent(this, event);
    std::unique_lock<std::mutex> hold(done->m_lock);
    // The flag is tested before sleeping and after each wake-up, so an event that ended before the
    // wait began is not missed.
    done->m_ended.wait(hold, [&] { return done->m_bEnded; });
    if (done->m_error) std::rethrow_exception(done->m_error);
}

bool TAppHost::AskYesNo(const std::wstring& text, const std::wstring& caption) {
    // Stays false, the same as No, when Invoke drops the task.
    bool yes = false;
    Invoke([&] {
        yes = RunBox(m_window.data(), QMessageBox::Question, text, caption,
                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    });
    return yes;
}

TAnswer TAppHost::AskYesNoCancel(const std::wstring& text, const std::wstring& caption) {
    // Cancel when no box could be shown (shutting down): nothing is changed.
    TAnswer answer = TAnswer::Cancel;
    Invoke([&] {
        const int button = RunBox(m_window.data(), QMessageBox::Question, text, caption,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Anything but Yes or No counts as Cancel.
        answer = button == QMessageBox::Yes ? TAnswer::Yes : button == QMessageBox::No ? TAnswer::No : TAnswer::Cancel;
    });
    return answer;
}

void TAppHost::ShowInformation(const std::wstring& text, const std::wstring& caption) {
    Invoke([&] { RunBox(m_window.data(), QMessageBox::Information, text, caption, QMessageBox::Ok); });
}

void TAppHost::ShowUnownedInformation(const std::wstring& text, const std::wstring& caption) {
    Invoke([&] { RunBox(nullptr, QMessageBox::Information, text, caption, QMessageBox::Ok); });
}

void TAppHost::ShowPlainMessage(const std::wstring& text, const std::wstring& caption, bool owned) {
    Invoke([&] { RunBox(owned ? m_window.data() : nullptr, QMessageBox::NoIcon, text, caption, QMessageBox::Ok); });
}

// Does nothing unless the window is a TMainWindow. The leading :: picks the free function; without
// it the name would find this method.
void TAppHost::CopyTextToClipboard(const std::string& text) {
    Invoke([&] {
        if (auto* window = qobject_cast<TMainWindow*>(m_window.data())) ::CopyTextToClipboard(*window, text);
    });
}

void TAppHost::ShowWarning(const std::wstring& text, const std::wstring& caption, bool owned) {
    Invoke([&] { RunBox(owned ? m_window.data() : nullptr, QMessageBox::Warning, text, caption, QMessageBox::Ok); });
}

void TAppHost::ShowError(const std::wstring& text, const std::wstring& caption) {
    Invoke([&] { RunBox(m_window.data(), QMessageBox::Critical, text, caption, QMessageBox::Ok); });
}

// Waits for the callback, so the problem can be captured by reference and is prepared by the time
// this returns.
void TAppHost::PrepareProblemForDisplay(TChessProblem& problem) {
    Invoke([&] {
        if (m_onPrepareProblem) m_onPrepareProblem(problem);
    });
}

void TAppHost::Repaint(bool /*erase*/) {
    // Qt paints the whole widget from its own buffer: erasing is implied.
    Post([this] {
        if (m_window) m_window->update();
    });
}

void TAppHost::RefreshMenuState() {
    Post([this] {
        if (m_onRefreshMenuState) m_onRefreshMenuState();
    });
}

void TAppHost::SetWindowTitle(const std::wstring& title) {
    // The title is captured by value because the caller's string may be gone before the task runs.
    Post([this, title] {
        if (m_window) m_window->setWindowTitle(QString::fromStdWString(title));
    });
}

// Remembers the host that was installed before. The host passed in must outlive this object, and
// nested installations must end in reverse order, or an older pointer would be put back over a
// newer one.
TAppHostInstallation::TAppHostInstallation(TAppHost& host)
    : m_pPrevious(g_pWindowHost.exchange(&host, std::memory_order_acq_rel)) {}

TAppHostInstallation::~TAppHostInstallation() { g_pWindowHost.store(m_pPrevious, std::memory_order_release); }
