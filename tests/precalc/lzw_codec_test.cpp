// Block LZW codec: initial dictionaries, exact code streams of known blocks,
// round trips of many shapes and sizes, and damaged streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "precalc/lzw_codec.h"

using namespace RandomAccessLZWBuffer;

namespace {

// Packs an element type and a block size into one type, because a typed test receives a single
// type parameter. The tests read both back through Element and kBlock, and the codec and
// dictionary types follow from them.
template <typename T, uint32_t N>
struct TConfig {
    using Element = T;
    static constexpr uint32_t kBlock = N;
    using Codec = CLzwBlockCodec<T, N>;
    using Dictionary = TLzwDictionary<T, N>;
};

// Initial and working dictionaries of one buffer.
template <typename Config>
struct TCodecRig {
    using T = typename Config::Element;
    using Codec = typename Config::Codec;
    // Filled once by the constructor, then handed to every encode and decode as the starting
    // point, so one rig can code many blocks in a row.
    std::unique_ptr<typename Config::Dictionary> initial = std::make_unique<typename Config::Dictionary>();
    // Keeps the state of the last call. Tests read its count and width right after Encode or
    // Decode, so a further call in between would change what they see.
    std::unique_ptr<typename Config::Dictionary> work = std::make_unique<typename Config::Dictionary>();

    // Chooses the alphabet for the life of the rig. The plain dictionary holds the single values
    // up to kPlainLargestValue; the seeded one also holds strings with the unknown marker. Encode
    // and Decode share it, so both sides start from equal codes.
    explicit TCodecRig(bool plain) {
        if (plain)
            Codec::InitPlainDictionary(*initial, Codec::kPlainLargestValue);
        else
            Codec::InitSeededDictionary(*initial, Codec::kUnknownMarker);
    }
    std::vector<uint8_t> Encode(const std::vector<T>& data, uint64_t capacity = 0) {
        // Zero stands for the default, so a real capacity of 0 cannot be asked for. Four bytes per
        // element are ample: a code covers at least one element and is at most 13 bits wide in
        // these configurations.
        if (capacity == 0) capacity = 4 * Config::kBlock + 64;
        std::vector<uint8_t> out(capacity, 0xAA);  // the coder must not rely on zeros
        const uint32_t n =
            Codec::EncodeBlock(*initial, *work, out.data(), capacity, data.data(), uint32_t(data.size()));
        // The coder returns the bytes written, or 0 when it refuses the block. A failure therefore
        // looks the same as an empty block: an empty vector.
        out.resize(n);
        return out;
    }
    // Decodes into an output of one block; returns the elements produced.
    std::vector<T> Decode(const std::vector<uint8_t>& coded, uint32_t wanted) {
        // Sized to a full block even when fewer elements are wanted, since the last code is copied
        // whole and may run past wanted.
        std::vector<T> out(Config::kBlock);
        const uint32_t n = Codec::DecodeBlock(*initial, *work, coded.data(), coded.size(),
                                              out.data(), Config::kBlock, wanted);
        // A count above kBlock would enlarge the vector here, which is how the damaged-stream
        // tests can notice it from the size alone.
        out.resize(n);
        return out;
    }
};

// The n codes of the given widths read from the start of a stream.
std::vector<uint32_t> ReadCodes(const std::vector<uint8_t>& coded, const std::vector<uint32_t>& widths) {
    std::vector<uint32_t> codes;
    // Bit position over the whole stream. Codes are packed lowest bit first and cross byte
    // borders: in bytes 05 58 02 the first 9 bits give 5, then 7 bits of 0x58 give 44 and the low
    // 2 bits of 0x02 add 256, making 300. The widths together must not exceed the bits in the
    // stream, as nothing checks p.
    uint64_t p = 0;
    for (uint32_t w : widths) {
        uint32_t code = 0;
        for (uint32_t j = 0; j < w; ++j, ++p)
            code |= uint32_t((coded[p / 8] >> (p % 8)) & 1) << j;
        codes.push_back(code);
    }
    return codes;
}

// Builds the same block for the same arguments each time. Values come straight from the generator
// with a modulo rather than through a standard distribution, whose results may differ between
// libraries.
template <typename T>
std::vector<T> MakeData(int shape, uint32_t n, uint32_t seed, bool allowMarker) {
    std::mt19937 rng(seed);
    // Stays inside the plain alphabet of 256 or 1024 values, so these blocks can be coded with
    // either dictionary.
    const uint32_t maxValue = sizeof(T) == 1 ? 255 : 1023;
    // For 16-bit elements the marker lies outside the plain alphabet, which is why callers allow
    // it only with the seeded dictionary.
    const T marker = T(sizeof(T) == 1 ? 0xFF : 0xFFFF);
    std::vector<T> data(n);
    for (uint32_t i = 0; i < n; ++i) {
        switch (shape) {
            case 0: data[i] = T(rng() % (maxValue + 1)); break;                 // random
            case 1: data[i] = 0; break;                                       // one run
            // Values 0 to 4 in runs of 37: indexes 0 to 36 hold 0, 37 to 73 hold 1, and index 185
            // starts again with 0.
            case 2: data[i] = T((i / 37) % 5); break;                         // short runs
            case 3: data[i] = T(i % 13 == 0 ? rng() % 8 : (i % 7) + 1); break;  // near-periodic
            default:  // mate lengths with unknown entries, as precalculated data look
                // With markers disallowed the first draw is skipped, so one seed gives different
                // numbers with and without them, not just different marker places.
                data[i] = (allowMarker && rng() % 4 == 0) ? marker : T(rng() % 12);
        }
    }
    return data;
}

}  // namespace

