// The per-problem temporary register (transposition store of the search): an
// exact table of results proven by full searches, and one sub-register per
// heuristic key for the doubtful results of restricted searches. All search
// threads of a problem probe and fill it at once.
//
// Locks, in the order in which they are taken: the register lock, a table
// lock, then one bucket lock. A thread never holds two bucket locks and never
// waits for a register or table lock while it holds a bucket lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "register/register_keys.h"
#include "register/solved_register.h"

class TChessProblem;
class TAggregatedTemporaryChessboardRegister;
struct TRegisterLoadStatistics;

// Bucket count of a problem's temporary register: small tables for short
// problems, the largest only when the memory budget allows it.
inline uint32_t TemporaryRegisterBucketCount(uint16_t plies, uint64_t budgetMiB) {
    if (plies < 15) return 0x4000;
    if (plies < 23 || budgetMiB <= 8192) return 0x80000;
    return 0x400000;
}

// Register answers.
enum : uint8_t {
    REG_NO_MATE = 0,
    REG_MATE = 1,
    REG_MATE_BEYOND = 2, // mate known only within the upper plies of LookupRange
    REG_UNKNOWN = 254,
    REG_DOUBTFUL = 255,
};

// One stored position: the key and two ply counts (0 = nothing known). In the
// exact table MovesMate is the smallest count within which a mate is known and
// MovesNoMate the largest within which none exists; in a sub-register both
// are the largest counts seen under that heuristic key.
struct TRegisterEntry {
    uint8_t m_aSquares[64];
    uint16_t MovesMate;
    uint16_t MovesNoMate;
};
static_assert(sizeof(TRegisterEntry) == 68);

// The first 8 positions of a bucket, unsorted.
struct TRegisterInlineBlock {
    static constexpr uint32_t kCapacity = 8;
    TRegisterEntry m_aEntries[kCapacity];
    uint64_t m_nCount;
};

// A bucket beyond 8 positions: entries in IsChessboardKeyLess order.
using TRegisterSortedVector = std::vector<TRegisterEntry>;

// The process-wide pools of spare inline blocks and sorted vectors hold at
// most this many each (set at start-up; 524,288 until then).
void SetRegisterPoolLimit(size_t maxCount);
// Frees every pooled block and vector (the fuzz targets, so that a pooled
// block is not reported as a leak).
void DrainRegisterPools();

// The long clears repaint the main window every 600 ms so that the counts it
// shows move; the window installs the repaint (InstallRegisterWindowHooks;
// none without a window).
using TRegisterRepaintHook = void (*)();
void SetRegisterRepaintHook(TRegisterRepaintHook hook);
// A contradiction that is kept is shown in a message box titled "Error" when
// CheckTempRegCoherency is on; the window installs the box
// (InstallRegisterWindowHooks; without one the text goes to the standard
// error stream).
using TRegisterMessageHook = void (*)(const char* title, const char* text);
void SetRegisterMessageHook(TRegisterMessageHook hook);

// How an insert treats an existing entry.
enum class TRegisterStoreRule : uint8_t {
    RepairContradiction, // exact table: a contradiction is repaired
    KeepContradiction,   // exact table: a contradiction is left as it is
    Largest,             // sub-register: the larger count wins, no contradiction rule
};

// The hash table of one register: the bucket array, its size (a power of
// two) and the cursor where the next removal walk starts. The caller holds
// the table lock (shared for single entries, exclusive for whole-table work);
// each operation on one bucket takes that bucket's lock itself.
class TRegisterCombinedMap {
public:
    // ---- Dump files (register/register_dump.cpp) ----
    // The round-n records of this table, bucket by bucket under each bucket
    // lock; false once the byte count reaches the limit less 67. The file
    // form throws the write error text.
    bool SaveExact(std::FILE* file, uint64_t limit, uint64_t& count, uint16_t n) const;
    bool SaveExactToBuffer(std::vector<uint8_t>& buffer, uint64_t bufferSize, uint64_t& count, uint16_t n) const;

