/*
 * Packs byte buffers into LZ4 blocks and unpacks them: singly, as a container of blocks built in
 * parallel, or as a file of separately packed buckets. The encoder walks the input once, finds
 * earlier positions through a hash table of four-byte values, and writes each find as a sequence
 * of literals plus match. A variant record picks the window, bucket limits and sequence form, so
 * both formats share one loop. The decoder checks lengths and offsets against the input and output
 * left before it copies. When decoding, pnOutSize also tells how much a given buffer holds.
 */
#include "precalc/lz4_codec.h"
#include "precalc/data_checksum.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/file_ops.h"
#include "solver/processor_count.h"

namespace {

constexpr uint64_t kHeaderSize = 16;
constexpr uint64_t kContainerHeaderSize = 32;
// One input byte of a sequence stream never yields more than 255 output
// bytes; a header that claims more cannot be genuine.
constexpr uint64_t kMaxExpansion = 255;

struct TEncoderVariant {
    uint8_t magic;            // fourth magic byte
    uint64_t window;          // largest match distance
    uint64_t pruneInterval;
    // A bucket that reaches bucketFull entries is cut to its newest bucketKeep: 2048 to 2032 in
    // the plain variant, so sixteen appends pass between cuts.
    uint32_t bucketFull;
    uint32_t bucketKeep;
    bool extended;
    uint64_t (*writeSequence)(uint8_t*, uint64_t, uint64_t, const uint8_t*, uint64_t);
    void (*pruneWindow)(TLz4HashTable&, uint64_t);
};
// A distance up to 65535 fits the two offset bytes of a plain sequence, one up to 16777215 the
// three of an extended one.
constexpr TEncoderVariant kPlain{' ', 65535, 65536, 2048, 2032, false, WriteLz4Sequence, PruneLz4HashBuckets};
constexpr TEncoderVariant kExtended{'e', 16777215, 16777216, 4096, 4064, true, WriteLz4eSequence,
                                    PruneLz4eHashBuckets};

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Write32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void Write64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Folds four bytes to 16 bits, one value per bucket. Different values may share a bucket, so the
// search compares the four bytes again.
uint32_t HashOf(uint32_t v) { return ((v >> 15) ^ v) & 0xFFFF; }

// Bytes of a count above a nibble's 15: (rest / 255) bytes of 255, one below.
uint8_t* WriteCountRest(uint8_t* out, uint64_t rest) {
    // A rest of exactly 255 becomes 255 and 0, since the reader goes on until it meets a byte
    // below 255.
    for (; rest >= 255; rest -= 255) *out++ = 255;
    *out++ = uint8_t(rest);
    return out;
}

// The token holds the literal count in its high nibble and the match length minus 4 in its low
// one. A match length must be 0 or at least 4, or the subtraction wraps. An offset of 65536 or
// more needs a match of at least 19 bytes, because the flag for the third offset byte sits in the
// extra length byte.
uint64_t WriteSequence(uint8_t* pOut, uint64_t nLiterals, uint64_t nMatchLength,
                       const uint8_t* pLiterals, uint64_t nOffset, bool extended) {
    uint8_t* out = pOut;
    uint8_t token = uint8_t(std::min<uint64_t>(nLiterals, 15) << 4);
    if (nMatchLength > 0) token |= uint8_t(nMatchLength > 18 ? 15 : nMatchLength - 4);
    *out++ = token;
    if (nLiterals >= 15) out = WriteCountRest(out, nLiterals - 15);
    if (nLiterals > 0) std::memcpy(out, pLiterals, nLiterals);
    out += nLiterals;
    // Length 0 marks the closing sequence, which ends after its literals and has no offset.
    if (nMatchLength == 0) return uint64_t(out - pOut);
    if (!extended) {
        *out++ = uint8_t(nOffset);
        *out++ = uint8_t(nOffset >> 8);
        // The plain form puts the offset before the rest of the length: a match of 300 gives
        // nibble 15, the offset, then 281 as 255 and 26.
        if (nMatchLength > 18) out = WriteCountRest(out, nMatchLength - 19);
        return uint64_t(out - pOut);
    }
    if (nMatchLength > 18) {
        // The extended form puts the length before the offset. One byte carries up to 127 of the
        // rest and the long-offset flag in its top bit; a match of 200 has rest 181, so 127 goes
        // here and 200 - 146 = 54 follows.
        const uint64_t rest = nMatchLength - 19;
        *out++ = uint8_t(std::min<uint64_t>(rest, 127) | (nOffset >= 65536 ? 128 : 0));
        if (rest >= 127) out = WriteCountRest(out, nMatchLength - 146);
    }
    *out++ = uint8_t(nOffset);
    *out++ = uint8_t(nOffset >> 8);
    if (nOffset >= 65536) *out++ = uint8_t(nOffset >> 16);
    return uint64_t(out - pOut);
}

// Positions must arrive in ascending order: pruning does a binary search in the bucket, and the
// match search stops at the first entry beyond the window.
void AppendPosition(TLz4HashBucket& bucket, uint32_t position, const TEncoderVariant& variant) {
    if (bucket.Size() >= variant.bucketFull) bucket.m_nStart += bucket.Size() - variant.bucketKeep;
    // Compact once the dropped head outgrows the live part.
    if (bucket.m_nStart >= variant.bucketFull) {
        bucket.m_aPositions.erase(bucket.m_aPositions.begin(),
                                  bucket.m_aPositions.begin() + bucket.m_nStart);
        bucket.m_nStart = 0;
    }
    bucket.m_aPositions.push_back(position);
}

void PruneBuckets(TLz4HashTable& table, uint64_t position, uint64_t window) {
    if (position < window) return;
    // Position 70000 with window 65536 gives 4465: entry 4464 lies exactly 65536 behind and goes,
    // 4465 stays.
    const uint64_t oldestKept = position - window + 1;  // distance below the window
    for (TLz4HashBucket& bucket : table) {
        auto& positions = bucket.m_aPositions;
        auto first = std::lower_bound(positions.begin() + bucket.m_nStart, positions.end(),
                                      oldestKept);
        // This also removes the head that earlier cuts only skipped, so the start returns to 0.
        positions.erase(positions.begin(), first);
        bucket.m_nStart = 0;
    }
}

// Length of the common prefix of a and b, at most cap.
uint64_t CommonPrefix(const uint8_t* a, const uint8_t* b, uint64_t cap) {
    uint64_t length = 0;
    while (cap - length >= 8) {
        uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        // The difference lies within these eight bytes, so the byte loop stops before the cap
        // without testing it.
        if (x != y) {
            while (a[length] == b[length]) ++length;
            return length;
        }
        length += 8;
    }
    while (length < cap && a[length] == b[length]) ++length;
    return length;
}

void ReleaseOutput(uint8_t** ppOut, uint64_t* pnOutSize) {
    std::free(*ppOut);
    *ppOut = nullptr;
    *pnOutSize = 0;
}

// Grows the output when a sequence of this size might not fit (never needed
// for the reserved size, kept as a guard).
bool EnsureRoom(uint8_t*& out, uint64_t& capacity, uint64_t used, uint64_t needed) {
    if (capacity - used >= needed) return true;
    const uint64_t grown = std::max(capacity * 2, used + needed);
    // On failure the old block stays valid and *ppOut still points to it, so the caller can free
    // it. On success the old address may be dead, which is why callers store out in *ppOut at
    // once.
    auto* bigger = static_cast<uint8_t*>(std::realloc(out, grown));
    if (bigger == nullptr) return false;
    out = bigger;
    capacity = grown;
    return true;
}

// Refused arguments or a failed first allocation leave the caller's buffer as it was; later
// failures free it and clear both results. A buffer passed in is reused through realloc and
// overwritten.
bool CompressBlock(const uint8_t* pData, uint64_t n, uint8_t** ppOut, uint64_t* pnOutSize,
                   const TEncoderVariant& variant, bool bShrink) {
    if (ppOut == nullptr || pnOutSize == nullptr) return false;
    if (n > kLz4MaxDataSize || (pData == nullptr && n > 0)) return false;
    TLz4HashTable table(kLz4HashBuckets);

    // Leaves room for input without any match. With n = 15 the header takes 16 bytes, the token 1,
    // the count 1 and the literals 15, together 33; the second term gives 33, the first only 31.
    uint64_t capacity = std::max(n * 105 / 100 + 16, n + n / 255 + 18);
    auto* out = static_cast<uint8_t*>(std::realloc(*ppOut, capacity));
    if (out == nullptr) return false;
    *ppOut = out;
    std::memcpy(out, "LZ4", 3);
    out[3] = variant.magic;
    Write32(out + 4, uint32_t(n));
    // Filled in at the end, when the block size is known.
    Write32(out + 8, 0);
    Write32(out + 12, 0);
    uint64_t used = kHeaderSize;

    // anchor is the first input byte not yet written out, p the position being searched,
    // nextToAppend the first position not yet offered to the hash table.
    uint64_t anchor = 0, p = 0, lastPruning = 0, nextToAppend = 0;
    while (p < n) {
        if (p > 0) {
            // Positions closer than four bytes to the end never become candidates.
            const uint64_t appendEnd = std::min<uint64_t>(p, n >= 4 ? n - 3 : 0);
            // Positions enter the table only after p has passed them, so none finds itself. After
            // a match, the positions it covered are entered here together.
            for (uint64_t q = nextToAppend; q < appendEnd; ++q)
                AppendPosition(table[HashOf(Read32(pData + q))], uint32_t(q), variant);
            if (p - lastPruning >= variant.pruneInterval) {
                variant.pruneWindow(table, p);
                lastPruning = p;
            }
        }
        nextToAppend = p;
        // Fewer than four bytes cannot start a match; they stay literals, as anchor does not move.
        if (n - p < 4) {
            ++p;
            continue;
        }
        const uint32_t here = Read32(pData + p);
        const TLz4HashBucket& bucket = table[HashOf(here)];
        uint64_t bestLength = 0, bestDistance = 0;
        const uint64_t remaining = n - p;
        // Newest entries come first, so the nearest of equally long matches wins.
        for (uint64_t i = bucket.m_aPositions.size(); i > bucket.m_nStart; --i) {
            const uint64_t candidate = bucket.m_aPositions[i - 1];
            const uint64_t distance = p - candidate;
            if (distance > variant.window) break;  // older entries are farther still
            // With distance and remaining both at least 4, cap is at least 4 and cap - 4 below
            // cannot wrap.
            if (distance < 4 || Read32(pData + candidate) != here) continue;
            // A close match never overlaps itself in one 16-byte copy step.
            const uint64_t cap = distance < 16 ? std::min(remaining, distance) : remaining;
            const uint64_t length =
                4 + CommonPrefix(pData + candidate + 4, pData + p + 4, cap - 4);
            if (length <= bestLength) continue;
            // The flag for a third offset byte exists only from length 19 on, so a shorter far
            // match could not be written.
            if (variant.extended && distance > 65535 && length < 19) continue;
            bestLength = length;
            bestDistance = distance;
            if (bestLength == remaining) break;  // no later candidate can be longer
        }
        // Without a match the byte joins the literals that run from anchor.
        if (bestLength == 0) {
            ++p;
            continue;
        }
        const uint64_t literals = p - anchor;
        if (!EnsureRoom(out, capacity, used, literals + literals / 255 + bestLength / 255 + 16))
            return ReleaseOutput(ppOut, pnOutSize), false;
        *ppOut = out;
        used += variant.writeSequence(out + used, literals, bestLength, pData + anchor, bestDistance);
        p += bestLength;
        anchor = p;
    }
    // The stream closes with a literal-only sequence even when nothing is left. Empty input thus
    // gives a single 0 token after the header, a block of 17 bytes.
    const uint64_t literals = n - anchor;
    if (!EnsureRoom(out, capacity, used, literals + literals / 255 + 16))
        return ReleaseOutput(ppOut, pnOutSize), false;
    *ppOut = out;
    used += variant.writeSequence(out + used, literals, 0, pData + anchor, 0);
    // The header stores the block size in 32 bits, and data that do not compress can grow past
    // that limit.
    if (used > kLz4MaxDataSize) return ReleaseOutput(ppOut, pnOutSize), false;
    Write32(out + 8, uint32_t(used));
    if (bShrink && used < capacity) {
        // If the cut fails, the larger buffer stays valid and remains in *ppOut.
        if (auto* smaller = static_cast<uint8_t*>(std::realloc(out, used))) *ppOut = smaller;
    }
    *pnOutSize = used;
    return true;
}

// Decodes one block's sequence stream, src[16..streamLength), into
// dst[0..capacity). Returns the bytes decoded, or -1 for damaged data.
int64_t DecodeStream(const uint8_t* src, uint64_t streamLength, uint8_t* dst, uint64_t capacity,
                     bool extended) {
    uint64_t ip = kHeaderSize, op = 0;
    // Reads a count continued in bytes of 255 closed by one below 255.
    auto readRest = [&](uint64_t& count) {
        for (;;) {
            if (ip >= streamLength) return false;
            const uint8_t b = src[ip++];
            // Each input byte adds at most 255 to a 64-bit count, so the sum cannot wrap.
            count += b;
            if (b != 255) return true;
        }
    };
    while (ip < streamLength) {
        const uint8_t token = src[ip++];
        uint64_t literals = token >> 4;
        if (literals == 15 && !readRest(literals)) return -1;
        // Comparing with what is left, instead of adding to ip or op, keeps a huge count from
        // overflowing the test.
        if (literals > streamLength - ip || literals > capacity - op) return -1;
        std::memcpy(dst + op, src + ip, literals);
        ip += literals;
        op += literals;
        // The closing sequence has no match, so the stream may end here; an end between this point
        // and the last offset or length byte is damage.
        if (ip == streamLength) break;

        uint64_t length = (token & 15) + 4;
        bool longOffset = false;
        if (!extended) {
            if (streamLength - ip < 2) return -1;
        } else if ((token & 15) == 15) {
            if (ip >= streamLength) return -1;
            const uint8_t extension = src[ip++];
            longOffset = (extension & 128) != 0;
            // An extension byte of 131 is 128 + 3: length 22 and a three-byte offset. Low bits of
            // 127 mean that more count bytes follow before the offset.
            length = 19 + (extension & 127);
            if ((extension & 127) == 127 && !readRest(length)) return -1;
        }
        const uint64_t offsetBytes = longOffset ? 3 : 2;
        if (streamLength - ip < offsetBytes) return -1;
        uint64_t offset = uint64_t(src[ip]) | uint64_t(src[ip + 1]) << 8;
        if (longOffset) offset |= uint64_t(src[ip + 2]) << 16;
        ip += offsetBytes;
        // Plain streams keep these count bytes after the offset, so they can be read only now.
        if (!extended && (token & 15) == 15 && !readRest(length)) return -1;

        // An offset greater than op would reach before the start of the output.
        if (offset == 0 || offset > op || length > capacity - op) return -1;
        uint8_t* target = dst + op;
        const uint8_t* from = target - offset;
        // memcpy is defined only for separate ranges. Offset 1 with length 5 goes to the byte
        // loop, which writes the last byte five times.
        if (offset >= length) {
            std::memcpy(target, from, length);
        } else {
            // Overlapping copy repeats the last offset bytes, as the format means it.
            for (uint64_t i = 0; i < length; ++i) target[i] = from[i];
        }
        op += length;
    }
    return int64_t(op);
}

// Checks a block header: magic "LZ4?", whole header present. Fills the
// decoded size and the variant.
bool ReadBlockHeader(const uint8_t* src, uint64_t length, uint64_t& decoded, bool& extended) {
    if (length < kHeaderSize || std::memcmp(src, "LZ4", 3) != 0) return false;
    decoded = Read32(src + (src[3] == '2' ? 12 : 4));
    extended = src[3] == 'e';
    // A 17-byte block may claim at most 255 bytes, so absurd sizes are refused before memory is
    // reserved for them.
    return decoded <= (length - kHeaderSize) * kMaxExpansion;
}

// *pnOutSize is read as the room in a given buffer but not raised here; the caller sets it to the
// decoded size. A failed realloc leaves buffer and size unchanged.
bool ReserveOutput(uint8_t** ppOut, uint64_t* pnOutSize, uint64_t needed) {
    if (*ppOut != nullptr && *pnOutSize >= needed) return true;
    auto* buffer = static_cast<uint8_t*>(std::realloc(*ppOut, needed));
    if (buffer == nullptr) return false;
    *ppOut = buffer;
    return true;
}

// Blocks are decoded in order, straight into their place in the output, and each block's own magic
// picks its variant.
bool DecompressContainer(const uint8_t* src, uint64_t srcSize, uint8_t** ppOut,
                         uint64_t* pnOutSize) {
    if (srcSize < kContainerHeaderSize) return false;
    const uint64_t decoded = Read32(src + 4);
    const uint64_t chunkCount = Read32(src + 12);
    if (decoded > (srcSize - kContainerHeaderSize) * kMaxExpansion) return false;
    if (!ReserveOutput(ppOut, pnOutSize, decoded + 16)) return false;
    *pnOutSize = decoded;
    uint8_t* out = *ppOut;
    uint64_t ip = kContainerHeaderSize, op = 0;
    for (uint64_t i = 0; i < chunkCount; ++i) {
        // A whole header must be present before the block size at offset 8 is read.
        if (srcSize - ip < kHeaderSize) return ReleaseOutput(ppOut, pnOutSize), false;
        const uint64_t blockSize = Read32(src + ip + 8);
        uint64_t chunkDecoded = 0;
        bool extended = false;
        // The order matters: the block size is bounded before the header is read within it, and
        // the decoded size before anything is written. Blocks under 16 bytes are refused, so ip
        // moves on each round and even a huge chunk count stops at the end of the input.
        if (blockSize > srcSize - ip ||
            !ReadBlockHeader(src + ip, blockSize, chunkDecoded, extended) ||
            chunkDecoded > decoded - op ||
            DecodeStream(src + ip, blockSize, out + op, chunkDecoded, extended) !=
                int64_t(chunkDecoded))
            return ReleaseOutput(ppOut, pnOutSize), false;
        op += chunkDecoded;
        ip += blockSize;
    }
    // Chunks that do not fill the declared size would leave bytes undefined.
    if (op != decoded) return ReleaseOutput(ppOut, pnOutSize), false;
    return true;
}

}  // namespace

