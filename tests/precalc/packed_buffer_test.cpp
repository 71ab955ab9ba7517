// The packed random-access buffers: packed by the code itself from known data,
// then read back in memory and from disk, by several threads; damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/packed_buffer.h"
#include "support/scoped_temp_dir.h"

using namespace RandomAccessLZWBuffer;
using testing_support::TScopedTempDir;

namespace {

// Runs of equal values and scattered unknown markers, as precalculated data look.
template <typename T>
std::vector<T> SampleData(uint64_t count, uint32_t seed) {
    // A fixed seed gives the same data on each run, so a failing index can be reproduced.
    std::mt19937 random(seed);
    std::vector<T> data(count);
    T value = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // A new value is drawn for about one element in 16, which leaves runs for the coder to
        // use. The values stay below the marker written in the next line.
        if (random() % 16 == 0) value = T(random() % (sizeof(T) == 1 ? 60 : 1000));
        // The 16-bit marker here is 0x3FF, the largest value of the plain alphabet, so that the
        // same data can be packed with both dictionaries. A marker does not change value, and the
        // run goes on after it.
        data[i] = random() % 97 == 0 ? T(sizeof(T) == 1 ? 0xFF : 0x3FF) : value;
    }
    return data;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into it. The stream buffer iterator takes every byte, white space included.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates an existing file, which lets the tests reuse one path for contents of different
// lengths.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. The caller
// must make sure that 8 bytes exist from that offset on.
uint64_t U64(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
void SetU64(std::vector<uint8_t>& b, size_t at, uint64_t v) { std::memcpy(b.data() + at, &v, 8); }

// Reader types take the dictionary kind in their constructor. Types without such a constructor are
// default-built and the argument is dropped, so RoundTrip must be called for them with the kind
// they write.
template <typename Buffer>
std::unique_ptr<Buffer> Make(bool plain) {
    if constexpr (std::is_constructible_v<Buffer, bool>)
        return std::make_unique<Buffer>(plain);
    else
        return std::make_unique<Buffer>();
}

// Packs the data, writes the file, loads it in memory and on disk and reads
// every kind of index back, from one and from several threads.
template <typename Buffer, typename T>
void RoundTrip(const std::filesystem::path& file, uint64_t count, bool plain) {
    const std::vector<T> data = SampleData<T>(count, uint32_t(count));
    auto writer = Make<Buffer>(plain);
    ASSERT_TRUE(writer->PackFromData(count, data.data()));
    // Set after packing and before saving, so that the value has to travel through the file to
    // reach the reader.
    writer->SetHeaderValue(77);
    ASSERT_TRUE(writer->SaveToFile(file, true, 5));
    const std::vector<uint8_t> bytes = ReadBytes(file);
    ASSERT_GE(bytes.size(), 32u);
    // The first 8 bytes hold two things: the top bit marks the plain dictionary and the rest is
    // the size of the whole file.
    EXPECT_EQ((U64(bytes, 0) >> 63) != 0, plain);
    EXPECT_EQ(U64(bytes, 0) & ~kPackedPlainBit, bytes.size());
    // The last argument of SaveToFile ends up in byte 24 of the header.
    EXPECT_EQ(bytes[24], 5);

    const uint32_t N = writer->GetBlockSize();
    // Rounds up so that a short last block counts: 20000 elements in blocks of 8192 give 28191 /
    // 8192 = 3.
    const uint64_t blocks = (count + N - 1) / N;
    for (const bool disk : {false, true}) {
        SCOPED_TRACE(disk ? "on disk" : "in memory");
        auto reader = Make<Buffer>(plain);
        ASSERT_TRUE(reader->LoadFromFile(file, disk));
        EXPECT_EQ(reader->IsOnDisk(), disk);
        EXPECT_EQ(reader->GetHeaderValue(), 77u);
        EXPECT_EQ(reader->GetPackedSize(), bytes.size() + 8);
        // On disk only the block offsets and 40 fixed bytes stay in memory, 64 bytes for three
        // blocks. In memory it is the whole packed size.
        EXPECT_EQ(reader->GetMemoryUsage(), disk ? 8 * blocks + 40 : bytes.size() + 8);
        EXPECT_EQ(reader->GetElementSize(), sizeof(T));
        // Block edges, then random indexes, each with and without the whole block.
        std::vector<uint64_t> probes = {0, count - 1, N - 1, N, std::min<uint64_t>(2 * N, count - 1)};
        std::mt19937_64 random(7);
        for (int i = 0; i < 100; ++i) probes.push_back(random() % count);
        for (const uint64_t i : probes) {
            ASSERT_EQ(reader->GetElement(i, false), data[i]) << i;
            ASSERT_EQ(reader->GetElement(i, true), data[i]) << i;
        }
        // Beyond the data: unknown, never a read past the end.
        EXPECT_EQ(reader->GetElement(count, false), sizeof(T) == 1 ? 0xFF : 0xFFFF);

        // More threads than decode slots, so that some wait for a slot; the
        // one-slot packing buffers serve one thread only.
        const uint32_t threadCount = std::is_constructible_v<Buffer, bool> ? 10 : 1;
        std::vector<std::thread> threads;
        // The threads only count mismatches and the check follows after the join, since a fatal
        // assertion inside a thread would leave just that thread's function.
        std::atomic<int> wrong{0};
        for (uint32_t t = 0; t < threadCount; ++t)
            threads.emplace_back([&, t] {
                // Each thread has its own generator and seed, so they ask for different blocks at
                // the same time and share no random state.
                std::mt19937_64 r(t);
                for (int i = 0; i < 30; ++i) {
                    const uint64_t index = r() % count;
                    if (reader->GetElement(index, false) != data[index]) ++wrong;
                }
            });
        // All threads must have ended before reader, data and wrong go out of scope, as the lambda
        // refers to them.
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(wrong.load(), 0);

        auto [array, elements] = reader->UnpackAll();
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(elements, count);
        EXPECT_EQ(std::memcmp(array, data.data(), count * sizeof(T)), 0);
        // The array comes from the C allocator and belongs to the caller, so it is released with
        // free and not with delete.
        std::free(array);
    }
}

} // namespace

TEST(PackedBufferTest, RoundTripInMemoryAndOnDisk) {
    TScopedTempDir dir;
    const auto file = dir.Path() / "data.packed.lzw";
    {
        SCOPED_TRACE("8192 bytes: three blocks, the last one short");
        // 20000 is 2 * 8192 + 3616. All cases write to the same file, each replacing the one
        // before.
        RoundTrip<CPackedReader8K8, uint8_t>(file, 20000, true);
    }
    {
        SCOPED_TRACE("8192 16-bit, seeded dictionary");
        RoundTrip<CPackedReader8K16, uint16_t>(file, 20000, false);
    }
    {
        SCOPED_TRACE("16384 bytes, seeded, full last block");
        // Exactly two blocks: the last one must not be treated as short, nor an empty third one be
        // expected.
        RoundTrip<CPackedReader16K8, uint8_t>(file, 2 * 16384, false);
    }
    {
        SCOPED_TRACE("16384 16-bit");
        // One element more than a block, the shortest last block there can be.
        RoundTrip<CPackedReader16K16, uint16_t>(file, 16385, true);
    }
    {
        SCOPED_TRACE("packing buffer");
        // This type has no dictionary argument and writes plain files, so true is the value that
        // matches its header.
        RoundTrip<CPackedWriter8, uint8_t>(file, 40000, true);
    }
}

TEST(PackedBufferTest, PackFileWritesChunkEndAndReadsBack) {
    TScopedTempDir dir;
    const std::vector<uint16_t> data = SampleData<uint16_t>(20000, 3);
    WriteBytes(dir.Path() / "raw", std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(data.data()),
                                                         reinterpret_cast<const uint8_t*>(data.data() + data.size())));
    // Opened in binary mode, as text mode on Windows would alter some of the element bytes.
    std::FILE* source = std::fopen((dir.Path() / "raw").string().c_str(), "rb");
    ASSERT_NE(source, nullptr);
    CPackedWriter16 writer;
    ASSERT_TRUE(writer.PackFile(dir.Path() / "out.packed.lzw", source, data.size(), 4));
    std::fclose(source);
    const std::vector<uint8_t> bytes = ReadBytes(dir.Path() / "out.packed.lzw");
    ASSERT_GT(bytes.size(), 48u);
    // The size field counts the closing zero bytes as well, since it equals the full file length.
    EXPECT_EQ(U64(bytes, 0), bytes.size() | kPackedPlainBit);
    EXPECT_EQ(U64(bytes, bytes.size() - 8), 0u); // the chunk's closing zero bytes
    EXPECT_EQ(bytes[24], 4);
    CPackedReader16K16 reader(true);
    ASSERT_TRUE(reader.LoadFromFile(dir.Path() / "out.packed.lzw", true));
    // The first element, both sides of the border between the two blocks, and the last element.
    for (const uint64_t i : {uint64_t(0), uint64_t(16383), uint64_t(16384), uint64_t(19999)})
        EXPECT_EQ(reader.GetElement(i, false), data[i]) << i;

