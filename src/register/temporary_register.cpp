/*
 * Keeps search results for chess positions in hash tables: for each 64-byte board key, the plies
 * within which a mate is recorded and the plies within which none is. A bucket is empty, a small
 * block in arrival order, or a vector sorted by key, and blocks and vectors are recycled through
 * two pools. TTemporaryChessboardRegister puts a table lock and an entry counter round one table.
 * The aggregated register adds a map of sub-registers, one per heuristic key, for doubtful
 * results. Locks are taken in the order register lock, table lock, bucket lock. A store that runs
 * out of memory is dropped and a clean-up is started instead.
 */
#include "register/temporary_register.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "register/register_memory.h"
#include "search/search_context.h"
#include "platform/ticks.h"

namespace {

// Passed as a clear threshold it means "free no vector storage": no capacity reaches it, so
// released vectors go to the pool with their memory.
constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

// ---- Pools ----

class TByteSpinLock {
public:
    // Spins until the exchange gives back 0, which means nobody held the lock. The acquire here
    // pairs with the release in unlock, so the next holder sees the pool's list as the last one
    // left it. The lower-case names let std::lock_guard use the class.
    void lock() {
        while (m_nFlag.exchange(1, std::memory_order_acquire)) RegisterSpinPause();
    }
    void unlock() { m_nFlag.store(0, std::memory_order_release); }

private:
    std::atomic<uint8_t> m_nFlag{0};
};

// A stack of spare heap objects. The pool owns what lies in it, and Pop hands that ownership to
// the caller. The item returned last is given out first.
template <typename T>
struct TPool {
    TByteSpinLock m_lock;
    std::vector<T*> m_items;
    // Set when the pool is destroyed at exit: registers freed later free
    // their blocks themselves.
    bool m_bClosed = false;

    ~TPool() {
        std::lock_guard<TByteSpinLock> hold(m_lock);
        for (T* item : m_items) delete item;
        m_items.clear();
        m_bClosed = true;
    }

