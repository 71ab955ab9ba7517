/*
 * Keeps a large array of 8- or 16-bit values packed in blocks that are coded one by one, and
 * answers single elements without unpacking the rest. PackFromData builds an image in memory and
 * PackFile streams one to a file in chunks, while LoadFromFile checks a file and keeps either its
 * whole image or just the header and offset table. Reads then claim a decode slot, decode one
 * block into that slot's output with its dictionary, copy what they need and release the slot. The
 * image, the counts and the open file are shared by all slots and replaced without a lock, so
 * loading and packing must not overlap with reads.
 */
#include "precalc/packed_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/window_host.h"

namespace RandomAccessLZWBuffer {

// The function-local static is built on first use, so the lock is ready for whichever buffer reads
// first.
std::mutex& PackedFileReadLock() {
    static std::mutex lock;
    return lock;
}

namespace {

// Starts at the highest byte and shifts down to p[0], so the result is little-endian on any host
// and p needs no alignment.
uint64_t ReadU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void WriteU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void WriteU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Locks only in the instances that serve several threads.
template <int L>
struct TOptionalLock {
    // Constructor and destructor test the same L, so a lock taken here is always given back, also
    // on an early return.
    explicit TOptionalLock(std::mutex& m) : m_m(m) {
        if constexpr (L != 0) m_m.lock();
    }
    ~TOptionalLock() {
        if constexpr (L != 0) m_m.unlock();
    }
    std::mutex& m_m;
};

// The packed files are the program's own: only a regular file under the
// name is opened, never one a link points to.
std::FILE* OpenFile(const std::filesystem::path& name, const char* mode) {
    const std::string_view how(mode);
    // A mode other than the two spelled out here opens for reading.
    const TOwnAccess access = how == "wb" ? TOwnAccess::Write : how == "r+b" ? TOwnAccess::Update : TOwnAccess::Read;
    return OpenOwnFile(name, access);
}

} // namespace

// Gives each slot its own output array and dictionary, so that threads decode side by side without
// sharing working memory. Slot dictionaries start as copies of the initial one, which the decoder
// also receives on each call.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
CRandomAccessLZWBuffer<T, N, X, S, L, Y>::CRandomAccessLZWBuffer(Tag, bool bPlainDictionary)
    : m_bPlainDictionary(bPlainDictionary) {
    m_initialDictionary = std::make_unique<TDictionary>();
    if (bPlainDictionary)
        Codec::InitPlainDictionary(*m_initialDictionary, Codec::kPlainLargestValue);
    else
        Codec::InitSeededDictionary(*m_initialDictionary, Codec::kUnknownMarker);
    for (uint32_t s = 0; s < S; ++s) {
        // ~0u is above any block count, which marks the slot as free.
        m_anSlotBlock[s].store(~0u);
        m_aSlotOutput[s] = std::make_unique<T[]>(N);
        m_aSlotDictionary[s] = std::make_unique<TDictionary>();
        Codec::ResetDictionary(*m_aSlotDictionary[s], *m_initialDictionary);
    }
}

template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
CRandomAccessLZWBuffer<T, N, X, S, L, Y>::~CRandomAccessLZWBuffer() {
    FreeImage();
}

// Returns the buffer to its empty state but keeps slots and dictionaries for the next load or
// pack. With the element count at zero, GetElement refuses each index. The image comes from the C
// allocator and must go back through free.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
void CRandomAccessLZWBuffer<T, N, X, S, L, Y>::FreeImage() {
    std::free(m_pImage);
    m_pImage = nullptr;
    m_nImageCapacity = 0;
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
    for (auto& buffer : m_aReadBuffers) buffer.reset();
    m_nReadSize = 0;
    m_nElementCount = 0;
    m_nBlockCount = 0;
}

template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint64_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::BlockOffset(uint32_t block) const {
    return ReadU64(m_pImage + kPackedHeaderSize + 8 * uint64_t(block));
}

// The table holds starting offsets only: a block ends where the next begins, and the last ends at
// the total size. The mask keeps the dictionary bit out of that size.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint64_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::BlockEnd(uint32_t block) const {
    return block + 1 < m_nBlockCount ? BlockOffset(block + 1) : ReadU64(m_pImage) & ~kPackedPlainBit;
}

