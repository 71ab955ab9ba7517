// LZ4-format codec: exact blocks of known data, the match rules of every
// written stream, round trips through blocks and containers, the reference
// decoder, damaged input, and the file writers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "precalc/lz4_codec.h"
#include "solver/processor_count.h"

#ifdef QUORVANE_HAVE_LZ4
#include <lz4.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// A C-allocated output slot, freed at scope end.
struct TOut {
    // Null until a codec call fills it, which makes the destructor's free a no-op when nothing was
    // allocated. Memory put here by hand must come from malloc, as some tests below do.
    uint8_t* p = nullptr;
    uint64_t size = 0;
    ~TOut() { std::free(p); }
    Bytes bytes() const { return Bytes(p, p + size); }
};

// Little-endian read that does no bounds check of its own, so at + 4 must not pass the end. Each
// byte is widened to uint32_t before the shift, which keeps a top byte of 128 or more out of an
// int's sign bit.
uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

uint64_t Get64(const Bytes& b, size_t at) {
    return uint64_t(Get32(b, at)) | uint64_t(Get32(b, at + 4)) << 32;
}

// Compresses with the plain or the extended encoder and returns a copy of the result. A refusal is
// recorded as a non-fatal failure and gives an empty vector, so the calling test goes on.
Bytes Block(const Bytes& data, bool extended) {
    TOut out;
    const bool ok = extended ? CompressLz4eBlock(data.data(), data.size(), &out.p, &out.size, true)
                             : CompressLz4Block(data.data(), data.size(), &out.p, &out.size);
    EXPECT_TRUE(ok);
    return ok ? out.bytes() : Bytes{};
}

// DecompressLz4 as a value; nullopt-like: ok false.
bool Decode(const Bytes& src, Bytes& decoded) {
    TOut out;
    const bool ok = DecompressLz4(src.data(), src.size(), &out.p, &out.size);
    if (!ok) {
        // A failed decode must also report size 0. The caller's vector is cleared so that bytes of
        // an earlier decode can't pass for this one's result.
        EXPECT_EQ(out.size, 0u);
        decoded.clear();
        return false;
    }
    decoded = out.bytes();
    return true;
}

// One step of a stream: copy this many literals, then `match` bytes from `distance` back in the
// output. The closing sequence has match and distance 0.
struct TSequence {
    uint64_t literals, match, distance;
};

// Parses a stream written by the encoders and checks the rules every written
// stream obeys; ends with a literal-only sequence.
std::vector<TSequence> ParseAndCheck(const Bytes& block) {
    std::vector<TSequence> seqs;
    // The fourth magic byte picks the sequence coding: 'e' for the extended form, otherwise the
    // plain one.
    const bool extended = block[3] == 'e';
    // The stream starts behind the 16-byte header. ip walks the written bytes, while op counts the
    // bytes they decode to. Most reads go through at(), so a stream that breaks off throws instead
    // of being read past its end.
    size_t ip = 16;
    uint64_t op = 0;
    // Adds the continuation bytes of a length: a byte of 255 means another follows, any smaller
    // one ends the count. A literal nibble of 15 followed by FF 00 is 15 + 255 + 0 = 270, so an
    // exact multiple still needs the 00.
    auto rest = [&](uint64_t& count) {
        uint8_t b;
        do { b = block.at(ip++); count += b; } while (b == 255);
    };
    while (ip < block.size()) {
        const uint8_t token = block[ip++];
        uint64_t k = token >> 4;
        if (k == 15) rest(k);
        ip += k;
        op += k;
        // Input that ends right after the literals is the closing sequence. It must be caught
        // here, because the code below would go on to read an offset that isn't there.
        if (ip == block.size()) {
            EXPECT_EQ(token & 15, 0) << "closing sequence has no match";
            seqs.push_back({k, 0, 0});
            break;
        }
        // The low nibble stores the match length less 4. A value of 15 gives 19 and announces that
        // more length bytes follow.
        uint64_t len = (token & 15) + 4, d = 0;
        if (!extended) {
            // In the plain form the two offset bytes come first and the rest of the length behind
            // them, so the order of these reads matters.
            d = block.at(ip) | block.at(ip + 1) << 8;
            ip += 2;
            if ((token & 15) == 15) rest(len);
        } else {
            bool wide = false;
            if ((token & 15) == 15) {
                // The extended form puts a byte before the offset, since its top bit says whether
                // the offset has two or three bytes. The low 7 bits add to 19, and 127 there calls
                // for continuation bytes: FF 00 means wide and 19 + 127 + 0 = 146.
                const uint8_t e = block.at(ip++);
                wide = e & 128;
                len = 19 + (e & 127);
                if ((e & 127) == 127) rest(len);
            }
            d = block.at(ip) | block.at(ip + 1) << 8;
            if (wide) d |= uint64_t(block.at(ip + 2)) << 16;
            ip += wide ? 3 : 2;
            // The three-byte offset must be used exactly when the distance doesn't fit in two
            // bytes; a needlessly wide one fails as well.
            EXPECT_EQ(wide, d >= 65536);
        }
        EXPECT_GE(d, 4u);
        EXPECT_LE(d, op);
        EXPECT_GE(len, 4u);
        // A match closer than 16 bytes may not overlap its own output. Longer repeats are built up
        // by doubling: 100 equal bytes become 4 literals, 4 at distance 4, 8 at distance 8, then
        // 84 at distance 16.
        if (d < 16) {
            EXPECT_LE(len, d);
        }
        EXPECT_LE(d, extended ? 16777215u : 65535u);
        // A far match needs at least 19 bytes, because only the extension byte, present from that
        // length on, can carry the wide flag.
        if (d > 65535) {
            EXPECT_GE(len, 19u);
        }
        op += len;
        seqs.push_back({k, len, d});
    }
    // The header must agree with the stream: offset 4 holds the decoded size, offset 8 the size of
    // the whole block including its 16 header bytes.
    EXPECT_EQ(op, Get32(block, 4));
    EXPECT_EQ(Get32(block, 8), block.size());
    return seqs;
}