// Holds nothing: each test builds its own rig, because the dictionary kind is chosen at run time
// inside the test.
template <typename Config>
class LzwCodecTest : public ::testing::Test {};

using Configs = ::testing::Types<TConfig<uint8_t, 8192>, TConfig<uint8_t, 16384>,
                                 TConfig<uint16_t, 8192>, TConfig<uint16_t, 16384>>;
TYPED_TEST_SUITE(LzwCodecTest, Configs);

TYPED_TEST(LzwCodecTest, InitialDictionariesAreSortedAndSized) {
    using T = typename TypeParam::Element;
    using Codec = typename TypeParam::Codec;
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "seeded");
        TCodecRig<TypeParam> rig(plain);
        const auto& d = *rig.initial;
        // Seeded counts add up from three groups. For bytes: 256 single values, 20 pairs of a
        // value 1 to 20 with the marker, and 127 marker runs of 2 to 128, which makes 403. For
        // 16-bit elements the single marker is an extra entry: 1024 + 20 + 128 = 1172.
        const uint32_t count = plain ? (sizeof(T) == 1 ? 256 : 1024) : (sizeof(T) == 1 ? 403 : 1172);
        // The sizes fit records of 3 units plus the length for bytes, and 2 plus the length for
        // 16-bit elements. Seeded bytes: 256 * 4 + 20 * 5 + 127 * 3 + 8255 = 9760, where 8255 is
        // the sum of the run lengths 2 to 128.
        const uint32_t used = plain ? (sizeof(T) == 1 ? 1024 : 3072) : (sizeof(T) == 1 ? 9760 : 11664);
        EXPECT_EQ(d.m_nCount, count);
        EXPECT_EQ(d.m_nUsed, used);
        // The width must leave room for added entries: 256 or 403 entries need 9 bits, 1024 or
        // 1172 need 11.
        EXPECT_EQ(d.m_nWidth, sizeof(T) == 1 ? 9u : 11u);
        EXPECT_EQ(d.m_nThreshold, 1u << d.m_nWidth);
        // Code order is sort order: every entry is found at its own code.
        for (uint32_t code = 0; code < d.m_nCount; ++code) {
            const uint32_t offset = d.m_anOffsets[code];
            // The offset table and the code stored in the record must name each other, or encoder
            // and decoder would disagree about an entry.
            ASSERT_EQ(Codec::RecordCode(d, offset), code);
            const auto [found, position] =
                Codec::FindString(d, Codec::RecordElements(d, offset), Codec::RecordLength(d, offset));
            ASSERT_TRUE(found);
            ASSERT_EQ(position, code);
        }
    }
}

