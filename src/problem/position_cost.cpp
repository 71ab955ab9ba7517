// The search-cost map of the Black-defence analysis: what the search of a
// position cost, so that a reply answered from the temporary register is
// still charged its cost. One mutex of the problem guards every map operation.
#include <cstring>
#include <mutex>
#include <new>

#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

// Charged to the thread's own share too, so a probe's scope takes it back.
void CountLookedUpNodes(std::atomic<uint64_t>& counter, const TChessboard& position, int64_t cost) {
    if (position.m_pContext)
        position.m_pContext->CountNodes(counter, uint64_t(cost));
    else
        counter.fetch_add(uint64_t(cost));
}

uint64_t CostKey(uint32_t set, uint32_t stateWord) { return (uint64_t(stateWord) << 32) | set; }

TSquareBytes SquaresOf(const TChessboard& position) {
    TSquareBytes squares;
    std::memcpy(squares.data(), position.m_aSquares, 64);
    return squares;
}

} // namespace

void TChessProblem::RecordPositionCounterDelta(const TChessboard& position, int32_t a, int32_t b,
                                               uint64_t startValue) {
    const uint64_t now = m_nProofNodeCount.load();
    if (now == startValue) return;
    try {
        const uint64_t key = CostKey(uint32_t(a), uint32_t(b));
        const TSquareBytes squares = SquaresOf(position);
        std::lock_guard<std::mutex> lock(m_positionCostLock);
        m_positionCostMap[key][squares] = int64_t(now - startValue);
    } catch (const std::bad_alloc&) {
        g_nFailedAllocationCount.fetch_add(1);
    } catch (...) {
    }
}

void TChessProblem::ClearPositionCostMap() {
    std::lock_guard<std::mutex> lock(m_positionCostLock);
    m_positionCostMap.clear();
}

int64_t TChessProblem::FindPositionCost(const TChessboard& position, uint32_t set, uint32_t stateWord) {
    const TSquareBytes squares = SquaresOf(position);
    std::lock_guard<std::mutex> lock(m_positionCostLock);
    const auto inner = m_positionCostMap.find(CostKey(set, stateWord));
    if (inner == m_positionCostMap.end()) return 0;
    const auto found = inner->second.find(squares);
    return found == inner->second.end() ? 0 : found->second;
}

bool TChessProblem::CreditSearchCost(uint16_t, const TChessboard& position, uint32_t set, uint32_t stateWord) {
    const int64_t cost = FindPositionCost(position, set, stateWord);
    if (cost == 0) return false; // nothing recorded: the caller searches
    CountLookedUpNodes(m_nNodeCount, position, cost);
    m_nProofNodeCount.fetch_add(uint64_t(cost));
    return true;
}

bool TChessProblem::CreditSearchCostToNodeCount(uint16_t, const TChessboard& position, uint32_t set,
                                               uint32_t stateWord) {
    const int64_t cost = FindPositionCost(position, set, stateWord);
    if (cost == 0) return false;
    CountLookedUpNodes(m_nNodeCount, position, cost);
    return true;
}