// Builds n bytes of one of five shapes. The same arguments give the same bytes, which lets tests
// call it again for the expected data instead of keeping a copy.
Bytes MakeData(int shape, size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes data(n);
    static const char* words[] = {"mate ", "in ", "two ", "Kxe4 ", "Qh5+ ", "defence ", "\n"};
    size_t i = 0;
    switch (shape) {
        case 0: for (auto& b : data) b = uint8_t(rng()); break;   // random
        case 1: break;                                           // zeros
        // The sum of the two remainders repeats every 21 bytes, so this shape offers long matches
        // at short distances.
        case 2: for (i = 0; i < n; ++i) data[i] = uint8_t(i % 7 + i % 3); break;  // periodic
        case 3:  // words
            while (i < n) for (const char* c = words[rng() % 7]; *c && i < n; ++c) data[i++] = uint8_t(*c);
            break;
        default:  // sparse mate lengths with unknowns, as precalculated data
            for (auto& b : data) b = rng() % 5 == 0 ? uint8_t(rng() % 10) : (rng() % 9 == 0 ? 255 : 0);
    }
    return data;
}

#ifdef QUORVANE_HAVE_LZ4
// The "LZ4 " sequence stream decoded by the reference library. Our streams
// may end with a match whose length bytes sit in the last five input bytes,
// which the published format reserves for literals; the reference decoder
// refuses to read there, so it gets 16 bytes of slack behind the stream and
// is told to stop at the declared size (it never reaches the slack).
Bytes ReferenceDecode(const Bytes& block) {
    // The declared size is passed as an int, so this helper is only for blocks that decode to less
    // than 2 GiB.
    const int decoded = int(Get32(block, 4));
    Bytes stream(block.begin() + 16, block.end());
    stream.resize(stream.size() + 16, 0);
    // One spare byte keeps the buffer non-empty when the declared size is 0.
    Bytes out(decoded + 1);
    const int n = LZ4_decompress_safe_partial(reinterpret_cast<const char*>(stream.data()),
                                              reinterpret_cast<char*>(out.data()),
                                              int(stream.size()), decoded, decoded);
    // A refusal becomes a two-byte marker. None of the inputs compared with this result is two
    // bytes long, so the marker can't match by chance, whereas an empty vector would equal the
    // empty input.
    if (n < 0) return Bytes{0xDE, 0xAD};
    out.resize(n);
    return out;
}
#endif

// The name depends only on the run's seed and the given suffix. Tests therefore use suffixes of
// their own and delete their files when done.
std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("quorvane_lz4_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + name);
}

