// A per-thread memo of the answers of the short fixed mate searches that the
// cut-off test and the reply ordering ask again and again for the same
// position. An answer is kept only under a key that covers every input the
// search reads: the position value, the thread's search context (without its
// per-ply tables and scratch outputs), the facts of the line above the
// position that the make-moves consult, and the test. Searches that read the
// shared register, or that ran while a stop was pending, are not kept.
#pragma once

#include <cstdint>
#include <memory>

#include "board/chessboard.h"
#include "search/search_context.h"

namespace mini_search_memo {

// The answer of one search: its verdict byte (0 no mate) and the mating
// first move.
struct TAnswer {
    uint8_t m_nVerdict = 0;
    TChessMove m_move{};
};


// Runs `search` (TChessboard& -> TAnswer) through the thread's memo: the
// answer comes from the memo when the same question was answered before,
// and is then exactly what the search would give, the found-move slot
// included. `testId` tells the searches apart (different bodies or settings).
template <class Search>
TAnswer Remembered(TChessboard& position, uint8_t testId, Search&& search);

// A value no earlier solve start has drawn.
uint32_t NewEpoch();

// The switch that recomputes every memo answer and stops the program when
// the two differ (environment QUORVANE_VERIFY_MEMO=1, or a test's call).
bool IsVerifying();
void SetVerifying(bool bOn);

// Counts of this thread's memo since the context was made (for tests and
// measurements): answers given, searches run, searches not kept.
struct TCounts {
    uint64_t m_nHits = 0;
    uint64_t m_nMisses = 0;
    uint64_t m_nNotKept = 0;
};
TCounts CountsOf(const TSearchContext& context);

namespace detail {

struct TKey {
    TChessboard m_board; // the position value, parent pointer zeroed
    uint64_t m_nHash;    // context, line facts and test
};

// False when the position's search reads something the key cannot cover.
bool BuildKey(const TChessboard& position, uint8_t testId, TKey& key);
// The remembered answer and the found move a search would leave after
// `foundBefore`; false when nothing is remembered.
bool Find(TSearchContext& context, const TKey& key, const TChessMove& foundBefore, TAnswer& answer,
          TChessMove& foundAfter);
// The found-move slot while a search runs: squares no move has, the score
// byte a value no made move writes.
TChessMove FoundMoveMark(const TChessMove& before);
// What the slot holds after the search without the mark.
TChessMove FoundMoveAfter(const TChessMove& before, const TChessMove& marked);
// A search has run: keep its answer when nothing it read escapes the key
// (`marked` is the slot as the search left it over the mark).
void Keep(TSearchContext& context, const TKey& key, const TAnswer& answer, const TChessMove& marked,
          uint64_t registerReadsBefore);
uint64_t RegisterReads(const TSearchContext& context);
// Verification of a memo answer against the search run again.
void Verify(TChessboard& position, const TKey& key, const TAnswer& remembered, const TChessMove& foundRemembered,
            const TAnswer& computed, const TChessMove& foundComputed, const void* contextBefore);
// A copy of the context's plain block, for the side-effect check of Verify.
const void* SnapshotContext(const TSearchContext& context);

struct TEntry {
    TChessboard m_board;
    uint64_t m_nHash;
    TAnswer m_answer;
    TChessMove m_found;  // what the search left in the found-move slot
    uint8_t m_nFoundKind; // 0 untouched, 1 squares written (score byte kept), 2 whole move written
    uint8_t m_bUsed;
};

// Direct-mapped, allocated on first use; nothing is allocated or locked per
// question after that.
struct TMemo {
    static constexpr uint32_t kEntries = 4096;
    std::unique_ptr<TEntry[]> m_aEntries;
    TCounts m_counts;
};

} // namespace detail

template <class Search>
TAnswer Remembered(TChessboard& position, uint8_t testId, Search&& search) {
    TSearchContext* const ctx = position.m_pContext;
    detail::TKey key;
    if (!ctx || !detail::BuildKey(position, testId, key)) return search(position);
    const TChessMove before = ctx->m_foundMateMove;
    TAnswer answer;
    TChessMove found;
    if (detail::Find(*ctx, key, before, answer, found)) {
        if (!IsVerifying()) {
            ctx->m_foundMateMove = found;
            return answer;
        }
        const void* snapshot = detail::SnapshotContext(*ctx);
        const TAnswer computed = search(position);
        detail::Verify(position, key, answer, found, computed, ctx->m_foundMateMove, snapshot);
        return computed;
    }
    const uint64_t reads = detail::RegisterReads(*ctx);
    // A mark in the slot shows afterwards whether, and how, the search wrote it.
    ctx->m_foundMateMove = detail::FoundMoveMark(before);
    const TAnswer computed = search(position);
    const TChessMove after = ctx->m_foundMateMove;
    ctx->m_foundMateMove = detail::FoundMoveAfter(before, after);
    detail::Keep(*ctx, key, computed, after, reads);
    return computed;
}

} // namespace mini_search_memo
