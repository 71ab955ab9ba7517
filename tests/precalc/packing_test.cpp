// The run-length image: its blocks and run bytes, read back by the register
// and by the maximum search; the packing offers follow the setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "precalc/lz4_codec.h"
#include "support/scoped_temp_dir.h"

namespace {

// An image opens with two words, its total size and its block count, then one offset word per
// block. The runs therefore start at byte (blocks + 2) * 4: 12 for one block, 16 for two. The
// image must hold at least the two leading words.
std::vector<uint8_t> Runs(const std::vector<uint8_t>& image) {
    uint32_t blocks;
    std::memcpy(&blocks, image.data() + 4, 4);
    return std::vector<uint8_t>(image.begin() + (blocks + 2) * 4, image.end());
}

// `at` is a byte offset, not a word index, and the four bytes from it must lie inside the image.
// Copying them avoids an unaligned read through a cast pointer.
uint32_t Word(const std::vector<uint8_t>& image, size_t at) {
    uint32_t v;
    std::memcpy(&v, image.data() + at, 4);
    return v;
}

TEST(RunLengthImageTest, BlocksAndRunBytes) {
    std::vector<uint8_t> image;
    // 2048 equal values: sixteen runs of 128.
    ASSERT_TRUE(BuildRunLengthImage(std::vector<uint8_t>(2048, 5).data(), 2048, image));
    EXPECT_EQ(Word(image, 4), 1u);
    std::vector<uint8_t> expected;
    // A run is the value followed by a byte with the high bit set, whose low seven bits are the
    // repeats less one. 0xFE gives 126 + 1 = 127 repeats, which with the value itself makes 128.
    for (int k = 0; k < 16; ++k) expected.insert(expected.end(), {5, 0xFE});
    EXPECT_EQ(Runs(image), expected);
    EXPECT_EQ(Word(image, 0), image.size());
    // 2050: a second block at offset 32 with the value and one repeat.
    ASSERT_TRUE(BuildRunLengthImage(std::vector<uint8_t>(2050, 5).data(), 2050, image));
    EXPECT_EQ(Word(image, 4), 2u);
    EXPECT_EQ(Word(image, 8), 0u);
    // Block offsets count from the start of the runs, not of the image: sixteen runs of two bytes
    // put the second block at 32.
    EXPECT_EQ(Word(image, 12), 32u);
    expected.insert(expected.end(), {5, 0x80});
    EXPECT_EQ(Runs(image), expected);
    // Two equal values, then unknown ones; a value the runs cannot hold.
    const std::vector<uint8_t> mixed{3, 3, 255, 7};
    ASSERT_TRUE(BuildRunLengthImage(mixed.data(), mixed.size(), image));
    // 255 has the high bit set too, yet it stands as a value of its own and not as a run byte. The
    // single 7 has no run byte after it.
    EXPECT_EQ(Runs(image), (std::vector<uint8_t>{3, 0x80, 255, 7}));
    // 0x85 as a plain value would look the same as a run byte for six repeats, so the build has to
    // fail.
    const std::vector<uint8_t> working{3, 0x85};
    EXPECT_FALSE(BuildRunLengthImage(working.data(), working.size(), image));
}

// Whatever the image holds reads back as the plain values did.
TEST(RunLengthImageTest, RegisterReadsTheImageBack) {
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    const uint64_t count = r.GetIndexCount();
    std::vector<uint8_t> values(count);
    // This mixes long stretches of zeros with changing values of at most 10, so runs of many
    // lengths occur and the two 30s set below are the only maxima.
    for (uint64_t i = 0; i < count; ++i) values[i] = uint8_t((i / 700) % 3 == 0 ? 0 : (i * 7 / 1300) % 11);
    values[12345] = 30;
    values[23456] = 30;
    std::vector<uint8_t> image;
    ASSERT_TRUE(BuildRunLengthImage(values.data(), count, image));
    r.m_pData = static_cast<uint8_t*>(std::malloc(image.size()));
    std::memcpy(r.m_pData, image.data(), image.size());
    r.m_nRunLengthSize = uint32_t(image.size());
    // Size and kind must both match the image in m_pData, since the register is filled by hand
    // here.
    r.m_nStorageKind = SK_RUN_LENGTH;
    // A step of 3 does not divide the 2048 values of a block, so the reads fall on varying places
    // within the blocks.
    for (uint64_t i = 0; i < count; i += 3) {
        // A stored n above zero reads back as 2n - 1, so 30 becomes 59, while zero stays zero. The
        // maximum search below returns the stored 30, not the converted value.
        const int expected = values[i] == 0 ? 0 : 2 * values[i] - 1;
        ASSERT_EQ(r.ReadValueByIndex(i), expected) << i;
    }
    std::set<uint64_t> indexes;
    EXPECT_EQ(r.FindMaxMateIndexes(&indexes, 10, false), 30);
    EXPECT_EQ(indexes, (std::set<uint64_t>{12345, 23456}));
}

// Two equal rooks swapped are one position under two indexes: the maximum
// lists it once, under its first index.
TEST(MaxMateIndexTest, APositionOfEqualMenIsListedOnce) {
    TGlobalRegister r(PositionTypeCodeOfString("RR"));
    const uint64_t count = r.GetIndexCount();
    // With all values zero, only the two entries marked later can be the maximum.
    r.m_pData = static_cast<uint8_t*>(std::calloc(count, 1));
    r.m_nDataIndexCount = count;
    TChessboard b{};
    uint64_t first = 1;
    while (!r.IndexToPositionTriangle(first, b)) ++first;
    uint8_t squares[64];
    std::memcpy(squares, b.m_aSquares, 64);
    std::vector<uint64_t> same;
    // The scan goes upwards, so same[0] is the lowest index of the position, the one the search
    // has to keep.
    for (uint64_t i = 1; i < count; ++i) {
        TChessboard d{};
        if (r.IndexToPositionTriangle(i, d) && std::memcmp(d.m_aSquares, squares, 64) == 0) same.push_back(i);
    }
    ASSERT_EQ(same.size(), 2u);
    for (uint64_t i : same) r.m_pData[i] = 20;
    std::set<uint64_t> indexes;
    EXPECT_EQ(r.FindMaxMateIndexes(&indexes, 100, false), 20);
    EXPECT_EQ(indexes, (std::set<uint64_t>{same[0]}));
}

TEST(PackingOfferTest, OffersFollowTheSetting) {
    THeadlessWindowHost host(false);
    // The global pointer refers to a local object, so it is cleared again before the test returns.
    g_pWindowHost.store(&host);
    // The setting is shared by the whole process; the value found here is put back at the end.
    const uint8_t saved = AskForGlobalRegisterRecompression.load();
    TGlobalRegister five(PositionTypeCodeOfString("QRq"));
    TGlobalRegister four(PositionTypeCodeOfString("QR"));
    AskForGlobalRegisterRecompression = 0;
    five.OfferPacking("x.precalc", 3);
    EXPECT_TRUE(host.Events().empty());
    AskForGlobalRegisterRecompression = 1;
    // The same setting brings no offer for QR but one for QRq, so the type matters as well as the
    // setting.
    four.OfferPacking("x.precalc", 3);
    EXPECT_TRUE(host.Events().empty());
    five.OfferPacking("x.precalc", 3);
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].m_text.substr(0, 57), L"Should prepare a compressed version (simple for random ac");
    // The LZW and LZ4e offers come only for the plain array.
    AskForGlobalRegisterRecompression = 3;
    const size_t before = host.Events().size();
    five.m_nStorageKind = SK_RUN_LENGTH;
    five.OfferPacking("x.precalc", 3);
    EXPECT_EQ(host.Events().size(), before + 1);
    five.m_nStorageKind = SK_PLAIN;
    five.OfferPacking("x.precalc", 3);
    const auto events = host.Events();
    // One offer came for the run-length kind and three for the plain array, hence before + 4. The
    // last two, at before + 2 and before + 3, are LZW and LZ4e.
    ASSERT_EQ(events.size(), before + 4);
    EXPECT_EQ(events[before + 2].m_text, L"Should prepare a compressed version (LZW for random access) of filex.precalc");
    EXPECT_EQ(events[before + 3].m_text.substr(0, 49), L"Czy przygotowa\u0107 spakowan\u0105 wersj\u0119 (LZ4e for random");
    AskForGlobalRegisterRecompression = saved;
    g_pWindowHost.store(nullptr);
}