    // Two-byte elements asked of a one-byte coder would code a wrong file: refused.
    source = std::fopen((dir.Path() / "raw").string().c_str(), "rb");
    CPackedWriter8 narrow;
    EXPECT_FALSE(narrow.PackFile(dir.Path() / "narrow.packed.lzw", source, data.size(), 4));
    std::fclose(source);

    // No elements: a bare header.
    source = std::fopen((dir.Path() / "raw").string().c_str(), "rb");
    CPackedWriter8 empty;
    ASSERT_TRUE(empty.PackFile(dir.Path() / "empty.packed.lzw", source, 0, 0));
    std::fclose(source);
    const std::vector<uint8_t> bare = ReadBytes(dir.Path() / "empty.packed.lzw");
    // With no elements there are neither block offsets nor closing zero bytes after the 32-byte
    // header.
    ASSERT_EQ(bare.size(), 32u);
    EXPECT_EQ(U64(bare, 0), 32u | kPackedPlainBit);
    CPackedReader16K8 emptyReader(true);
    EXPECT_TRUE(emptyReader.LoadFromFile(dir.Path() / "empty.packed.lzw", false));
    // With a count of 0 even index 0 lies beyond the data and reads as unknown.
    EXPECT_EQ(emptyReader.GetElement(0, false), 0xFF);
}

