// The process-wide register set and the loading of data files: loading on
// demand, use counts, unloading, eviction within the quota, damaged files and
// lookups from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/data_checksum.h"
#include "precalc/global_register.h"
#include "precalc/lz4_codec.h"
#include "precalc/packed_buffer.h"
#include "problem/chess_problem.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::TScopedTempDir;

namespace {

constexpr uint64_t kQCount = 10 * 64 * 64; // positions of K+Q against K
const char* const kQPosition = "7k/8/8/8/8/8/8/KQ6";

// A data file of the white-men type its name begins with, and its record:
// these tests load files as a finished run leaves them.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string name = path.filename().string();
    ASSERT_TRUE(WriteDataChecksum(path, name.substr(0, name.find('.'))));
}

// A temporary start-up directory, a quota, the disk setting, and an empty set
// before and after.
class RegisterSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedBudget = g_globalRegisterSet.m_nMemoryBudget.load();
        m_savedDisk = GlobalRegisterForceDiskAccess.load();
        m_savedPacked = UseDataPackedForRandomAccess.load();
        g_globalRegisterSet.ReleaseRegisters(false);
        g_globalRegisterSet.m_nMemoryBudget = 200000;
        GlobalRegisterForceDiskAccess = 0;
        UseDataPackedForRandomAccess = 2;
    }
    void TearDown() override {
        g_globalRegisterSet.ReleaseRegisters(false);
        g_globalRegisterSet.m_nMemoryBudget = m_savedBudget;
        GlobalRegisterForceDiskAccess = m_savedDisk;
        UseDataPackedForRandomAccess = m_savedPacked;
    }
    std::filesystem::path DataFile(const char* letters, const char* ending = "") const {
        return m_dir.Path() / "Precalc" / (std::string(letters) + ".precalc" + ending);
    }
    // The Q image as a packed random-access file with its checksum record.
    void WritePackedQImage() const {
        const std::vector<uint8_t> image = QImage(4);
        RandomAccessLZWBuffer::CPackedWriter8 writer;
        ASSERT_TRUE(writer.PackFromData(image.size(), image.data()));
        std::filesystem::create_directories(DataFile("Q").parent_path());
        ASSERT_TRUE(writer.SaveToFile(DataFile("Q", ".packed.lzw"), false, 0));
        ASSERT_TRUE(WriteDataChecksum(DataFile("Q", ".packed.lzw"), "Q"));
    }
    // The plain image of type Q with the given moves-to-mate at the test
    // position's index.
    std::vector<uint8_t> QImage(uint8_t moves) const {
        std::vector<uint8_t> image(kQCount, 0);
        TGlobalRegister r(PositionTypeCodeOfString("Q"));
        TestPosition p(kQPosition);
        image[r.GetPositionIndexTriangle(*p)] = moves;
        return image;
    }

    TScopedTempDir m_dir;
    uint64_t m_savedBudget = 0;
    uint8_t m_savedDisk = 0, m_savedPacked = 0;
};

} // namespace

TEST_F(RegisterSetTest, PlainFileLoadsOnDemandInMemoryOrOnDisk) {
    for (const uint8_t disk : {0, 1}) {
        SCOPED_TRACE(int(disk));
        GlobalRegisterForceDiskAccess = disk;
        WriteFile(DataFile("Q"), QImage(4));
        TestPosition p(kQPosition);
        TGlobalRegister* r = GetGlobalRegister(&*p);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->IsLoaded());
        EXPECT_EQ(r->UsesDiskAccess(), disk == 1);
        EXPECT_EQ(r->GetMemoryUsage(), disk ? 0u : kQCount);
        EXPECT_EQ(r->IsMateByIndex(&*p), 7);
        EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 1);
        // Present now: the search's lookups find it too.
        EXPECT_EQ(GetGlobalRegisterForNode(&g_globalRegisterSet, &*p), r);
        EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(r->m_nTypeCode), r);
        EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 2);
        EXPECT_EQ(g_globalRegisterSet.GetTotalMemoryUsage(), disk ? 0u : kQCount);
        g_globalRegisterSet.ReleaseRegister(r, false);
        g_globalRegisterSet.ReleaseRegister(r, false);
        EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 0);
        g_globalRegisterSet.ReleaseRegisters(false);
        EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(PositionTypeCodeOfString("Q")), nullptr);
    }
}