// A file that can't be opened reads as empty, so callers check the size before they index into the
// result.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Lz4CodecBlocks, KnownSmallBlocks) {
    // Empty input still makes a 17-byte block: the header and one closing token with no literals
    // and no match.
    const Bytes empty = Block({}, false);
    EXPECT_EQ(empty, (Bytes{'L', 'Z', '4', ' ', 0, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0x00}));

    const Bytes abc = Block({'a', 'b', 'c'}, false);
    ASSERT_EQ(abc.size(), 20u);
    EXPECT_EQ(Bytes(abc.end() - 4, abc.end()), (Bytes{0x30, 'a', 'b', 'c'}));

    // The stream is token 40 with four literals and a match of 4 at distance 4, token 04 for 8 at
    // distance 8, then 0F with offset 16 and rest 41 hex, 19 + 65 = 84. That gives 4 + 4 + 8 + 84
    // = 100 bytes, followed by the closing 00.
    Bytes hundred(100, 'a');
    const Bytes plain = Block(hundred, false);
    const Bytes expectPlain{'L', 'Z', '4', ' ', 100, 0, 0, 0, 31, 0, 0, 0, 0, 0, 0, 0,
                            0x40, 'a', 'a', 'a', 'a', 0x04, 0x00, 0x04, 0x08, 0x00,
                            0x0F, 0x10, 0x00, 0x41, 0x00};
    EXPECT_EQ(plain, expectPlain);
    Bytes expectExtended = expectPlain;
    // Only the magic and the long match differ: the extension byte 41 hex (not wide, 19 + 65 = 84)
    // moves in front of the offset 10 00. The short matches are coded alike in both forms.
    expectExtended[3] = 'e';
    expectExtended[26] = 0x0F;
    expectExtended[27] = 0x41;
    expectExtended[28] = 0x10;
    expectExtended[29] = 0x00;
    EXPECT_EQ(Block(hundred, true), expectExtended);
}

// Lengths on both sides of the points where the literal count needs another byte: 14 fits the
// nibble, 15 needs a 00 behind it, and 270 = 15 + 255 needs FF 00.
TEST(Lz4CodecBlocks, LiteralRunLengths) {
    struct Case { size_t n; Bytes head; };
    for (const Case& c : {Case{14, {0xE0}}, Case{15, {0xF0, 0x00}}, Case{16, {0xF0, 0x01}},
                          Case{270, {0xF0, 0xFF, 0x00}}, Case{271, {0xF0, 0xFF, 0x01}}}) {
        const Bytes data = MakeData(0, c.n, 77);
        const Bytes block = Block(data, false);
        // The exact size shows that the random bytes were stored as a single run of literals with
        // no match among them.
        ASSERT_EQ(block.size(), 16 + c.head.size() + c.n) << c.n;
        EXPECT_EQ(Bytes(block.begin() + 16, block.begin() + 16 + c.head.size()), c.head) << c.n;
        Bytes back;
        ASSERT_TRUE(Decode(block, back));
        EXPECT_EQ(back, data);
    }
}

TEST(Lz4CodecBlocks, SequenceWriters) {
    uint8_t out[64];
    // Distance 65,535 fits two bytes; a long match's rest follows the offset.
    ASSERT_EQ(WriteLz4Sequence(out, 0, 20, nullptr, 65535), 4u);
    // 20 is 19 + 1, so the nibble is 15 and the rest byte 01 stands behind the offset FF FF.
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x0F, 0xFF, 0xFF, 0x01}));
    // "LZ4e": 146 bytes at 70,000: extension FF, rest 00, then three offset bytes.
    ASSERT_EQ(WriteLz4eSequence(out, 0, 146, nullptr, 70000), 6u);
    // 70,000 is 11170 hex, written low byte first as 70 11 01. The extension FF is the wide flag
    // plus 127, and 19 + 127 leaves a rest of 0.
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x0F, 0xFF, 0x00, 0x70, 0x11, 0x01}));
    // Short matches carry their length in the token only.
    const uint8_t lits[2] = {'x', 'y'};
    ASSERT_EQ(WriteLz4eSequence(out, 2, 18, lits, 300), 5u);
    // In 2E the high nibble is the two literals and the low one is 14, for a match of 14 + 4 = 18.
    // The distance 300 is 012C hex, stored as 2C 01.
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x2E, 'x', 'y', 0x2C, 0x01}));
    // No literals and no match write the bare closing token, without offset bytes.
    ASSERT_EQ(WriteLz4Sequence(out, 0, 0, nullptr, 0), 1u);
    EXPECT_EQ(out[0], 0x00);
}

