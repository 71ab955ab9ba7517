// A per-thread memo of the answers of the short fixed mate searches that the
// cut-off test and the reply ordering ask again and again for the same
// position. An answer is kept only under a key that holds every input the
// search reads, compared exactly: the position value, the facts of the line
// above the position that the make-moves consult, the test, and the epoch of
// the thread's search context (without its per-ply tables and scratch
// outputs), which changes whenever one of the context's bytes does. Searches
// that read the shared register, or that ran while a stop was pending, are
// not kept.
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

// Gives the thread's memo room for at least `entries` answers (a power of
// two), dropping what it held when it grows. The passes of the
// FindForcedMate kind cycle ask the same short questions again one pass
// later, more of them than the default room keeps; only the contexts that
// run those passes grow theirs.
void Reserve(TSearchContext& context, uint32_t entries);
uint32_t CapacityOf(const TSearchContext& context);

// The memos of ended contexts are kept for the next contexts (see the .cpp);
// this frees the ones kept now.
void FreeSpareMemos();

// Every memo of the process, kept spares included, is charged to one budget
// of bytes: a context that finds no room searches without a memo (the same
// answers, asked again), and a memo that would pass the budget does not grow.
// The solve drivers set it from the solve's thread count.
inline constexpr uint64_t kMemoBytesPerThread = uint64_t(8) << 20;
inline constexpr uint64_t kMemoBudgetFloor = uint64_t(32) << 20; // also the budget before any solve
void SetMemoBudgetForThreads(uint32_t threads);
void SetMemoBudget(uint64_t bytes);
uint64_t GetMemoBudget();
// Bytes of every memo that exists now, and of the spares among them.
uint64_t GetMemoBytes();
uint64_t GetSpareMemoBytes();

// Counts of this thread's memo since the context was made (for tests and
// measurements): answers given, searches run, searches not kept, context
// views made.
struct TCounts {
    uint64_t m_nHits = 0;
    uint64_t m_nMisses = 0;
    uint64_t m_nNotKept = 0;
    uint64_t m_nViews = 0;
};
TCounts CountsOf(const TSearchContext& context);

namespace detail {

// The facts of the line above the position that the searches read, held
// exactly: the parent's and the grandparent's existence, the square the last
// move arrived on as it stood before, the castling squares' history and the
// live entries of the log of Black's losses (the pawn history of the black
// men is in the key beside them).
struct TLineFacts {
    uint8_t m_nChain;      // bit 0 parent, bit 1 grandparent
    uint8_t m_nArrivedOn;
    uint8_t m_nCastling;
    uint8_t m_aBlackLog[3][2];
};

// Compared byte for byte, padding included: a key is zeroed before it is
// filled. The hash of the other bytes sits in the key's padding room, so a
// slot whose hash differs is passed over without the full compare.
struct TKey {
    TChessboard m_board; // the position value, parent pointer zeroed
    uint64_t m_nPawnHistory; // the black men that have moved as black pawns
    uint32_t m_nEpoch;   // the context view the question was asked under
    uint32_t m_nHash;
    TLineFacts m_facts;
    uint8_t m_nTestId;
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
    TKey m_key;
    TAnswer m_answer;
    TChessMove m_found;  // what the search left in the found-move slot
    uint8_t m_nFoundKind; // 0 untouched, 1 squares written (score byte kept), 2 whole move written
    uint32_t m_nLastUse; // the memo's use clock when last kept or answered, 0 empty
};

// A context as the searches see it: the plain block (its compared stretches)
// and the root position's and the line top's squares and counts. Each view
// has its epoch; a context that matches no view gets a new one.
struct TContextView {
    TSearchThreadData m_data;
    uint8_t m_aRootSquares[64], m_aRootCounts[sizeof(TChessboard::m_aPieceCounts)];
    uint8_t m_aTopSquares[64], m_aTopCounts[sizeof(TChessboard::m_aPieceCounts)];
    uint32_t m_nEpoch;
    uint8_t m_bUsed;
};

// Buckets of a few entries, the one used least recently replaced first;
// allocated on first use, nothing is allocated or locked per question after
// that.
struct TMemo {
    static constexpr uint32_t kEntries = 4096; // the room a context starts with
    static constexpr uint32_t kWays = 4; // entries of a bucket (a power of two)
    static constexpr uint32_t kViews = 8; // contexts the deepenings and nestings alternate between
    std::unique_ptr<TEntry[]> m_aEntries;
    uint32_t m_nEntries = 0; // a power of two
    std::unique_ptr<TContextView[]> m_aViews;
    uint32_t m_nNextView = 0; // the view a new context replaces
    uint32_t m_nLastView = 0; // the view matched last
    uint32_t m_nLastEpoch = 0;
    uint32_t m_nUseClock = 0;
    TCounts m_counts;
    uint64_t m_nChargedBytes = 0; // what this memo holds of the memo budget
    ~TMemo();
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