template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint32_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::BlockLength(uint32_t block) const {
    // With N = 8192 and 20000 elements there are three blocks, the last holding 20000 - 16384 =
    // 3616. With 16384 elements the remainder is 0 and the last block is a full one, hence the
    // separate test.
    if (block + 1 < m_nBlockCount || m_nElementCount % N == 0) return N;
    return uint32_t(m_nElementCount % N);
}

// Finds a free slot and marks it with the block, spinning while all are taken. The caller must
// pass a block below the block count, since a higher number would leave the slot looking free.
// Each slot claimed must be given back through ReleaseSlot, or later callers spin forever.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint32_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::AcquireDecodeSlot(uint32_t block) {
    TOptionalLock<L> lock(m_csSlots);
    for (;;)
        for (uint32_t s = 0; s < S; ++s)
            if (m_anSlotBlock[s].load(std::memory_order_acquire) >= m_nBlockCount) {
                m_anSlotBlock[s].store(block, std::memory_order_relaxed);
                return s;
            }
}

template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint32_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::DecodeBlockIntoSlot(uint32_t block, uint32_t last, uint32_t slot) {
    const uint32_t length = BlockLength(block);
    // ~0u is tested first because last + 1 would wrap to 0. Otherwise last is a position, so
    // position 5 asks for 6 elements.
    const uint32_t wanted = last == ~0u ? length : std::min(last + 1, length);
    const uint64_t offset = BlockOffset(block);
    const uint64_t extent = BlockEnd(block) - offset; // checked on load: positive, bounded
    const uint8_t* coded = nullptr;
    uint64_t codedSize = extent;
    if (m_pFile) {
        uint8_t* buffer = m_aReadBuffers[slot].get();
        codedSize = std::min(extent, m_nReadSize);
        bool complete;
        {
            // Seek and read share the one file position, so both must happen under the same lock;
            // decoding stays outside it. An offset too large for long counts as a failed read.
            std::lock_guard<std::mutex> lock(PackedFileReadLock());
            complete = offset <= uint64_t(std::numeric_limits<long>::max()) &&
                       std::fseek(m_pFile, long(offset), SEEK_SET) == 0 &&
                       std::fread(buffer, 1, size_t(codedSize), m_pFile) == codedSize;
        }
        // A file cut short after loading: no data rather than stale bytes.
        if (!complete) return 0;
        coded = buffer;
    } else {
        coded = m_pImage + offset;
    }
    return Codec::DecodeBlock(*m_initialDictionary, *m_aSlotDictionary[slot], coded, codedSize,
                              m_aSlotOutput[slot].get(), N, wanted);
}

// Index 20000 with N = 8192 is position 3616 of block 2, so 3617 elements are decoded unless the
// whole block is asked for. An empty buffer or an index past the end gives the unknown marker and
// notes no damage.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint16_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::GetElement(uint64_t index, bool bWholeBlock) {
    if (!m_pImage || index >= m_nElementCount) return Codec::kUnknownMarker;
    const uint32_t block = uint32_t(index / N);
    const uint32_t position = uint32_t(index % N);
    const uint32_t slot = AcquireDecodeSlot(block);
    const uint32_t produced = DecodeBlockIntoSlot(block, bWholeBlock ? ~0u : position, slot);
    // A damaged block gives the unknown marker, never a value.
    const T value = produced > position ? m_aSlotOutput[slot][position] : Codec::kUnknownMarker;
    // The value has been copied by now; once released, the slot may be overwritten by another
    // thread.
    ReleaseSlot(slot);
    if (produced <= position) NoteDamage();
    return value;
}

