/*
 * Packs and unpacks blocks with one table layout: records lie back to back in m_aStrings, and
 * m_anOffsets says where each begins. The coder keeps these offsets in string order so that it can
 * search by bisection, and reads the code from the record. The decoder keeps them in code order
 * and indexes them directly. An Init function must fill the initial dictionary before either
 * direction runs, and both directions need the same one. Each block works on a scratch dictionary
 * reset from it, so no block depends on another.
 */
#include "precalc/lzw_codec.h"

#include <algorithm>
#include <cstring>

namespace RandomAccessLZWBuffer {

template <typename T, uint32_t N>
uint32_t CLzwBlockCodec<T, N>::RecordLength(const TDictionary& dictionary, uint32_t offset) {
    return dictionary.m_aStrings[offset];
}

// The coder needs this because a position in its sorted offset table is not the code. Byte records
// split the code over two units, low part first: 300 is stored as 44, 1 and read back as 44 + 256.
template <typename T, uint32_t N>
uint32_t CLzwBlockCodec<T, N>::RecordCode(const TDictionary& dictionary, uint32_t offset) {
    if constexpr (sizeof(T) == 1)
        return uint32_t(dictionary.m_aStrings[offset + 1]) |
               (uint32_t(dictionary.m_aStrings[offset + 2]) << 8);
    else
        return dictionary.m_aStrings[offset + 1];
}

template <typename T, uint32_t N>
void CLzwBlockCodec<T, N>::Clear(TDictionary& dictionary) {
    // The arrays keep their old content; m_nCount and m_nUsed alone say what is valid. From width
    // 0 and threshold 1 the first appended entry moves to width 1 and threshold 2.
    dictionary.m_nCount = 0;
    dictionary.m_nUsed = 0;
    dictionary.m_nWidth = 0;
    dictionary.m_nThreshold = 1;
}

template <typename T, uint32_t N>
bool CLzwBlockCodec<T, N>::CanAdd(const TDictionary& dictionary, uint32_t length) {
    if (dictionary.m_nCount >= TDictionary::kMaxEntries) return false;
    // A record stores its length in one unit, so a byte string may have at most 255 elements. For
    // 16-bit elements the room test below is the tighter one and keeps the length within 65535.
    if (length > TDictionary::kLongestEntry) return false;
    return uint64_t(dictionary.m_nUsed) + TDictionary::kRecordOverhead + length <=
           TDictionary::kStringUnits - 1;
}

template <typename T, uint32_t N>
uint32_t CLzwBlockCodec<T, N>::AppendRecord(TDictionary& dictionary, const T* string,
                                            uint32_t length) {
    const uint32_t offset = dictionary.m_nUsed;
    T* record = dictionary.m_aStrings + offset;
    const uint32_t code = dictionary.m_nCount;
    record[0] = T(length);
    if constexpr (sizeof(T) == 1) {
        record[1] = T(code & 0xFF);
        record[2] = T(code >> 8);
    } else {
        record[1] = T(code);
    }
    // AppendExtended has already built the string in this very place; memcpy must not get
    // overlapping ranges, so the copy is skipped then.
    if (string != record + TDictionary::kRecordOverhead)
        std::memcpy(record + TDictionary::kRecordOverhead, string, length * sizeof(T));
    dictionary.m_nUsed += TDictionary::kRecordOverhead + length;
    dictionary.m_nCount += 1;
    // Keeps m_nWidth the bit length of the count: the 512th entry raises the width from 9 to 10
    // and the threshold to 1024.
    if (dictionary.m_nCount == dictionary.m_nThreshold) {
        dictionary.m_nWidth += 1;
        dictionary.m_nThreshold = 1u << dictionary.m_nWidth;
    }
    return offset;
}

template <typename T, uint32_t N>
uint32_t CLzwBlockCodec<T, N>::AppendExtended(TDictionary& dictionary, uint32_t baseOffset,
                                              T last) {
    // The new string is built straight in its own record, so no scratch copy
    // is needed; the base record lies wholly below m_nUsed, so they never overlap.
    const uint32_t baseLength = RecordLength(dictionary, baseOffset);
    // This writes beyond m_nUsed before the entry is counted, so the caller must have passed
    // CanAdd for the base length plus one.
    T* target = dictionary.m_aStrings + dictionary.m_nUsed + TDictionary::kRecordOverhead;
    std::memmove(target, RecordElements(dictionary, baseOffset), baseLength * sizeof(T));
    target[baseLength] = last;
    return AppendRecord(dictionary, target, baseLength + 1);
}

// A string that does not fit is dropped without notice, so an Init function can end with fewer
// entries than it asked for.
template <typename T, uint32_t N>
void CLzwBlockCodec<T, N>::AddByCode(TDictionary& dictionary, const T* string, uint32_t length) {
    if (!CanAdd(dictionary, length)) return;
    // AppendRecord raises m_nCount, and the right side of the assignment runs before the
    // subscript, so the position is saved first.
    const uint32_t code = dictionary.m_nCount;
    dictionary.m_anOffsets[code] = AppendRecord(dictionary, string, length);
}

template <typename T, uint32_t N>
void CLzwBlockCodec<T, N>::InitPlainDictionary(TDictionary& dictionary, uint32_t largestValue) {
    Clear(dictionary);
    // The cap keeps T(v) from wrapping into duplicates. CanAdd also ends the filling at
    // kMaxEntries. Ascending values make the table sorted and in code order at once, as both
    // directions require.
    largestValue = std::min<uint32_t>(largestValue, sizeof(T) == 1 ? 0xFF : 0xFFFF);
    for (uint32_t v = 0; v <= largestValue; ++v) {
        const T element = T(v);
        AddByCode(dictionary, &element, 1);
    }
}

// The entries must be added in the order Compare defines, because the coder searches this table as
// it stands. With kUnknownMarker as the marker that holds: bytes run [20], [20, 255], [21] and so
// on up to [255], [255, 255]. Bytes get 403 entries, so codes start at 9 bits; 16-bit elements get
// 1172 and start at 11.
template <typename T, uint32_t N>
void CLzwBlockCodec<T, N>::InitSeededDictionary(TDictionary& dictionary, T unknownMarker) {
    Clear(dictionary);
    T run[128];
    std::fill(run, run + 128, unknownMarker);
    auto single = [&](uint32_t v) {
        const T element = T(v);
        AddByCode(dictionary, &element, 1);
    };
    auto pairs = [&]() {
        // [v] and [v, marker] for v = 1..20: a known value next to an unknown one.
        for (uint32_t v = 1; v <= 20; ++v) {
            single(v);
            const T pair[2] = {T(v), unknownMarker};
            AddByCode(dictionary, pair, 2);
        }
    };
    if constexpr (sizeof(T) == 1) {
        single(0);
        pairs();
        for (uint32_t v = 21; v <= 255; ++v) single(v);
        // Runs start at two elements because single(255) has already entered the run of one for
        // marker 0xFF.
        for (uint32_t k = 2; k <= 128; ++k) AddByCode(dictionary, run, k);
    } else {
        // The runs of the marker sort first (0xFFFF is -1 in the signed order).
        for (uint32_t k = 1; k <= 128; ++k) AddByCode(dictionary, run, k);
        single(0);
        pairs();
        for (uint32_t v = 21; v <= 1023; ++v) single(v);
    }
}

// Offsets are unit positions, not pointers, so they stay valid in the copy. The two dictionaries
// must be different objects, as memcpy allows no overlap.
template <typename T, uint32_t N>
void CLzwBlockCodec<T, N>::ResetDictionary(TDictionary& dictionary, const TDictionary& initial) {
    const uint32_t count = std::min(initial.m_nCount, TDictionary::kMaxEntries);
    const uint32_t used = std::min(initial.m_nUsed, TDictionary::kStringUnits);
    dictionary.m_nCount = count;
    std::memcpy(dictionary.m_anOffsets, initial.m_anOffsets, count * sizeof(uint32_t));
    std::memcpy(dictionary.m_aStrings, initial.m_aStrings, used * sizeof(T));
    dictionary.m_nUsed = used;
    dictionary.m_nWidth = initial.m_nWidth;
    dictionary.m_nThreshold = initial.m_nThreshold;
}

// Defines the order of the coder's table; a string sorts right after its own prefix, so [5] < [5,
// 7] < [6]. A change here needs the same change in the order of the Init functions.
template <typename T, uint32_t N>
int CLzwBlockCodec<T, N>::Compare(const T* a, uint32_t lengthA, const T* b, uint32_t lengthB) {
    const uint32_t common = std::min(lengthA, lengthB);
    for (uint32_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        if constexpr (sizeof(T) == 1) {
            return a[i] < b[i] ? -1 : 1;
        } else {
            // Signed 16-bit difference: 0xFFFF sorts before 0.
            return int16_t(uint16_t(a[i] - b[i])) < 0 ? -1 : 1;
        }
    }
    if (lengthA == lengthB) return 0;
    return lengthA < lengthB ? -1 : 1;
}

// Valid only while the offsets are in Compare order, so not for a table that DecodeBlock has
// extended.
template <typename T, uint32_t N>
std::pair<bool, uint32_t> CLzwBlockCodec<T, N>::FindString(const TDictionary& dictionary,
                                                           const T* string, uint32_t length) {
    uint32_t low = 0, high = dictionary.m_nCount;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const uint32_t offset = dictionary.m_anOffsets[middle];
        const int order = Compare(RecordElements(dictionary, offset),
                                  RecordLength(dictionary, offset), string, length);
        if (order == 0) return {true, middle};
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return {false, low};
}

// Greedy matching: the longest known string is coded, then entered with the element that ended it.
// Example with the plain byte dictionary and input 7 7 7: [7] is known and [7, 7] is not, so code
// 7 goes out and [7, 7] becomes code 256. The rest matches it, so 256 follows. Two codes of 9 bits
// make 18 bits, stored in 3 bytes.
template <typename T, uint32_t N>
uint32_t CLzwBlockCodec<T, N>::EncodeBlock(const TDictionary& initial, TDictionary& dictionary,
                                           uint8_t* out, uint64_t capacity, const T* elements,
                                           uint32_t count) {
    ResetDictionary(dictionary, initial);
    if (count == 0) return 0;
    // Room is tested in bits before each write. As p never exceeds eight times the capacity, the
    // last partly filled byte fits too.
    const uint64_t capacityBits = capacity >= 0x20000000u ? 0xFFFFFFFEull : capacity * 8;
    uint64_t p = 0;
    uint64_t written = 0;
    uint64_t pending = 0;  // bits not yet stored, low bits first
    uint32_t pendingBits = 0;
    auto writeCode = [&](uint32_t code, uint32_t width) {
        // At most 7 bits are left over from before and a code has at most 13, so pending never
        // comes near 64 bits.
        pending |= uint64_t(code) << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            out[written++] = uint8_t(pending);
            pending >>= 8;
            pendingBits -= 8;
        }
        p += width;
    };

