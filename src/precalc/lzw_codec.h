// The LZW variant that codes each block of a packed random-access buffer on
// its own: variable-width codes packed from the least significant bit up, a
// dictionary that starts from a plain or a seeded initial dictionary and
// grows by one entry per code until it holds N / 4 entries. No clear code, no
// end code, no block header: the reader always knows how many elements it
// wants. Elements are bytes or 16-bit values.
//
// CLzwBlockCodec<T, N> is meant as a base of the packed buffer class, whose
// members these operations then are; each decode slot of the buffer owns one
// TLzwDictionary, and every coding or decoding starts from a copy of the
// buffer's initial dictionary.
#pragma once

#include <cstdint>
#include <utility>

namespace RandomAccessLZWBuffer {

template <typename T, uint32_t N>
struct TLzwDictionary {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2, "elements are bytes or 16-bit values");
    static_assert(N == 8192 || N == 16384, "blocks hold 8192 or 16384 elements");

    static constexpr uint32_t kMaxEntries = N / 4;
    static constexpr uint32_t kStringUnits = 4 * N;
    // Record: length, code, elements. Bytes: 1 + 2 (little-endian) units;
    // 16-bit: 1 + 1 units.
    static constexpr uint32_t kRecordOverhead = sizeof(T) == 1 ? 3 : 2;
    static constexpr uint32_t kLongestEntry = sizeof(T) == 1 ? 255 : kStringUnits;

    uint32_t m_nCount;                    // entries; also the next entry's code
    uint32_t m_anOffsets[kMaxEntries];    // record positions: by code, or sorted (coder)
    T m_aStrings[kStringUnits];           // the records back to back
    uint32_t m_nUsed;                     // units of m_aStrings in use
    uint32_t m_nWidth;                    // code width: bit length of m_nCount
    uint32_t m_nThreshold;                // 2^m_nWidth: count at which the width grows
};

template <typename T, uint32_t N>
class CLzwBlockCodec {
public:
    using TDictionary = TLzwDictionary<T, N>;

    // The unknown-value marker of precalculated data for this element type.
    static constexpr T kUnknownMarker = T(sizeof(T) == 1 ? 0xFF : 0xFFFF);
    // Largest value of the plain dictionary's alphabet.
    static constexpr uint32_t kPlainLargestValue = sizeof(T) == 1 ? 255 : 1023;

    // Fill an empty dictionary (its previous content is discarded) with the
    // single-element entries 0..largestValue.
    static void InitPlainDictionary(TDictionary& dictionary, uint32_t largestValue);
    // Fill an empty dictionary with the seeded entries, which give runs of the
    // unknown marker and "value, marker" pairs entries of their own.
    static void InitSeededDictionary(TDictionary& dictionary, T unknownMarker);

    // dictionary := the used part of initial.
    static void ResetDictionary(TDictionary& dictionary, const TDictionary& initial);

    // Codes count elements into out (need not be zero-filled). Returns the
    // bytes written, or 0 when the stream does not fit into capacity, when an
    // element is not a single-element entry of the initial dictionary, or for
    // an empty block.
    static uint32_t EncodeBlock(const TDictionary& initial, TDictionary& dictionary, uint8_t* out,
                                uint64_t capacity, const T* elements, uint32_t count);

    // Decodes codes from coded[0..codedSize) into output until at least wanted
    // elements are there. Returns the elements written (at least wanted, and
    // possibly more, up to the end of the last code's string). Damaged data
    // (an unknown code, a stream ending early, a string that would run past
    // outputCapacity) give 0; nothing outside the given buffers is touched.
    static uint32_t DecodeBlock(const TDictionary& initial, TDictionary& dictionary,
                                const uint8_t* coded, uint64_t codedSize, T* output,
                                uint32_t outputCapacity, uint32_t wanted);

    // Binary search over the sorted offsets: {true, position of the equal
    // entry} or {false, position at which the string would be inserted}.
    static std::pair<bool, uint32_t> FindString(const TDictionary& dictionary, const T* string,
                                                uint32_t length);

    // Parts of a record at a unit position of m_aStrings.
    static uint32_t RecordLength(const TDictionary& dictionary, uint32_t offset);
    static uint32_t RecordCode(const TDictionary& dictionary, uint32_t offset);
    static const T* RecordElements(const TDictionary& dictionary, uint32_t offset) {
        return dictionary.m_aStrings + offset + TDictionary::kRecordOverhead;
    }

private:
    static void Clear(TDictionary& dictionary);
    // Whether a string of this length would be admitted now.
    static bool CanAdd(const TDictionary& dictionary, uint32_t length);
    // Writes the record at m_nUsed and counts it; the caller has checked
    // CanAdd and places the record's offset. Returns the record's offset.
    static uint32_t AppendRecord(TDictionary& dictionary, const T* string, uint32_t length);
    // AppendRecord for a string that is an existing record's elements plus one element.
    static uint32_t AppendExtended(TDictionary& dictionary, uint32_t baseOffset, T last);
    static void AddByCode(TDictionary& dictionary, const T* string, uint32_t length);
    static int Compare(const T* a, uint32_t lengthA, const T* b, uint32_t lengthB);
};

extern template class CLzwBlockCodec<uint8_t, 8192>;
extern template class CLzwBlockCodec<uint8_t, 16384>;
extern template class CLzwBlockCodec<uint16_t, 8192>;
extern template class CLzwBlockCodec<uint16_t, 16384>;

}  // namespace RandomAccessLZWBuffer