// With the disk setting on, a search in a step of the quicker-mate deepening
// has its data loaded into memory by every search lookup; outside it, and by
// the lookup of the tools, the data stay on disk.
TEST_F(RegisterSetTest, DeepeningStepLoadsIntoMemoryDespiteTheDiskSetting) {
    GlobalRegisterForceDiskAccess = 1;
    WriteFile(DataFile("Q"), QImage(4));
    using TLookup = TGlobalRegister* (*)(const TChessboard*);
    const struct {
        const char* name;
        TLookup lookup;
        bool followsDeepening;
    } lookups[] = {
        {"GetGlobalRegister", GetGlobalRegister, true},
        {"GetGlobalRegisterForNode",
         [](const TChessboard* b) { return GetGlobalRegisterForNode(&g_globalRegisterSet, b); }, true},
        {"GetGlobalRegisterByMaterialInSearch", GetGlobalRegisterByMaterialInSearch, true},
        {"GetGlobalRegisterByMaterial", GetGlobalRegisterByMaterial, false},
    };
    const struct {
        uint8_t nesting;
        uint16_t cut;
        bool deepening;
    } states[] = {{0, 0, false}, {1, 0, false}, {1, 3, true}, {2, 1, true}};
    for (const auto& l : lookups)
        for (const auto& st : states) {
            SCOPED_TRACE(std::string(l.name) + " nesting " + std::to_string(st.nesting) + " cut " +
                         std::to_string(st.cut));
            g_globalRegisterSet.ReleaseRegisters(false);
            TestPosition p(kQPosition, 21); // plies enough for the node gate
            p.m_pContext->m_nDeepeningNesting = st.nesting;
            p.m_pContext->m_shDeepeningCutMoves = st.cut;
            TGlobalRegisterHolder holder(l.lookup(&*p));
            ASSERT_NE(holder.Get(), nullptr);
            EXPECT_EQ(holder.Get()->UsesDiskAccess(), !(st.deepening && l.followsDeepening));
            EXPECT_EQ(holder.Get()->IsMateByIndex(&*p), 7);
        }
}

TEST_F(RegisterSetTest, MissingDataIsTriedOnceAndTheSearchFindsNothing) {
    TestPosition p(kQPosition);
    EXPECT_EQ(GetGlobalRegister(&*p), nullptr);
    EXPECT_EQ(GetGlobalRegisterForNode(&g_globalRegisterSet, &*p), nullptr);
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(PositionTypeCodeOfString("Q")), nullptr);
    // The failure is remembered: a file that appears later is not read...
    WriteFile(DataFile("Q"), QImage(4));
    EXPECT_EQ(GetGlobalRegister(&*p), nullptr);
    // ...until the registers are released.
    g_globalRegisterSet.ReleaseRegisters(false);
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(holder.Get()->IsMateByIndex(&*p), 7);
}

// A budget of 0 (a problem that names NOGLOBREG) is a budget of 0, not the
// options' share: nothing goes into memory, the plain file is read from disk.
TEST_F(RegisterSetTest, NoBudgetReadsThePlainFileFromDisk) {
    WriteFile(DataFile("Q"), QImage(4));
    g_globalRegisterSet.m_nMemoryBudget = 0;
    EXPECT_EQ(PrecalculatedDataMemoryQuota(), 0u);
    TestPosition p(kQPosition);
    TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_TRUE(holder.Get()->UsesDiskAccess());
    EXPECT_EQ(holder.Get()->IsMateByIndex(&*p), 7);
    EXPECT_EQ(holder.Get()->GetMemoryUsage(), 0u);
    g_globalRegisterSet.m_nMemoryBudget = TGlobalRegisterSet::kBudgetFromOptions;
    EXPECT_GT(PrecalculatedDataMemoryQuota(), 0u);
}

