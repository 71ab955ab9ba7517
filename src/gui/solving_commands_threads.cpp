// Solver threads of the solving commands: pthreads with the stack size the
// search needs, the problem's priority, and a list of the live ones so that
// stops can wait for them without spinning.
#include "gui/solving_commands_threads.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gui/solving_state.h"
#include "platform/process_control.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace {

std::mutex g_threadsMutex;
std::condition_variable g_threadEnded;
std::vector<std::shared_ptr<TSolverThreadRecord>> g_liveThreads;

void Finish(TSolverThreadRecord* record) {
    // The driver no longer runs once its thread is over.
    if (record->m_keepAlive) record->m_pProblem->m_bPassIdle = 1;
    bool lastOfProblem = false;
    {
        // Marked ended first, left in the list until its last use of the
        // problem and the window: whoever waits for the count to drop may
        // free both at once. Of two threads of one problem ending together,
        // the one that marks itself last sees none left.
        std::lock_guard<std::mutex> hold(g_threadsMutex);
        record->m_bEnded = true;
        lastOfProblem = record->m_keepAlive &&
                        std::none_of(g_liveThreads.begin(), g_liveThreads.end(), [record](const auto& r) {
                            return r.get() != record && !r->m_bEnded && r->m_pProblem == record->m_pProblem;
                        });
    }
    // The drivers end their workers with a stop for every thread, which
    // stays in force after the solve. With no thread of the problem left it
    // is spent: the panel shows the result again instead of a stopping solve.
    if (lastOfProblem) {
        TChessProblem& problem = *record->m_pProblem;
        problem.LockRunState();
        if (problem.m_nRunState.load() >= RS_STOP) {
            problem.m_nRunState = RS_RUN;
            problem.m_nStopTargetId = -1;
        }
        problem.UnlockRunState();
        WindowHost().Repaint();
    }
    std::shared_ptr<TSolverThreadRecord> last; // released outside the lock
    {
        std::lock_guard<std::mutex> hold(g_threadsMutex);
        auto it = std::find_if(g_liveThreads.begin(), g_liveThreads.end(),
                               [record](const auto& r) { return r.get() == record; });
        if (it != g_liveThreads.end()) {
            last = std::move(*it);
            g_liveThreads.erase(it);
        }
    }
    g_threadEnded.notify_all();
}

thread_local TChessProblem* t_pThreadProblem = nullptr;
thread_local TSolverThreadRecord* t_pThreadRecord = nullptr;

void* SolverThreadEntry(void* argument) {
    TSolverThreadRecord* record = static_cast<TSolverThreadRecord*>(argument);
    --g_solverStartIndicators.m_nThreadsStarting;
    t_pThreadProblem = record->m_pProblem;
    t_pThreadRecord = record;
    // The procedures report their own errors; this only keeps an escaped one
    // from ending the process.
    try {
        ApplyOwnThreadPriority(record->m_nPriority);
        record->m_pfnProc();
    } catch (const std::string& text) {
        std::fprintf(stderr, "Solver thread of problem %d: %s\n", int(record->m_nNumber), text.c_str());
    } catch (const std::wstring& text) {
        std::fprintf(stderr, "Solver thread of problem %d: %s\n", int(record->m_nNumber), WideToUtf8(text).c_str());
    } catch (const ChessException& e) {
        std::fprintf(stderr, "Solver thread of problem %d: %s\n", int(record->m_nNumber), e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Solver thread of problem %d: %s\n", int(record->m_nNumber), e.what());
    } catch (...) {
        std::fprintf(stderr, "Solver thread of problem %d: unknown exception\n", int(record->m_nNumber));
    }
    try {
        Finish(record);
    } catch (...) {
    }
    return nullptr;
}

} // namespace

TChessProblem* CurrentSolverThreadProblem() { return t_pThreadProblem; }

size_t SolverThreadStackBytes(TSolverThreadKind kind, uint16_t plies) {
    size_t counted = plies;
    if ((kind == TSolverThreadKind::Main || kind == TSolverThreadKind::EngineMove) && counted != 0 && counted % 2 == 0)
        --counted;
    return std::max<size_t>(size_t(1) << 20, counted * 2048);
}

