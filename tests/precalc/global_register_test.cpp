// The register of one position type: the storage forms and their probes,
// writes (2-bit states shared by threads), file names and small helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/settings.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;
using testing_support::TScopedTempDir;

namespace {

// A register of type Q with its own data bytes.
struct TRig {
    TGlobalRegister r{PositionTypeCodeOfString("Q")};
    // The old array goes through free and the new one comes from malloc, so m_pData must be null
    // or malloc'ed whenever this is called. Storage kind, element size and index count stay as
    // they were; a test has to set them to match its bytes.
    void SetBytes(const std::vector<uint8_t>& bytes) {
        std::free(r.m_pData);
        r.m_pData = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(r.m_pData, bytes.data(), bytes.size());
    }
};

// A real packed buffer of 20 elements, all of one value.
RandomAccessLZWBuffer::CRandomAccessPackedBufferBase* PackedOf(uint32_t size, uint16_t value) {
    const std::vector<uint16_t> wide(20, value);
    const std::vector<uint8_t> narrow(20, uint8_t(value));
    RandomAccessLZWBuffer::CRandomAccessPackedBufferBase* buffer = nullptr;
    if (size == 2 && value == 0xFFFF) {
        // Only the seeded dictionary codes the two-byte unknown mark.
        buffer = new RandomAccessLZWBuffer::CPackedReader16K16(false);
        // The first argument counts elements, not bytes: 20 here, although the data take 40 bytes.
        EXPECT_TRUE(buffer->PackFromData(wide.size(), wide.data()));
    } else if (size == 2) {
        buffer = new RandomAccessLZWBuffer::CPackedWriter16;
        EXPECT_TRUE(buffer->PackFromData(wide.size(), wide.data()));
    } else {
        buffer = new RandomAccessLZWBuffer::CPackedWriter8;
        EXPECT_TRUE(buffer->PackFromData(narrow.size(), narrow.data()));
    }
    // The buffer comes from new and is handed over to the caller; the tests below store it in a
    // register's m_pPackedBuffer and do not delete it themselves.
    return buffer;
}

} // namespace

// The kings are not part of the type string, so QRBp stands for six men. That type starts with
// 2-bit states and, because it has a pawn, with the half-board scheme; Q starts with neither.
// m_abIsPawn follows the order of the letters, so entry 3 belongs to the p.
TEST(GlobalRegisterTest, FreshRegister) {
    TGlobalRegister q(PositionTypeCodeOfString("Q"));
    EXPECT_EQ(q.m_nStorageKind, SK_PLAIN);
    EXPECT_EQ(q.m_nElementSize, 1);
    EXPECT_FALSE(q.m_bBitData);
    EXPECT_FALSE(q.m_bHalfBoard);
    EXPECT_FALSE(q.IsLoaded());
    TGlobalRegister big(PositionTypeCodeOfString("QRBp"));
    EXPECT_TRUE(big.m_bBitData);
    EXPECT_TRUE(big.m_bHalfBoard);
    EXPECT_EQ(big.m_abIsPawn[3], 1);
}

TEST(GlobalRegisterTest, PlainArrayValues) {
    TRig rig;
    rig.SetBytes({0, 3, 255, 126});
    rig.r.m_nDataIndexCount = 4;
    // A stored n reads back as 2n - 1, so 3 gives 5 and 126 gives 251. Two values are exceptions:
    // 0 stays 0, and 255 is the unknown mark of one-byte elements.
    EXPECT_EQ(rig.r.ReadValueByIndex(0), 0);
    EXPECT_EQ(rig.r.ReadValueByIndex(1), 5);
    EXPECT_EQ(rig.r.ReadValueByIndex(2), kPrecalcUnknown);
    EXPECT_EQ(rig.r.ReadValueByIndex(3), 251);
    // Beyond the data: unknown, never a read past the array.
    EXPECT_EQ(rig.r.ReadValueByIndex(4), kPrecalcUnknown);

    // Two-byte elements are little-endian, and 255 is an ordinary value in them: bytes 255, 0 give
    // 2 * 255 - 1 = 509, and 0x2C, 0x01 make 300, which gives 599. The index count drops to 2
    // because it counts elements, not bytes.
    rig.r.m_nElementSize = 2;
    rig.SetBytes({255, 0, 0x2C, 0x01});
    rig.r.m_nDataIndexCount = 2;
    EXPECT_EQ(rig.r.ReadValueByIndex(0), 509);
    EXPECT_EQ(rig.r.ReadValueByIndex(1), 599);
    // Writing takes the stored number and reading converts it, so 7 comes back as 2 * 7 - 1 = 13.
    rig.r.SetMateByIndex(0, 7);
    EXPECT_EQ(rig.r.ReadValueByIndex(0), 13);
}

