// The per-problem temporary register (transposition store of the search).
#pragma once

#include <cstdint>

class TChessProblem;

// Bucket count of a problem's temporary register: small tables for short
// problems, the largest only when the memory budget allows it.
inline uint32_t TemporaryRegisterBucketCount(uint16_t plies, uint64_t budgetMiB) {
    if (plies < 15) return 0x4000;
    if (plies < 23 || budgetMiB <= 8192) return 0x80000;
    return 0x400000;
}

// Empty form of the temporary register: lookups find nothing, stores are dropped.
class TAggregatedTemporaryChessboardRegister {
public:
    TAggregatedTemporaryChessboardRegister() = default;
    TAggregatedTemporaryChessboardRegister(const TAggregatedTemporaryChessboardRegister&) = delete;
    TAggregatedTemporaryChessboardRegister& operator=(const TAggregatedTemporaryChessboardRegister&) = delete;

    // Sets the bucket count of every table (and of sub-registers made later).
    void Resize(uint32_t bucketCount, bool /*bKeepEntries*/) { m_nBucketCount = bucketCount; }
    uint32_t GetBucketCount() const { return m_nBucketCount; }

    TChessProblem* m_pProblem = nullptr; // the owning problem; null for private registers

private:
    uint32_t m_nBucketCount = 0;
};