    // Null means the pool is empty or closed; TakeBlock and TakeVector then allocate a new object.
    T* Pop() {
        std::lock_guard<TByteSpinLock> hold(m_lock);
        if (m_bClosed || m_items.empty()) return nullptr;
        T* item = m_items.back();
        m_items.pop_back();
        return item;
    }
    // False when the pool is full (the caller frees the item).
    bool Push(T* item, size_t limit) {
        std::lock_guard<TByteSpinLock> hold(m_lock);
        if (m_bClosed || m_items.size() >= limit) return false;
        // Growing the pointer array can itself run out of memory. That is answered like a full
        // pool, so the caller deletes the item and releasing storage does not throw.
        try {
            m_items.push_back(item);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Swaps the list out under the lock and leaves the deleting to the caller, so the spin lock is
    // not held during thousands of frees. The reserved pointer array leaves with the list, so
    // later pushes have to grow a new one.
    std::vector<T*> TakeAll() {
        std::lock_guard<TByteSpinLock> hold(m_lock);
        std::vector<T*> all;
        all.swap(m_items);
        return all;
    }
};

// The two block pools of the temporary register (TRegisterBlockPools), with
// one cap for both.
TPool<TRegisterInlineBlock> g_blockPool;
TPool<TRegisterSortedVector> g_vectorPool;
// Each pool compares this cap with its own size, so this many blocks and as many vectors can lie
// waiting at the same time.
std::atomic<size_t> g_nPoolLimit{524288};
std::atomic<TRegisterRepaintHook> g_pfnRepaint{nullptr};
std::atomic<TRegisterMessageHook> g_pfnMessage{nullptr};

// The block comes back zeroed whether it is new or reused, so its count starts at 0 and nothing of
// a former bucket shows through. When the allocation throws, no bucket has been touched yet.
TRegisterInlineBlock* TakeBlock() {
    TRegisterInlineBlock* block = g_blockPool.Pop();
    if (!block) block = new TRegisterInlineBlock;
    std::memset(static_cast<void*>(block), 0, sizeof(TRegisterInlineBlock));
    return block;
}

void ReturnBlock(TRegisterInlineBlock* block) {
    block->m_nCount = 0;
    if (!g_blockPool.Push(block, g_nPoolLimit.load(std::memory_order_relaxed))) delete block;
}

// A reused vector is empty but may still have capacity from its former bucket; callers look at
// capacity() before they reserve.
TRegisterSortedVector* TakeVector() {
    TRegisterSortedVector* v = g_vectorPool.Pop();
    if (!v) v = new TRegisterSortedVector;
    v->clear();
    return v;
}

// A vector whose capacity reaches the threshold gives its heap storage back before it is pooled; a
// smaller one keeps it for the next bucket. With a threshold of 64, a capacity of 96 is freed and
// one of 40 is kept.
void ReturnVector(TRegisterSortedVector* v, size_t threshold) {
    v->clear();
    if (v->capacity() > 0 && v->capacity() >= threshold) TRegisterSortedVector().swap(*v);
    if (!g_vectorPool.Push(v, g_nPoolLimit.load(std::memory_order_relaxed))) delete v;
}

// Heap bytes of one bucket's storage.
constexpr int64_t kBlockBytes = int64_t(sizeof(TRegisterInlineBlock));
// Counts capacity and not size, since spare room takes memory as well. Any change of capacity must
// therefore be followed by a matching change of the held bytes.
int64_t VectorBytes(const TRegisterSortedVector& v) {
    return int64_t(sizeof(TRegisterSortedVector) + v.capacity() * sizeof(TRegisterEntry));
}

// Releases one bucket to the pools; answers the entries it held and adds
// the bytes it held to `bytes`.
uint64_t ReleaseBucket(TRegisterBucket& bucket, size_t threshold, int64_t& bytes) {
    // Takes no lock itself: RemoveMatching calls it under the bucket's lock, and the register
    // methods that empty a whole table hold the table lock exclusively.
    if (bucket.IsEmpty()) return 0;
    uint64_t n;
    if (bucket.IsVector()) {
        auto* v = static_cast<TRegisterSortedVector*>(bucket.Pointer());
        n = v->size();
        // Measured before the vector is returned, because ReturnVector may drop its storage or
        // delete it.
        bytes += VectorBytes(*v);
        ReturnVector(v, threshold);
    } else {
        auto* block = static_cast<TRegisterInlineBlock*>(bucket.Pointer());
        n = block->m_nCount;
        bytes += kBlockBytes;
        ReturnBlock(block);
    }
    bucket.Set(nullptr, false);
    return n;
}

bool EntryKeyLess(const TRegisterEntry& e, const uint8_t* key) { return IsChessboardKeyLess(e.m_aSquares, key); }

// The key filter's word and its two bits; the bucket hash is a plain sum
// whose bits are too alike to place filter bits, so the key is mixed anew.
struct TKeyFilterSlot {
    uint32_t m_nWord;
    uint64_t m_nBits;
};
// Mixes the 64 key bytes eight at a time and takes the word index and both bit positions from
// different parts of the result. The mask keeps the index below `words`, which must not be 0, and
// it reaches all words only when the count is a power of two. The two positions may coincide,
// which leaves one bit and a slightly weaker test.
TKeyFilterSlot KeyFilterSlot(const uint8_t* key, uint32_t words) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 8; ++i) {
        uint64_t w;
        std::memcpy(&w, key + 8 * i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    return {uint32_t(h >> 20) & (words - 1), (uint64_t(1) << (h & 63)) | (uint64_t(1) << ((h >> 6) & 63))};
}

// std::lower_bound over a bucket's sorted entries, without branches and
// with the possible probes of the next two steps fetched ahead: the buckets
// of a long solve hold dozens to hundreds of entries, and the search waited
// on one cache miss after the other.
TRegisterEntry* LowerBound(TRegisterSortedVector& v, const uint8_t* key) {
    // The answer always lies between base and base + n. For keys 10, 20, 30, 40, 50 and a search
    // for 35: n = 5 compares 30 and moves base to it, n = 3 and n = 2 compare 40 and stay, and the
    // last test steps from 30 to 40. When all keys are smaller, the result is one past the last
    // entry.
    TRegisterEntry* base = v.data();
    size_t n = v.size();
    if (n == 0) return base;
    while (n > 1) {
        const size_t half = n / 2;
        // `next` is the half of the following step and `after` that of the step behind it.
        // Whichever way the comparisons go, the next probe is one of two addresses and the one
        // after it one of four, and all six are requested here.
        const size_t next = (n - half) / 2, after = (n - half - next) / 2;
        for (const size_t first : {size_t(0), half})
            for (const size_t second : {size_t(0), next})
                __builtin_prefetch(base + first + second + after);
        __builtin_prefetch(base + next);
        __builtin_prefetch(base + half + next);
        base = EntryKeyLess(base[half], key) ? base + half : base;
        n -= half;
    }
    return base + (EntryKeyLess(*base, key) ? 1 : 0);
}

// The pointer is good only while the bucket's lock is held, since an insert can move a vector's
// entries. A vector is searched by key order; the entries of a block are unsorted and are compared
// one by one for equality.
TRegisterEntry* FindInBucket(const TRegisterBucket& bucket, const uint8_t* key) {
    if (bucket.IsEmpty()) return nullptr;
    if (bucket.IsVector()) {
        auto* v = static_cast<TRegisterSortedVector*>(bucket.Pointer());
        TRegisterEntry* it = LowerBound(*v, key);
        // The entry found is not less than the key; if the key is not less than the entry either,
        // the two are equal.
        if (it != v->data() + v->size() && !IsChessboardKeyLess(key, it->m_aSquares)) return it;
        return nullptr;
    }
    auto* block = static_cast<TRegisterInlineBlock*>(bucket.Pointer());
    for (uint64_t i = 0; i < block->m_nCount; ++i)
        if (std::memcmp(block->m_aEntries[i].m_aSquares, key, 64) == 0) return &block->m_aEntries[i];
    return nullptr;
}

// The entry goes before the first one not less than it, which keeps the order LowerBound depends
// on. It does not look for duplicates: StoreInBucket searches first, and Rehash copies keys that
// are already distinct.
void InsertSorted(TRegisterSortedVector& v, const TRegisterEntry& entry) {
    v.insert(v.begin() + (LowerBound(v, entry.m_aSquares) - v.data()), entry);
}

// Adds a new entry; answers the change of the bucket's heap bytes. Throws
// std::bad_alloc with the bucket unchanged.
int64_t AddToBucket(TRegisterBucket& bucket, const TRegisterEntry& entry) {
    if (bucket.IsEmpty()) {
        TRegisterInlineBlock* block = TakeBlock();
        block->m_aEntries[0] = entry;
        block->m_nCount = 1;
        bucket.Set(block, false);
        return kBlockBytes;
    }
    if (bucket.IsVector()) {
        auto& v = *static_cast<TRegisterSortedVector*>(bucket.Pointer());
        // The insert may or may not reallocate, so the change is taken from the capacity before
        // and after; it is 0 while spare room lasts.
        const int64_t before = VectorBytes(v);
        InsertSorted(v, entry);
        return VectorBytes(v) - before;
    }
    auto* block = static_cast<TRegisterInlineBlock*>(bucket.Pointer());
    if (block->m_nCount < TRegisterInlineBlock::kCapacity) {
        block->m_aEntries[block->m_nCount++] = entry;
        return 0;
    }
    // A ninth position: the bucket becomes a sorted vector (tried twice).
    for (int attempt = 0;; ++attempt) {
        TRegisterSortedVector* v = nullptr;
        try {
            v = TakeVector();
            // Room for the nine entries and three more, so that the next few inserts do not
            // reallocate at once. A pooled vector that is already large enough keeps its storage.
            if (v->capacity() < 12) v->reserve(12);
            for (const TRegisterEntry& e : block->m_aEntries) InsertSorted(*v, e);
            InsertSorted(*v, entry);
        } catch (const std::bad_alloc&) {
            // v is still null when TakeVector itself threw, and deleting null does nothing. The
            // block has not been changed, so after a second failure the bucket still holds its old
            // entries.
            delete v;
            if (attempt == 0) continue;
            throw;
        }
        // The bucket points to the vector before the block goes to the pool, where another thread
        // may take it at once.
        bucket.Set(v, true);
        ReturnBlock(block);
        return VectorBytes(*v) - kBlockBytes;
    }
}

// A count of 0 means nothing is recorded and meets either bound, so an entry with one count is
// judged by that count alone. With a = 5 and b = 3, mate 5 with no-mate 3 matches, while no-mate 4
// does not.
inline bool Matches(const TRegisterEntry& e, uint16_t a, uint16_t b) { return e.MovesMate <= a && e.MovesNoMate <= b; }

// Subtracts without wrapping below 0.
void SaturatingSubtract(std::atomic<uint32_t>& counter, uint64_t amount) {
    // Taking 8 from 5 leaves 0 and not a huge unsigned number, which the room checks would read as
    // a full register. A failed exchange reloads `old`, so the next round works with the current
    // value.
    uint32_t old = counter.load();
    for (;;) {
        const uint32_t next = amount >= old ? 0 : uint32_t(old - amount);
        if (counter.compare_exchange_weak(old, next)) return;
    }
}

// Clear threshold over the capacities of the vectors to be freed: with more
// than 1024 vectors, the capacity at which the largest ones reach a quarter
// of the total capacity; otherwise storage is always kept.
size_t ClearThreshold(const std::map<size_t, uint64_t>& histogram) {
    // The histogram maps a capacity to the number of vectors having it. With 1900 vectors of
    // capacity 12 and 100 of capacity 100 the total is 32800; the largest alone give 10000, and
    // four times that exceeds the total, so the answer is 100. Those 100 vectors lose their
    // storage and the others keep theirs.
    uint64_t total = 0, vectors = 0;
    for (const auto& [capacity, count] : histogram) {
        total += capacity * count;
        vectors += count;
    }
    if (vectors <= 1024 || histogram.empty()) return kUnbounded;
    uint64_t sum = 0;
    for (auto it = histogram.rbegin(); it != histogram.rend(); ++it) {
        sum += it->first * it->second;
        if (sum * 4 >= total) return it->first;
    }
    return histogram.begin()->first;
}

// Repaints during a long clear at most every 600 ms.
class TRepaintPacer {
public:
    // Due() answers false while no repaint hook is set, and a true answer starts the next 600 ms.
    // EmptyTable reports interim counts only when it is due, so without a hook its counters change
    // only at the end.
    explicit TRepaintPacer(bool bEnabled) : m_bEnabled(bEnabled) {}
    bool Due() {
        if (!m_bEnabled || !g_pfnRepaint.load()) return false;
        const uint64_t now = TickCount64();
        if (now - m_nLast < 600) return false;
        m_nLast = now;
        return true;
    }
    void Repaint() {
        if (TRegisterRepaintHook hook = g_pfnRepaint.load()) hook();
    }

private:
    bool m_bEnabled;
    uint64_t m_nLast = 0;
};

} // namespace

void SetRegisterPoolLimit(size_t maxCount) {
    // A lower limit only refuses further returns; what is already pooled stays until it is taken
    // or drained.
    g_nPoolLimit.store(maxCount);
    // The pointer arrays are reserved up front, as the pools fill during the
    // search; where memory cannot give that much they grow as they fill (an
    // uncaught bad_alloc here would end the program at start-up).
    {
        std::lock_guard<TByteSpinLock> hold(g_blockPool.m_lock);
        try {
            g_blockPool.m_items.reserve(maxCount);
        } catch (const std::bad_alloc&) {
        }
    }
    std::lock_guard<TByteSpinLock> hold(g_vectorPool.m_lock);
    try {
        g_vectorPool.m_items.reserve(maxCount);
    } catch (const std::bad_alloc&) {
    }
}
// Gives the spare blocks and vectors back to the heap. Storage held by buckets is not affected.
void DrainRegisterPools() {
    for (auto* block : g_blockPool.TakeAll()) delete block;
    for (auto* v : g_vectorPool.TakeAll()) delete v;
}
void SetRegisterRepaintHook(TRegisterRepaintHook hook) { g_pfnRepaint.store(hook); }
void SetRegisterMessageHook(TRegisterMessageHook hook) { g_pfnMessage.store(hook); }

// ---- TRegisterCombinedMap ----

uint32_t TRegisterCombinedMap::KeyFilterWords(uint32_t bucketCount) {
    // 64 words for each bucket up to 16384 buckets, which makes at most 1048576 words or 8 MiB.
    // For larger tables the answer 0 means that no filter is built.
    return bucketCount <= (uint32_t(1) << 14) ? bucketCount * 64 : 0;
}

// False proves that the key is not stored; true only says that it may be, as other keys can have
// set the same bits. Until the filter is ready every key passes, because a half-filled filter
// would deny stored keys. The acquire pairs with the release at the end of BuildKeyFilter.
bool TRegisterCombinedMap::MayHoldKey(const uint8_t* key) const {
    if (!m_bKeyFilterReady.load(std::memory_order_acquire)) return true;
    const std::atomic<uint64_t>* words = m_pKeyFilter.load(std::memory_order_relaxed);
    const TKeyFilterSlot slot = KeyFilterSlot(key, KeyFilterWords(m_nBucketCount));
    return (words[slot.m_nWord].load(std::memory_order_relaxed) & slot.m_nBits) == slot.m_nBits;
}

void TRegisterCombinedMap::BuildKeyFilter() {
    const uint32_t n = KeyFilterWords(m_nBucketCount);
    if (n == 0 || m_pKeyFilter.load(std::memory_order_acquire) || !HasBuckets()) return;
    // A failed allocation is no error: lookups go on without the filter, and a later store of a
    // new key tries again.
    auto* words = new (std::nothrow) std::atomic<uint64_t>[n];
    if (!words) return;
    for (uint32_t i = 0; i < n; ++i) words[i].store(0, std::memory_order_relaxed);
    std::atomic<uint64_t>* none = nullptr;
    // Several threads can pass the start size together. The exchange lets one of them publish its
    // array, and the others delete theirs.
    if (!m_pKeyFilter.compare_exchange_strong(none, words, std::memory_order_acq_rel)) {
        delete[] words;
        return;
    }
    // From here on every store sets its own bits (it reads the pointer under
    // its bucket lock); the walk takes each bucket lock after the pointer went
    // out, so it sees every key stored before.
    ForEachBucketLocked([&](const TRegisterEntry* entries, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const TKeyFilterSlot slot = KeyFilterSlot(entries[i].m_aSquares, n);
            words[slot.m_nWord].fetch_or(slot.m_nBits, std::memory_order_relaxed);
        }
        return true;
    });
    m_bKeyFilterReady.store(true, std::memory_order_release);
}

// Frees the array that lookups and stores read without a lock of their own, so none may be
// running. The register methods reach it through ReleaseAll under the exclusive table lock.
void TRegisterCombinedMap::DropKeyFilter() {
    m_bKeyFilterReady.store(false, std::memory_order_relaxed);
    delete[] m_pKeyFilter.exchange(nullptr, std::memory_order_relaxed);
}

void TRegisterCombinedMap::SwapWith(TRegisterCombinedMap& other) {
    std::swap(m_pBuckets, other.m_pBuckets);
    std::swap(m_nBucketCount, other.m_nBucketCount);
    // The filters go with their keys.
    std::atomic<uint64_t>* filter = m_pKeyFilter.load();
    m_pKeyFilter.store(other.m_pKeyFilter.load());
    other.m_pKeyFilter.store(filter);
    const bool ready = m_bKeyFilterReady.load();
    m_bKeyFilterReady.store(other.m_bKeyFilterReady.load());
    other.m_bKeyFilterReady.store(ready);
    // The byte counts change places as differences, because each map keeps its own sink: with 100
    // bytes here and 40 there, this map is adjusted by -60 and the other by +60.
    const int64_t mine = m_nHeldBytes.load(), theirs = other.m_nHeldBytes.load();
    AddHeldBytes(theirs - mine);
    other.AddHeldBytes(mine - theirs);
    const uint32_t cursor = m_nCleanupCursor.load();
    m_nCleanupCursor.store(other.m_nCleanupCursor.load());
    other.m_nCleanupCursor.store(cursor);
}

// Moves the bytes the map already holds from the old total to the new one, so that a shared total
// counts a map once however often it changes hands. Null detaches the map. No entries may be
// stored meanwhile, since the held count is read once and then used for both totals.
void TRegisterCombinedMap::SetByteSink(std::atomic<int64_t>* sink) {
    if (sink == m_pByteSink) return;
    const int64_t held = m_nHeldBytes.load();
    if (m_pByteSink) m_pByteSink->fetch_sub(held);
    if (sink) sink->fetch_add(held);
    m_pByteSink = sink;
}

bool TRegisterCombinedMap::Find(const uint8_t* key, uint32_t hash, uint16_t& movesMate,
                                uint16_t& movesNoMate) const {
    // The filter is asked before the bucket lock is taken, so most searches for absent keys need
    // no lock where a filter exists. On a miss both outputs keep their old values.
    if (!HasBuckets() || !MayHoldKey(key)) return false;
    TBucketLockGuard lock(m_pBuckets, m_nBucketCount, hash);
    const TRegisterEntry* e = FindInBucket(lock.Bucket(), key);
    if (!e) return false;
    movesMate = e->MovesMate;
    movesNoMate = e->MovesNoMate;
    return true;
}

// True means that a new key was added, and callers raise their entry counts by it. False covers an
// updated key and a table without buckets. Lack of memory is reported by std::bad_alloc instead.
bool TRegisterCombinedMap::Store(const uint8_t* key, uint32_t hash, uint16_t plies, bool bMate,
                                 TRegisterStoreRule rule, TRegisterEntry* outContradiction) {
    if (!HasBuckets()) return false;
    const bool added = StoreInBucket(key, hash, plies, bMate, rule, outContradiction);
    // Built only after StoreInBucket has let its bucket go: the build locks every bucket in turn
    // and would otherwise wait for this thread's own lock.
    if (added && !m_pKeyFilter.load(std::memory_order_relaxed) &&
        m_nHeldBytes.load(std::memory_order_relaxed) >= int64_t(m_nBucketCount) * kKeyFilterStartBytesPerBucket)
        BuildKeyFilter();
    return added;
}

bool TRegisterCombinedMap::StoreInBucket(const uint8_t* key, uint32_t hash, uint16_t plies, bool bMate,
                                         TRegisterStoreRule rule, TRegisterEntry* outContradiction) {
    // The search and the insert share one hold of the bucket lock, so two threads storing the same
    // position cannot both add it.
    TBucketLockGuard lock(m_pBuckets, m_nBucketCount, hash);
    TRegisterBucket& bucket = lock.Bucket();
    if (TRegisterEntry* e = FindInBucket(bucket, key)) {
        // Under this rule both counts only grow and are not compared with each other, so a
        // contradiction is neither repaired nor reported.
        if (rule == TRegisterStoreRule::Largest) {
            uint16_t& v = bMate ? e->MovesMate : e->MovesNoMate;
            if (v < plies) v = plies;
            return false;
        }
        // The sharpest results are kept: the smallest mate and the largest no-mate. A mate in 7
        // plies after one in 5 changes nothing, while no-mate 5 replaces no-mate 3.
        if (bMate) {
            if (e->MovesMate == 0 || e->MovesMate > plies) e->MovesMate = plies;
        } else if (e->MovesNoMate < plies) {
            e->MovesNoMate = plies;
        }
        // An entry contradicts itself when it denies a mate at or beyond the plies of its recorded
        // mate. Repair believes the mate: mate 5 with no-mate 7 becomes no-mate 3, and with mate 1
        // the no-mate count becomes 0. Otherwise the entry stays as it is and is copied out for
        // the caller.
        if (e->MovesMate != 0 && e->MovesNoMate >= e->MovesMate) {
            if (rule == TRegisterStoreRule::RepairContradiction)
                e->MovesNoMate = e->MovesMate == 1 ? 0 : uint16_t(e->MovesMate - 2);
            else if (outContradiction)
                *outContradiction = *e;
        }
        return false;
    }
    TRegisterEntry entry;
    std::memcpy(entry.m_aSquares, key, 64);
    entry.MovesMate = bMate ? plies : 0;
    entry.MovesNoMate = bMate ? 0 : plies;
    // The bits are set before the entry goes in, so no stored key lacks them. If adding the entry
    // then throws, they merely cost a needless search later.
    if (std::atomic<uint64_t>* words = m_pKeyFilter.load(std::memory_order_acquire)) {
        const TKeyFilterSlot slot = KeyFilterSlot(key, KeyFilterWords(m_nBucketCount));
        words[slot.m_nWord].fetch_or(slot.m_nBits, std::memory_order_relaxed);
    }
    AddHeldBytes(AddToBucket(bucket, entry));
    return true;
}

// Walks all buckets once, beginning at the clean-up cursor, and locks one at a time, so lookups
// elsewhere in the table go on. An entry goes when its mate count is at most a and its no-mate
// count at most b.
uint32_t TRegisterCombinedMap::RemoveMatching(uint16_t a, uint16_t b) {
    if (!HasBuckets()) return 0;
    uint32_t removed = 0;
    int64_t freed = 0;
    const uint32_t start = m_nCleanupCursor.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < m_nBucketCount; ++i) {
        TBucketLockGuard lock(m_pBuckets, m_nBucketCount, start + i);
        TRegisterBucket& bucket = lock.Bucket();
        if (bucket.IsEmpty()) continue;
        if (bucket.IsVector()) {
            auto* v = static_cast<TRegisterSortedVector*>(bucket.Pointer());
            // remove_if keeps the kept entries in key order.
            auto end = std::remove_if(v->begin(), v->end(), [&](const TRegisterEntry& e) { return Matches(e, a, b); });
            const size_t gone = size_t(v->end() - end);
            if (gone == 0) continue;
            removed += uint32_t(gone);
            v->erase(end, v->end());
            // Adds the bytes before the storage shrinks; the subtraction further down takes off
            // what is left, so `freed` grows by the difference. The erase itself does not change
            // the capacity.
            freed += VectorBytes(*v);
            // Storage of up to 32 entries is left alone. With a capacity of 100 and 40 entries
            // left, the copy reserves 60; with 60 left, 100 is not more than twice that and
            // nothing moves. An emptied vector stays in its bucket as a vector and does not turn
            // back into a block.
            if (v->empty() && v->capacity() > 32) {
                TRegisterSortedVector().swap(*v);
            } else if (v->capacity() > 32 && v->capacity() > 2 * v->size()) {
                // The storage shrinks with the bucket (to 1.5 times what is
                // kept), so that removal frees room; without memory the
                // bucket keeps its storage.
                try {
                    TRegisterSortedVector kept;
                    kept.reserve(std::max<size_t>(8, v->size() + v->size() / 2));
                    kept.assign(v->begin(), v->end());
                    v->swap(kept);
                } catch (const std::bad_alloc&) {
                }
            }
            freed -= VectorBytes(*v);
        } else {
            auto* block = static_cast<TRegisterInlineBlock*>(bucket.Pointer());
            uint64_t kept = 0;
            for (uint64_t k = 0; k < block->m_nCount; ++k) {
                if (Matches(block->m_aEntries[k], a, b)) continue;
                // Kept entries move down over removed ones, so the first m_nCount places stay in
                // use without gaps, as FindInBucket expects.
                if (kept != k) block->m_aEntries[kept] = block->m_aEntries[k];
                ++kept;
            }
            removed += uint32_t(block->m_nCount - kept);
            block->m_nCount = kept;
            // An empty block goes back to the pool, so that the room it held
            // is room again.
            if (kept == 0) ReleaseBucket(bucket, kUnbounded, freed);
        }
    }
    AddHeldBytes(-freed);
    return removed;
}