    TRegisterBucket* m_pBuckets = nullptr;
    uint32_t m_nBucketCount = 0;
    std::atomic<uint32_t> m_nCleanupCursor{0};
    // Heap bytes this table holds: its bucket array, inline blocks and sorted
    // vectors (pooled spares not included). Changes are also added to the
    // sink, the total of the register the table belongs to.
    std::atomic<int64_t> m_nHeldBytes{0};
    std::atomic<int64_t>* m_pByteSink = nullptr;
    // Two bits per key stored: a lookup that finds either bit clear misses
    // without the bucket's lock and search. Most lookups of a long solve
    // miss, and in a table of hundreds of entries a bucket, each miss walked
    // a binary search of cache misses. Only tables of at most 16,384 buckets
    // get one (with more buckets the buckets stay short), once they hold
    // kKeyFilterStartBytesPerBucket a bucket; it is filled with what the
    // table holds then, and is an eighth of that size. Removals leave their
    // bits set: a set bit only says "maybe". Words are read and set without
    // order; a store sets its bits under its bucket lock before the entry
    // goes in.
    static constexpr int64_t kKeyFilterStartBytesPerBucket = 4096;
    std::atomic<std::atomic<uint64_t>*> m_pKeyFilter{nullptr};
    std::atomic<bool> m_bKeyFilterReady{false}; // every stored key's bits are set

    TRegisterCombinedMap() = default;
    ~TRegisterCombinedMap() {
        FreeBuckets(64);
        DropKeyFilter();
    }
    TRegisterCombinedMap(const TRegisterCombinedMap&) = delete;
    TRegisterCombinedMap& operator=(const TRegisterCombinedMap&) = delete;
    // Swaps the arrays; each table keeps its sink, which follows the bytes.
    void SwapWith(TRegisterCombinedMap& other);
    // Moves the held bytes from the old sink to the new one.
    void SetByteSink(std::atomic<int64_t>* sink);
    uint64_t GetHeldBytes() const {
        const int64_t n = m_nHeldBytes.load(std::memory_order_relaxed);
        return n > 0 ? uint64_t(n) : 0;
    }

    bool HasBuckets() const { return m_pBuckets != nullptr && m_nBucketCount != 0; }

    // The entry's two counts; false when the key is not stored.
    bool Find(const uint8_t* key, uint32_t hash, uint16_t& movesMate, uint16_t& movesNoMate) const;
    // Stores a result; true when a new entry was added. `outContradiction`
    // (optional) receives the counts of a contradiction that was kept.
    // Throws std::bad_alloc when memory runs out (nothing is then stored).
    bool Store(const uint8_t* key, uint32_t hash, uint16_t plies, bool bMate, TRegisterStoreRule rule,
               TRegisterEntry* outContradiction = nullptr);
    // Removes every entry with MovesMate <= a and MovesNoMate <= b (0 always
    // qualifies), walking every bucket once from the cursor. Answers the count.
    uint32_t RemoveMatching(uint16_t a, uint16_t b);

    // Every non-empty bucket in turn, under its lock; `visit` (entries,
    // count) -> false stops the walk.
    template <typename TVisit>
    void ForEachBucketLocked(TVisit&& visit) const {
        for (uint32_t i = 0; i < m_nBucketCount; ++i) {
            TBucketLockGuard lock(m_pBuckets, m_nBucketCount, i);
            const TRegisterBucket& b = lock.Bucket();
            if (b.IsEmpty()) continue;
            bool go;
            if (b.IsVector()) {
                const auto* v = static_cast<const TRegisterSortedVector*>(b.Pointer());
                go = v->empty() ? true : visit(v->data(), v->size());
            } else {
                const auto* block = static_cast<const TRegisterInlineBlock*>(b.Pointer());
                go = block->m_nCount == 0 ? true : visit(block->m_aEntries, size_t(block->m_nCount));
            }
            if (!go) return;
        }
    }
    // Entries stored now (counted bucket by bucket).
    uint64_t CountEntries() const;