TEST_F(RegisterSetTest, DamagedAndOddFiles) {
    const std::vector<uint8_t> image = QImage(4);
    uint8_t* packed = nullptr;
    uint64_t packedSize = 0;
    ASSERT_TRUE(CompressLz4Block(image.data(), image.size(), &packed, &packedSize));
    const std::vector<uint8_t> lz4(packed, packed + packedSize);
    std::free(packed);
    std::vector<uint8_t> oversized = lz4;
    const uint32_t huge = 0x7FFFFFF0;
    std::memcpy(oversized.data() + 4, &huge, 4);
    std::vector<uint8_t> truncatedLz4(lz4.begin(), lz4.begin() + long(lz4.size() / 2));
    std::vector<uint8_t> notLz4 = lz4;
    notLz4[0] = 'X';
    std::vector<uint8_t> shortPlain(image.begin(), image.begin() + 100);
    RandomAccessLZWBuffer::CPackedWriter8 writer;
    ASSERT_TRUE(writer.PackFromData(image.size(), image.data()));
    ASSERT_TRUE(writer.SaveToFile(m_dir.Path() / "q.packed", false, 0));
    std::vector<uint8_t> packedLzw;
    {
        std::ifstream in(m_dir.Path() / "q.packed", std::ios::binary);
        packedLzw.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<uint8_t> packedCut(packedLzw.begin(), packedLzw.end() - 3);
    std::vector<uint8_t> packedOtherBlocks = packedLzw;
    packedOtherBlocks[17] = 0x20; // 8192: the offsets then do not fit

    struct TCase {
        const char* name;
        const char* ending;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    const TCase cases[] = {
        {"lz4 whole", ".lz4", lz4, true},
        {"lz4 declaring more than the type holds", ".lz4", oversized, false},
        {"lz4 truncated", ".lz4", truncatedLz4, false},
        {"lz4 without its magic", ".lz4", notLz4, false},
        {"packed file", ".packed.lzw", packedLzw, true},
        {"packed header whose size is not the file's", ".packed.lzw", std::vector<uint8_t>(32, 0), false},
        {"packed file truncated", ".packed.lzw", packedCut, false},
        {"packed file with a wrong block size", ".packed.lzw", packedOtherBlocks, false},
        {"empty plain file", "", {}, false},
        {"short plain file", "", shortPlain, true},
    };
    TestPosition p(kQPosition);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dir.Path() / "Precalc");
        WriteFile(DataFile("Q", c.ending), c.bytes);
        THeadlessWindowHost host;
        g_pWindowHost = &host;
        ForgetPostedNotices();
        TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
        g_pWindowHost = nullptr;
        ASSERT_EQ(holder.Get() != nullptr, c.loads);
        if (c.loads) {
            TGlobalRegister* r = holder.Get();
            if (c.bytes.size() == kQCount || c.ending[0]) {
                EXPECT_EQ(r->IsMateByIndex(&*p), 7);
                EXPECT_EQ(r->IsPacked(), std::string(c.ending) == ".packed.lzw");
            } else {
                // Beyond the file's end the data are unknown, never read.
                EXPECT_EQ(r->ReadValueByIndex(kQCount - 1), kPrecalcUnknown);
                ASSERT_EQ(host.Events().size(), 1u);
                EXPECT_NE(host.Events()[0].m_text.find(L"File size=100\nExpected file size=40960"), std::wstring::npos);
            }
        }
        g_globalRegisterSet.ReleaseRegisters(false);
    }
}

