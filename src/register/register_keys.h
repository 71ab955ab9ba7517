// Register keys (the 64 squares of a position), their order and hash, and the
// locks every register operation uses: the reader/writer spin lock of
// registers and tables, and the one-byte lock inside each bucket slot.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "board/chessboard.h"

// ---- Keys ----

// The key: a copy of the position's 64 squares, read as eight little-endian
// 64-bit words (word i holds squares 8i..8i+7).
struct TChessboardRegisterItem {
    uint8_t m_aSquares[64];

    TChessboardRegisterItem() = default;
    explicit TChessboardRegisterItem(const uint8_t* squares) { std::memcpy(m_aSquares, squares, 64); }
    explicit TChessboardRegisterItem(const TChessboard& position) : TChessboardRegisterItem(position.m_aSquares) {}

    int64_t Word(int i) const {
        uint64_t w;
        std::memcpy(&w, m_aSquares + 8 * i, 8);
        return static_cast<int64_t>(w);
    }
    bool operator==(const TChessboardRegisterItem& other) const {
        return std::memcmp(m_aSquares, other.m_aSquares, 64) == 0;
    }
};
static_assert(sizeof(TChessboardRegisterItem) == 64);

// The first differing word decides, compared as signed 64-bit integers.
inline bool IsChessboardKeyLess(const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 64; i += 8) {
        uint64_t ua, ub;
        std::memcpy(&ua, a + i, 8);
        std::memcpy(&ub, b + i, 8);
        if (ua != ub) return static_cast<int64_t>(ua) < static_cast<int64_t>(ub);
    }
    return false;
}
inline bool IsChessboardKeyLess(const TChessboardRegisterItem& a, const TChessboardRegisterItem& b) {
    return IsChessboardKeyLess(a.m_aSquares, b.m_aSquares);
}

struct TChessboardKeyLess {
    bool operator()(const TChessboardRegisterItem& a, const TChessboardRegisterItem& b) const {
        return IsChessboardKeyLess(a, b);
    }
};

// The position hash over a square array: sum of code * (square + 1)^2,
// wrapping modulo 2^32.
uint32_t ComputeRegisterHash(const uint8_t* squares);

// Heuristic key: state word in the upper half, heuristic set in the lower.
inline int64_t MakeHeuristicKey(uint32_t set, uint32_t stateWord) {
    return static_cast<int64_t>((static_cast<uint64_t>(stateWord) << 32) | set);
}

// One-colour play: a black bishop (132) stands on the first empty square of
// the restriction's parity while the position is keyed, so that restricted
// and unrestricted searches of one placement get different keys. Does nothing
// unless exactly one of the two low bits of m_nMoveRestriction is set.
class TMoveRestrictionKeyMarker {
public:
    explicit TMoveRestrictionKeyMarker(TChessboard& position);
    ~TMoveRestrictionKeyMarker();
    TMoveRestrictionKeyMarker(const TMoveRestrictionKeyMarker&) = delete;
    TMoveRestrictionKeyMarker& operator=(const TMoveRestrictionKeyMarker&) = delete;
    uint8_t Square() const { return m_nSquare; } // 255 when no marker was placed

private:
    TChessboard& m_position;
    uint8_t m_nSquare = kNoSquare;
};

// ---- Locks ----

// A small per-thread id, never 0 (0 marks "no owner").
uint32_t CurrentRegisterThreadId();

class TReadWriteSpinLock;

// Guards: each holds one hold of a lock and releases it when it ends (also
// when an exception leaves the scope). A null lock pointer holds nothing.
class TSharedLockGuard {
public:
    TSharedLockGuard() = default;
    explicit TSharedLockGuard(TReadWriteSpinLock& lock);
    ~TSharedLockGuard() { Release(); }
    TSharedLockGuard(const TSharedLockGuard&) = delete;
    TSharedLockGuard& operator=(const TSharedLockGuard&) = delete;
    void Release();
    TReadWriteSpinLock* m_pLock = nullptr;
    std::atomic<int32_t>* m_pReaderSlot = nullptr; // the count this hold raised
};