    uint32_t pos = 0, length = 1;
    uint32_t last = 0;
    // On each pass the first length - 1 elements from pos are a known string, whose sorted
    // position is last.
    while (uint64_t(pos) + length <= count) {
        const auto [found, sorted] = FindString(dictionary, elements + pos, length);
        if (found) {
            last = sorted;
            ++length;
            continue;
        }
        // A single element outside the initial dictionary cannot be coded.
        if (length == 1) return 0;
        if (p + dictionary.m_nWidth > capacityBits) return 0;
        // The code is read before the insertion below, which can shift positions and make last
        // stale. The next pass sets last anew, since a single element must be found or the block
        // is given up.
        writeCode(RecordCode(dictionary, dictionary.m_anOffsets[last]), dictionary.m_nWidth);
        if (CanAdd(dictionary, length)) {
            const uint32_t offset = AppendRecord(dictionary, elements + pos, length);
            // AppendRecord already counted the entry: shift the later positions up.
            const uint32_t before = dictionary.m_nCount - 1;
            std::memmove(dictionary.m_anOffsets + sorted + 1, dictionary.m_anOffsets + sorted,
                         (before - sorted) * sizeof(uint32_t));
            dictionary.m_anOffsets[sorted] = offset;
        }
        // The element that ended the match was not coded yet, so it starts the next string.
        pos += length - 1;
        length = 1;
    }
    // A match of at least one element is still open here, because pos always stops short of count.
    if (p + dictionary.m_nWidth > capacityBits) return 0;
    writeCode(RecordCode(dictionary, dictionary.m_anOffsets[last]), dictionary.m_nWidth);
    if (pendingBits > 0) out[written++] = uint8_t(pending);
    return uint32_t(written);
}