TEST_F(RegisterSetTest, PackedFileAsBufferOnDiskOrUnpacked) {
    ASSERT_NO_FATAL_FAILURE(WritePackedQImage());
    struct TCase {
        uint8_t packedUse, forceDisk;
        bool loads, packed, onDisk;
    };
    const TCase cases[] = {
        {2, 0, true, true, false},
        {2, 1, true, true, true},
        {1, 0, true, false, false}, // unpacked whole into a plain array
        {1, 1, false, false, false}, // disk preferred, no plain file to read from
    };
    TestPosition p(kQPosition);
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.packedUse) * 10 + c.forceDisk);
        UseDataPackedForRandomAccess = c.packedUse;
        GlobalRegisterForceDiskAccess = c.forceDisk;
        TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
        ASSERT_EQ(holder.Get() != nullptr, c.loads);
        if (c.loads) {
            TGlobalRegister* r = holder.Get();
            EXPECT_EQ(r->IsMateByIndex(&*p), 7);
            EXPECT_EQ(r->ReadValueByIndex(1), 0);
            EXPECT_EQ(r->IsPacked(), c.packed);
            ASSERT_EQ(r->m_pPackedBuffer != nullptr, c.packed);
            if (c.packed) {
                EXPECT_EQ(r->m_pPackedBuffer->IsOnDisk(), c.onDisk);
            }
            EXPECT_GT(r->GetMemoryUsage(), 0u);
        }
        g_globalRegisterSet.ReleaseRegisters(false);
    }

    // A quota too small for the packed image leaves the blocks on disk; one
    // too small even for the offset table loads nothing.
    UseDataPackedForRandomAccess = 2;
    GlobalRegisterForceDiskAccess = 0;
    const uint64_t tableUsage = 8 * 3 + 40;
    for (const uint64_t budget : {tableUsage + 1, tableUsage}) {
        SCOPED_TRACE(budget);
        g_globalRegisterSet.m_nMemoryBudget = budget;
        TGlobalRegisterHolder holder(GetGlobalRegister(&*p));
        ASSERT_EQ(holder.Get() != nullptr, budget > tableUsage);
        if (holder.Get()) {
            EXPECT_TRUE(holder.Get()->m_pPackedBuffer->IsOnDisk());
            EXPECT_EQ(holder.Get()->IsMateByIndex(&*p), 7);
        }
        g_globalRegisterSet.ReleaseRegisters(false);
    }
}

// The quota is asked after the load for what the buffer holds, and not at
// all when the caller skips it (the main file during a generation).
TEST_F(RegisterSetTest, PackedLoadAsksTheQuotaAfterTheLoadUnlessSkipped) {
    ASSERT_NO_FATAL_FAILURE(WritePackedQImage());
    const uint64_t tableUsage = 8 * 3 + 40; // three blocks read from disk
    struct TCase {
        uint64_t budget;
        bool skipQuota, loads;
    };
    const TCase cases[] = {
        {tableUsage, false, false},
        {tableUsage, true, true},
        {1, true, true},
        {tableUsage + 1, false, true},
    };
    TestPosition p(kQPosition);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.budget) + (c.skipQuota ? " skipped" : ""));
        g_globalRegisterSet.m_nMemoryBudget = c.budget;
        TGlobalRegister r(PositionTypeCodeOfString("Q"));
        ASSERT_EQ(r.LoadPackedLzwFile(DataFile("Q", ".packed.lzw"), false, c.skipQuota), c.loads);
        if (c.loads) {
            ASSERT_NE(r.m_pPackedBuffer, nullptr);
            EXPECT_TRUE(r.m_pPackedBuffer->IsOnDisk());
            EXPECT_EQ(r.m_pPackedBuffer->GetMemoryUsage(), tableUsage);
            EXPECT_EQ(r.IsMateByIndex(&*p), 7);
        } else {
            EXPECT_EQ(r.m_pPackedBuffer, nullptr);
        }
    }
}

TEST_F(RegisterSetTest, TwoBitStateFileNeedsItsUpdateFile) {
    // N / 4 bytes make a state file of a generation in progress.
    const uint64_t code = PositionTypeCodeOfString("Q");
    std::vector<uint8_t> states(kQCount / 4, 0);
    states[1] = 0x2C;
    WriteFile(DataFile("Q"), states);
    {
        TGlobalRegister r(code);
        EXPECT_FALSE(r.Load(false, false));
    }
    WriteFile(DataFile("Q", ".details"), {4, 0, 0});
    TGlobalRegister r(code);
    ASSERT_TRUE(r.Load(false, false));
    EXPECT_TRUE(r.m_bBitData);
    EXPECT_EQ(r.m_nElementSize, 1); // two-byte elements only from four letters on
    EXPECT_NE(r.m_pUpdateFile, nullptr);
    EXPECT_EQ(r.ReadValueByIndex(5), 3);
    EXPECT_EQ(r.ReadValueByIndex(6), 2);
    EXPECT_EQ(r.ReadValueByIndex(kQCount - 1), 0);
    EXPECT_EQ(r.ReadValueByIndex(kQCount), kPrecalcUnknown);
}