class TExclusiveLockGuard {
public:
    TExclusiveLockGuard() = default;
    explicit TExclusiveLockGuard(TReadWriteSpinLock& lock);
    ~TExclusiveLockGuard() { Release(); }
    TExclusiveLockGuard(const TExclusiveLockGuard&) = delete;
    TExclusiveLockGuard& operator=(const TExclusiveLockGuard&) = delete;
    void Release();
    TReadWriteSpinLock* m_pLock = nullptr;
};

// Reader/writer spin lock. Writers are re-entrant, and a thread that holds
// the exclusive hold may also take shared holds on the same lock. Every
// register lookup takes shared holds, so the readers count on cache lines
// of their own, spread by thread: one shared counter made the solving
// threads queue for its line. A writer sums the lines. The lines are made
// at the first shared hold, so that a lock never read (the register of a
// problem that is only read from its file) stays small.
class TReadWriteSpinLock {
public:
    static constexpr uint32_t kReaderSlots = 32;
    struct alignas(64) TReaderSlot {
        std::atomic<int32_t> m_nCount{0};
    };

    std::atomic<int32_t> m_nWriter{0};
    std::atomic<uint32_t> m_nRecursion{0}; // changed by the owner only
    std::atomic<int32_t> m_nWaitingWriters{0};
    std::atomic<uint32_t> m_nOwnerThreadId{0};
    std::atomic<TReaderSlot*> m_pReaders{nullptr}; // also m_nReaders (their sum)

    TReadWriteSpinLock() = default;
    ~TReadWriteSpinLock() { delete[] m_pReaders.load(); }
    TReadWriteSpinLock(const TReadWriteSpinLock&) = delete;
    TReadWriteSpinLock& operator=(const TReadWriteSpinLock&) = delete;

    // The reader count of thread `me`.
    std::atomic<int32_t>& ReaderSlot(uint32_t me) {
        TReaderSlot* lines = m_pReaders.load();
        if (!lines) lines = MakeReaderSlots();
        return lines[me % kReaderSlots].m_nCount;
    }
    TReaderSlot* MakeReaderSlots();

    void LockShared(TSharedLockGuard& guard) {
        const uint32_t me = CurrentRegisterThreadId();
        std::atomic<int32_t>& slot = ReaderSlot(me);
        if (m_nWaitingWriters.load() + m_nWriter.load() == 0) {
            slot.fetch_add(1);
            if (m_nWriter.load() == 0 || m_nOwnerThreadId.load() == me) {
                guard.m_pLock = this;
                guard.m_pReaderSlot = &slot;
                return;
            }
            slot.fetch_sub(1);
        }
        WaitLockShared(guard);
    }
    void WaitLockShared(TSharedLockGuard& guard);
    void UnlockShared(TSharedLockGuard& guard) {
        if (guard.m_pLock) {
            guard.m_pReaderSlot->fetch_sub(1);
            guard.m_pLock = nullptr;
            guard.m_pReaderSlot = nullptr;
        }
    }
    void LockExclusive(TExclusiveLockGuard& guard);
    void UnlockExclusive(TExclusiveLockGuard& guard);

    // Shared holds now, over every thread.
    int32_t ReaderCount() const {
        const TReaderSlot* lines = m_pReaders.load();
        int32_t n = 0;
        for (uint32_t i = 0; lines && i < kReaderSlots; ++i) n += lines[i].m_nCount.load();
        return n;
    }
    bool IsFree() const { return m_nWriter.load() == 0 && ReaderCount() == 0; }
};

inline TSharedLockGuard::TSharedLockGuard(TReadWriteSpinLock& lock) { lock.LockShared(*this); }
inline void TSharedLockGuard::Release() {
    if (m_pLock) m_pLock->UnlockShared(*this);
}
inline TExclusiveLockGuard::TExclusiveLockGuard(TReadWriteSpinLock& lock) { lock.LockExclusive(*this); }
inline void TExclusiveLockGuard::Release() {
    if (m_pLock) m_pLock->UnlockExclusive(*this);
}