// Data kept on disk are read into memory, and the image is written as one
// "LZ4e" block beside the data file.
TEST(PackingOfferTest, RunLengthPackingReadsTheDiskFileAndWritesTheImage) {
    testing_support::TScopedTempDir dir;
    THeadlessWindowHost host(true);
    g_pWindowHost.store(&host);
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    const uint64_t count = r.GetIndexCount();
    std::vector<uint8_t> values(count);
    // Values stay between 0 and 9, below the run bytes, so the expected image can be built from
    // them.
    for (uint64_t i = 0; i < count; ++i) values[i] = uint8_t((i / 500) % 4 == 0 ? 0 : 1 + (i / 3000) % 9);
    const std::filesystem::path data = dir.Path() / "Q.precalc";
    { std::ofstream(data, std::ios::binary).write(reinterpret_cast<const char*>(values.data()), std::streamsize(count)); }
    // The stream above lives in its own braces, so the file is flushed and closed before it is
    // opened for reading.
    r.m_pDiskFile = std::fopen(data.c_str(), "rb");
    ASSERT_NE(r.m_pDiskFile, nullptr);

    ASSERT_TRUE(r.PackRunLength(data));
    EXPECT_EQ(r.m_pDiskFile, nullptr);
    ASSERT_NE(r.m_pData, nullptr);
    // Packing only writes a file: the register itself goes on with the plain values, now in
    // memory.
    EXPECT_EQ(r.m_nStorageKind, SK_PLAIN);
    EXPECT_EQ(std::memcmp(r.m_pData, values.data(), count), 0);
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].m_text.substr(0, 26), L"Possible mem.save ratio = ");

    std::ifstream in(dir.Path() / "Q.precalc.packed.lz4", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 16u);
    EXPECT_EQ(std::memcmp(file.data(), "LZ4e", 4), 0);
    uint8_t* out = nullptr;
    uint64_t outSize = 0;
    // The whole file goes in, its "LZ4e" tag included. The output buffer is allocated by the call
    // and released here with std::free.
    ASSERT_TRUE(DecompressLz4(file.data(), file.size(), &out, &outSize));
    std::vector<uint8_t> expected;
    ASSERT_TRUE(BuildRunLengthImage(values.data(), count, expected));
    EXPECT_EQ(std::vector<uint8_t>(out, out + outSize), expected);
    std::free(out);
    g_pWindowHost.store(nullptr);
}

} // namespace
