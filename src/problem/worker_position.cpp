/*
 * Fills a worker's holder by emptying its move list, releasing the old board and then copying the
 * source; separately breaks a word into single-bit values.
 */
#include "problem/worker_position.h"

#include "search/search_context.h"

void TWorkerPosition::Release() {
    if (!m_pBoard) return;
    // The context is freed through the board, so this precedes the reset.
    m_pBoard->FreeSearchContext();
    m_pBoard.reset();
}

TWorkerPosition& CreateWorkerPosition(TWorkerPosition& holder, const TChessboard& source) {
    holder.m_moves.m_moves.clear();
    holder.m_moves.m_bUnique = 0;
    holder.Release();
    auto board = std::make_unique<TChessboard>();
    board->CopyWithClonedContext(source);
    holder.m_pBoard = std::move(board);
    holder.m_nCounter = 0;
    return holder;
}

void SplitBitsIntoSet(uint32_t word, std::set<uint32_t>& bits) {
    bits.clear();
    for (int i = 0; i < 32; ++i)
        if (word & (uint32_t(1) << i)) bits.insert(uint32_t(1) << i);
}
