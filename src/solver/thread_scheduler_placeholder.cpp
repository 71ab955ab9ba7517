// Empty form of the thread scheduler until it is built: it never hands a
// candidate over, so the node searches every candidate itself.
#include "solver/thread_scheduler.h"

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

TSchedulerRecord* TSchedulerRecord::Construct(TChessboard& position, TSchedulerRecord* pParent,
                                              uint8_t level) {
    // Empty form until the scheduler is built: keeps only what the stop test reads.
    TSchedulerRecord* record = new TSchedulerRecord;
    record->m_pPosition = &position;
    record->m_pParent = pParent;
    record->m_nLevel = level;
    return record;
}

TSchedulerRecord* TSchedulerRecord::ConstructWithBound(TChessboard& position,
                                                       TSchedulerRecord* pParent, uint8_t level,
                                                       uint8_t bound) {
    TSchedulerRecord* record = Construct(position, pParent, level);
    record->m_nBound = bound;
    return record;
}

void TSchedulerRecord::Release(TSchedulerRecord* pRecord) {
    delete pRecord;
}

// Empty form until the scheduler is built: slot 0 (never used for a launch).
int TSchedulerRecord::FindFreeSlot() {
    return 0;
}

bool TSchedulerRecord::IsStopRequested() {
    if (m_bCancelled.load()) return true;
    if (!m_pPosition) return false;
    const TSearchContext* ctx = m_pPosition->m_pContext;
    if (ctx && ctx->m_nPauseRequest >= 2) return true;
    const TChessProblem* problem = m_pPosition->m_pProblem;
    if (!problem || problem->m_nRunState.load() < 3) return false;
    const int16_t target = problem->m_nStopTargetId.load();
    return target == -1 || (ctx && target == int16_t(ctx->m_nThreadId));
}

// Empty form until the scheduler is built: never hands a candidate over.
bool TSchedulerRecord::LaunchCandidate(const TChessboard&, uint8_t, uint8_t) {
    return false;
}

// Empty form until the scheduler is built: nothing runs, nothing to pick.
int TSchedulerRecord::SelectNextCandidate(bool) {
    return -1;
}

// Empty form until the scheduler is built: no candidate gives a verdict.
uint8_t TSchedulerRecord::WaitForCandidate(int) {
    return MR_NO_VERDICT;
}

// Empty form until the scheduler is built: no slot ever finished.
uint16_t TSchedulerRecord::GetSlotDepth(int) {
    return 0;
}

// Empty form until the scheduler is built: nothing runs.
bool TSchedulerRecord::HasRunningCandidate() {
    return false;
}

// Empty forms until the scheduler is built: no mate noted.
int TSchedulerRecord::NotedMateSlot() {
    return -1;
}

// Empty form until the scheduler is built: slots are the move indexes.
uint8_t TSchedulerRecord::SlotMoveIndex(int slot) {
    return uint8_t(slot);
}