// Fixes the variant flag, so that both writers fit the function pointer in the variant record.
uint64_t WriteLz4Sequence(uint8_t* pOut, uint64_t nLiterals, uint64_t nMatchLength,
                          const uint8_t* pLiterals, uint64_t nOffset) {
    return WriteSequence(pOut, nLiterals, nMatchLength, pLiterals, nOffset, false);
}

uint64_t WriteLz4eSequence(uint8_t* pOut, uint64_t nLiterals, uint64_t nMatchLength,
                           const uint8_t* pLiterals, uint64_t nOffset) {
    return WriteSequence(pOut, nLiterals, nMatchLength, pLiterals, nOffset, true);
}

// The window is one more than the largest plain distance, 65535, so an entry the search can still
// use is kept.
void PruneLz4HashBuckets(TLz4HashTable& table, uint64_t nPosition) {
    PruneBuckets(table, nPosition, 65536);
}

void PruneLz4eHashBuckets(TLz4HashTable& table, uint64_t nPosition) {
    PruneBuckets(table, nPosition, 16777216);
}

bool CompressLz4Block(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut,
                      uint64_t* pnOutSize) {
    return CompressBlock(pData, nSize, ppOut, pnOutSize, kPlain, true);
}

bool CompressLz4eBlock(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut, uint64_t* pnOutSize,
                       bool bShrink) {
    return CompressBlock(pData, nSize, ppOut, pnOutSize, kExtended, bShrink);
}