TEST(Lz4CodecBlocks, FarRepeatsOnlyInTheExtendedVariant) {
    // The same 30 bytes 70,000 bytes apart, random bytes between.
    for (size_t repeat : {size_t(30), size_t(12)}) {
        Bytes data = MakeData(0, 70000 + repeat, 5);
        std::copy(data.begin(), data.begin() + repeat, data.begin() + 70000);
        const auto plain = ParseAndCheck(Block(data, false));
        const auto extended = ParseAndCheck(Block(data, true));
        bool far = false;
        for (const TSequence& s : extended) far |= s.distance == 70000;
        // The 30-byte repeat must be found across 70,000 bytes. The 12-byte one must not be used,
        // as a match below 19 bytes has no extension byte to mark a three-byte offset.
        EXPECT_EQ(far, repeat >= 19) << repeat;
        for (const TSequence& s : plain) EXPECT_LE(s.distance, 65535u);
    }
}

TEST(Lz4CodecBlocks, RoundTripsAndTheReferenceDecoderAgrees) {
    for (int shape = 0; shape < 5; ++shape) {
        // The sizes sit around the limits of the coding: the length nibble at 15, the first long
        // match at 19, the 255 and 270 steps, and the two-byte distance at 65,535.
        for (size_t n : {0, 1, 3, 4, 5, 15, 16, 17, 19, 100, 255, 256, 270, 4096, 65535, 65536,
                         65537, 200000}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " n " << n);
            const Bytes data = MakeData(shape, n, uint32_t(n * 5 + shape));
            for (bool extended : {false, true}) {
                const Bytes block = Block(data, extended);
                ASSERT_EQ(Get32(block, 4), n);
                ParseAndCheck(block);
                Bytes back;
                ASSERT_TRUE(Decode(block, back));
                ASSERT_EQ(back, data);
#ifdef QUORVANE_HAVE_LZ4
                // The reference library knows only the plain sequence coding, so extended blocks
                // are checked by our own decoder alone.
                if (!extended) {
                    EXPECT_EQ(ReferenceDecode(block), data);
                }
#endif
            }
        }
    }
}

TEST(Lz4CodecBlocks, LargeInputsRoundTrip) {
    // Past many pruning intervals of the plain window. Sparse data make every
    // position scan a full bucket, so they stay smaller.
    struct Case { int shape; size_t n; bool extended; };
    // Three MiB pass the plain window 48 times over. The extended cases stay below that form's
    // 16,777,215-byte reach, so they test long inputs but not its far limit.
    for (const Case& c : {Case{0, (3u << 20) + 11, false}, Case{2, 3u << 20, false},
                          Case{2, 3u << 20, true}, Case{4, (1u << 20) + 11, false},
                          Case{0, (1u << 20) + 3, true}, Case{4, (1u << 18) + 11, true}}) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " n " << c.n);
        const Bytes data = MakeData(c.shape, c.n, 99);
        const Bytes block = Block(data, c.extended);
        ParseAndCheck(block);
        Bytes back;
        ASSERT_TRUE(Decode(block, back));
        ASSERT_EQ(back, data);
#ifdef QUORVANE_HAVE_LZ4
        if (!c.extended) {
            EXPECT_EQ(ReferenceDecode(block), data);
        }
#endif
    }
}

TEST(Lz4CodecBlocks, PruningDropsWhatIsAWindowBehind) {
    TLz4HashTable table(kLz4HashBuckets);
    table[5].m_aPositions = {10, 100, 70000, 74464, 74465, 80000};
    table[9].m_aPositions = {1, 2};
    table[9].m_nStart = 1;
    // At 140,000 the plain window reaches back 65,535 bytes. Position 74,464 is 65,536 behind and
    // goes, while 74,465 just stays.
    PruneLz4HashBuckets(table, 140000);
    EXPECT_EQ(table[5].m_aPositions, (std::vector<uint32_t>{74465, 80000}));
    EXPECT_EQ(table[5].Size(), 2u);
    // This bucket entered with a start index of 1; both of its positions are far behind, so it
    // must count as empty afterwards.
    EXPECT_EQ(table[9].Size(), 0u);
    table[7].m_aPositions = {40, 50, 51, 16777000};
    // The same edge for the wide window: position 50 is exactly 16,777,216 behind and is dropped,
    // 51 is one nearer and stays.
    PruneLz4eHashBuckets(table, 16777216 + 50);
    EXPECT_EQ(table[7].m_aPositions, (std::vector<uint32_t>{51, 16777000}));
    // Bucket 5 still holds 74,465 and 80,000, both well inside the wide window, so this second
    // pruning must leave them.
    EXPECT_EQ(table[5].Size(), 2u);
}

