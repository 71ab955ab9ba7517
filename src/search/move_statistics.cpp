// Reply statistics of the Black-defence root and their commit to the problem.
#include "search/move_statistics.h"

#include <chrono>
#include <map>

#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "platform/ticks.h"

namespace {

} // namespace

void TReplyMeasurement::Start(const TChessMove& move, TReplyStatisticsList& list) {
    m_move = move;
    m_pProblem = list.m_pProblem;
    m_pList = &list;
    m_nCostAtStart = m_pProblem ? int64_t(m_pProblem->m_nProofNodeCount.load()) : 0;
    m_nTicksAtStart = TickCount32();
    m_bShortMate = 0;
    m_bDone = 0;
    m_bActive = 1;
}

void TReplyMeasurement::Finish() {
    if (!m_bActive) return;
    m_bActive = 0;
    if (m_bDone || !m_pList) return;
    const int64_t now = m_pProblem ? int64_t(m_pProblem->m_nProofNodeCount.load()) : 0;
    m_pList->m_records.push_back(
        TReplyStatistics{m_move, now - m_nCostAtStart, TickCount32() - m_nTicksAtStart, m_bShortMate});
}

void CommitMoveStatisticsToProblem(TReplyStatisticsList& list) {
    std::vector<TReplyStatistics> records;
    records.swap(list.m_records); // the list's storage is released on return
    TChessProblem* problem = list.m_pProblem;
    if (records.empty() || !problem || !problem->m_refutations.empty()) return;

    std::map<uint32_t, int64_t>& costs = problem->m_replyCostMap;
    costs.clear();
    const auto store = [&](const TReplyStatistics& r) {
        if (r.m_nCost != 0) costs[MoveToUint32(r.m_move)] = r.m_nCost;
    };

    // Record 0 seeds the choice whatever its mark; the first unmarked record
    // after it replaces the seed once, whatever its cost.
    size_t best = 0, longest = 0;
    int64_t bestCost = records[0].m_nCost;
    uint32_t bestTime = 0;
    uint32_t longestTime = records[0].m_nElapsedMs;
    bool looking = true;
    store(records[0]);
    for (size_t i = 1; i < records.size(); ++i) {
        const TReplyStatistics& r = records[i];
        store(r);
        if (looking && !r.m_bShortMate) {
            best = i;
            bestCost = r.m_nCost;
            looking = false;
        } else if (r.m_nCost > bestCost) {
            best = i;
            bestCost = r.m_nCost;
            bestTime = r.m_nElapsedMs;
        }
        if (r.m_nElapsedMs > longestTime) {
            longest = i;
            longestTime = r.m_nElapsedMs;
        }
    }
    if (bestCost <= 0) return;

    // Small costs say little: then the reply that took clearly longest wins.
    const bool byTime = bestCost <= 32 && longestTime > 50 && bestTime < longestTime / 3;
    problem->AddRefutation(records[byTime ? longest : best].m_move, true);
}