// Buckets are counted one after the other, each under its own lock; while other threads store, the
// sum need not match any single moment.
uint64_t TRegisterCombinedMap::CountEntries() const {
    uint64_t n = 0;
    ForEachBucketLocked([&](const TRegisterEntry*, size_t count) {
        n += count;
        return true;
    });
    return n;
}

// A table that already has buckets answers true and keeps its size, even when `count` differs;
// ResizeTable deals with that case. A count of 0 on an empty table, or lack of memory, answers
// false.
bool TRegisterCombinedMap::AllocateBuckets(uint32_t count) {
    if (m_pBuckets || count == 0) return m_pBuckets != nullptr;
    m_pBuckets = new (std::nothrow) TRegisterBucket[count]();
    if (!m_pBuckets) return false;
    m_nBucketCount = count;
    AddHeldBytes(int64_t(count) * int64_t(sizeof(TRegisterBucket)));
    m_nCleanupCursor.store(0);
    return true;
}

// Empties the buckets but keeps their array, and answers the number of entries released. Buckets
// are not locked, so the caller must have the table to itself. Every 1024 buckets the threshold is
// asked for anew and the freed bytes and progress are passed on; a table with fewer than 1024
// buckets reports no progress.
uint64_t TRegisterCombinedMap::ReleaseAll(size_t threshold, const std::function<void(uint64_t)>& progress,
                                          const std::function<size_t()>& thresholdNow) {
    DropKeyFilter();
    uint64_t released = 0;
    int64_t freed = 0;
    for (uint32_t i = 0; i < m_nBucketCount; ++i) {
        if (thresholdNow && (i & 1023) == 0) threshold = thresholdNow();
        released += ReleaseBucket(m_pBuckets[i], threshold, freed);
        if ((i & 1023) == 1023) {
            AddHeldBytes(-freed);
            freed = 0;
            if (progress) progress(released);
        }
    }
    AddHeldBytes(-freed);
    return released;
}