TEST(Lz4CodecContainers, ChunkedContainerRoundTrips) {
    // The container has one chunk per processor, so the expected layout depends on the machine.
    // The floor of 1 keeps the divisions below valid if the count comes back as 0.
    const uint32_t cores = std::max<uint32_t>(GetProcessorCount(false, true), 1);
    // 16 * cores * 1000 splits evenly into chunks of 16,000. With 7 more bytes the chunk size
    // rounds up to 16,016 and the last chunk gets less.
    for (size_t n : {size_t(0), size_t(5), size_t(16) * cores * 1000, size_t(16) * cores * 1000 + 7,
                     size_t(300000)}) {
        SCOPED_TRACE(n);
        const Bytes data = MakeData(3, n, uint32_t(n));
        TOut out;
        ASSERT_TRUE(CompressLz4Chunked(data.data(), data.size(), &out.p, &out.size));
        const Bytes container = out.bytes();
        ASSERT_EQ(Bytes(container.begin(), container.begin() + 4), (Bytes{'l', 'z', '4', ' '}));
        EXPECT_EQ(Get32(container, 4), n);
        // Unlike in a single block, the size field at offset 8 leaves out the container's own 32
        // header bytes.
        EXPECT_EQ(Get32(container, 8), container.size() - 32);
        EXPECT_EQ(Get32(container, 12), cores);
        // Each chunk is a complete "LZ4 " block; sizes as the chunk split says.
        const uint64_t chunk = ((n + cores - 1) / cores + 15) / 16 * 16;
        size_t at = 32;
        uint64_t total = 0;
        for (uint32_t i = 0; i < cores; ++i) {
            ASSERT_EQ(Bytes(container.begin() + at, container.begin() + at + 4),
                      (Bytes{'L', 'Z', '4', ' '}));
            // The last chunk takes what is left, the others at most one chunk size. The inner
            // minimum stops the unsigned subtraction from wrapping when earlier chunks used up the
            // data: 5 bytes on 4 processors give a chunk size of 16 and lengths 5, 0, 0, 0.
            const uint64_t expected = i + 1 == cores ? n - std::min<uint64_t>(n, i * chunk)
                                                     : std::min<uint64_t>(chunk, n - std::min<uint64_t>(n, i * chunk));
            EXPECT_EQ(Get32(container, at + 4), expected);
            total += Get32(container, at + 4);
            // The chunk's own size field leads to the next one. Ending exactly at the container's
            // size below proves that there is no padding and nothing behind the last chunk.
            at += Get32(container, at + 8);
        }
        EXPECT_EQ(at, container.size());
        EXPECT_EQ(total, n);
        Bytes back;
        ASSERT_TRUE(Decode(container, back));
        EXPECT_EQ(back, data);
    }
}

TEST(Lz4CodecContainers, DumpCompressorChoosesTheForm) {
    const uint32_t cores = GetProcessorCount(false, true);
    for (size_t n : {size_t(1000), size_t(2097151), size_t(2097152)}) {
        const Bytes data = MakeData(2, n, 3);
        TOut out;
        ASSERT_TRUE(PackLz4Container(data.data(), data.size(), &out.p, &out.size));
        // Chunking starts at 2 MiB and needs more than one processor. The size one byte below pins
        // the threshold, and the first letter tells the forms apart, 'l' for a container and 'L'
        // for a single block.
        const bool chunked = n >= 2097152 && cores > 1;
        EXPECT_EQ(out.p[0], chunked ? 'l' : 'L') << n;
        Bytes back;
        TOut unpacked;
        ASSERT_TRUE(UnpackLz4Container(out.p, out.size, &unpacked.p, &unpacked.size));
        EXPECT_EQ(unpacked.bytes(), data);
    }
}