bool CompressLz4Chunk(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut, uint64_t* pnOutSize,
                      bool bExtended) {
    return bExtended ? CompressLz4eBlock(pData, nSize, ppOut, pnOutSize, true)
                     : CompressLz4Block(pData, nSize, ppOut, pnOutSize);
}

void Lz4ChunkThreadProc(TLz4ChunkRecord* pRecord) {
    // Taking ownership first deletes the record on either way out.
    std::unique_ptr<TLz4ChunkRecord> record(pRecord);
    try {
        // The result is dropped: CompressLz4Chunked recognises failure by a null output or a zero
        // size. An exception leaving a thread would end the program, hence the catch.
        record->m_pStep(record->m_pData, record->m_nSize, record->m_ppOut, record->m_pnOutSize,
                        record->m_bExtended);
    } catch (...) {
        // An exhausted allocator shows as a chunk without output.
        std::free(*record->m_ppOut);
        *record->m_ppOut = nullptr;
        *record->m_pnOutSize = 0;
    }
}

bool CompressLz4Chunked(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut,
                        uint64_t* pnOutSize) {
    if (ppOut == nullptr || pnOutSize == nullptr) return false;
    if (nSize > kLz4MaxDataSize || (pData == nullptr && nSize > 0)) return false;
    const uint64_t chunkCount = std::max<uint32_t>(GetProcessorCount(false, true), 1);
    // Rounded up to a whole share, then to a multiple of 16: 40 bytes in 4 chunks give 10, then
    // 16, so the chunks hold 16, 16, 8 and 0 bytes.
    uint64_t chunkSize = (nSize + chunkCount - 1) / chunkCount;
    chunkSize = (chunkSize + 15) / 16 * 16;

    // Both vectors get their full size before the first thread starts, because the threads hold
    // pointers to their elements.
    std::vector<uint8_t*> outputs(chunkCount, nullptr);
    std::vector<uint64_t> sizes(chunkCount, 0);
    std::vector<std::thread> threads;
    threads.reserve(chunkCount);
    auto releaseChunks = [&]() {
        for (uint8_t*& chunk : outputs) {
            std::free(chunk);
            chunk = nullptr;
        }
    };
    try {
        for (uint64_t i = 0; i < chunkCount; ++i) {
            const uint64_t begin = std::min(i * chunkSize, nSize);
            const uint64_t end = i + 1 == chunkCount ? nSize : std::min(begin + chunkSize, nSize);
            auto record = std::make_unique<TLz4ChunkRecord>();
            record->m_bExtended = false;
            record->m_pnOutSize = &sizes[i];
            record->m_ppOut = &outputs[i];
            record->m_nSize = end - begin;
            record->m_pData = pData + begin;
            record->m_pStep = &CompressLz4Chunk;
            // Until the thread has started, the unique_ptr still owns the record and frees it if
            // the start throws.
            threads.emplace_back(Lz4ChunkThreadProc, record.get());
            record.release();  // the thread deletes it
        }
    } catch (...) {
        // Started threads still write through pointers into outputs and sizes, so they are joined
        // before the chunks are freed. Destroying a joinable thread would also end the program.
        for (std::thread& thread : threads) thread.join();
        releaseChunks();
        throw;
    }
    for (std::thread& thread : threads) thread.join();

    uint64_t chunkBytes = 0;
    for (uint64_t i = 0; i < chunkCount; ++i) {
        // Even an empty chunk makes a 17-byte block, so size 0 means that the chunk failed.
        if (outputs[i] == nullptr || sizes[i] == 0) {
            releaseChunks();
            return false;
        }
        chunkBytes += sizes[i];
    }
    if (chunkBytes > kLz4MaxDataSize) {
        releaseChunks();
        return false;
    }
    const uint64_t total = kContainerHeaderSize + chunkBytes;
    // A given buffer is kept when its stated size suffices; if realloc fails it stays with the
    // caller and only the chunks are freed.
    if (*ppOut == nullptr || *pnOutSize < total) {
        auto* buffer = static_cast<uint8_t*>(std::realloc(*ppOut, total));
        if (buffer == nullptr) {
            releaseChunks();
            return false;
        }
        *ppOut = buffer;
    }
    uint8_t* out = *ppOut;
    std::memcpy(out, "lz4 ", 4);
    Write32(out + 4, uint32_t(nSize));
    Write32(out + 8, uint32_t(chunkBytes));
    Write32(out + 12, uint32_t(chunkCount));
    std::memset(out + 16, 0, 16);
    uint64_t position = kContainerHeaderSize;
    for (uint64_t i = 0; i < chunkCount; ++i) {
        // Blocks go in by chunk index, whichever thread finished first, since the decoder rebuilds
        // the data in this order.
        std::memcpy(out + position, outputs[i], sizes[i]);
        position += sizes[i];
    }
    releaseChunks();
    *pnOutSize = total;
    return true;
}

