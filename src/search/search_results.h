// Small answers every search layer reads: whether a node result proves a
// mate, and whether a stop or request of the problem is aimed at a thread.
#pragma once

#include <cstdint>

#include "problem/chess_problem.h"
#include "search/search_context.h"

// 1 to 127 prove a mate; 0 is no mate, 253 to 255 stopped or doubtful.
inline bool IsMateResult(uint8_t result) { return result >= 1 && result <= 127; }

// A target of -1 means every thread.
inline bool IsAimedAt(int16_t target, const TSearchContext& context) {
    return target == -1 || target == int16_t(context.m_nThreadId);
}

inline bool IsAimedAt(const TChessProblem& problem, const TSearchContext& context) {
    return IsAimedAt(int16_t(problem.m_nStopTargetId.load()), context);
}

// A stop (run state 3 or above) aimed at this thread or every thread,
// confirmed under the run-state lock after a fast test without it.
inline bool IsStopConfirmed(TChessProblem& problem, const TSearchContext& context) {
    if (problem.m_nRunState.load(std::memory_order_relaxed) < RS_STOP) return false;
    problem.LockRunState();
    const bool stop = problem.m_nRunState.load() >= RS_STOP && IsAimedAt(problem, context);
    problem.UnlockRunState();
    return stop;
}

// A stop of every thread, read without the run-state lock: the cheap poll of
// the short exhaustive tests, which end early only when the whole solve ends.
inline bool IsStopOfEveryThread(const TChessProblem* problem) {
    return problem && problem->m_nRunState.load(std::memory_order_relaxed) == RS_STOP &&
           problem->m_nStopTargetId.load(std::memory_order_relaxed) == -1;
}

// Room for the child slot on the thread's board stack: what a look-ahead
// checks before it plays a move, so that it never writes past the stack.
inline bool CanSearchBelow(const TChessboard& b) {
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack) return false;
    return b.m_shPliesLeft != 0 && b.m_shPliesLeft < kBoardStackSize;
}
