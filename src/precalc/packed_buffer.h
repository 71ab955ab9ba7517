// The packed random-access buffer as the register holds and probes it; the
// buffers themselves (reading and packing) implement this interface.
//
// Packed image and file (little-endian): a 32-byte header, TPackedDataHeader (total size, bit 63
// set in a file coded from the plain dictionary; element count; elements per
// block; user value; flags; two zero fields), one 64-bit offset per block,
// then the blocks, each coded on its own so that one element costs the decode
// of its own block only.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "precalc/lzw_codec.h"

namespace RandomAccessLZWBuffer {

class CRandomAccessPackedBufferBase {
public:
    virtual ~CRandomAccessPackedBufferBase() = default;
    virtual bool LoadFromFile(const std::filesystem::path& name, bool bKeepOnDisk) = 0;
    virtual bool SaveToFile(const std::filesystem::path& name, bool bPrepare, uint16_t flags) = 0;
    virtual uint16_t GetElement(uint64_t index, bool bWholeBlock) = 0;
    // False when memory ran out.
    virtual bool Update(uint64_t index, uint16_t value) = 0;
    // Every element in one array from the C allocator (the caller frees it);
    // {nullptr, 0} on failure.
    virtual std::pair<void*, uint64_t> UnpackAll() = 0;
    virtual uint16_t FindMaxValueIndexes(std::set<uint64_t>& indexes, uint32_t limit) = 0;
    virtual bool PackFromData(uint64_t count, const void* data) = 0;
    virtual uint64_t GetPackedSize() = 0;
    virtual uint64_t GetMemoryUsage() = 0;
    virtual void OnBeforeSave(const std::filesystem::path& name, bool bPrepare, uint16_t flags) = 0;
    virtual void ClearCache() = 0;
    virtual void SetHeaderValue(uint32_t value) = 0;
    virtual uint32_t GetHeaderValue() = 0;
    virtual uint32_t GetBlockSize() = 0;
    virtual bool IsOnDisk() = 0;
    virtual bool PackFile(const std::filesystem::path& target, std::FILE* source, uint64_t count, uint16_t flags) = 0;
    virtual uint32_t GetElementSize() = 0;

    // True the first time it is asked after a block failed to decode (a
    // damaged file that passed its record): the owner then tells the user once.
    bool TakeDamageNote() {
        return m_bDamaged.load(std::memory_order_relaxed) && !m_bDamageTaken.exchange(true);
    }

protected:
    void NoteDamage() { m_bDamaged.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_bDamaged{false};
    std::atomic<bool> m_bDamageTaken{false};
};

// One lock for the whole process around the seek and read of a block, so that
// all packed buffers share one disk reader.
std::mutex& PackedFileReadLock(); // also g_csPackedFileRead

constexpr uint32_t kPackedHeaderSize = 32;
constexpr uint64_t kPackedPlainBit = uint64_t(1) << 63;
// PackFile codes its source this many elements at a time.
constexpr uint64_t kPackedChunkElements = 0x20000000;

// T: element type; N: elements per block; S: decode slots; L: whether the
// buffer locks for several threads. The third and the sixth argument are
// unused (0).
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
class CRandomAccessLZWBuffer : public CRandomAccessPackedBufferBase, private CLzwBlockCodec<T, N> {
    using Codec = CLzwBlockCodec<T, N>;
    using TDictionary = typename Codec::TDictionary;
    static_assert(S >= 1);

public:
    static constexpr uint32_t kReadSize = N == 8192 ? 9011 : 18022;
    // Longest block extent accepted from a file: a block of N elements never
    // codes to more than N codes of at most 16 bits, plus a chunk's 8 zero bytes.
    static constexpr uint64_t kLongestBlock = 2 * uint64_t(N) + 64;

    CRandomAccessLZWBuffer() requires(S == 1) : CRandomAccessLZWBuffer(Tag{}, true) {}
    explicit CRandomAccessLZWBuffer(bool bPlainDictionary) requires(S > 1) : CRandomAccessLZWBuffer(Tag{}, bPlainDictionary) {}
    ~CRandomAccessLZWBuffer() override;
    CRandomAccessLZWBuffer(const CRandomAccessLZWBuffer&) = delete;
    CRandomAccessLZWBuffer& operator=(const CRandomAccessLZWBuffer&) = delete;

