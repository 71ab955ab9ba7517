// The system's own codec of the LZ4 block format, with an extended variant
// for 24-bit match offsets, and the ways its blocks are packaged:
//  - block: TLz4BlockHeader ("LZ4 " or "LZ4e", decoded size, block size, 0)
//    followed by the sequence stream;
//  - chunked container: TLz4ContainerHeader ("lz4 ") followed by complete
//    "LZ4 " blocks, compressed in parallel;
//  - bucketed random-access file ".packed.lz4": 16 MiB buckets, each an
//    "LZ4e" sequence stream without its block header.
// Everything works on whole buffers in memory. Output buffers come from the C
// allocator; the caller frees whatever *ppOut holds after a call, success or
// failure. All integers are little-endian.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

struct TLz4BlockHeader {
    uint8_t m_aMagic[4];       // "LZ4 " or "LZ4e"
    uint32_t m_nDecodedSize;
    uint32_t m_nBlockSize;     // header included
    uint32_t m_nReserved;      // 0 (the decoded size in the old "LZ42" form)
};
static_assert(sizeof(TLz4BlockHeader) == 16);

struct TLz4ContainerHeader {
    uint8_t m_aMagic[4];       // "lz4 "
    uint32_t m_nDecodedSize;
    uint32_t m_nChunkBytes;    // container size minus 32
    uint32_t m_nChunkCount;
    uint8_t m_aReserved[16];
};
static_assert(sizeof(TLz4ContainerHeader) == 32);

// Positions of the encoder's hash table, one growable array per bucket.
// Entries before m_nStart are already dropped (kept to make cuts cheap).
// 32-bit positions suffice: the encoders refuse inputs of 4 GiB or more.
struct TLz4HashBucket {
    std::vector<uint32_t> m_aPositions;   // ascending
    uint32_t m_nStart = 0;
    uint32_t Size() const { return uint32_t(m_aPositions.size()) - m_nStart; }
};
using TLz4HashTable = std::vector<TLz4HashBucket>;

constexpr uint64_t kLz4MaxDataSize = 0xFFFFFFFFull;
constexpr uint32_t kLz4HashBuckets = 65536;
constexpr uint64_t kLz4BucketedFileBucketSize = 0x1000000;
// CompressLz4 switches to the chunked container from this size on.
constexpr uint64_t kLz4ChunkedThreshold = 0x200000;

// One "LZ4 " block of the whole data.
bool CompressLz4Block(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut, uint64_t* pnOutSize);
// One "LZ4e" block of the whole data; with bShrink the buffer is cut to the block.
bool CompressLz4eBlock(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut, uint64_t* pnOutSize,
                       bool bShrink);
// Register dumps: the chunked container for 2 MiB or more on a machine with
// more than one physical core, else one "LZ4 " block.
bool CompressLz4(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut, uint64_t* pnOutSize);
// The chunked container, one chunk per physical core, chunks compressed on
// threads of their own. Throws std::system_error when a thread cannot start.
bool CompressLz4Chunked(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut,
                        uint64_t* pnOutSize);
// The step of one chunk thread.
bool CompressLz4Chunk(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut, uint64_t* pnOutSize,
                      bool bExtended);

struct TLz4ChunkRecord {
    bool m_bExtended = false;
    uint64_t* m_pnOutSize = nullptr;
    uint8_t** m_ppOut = nullptr;
    uint64_t m_nSize = 0;
    const uint8_t* m_pData = nullptr;
    bool (*m_pStep)(const uint8_t*, uint64_t, uint8_t**, uint64_t*, bool) = nullptr;
};
// Entry of a chunk thread: runs the record's step and deletes the record.
void Lz4ChunkThreadProc(TLz4ChunkRecord* pRecord);

// Sequence writers: K literals, then (when nMatchLength > 0) a match of that
// length at distance nOffset. Return the bytes written; out needs room for
// K + K / 255 + nMatchLength / 255 + 8 bytes.
uint64_t WriteLz4Sequence(uint8_t* pOut, uint64_t nLiterals, uint64_t nMatchLength,
                          const uint8_t* pLiterals, uint64_t nOffset);
uint64_t WriteLz4eSequence(uint8_t* pOut, uint64_t nLiterals, uint64_t nMatchLength,
                           const uint8_t* pLiterals, uint64_t nOffset);

// Drop every entry at least a window (64 KiB or 16 MiB) behind nPosition.
void PruneLz4HashBuckets(TLz4HashTable& table, uint64_t nPosition);
void PruneLz4eHashBuckets(TLz4HashTable& table, uint64_t nPosition);

// Decodes a block ("LZ4" and any fourth byte) or a chunked container ("lz4 ",
// "lz4e") of nSrcSize bytes. On success *pnOutSize is the decoded size. A
// given *ppOut is taken to hold *pnOutSize bytes and is enlarged when too
// small. Damaged input fails without touching memory outside the buffers; a
// failure after the output was allocated frees it and clears *ppOut and
// *pnOutSize.
bool DecompressLz4(const uint8_t* pSrc, uint64_t nSrcSize, uint8_t** ppOut, uint64_t* pnOutSize);

// One "LZ4e" block of the data as the whole file; a short write deletes it.
bool WriteLz4eFile(const uint8_t* pData, uint64_t nSize, const std::filesystem::path& path);

// The bucketed random-access file ".packed.lz4" from nSize bytes of an open
// source file, with a progress line in target + ".log".
bool PackFileLz4eBuckets(const std::filesystem::path& target, std::FILE* pSource, uint64_t nSize,
                         uint16_t nFlags);

// The names under which the register dumps pack and unpack their data.
inline bool PackLz4Container(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut,
                             uint64_t* pnOutSize) {
    return CompressLz4(pData, nSize, ppOut, pnOutSize);
}
inline bool UnpackLz4Container(const uint8_t* pSrc, uint64_t nSrcSize, uint8_t** ppOut,
                               uint64_t* pnOutSize) {
    return DecompressLz4(pSrc, nSrcSize, ppOut, pnOutSize);
}