TEST(PackedBufferTest, FindMaxValueAndUpdate) {
    std::vector<uint8_t> data(20000, 0);
    data[0] = 200; // index 0 holds flags, never a value
    // The three places of the maximum lie in three different blocks, so the search has to carry
    // its result from block to block.
    data[5] = 9;
    data[9000] = 9;
    data[19999] = 9;
    data[300] = 0xFF; // unknown
    CPackedReader8K8 buffer(true);
    ASSERT_TRUE(buffer.PackFromData(data.size(), data.data()));
    // Starts with a foreign index to show that the set is replaced and not added to.
    std::set<uint64_t> indexes = {123456};
    EXPECT_EQ(buffer.FindMaxValueIndexes(indexes, 2), 9);
    // The limit of 2 keeps the lowest indexes; 19999 holds 9 too but is left out.
    EXPECT_EQ(indexes, (std::set<uint64_t>{5, 9000}));
    indexes.clear();
    // A limit of 0 still finds the maximum and just collects no indexes.
    EXPECT_EQ(buffer.FindMaxValueIndexes(indexes, 0), 9);
    EXPECT_TRUE(indexes.empty());

    std::vector<uint8_t> zeros(100, 0);
    zeros[2] = 0xFF;
    // Packs into the same buffer again: the earlier 20000 elements must be gone.
    ASSERT_TRUE(buffer.PackFromData(zeros.size(), zeros.data()));
    EXPECT_EQ(buffer.FindMaxValueIndexes(indexes, 3), 0);
    // Zero counts as a maximum when nothing larger exists. Index 0 is passed over for its flags
    // and index 2 because it is unknown, which leaves 1, 3 and 4.
    EXPECT_EQ(indexes, (std::set<uint64_t>{1, 3, 4}));

    try {
        // The exception is a std::string thrown by value, so a handler for std::exception would
        // not catch it.
        buffer.Update(1, 1);
        FAIL() << "no exception";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Call to Update for non-update'able instance of CRandomAccessLZWBuffer.");
    }
}