// Releasing every register keeps one a solve holds until it is given back;
// beside a generation it is freed at once (why the window refuses data runs
// while another problem is being solved).
TEST_F(RegisterSetTest, ReleaseOfEveryRegisterFreesThoseInUseOnlyBesideAGeneration) {
    WriteFile(DataFile("Q"), QImage(4));
    for (const bool generating : {false, true}) {
        SCOPED_TRACE(generating);
        TestPosition q(kQPosition);
        TGlobalRegister* held = GetGlobalRegister(&*q);
        ASSERT_NE(held, nullptr);
        if (generating) g_globalRegisterSet.MarkGeneration("R", true);
        g_globalRegisterSet.ReleaseRegisters(false);
        const bool kept = g_globalRegisterSet.m_setOrphans.count(held) != 0;
        if (generating) g_globalRegisterSet.MarkGeneration("R", false);
        EXPECT_EQ(kept, !generating);
        if (kept) {
            EXPECT_EQ(held->IsMateByIndex(&*q), 7); // the stored 4, as a lookup reads it
            g_globalRegisterSet.ReleaseRegister(held, false);
            EXPECT_EQ(g_globalRegisterSet.m_setOrphans.count(held), 0u);
        }
    }
}

TEST_F(RegisterSetTest, ReleaseOfUnusedRegistersKeepsThoseInUse) {
    WriteFile(DataFile("Q"), QImage(4));
    WriteFile(DataFile("R"), std::vector<uint8_t>(kQCount, 0));
    TestPosition q(kQPosition), r("7k/8/8/8/8/8/8/KR6"), b("7k/8/8/8/8/8/8/KB6");
    TGlobalRegister* held = GetGlobalRegister(&*q);
    TGlobalRegister* unused = GetGlobalRegister(&*r);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(unused, nullptr);
    EXPECT_EQ(GetGlobalRegister(&*b), nullptr); // no file: remembered as missing
    g_globalRegisterSet.ReleaseRegister(unused, false);
    g_globalRegisterSet.ReleaseRegisters(true);
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(held->m_nTypeCode), held);
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(PositionTypeCodeOfString("R")), nullptr);
    std::map<std::string, TRegisterSnapshotRecord> snapshot;
    g_globalRegisterSet.GetSnapshot(snapshot);
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot["Q"].m_nUseCount, 1);
    EXPECT_EQ(snapshot["B"].m_nMemory, -1);
    g_globalRegisterSet.ReleaseRegister(held, false);
}

TEST_F(RegisterSetTest, ReservationEvictsLeastRecentlyUsedUnusedRegisters) {
    WriteFile(DataFile("Q"), QImage(4));
    WriteFile(DataFile("R"), std::vector<uint8_t>(kQCount, 0));
    WriteFile(DataFile("B"), std::vector<uint8_t>(kQCount, 0));
    TestPosition q(kQPosition), r("7k/8/8/8/8/8/8/KR6"), b("7k/8/8/8/8/8/8/KB6");
    TGlobalRegister* pr = GetGlobalRegister(&*r);
    TGlobalRegister* pb = GetGlobalRegister(&*b);
    TGlobalRegister* pq = GetGlobalRegister(&*q);
    ASSERT_TRUE(pr && pb && pq);
    g_globalRegisterSet.ReleaseRegister(pr, false); // released first: evicted first
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    g_globalRegisterSet.ReleaseRegister(pb, false);
    TRegisterLruOrder order;
    g_globalRegisterSet.BuildLruOrder(order);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.begin()->first, 0u); // Q was never released
    EXPECT_EQ(std::next(order.begin())->second.begin()->m_pRegister, pr);

    // At or above the quota: refused at once, nothing unloaded.
    EXPECT_FALSE(ReserveRegisterMemory(200000, 1));
    EXPECT_EQ(g_globalRegisterSet.GetTotalMemoryUsage(), 3 * kQCount);
    // Room for 100,000 bytes needs one register gone: R, the oldest unused.
    EXPECT_TRUE(ReserveRegisterMemory(100000, 1));
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(PositionTypeCodeOfString("R")), nullptr);
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(PositionTypeCodeOfString("B")), pb);
    // Q is in use and never evicted.
    EXPECT_FALSE(ReserveRegisterMemory(180000, 1));
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(PositionTypeCodeOfString("Q")), pq);
    EXPECT_EQ(pq->IsMateByIndex(&*q), 7);
    g_globalRegisterSet.ReleaseRegister(pq, false);
}