bool CompressLz4(const uint8_t* pData, uint64_t nSize, uint8_t** ppOut, uint64_t* pnOutSize) {
    if (nSize > kLz4MaxDataSize) return false;
    // DecompressLz4 tells the two results apart by their magic, so a reader need not know which
    // was chosen.
    if (nSize >= kLz4ChunkedThreshold && GetProcessorCount(false, true) > 1)
        return CompressLz4Chunked(pData, nSize, ppOut, pnOutSize);
    return CompressLz4Block(pData, nSize, ppOut, pnOutSize);
}

bool DecompressLz4(const uint8_t* pSrc, uint64_t nSrcSize, uint8_t** ppOut, uint64_t* pnOutSize) {
    if (pSrc == nullptr || ppOut == nullptr || pnOutSize == nullptr || nSrcSize < 4) return false;
    // Lower-case letters mark a container, upper-case ones a single block.
    if (std::memcmp(pSrc, "lz4 ", 4) == 0 || std::memcmp(pSrc, "lz4e", 4) == 0)
        return DecompressContainer(pSrc, nSrcSize, ppOut, pnOutSize);
    uint64_t decoded = 0;
    bool extended = false;
    if (!ReadBlockHeader(pSrc, nSrcSize, decoded, extended)) return false;
    // A size given with a null buffer means nothing; clearing it keeps it from surviving a failed
    // reservation.
    if (*ppOut == nullptr) *pnOutSize = 0;
    // A given buffer without room for the copy slack is enlarged rather than overrun.
    if (!ReserveOutput(ppOut, pnOutSize, decoded + 32)) return false;
    // A stream that stops short of the declared size would leave bytes undefined.
    if (DecodeStream(pSrc, nSrcSize, *ppOut, decoded, extended) != int64_t(decoded)) {
        ReleaseOutput(ppOut, pnOutSize);
        return false;
    }
    *pnOutSize = decoded;
    return true;
}