template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
bool CRandomAccessLZWBuffer<T, N, X, S, L, Y>::Update(uint64_t, uint16_t) {
    // The thrown object is a std::string, so a handler for std::exception does not catch it.
    throw std::string("Call to Update for non-update'able instance of CRandomAccessLZWBuffer.");
}

// Decodes block after block into one array, holding the bulk lock so that only one full pass runs
// at a time. Single reads do not take that lock and still compete for slots in between.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
std::pair<void*, uint64_t> CRandomAccessLZWBuffer<T, N, X, S, L, Y>::UnpackAll() {
    TOptionalLock<L> bulk(m_csBulk);
    if (!m_pImage || m_nElementCount > SIZE_MAX / sizeof(T)) return {nullptr, 0};
    // At least one element is allocated, so an empty image still yields a non-null pointer with
    // count 0, distinct from failure.
    T* array = static_cast<T*>(std::malloc(size_t(std::max<uint64_t>(m_nElementCount, 1) * sizeof(T))));
    if (!array) return {nullptr, 0};
    uint64_t total = 0;
    for (uint32_t block = 0; block < m_nBlockCount; ++block) {
        const uint32_t slot = AcquireDecodeSlot(block);
        const uint32_t length = BlockLength(block);
        total += DecodeBlockIntoSlot(block, ~0u, slot);
        std::memcpy(array + uint64_t(block) * N, m_aSlotOutput[slot].get(), length * sizeof(T));
        ReleaseSlot(slot);
    }
    // Every block must have produced its full length; one short block leaves the total below the
    // count and the array is dropped.
    if (total == m_nElementCount) return {array, m_nElementCount};
    NoteDamage();
    WindowHost().ShowPlainMessage(LanguageId.load() == 0 ? L"Błąd podczas rozpakowywania danych LZW do pamięci"
                                                         : L"Error unpacking LZW data",
                                  L"Error", false);
    std::free(array);
    return {nullptr, 0};
}

// Keeps a running maximum and empties the set whenever a larger value appears. If elements 1 to 5
// are 3, 5, 5, the unknown marker and 2, the answer is 5 with indexes 2 and 3. Element 0 is left
// out. The limit caps the indexes kept, not the search, so the maximum is right even when the set
// is full.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint16_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::FindMaxValueIndexes(std::set<uint64_t>& indexes, uint32_t limit) {
    TOptionalLock<L> bulk(m_csBulk);
    T max = 0;
    if (!m_pImage) return max;
    for (uint32_t block = 0; block < m_nBlockCount; ++block) {
        const uint32_t slot = AcquireDecodeSlot(block);
        const uint32_t produced = std::min(DecodeBlockIntoSlot(block, ~0u, slot), BlockLength(block));
        const T* out = m_aSlotOutput[slot].get();
        for (uint32_t p = 0; p < produced; ++p) {
            const uint64_t i = uint64_t(block) * N + p;
            if (i == 0) continue;
            const T v = out[p];
            // An unknown marker above the maximum fails this test and then differs from max, so it
            // is skipped below.
            if (v > max && v != Codec::kUnknownMarker) {
                indexes.clear();
                max = v;
            } else if (v != max) {
                continue;
            }
            if (indexes.size() < limit) indexes.insert(i);
        }
        ReleaseSlot(slot);
    }
    return max;
}