TEST(PackedBufferTest, DamagedFilesAreRefused) {
    TScopedTempDir dir;
    const std::vector<uint8_t> data = SampleData<uint8_t>(20000, 11);
    CPackedReader8K8 writer(true);
    ASSERT_TRUE(writer.PackFromData(data.size(), data.data()));
    const auto good = dir.Path() / "good";
    ASSERT_TRUE(writer.SaveToFile(good, false, 0));
    const std::vector<uint8_t> bytes = ReadBytes(good);
    // The header takes 32 bytes and each of the three blocks has one 8-byte offset, so coded data
    // start at byte 56.
    const uint64_t tableEnd = 32 + 8 * 3;
    ASSERT_GT(bytes.size(), tableEnd + 10);

    struct TCase {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Fields touched below: file size and plain bit at 0, element count at 8, block size at 16,
    // block offsets at 32, 40 and 48. Setting byte 17 to 0x40 turns 8192 into 16384. A count of
    // 2^40 would need a table of 1 GiB, and a count of all ones wraps when rounded up to blocks:
    // adding 8191 leaves 8190, which is no block at all.
    const TCase cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"header cut", [](auto& b) { b.resize(20); }},
        {"table cut", [&](auto& b) { b.resize(tableEnd - 4); }},
        {"blocks cut", [](auto& b) { b.resize(b.size() - 5); }},
        {"size field beyond the file", [](auto& b) { SetU64(b, 0, U64(b, 0) + 1); }},
        {"size field below the table", [](auto& b) { SetU64(b, 0, (40 | kPackedPlainBit)); }},
        {"other block size", [](auto& b) { b[17] = 0x40; }},
        {"block size zero", [](auto& b) { std::memset(b.data() + 16, 0, 4); }},
        {"element count past the file", [](auto& b) { SetU64(b, 8, uint64_t(1) << 40); }},
        {"element count overflowing", [](auto& b) { SetU64(b, 8, ~uint64_t(0)); }},
        {"first offset inside the table", [](auto& b) { SetU64(b, 32, 8); }},
        {"offsets descending", [](auto& b) { SetU64(b, 40, U64(b, 32) - 1); }},
        {"equal offsets", [](auto& b) { SetU64(b, 48, U64(b, 40)); }},
        {"offset past the end", [](auto& b) { SetU64(b, 48, b.size() + 100); }},
        {"huge offset", [](auto& b) { SetU64(b, 40, ~uint64_t(0) - 3); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so the damages do not add up.
        std::vector<uint8_t> damaged = bytes;
        c.damage(damaged);
        const auto file = dir.Path() / "damaged";
        WriteBytes(file, damaged);
        for (const bool disk : {false, true}) {
            CPackedReader8K8 reader(true);
            EXPECT_FALSE(reader.LoadFromFile(file, disk));
            // A refused load leaves the reader empty even if disk mode was asked for, and it can
            // still be queried: each element is unknown.
            EXPECT_FALSE(reader.IsOnDisk());
            EXPECT_EQ(reader.GetElement(5, false), 0xFF);
        }
    }

    // A block longer than any block can code to.
    {
        // 100 elements make one block, which starts at 32 + 8 = 40 and so runs for 24576 bytes. A
        // full block of 8192 codes at the widest 12 bits takes 12288.
        std::vector<uint8_t> big(32 + 8 + 3 * 8192, 0);
        SetU64(big, 0, big.size());
        SetU64(big, 8, 100);
        big[17] = 0x20;
        SetU64(big, 32, 40);
        WriteBytes(dir.Path() / "long", big);
        CPackedReader8K8 reader(true);
        EXPECT_FALSE(reader.LoadFromFile(dir.Path() / "long", false));
    }
    {
        SCOPED_TRACE("missing file");
        CPackedReader8K8 reader(true);
        EXPECT_FALSE(reader.LoadFromFile(dir.Path() / "missing", false));
    }
}

TEST(PackedBufferTest, DamagedBlocksReadAsUnknown) {
    TScopedTempDir dir;
    const std::vector<uint8_t> data = SampleData<uint8_t>(20000, 5);
    CPackedReader8K8 writer(true);
    ASSERT_TRUE(writer.PackFromData(data.size(), data.data()));
    const auto file = dir.Path() / "f";
    ASSERT_TRUE(writer.SaveToFile(file, false, 0));
    std::vector<uint8_t> bytes = ReadBytes(file);
    // Garbage codes in every block: reads stay inside the buffers.
    for (size_t i = 32 + 24; i < bytes.size(); ++i) bytes[i] = uint8_t(0xFF ^ (i * 37));
    WriteBytes(file, bytes);
    for (const bool disk : {false, true}) {
        CPackedReader8K8 reader(true);
        // Loading succeeds because header and offsets were left intact: it checks the layout,
        // while bad codes show up only when a block is decoded.
        ASSERT_TRUE(reader.LoadFromFile(file, disk));
        // The results are dropped since garbage may decode to some values. The odd step makes the
        // index parity alternate, so both ways of reading are used.
        for (uint64_t i = 0; i < 20000; i += 997) (void)reader.GetElement(i, i % 2 == 0);
        // Blocks that do not decode to the element count give nothing back,
        // with a plain OK box (no icon) saying so.
        THeadlessWindowHost host;
        // The global points to a local host that records the message instead of showing it. It is
        // reset right after the call, before the host goes out of scope.
        g_pWindowHost = &host;
        auto [array, count] = reader.UnpackAll();
        g_pWindowHost = nullptr;
        EXPECT_EQ(array, nullptr);
        EXPECT_EQ(count, 0u);
        // Does nothing for the expected null pointer; it matters only if the check above has
        // failed and an array came back.
        std::free(array);
        const auto events = host.Events();
        // One message for the whole call, not one for each bad block.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].m_kind, L"message");
        EXPECT_EQ(events[0].m_text, LanguageId.load() == 0 ? L"Błąd podczas rozpakowywania danych LZW do pamięci"
                                                           : L"Error unpacking LZW data");
        EXPECT_EQ(events[0].m_caption, L"Error");
    }

    // Cut short after an on-disk load: the lost blocks read as unknown.
    ASSERT_TRUE(writer.SaveToFile(file, false, 0));
    // The writer still holds the packed data, so the file was written anew and loads without fault
    // before it is cut.
    CPackedReader8K8 reader(true);
    ASSERT_TRUE(reader.LoadFromFile(file, true));
    // Keeps the header, the three offsets and 10 bytes of the first block. Element 19999 belongs
    // to the third block, which is gone entirely.
    std::filesystem::resize_file(file, 32 + 24 + 10);
    EXPECT_EQ(reader.GetElement(19999, false), 0xFF);
}