// A refused reservation is said only during a generation: an information
// box captioned "Warning".
TEST_F(RegisterSetTest, RefusedReservationIsSaidOnlyDuringAGeneration) {
    THeadlessWindowHost host;
    g_pWindowHost.store(&host);
    EXPECT_FALSE(ReserveRegisterMemory(200000, 1));
    EXPECT_TRUE(host.Events().empty());
    g_globalRegisterSet.MarkGeneration("Q", true);
    EXPECT_FALSE(ReserveRegisterMemory(200000, 1));
    g_globalRegisterSet.MarkGeneration("Q", false);
    g_pWindowHost.store(nullptr);
    const auto events = host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_kind, L"information");
    EXPECT_EQ(events[0].m_text, L"Cannot load subregister: memory quota for data generation exceeded");
    EXPECT_EQ(events[0].m_caption, L"Warning");
}

TEST_F(RegisterSetTest, StopOfEveryThreadEndsTheWaitForAnotherLoad) {
    TestPosition p(kQPosition);
    const uint64_t code = PositionTypeCodeOfString("Q");
    {
        std::lock_guard<std::mutex> guard(g_csLoadQueue);
        g_mapLoadQueue[code] = 0; // another thread loads it
    }
    p->m_pProblem = &p.m_problem;
    p.m_problem.m_nRunState = RS_STOP;
    p.m_problem.m_nStopTargetId = -1;
    EXPECT_EQ(GetGlobalRegister(&*p), nullptr);
    std::lock_guard<std::mutex> guard(g_csLoadQueue);
    g_mapLoadQueue.erase(code);
}

TEST_F(RegisterSetTest, GenerationSwitchesCountingOff) {
    WriteFile(DataFile("Q"), QImage(4));
    TestPosition p(kQPosition);
    TGlobalRegister* r = GetGlobalRegister(&*p);
    ASSERT_NE(r, nullptr);
    g_globalRegisterSet.MarkGeneration("Q", true);
    g_globalRegisterSet.MarkGeneration("Q", true);
    EXPECT_TRUE(g_globalRegisterSet.HasGenerationRunning());
    EXPECT_EQ(g_globalRegisterSet.m_mapGeneratedTypes["Q"], 2u);
    EXPECT_EQ(GetGlobalRegister(&*p), r);
    g_globalRegisterSet.ReleaseRegister(r, false);
    EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 1);
    g_globalRegisterSet.MarkGeneration("Q", false);
    g_globalRegisterSet.MarkGeneration("Q", false);
    EXPECT_FALSE(g_globalRegisterSet.HasGenerationRunning());
    EXPECT_TRUE(g_globalRegisterSet.m_mapGeneratedTypes.empty());
    g_globalRegisterSet.ReleaseRegister(r, false);
    EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 0);
}

// A register handed out during a generation is released after it ended
// without its use having been counted: the count stays at 0, and the next
// user's hold keeps the register from being dropped as unused.
TEST_F(RegisterSetTest, UncountedReleaseLeavesTheNextHoldCounted) {
    WriteFile(DataFile("Q"), QImage(4));
    TestPosition p(kQPosition);
    TGlobalRegister* r = GetGlobalRegister(&*p);
    ASSERT_NE(r, nullptr);
    g_globalRegisterSet.MarkGeneration("Other", true);
    EXPECT_EQ(GetGlobalRegister(&*p), r); // not counted
    g_globalRegisterSet.MarkGeneration("Other", false);
    g_globalRegisterSet.ReleaseRegister(r, false);
    g_globalRegisterSet.ReleaseRegister(r, false); // the uncounted one
    EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 0);
    EXPECT_EQ(GetGlobalRegister(&*p), r);
    EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 1);
    g_globalRegisterSet.ReleaseRegisters(true);
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(r->m_nTypeCode), r);
    g_globalRegisterSet.ReleaseRegister(r, false);
}