    // ---- Whole-table work (table lock exclusive) ----
    // Makes an array of `count` empty slots when there is none. False when
    // it cannot be allocated.
    bool AllocateBuckets(uint32_t count);
    // Releases every bucket to the pools (vectors with capacity >= threshold
    // lose their storage); `progress` (released so far) is called every 1024
    // buckets. Answers the entries released.
    uint64_t ReleaseAll(size_t threshold, const std::function<void(uint64_t)>& progress = {},
                        const std::function<size_t()>& thresholdNow = {});
    // Releases every bucket with `threshold` and frees the array.
    uint64_t FreeBuckets(size_t threshold);
    // Moves every entry into a new array of `count` slots. False (nothing
    // changed) when memory runs out.
    bool Rehash(uint32_t count);
    // Capacities of the sorted vectors: capacity -> number of vectors.
    void AddVectorCapacities(std::map<size_t, uint64_t>& histogram) const;

    // False only when the key is surely not stored (see m_pKeyFilter).
    bool MayHoldKey(const uint8_t* key) const;
    bool HasKeyFilter() const { return m_bKeyFilterReady.load(std::memory_order_acquire); }
    // Words of the filter of a table of `bucketCount` buckets (0: none).
    static uint32_t KeyFilterWords(uint32_t bucketCount);

private:
    // Makes the filter and sets the bits of every key the table holds; does
    // nothing when another thread made it or memory runs out. Holds no lock
    // when called.
    void BuildKeyFilter();
    // Whole-table work only.
    void DropKeyFilter();
    bool StoreInBucket(const uint8_t* key, uint32_t hash, uint16_t plies, bool bMate, TRegisterStoreRule rule,
                       TRegisterEntry* outContradiction);
    void AddHeldBytes(int64_t delta) {
        if (delta == 0) return;
        m_nHeldBytes.fetch_add(delta, std::memory_order_relaxed);
        if (m_pByteSink) m_pByteSink->fetch_add(delta, std::memory_order_relaxed);
    }
};

// The register base with one hash table. <0> is the exact table of the
// aggregate (its insert always repairs a contradiction); <1> is the class of
// the heuristic sub-registers (an insert keeps the larger counts).
template <int N>
class TTemporaryChessboardRegister : public TChessboardRegister<bool> {
public:
    TTemporaryChessboardRegister();
    ~TTemporaryChessboardRegister() override;

    uint32_t GetElementCount() override { return m_nEntries.load(); }
    uint32_t GetDoubtfulElementCount() override { return 0; }
    uint32_t RemoveAllDoubtful() override { return 0; }

    // Stores a result (N = 0: contradictions repaired; N = 1: larger counts).
    void Insert(uint16_t plies, const TChessboard& position, bool bThereIsMate);
    // The entry's counts; false when the position is not stored.
    bool FindExactEntry(const TChessboard& position, uint16_t& movesMate, uint16_t& movesNoMate);
    // Removes the entries of ply counts up to n (in a sub-register no-mate
    // counts up to n - 2) from this table; answers the count removed.
    uint32_t RemoveNMovers(uint16_t n);

    TRegisterCombinedMap& ExactTable() { return m_table; }
    uint32_t GetBucketCount() const { return m_table.m_nBucketCount; }
    bool KeepsShortEntries() const;
    void SetKeepShortEntries(bool bKeep);
    uint32_t GetCapacity() const;

    TRegisterCombinedMap m_table;
    std::atomic<uint32_t> m_nEntries{0};
    TReadWriteSpinLock m_tableLock;

protected:
    // The store of Insert with an explicit rule; answers false when memory ran
    // out (the caller then cleans up).
    bool StoreWithRule(uint16_t plies, const TChessboard& position, bool bMate, TRegisterStoreRule rule,
                       TRegisterEntry* outContradiction, bool* pAdded = nullptr);
    // Resize of this table (no lock of the register; table lock exclusive).
    void ResizeTable(uint32_t count, bool bKeep);
    // Empties the table; part 0 also frees its bucket array. Answers the
    // entries released. `onProgress` gets entries released since its last call.
    uint64_t EmptyTable(bool bFreeArray, size_t threshold, bool bRepaint,
                        const std::function<void(uint64_t)>& onProgress);
    // The base members emptied as a clear does.
    void ClearBaseContents();
    // Logs through the owner (or the aggregate itself).
    void LogThroughOwner(const char* message, int a, int b);