// Replaces whatever the buffer held with a new image: header, offset table, then the blocks. It
// works with slot 0's dictionary without claiming the slot, so nothing may be decoding meanwhile.
// On failure the buffer is left empty.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
bool CRandomAccessLZWBuffer<T, N, X, S, L, Y>::PackFromData(uint64_t count, const void* data) {
    FreeImage();
    const uint64_t blocks = (count + N - 1) / N;
    if (blocks > std::numeric_limits<uint32_t>::max()) return false;
    // Room for header and table plus N + 8 bytes per block, shared by all blocks: space one block
    // saves is available to the next. A zero from the encoder ends the packing.
    const uint64_t capacity = kPackedHeaderSize + 8 * blocks + (uint64_t(N) + 8) * blocks;
    if (capacity > SIZE_MAX) return false;
    m_pImage = static_cast<uint8_t*>(std::calloc(size_t(capacity), 1));
    if (!m_pImage) return false;
    m_nImageCapacity = capacity;
    m_nElementCount = count;
    m_nBlockCount = uint32_t(blocks);
    // The first block starts right behind the table, at 32 + 3 * 8 = 56 for three blocks. The
    // block count must be set before this call.
    uint64_t size = GetHeaderSize(true);
    WriteU64(m_pImage + 8, count);
    WriteU32(m_pImage + 16, N);
    const T* elements = static_cast<const T*>(data);
    for (uint32_t block = 0; block < m_nBlockCount; ++block) {
        WriteU64(m_pImage + kPackedHeaderSize + 8 * uint64_t(block), size);
        const uint32_t written = Codec::EncodeBlock(*m_initialDictionary, *m_aSlotDictionary[0], m_pImage + size,
                                                    capacity - size, elements + uint64_t(block) * N, BlockLength(block));
        if (written == 0) {
            FreeImage();
            return false;
        }
        size += written;
    }
    WriteU64(m_pImage, size);
    return true;
}

template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
bool CRandomAccessLZWBuffer<T, N, X, S, L, Y>::SaveToFile(const std::filesystem::path& name, bool bPrepare, uint16_t flags) {
    if (bPrepare) OnBeforeSave(name, bPrepare, flags);
    // With an open file the image holds only header and table, so there is nothing complete to
    // write.
    if (!m_pImage || m_pFile) return false;
    WriteU16(m_pImage + 24, flags);
    WriteU16(m_pImage + 26, 0);
    WriteU32(m_pImage + 28, 0);
    std::FILE* f = OpenFile(name, "wb");
    if (!f) return false;
    const uint64_t size = ReadU64(m_pImage);
    // The dictionary bit belongs to the file only. It is set for the write and taken out again,
    // because the size in memory is also read without a mask, here and in PackFile.
    if (m_bPlainDictionary) WriteU64(m_pImage, size | kPackedPlainBit);
    const bool complete = std::fwrite(m_pImage, 1, size_t(size), f) == size;
    WriteU64(m_pImage, size);
    // fclose comes first so that the file is closed even after a short write; it can also report a
    // write that failed late.
    return std::fclose(f) == 0 && complete;
}

