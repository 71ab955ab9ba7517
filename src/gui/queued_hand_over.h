// Marks for ThreadSanitizer the ordering that Qt's event queue gives between
// the thread that queues a task and the GUI thread that runs it. Qt is not
// built with the sanitizer, so its locks are invisible to it; in other builds
// these are empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QUORVANE_TSAN_HAND_OVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUORVANE_TSAN_HAND_OVER 1
#endif
#endif

#ifdef QUORVANE_TSAN_HAND_OVER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

// One key for every hand-over: the receiving side takes it before it reads
// anything of the sender's, even its own captures.
inline char g_queuedHandOverKey;

// The sender, just before queuing (and the task, when it ends, for a sender
// that waits).
inline void HandOverRelease() {
#ifdef QUORVANE_TSAN_HAND_OVER
    __tsan_release(&g_queuedHandOverKey);
#endif
}
// The task first of all (and a waiting sender once it has returned).
inline void HandOverAcquire() {
#ifdef QUORVANE_TSAN_HAND_OVER
    __tsan_acquire(&g_queuedHandOverKey);
#endif
}

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>

// A task handed to the GUI thread as our own event: the task is built before
// the release and read after the acquire, so the sanitizer sees the order
// (Qt's own queued calls copy their functor after any mark we could set).
class TQueuedTaskEvent : public QEvent {
public:
    explicit TQueuedTaskEvent(std::function<void()> task) : QEvent(EventType()), m_task(std::move(task)) {}
    static QEvent::Type EventType() {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    std::function<void()> m_task;
};

// Queues `task` for `receiver`'s thread; the receiver's event handler passes
// the event to RunQueuedTask. A receiver destroyed first drops the task unrun.
inline void PostQueuedTask(QObject* receiver, std::function<void()> task) {
    auto* event = new TQueuedTaskEvent(std::move(task));
    HandOverRelease();
    QCoreApplication::postEvent(receiver, event);
}

// True when the event was a queued task (it has then run).
inline bool RunQueuedTask(QEvent* event) {
    // Before anything of the event is read, its type included.
    HandOverAcquire();
    if (event->type() != TQueuedTaskEvent::EventType()) return false;
    if (auto& task = static_cast<TQueuedTaskEvent*>(event)->m_task) task();
    return true;
}

// A receiver on the GUI thread for tasks that belong to no window.
QObject* GuiThreadTaskReceiver();