// The count covers only what was still stored, so after a ReleaseAll it is 0. The table can be
// allocated again afterwards, with a different size too.
uint64_t TRegisterCombinedMap::FreeBuckets(size_t threshold) {
    if (!m_pBuckets) return 0;
    const uint64_t released = ReleaseAll(threshold);
    delete[] m_pBuckets;
    AddHeldBytes(-int64_t(m_nBucketCount) * int64_t(sizeof(TRegisterBucket)));
    m_pBuckets = nullptr;
    m_nBucketCount = 0;
    m_nCleanupCursor.store(0);
    return released;
}

// Old and new storage exist side by side until the copy is complete, so a rehash needs memory for
// both at its peak.
bool TRegisterCombinedMap::Rehash(uint32_t count) {
    TRegisterCombinedMap fresh;
    if (!fresh.AllocateBuckets(count)) return false;
    // Entries are copied first; the old buckets are released only once all
    // of them have a place, so a failure leaves the table as it was.
    try {
        for (uint32_t i = 0; i < m_nBucketCount; ++i) {
            const TRegisterBucket& bucket = m_pBuckets[i];
            if (bucket.IsEmpty()) continue;
            const TRegisterEntry* entries;
            size_t n;
            if (bucket.IsVector()) {
                auto* v = static_cast<const TRegisterSortedVector*>(bucket.Pointer());
                entries = v->data();
                n = v->size();
            } else {
                auto* block = static_cast<const TRegisterInlineBlock*>(bucket.Pointer());
                entries = block->m_aEntries;
                n = size_t(block->m_nCount);
            }
            for (size_t k = 0; k < n; ++k) {
                const TRegisterEntry& e = entries[k];
                // No other thread knows `fresh`; the guard serves here to find the bucket that
                // belongs to the hash.
                TBucketLockGuard lock(fresh.m_pBuckets, fresh.m_nBucketCount, ComputeRegisterHash(e.m_aSquares));
                fresh.AddHeldBytes(AddToBucket(lock.Bucket(), e));
            }
        }
    } catch (const std::bad_alloc&) {
        return false; // `fresh` releases what it got
    }
    int64_t freed = 0;
    for (uint32_t i = 0; i < m_nBucketCount; ++i) ReleaseBucket(m_pBuckets[i], 64, freed);
    AddHeldBytes(-freed);
    // The new table comes without a key filter, and the old filter goes away with the old array. A
    // later store of a new key builds one for the new bucket count once the table holds enough
    // bytes.
    SwapWith(fresh);
    fresh.m_nCleanupCursor.store(0);
    m_nCleanupCursor.store(0);
    return true; // `fresh` now frees the old, empty array
}