TEST(GlobalRegisterTest, ProbeOfABoard) {
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    ASSERT_TRUE(r.AllocateData());
    TestPosition p("7k/8/8/8/8/8/8/KQ6");
    const uint64_t index = r.GetPositionIndexTriangle(*p);
    // Freshly allocated data read as 0, not as kPrecalcUnknown.
    EXPECT_EQ(r.IsMateByIndex(&*p), 0);
    r.SetMateByIndex(index, 4);
    EXPECT_EQ(r.IsMateByIndex(&*p), 7);
    // The mirror image shares the index.
    TestPosition m("k7/8/8/8/8/8/8/6QK");
    // Swapping the files turns h1, g1 and a8 into a1, b1 and h8, the men of the first board, so
    // the value written there is found without a second write.
    EXPECT_EQ(r.IsMateByIndex(&*m), 7);
}

TEST(GlobalRegisterTest, RunLengthArray) {
    TRig rig;
    // Total size 20, one block at offset 0; bytes: 5, repeat twice, 7, 0x7F.
    std::vector<uint8_t> bytes = {20, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x81, 0x07, 0x7F, 0, 0, 0, 0};
    rig.SetBytes(bytes);
    rig.r.m_nStorageKind = SK_RUN_LENGTH;
    rig.r.m_nRunLengthSize = uint32_t(bytes.size());
    // After the 4-byte total size come the block count (1) and the offset of block 0, counted from
    // the end of that table, so the codes start at byte 12. 0x05 gives 9, 0x81 adds two more
    // copies of it, 0x07 gives 13, and 0x7F is still a plain value: 2 * 127 - 1 = 253.
    const int16_t expected[] = {9, 9, 9, 13, 253};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.r.ReadValueByIndex(uint64_t(i)), expected[i]) << i;
    // Past the block count, or a block offset past the array: unknown.
    EXPECT_EQ(rig.r.ReadValueByIndex(2048), kPrecalcUnknown);
    // Byte 8 is the low byte of the offset of block 0, and 200 lies far past the 20 bytes.
    // SetBytes copies, so every change to the vector has to be loaded again; m_nRunLengthSize
    // stays right because the length does not change.
    bytes[8] = 200;
    rig.SetBytes(bytes);
    EXPECT_EQ(rig.r.ReadValueByIndex(0), kPrecalcUnknown);
    // A block count too large for the array.
    bytes[8] = 0;
    // Byte 5 is the second byte of the block count, which becomes 1 + 256 = 257. The offsets of
    // that many blocks would not fit into 20 bytes.
    bytes[5] = 1;
    rig.SetBytes(bytes);
    EXPECT_EQ(rig.r.ReadValueByIndex(0), kPrecalcUnknown);
    // 40960 is 64 queen squares * 64 black king squares * 10 white king squares, regardless of the
    // 20 bytes really held.
    EXPECT_EQ(rig.r.GetMemoryUsage(), 40960u) << "fewer than five men count the index count";
}