// A cheap pause inside spin loops.
inline void RegisterSpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// ---- Bucket slots ----

// One 64-bit bucket slot of a hash table: bits 0-47 a pointer (sign-extended
// from bit 47), bits 48-55 the bucket lock byte, bits 56-63 the kind (0 an
// inline block, 0xFF a sorted vector). Every access goes through the one
// atomic word, so the lock byte and the pointer never race.
struct TRegisterBucket {
    static constexpr uint64_t kPointerMask = (uint64_t(1) << 48) - 1;
    static constexpr uint64_t kLockBit = uint64_t(1) << 48;
    static constexpr uint64_t kLockMask = uint64_t(0xFF) << 48;
    static constexpr uint64_t kVectorKind = uint64_t(0xFF) << 56;

    std::atomic<uint64_t> m_nSlot{0};

    // Caller holds the bucket lock (or the table exclusively).
    void* Pointer() const {
        const uint64_t v = m_nSlot.load(std::memory_order_relaxed) & kPointerMask;
        // Sign extension from bit 47.
        return reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<int64_t>(v << 16) >> 16));
    }
    bool IsVector() const { return (m_nSlot.load(std::memory_order_relaxed) & kVectorKind) == kVectorKind; }
    bool IsEmpty() const { return (m_nSlot.load(std::memory_order_relaxed) & kPointerMask) == 0; }
    // Sets pointer and kind, leaving the lock byte as it is.
    void Set(void* pointer, bool bVector) {
        const uint64_t p = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)) & kPointerMask;
        const uint64_t lock = m_nSlot.load(std::memory_order_relaxed) & kLockMask;
        m_nSlot.store(p | lock | (bVector && pointer ? kVectorKind : 0), std::memory_order_relaxed);
    }
};
static_assert(sizeof(TRegisterBucket) == 8);

// Holds are a few hundred instructions long: spin, never sleep.
inline void AcquireRegisterBucketLock(TRegisterBucket& bucket) {
    for (;;) {
        if (!(bucket.m_nSlot.fetch_or(TRegisterBucket::kLockBit, std::memory_order_acquire) &
              TRegisterBucket::kLockBit))
            return;
        while (bucket.m_nSlot.load(std::memory_order_relaxed) & TRegisterBucket::kLockBit) RegisterSpinPause();
    }
}

// {bucket array, hash or index}: releases slot (index AND (count - 1)).
struct TRegisterBucketLockHandle {
    TRegisterBucket* m_pBuckets = nullptr;
    uint32_t m_nIndex = 0;
    uint32_t m_nBucketCount = 0;
};
inline void ReleaseRegisterBucketLock(const TRegisterBucketLockHandle& handle) {
    if (handle.m_pBuckets)
        handle.m_pBuckets[handle.m_nIndex & (handle.m_nBucketCount - 1)].m_nSlot.fetch_and(
            ~TRegisterBucket::kLockMask, std::memory_order_release);
}

// Scope guard of one bucket lock.
class TBucketLockGuard {
public:
    TBucketLockGuard(TRegisterBucket* buckets, uint32_t bucketCount, uint32_t hash)
        : m_handle{buckets, hash & (bucketCount - 1), bucketCount} {
        AcquireRegisterBucketLock(buckets[m_handle.m_nIndex]);
    }
    ~TBucketLockGuard() { ReleaseRegisterBucketLock(m_handle); }
    TBucketLockGuard(const TBucketLockGuard&) = delete;
    TBucketLockGuard& operator=(const TBucketLockGuard&) = delete;
    TRegisterBucket& Bucket() const { return m_handle.m_pBuckets[m_handle.m_nIndex]; }

private:
    TRegisterBucketLockHandle m_handle;
};