TYPED_TEST(LzwCodecTest, SeededEntriesSitWhereTheirCodesSay) {
    using T = typename TypeParam::Element;
    using Codec = typename TypeParam::Codec;
    TCodecRig<TypeParam> rig(false);
    const auto& d = *rig.initial;
    const T m = Codec::kUnknownMarker;
    // Copies the string of one code out of its record, so that it can be compared with a literal
    // vector.
    auto entry = [&](uint32_t code) {
        const uint32_t offset = d.m_anOffsets[code];
        const T* e = Codec::RecordElements(d, offset);
        return std::vector<T>(e, e + Codec::RecordLength(d, offset));
    };
    if constexpr (sizeof(T) == 1) {
        EXPECT_EQ(entry(0), std::vector<T>{0});
        EXPECT_EQ(entry(1), std::vector<T>{1});
        // A pair sorts right behind its first value, so values 1 to 20 take two codes each: value
        // v sits at 2v - 1 and its pair at 2v. From 21 on a value is shifted by 20, hence 21 at
        // code 41.
        EXPECT_EQ(entry(2), (std::vector<T>{1, m}));
        EXPECT_EQ(entry(40), (std::vector<T>{20, m}));
        EXPECT_EQ(entry(41), std::vector<T>{21});
        EXPECT_EQ(entry(275), std::vector<T>{255});
        EXPECT_EQ(entry(276), std::vector<T>(2, m));
        EXPECT_EQ(entry(402), std::vector<T>(128, m));
    } else {
        // The 16-bit marker sorts ahead of 0, as -1 would, so its 128 runs take codes 0 to 127 and
        // the values are shifted by 128 against the byte layout.
        EXPECT_EQ(entry(0), std::vector<T>{m});
        EXPECT_EQ(entry(127), std::vector<T>(128, m));
        EXPECT_EQ(entry(128), std::vector<T>{0});
        EXPECT_EQ(entry(129), std::vector<T>{1});
        EXPECT_EQ(entry(130), (std::vector<T>{1, m}));
        EXPECT_EQ(entry(169), std::vector<T>{21});
        EXPECT_EQ(entry(1171), std::vector<T>{1023});
    }
}

TYPED_TEST(LzwCodecTest, OneElementCodesToOneCode) {
    using T = typename TypeParam::Element;
    for (bool plain : {true, false}) {
        TCodecRig<TypeParam> rig(plain);
        const std::vector<T> data{T(5)};
        const auto coded = rig.Encode(data);
        // One code of 9 or 11 bits is rounded up to whole bytes.
        ASSERT_EQ(coded.size(), 2u);
        const uint32_t width = sizeof(T) == 1 ? 9 : 11;
        const uint32_t code = ReadCodes(coded, {width})[0];
        // In the seeded dictionary value 5 sits at 2 * 5 - 1 = 9, and 128 higher for 16-bit
        // elements.
        EXPECT_EQ(code, plain ? 5u : (sizeof(T) == 1 ? 9u : 137u));
        // The second byte carries 1 or 3 bits of the code. The rest must have been cleared by the
        // coder, as the buffer was filled with 0xAA.
        EXPECT_EQ(uint32_t(coded[1]) >> (width - 8), 0u) << "unused high bits are 0";
        EXPECT_EQ(rig.Decode(coded, 1), data);
    }
}

TYPED_TEST(LzwCodecTest, ThirdEqualElementUsesTheCodeBeingAdded) {
    using T = typename TypeParam::Element;
    TCodecRig<TypeParam> rig(true);
    const std::vector<T> data{7, 7, 7};
    const auto coded = rig.Encode(data);
    const uint32_t width = sizeof(T) == 1 ? 9 : 11;
    // The first free code, given to the string 7 7. The encoder uses it at once, before the
    // decoder has seen that entry completed, so the decoder has to form it from the previous
    // string and that string's own first element.
    const uint32_t added = sizeof(T) == 1 ? 256 : 1024;
    const auto codes = ReadCodes(coded, {width, width});
    EXPECT_EQ(codes[0], 7u);
    EXPECT_EQ(codes[1], added);
    EXPECT_EQ(rig.Decode(coded, 3), data);
}

TYPED_TEST(LzwCodecTest, FullDictionaryStopsGrowingAtTheWidestCode) {
    using T = typename TypeParam::Element;
    constexpr uint32_t N = TypeParam::kBlock;
    TCodecRig<TypeParam> rig(true);
    // Random values rarely repeat a string, so nearly every code adds an entry and the dictionary
    // fills long before the block ends.
    const auto data = MakeData<T>(0, N, 11, false);
    const auto coded = rig.Encode(data);
    ASSERT_GT(coded.size(), 0u);
    EXPECT_EQ(rig.work->m_nCount, N / 4);
    // The limit of 2048 or 4096 entries is itself a power of two, and reaching it still widens the
    // code by one bit, to 12 or 13.
    EXPECT_EQ(rig.work->m_nWidth, N == 8192 ? 12u : 13u);
    EXPECT_EQ(rig.Decode(coded, N), data);
    // The decoder has to stop growing at the same entry as the encoder; otherwise the two would
    // read codes with different widths.
    EXPECT_EQ(rig.work->m_nCount, N / 4);
}