TEST(GlobalRegisterTest, PackedBuffer) {
    struct Case {
        uint32_t size;
        uint16_t element;
        int16_t answer;
    };
    // The register keeps its default element size of 1 in all these cases, so the element width
    // has to come from the buffer. That is why 255 is unknown in a one-byte buffer but 509 in a
    // two-byte one, where 0xFFFF is the unknown mark.
    for (const Case& c : {Case{1, 255, kPrecalcUnknown}, Case{2, 255, 509}, Case{1, 0, 0}, Case{2, 4, 7},
                          Case{2, 0xFFFF, kPrecalcUnknown}}) {
        TGlobalRegister r(PositionTypeCodeOfString("Q"));
        r.m_nStorageKind = SK_PACKED;
        r.m_pPackedBuffer = PackedOf(c.size, c.element);
        EXPECT_EQ(r.ReadValueByIndex(17), c.answer);
        EXPECT_TRUE(r.IsPacked());
    }
    TGlobalRegister r(PositionTypeCodeOfString("QRBp"));
    // This type starts with 2-bit states, which must be switched off for the register to be
    // treated as holding whole elements.
    r.m_bBitData = 0;
    r.m_nStorageKind = SK_PACKED;
    r.m_pPackedBuffer = PackedOf(1, 0);
    EXPECT_EQ(r.GetMemoryUsage(), r.m_pPackedBuffer->GetPackedSize());
    // The library throws std::string objects, which a handler for std::exception would not catch.
    // FAIL makes the test fail if the call returns normally.
    try {
        r.SetMateByIndex(1, 1);
        FAIL() << "no exception";
    } catch (const std::string& text) {
        // The packed buffers take no updates; their refusal passes through.
        EXPECT_EQ(text, "Call to Update for non-update'able instance of CRandomAccessLZWBuffer.");
    }
}

TEST(GlobalRegisterTest, UnknownStorageKindThrows) {
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    r.m_nStorageKind = 7;
    try {
        r.ReadValueByIndex(0);
        FAIL() << "no exception";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Unknown random access buffer in TGlobalRegister::IsMateByIndex()");
    }
}

// Generation threads OR their states into shared bytes: none may be lost.
TEST(GlobalRegisterTest, BitDataFromSeveralThreads) {
    TGlobalRegister r(PositionTypeCodeOfString("QR"));
    r.m_bBitData = 1;
    ASSERT_TRUE(r.AllocateData());
    constexpr uint64_t kCount = 40000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&r, t] {
            // Thread t takes the indexes t, t + 4, t + 8 and so on, so the four states of one byte
            // come from four different threads and a plain read-modify-write could lose some. The
            // values run from 1 to 3 and are never 0, so a lost write shows up.
            for (uint64_t i = uint64_t(t); i < kCount; i += 4) r.SetMateByIndex(i, int16_t(1 + i % 3));
        });
    for (auto& th : threads) th.join();
    // States come back as stored, without the 2n - 1 conversion: index 1 holds 2 and reads as 2.
    for (uint64_t i = 0; i < kCount; ++i) ASSERT_EQ(r.ReadValueByIndex(i), int16_t(1 + i % 3)) << i;
    // States are only ever added to.
    r.SetMateByIndex(1, 1);
    // Index 1 held 2, and OR with 1 makes 3. Index kCount lies inside the array but was never
    // written, so it reads 0.
    EXPECT_EQ(r.ReadValueByIndex(1), 3);
    EXPECT_EQ(r.ReadValueByIndex(kCount), 0);
}

TEST(GlobalRegisterTest, AllocationRespectsTheQuota) {
    // The budget is global and shared with other tests, so it is put back at the end. The checks
    // in between are EXPECT, not ASSERT, because a failed ASSERT would return before the restore.
    const uint64_t saved = g_globalRegisterSet.m_nMemoryBudget.load();
    g_globalRegisterSet.m_nMemoryBudget = 40000;
    TGlobalRegister q(PositionTypeCodeOfString("Q"));
    EXPECT_FALSE(q.AllocateData());
    EXPECT_EQ(q.m_pData, nullptr);
    // Q needs exactly 40960 bytes, so a budget equal to the need is enough. The earlier refusal
    // does not stop the same register from trying again.
    g_globalRegisterSet.m_nMemoryBudget = 40960;
    EXPECT_TRUE(q.AllocateData());
    g_globalRegisterSet.m_nMemoryBudget = saved;
}

TEST(GlobalRegisterTest, DiskAccess) {
    TScopedTempDir dir;
    const auto path = dir.Path() / "data.precalc";
    {
        std::ofstream out(path, std::ios::binary);
        const char bytes[] = {0, 2, 3, 0};
        out.write(bytes, 4);
    }
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    r.m_pDiskFile = std::fopen(path.c_str(), "rb");
    ASSERT_NE(r.m_pDiskFile, nullptr);
    EXPECT_TRUE(r.UsesDiskAccess());
    // m_nDataIndexCount is not set here; the end of the data shows when a read runs past the file.
    // With one-byte elements that happens at index 4.
    EXPECT_EQ(r.ReadValueByIndex(0), 0);
    EXPECT_EQ(r.ReadValueByIndex(1), 3);
    EXPECT_EQ(r.ReadValueByIndex(4), kPrecalcUnknown);
    r.m_nElementSize = 2;
    // The same file now holds two elements: bytes 0, 2 make 512, which reads as 1023, and element
    // 2 would start at byte 4, past the end.
    EXPECT_EQ(r.ReadValueByIndex(0), int16_t(2 * 512 - 1));
    EXPECT_EQ(r.ReadValueByIndex(2), kPrecalcUnknown);
    EXPECT_EQ(r.GetMemoryUsage(), 0u);
}

