// Shortest king route over a map of allowed squares: a depth-first search
// that tries the steps towards the target first and keeps the best route
// found, bounded by the plies left.
#include <chrono>
#include <thread>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/king_routes.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

constexpr uint8_t kNoRoute = 255;
constexpr uint8_t kPawnRule = 255; // allowed once the black pawns above are taken

int StepSign(int d) {
    return d >= 0 ? 1 : -1;
}

bool IsOnRoute(const uint8_t* route, int length, uint8_t square) {
    for (int i = 0; i < length; ++i)
        if (route[i] == square) return true;
    return false;
}

// The step list of a square, when the map restricts it (copied under the
// shared lock).
bool LookUpSteps(const TLockedSquareListMap* pSteps, uint8_t square, TSquareList& out) {
    if (!pSteps) return false;
    TSharedLockGuard guard;
    pSteps->m_stepListsLock.LockShared(guard);
    const auto it = pSteps->m_stepLists.find(square);
    if (it == pSteps->m_stepLists.end()) return false;
    out = it->second;
    return true;
}

// A long route that passes next to an earlier square of itself has a shortcut.
bool HasShortcut(const uint8_t* route, int length, const TLockedSquareListMap* pSteps) {
    for (int i = 0; i + 2 < length; ++i) {
        TSquareList unused;
        if (LookUpSteps(pSteps, route[i], unused)) continue;
        for (int j = i + 2; j < length; ++j)
            if (KingDistance(route[i], route[j]) <= 1) return true;
    }
    return false;
}

// Waits while the problem is paused; true when a stop aimed at this thread
// (or at every thread) ends the search.
bool ShouldStop(const TChessboard& b) {
    TChessProblem* problem = b.m_pProblem;
    if (!problem || !b.m_pContext) return false;
    for (;;) {
        const uint8_t state = problem->m_nRunState.load(std::memory_order_acquire);
        if (state == RS_RUN) return false;
        const int16_t target = problem->m_nStopTargetId.load(std::memory_order_relaxed);
        if (target != -1 && target != int16_t(b.m_pContext->m_nThreadId)) return false;
        if (state >= RS_STOP) {
            problem->LockRunState();
            const uint8_t confirmed = problem->m_nRunState.load();
            const int16_t aimed = problem->m_nStopTargetId.load();
            problem->UnlockRunState();
            return confirmed >= RS_STOP &&
                   (aimed == -1 || aimed == int16_t(b.m_pContext->m_nThreadId));
        }
        // A hand-over concerns the move being analysed, not this short search.
        if (state == RS_HAND_OVER) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

uint8_t TChessboard::FindKingRoute(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank,
                                   const uint8_t* allowed, uint8_t* route, uint8_t depth,
                                   const TLockedSquareListMap* pSteps, uint8_t bound) const {
    if (depth >= 64) return kNoRoute;
    const uint8_t current = SquareOf(fromFile, fromRank), target = SquareOf(toFile, toRank);
    route[depth] = current;
    const int length = depth + 1;
    if (current == target) return uint8_t(length);
    const bool deepening = m_pContext && m_pContext->m_nDeepeningNesting != 0;
    if (!deepening && length > m_shPliesLeft / 2 + 1) return kNoRoute;
    if (length >= 12 && HasShortcut(route, length, pSteps)) return kNoRoute;
    TSquareList steps;
    const bool restricted = LookUpSteps(pSteps, current, steps);
    if (ShouldStop(*this)) return kNoRoute;

    const int df = StepSign(toFile - fromFile), dr = StepSign(toRank - fromRank);
    const bool fileOuter = fromFile != toFile;
    const int outer[3] = {fileOuter ? df : dr, 0, fileOuter ? -df : -dr};
    const int inner[3] = {fileOuter ? dr : df, 0, fileOuter ? -dr : -df};
    uint8_t best[64];
    bool found = false;
    for (int a : outer) {
        for (int c : inner) {
            if (a == 0 && c == 0) continue;
            const int nf = fileOuter ? fromFile + a : fromFile + c;
            const int nr = fileOuter ? fromRank + c : fromRank + a;
            if (!IsOnBoard(nf, nr)) continue;
            const uint8_t next = SquareOf(nf, nr);
            if (bound != kNoRoute && KingDistance(next, target) + length > bound) continue;
            if (restricted && !steps.Contains(next)) continue;
            const uint8_t value = allowed[next];
            if (value == 0) continue;
            if (value == kPawnRule) {
                bool blocked = false;
                for (int side : {-1, 1}) {
                    const int pf = nf + side, pr = nr + 1;
                    if (IsOnBoard(pf, pr) && m_aSquares[SquareOf(pf, pr)] == BP &&
                        !IsOnRoute(route, length, SquareOf(pf, pr)))
                        blocked = true;
                }
                if (blocked) continue;
            }
            if (IsOnRoute(route, length, next)) continue;
            const uint8_t n = FindKingRoute(int8_t(nf), int8_t(nr), toFile, toRank, allowed, route,
                                            uint8_t(length), pSteps, bound);
            if (n >= 128) continue;
            if (bound == kNoRoute || n < bound) {
                for (int i = 0; i < n; ++i) best[i] = route[i];
                bound = n;
                found = true;
            }
        }
    }
    if (!found) return bound;
    for (int i = 0; i < bound; ++i) route[i] = best[i];
    return bound;
}