bool WriteLz4eFile(const uint8_t* pData, uint64_t nSize, const std::filesystem::path& path) {
    // A record of the file it replaces would refuse the new one.
    RemoveDataChecksum(path);
    uint8_t* block = nullptr;
    uint64_t blockSize = 0;
    if (!CompressLz4eBlock(pData, nSize, &block, &blockSize, true) || blockSize == 0) {
        std::free(block);
        return false;
    }
    std::FILE* file = OpenOwnFile(path, TOwnAccess::Write);
    if (file == nullptr) {
        std::free(block);
        return false;
    }
    const size_t written = std::fwrite(block, 1, blockSize, file);
    // fclose writes out what is still buffered, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    std::free(block);
    if (written != blockSize || !closed) {
        RemoveOwnFile(path);
        return false;
    }
    return true;
}

// Writes a zeroed header and table, then the buckets, and finally goes back to fill in the real
// values. Reading starts at the current position of pSource, which stays open.
bool PackFileLz4eBuckets(const std::filesystem::path& target, std::FILE* pSource, uint64_t nSize,
                         uint16_t nFlags) {
    if (pSource == nullptr) return false;
    // Rounded up: 40000000 bytes make 3 buckets, the last of 6445568 bytes, and the table ends at
    // 32 + 8 * 3 = 56.
    const uint64_t bucketCount =
        (nSize + kLz4BucketedFileBucketSize - 1) / kLz4BucketedFileBucketSize;
    const uint64_t tableEnd = kContainerHeaderSize + 8 * bucketCount;
    // One buffer serves in turn for the zeroed table, each bucket read and the final header, so it
    // must hold the largest of them.
    std::unique_ptr<uint8_t, decltype(&std::free)> work(
        static_cast<uint8_t*>(std::malloc(std::max<uint64_t>(tableEnd, 16777231))), &std::free);
    if (work == nullptr) return false;
    std::FILE* file = OpenOwnFile(target, TOwnAccess::Write);
    if (file == nullptr) return false;
    std::memset(work.get(), 0, tableEnd);
    bool ok = std::fwrite(work.get(), 1, tableEnd, file) == tableEnd;

    std::vector<uint64_t> offsets(bucketCount, 0);
    uint64_t fileSize = tableEnd, packed = 0;
    std::filesystem::path logPath = target;
    logPath += ".log";
    for (uint64_t i = 0; ok && i < bucketCount; ++i) {
        const uint64_t length = std::min(nSize - packed, kLz4BucketedFileBucketSize);
        ok = std::fread(work.get(), 1, length, pSource) == length;
        uint8_t* block = nullptr;
        uint64_t blockSize = 0;
        // Not shrunk, as the block is written and freed within this round.
        if (ok) ok = CompressLz4eBlock(work.get(), length, &block, &blockSize, false);
        if (ok) {
            const uint64_t body = blockSize - kHeaderSize;
            // The block header is left out, so the table has to locate the streams: each ends
            // where the next begins, the last at the file size.
            ok = std::fwrite(block + kHeaderSize, 1, body, file) == body;
            offsets[i] = fileSize;
            fileSize += body;
            packed += length;
        }
        std::free(block);
        // A log that cannot be opened does not fail the packing. Inside the loop nSize is above 0,
        // so the percentage can be computed.
        if (std::FILE* log = OpenOwnFile(logPath, TOwnAccess::Write, i != 0)) {
            std::fprintf(log,
                         "Compressed bucket %zd. Packed %llu of %llu (%llu%%). "
                         "Compression ratio %0.1f%%\n",
                         static_cast<ptrdiff_t>(i), static_cast<unsigned long long>(packed),
                         static_cast<unsigned long long>(nSize),
                         static_cast<unsigned long long>(packed * 100 / nSize),
                         packed > 0 ? double(fileSize) * 100.0 / double(packed) : 0.0);
            std::fclose(log);
        }
    }
    if (ok) {
        // The buffer still holds bucket data, but the lines below set each byte up to tableEnd, so
        // none of it reaches the header.
        uint8_t* header = work.get();
        Write64(header, fileSize);
        Write64(header + 8, nSize);
        Write32(header + 16, uint32_t(kLz4BucketedFileBucketSize));
        Write32(header + 20, 0);
        header[24] = uint8_t(nFlags);
        header[25] = uint8_t(nFlags >> 8);
        header[26] = header[27] = 0;
        std::memcpy(header + 28, "LZ4e", 4);
        for (uint64_t i = 0; i < bucketCount; ++i)
            Write64(header + kContainerHeaderSize + 8 * i, offsets[i]);
        ok = std::fseek(file, 0, SEEK_SET) == 0 &&
             std::fwrite(header, 1, tableEnd, file) == tableEnd;
    }
    if (std::fclose(file) != 0) ok = false;
    return ok;
}