TYPED_TEST(LzwCodecTest, RoundTripsManyShapesAndSizes) {
    using T = typename TypeParam::Element;
    constexpr uint32_t N = TypeParam::kBlock;
    for (bool plain : {true, false}) {
        TCodecRig<TypeParam> rig(plain);
        // An empty block has no codes at all.
        EXPECT_TRUE(rig.Encode({}).empty());
        EXPECT_TRUE(rig.Decode({}, 0).empty());
        for (int shape = 0; shape < 5; ++shape) {
            // Covers the shortest blocks, sizes around 256, and a block that is one short of full
            // as well as a full one.
            for (uint32_t n : {1u, 2u, 3u, 4u, 100u, 255u, 256u, 257u, 1000u, N / 2, N - 1, N}) {
                SCOPED_TRACE(testing::Message() << (plain ? "plain" : "seeded") << " shape " << shape
                                                << " n " << n);
                const auto data = MakeData<T>(shape, n, n * 7 + shape, !plain);
                const auto coded = rig.Encode(data);
                // Guards against a refused block, which would also come back empty.
                ASSERT_GT(coded.size(), 0u);
                ASSERT_EQ(rig.Decode(coded, n), data);
            }
        }
    }
}

TYPED_TEST(LzwCodecTest, PartialDecodeStopsAfterTheCodeThatReachesWanted) {
    using T = typename TypeParam::Element;
    constexpr uint32_t N = TypeParam::kBlock;
    TCodecRig<TypeParam> rig(true);
    const auto data = MakeData<T>(2, N, 3, false);
    const auto coded = rig.Encode(data);
    // 36, 37 and 38 lie around the end of the first run, where the decoded string changes value.
    for (uint32_t wanted : {1u, 2u, 36u, 37u, 38u, 1000u, N - 1}) {
        const auto part = rig.Decode(coded, wanted);
        ASSERT_GE(part.size(), wanted);
        ASSERT_LT(part.size(), N + 1);
        // Compares the surplus elements after wanted too: they must be real data. The size check
        // above keeps the comparison inside data.
        EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin())) << wanted;
    }
    // Runs of 37: the first codes cover 1, 2, 3, ... elements, so wanted 2
    // takes exactly two codes and wanted 4 ends inside the third.
    EXPECT_EQ(rig.Decode(coded, 2).size(), 3u);
    EXPECT_EQ(rig.Decode(coded, 4).size(), 6u);
}

TYPED_TEST(LzwCodecTest, CapacityTooSmallGivesZero) {
    using T = typename TypeParam::Element;
    TCodecRig<TypeParam> rig(true);
    const auto data = MakeData<T>(0, 500, 5, false);
    const auto coded = rig.Encode(data);
    ASSERT_GT(coded.size(), 2u);
    // A buffer of exactly the needed size is enough, and the capacity has no influence on the
    // bytes.
    EXPECT_EQ(rig.Encode(data, coded.size()), coded);
    // One byte less gives nothing at all rather than a shortened stream.
    EXPECT_TRUE(rig.Encode(data, coded.size() - 1).empty());
    EXPECT_TRUE(rig.Encode(data, 1).empty());
}

TYPED_TEST(LzwCodecTest, DamagedStreamsFailOrStayInBounds) {
    using T = typename TypeParam::Element;
    constexpr uint32_t N = TypeParam::kBlock;
    for (bool plain : {true, false}) {
        TCodecRig<TypeParam> rig(plain);
        const auto data = MakeData<T>(4, N, 9, !plain);
        const auto coded = rig.Encode(data);
        // Truncated: too few bits for the whole block.
        for (size_t keep : {size_t(0), size_t(1), coded.size() / 2, coded.size() - 1}) {
            const std::vector<uint8_t> cut(coded.begin(), coded.begin() + keep);
            // The last byte holds at least one bit of the last code, so losing even that byte
            // leaves the block incomplete. Elements decoded before the gap are not reported.
            EXPECT_TRUE(rig.Decode(cut, N).empty()) << keep;
        }
        // Flipped bits: any result, but never more than the output holds.
        std::mt19937 rng(plain ? 1 : 2);
        for (int trial = 0; trial < 200; ++trial) {
            auto damaged = coded;
            damaged[rng() % damaged.size()] ^= uint8_t(1u << (rng() % 8));
            EXPECT_LE(rig.Decode(damaged, N).size(), N);
        }
        // Random bytes and all-ones (codes far above the dictionary).
        for (int trial = 0; trial < 50; ++trial) {
            std::vector<uint8_t> noise(rng() % 4000 + 1);
            for (auto& b : noise) b = uint8_t(rng());
            EXPECT_LE(rig.Decode(noise, N).size(), N);
        }
        // All-ones gives 511 or 2047 as the first code, above every entry of either dictionary.
        EXPECT_TRUE(rig.Decode(std::vector<uint8_t>(64, 0xFF), 10).empty());
    }
}

