/*
 * Keeps a fixed table of what each pass costs and moves the threads' private counts into it. A
 * driver gets an entry from Slot; each thread gathers nodes and a processor-clock mark in its own
 * context, and AddPassCount folds both into the entry that the context's slot names. Clear, Slot
 * and Rows work under the mutex, while Add and TotalNodes go through the atomic pointer and count
 * alone. Clear has to run first: until then there is no table, Slot answers 0 and additions are
 * dropped.
 */
#include "solver/pass_account.h"

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "platform/ticks.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

const char* PassKindName(EPassKind kind) {
    switch (kind) {
    case EPassKind::Other: return "other";
    case EPassKind::QuickProof: return "quick-proof";
    case EPassKind::FFMCycle: return "ffm-cycle";
    case EPassKind::Restricted: return "restricted";
    case EPassKind::Final: return "final";
    }
    return "?";
}

EPassKind PassKindOf(const TChessboard& root) {
    if (root.m_nRootKind == 0) return EPassKind::QuickProof;
    if (root.m_nRootKind >= 2) return EPassKind::Final;
    return root.HasSpecialHeuristic(SH_FINDFORCEDMATE) ? EPassKind::FFMCycle : EPassKind::Restricted;
}

void TPassAccount::Clear() {
    // The lock holds off Slot and Rows but not Add, which takes none, so the reset is complete
    // only when no thread is adding.
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_pTable) {
        m_pTable = std::make_unique<TEntry[]>(kEntries);
        // The release pairs with the acquire in Add and TotalNodes: a thread that sees the pointer
        // also sees the constructed entries.
        m_aEntries.store(m_pTable.get(), std::memory_order_release);
    }
    for (int i = 0; i < kEntries; ++i) {
        TEntry& e = m_pTable[i];
        e.m_key = TPassKey{};
        e.m_nNodes = 0;
        e.m_nCpuNs = 0;
        e.m_nFirstNs = 0;
        e.m_nLastNs = 0;
    }
    m_nCount.store(1, std::memory_order_release);
}

int TPassAccount::Slot(EPassKind kind, uint32_t set, uint32_t word, uint8_t step) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_pTable) return 0;
    TEntry* const entries = m_pTable.get();
    const int count = m_nCount.load(std::memory_order_relaxed);
    const TPassKey key{kind, set, word, step};
    int slot = -1;
    for (int i = 1; i < count; ++i) {
        if (entries[i].m_key == key) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (count < kEntries) {
            slot = count;
            entries[slot].m_key = key;
            m_nCount.store(count + 1, std::memory_order_release);
        } else {
            // With 64 entries, 1 to 63 go to passes. The 64th pass shares entry 63, which keeps
            // the key of the pass that opened it.
            slot = kEntries - 1;
        }
    }
    TEntry& e = entries[slot];
    // Zero means not started, so a later request for the same pass keeps the first start time.
    if (e.m_nFirstNs.load(std::memory_order_relaxed) == 0) e.m_nFirstNs.store(MonotonicNanoseconds());
    return slot;
}

void TPassAccount::Add(int slot, uint64_t nodes, uint64_t cpuNs, uint64_t endNs) {
    TEntry* const entries = m_aEntries.load(std::memory_order_acquire);
    if (!entries) return;
    // A slot outside the table is charged to the Other entry, so its nodes still appear in the
    // total.
    if (slot < 0 || slot >= m_nCount.load(std::memory_order_acquire)) slot = 0;
    TEntry& e = entries[slot];
    e.m_nNodes.fetch_add(nodes, std::memory_order_relaxed);
    e.m_nCpuNs.fetch_add(cpuNs, std::memory_order_relaxed);
    uint64_t last = e.m_nLastNs.load(std::memory_order_relaxed);
    // A failed exchange reloads `last`, so the entry keeps the latest end: threads ending at 500
    // and 700 leave 700 in either order.
    while (last < endNs && !e.m_nLastNs.compare_exchange_weak(last, endNs, std::memory_order_relaxed)) {
    }
    uint64_t first = 0;
    // The Other entry begins with its first addition.
    if (slot == 0) e.m_nFirstNs.compare_exchange_strong(first, endNs, std::memory_order_relaxed);
}

std::vector<TPassAccountRow> TPassAccount::Rows() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<TPassAccountRow> rows;
    if (!m_pTable) return rows;
    const int count = m_nCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const TEntry& e = m_pTable[i];
        TPassAccountRow row;
        static_cast<TPassKey&>(row) = e.m_key;
        row.m_nNodes = e.m_nNodes.load();
        row.m_nCpuNs = e.m_nCpuNs.load();
        const uint64_t first = e.m_nFirstNs.load(), last = e.m_nLastNs.load();
        // The Other entry is scattered over the whole solve: no span of its own.
        row.m_nWallNs = i > 0 && first && last > first ? last - first : 0;
        rows.push_back(row);
    }
    return rows;
}

uint64_t TPassAccount::TotalNodes() const {
    uint64_t total = 0;
    const TEntry* const entries = m_aEntries.load(std::memory_order_acquire);
    if (!entries) return total;
    const int count = m_nCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) total += entries[i].m_nNodes.load(std::memory_order_relaxed);
    return total;
}

void StartPassCountOnThread(TSearchContext& context) {
    context.m_nPassNodes = 0;
    context.m_nPassCpuMark = ThreadCpuNanoseconds();
}

void AddPassCount(TSearchContext& context, TChessProblem& problem) {
    const uint64_t now = ThreadCpuNanoseconds();
    // A mark of 0 means the clock was not started for this thread; the nodes are then added with
    // no processor time.
    const uint64_t cpu = context.m_nPassCpuMark && now > context.m_nPassCpuMark ? now - context.m_nPassCpuMark : 0;
    problem.m_passAccount.Add(context.m_nPassSlot, context.m_nPassNodes, cpu, MonotonicNanoseconds());
    context.m_nPassNodes = 0;
    context.m_nPassCpuMark = now;
}

void SwitchPassCount(TSearchContext& context, TChessProblem& problem, int slot) {
    // The addition comes before the change of slot, otherwise the old pass's nodes would be
    // charged to the new one.
    AddPassCount(context, problem);
    context.m_nPassSlot = int16_t(slot);
}

TPassCountSpan::TPassCountSpan(TSearchContext& context, TChessProblem& problem)
    : m_context(context), m_problem(problem), m_nSavedSlot(context.m_nPassSlot) {
    // A mark already running is kept, so time counted before the span is not lost.
    if (!context.m_nPassCpuMark) context.m_nPassCpuMark = ThreadCpuNanoseconds();
}

TPassCountSpan::~TPassCountSpan() { SwitchPassCount(m_context, m_problem, m_nSavedSlot); }