TEST(Lz4CodecDamage, TruncatedAndFlippedInputs) {
    const Bytes data = MakeData(3, 5000, 8);
    TOut chunked;
    ASSERT_TRUE(CompressLz4Chunked(data.data(), data.size(), &chunked.p, &chunked.size));
    for (const Bytes& good : {Block(data, false), Block(data, true), chunked.bytes()}) {
        // Every truncation fails: the stream no longer reaches the declared
        // size. Only dropping a closing token without literals leaves a
        // stream that ends with a match, which is whole.
        for (size_t keep = 0; keep < good.size(); ++keep) {
            Bytes back;
            // Applies to single blocks only: a container begins with 'l' and must fail at every
            // cut, even one that loses just a closing token.
            const bool whole = good[0] == 'L' && keep + 1 == good.size() && good.back() == 0x00;
            ASSERT_EQ(Decode(Bytes(good.begin(), good.begin() + keep), back), whole) << keep;
            if (whole) {
                EXPECT_EQ(back, data);
            }
        }
        // Flipped bytes: a failure or exactly the declared size, never a stray access.
        std::mt19937 rng(4);
        for (int trial = 0; trial < 2000; ++trial) {
            Bytes bad = good;
            const int flips = 1 + int(rng() % 3);
            // The XOR value lies in 1 to 255 and is never 0, so each flip really alters the byte
            // it hits.
            for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
            Bytes back;
            if (Decode(bad, back)) {
                // A flip can turn the fourth byte into '2', and that form declares its size at
                // offset 12 instead of 4. The expected size has to be read from the same field the
                // decoder used.
                const uint32_t at = bad[0] == 'L' && bad[3] == '2' ? 12 : 4;
                EXPECT_EQ(back.size(), Get32(bad, at));
            }
        }
    }
}

