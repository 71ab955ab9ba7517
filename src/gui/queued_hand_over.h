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