// Packs count elements, read from the source's current position, chunk by chunk through this
// buffer's own image. Whatever the buffer held before is lost, and after a success it holds the
// last chunk only.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
bool CRandomAccessLZWBuffer<T, N, X, S, L, Y>::PackFile(const std::filesystem::path& target, std::FILE* source,
                                                         uint64_t count, uint16_t flags) {
    const uint64_t width = (flags & 4) ? 2 : 1;
    // The coder takes elements of this buffer's type: another width would be
    // coded as the wrong elements, so it is refused.
    if (width != sizeof(T) || !source) return false;
    const uint64_t blocks = (count + N - 1) / N;
    if (blocks > std::numeric_limits<uint32_t>::max() || 8 * blocks > SIZE_MAX) return false;
    const uint64_t chunkElements = std::min(count, kPackedChunkElements);
    T* chunk = static_cast<T*>(std::malloc(size_t(std::max<uint64_t>(chunkElements, 1) * sizeof(T))));
    if (!chunk) return false;
    std::vector<uint8_t> table;
    try {
        table.assign(size_t(8 * blocks), 0);
    } catch (const std::bad_alloc&) {
        std::free(chunk);
        return false;
    }
    std::FILE* out = OpenFile(target, "wb");
    if (!out) {
        std::free(chunk);
        return false;
    }
    uint8_t header[kPackedHeaderSize] = {};
    // Zeros hold the place of header and table until all offsets are known. A file abandoned
    // before the final rewrite has 0 elements per block in its header, and LoadFromFile refuses
    // it.
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header &&
              (table.empty() || std::fwrite(table.data(), 1, table.size(), out) == table.size());
    const uint64_t tableEnd = kPackedHeaderSize + 8 * blocks;
    uint64_t written = 0;
    uint64_t nextBlock = 0;
    static const uint8_t zeros[8] = {};
    for (uint64_t remaining = count; ok && remaining > 0;) {
        // The chunk size is a multiple of N, so only the last chunk can end in a partial block and
        // block numbers run on across chunks.
        const uint64_t n = std::min(remaining, kPackedChunkElements);
        ok = std::fread(chunk, sizeof(T), size_t(n), source) == n && PackFromData(n, chunk);
        if (!ok) break;
        const uint64_t headerSize = GetHeaderSize(true);
        const uint64_t bytes = ReadU64(m_pImage) - headerSize;
        ok = std::fwrite(m_pImage + headerSize, 1, size_t(bytes), out) == bytes &&
             std::fwrite(zeros, 1, sizeof zeros, out) == sizeof zeros;
        // Offsets in the chunk's image count from its own header and table. Removing that part and
        // adding the file's table end and the bytes already written makes them file offsets.
        for (uint32_t j = 0; ok && j < m_nBlockCount; ++j)
            WriteU64(table.data() + 8 * nextBlock++, tableEnd + written + (BlockOffset(j) - headerSize));
        // The 8 zero bytes after each chunk count as part of its last block's extent.
        written += bytes + 8;
        remaining -= n;
    }
    ok = std::fclose(out) == 0 && ok;
    if (ok) {
        WriteU64(header, (tableEnd + written) | (m_bPlainDictionary ? kPackedPlainBit : 0));
        WriteU64(header + 8, count);
        WriteU32(header + 16, N);
        WriteU16(header + 24, flags);
        // Update mode keeps the blocks already written and replaces just the bytes at the start.
        out = OpenFile(target, "r+b");
        ok = out && std::fwrite(header, 1, sizeof header, out) == sizeof header &&
             (table.empty() || std::fwrite(table.data(), 1, table.size(), out) == table.size());
        if (out) ok = std::fclose(out) == 0 && ok;
    }
    std::free(chunk);
    return ok;
}