template <typename T, uint32_t N>
uint32_t CLzwBlockCodec<T, N>::DecodeBlock(const TDictionary& initial, TDictionary& dictionary,
                                           const uint8_t* coded, uint64_t codedSize, T* output,
                                           uint32_t outputCapacity, uint32_t wanted) {
    ResetDictionary(dictionary, initial);
    if (wanted == 0) return 0;
    if (wanted > outputCapacity || dictionary.m_nCount == 0) return 0;
    // No block needs more bits than this; it also keeps the bit count from overflowing.
    const uint64_t totalBits = std::min<uint64_t>(codedSize, uint64_t(1) << 40) * 8;
    uint64_t p = 0;
    uint32_t out = 0;
    bool havePrevious = false;
    uint32_t previous = 0;  // record offset of the previous entry
    while (out < wanted) {
        // With 511 entries and a previous code, 512 equals the threshold, so 10 bits are read
        // although m_nWidth is still 9.
        uint32_t width = dictionary.m_nWidth;
        // The coder has already added the entry that the decoder adds after this code.
        if (havePrevious && dictionary.m_nCount + 1 == dictionary.m_nThreshold) ++width;
        if (width > totalBits - p) return 0;
        const uint64_t firstByte = p >> 3;
        const uint32_t shift = uint32_t(p & 7);
        // Only bytes that hold bits of this code are read, so nothing past codedSize is touched.
        // Shift and width make at most 20 bits, which three bytes cover.
        const uint32_t bytes = (shift + width + 7) / 8;
        uint32_t window = 0;
        for (uint32_t i = 0; i < bytes; ++i) window |= uint32_t(coded[firstByte + i]) << (8 * i);
        const uint32_t code = (window >> shift) & ((1u << width) - 1);
        p += width;

        uint32_t entry;
        if (code < dictionary.m_nCount) {
            // Records never move, so this offset stays valid when the next entry is appended.
            entry = dictionary.m_anOffsets[code];
            if (havePrevious) {
                const uint32_t length = RecordLength(dictionary, previous) + 1;
                if (CanAdd(dictionary, length)) {
                    // AppendExtended raises m_nCount before the subscript would be evaluated,
                    // hence the saved position.
                    const uint32_t added = dictionary.m_nCount;
                    dictionary.m_anOffsets[added] = AppendExtended(
                        dictionary, previous, RecordElements(dictionary, entry)[0]);
                }
            }
        } else if (code == dictionary.m_nCount && havePrevious) {
            // The code names the entry that is only now being made, which happens when the coder
            // uses a string right after entering it. Its first element is then that of the
            // previous string. In 7 7 7, code 256 arrives with 256 entries present: [7] plus 7
            // gives [7, 7].
            const uint32_t length = RecordLength(dictionary, previous) + 1;
            if (!CanAdd(dictionary, length)) return 0;
            const uint32_t added = dictionary.m_nCount;
            entry = AppendExtended(dictionary, previous, RecordElements(dictionary, previous)[0]);
            dictionary.m_anOffsets[added] = entry;
        } else {
            return 0;
        }
        const uint32_t length = RecordLength(dictionary, entry);
        // A last string may run past wanted but not past the buffer; out never exceeds
        // outputCapacity, so the difference cannot wrap.
        if (length > outputCapacity - out) return 0;
        std::memcpy(output + out, RecordElements(dictionary, entry), length * sizeof(T));
        out += length;
        previous = entry;
        havePrevious = true;
    }
    return out;
}

// The member templates are defined in this source file, so another element type or block size
// needs its own line here and in the header.
template class CLzwBlockCodec<uint8_t, 8192>;
template class CLzwBlockCodec<uint8_t, 16384>;
template class CLzwBlockCodec<uint16_t, 8192>;
template class CLzwBlockCodec<uint16_t, 16384>;

}  // namespace RandomAccessLZWBuffer