TEST(GlobalRegisterTest, FileNames) {
    TScopedTempDir dir;
    const auto root = dir.Path();
    // This directory must exist before the first name is asked for, since the search result is
    // kept. Rp counts as four men with the kings, and the p selects the +pawns directory.
    std::filesystem::create_directories(root / "Precalc" / "4pieces+pawns");
    TGlobalRegister rp(PositionTypeCodeOfString("Rp"));
    // The first argument picks the ending: 0 none, 1 .lz4, 2 .packed.lzw, 3 .packed.lz4. A black
    // man's letter is followed by an underscore, which keeps Rp and RP apart even where file names
    // ignore case.
    EXPECT_EQ(rp.GetFileName(0, false, false), root / "Precalc" / "4pieces+pawns" / "Rp_.precalc");
    EXPECT_EQ(rp.GetFileName(2, true, false), root / "Precalc" / "4pieces+pawns" / "Rp_.precalc.details.packed.lzw");
    // A subdirectory that appears later is not seen during the run.
    TGlobalRegister qr(PositionTypeCodeOfString("QR"));
    EXPECT_EQ(qr.GetFileName(1, false, false), root / "Precalc" / "QR.precalc.lz4");
    std::filesystem::create_directories(root / "Precalc" / "4pieces-pawns");
    EXPECT_EQ(qr.GetFileName(3, false, false), root / "Precalc" / "QR.precalc.packed.lz4");

    const std::string savedPath = PrecalcPath;
    PrecalcPath.clear();
    // With the third argument set the name is built from PrecalcPath, and an empty path yields an
    // empty name. The global is restored below for the tests that follow.
    EXPECT_TRUE(qr.GetFileName(0, false, true).empty());
    PrecalcPath = (root / "alt").string();
    EXPECT_EQ(qr.GetFileName(0, false, true), root / "alt" / "QR.precalc");
    PrecalcPath = savedPath;

    TGlobalRegister named;
    named.m_wsFileName = "mine.precalc";
    // A name set by hand is not given the usual endings. If it does not fit the requested packed
    // form, _SKIPTHIS is appended; a name already ending in .packed.lzw is returned unchanged. The
    // details flag has no effect on it.
    EXPECT_EQ(named.GetFileName(2, false, false), (root / "mine.precalc").string() + "_SKIPTHIS");
    EXPECT_EQ(named.GetFileName(0, true, false), root / "mine.precalc");
    named.m_wsFileName = "mine.packed.lzw";
    EXPECT_EQ(named.GetFileName(2, false, false), root / "mine.packed.lzw");

    TestPosition p("7k/8/8/4p3/1p6/1P6/1P4P1/K6Q");
    TSquareList64 fixed{}, pawns{};
    // This call fills both lists, which the type code needs next. The fixed men are those on a1,
    // b2, g2, b3 and b4; queen, black king and the e5 pawn stay free.
    p->ClassifyPiecesForBlockade(fixed, pawns);
    std::set<int8_t> fixedSet(fixed.m_aSquares, fixed.m_aSquares + fixed.m_nCount);
    TGlobalRegister custom(p->GetCustomPositionTypeCode(fixed, pawns), *p, fixedSet);
    EXPECT_EQ(custom.GetFileName(0, true, false), root / "CustomPrecalc" / "Qk_p_(e7)+Ka1+Pb2g2b3+p_b4.precalc.details");
}

TEST(GlobalRegisterTest, PackedFileNames) {
    std::filesystem::path out;
    // The old compression ending is recognised in capitals too and removed before the new one is
    // added. The last argument chooses .lzw when true and .lz4 when false.
    EXPECT_TRUE(GetPackedFileName("d/QR.precalc.LZ4", out, true));
    EXPECT_EQ(out, "d/QR.precalc.packed.lzw");
    EXPECT_TRUE(GetPackedFileName("d/QR.precalc", out, false));
    EXPECT_EQ(out, "d/QR.precalc.packed.lz4");
}