// If the file cannot be opened, the earlier contents stay; any later refusal leaves the buffer
// empty. Without bKeepOnDisk the whole image is read, falling back to disk use when memory for it
// runs out.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
bool CRandomAccessLZWBuffer<T, N, X, S, L, Y>::LoadFromFile(const std::filesystem::path& name, bool bKeepOnDisk) {
    ClearCache();
    std::FILE* f = OpenFile(name, "rb");
    if (!f) return false;
    FreeImage();
    auto refuse = [&]() {
        std::fclose(f);
        m_pFile = nullptr;
        FreeImage();
        return false;
    };
    uint8_t header[kPackedHeaderSize];
    if (std::fread(header, 1, sizeof header, f) != sizeof header) return refuse();
    // Every size of the header is checked against the file itself before use.
    if (std::fseek(f, 0, SEEK_END) != 0) return refuse();
    const long end = std::ftell(f);
    if (end < 0 || std::fseek(f, long(kPackedHeaderSize), SEEK_SET) != 0) return refuse();
    const uint64_t fileSize = uint64_t(end);
    const uint64_t size = ReadU64(header) & ~kPackedPlainBit;
    const uint64_t count = ReadU64(header + 8);
    if (ReadU32(header + 16) != N || size != fileSize) return refuse();
    // Dividing first avoids the overflow that count + N - 1 could have with a count taken from a
    // file.
    const uint64_t blocks = count / N + (count % N != 0);
    // Each block takes at least one byte, so the count is bounded by the file.
    if (blocks > size || blocks > std::numeric_limits<uint32_t>::max()) return refuse();
    const uint64_t tableEnd = kPackedHeaderSize + 8 * blocks;
    if (tableEnd > size || (blocks == 0 && size != tableEnd)) return refuse();

    uint64_t allocation = bKeepOnDisk ? tableEnd : size;
    if (allocation > SIZE_MAX) allocation = tableEnd;
    m_pImage = static_cast<uint8_t*>(std::malloc(size_t(allocation)));
    if (!m_pImage && allocation != tableEnd) {
        allocation = tableEnd;
        m_pImage = static_cast<uint8_t*>(std::malloc(size_t(allocation)));
    }
    if (!m_pImage) return refuse();
    m_nImageCapacity = allocation;
    std::memcpy(m_pImage, header, sizeof header);
    WriteU64(m_pImage, size);
    const uint64_t rest = allocation - kPackedHeaderSize;
    if (std::fread(m_pImage + kPackedHeaderSize, 1, size_t(rest), f) != rest) return refuse();
    m_nElementCount = count;
    m_nBlockCount = uint32_t(blocks);

    // Offsets: ascending, inside the file, no block longer than a block can code to.
    uint64_t longest = 0;
    for (uint32_t block = 0; block < m_nBlockCount; ++block) {
        const uint64_t offset = BlockOffset(block);
        const uint64_t blockEnd = BlockEnd(block);
        // These checks let DecodeBlockIntoSlot subtract offsets without going below zero and bound
        // the read buffers: at most 16448 bytes per block for N = 8192.
        if (offset < tableEnd || blockEnd <= offset || blockEnd > size || blockEnd - offset > kLongestBlock)
            return refuse();
        longest = std::max(longest, blockEnd - offset);
    }

    // Everything is in memory, so the file can go. An empty file gets here even with bKeepOnDisk,
    // since its table end is its size.
    if (allocation == size) {
        std::fclose(f);
        return true;
    }
    // On disk: one read buffer per slot, large enough for the longest block.
    m_nReadSize = std::max<uint64_t>(kReadSize, longest);
    for (auto& buffer : m_aReadBuffers) {
        buffer.reset(new (std::nothrow) uint8_t[size_t(m_nReadSize)]);
        if (!buffer) return refuse();
    }
    // The file is handed over only after the last step that can fail; until then refuse closes it
    // through f.
    m_pFile = f;
    return true;
}

// Eight bytes more than the image's size, so an empty buffer answers 8.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint64_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::GetPackedSize() {
    return m_pImage ? (ReadU64(m_pImage) & ~kPackedPlainBit) + 8 : 8;
}

template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint64_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::GetMemoryUsage() {
    return m_pFile ? 8 * uint64_t(m_nBlockCount) + 40 : GetPackedSize();
}

// Changes the header in memory only; SaveToFile carries it to disk. Without an image the value is
// dropped.
template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
void CRandomAccessLZWBuffer<T, N, X, S, L, Y>::SetHeaderValue(uint32_t value) {
    if (m_pImage) WriteU32(m_pImage + 20, value);
}

template <typename T, uint32_t N, int X, uint32_t S, int L, int Y>
uint32_t CRandomAccessLZWBuffer<T, N, X, S, L, Y>::GetHeaderValue() {
    return m_pImage ? ReadU32(m_pImage + 20) : 0;
}

// The member definitions are in this source file, so a new combination of arguments needs a line
// here and its extern twin in the header. The instances with eight slots lock; the single-slot
// ones do not and must stay within one thread.
template class CRandomAccessLZWBuffer<unsigned char, 8192, 0, 8, 1, 0>;
template class CRandomAccessLZWBuffer<unsigned short int, 8192, 0, 8, 1, 0>;
template class CRandomAccessLZWBuffer<unsigned char, 16384, 0, 8, 1, 0>;
template class CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 8, 1, 0>;
template class CRandomAccessLZWBuffer<unsigned char, 16384, 0, 1, 0, 0>;
template class CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 1, 0, 0>;

} // namespace RandomAccessLZWBuffer
