// What each pass of a solve cost: the nodes every thread searched in it (each
// white-to-move node, FindForcedMate's included, and each black-to-move node
// of the search, at every depth) and the
// processor time of those threads. A thread counts into its own context and
// adds to the problem's account at the end of each root-move search, each
// split or scheduler worker, and each pass of the one-thread driver.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TChessboard;
class TChessProblem;
class TSearchContext;

enum class EPassKind : uint8_t {
    Other,      // the root's analysis and filter, the work between passes
    QuickProof, // root kind 0
    FFMCycle,   // root kind 1 with FindForcedMate
    Restricted, // root kind 1 with a heuristic set
    Final       // root kind 2: no heuristic, no cut-off test
};

const char* PassKindName(EPassKind kind);
// The kind of the pass the root is set up for.
EPassKind PassKindOf(const TChessboard& root);

// What names a pass in the account.
struct TPassKey {
    EPassKind m_kind = EPassKind::Other;
    uint32_t m_nSet = 0;  // special heuristics of the pass
    uint32_t m_nWord = 0; // heuristic state word
    uint8_t m_nStep = 0;  // relaxation steps before the pass
    bool operator==(const TPassKey&) const = default;
};

struct TPassAccountRow : TPassKey {
    uint64_t m_nNodes = 0;
    uint64_t m_nCpuNs = 0;  // processor time of every thread in the pass
    uint64_t m_nWallNs = 0; // from the first thread's start to the last one's end
};

class TPassAccount {
public:
    static constexpr int kEntries = 64;
    // The table is made at the first solve: a problem that is only read
    // costs no room for it.
    TPassAccount() = default;
    // A copied problem starts its own account.
    TPassAccount(const TPassAccount&) : TPassAccount() {}
    TPassAccount& operator=(const TPassAccount&) = delete;

    // Empties the account (making its table at the first call); entry 0 is
    // the Other entry.
    void Clear();
    // The entry of a pass, made on first use; passes beyond the table share
    // its last entry.
    int Slot(EPassKind kind, uint32_t set, uint32_t word, uint8_t step);
    void Add(int slot, uint64_t nodes, uint64_t cpuNs, uint64_t endNs);
    std::vector<TPassAccountRow> Rows() const;
    uint64_t TotalNodes() const;

private:
    struct TEntry {
        TPassKey m_key;
        std::atomic<uint64_t> m_nNodes{0};
        std::atomic<uint64_t> m_nCpuNs{0};
        std::atomic<uint64_t> m_nFirstNs{0};
        std::atomic<uint64_t> m_nLastNs{0};
    };
    mutable std::mutex m_lock; // guards the making of entries
    std::atomic<int> m_nCount{0};
    // Made once under the lock and kept for the account's life.
    std::unique_ptr<TEntry[]> m_pTable;
    std::atomic<TEntry*> m_aEntries{nullptr};
};

// The thread side, on the thread's own context.
// Starts the count of a thread that begins to search (its processor clock).
void StartPassCountOnThread(TSearchContext& context);
// Adds what the thread counted since its last addition to its current entry.
void AddPassCount(TSearchContext& context, TChessProblem& problem);
// Adds what was counted, then counts into `slot`.
void SwitchPassCount(TSearchContext& context, TChessProblem& problem, int slot);

// A driver's span: what the thread counted goes to the account when the
// span ends, and the thread counts into the entry it counted into before.
class TPassCountSpan {
public:
    TPassCountSpan(TSearchContext& context, TChessProblem& problem);
    ~TPassCountSpan();
    TPassCountSpan(const TPassCountSpan&) = delete;
    TPassCountSpan& operator=(const TPassCountSpan&) = delete;

private:
    TSearchContext& m_context;
    TChessProblem& m_problem;
    int16_t m_nSavedSlot;
};