TEST(Lz4CodecDamage, HostileHeadersAndStreams) {
    // Makes a header with the chosen fourth byte and declared size, then appends the raw stream.
    // The block-size field stays 0, which the decoder accepts, so a refusal comes from the size or
    // the stream.
    auto block = [](char fourth, uint32_t decoded, Bytes stream) {
        Bytes b{'L', 'Z', '4', uint8_t(fourth), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(decoded >> (8 * i));
        for (uint8_t x : stream) b.push_back(x);
        return b;
    };
    struct Case { const char* what; Bytes src; };
    // Most cases have a single defect. In "extended offset cut" the extension 87 hex means wide
    // and 19 + 7 = 26, which with four literals fits the declared 30 exactly; only the third
    // offset byte is absent.
    const Case cases[] = {
        {"no magic", Bytes{'X', 'Z', '4', ' ', 0, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"short header", Bytes{'L', 'Z', '4', ' ', 0, 0, 0}},
        {"3 bytes", Bytes{'L', 'Z', '4'}},
        {"huge decoded size", block(' ', 0xFFFFFFF0u, {0x00})},
        {"size beyond the stream", block(' ', 1000, {0x10, 'a'})},
        {"literal count runs on", block(' ', 300, {0xF0, 255, 255, 255})},
        {"literals past the end", block(' ', 10, {0xA0, 'a', 'b'})},
        {"offset zero", block(' ', 8, {0x40, 'a', 'b', 'c', 'd', 0x00, 0x00, 0x00})},
        {"offset before the start", block(' ', 8, {0x40, 'a', 'b', 'c', 'd', 0x05, 0x00, 0x00})},
        {"match past the size", block(' ', 9, {0x40, 'a', 'b', 'c', 'd', 0x04, 0x04, 0x00, 0x00})},
        {"offset cut", block(' ', 8, {0x40, 'a', 'b', 'c', 'd', 0x04})},
        {"extended offset cut", block('e', 30, {0x4F, 'a', 'b', 'c', 'd', 0x87, 0x04, 0x00})},
        {"extension cut", block('e', 30, {0x4F, 'a', 'b', 'c', 'd'})},
        {"container too short", Bytes{'l', 'z', '4', ' ', 1, 0, 0, 0}},
        {"container huge size", [] {
             // Room for the container header and one block of the smallest size, 17 bytes, so the
             // length alone doesn't rule the input out.
             Bytes b(32 + 17, 0);
             std::memcpy(b.data(), "lz4 ", 4);
             b[4] = b[5] = b[6] = b[7] = 0xFF;
             b[12] = 1;
             return b;
         }()},
        {"container chunk missing", [] {
             Bytes b(32, 0);
             std::memcpy(b.data(), "lz4 ", 4);
             // One chunk is announced, but the input ends with the container header.
             b[12] = 1;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        TOut out;
        EXPECT_FALSE(DecompressLz4(c.src.data(), c.src.size(), &out.p, &out.size)) << c.what;
        EXPECT_EQ(out.size, 0u) << c.what;
    }
    // Huge sizes are refused before anything is allocated.
    TOut out;
    const Bytes huge = block(' ', 0xFFFFFFF0u, {0x00});
    EXPECT_FALSE(DecompressLz4(huge.data(), huge.size(), &out.p, &out.size));
    EXPECT_EQ(out.p, nullptr);
}

TEST(Lz4CodecDamage, ContainerWithDamagedChunkLeavesNoOutput) {
    const Bytes data = MakeData(2, 100000, 1);
    TOut packed;
    ASSERT_TRUE(CompressLz4Chunked(data.data(), data.size(), &packed.p, &packed.size));
    Bytes bad = packed.bytes();
    bad[bad.size() - 3] ^= 0xFF;  // inside the last chunk
    // The first chunk starts at offset 32, behind the container header, so this replaces the 'Z'
    // of its magic.
    bad[33] = 'X';                // and the first chunk's magic
    TOut out;
    // The output slot starts with a buffer of its own. After the failure the pointer must be null
    // as well as the size 0, so that the caller neither uses nor frees that buffer again.
    out.p = static_cast<uint8_t*>(std::malloc(10));
    out.size = 10;
    EXPECT_FALSE(DecompressLz4(bad.data(), bad.size(), &out.p, &out.size));
    EXPECT_EQ(out.p, nullptr);
    EXPECT_EQ(out.size, 0u);
}

TEST(Lz4CodecDecoder, AcceptedFormsBeyondWhatTheEncodersWrite) {
    Bytes back;
    // A stream that ends with a match, and an overlapping match at distance 1.
    Bytes endsInMatch{'L', 'Z', '4', ' ', 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0x44, 'a', 'b', 'c', 'd', 0x04, 0x00};
    // Token 44 hex is four literals and a match of 8 at distance 4. The copy has to read bytes it
    // has just written, which the encoders avoid at distances below 16.
    ASSERT_TRUE(Decode(endsInMatch, back));
    EXPECT_EQ(std::string(back.begin(), back.end()), "abcdabcdabcd");
    Bytes overlap{'L', 'Z', '4', ' ', 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x14, 'z', 0x01, 0x00};
    // One literal and a match of 8 at distance 1 repeat the 'z' to nine bytes, so the copy must
    // act as if done byte by byte.
    ASSERT_TRUE(Decode(overlap, back));
    EXPECT_EQ(std::string(back.begin(), back.end()), "zzzzzzzzz");
    // "LZ42" takes its size from offset 12; any other fourth byte means plain coding.
    Bytes old = Block(MakeData(3, 500, 2), false);
    // The size moves to offset 12 and its usual field is cleared, so a decoder that still read
    // offset 4 would see 0 and not return the 500 bytes.
    old[3] = '2';
    std::memcpy(&old[12], &old[4], 4);
    std::memset(&old[4], 0, 4);
    ASSERT_TRUE(Decode(old, back));
    EXPECT_EQ(back, MakeData(3, 500, 2));
    // The block-size field of a single block is not needed.
    Bytes noSize = Block(MakeData(2, 500, 2), false);
    std::memset(&noSize[8], 0, 4);
    ASSERT_TRUE(Decode(noSize, back));
    EXPECT_EQ(back, MakeData(2, 500, 2));
    // A given buffer that is too small is enlarged.
    TOut out;
    // The buffer comes from malloc because the decoder may replace it. On entry size is its
    // capacity, on return the number of decoded bytes.
    out.p = static_cast<uint8_t*>(std::malloc(4));
    out.size = 4;
    ASSERT_TRUE(DecompressLz4(noSize.data(), noSize.size(), &out.p, &out.size));
    EXPECT_EQ(out.bytes(), MakeData(2, 500, 2));
}

TEST(Lz4CodecFiles, WriteLz4eFile) {
    const Bytes data = MakeData(4, 70000, 12);
    const auto path = TempPath("whole.lz4");
    ASSERT_TRUE(WriteLz4eFile(data.data(), data.size(), path));
    const Bytes file = ReadFile(path);
    ASSERT_GE(file.size(), 16u);
    EXPECT_EQ(file[3], 'e');
    EXPECT_EQ(Get32(file, 8), file.size());
    Bytes back;
    ASSERT_TRUE(Decode(file, back));
    EXPECT_EQ(back, data);
    std::filesystem::remove(path);
    // The writer reports failure when the target's folder doesn't exist, and doesn't create it.
    EXPECT_FALSE(WriteLz4eFile(data.data(), data.size(), TempPath("no_such_dir") / "x.lz4"));
}

TEST(Lz4CodecFiles, PackFileLz4eBuckets) {
    // Two buckets: mostly zeros (fast to code) with varied bytes across the bucket edge.
    const size_t n = 16777216 + 5000;
    Bytes data(n, 0);
    const Bytes varied = MakeData(4, 20000, 6);
    // The varied bytes start 15,000 before the bucket edge and reach 5,000 past it, exactly to the
    // end of the data, so both buckets have something to code beyond zeros.
    std::copy(varied.begin(), varied.end(), data.begin() + 16777216 - 15000);
    const Bytes small = MakeData(3, 1000, 7);
    std::copy(small.begin(), small.end(), data.begin());

    // These sizes give two buckets, one short bucket and none at all.
    for (size_t size : {n, size_t(100000), size_t(0)}) {
        SCOPED_TRACE(size);
        const auto source = TempPath("source.bin");
        const auto target = TempPath("data.packed.lz4");
        {
            std::ofstream out(source, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(size));
        }
        std::FILE* in = std::fopen(source.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        // The source is passed as an open file and stays the caller's, who closes it afterwards.
        ASSERT_TRUE(PackFileLz4eBuckets(target, in, size, 6));
        std::fclose(in);
        const Bytes file = ReadFile(target);
        // Rounds up, so 16,777,216 + 5,000 bytes count as two buckets and an empty source as none.
        // An empty source still has to produce the 32-byte header.
        const uint64_t buckets = (size + 16777215) / 16777216;
        ASSERT_GE(file.size(), 32 + 8 * buckets);
        EXPECT_EQ(Get64(file, 0), file.size());
        EXPECT_EQ(Get64(file, 8), size);
        EXPECT_EQ(Get32(file, 16), 16777216u);
        EXPECT_EQ(Get32(file, 20), 0u);
        // The last argument of the call, 6, comes back as a two-byte field at offset 24.
        EXPECT_EQ(file[24] | file[25] << 8, 6);
        EXPECT_EQ(Bytes(file.begin() + 28, file.begin() + 32), (Bytes{'L', 'Z', '4', 'e'}));
        // Each body decodes alone once its block header is put back.
        for (uint64_t i = 0; i < buckets; ++i) {
            // The table behind the header holds the file offset of each body. A body ends where
            // the next begins, and the last one at the end of the file, so its entry needs no
            // successor.
            const uint64_t begin = Get64(file, 32 + 8 * i);
            const uint64_t end = i + 1 < buckets ? Get64(file, 40 + 8 * i) : file.size();
            const uint64_t length = std::min<uint64_t>(16777216, size - i * 16777216);
            // The bodies are stored without block headers, so one is rebuilt from the magic and
            // the bucket's length, here 16,777,216 and then 5,000. Decoding each alone shows that
            // no match reaches back into the bucket before.
            Bytes block{'L', 'Z', '4', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            for (int b = 0; b < 4; ++b) block[4 + b] = uint8_t(length >> (8 * b));
            block.insert(block.end(), file.begin() + begin, file.begin() + end);
            Bytes back;
            ASSERT_TRUE(Decode(block, back)) << i;
            ASSERT_TRUE(std::equal(back.begin(), back.end(), data.begin() + i * 16777216));
        }
        std::filesystem::path log = target;
        log += ".log";
        if (buckets > 0) {
            const Bytes line = ReadFile(log);
            const std::string text(line.begin(), line.end());
            const std::string last = std::to_string(buckets - 1);
            // A search limited to position 0 tests for a prefix. The last bucket's line must open
            // the log, so lines of earlier buckets may not stand before it.
            EXPECT_EQ(text.rfind("Compressed bucket " + last + ". Packed " + std::to_string(size) +
                                     " of " + std::to_string(size) + " (100%). Compression ratio ",
                                 0),
                      0u)
                << text;
        }
        std::filesystem::remove(source);
        std::filesystem::remove(target);
        std::filesystem::remove(log);
    }
}

TEST(Lz4CodecFiles, PackFileLz4eBucketsShortSourceFails) {
    const auto source = TempPath("short.bin");
    const auto target = TempPath("short.packed.lz4");
    {
        std::ofstream out(source, std::ios::binary);
        out << "only a few bytes";
    }
    std::FILE* in = std::fopen(source.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // The call announces 1,000 bytes but the source holds 16, and running out of input must be
    // reported as failure.
    EXPECT_FALSE(PackFileLz4eBuckets(target, in, 1000, 0));
    std::fclose(in);
    // Removing a file that doesn't exist is not an error, so the cleanup needn't know which
    // outputs the failed call left behind.
    std::filesystem::remove(source);
    std::filesystem::remove(target);
    std::filesystem::path log = target;
    log += ".log";
    std::filesystem::remove(log);
}
