// Joint index of a group of equal men: the rank of the set of their squares
// among all K-element subsets of the universe (64 squares for pieces, the 48
// squares of ranks 2 to 7 for pawns), in lexicographic order of the ascending
// square lists, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CMappingCombinationIndexIntoSetBase {
public:
    virtual ~CMappingCombinationIndexIntoSetBase() = default;
    virtual uint64_t GetCombinationCount() const = 0;
    // The K elements of a row, without the universe's offset.
    virtual const uint8_t* GetSetByIndex(uint64_t index) const = 0;
    // Rank of K ascending square numbers (offset included).
    virtual uint64_t GetIndexOfSet(const uint8_t* squares) const = 0;

    virtual uint8_t GetSetSize() const = 0;
    virtual uint8_t GetUniverseOffset() const = 0;
};

constexpr uint64_t Binomial(unsigned n, unsigned k) {
    if (k > n) return 0;
    uint64_t r = 1;
    for (unsigned i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

// Count table of the ranking: C(n, k, d), the k-element subsets of an
// n-element universe whose smallest element is among its first d elements.
template <unsigned N, unsigned K>
struct TCombinationCountTable {
    uint64_t m_aCounts[N + 1][K + 1][N + 1];
    uint64_t Get(unsigned n, unsigned k, unsigned d) const { return m_aCounts[n][k][d]; }
};

// The recursion behind GetIndexOfSet for K >= 3: universe of n squares from
// square c, k squares from squares[pos]. Squares must be ascending and inside
// the universe.
template <unsigned N, unsigned K>
uint64_t GetCombinationRank(const TCombinationCountTable<N, K>& table, const uint8_t* squares, unsigned n, unsigned k,
                            unsigned pos, unsigned c) {
    uint64_t rank = 0;
    while (k > 2) {
        const unsigned s = squares[pos++];
        const unsigned d = s - c;
        rank += table.Get(n, k, d);
        n -= d + 1;
        c = s + 1;
        --k;
    }
    const unsigned x = squares[pos] - c, y = squares[pos + 1] - c;
    return rank + uint64_t(x) * (2 * n - 1 - x) / 2 + y - x - 1;
}

template <unsigned N, unsigned K>
void FillCombinationCountTable(TCombinationCountTable<N, K>& table) {
    for (unsigned n = 0; n <= N; ++n)
        for (unsigned k = 0; k <= K; ++k) {
            uint64_t sum = 0;
            table.m_aCounts[n][k][0] = 0;
            for (unsigned d = 1; d <= N; ++d) {
                if (d <= n && k >= 1) sum += Binomial(n - d, k - 1);
                table.m_aCounts[n][k][d] = sum;
            }
        }
}

template <unsigned N, unsigned K, typename TElement, unsigned Offset>
class CMappingCombinationIndexIntoSet final : public CMappingCombinationIndexIntoSetBase {
    static_assert(K >= 2 && K <= 5 && N <= 64 && Offset + N <= 64);

public:
    static constexpr uint64_t kCombinations = Binomial(N, K);
    // Null when the tables could not be allocated.
    static std::unique_ptr<CMappingCombinationIndexIntoSet> Create() {
        std::unique_ptr<CMappingCombinationIndexIntoSet> p(new (std::nothrow) CMappingCombinationIndexIntoSet());
        if (!p) return nullptr;
        p->m_pTable.reset(new (std::nothrow) TCombinationCountTable<N, K>);
        p->m_pSets.reset(new (std::nothrow) TElement[kCombinations * K]);
        if (!p->m_pTable || !p->m_pSets) return nullptr;
        p->FillSetTable();
        FillCombinationCountTable(*p->m_pTable);
        return p;
    }

    uint64_t GetCombinationCount() const override { return kCombinations; }
    const uint8_t* GetSetByIndex(uint64_t index) const override { return &m_pSets[index * K]; }
    uint64_t GetIndexOfSet(const uint8_t* squares) const override {
        if constexpr (K == 2) {
            const unsigned x = squares[0] - Offset, y = squares[1] - Offset;
            return uint64_t(x) * (2 * N - 1 - x) / 2 + y - x - 1;
        } else {
            return GetCombinationRank(*m_pTable, squares, N, K, 0, Offset);
        }
    }
    uint8_t GetSetSize() const override { return K; }
    uint8_t GetUniverseOffset() const override { return Offset; }

private:
    CMappingCombinationIndexIntoSet() = default;
    void FillSetTable();

    std::unique_ptr<TElement[]> m_pSets;
    std::unique_ptr<TCombinationCountTable<N, K>> m_pTable;
};

// Steps a[0..k-1] (ascending, below n) to the next k-combination in
// lexicographic order; false after the last. Start from a[i] = i.
bool NextCombination(unsigned n, unsigned k, uint8_t* a);

template <unsigned N, unsigned K, typename TElement, unsigned Offset>
void CMappingCombinationIndexIntoSet<N, K, TElement, Offset>::FillSetTable() {
    uint8_t row[K];
    for (unsigned i = 0; i < K; ++i) row[i] = uint8_t(i);
    TElement* out = m_pSets.get();
    do {
        for (unsigned i = 0; i < K; ++i) *out++ = row[i];
    } while (NextCombination(N, K, row));
}