TEST(LzwCodecKnownStreams, EightKiBOfZerosWithThePlainDictionary) {
    using Config = TConfig<uint8_t, 8192>;
    TCodecRig<Config> rig(true);
    const std::vector<uint8_t> data(8192, 0);
    const auto coded = rig.Encode(data);
    // The codes cover runs of 1, 2, 3 and so on up to 127, together 8128 elements, and the last
    // one takes the remaining 64. The dictionary ends below 512 entries, so the width stays at 9.
    EXPECT_EQ(coded.size(), 144u);  // 128 codes of 9 bits
    const auto codes = ReadCodes(coded, std::vector<uint32_t>(128, 9));
    EXPECT_EQ(codes[0], 0u);
    EXPECT_EQ(codes[1], 256u);       // the run of 2
    EXPECT_EQ(codes[127], 256u + 62u);  // the run of 64
    EXPECT_EQ(rig.work->m_nCount, 256u + 127u);  // runs of 2 to 128 were added
    EXPECT_EQ(rig.Decode(coded, 8192), data);
}

TEST(LzwCodecKnownStreams, EightKiBOfUnknownsWithTheSeededDictionary) {
    using Config = TConfig<uint8_t, 8192>;
    TCodecRig<Config> rig(false);
    const std::vector<uint8_t> data(8192, 255);
    const auto coded = rig.Encode(data);
    // The first code covers 128 markers and each next one a marker more: 53 codes reach 8162 and
    // the 54th takes the last 30. That is 486 bits, rounded up to 61 bytes.
    EXPECT_EQ(coded.size(), 61u);  // 54 codes of 9 bits
    EXPECT_EQ(ReadCodes(coded, {9})[0], 402u);
    EXPECT_EQ(rig.Decode(coded, 8192), data);
}

TEST(LzwCodecKnownStreams, CodeAboveTheDictionaryFails) {
    using Config = TConfig<uint8_t, 8192>;
    TCodecRig<Config> rig(true);
    // 9-bit codes: 5, then 300 while the dictionary holds 256 entries (257 would be next).
    const uint32_t first = 5, second = 300;
    const uint32_t bits = first | (second << 9);
    const std::vector<uint8_t> coded{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16)};
    // Decoding stops once wanted is reached, so the bad second code is not looked at.
    EXPECT_EQ(rig.Decode(coded, 1).size(), 1u);
    EXPECT_TRUE(rig.Decode(coded, 2).empty());
    // The first code may not be the one being added either.
    const std::vector<uint8_t> first256{0x00, 0x01};
    // These bytes read as code 256. At the start there is no previous string from which an entry
    // could be formed.
    EXPECT_TRUE(rig.Decode(first256, 1).empty());
}

TEST(LzwCodecKnownStreams, OutputLimitIsHonoured) {
    using Config = TConfig<uint8_t, 8192>;
    TCodecRig<Config> rig(false);
    const std::vector<uint8_t> coded = rig.Encode(std::vector<uint8_t>(300, 255));
    // The tests below call the codec directly, because the rig's Decode passes a whole block as
    // the output limit.
    std::vector<uint8_t> out(300);
    // The first code alone yields 128 elements: it does not fit into 100.
    EXPECT_EQ(Config::Codec::DecodeBlock(*rig.initial, *rig.work, coded.data(), coded.size(),
                                         out.data(), 100, 50),
              0u);
    EXPECT_EQ(Config::Codec::DecodeBlock(*rig.initial, *rig.work, coded.data(), coded.size(),
                                         out.data(), 300, 300),
              300u);
}

TEST(LzwCodecKnownStreams, SixteenBitElementsOutsideTheAlphabetAreRefused) {
    TCodecRig<TConfig<uint16_t, 8192>> plain(true);
    // 1024 is the first value past the plain alphabet. Byte elements have no such case, since 256
    // entries cover every byte.
    EXPECT_TRUE(plain.Encode({1, 2, 1024}).empty());
    EXPECT_TRUE(plain.Encode({0xFFFF}).empty());
    TCodecRig<TConfig<uint16_t, 16384>> seeded(false);
    // The bad element stands in the middle: the whole block is refused, not just cut off before
    // it.
    EXPECT_TRUE(seeded.Encode({3, 2000, 3}).empty());
    EXPECT_FALSE(seeded.Encode({3, 0xFFFF, 3}).empty());
}