// Adds to the histogram without clearing it, so Clear can gather several tables into one.
void TRegisterCombinedMap::AddVectorCapacities(std::map<size_t, uint64_t>& histogram) const {
    for (uint32_t i = 0; i < m_nBucketCount; ++i) {
        TBucketLockGuard lock(m_pBuckets, m_nBucketCount, i);
        const TRegisterBucket& bucket = lock.Bucket();
        if (!bucket.IsEmpty() && bucket.IsVector())
            ++histogram[static_cast<const TRegisterSortedVector*>(bucket.Pointer())->capacity()];
    }
}

// ---- TTemporaryChessboardRegister<N> ----

template <int N>
TTemporaryChessboardRegister<N>::TTemporaryChessboardRegister() {
    // No bucket array is made here; ResizeTable allocates it, or, in a sub-register that has an
    // owner, the first store.
    m_bNoFiles = 1;
    SetMemoryLimit();
}

template <int N>
TTemporaryChessboardRegister<N>::~TTemporaryChessboardRegister() {
    m_table.FreeBuckets(kUnbounded);
}

template <int N>
bool TTemporaryChessboardRegister<N>::KeepsShortEntries() const {
    // The flag is a plain byte of the base class that threads read while another may set it, hence
    // the atomic_ref. The cast is needed because the reference is made to a non-const byte.
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(m_bKeepShortEntries)).load() != 0;
}

template <int N>
void TTemporaryChessboardRegister<N>::SetKeepShortEntries(bool bKeep) {
    std::atomic_ref<uint8_t>(m_bKeepShortEntries).store(bKeep ? 1 : 0);
}

template <int N>
uint32_t TTemporaryChessboardRegister<N>::GetCapacity() const {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_nCapacity)).load();
}