    bool LoadFromFile(const std::filesystem::path& name, bool bKeepOnDisk) override;
    bool SaveToFile(const std::filesystem::path& name, bool bPrepare, uint16_t flags) override;
    uint16_t GetElement(uint64_t index, bool bWholeBlock) override;
    bool Update(uint64_t index, uint16_t value) override;
    std::pair<void*, uint64_t> UnpackAll() override;
    uint16_t FindMaxValueIndexes(std::set<uint64_t>& indexes, uint32_t limit) override;
    bool PackFromData(uint64_t count, const void* data) override;
    uint64_t GetPackedSize() override;
    uint64_t GetMemoryUsage() override;
    void OnBeforeSave(const std::filesystem::path&, bool, uint16_t) override {}
    void ClearCache() override {}
    void SetHeaderValue(uint32_t value) override;
    uint32_t GetHeaderValue() override;
    uint32_t GetBlockSize() override { return N; }
    bool IsOnDisk() override { return m_pFile != nullptr; }
    bool PackFile(const std::filesystem::path& target, std::FILE* source, uint64_t count, uint16_t flags) override;
    uint32_t GetElementSize() override { return sizeof(T); }

    uint64_t GetHeaderSize(bool bWithTable) const {
        return kPackedHeaderSize + (bWithTable ? 8 * uint64_t(m_nBlockCount) : 0);
    }
    uint32_t AcquireDecodeSlot(uint32_t block);
    // Decodes the block into the slot up to the element last (~0u: the whole
    // block); answers the elements produced, 0 for a damaged block.
    uint32_t DecodeBlockIntoSlot(uint32_t block, uint32_t last, uint32_t slot);

private:
    struct Tag {};
    CRandomAccessLZWBuffer(Tag, bool bPlainDictionary);
    void FreeImage();
    uint64_t BlockOffset(uint32_t block) const;
    uint64_t BlockEnd(uint32_t block) const;
    uint32_t BlockLength(uint32_t block) const;
    void ReleaseSlot(uint32_t slot) { m_anSlotBlock[slot].store(~0u, std::memory_order_release); }

    uint64_t m_nElementCount = 0;
    uint8_t* m_pImage = nullptr;
    uint64_t m_nImageCapacity = 0;
    std::FILE* m_pFile = nullptr;
    std::unique_ptr<uint8_t[]> m_aReadBuffers[S];
    uint64_t m_nReadSize = 0;
    uint32_t m_nBlockCount = 0;
    std::unique_ptr<T[]> m_aSlotOutput[S];
    std::atomic<uint32_t> m_anSlotBlock[S];
    std::unique_ptr<TDictionary> m_aSlotDictionary[S];
    std::unique_ptr<TDictionary> m_initialDictionary;
    std::mutex m_csBulk;
    std::mutex m_csSlots;
    bool m_bPlainDictionary = true;
};

using CPackedReader8K8 = CRandomAccessLZWBuffer<unsigned char, 8192, 0, 8, 1, 0>;
using CPackedReader8K16 = CRandomAccessLZWBuffer<unsigned short int, 8192, 0, 8, 1, 0>;
using CPackedReader16K8 = CRandomAccessLZWBuffer<unsigned char, 16384, 0, 8, 1, 0>;
using CPackedReader16K16 = CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 8, 1, 0>;
using CPackedWriter8 = CRandomAccessLZWBuffer<unsigned char, 16384, 0, 1, 0, 0>;
using CPackedWriter16 = CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 1, 0, 0>;

extern template class CRandomAccessLZWBuffer<unsigned char, 8192, 0, 8, 1, 0>;
extern template class CRandomAccessLZWBuffer<unsigned short int, 8192, 0, 8, 1, 0>;
extern template class CRandomAccessLZWBuffer<unsigned char, 16384, 0, 8, 1, 0>;
extern template class CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 8, 1, 0>;
extern template class CRandomAccessLZWBuffer<unsigned char, 16384, 0, 1, 0, 0>;
extern template class CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 1, 0, 0>;

} // namespace RandomAccessLZWBuffer