TEST(GlobalRegisterTest, FirstByteOfFile) {
    TScopedTempDir dir;
    EXPECT_EQ(ReadFirstByteOfFile(dir.Path() / "missing"), -1);
    { std::ofstream(dir.Path() / "empty", std::ios::binary); }
    EXPECT_EQ(ReadFirstByteOfFile(dir.Path() / "empty"), -1);
    {
        std::ofstream out(dir.Path() / "one", std::ios::binary);
        out.put(char(0xC3));
    }
    // The result is the unsigned value 195, even where char is signed and 0xC3 is negative. This
    // keeps every byte value distinct from the -1 for a missing or empty file.
    EXPECT_EQ(ReadFirstByteOfFile(dir.Path() / "one"), 0xC3);
}

TEST(GlobalRegisterTest, PlaceFixedMen) {
    TGlobalRegister r;
    r.m_sType = "Qk+Ka1+Pb2b3+pb4";
    uint8_t squares[64] = {};
    TSquareList list{};
    // The letters before the first plus sign are free men and are not placed. In each later part
    // the first letter is the man and the rest are its squares, so Pb2b3 places two pawns.
    ASSERT_TRUE(r.PlaceFixedMen(squares, list));
    EXPECT_EQ(list.m_nCount, 4);
    EXPECT_EQ(squares[Sq("a1")], WK);
    EXPECT_EQ(squares[Sq("b3")], WP);
    EXPECT_EQ(squares[Sq("b4")], BP);
    // In order: no fixed part at all, the same square twice, a rank off the board, and a man
    // without a complete square.
    for (const char* bad : {"Qk", "Qk+Pb2b2", "Qk+Pb9", "Qk+Pb"}) {
        r.m_sType = bad;
        TSquareList l{};
        EXPECT_FALSE(r.PlaceFixedMen(squares, l)) << bad;
    }
    // The list holds 23 squares at most.
    r.m_sType = "k+P";
    // Squares 8 to 31 are a2 to h4, 24 in all and one more than fits. The last one makes the call
    // fail, while the 23 before it stay in the list.
    for (int s = 8; s < 32; ++s) r.m_sType += std::string{char('a' + FileOf(s)), char('1' + RankOf(s))};
    TSquareList l{};
    EXPECT_FALSE(r.PlaceFixedMen(squares, l));
    EXPECT_EQ(l.m_nCount, 23);
}

TEST(GlobalRegisterTest, PawnFlags) {
    TGlobalRegister r(PositionTypeCodeOfString("RPpp"));
    uint8_t flags[8] = {};
    // The result is the number of pawns of either colour, and the flags follow the letters: 0, 1,
    // 1, 1 for RPpp.
    EXPECT_EQ(r.GetPawnFlags(flags), 3);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[3], 1);
}

// Until data exist no related type has a maximum; a black pawn without its
// range cannot be taken off.
TEST(GlobalRegisterTest, RelatedTypeMaxima) {
    TestPosition p("7k/8/8/4p3/1p6/1P6/1P4P1/K6Q");
    TSquareList64 fixed{}, pawns{};
    p->ClassifyPiecesForBlockade(fixed, pawns);
    std::set<int8_t> fixedSet(fixed.m_aSquares, fixed.m_aSquares + fixed.m_nCount);
    TGlobalRegister custom(p->GetCustomPositionTypeCode(fixed, pawns), *p, fixedSet);
    EXPECT_EQ(custom.GetMaxMateOfCaptureSubtypes(*p, {int8_t(Sq("b4"))}), 0);
    // Compared with the type code of this board, the (e7) after the free p is gone, so the
    // register no longer knows that pawn's range and the call throws.
    custom.m_sType = "Qkp+Ka1+Pb2g2b3+pb4";
    try {
        custom.GetMaxMateOfCaptureSubtypes(*p, {});
        FAIL() << "no exception";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Not implemented yet!!!");
    }
    TGlobalRegister rp(PositionTypeCodeOfString("RPp"));
    EXPECT_EQ(rp.GetMaxMateOfSubtypes(*p), 0);
    EXPECT_EQ(GetMaxMateOfTypeString("QR", *p), 0);
}