template <int N>
bool TTemporaryChessboardRegister<N>::StoreWithRule(uint16_t plies, const TChessboard& position, bool bMate,
                                                    TRegisterStoreRule rule, TRegisterEntry* outContradiction,
                                                    bool* pAdded) {
    // Dropping a short entry counts as done, so the answer is true. False is kept for lack of
    // memory, on which callers start a clean-up.
    if (!KeepsShortEntries() && plies <= 3) return true;
    const uint32_t hash = position.ComputeRegisterHash();
    // A single insert holds the table lock shared: the bucket lock guards the
    // bucket, and the other threads' lookups go on meanwhile. Only a
    // sub-register emptied by a clean-up, which gave its array back, makes it
    // again under the exclusive hold.
    TSharedLockGuard shared(m_tableLock);
    TExclusiveLockGuard exclusive;
    try {
        if (N == 1 && m_pOwner && !m_table.HasBuckets()) {
            // The shared hold must be released before the exclusive one is taken, or the thread
            // would wait for itself. Another thread can create the array in between, so HasBuckets
            // is asked again. If the owner's bucket count is 0, no array is made and the result is
            // dropped with the answer true.
            shared.Release();
            m_tableLock.LockExclusive(exclusive);
            const uint32_t count = m_pOwner->GetBucketCount();
            if (!m_table.HasBuckets() && count != 0 && !m_table.AllocateBuckets(count)) return false;
        }
        if (m_table.Store(position.m_aSquares, hash, plies, bMate, rule, outContradiction)) {
            // Only a new key raises the count. pAdded is written in this case alone, so the caller
            // has to set it to false beforehand.
            m_nEntries.fetch_add(1);
            if (pAdded) *pAdded = true;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

template <int N>
void TTemporaryChessboardRegister<N>::LogThroughOwner(const char* message, int a, int b) {
    // A sub-register reaches the aggregate through m_pOwner. The aggregate has no owner and finds
    // itself by the cast; a register that is neither gets null, and nothing is logged.
    TAggregatedTemporaryChessboardRegister* owner =
        m_pOwner ? m_pOwner : dynamic_cast<TAggregatedTemporaryChessboardRegister*>(this);
    if (owner) owner->WriteRegisterLog(message, a, b);
}

template <int N>
void TTemporaryChessboardRegister<N>::Insert(uint16_t plies, const TChessboard& position, bool bThereIsMate) {
    // The exact table (N = 0) repairs contradictions, while a sub-register keeps the largest
    // counts. After a failed store room is made, but this result is not tried again.
    const TRegisterStoreRule rule = N == 0 ? TRegisterStoreRule::RepairContradiction : TRegisterStoreRule::Largest;
    if (StoreWithRule(plies, position, bThereIsMate, rule, nullptr)) return;
    TAggregatedTemporaryChessboardRegister* owner =
        m_pOwner ? m_pOwner : dynamic_cast<TAggregatedTemporaryChessboardRegister*>(this);
    if (!owner) return;
    owner->WriteRegisterLog("Exception caught in method TChessboardRegister::Insert", 0, 0);
    owner->EmptySomeDataWhenRegisterFull(false);
}

template <int N>
bool TTemporaryChessboardRegister<N>::FindExactEntry(const TChessboard& position, uint16_t& movesMate,
                                                     uint16_t& movesNoMate) {
    // The short-search memo keeps no answer the register helped to.
    if (position.m_pContext) ++position.m_pContext->m_nTemporaryRegisterReads;
    const uint32_t hash = position.ComputeRegisterHash();
    TSharedLockGuard hold(m_tableLock);
    return m_table.Find(position.m_aSquares, hash, movesMate, movesNoMate);
}

template <int N>
uint32_t TTemporaryChessboardRegister<N>::RemoveNMovers(uint16_t n) {
    LogThroughOwner("TTemporaryChessboardRegister::RemoveNMovers start.", n, 0);
    TSharedLockGuard hold(m_tableLock);
    // For n = 5 the exact table loses entries with mate and no-mate counts up to 5. A sub-register
    // loses those with mate up to 5 and no-mate up to 3, so its no-mate results for 5 plies
    // survive. Below n = 2 the second bound is 0.
    const uint16_t b = N == 0 ? n : (n < 2 ? 0 : uint16_t(n - 2));
    const uint32_t removed = m_table.RemoveMatching(n, b);
    SaturatingSubtract(m_nEntries, removed);
    // The aggregate keeps a total over its sub-registers beside each one's own count, so both have
    // to fall by the same number.
    if (N == 1 && m_pOwner) SaturatingSubtract(m_pOwner->DoubtfulElementsIn, removed);
    LogThroughOwner("TTemporaryChessboardRegister::RemoveNMovers complete.", n, 0);
    return removed;
}

// With an unchanged bucket count the entries stay if bKeep is set and are released otherwise. With
// a new count they are rehashed or dropped, and they are also dropped when the rehash lacks
// memory. A table without buckets only gets its array.
template <int N>
void TTemporaryChessboardRegister<N>::ResizeTable(uint32_t count, bool bKeep) {
    TExclusiveLockGuard hold(m_tableLock);
    if (!m_table.m_pBuckets) {
        m_table.AllocateBuckets(count);
        return;
    }
    uint64_t dropped = 0;
    if (m_table.m_nBucketCount != count) {
        if (bKeep && count != 0 && m_table.Rehash(count)) return;
        TRepaintPacer pacer(true);
        dropped = m_table.ReleaseAll(kUnbounded, [&pacer](uint64_t) {
            if (pacer.Due()) pacer.Repaint();
        });
        // The entries were counted by ReleaseAll just before, so this call only frees the array.
        // If the new one cannot be allocated, or count is 0, the table stays without buckets.
        m_table.FreeBuckets(kUnbounded);
        m_table.AllocateBuckets(count);
    } else if (!bKeep) {
        dropped = m_table.ReleaseAll(kUnbounded);
    }
    // Dropped entries leave the counts, so that the room check stays true.
    if (dropped) {
        SaturatingSubtract(m_nEntries, dropped);
        if (N == 1 && m_pOwner) SaturatingSubtract(m_pOwner->DoubtfulElementsIn, dropped);
    }
}

template <int N>
uint64_t TTemporaryChessboardRegister<N>::EmptyTable(bool bFreeArray, size_t threshold, bool bRepaint,
                                                     const std::function<void(uint64_t)>& onProgress) {
    TExclusiveLockGuard hold(m_tableLock);
    const uint64_t start = TickCount64();
    TRepaintPacer pacer(bRepaint);
    uint64_t reported = 0;
    // Lowers the counter during a long clear by what was released since the last report: with 6000
    // reported and 9000 released, 3000 go off now. What remains is passed to onProgress after the
    // walk, so its calls add up to the full number.
    auto progress = [&](uint64_t released) {
        if (!pacer.Due()) return;
        SaturatingSubtract(m_nEntries, released - reported);
        if (onProgress) onProgress(released - reported);
        reported = released;
        pacer.Repaint();
    };
    // Storage of the largest vectors is freed only early in the walk.
    auto thresholdNow = [&]() { return TickCount64() - start < 750 ? threshold : kUnbounded; };
    const uint64_t released = m_table.ReleaseAll(threshold, progress, thresholdNow);
    if (bFreeArray) m_table.FreeBuckets(kUnbounded);
    if (onProgress && released > reported) onProgress(released - reported);
    m_nEntries.store(0);
    return released;
}

template <int N>
void TTemporaryChessboardRegister<N>::ClearBaseContents() {
    this->ClearSolvedContents();
    SetKeepShortEntries(true);
}

// The member definitions stand in this source file, so the two kinds in use are instantiated here
// for the rest of the program; any other N would fail to link.
template class TTemporaryChessboardRegister<0>;
template class TTemporaryChessboardRegister<1>;

// ---- TAggregatedTemporaryChessboardRegister ----

TAggregatedTemporaryChessboardRegister::TAggregatedTemporaryChessboardRegister() {
    m_pOwner = nullptr;
    m_table.SetByteSink(&m_nTotalHeldBytes);
    // Set back by 100 ms, more than the 64 ms that must lie between two clean-ups, so that the
    // first one is not held off.
    m_nLastCleanupTick.store(TickCount64() - 100);
}

TAggregatedTemporaryChessboardRegister::~TAggregatedTemporaryChessboardRegister() {
    Clear(0, true);
    m_table.SetByteSink(nullptr); // the total goes before the base's table
}

uint32_t TAggregatedTemporaryChessboardRegister::GetElementCount() {
    return m_nEntries.load() + DoubtfulElementsIn.load() + ElementsIn.load();
}

// Measures the register in entries, by count or by held bytes, whichever gives more. Bucket arrays
// and spare vector room thus count against the capacity even when few positions are stored.
uint32_t TAggregatedTemporaryChessboardRegister::GetReckonedElementCount() {
    const uint32_t entries = GetElementCount();
    const uint64_t byBytes = GetHeldBytes() / kRegisterEntryBytes;
    return byBytes > entries ? uint32_t(std::min<uint64_t>(byBytes, UINT32_MAX)) : entries;
}

// The caller must hold m_registerLock, and the pointer is good only during that hold, since Clear
// deletes the sub-registers.
TTemporaryChessboardRegister<1>* TAggregatedTemporaryChessboardRegister::SubRegisterLocked(int64_t key) const {
    auto it = m_subRegisters.find(key);
    return it == m_subRegisters.end() ? nullptr : it->second.get();
}

// With no-mate 3 and mate 7 recorded, 3 plies answer no mate and 7 or 9 answer mate; 5 plies
// answer "mate beyond" if upper is at least 7, else unknown. No-mate is tested first, so it wins
// where a contradictory entry was kept.
uint8_t TAggregatedTemporaryChessboardRegister::ExactVerdict(uint16_t plies, uint16_t upper,
                                                             const TChessboard& position) {
    uint16_t mate = 0, noMate = 0;
    if (!FindExactEntry(position, mate, noMate)) return REG_UNKNOWN;
    if (noMate != 0 && plies <= noMate) return REG_NO_MATE;
    if (mate != 0 && plies >= mate) return REG_MATE;
    if (mate != 0 && mate > plies && mate <= upper) return REG_MATE_BEYOND;
    return REG_UNKNOWN;
}

uint8_t TAggregatedTemporaryChessboardRegister::LookupRange(uint16_t plies, uint16_t upperPlies,
                                                            const TChessboard& position, uint32_t set,
                                                            uint32_t state) {
    // The shared hold lasts to the end so that the sub-register cannot be deleted while it is
    // read. An exact verdict comes first. The sub-register is consulted only without one and
    // answers only for its no-mate count; its mate count is ignored here.
    TSharedLockGuard hold(m_registerLock);
    const uint8_t exact = ExactVerdict(plies, upperPlies, position);
    if (exact != REG_UNKNOWN) return exact;
    TTemporaryChessboardRegister<1>* sub = SubRegisterLocked(MakeHeuristicKey(set, state));
    if (!sub) return REG_UNKNOWN;
    uint16_t mate = 0, noMate = 0;
    if (sub->FindExactEntry(position, mate, noMate) && noMate != 0 && plies <= noMate) return REG_DOUBTFUL;
    return REG_UNKNOWN;
}

uint8_t TAggregatedTemporaryChessboardRegister::Lookup(uint16_t plies, const TChessboard& position, uint32_t set,
                                                       uint32_t state) {
    // An upper bound of 0 never answers "mate beyond".
    return LookupRange(plies, 0, position, set, state);
}

uint8_t TAggregatedTemporaryChessboardRegister::LookupDoubtful(uint16_t plies, uint16_t bound,
                                                               const TChessboard& position, uint32_t set,
                                                               uint32_t state) {
    TSharedLockGuard hold(m_registerLock);
    TTemporaryChessboardRegister<1>* sub = SubRegisterLocked(MakeHeuristicKey(set, state));
    // REG_DOUBTFUL here means that nothing is recorded for the position under this key. Once an
    // entry exists the answer is definite: with plies 7 and bound 5, mate 5 alone gives REG_MATE,
    // while mate 3 or no-mate 3 alone gives REG_NO_MATE through the last line.
    if (!sub) return REG_DOUBTFUL;
    uint16_t mate = 0, noMate = 0;
    if (!sub->FindExactEntry(position, mate, noMate)) return REG_DOUBTFUL;
    if (noMate != 0 && plies <= noMate) return REG_NO_MATE;
    if (mate != 0 && mate >= bound) return REG_MATE;
    return REG_NO_MATE;
}

int16_t TAggregatedTemporaryChessboardRegister::FindShortestKnownMate(uint16_t plies, const TChessboard& position,
                                                                      uint32_t set, uint32_t state) {
    const uint8_t r = Lookup(plies, position, set, state);
    // Any other verdict is handed on as a signed byte, so a code above 127 comes out negative; 254
    // becomes -2.
    if (r != REG_MATE) return static_cast<int8_t>(r);
    // The smallest count of the same parity at which the answer is still mate.
    uint16_t best = plies;
    while (best >= 3 && Lookup(uint16_t(best - 2), position, set, state) == REG_MATE) best -= 2;
    return static_cast<int16_t>(best);
}

void TAggregatedTemporaryChessboardRegister::InsertExact(uint16_t plies, const TChessboard& position, bool bMate,
                                                         bool bAlwaysRepair) {
    TChessProblem* problem = m_pProblem ? m_pProblem : position.m_pProblem;
    // Unless the caller insists, repair is left out for root kinds of 2 and above and in safe
    // mode, so that a contradiction stays in the table and can be reported.
    const bool repair = bAlwaysRepair || (position.m_nRootKind < 2 && !(problem && problem->m_bSafeMode.load()));
    TRegisterEntry contradiction;
    // A mate count of 0 marks "no contradiction"; StoreInBucket copies an entry out only when its
    // mate count is not 0.
    contradiction.MovesMate = 0;
    contradiction.MovesNoMate = 0;
    const TRegisterStoreRule rule =
        repair ? TRegisterStoreRule::RepairContradiction : TRegisterStoreRule::KeepContradiction;
    if (!StoreWithRule(plies, position, bMate, rule, &contradiction)) {
        WriteRegisterLog("Exception caught in method TChessboardRegister::Insert", 0, 0);
        EmptySomeDataWhenRegisterFull(false);
        return;
    }
    // Reporting depends on the coherency switch; without it a kept contradiction passes silently.
    // The text goes to the message hook or, when none is set, to stderr.
    if (contradiction.MovesMate != 0 && CheckTempRegCoherency.load()) {
        std::string text = ToFENString(position, true);
        text += "\n\nnMoves=" + std::to_string(plies) + ", bThereIsMate=" + (bMate ? "1" : "0") +
                "\nMovesMate=" + std::to_string(contradiction.MovesMate) +
                ", MovesNoMate=" + std::to_string(contradiction.MovesNoMate);
        if (TRegisterMessageHook hook = g_pfnMessage.load())
            hook("Error", text.c_str());
        else
            std::fprintf(stderr, "Error: %s\n", text.c_str());
    }
}

void TAggregatedTemporaryChessboardRegister::Insert(uint16_t plies, const TChessboard& position,
                                                    bool bThereIsMate) {
    InsertExact(plies, position, bThereIsMate, false);
}

void TAggregatedTemporaryChessboardRegister::InsertExactRepairing(uint16_t plies, const TChessboard& position,
                                                                  bool bThereIsMate) {
    InsertExact(plies, position, bThereIsMate, true);
}

void TAggregatedTemporaryChessboardRegister::InsertDoubtful(uint16_t plies, const TChessboard& position,
                                                            uint32_t set, uint32_t state) {
    InsertDoubtfulVerdict(plies, position, set, state, true);
}

void TAggregatedTemporaryChessboardRegister::InsertDoubtfulVerdict(uint16_t plies, const TChessboard& position,
                                                                   uint32_t set, uint32_t state, bool bNoMate) {
    const uint32_t capacity = GetCapacity();
    if (GetReckonedElementCount() >= capacity) {
        // With no capacity set the register counts as full from the start, and doubtful results
        // are discarded without a clean-up.
        if (capacity == 0) return;
        // A clean-up that freed nothing (one ran less than 64 ms before, and
        // a stream of stores keeps postponing it, or another thread's runs)
        // leaves the result unstored, as the room check does for exact
        // results: else the restricted passes of a long solve grew the
        // register past its limit without end.
        EmptySomeDataWhenRegisterFull(false);
        if (GetReckonedElementCount() >= GetCapacity()) return;
    }
    // StoreWithRule would drop this entry as well; leaving here spares the locks and keeps a
    // sub-register from being created for nothing.
    if (!KeepsShortEntries() && plies == 3 && bNoMate) return;
    InsertIntoSubRegister(plies, position, set, state, !bNoMate);
}

void TAggregatedTemporaryChessboardRegister::InsertIntoSubRegister(uint16_t plies, const TChessboard& position,
                                                                   uint32_t set, uint32_t state, bool bMate) {
    const int64_t key = MakeHeuristicKey(set, state);
    bool failed = false;
    // Lookups walk the map under a shared hold of the register lock: a new
    // sub-register enters it under the exclusive hold, and the insert runs
    // under a shared hold, so no clear can delete it meanwhile. The buckets
    // carry their own locks, so only the creation of a sub-register is
    // serialised: with every insert in the critical section, the threads of
    // a long problem's restricted passes queued there for whole cores' worth.
    auto storeInExisting = [&]() {
        TSharedLockGuard hold(m_registerLock);
        TTemporaryChessboardRegister<1>* sub = SubRegisterLocked(key);
        // False says only that the sub-register is missing. Lack of memory is noted in `failed`,
        // with the answer true, so that no second sub-register is attempted for it.
        if (!sub) return false;
        bool added = false;
        failed = !sub->StoreWithRule(plies, position, bMate, TRegisterStoreRule::Largest, nullptr, &added);
        if (added) DoubtfulElementsIn.fetch_add(1);
        return true;
    };
    if (!storeInExisting()) {
        std::lock_guard<std::recursive_mutex> cs(m_csSubRegisters);
        // Normally the first round creates the sub-register and the second stores into it. The
        // first look is repeated under the mutex because another thread may have created it
        // meanwhile. If a clear removes the new one between the rounds, the second round creates
        // it again and this result goes unstored.
        for (int round = 0; round < 2 && !failed; ++round) {
            if (storeInExisting()) break;
            // The new table is allocated and cleared before the exclusive
            // hold: every search thread's lookups would wait for it (some
            // milliseconds on a long problem's register).
            try {
                auto sub = std::make_unique<TTemporaryChessboardRegister<1>>();
                sub->m_pOwner = this;
                sub->m_table.SetByteSink(&m_nTotalHeldBytes);
                const uint32_t buckets = m_nSubBucketCount.load();
                sub->ResizeTable(buckets, true);
                TExclusiveLockGuard hold(m_registerLock);
                // The key can have appeared while the table was being allocated; the prepared one
                // is then discarded and the next round uses the one in the map.
                if (SubRegisterLocked(key)) continue;
                // A resize of the register meanwhile sizes the new table too.
                if (const uint32_t now = m_nSubBucketCount.load(); now != buckets) sub->ResizeTable(now, true);
                m_subRegisters.emplace(key, std::move(sub));
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
    }
    // By now the mutex and the register lock are released, so the clean-up starts without any lock
    // of this method.
    if (failed && GetCapacity() != 0) EmptySomeDataWhenRegisterFull(false);
}

uint32_t TAggregatedTemporaryChessboardRegister::EmptySubRegister(TTemporaryChessboardRegister<1>& sub,
                                                                  size_t threshold, bool bRepaint,
                                                                  bool bFreeArray) {
    // Read before EmptyTable sets it to 0. The aggregate's DoubtfulElementsIn is not touched here;
    // RemoveDoubtful subtracts the number itself.
    const uint32_t count = sub.m_nEntries.load();
    sub.EmptyTable(bFreeArray, threshold, bRepaint, {});
    sub.ClearBaseContents();
    return count;
}

uint32_t TAggregatedTemporaryChessboardRegister::RemoveDoubtful(uint32_t set, uint32_t state) {
    WriteRegisterLog("RemoveDoubtful start.", int(set), int(state));
    uint32_t removed = 0;
    {
        TExclusiveLockGuard hold(m_registerLock);
        const int64_t key = MakeHeuristicKey(set, state);
        // Each ProtectDoubtful call cancels one removal: after two of them, two calls only count
        // down and the third empties the sub-register. A key not seen before starts at 0 and is
        // not protected.
        int32_t& protection = m_protectionCounts[key];
        if (protection > 0) {
            --protection;
        } else if (TTemporaryChessboardRegister<1>* sub = SubRegisterLocked(key)) {
            // The total is lowered before the entries go. The sub-register itself stays in the map
            // without its array, and StoreWithRule allocates one again at the next insert.
            removed = sub->GetElementCount();
            SaturatingSubtract(DoubtfulElementsIn, removed);
            // The array goes too: with many heuristic keys the arrays alone
            // would fill the budget.
            EmptySubRegister(*sub, kUnbounded, true, true);
        }
        WriteRegisterLog("RemoveDoubtful complete.", int(set), int(state));
    }
    return removed;
}

void TAggregatedTemporaryChessboardRegister::ProtectDoubtful(uint32_t set, uint32_t state) {
    TExclusiveLockGuard hold(m_registerLock);
    ++m_protectionCounts[MakeHeuristicKey(set, state)];
}

// Part 0 clears everything, a positive part only the exact table and the base contents, a negative
// part only the sub-registers. The exact table's bucket array is freed with part 0 alone;
// otherwise it stays for further use. Protection counts are left as they are.
void TAggregatedTemporaryChessboardRegister::Clear(int8_t part, bool bNoRepaint) {
    TExclusiveLockGuard hold(m_registerLock);
    std::map<size_t, uint64_t> histogram;
    if (part >= 0) {
        TSharedLockGuard table(m_tableLock);
        m_table.AddVectorCapacities(histogram);
    }
    if (part <= 0) {
        for (auto& [key, sub] : m_subRegisters) {
            TSharedLockGuard table(sub->m_tableLock);
            sub->m_table.AddVectorCapacities(histogram);
        }
    }
    // One threshold is drawn from the vectors of all tables about to be cleared, so many small
    // sub-registers together can pass the 1024 vectors it requires.
    const size_t threshold = ClearThreshold(histogram);
    if (part >= 0) {
        EmptyTable(part == 0, threshold, !bNoRepaint, {});
        ClearBaseContents();
    }
    if (part <= 0) {
        for (auto& [key, sub] : m_subRegisters) {
            sub->EmptyTable(true, threshold, !bNoRepaint,
                            [this](uint64_t n) { SaturatingSubtract(DoubtfulElementsIn, n); });
        }
        // Deletes the sub-registers, so pointers obtained earlier from FindSubRegister or
        // SubRegisterSnapshot become invalid.
        m_subRegisters.clear();
        DoubtfulElementsIn.store(0);
    }
}

void TAggregatedTemporaryChessboardRegister::Resize(uint32_t bucketCount, bool bKeepEntries) {
    // Stored before the lock is taken: a sub-register under construction either sees the new count
    // when it enters the map, or entered earlier and is resized by the loop below.
    m_nSubBucketCount.store(bucketCount);
    // Held exclusively: the root proof's register refit runs inside a
    // search, beside the autosave's dump on the watcher thread; a bucket
    // array freed under a reader would crash it.
    TExclusiveLockGuard hold(m_registerLock);
    ResizeTable(bucketCount, bKeepEntries);
    for (auto& [key, sub] : m_subRegisters) sub->ResizeTable(bucketCount, bKeepEntries);
}

namespace {

// Both register locks in address order, so that two swaps never deadlock.
struct TPairHold {
    TExclusiveLockGuard m_first, m_second;
    TPairHold(TReadWriteSpinLock& a, TReadWriteSpinLock& b) {
        TReadWriteSpinLock* lo = &a < &b ? &a : &b;
        TReadWriteSpinLock* hi = &a < &b ? &b : &a;
        lo->LockExclusive(m_first);
        // When both arguments are the same lock it is taken once; a second exclusive request would
        // wait for the first for ever.
        if (hi != lo) hi->LockExclusive(m_second);
    }
};

// Three separate steps and not one atomic exchange, so the callers hold both registers' locks
// against other writers.
void SwapAtomic(std::atomic<uint32_t>& a, std::atomic<uint32_t>& b) { b.store(a.exchange(b.load())); }

} // namespace

void TAggregatedTemporaryChessboardRegister::SwapTables(TAggregatedTemporaryChessboardRegister& other) {
    if (&other == this) return;
    TPairHold registers(m_registerLock, other.m_registerLock);
    TPairHold tables(m_tableLock, other.m_tableLock);
    m_table.SwapWith(other.m_table);
    m_subRegisters.swap(other.m_subRegisters);
    // The map swap moved the sub-registers with their bytes, but their sinks still point to the
    // former aggregate's total; this carries each one's bytes over. The exact table needs no such
    // step, since SwapWith leaves the sinks in place.
    for (auto& [key, sub] : m_subRegisters) sub->m_table.SetByteSink(&m_nTotalHeldBytes);
    for (auto& [key, sub] : other.m_subRegisters) sub->m_table.SetByteSink(&other.m_nTotalHeldBytes);
    m_protectionCounts.swap(other.m_protectionCounts);
    SwapAtomic(m_nEntries, other.m_nEntries);
    SwapAtomic(DoubtfulElementsIn, other.DoubtfulElementsIn);
    // Stores and removals in a sub-register use m_pOwner for the bucket count and the doubtful
    // total, so it has to follow the new aggregate.
    for (auto& [key, sub] : m_subRegisters) sub->m_pOwner = this;
    for (auto& [key, sub] : other.m_subRegisters) sub->m_pOwner = &other;
}

void TAggregatedTemporaryChessboardRegister::Swap(TAggregatedTemporaryChessboardRegister& other) {
    if (&other == this) return;
    // Takes the register locks itself and therefore runs before they are taken here. Between the
    // two steps another thread can find the tables exchanged but the limits and file names not
    // yet.
    SwapTables(other);
    TPairHold registers(m_registerLock, other.m_registerLock);
    // The base members; the owning problem and the locks stay with each.
    m_solvedPositions.swap(other.m_solvedPositions);
    std::swap(m_aProblemSquares, other.m_aProblemSquares);
    std::swap(m_bPruneDominated, other.m_bPruneDominated);
    std::swap(m_bNoFiles, other.m_bNoFiles);
    const bool keep = KeepsShortEntries();
    SetKeepShortEntries(other.KeepsShortEntries());
    other.SetKeepShortEntries(keep);
    std::swap(m_problemId, other.m_problemId);
    std::swap(m_problemRecord, other.m_problemRecord);
    std::swap(m_cspdbFileName, other.m_cspdbFileName);
    std::swap(m_cpdbFileName, other.m_cpdbFileName);
    SwapAtomic(ElementsIn, other.ElementsIn);
    std::swap(m_nMemoryLimit, other.m_nMemoryLimit);
    std::swap(m_nUsableMemory, other.m_nUsableMemory);
    const uint32_t capacity = GetCapacity();
    // GetCapacity reads this field without the register lock, so the new values are written
    // atomically.
    std::atomic_ref<uint32_t>(m_nCapacity).store(other.GetCapacity());
    std::atomic_ref<uint32_t>(other.m_nCapacity).store(capacity);
    const uint64_t tick = m_nLastCleanupTick.load();
    m_nLastCleanupTick.store(other.m_nLastCleanupTick.load());
    other.m_nLastCleanupTick.store(tick);
    const uint32_t buckets = m_nSubBucketCount.load();
    m_nSubBucketCount.store(other.m_nSubBucketCount.load());
    other.m_nSubBucketCount.store(buckets);
}

// The shared hold ends on return, so the pointers last only as long as nothing clears the
// register. VisitSubRegister keeps the hold during the work.
std::vector<std::pair<int64_t, TTemporaryChessboardRegister<1>*>>
TAggregatedTemporaryChessboardRegister::SubRegisterSnapshot() {
    TSharedLockGuard hold(m_registerLock);
    std::vector<std::pair<int64_t, TTemporaryChessboardRegister<1>*>> list;
    list.reserve(m_subRegisters.size());
    for (auto& [key, sub] : m_subRegisters) list.emplace_back(key, sub.get());
    return list;
}

bool TAggregatedTemporaryChessboardRegister::VisitSubRegister(
    int64_t key, const std::function<void(TTemporaryChessboardRegister<1>&)>& visit) {
    TSharedLockGuard hold(m_registerLock);
    TTemporaryChessboardRegister<1>* sub = SubRegisterLocked(key);
    if (!sub) return false;
    // Runs under the shared register lock, which keeps the sub-register alive. The callback must
    // not call Clear, Resize, RemoveDoubtful or anything else that takes this lock exclusively, or
    // it would wait for itself.
    visit(*sub);
    return true;
}

// Null when the key has no sub-register. As with the snapshot, the pointer outlives the hold, so
// the caller must rule out a clear while using it.
TTemporaryChessboardRegister<1>* TAggregatedTemporaryChessboardRegister::FindSubRegister(uint32_t set,
                                                                                         uint32_t state) {
    TSharedLockGuard hold(m_registerLock);
    return SubRegisterLocked(MakeHeuristicKey(set, state));
}