    template <int>
    friend class TTemporaryChessboardRegister;
    friend class TAggregatedTemporaryChessboardRegister;
};

extern template class TTemporaryChessboardRegister<0>;
extern template class TTemporaryChessboardRegister<1>;

using TSubRegisterMap = boost::container::flat_map<int64_t, std::unique_ptr<TTemporaryChessboardRegister<1>>>;

// The temporary register of one problem.
class TAggregatedTemporaryChessboardRegister : public TTemporaryChessboardRegister<0> {
public:
    TAggregatedTemporaryChessboardRegister();
    ~TAggregatedTemporaryChessboardRegister() override;
    TAggregatedTemporaryChessboardRegister(const TAggregatedTemporaryChessboardRegister&) = delete;
    TAggregatedTemporaryChessboardRegister& operator=(const TAggregatedTemporaryChessboardRegister&) = delete;

    uint32_t GetElementCount() override;
    // The count the room check compares with the capacity: the entries, or
    // the heap bytes of the exact table and every sub-register reckoned at
    // the entry size, whichever is larger. Sparse buckets cost a whole
    // inline block per entry, and every sub-register has its own array.
    uint32_t GetReckonedElementCount();
    uint64_t GetHeldBytes() const {
        const int64_t n = m_nTotalHeldBytes.load(std::memory_order_relaxed);
        return n > 0 ? uint64_t(n) : 0;
    }
    uint32_t GetDoubtfulElementCount() override { return DoubtfulElementsIn.load(); }
    uint32_t RemoveAllDoubtful() override;

    // ---- Lookups: 1 mate, 2 mate beyond the asked plies, 0 no mate, 255
    // doubtful no mate, 254 unknown ----
    uint8_t Lookup(uint16_t plies, const TChessboard& position, uint32_t set, uint32_t state);
    uint8_t LookupRange(uint16_t plies, uint16_t upperPlies, const TChessboard& position, uint32_t set,
                        uint32_t state);
    uint8_t LookupDoubtful(uint16_t plies, uint16_t bound, const TChessboard& position, uint32_t set,
                           uint32_t state);
    int16_t FindShortestKnownMate(uint16_t plies, const TChessboard& position, uint32_t set, uint32_t state);
    uint8_t LookupHeuristicSubRegister(uint16_t plies, uint16_t bound, const TChessboard& position,
                                       uint32_t set, uint32_t state) {
        return LookupDoubtful(plies, bound, position, set, state);
    }

    // ---- Inserts (callers check HasRoomForInsert first) ----
    void Insert(uint16_t plies, const TChessboard& position, bool bThereIsMate);
    // The exact-table insert that always repairs (the dump loader's).
    void InsertExactRepairing(uint16_t plies, const TChessboard& position, bool bThereIsMate);
    void InsertDoubtful(uint16_t plies, const TChessboard& position, uint32_t set, uint32_t state);
    void InsertDoubtfulVerdict(uint16_t plies, const TChessboard& position, uint32_t set, uint32_t state,
                               bool bNoMate);
    void InsertIntoHeuristicSubRegister(uint16_t plies, const TChessboard& position, uint32_t set,
                                        uint32_t state, bool bNoMate) {
        InsertDoubtfulVerdict(plies, position, set, state, bNoMate);
    }