// An unload waits for the uses with the register still in the set: a lookup
// meanwhile takes a use of the same register instead of loading the type anew.
TEST_F(RegisterSetTest, UnloadKeepsTheRegisterFoundUntilItsUsesEnd) {
    WriteFile(DataFile("Q"), QImage(4));
    TestPosition p(kQPosition);
    TGlobalRegister* r = GetGlobalRegister(&*p);
    ASSERT_NE(r, nullptr);
    std::atomic<bool> unloaded{false};
    std::thread unloader([&] {
        g_globalRegisterSet.UnloadRegister(r, false);
        unloaded = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(unloaded.load());
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(r->m_nTypeCode), r);
    TGlobalRegister* again = GetGlobalRegister(&*p);
    EXPECT_EQ(again, r);
    EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 2);
    g_globalRegisterSet.ReleaseRegister(r, false);
    if (again) g_globalRegisterSet.ReleaseRegister(again, false);
    unloader.join();
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(PositionTypeCodeOfString("Q")), nullptr);
}

TEST_F(RegisterSetTest, LookupsAndUnloadsFromSeveralThreads) {
    WriteFile(DataFile("Q"), QImage(4));
    std::atomic<int> wrong{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            TestPosition p(kQPosition);
            for (int i = 0; i < 200; ++i) {
                TGlobalRegister* r = GetGlobalRegister(&*p);
                if (!r) continue; // being unloaded
                if (r->IsMateByIndex(&*p) != 7) ++wrong;
                g_globalRegisterSet.ReleaseRegister(r, false);
            }
        });
    std::thread unloader([&] {
        TestPosition p(kQPosition);
        while (!done) {
            g_globalRegisterSet.ReleaseRegisters(true);
            if (TGlobalRegister* r = g_globalRegisterSet.PeekGlobalRegister(p->GetPositionTypeCode()))
                (void)r;
            std::this_thread::yield();
        }
    });
    for (auto& t : threads) t.join();
    done = true;
    unloader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(RegisterSetTest, UpdateFileIsCreatedZeroFilled) {
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    const auto path = m_dir.Path() / "Precalc" / "new" / "Q.precalc.details";
    // No folder is made for it: a missing one fails the open.
    EXPECT_EQ(r.OpenUpdateFile(path, 5), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = r.OpenUpdateFile(path, 3 * 1048576 + 5);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::filesystem::file_size(path), 3u * 1048576 + 5);
    EXPECT_EQ(std::fgetc(f), 0);
    // An existing file is opened as it is.
    TGlobalRegister again(PositionTypeCodeOfString("Q"));
    ASSERT_NE(again.OpenUpdateFile(path, 7), nullptr);
    EXPECT_EQ(std::filesystem::file_size(path), 3u * 1048576 + 5);
}

// While a generation of another type runs, a type forced to disk stays on
// disk: only the type a run generates is loaded into memory for it.
TEST_F(RegisterSetTest, GenerationOfAnotherTypeKeepsTheDiskAccess) {
    WriteFile(DataFile("Q"), QImage(4));
    GlobalRegisterForceDiskAccess = 1;
    UseDataPackedForRandomAccess = 2;
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    ASSERT_TRUE(r.Load(true, false));
    EXPECT_TRUE(r.UsesDiskAccess());
}

TEST_F(RegisterSetTest, BucketedFileStopsADiskLoadUnderSettingThree) {
    WriteFile(DataFile("Q"), QImage(4));
    WriteFile(DataFile("Q", ".packed.lz4"), {1, 2, 3});
    GlobalRegisterForceDiskAccess = 1;
    for (const uint8_t setting : {2, 3}) {
        SCOPED_TRACE(int(setting));
        UseDataPackedForRandomAccess = setting;
        TGlobalRegister r(PositionTypeCodeOfString("Q"));
        EXPECT_EQ(r.Load(false, false), setting == 2);
    }
    // The quicker-mate deepening loads the plain file into memory whatever the setting.
    TGlobalRegister r(PositionTypeCodeOfString("Q"));
    ASSERT_TRUE(r.Load(false, true));
    EXPECT_FALSE(r.UsesDiskAccess());
}