bool StartSolverThread(const std::shared_ptr<TSolverThreadRecord>& record, size_t stackBytes, int tries) {
    if (!record || !record->m_pfnProc) return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    (void)pthread_attr_setstacksize(&attributes, stackBytes);
    (void)pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    {
        std::lock_guard<std::mutex> hold(g_threadsMutex);
        g_liveThreads.push_back(record);
    }
    ++g_solverStartIndicators.m_nThreadsStarting;
    int rc = EAGAIN;
    for (int attempt = 0; attempt < std::max(tries, 1); ++attempt) {
        if (attempt != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pthread_t thread;
        rc = pthread_create(&thread, &attributes, SolverThreadEntry, record.get());
        if (rc == 0 || rc != EAGAIN) break;
    }
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        --g_solverStartIndicators.m_nThreadsStarting;
        std::lock_guard<std::mutex> hold(g_threadsMutex);
        g_liveThreads.erase(std::remove(g_liveThreads.begin(), g_liveThreads.end(), record), g_liveThreads.end());
        return false;
    }
    return true;
}

void WaitForSolverThreadEvent(uint32_t milliseconds) {
    std::unique_lock<std::mutex> hold(g_threadsMutex);
    g_threadEnded.wait_for(hold, std::chrono::milliseconds(milliseconds));
}

size_t CountSolverThreads(int32_t number) {
    std::lock_guard<std::mutex> hold(g_threadsMutex);
    return size_t(std::count_if(g_liveThreads.begin(), g_liveThreads.end(), [number](const auto& r) {
        return number < 0 || r->m_nNumber == number;
    }));
}

size_t CountSolverThreads(TSolverThreadKind kind) {
    std::lock_guard<std::mutex> hold(g_threadsMutex);
    return size_t(std::count_if(g_liveThreads.begin(), g_liveThreads.end(),
                                [kind](const auto& r) { return r->m_kind == kind; }));
}

bool IsProblemInOtherSolverThread(const TChessProblem* problem, uint32_t waitMs) {
    TSolverThreadRecord* const own = t_pThreadRecord;
    if (own) own->m_bHandedOver = true;
    const auto busy = [problem, own] {
        std::lock_guard<std::mutex> hold(g_threadsMutex);
        return std::any_of(g_liveThreads.begin(), g_liveThreads.end(),
                           [problem, own](const auto& r) {
                               return r.get() != own && r->m_pProblem == problem && !r->m_bEnded &&
                                      !r->m_bHandedOver;
                           });
    };
    // A thread that has just reported its end may still be on its way out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (busy()) {
        if (std::chrono::steady_clock::now() >= deadline) return true;
        PumpMessages();
        WaitForSolverThreadEvent(5);
    }
    return false;
}

void ReassertSolverThreadStops(int32_t number, bool markUser) {
    std::vector<std::shared_ptr<TSolverThreadRecord>> matching;
    {
        std::lock_guard<std::mutex> hold(g_threadsMutex);
        for (const auto& r : g_liveThreads)
            if ((number < 0 || r->m_nNumber == number) && r->m_keepAlive && !r->m_bEnded) matching.push_back(r);
    }
    for (const auto& r : matching) {
        TChessProblem& problem = *r->m_pProblem;
        if (markUser) problem.m_bStoppedFromOutside = 1;
        if (problem.m_nRunState.load() != RS_STOP || problem.m_nStopTargetId.load() != -1) problem.RequestStop();
    }
}

void PumpMessages() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool StopAndWaitForSolverThreads(int32_t number, uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Asked again on every turn: a Black-defence thread still in its
        // entry sets its problem running when its analysis begins, so a stop
        // asked once before that is lost and the wait would last the whole
        // analysis.
        ReassertSolverThreadStops(number, true);
        if (CountSolverThreads(number) == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        PumpMessages();
        WaitForSolverThreadEvent(10);
    }
}