    // ---- Whole-register work ----
    void Resize(uint32_t bucketCount, bool bKeepEntries);
    uint32_t GetBucketCount() const { return m_nSubBucketCount.load(); }
    // part = 0: exact table freed and every sub-register deleted; 1..127 the
    // exact table emptied (array kept); -1 only the sub-registers deleted.
    void Clear(int8_t part, bool bNoRepaint);
    uint32_t RemoveDoubtful(uint32_t set, uint32_t state);
    void ProtectDoubtful(uint32_t set, uint32_t state);
    void Swap(TAggregatedTemporaryChessboardRegister& other);
    void SwapContents(TAggregatedTemporaryChessboardRegister& other) { Swap(other); }
    void SwapTables(TAggregatedTemporaryChessboardRegister& other);

    // The sub-registers in key order (pointers stay valid until a Clear
    // that deletes sub-registers, which runs only while no search runs).
    std::vector<std::pair<int64_t, TTemporaryChessboardRegister<1>*>> SubRegisterSnapshot();
    TTemporaryChessboardRegister<1>* FindSubRegister(uint32_t set, uint32_t state);
    // Runs `visit` on the sub-register of `key` while no clear can delete it
    // (a dump beside the search); false when there is none.
    bool VisitSubRegister(int64_t key, const std::function<void(TTemporaryChessboardRegister<1>&)>& visit);

    // ---- Dump files (register/register_dump.cpp) ----
    // Round n of the dump (the exact table, then each sub-register after its
    // section header) written to the file. False when the limit was reached;
    // throws the error text (a std::string) when a write fails.
    bool SaveExact(std::FILE* file, uint64_t limit, uint64_t& count, uint16_t n);
    // Reads a dump into the register. `fileLength` is the file's size. True
    // when every record was valid; false when some record held an impossible
    // piece code (the records are stored all the same). Throws a std::string
    // (the error text) for a file that is empty, cut short, no dump (no
    // leading section header, a record without a round's count) or otherwise
    // unreadable; the whole stream is checked before anything is stored, so
    // the register is then left as it was. With bLogging (setting
    // LogToFileTmpRegLoad) the unpacked stream goes to
    // "UncompressedTmpRegLoadData.tmpReg" and every record to "TmpRegLoad.log".
    bool Load(std::FILE* file, uint32_t bucketCount, uint64_t fileLength, TRegisterLoadStatistics* statistics,
              bool bLogging = false);

    // ---- Memory control and clean-up (register_memory.cpp) ----
    bool HasRoomForInsert();
    bool EmptySomeDataWhenRegisterFull(bool bWorkerRequest);
    // The clean-up's autosave step alone, for a solve whose register does
    // not fill up; skipped while a clean-up runs. True when one was made.
    bool AutoSaveWhenDue();
    uint32_t RemoveNMovers(uint16_t n);
    void WriteRegisterLog(const char* message, int a, int b);

    std::atomic<uint32_t> DoubtfulElementsIn{0};
    TChessProblem* m_pProblem = nullptr; // the owning problem; null for private registers
    std::atomic<uint64_t> m_nLastCleanupTick{0};

private:
    // Exact-table verdict for p: 0, 1, 2 (with an upper bound) or 254.
    uint8_t ExactVerdict(uint16_t plies, uint16_t upper, const TChessboard& position);
    // The sub-register of a key; the caller holds the register lock.
    TTemporaryChessboardRegister<1>* SubRegisterLocked(int64_t key) const;
    void InsertExact(uint16_t plies, const TChessboard& position, bool bMate, bool bAlwaysRepair);
    void InsertIntoSubRegister(uint16_t plies, const TChessboard& position, uint32_t set, uint32_t state,
                               bool bMate);
    // Empties one sub-register (kept in the map); answers its entries.
    uint32_t EmptySubRegister(TTemporaryChessboardRegister<1>& sub, size_t threshold, bool bRepaint,
                              bool bFreeArray);

    TSubRegisterMap m_subRegisters;
    boost::container::flat_map<int64_t, int32_t> m_protectionCounts;
    std::recursive_mutex m_csLog;
    std::recursive_mutex m_csSubRegisters;
    std::atomic<uint32_t> m_nSubBucketCount{0};
    std::atomic<int64_t> m_nTotalHeldBytes{0};
};
