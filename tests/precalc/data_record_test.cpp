// Finished data serve only with a record of their own type and form beside
// them. Data without one (made before records existed, or copied without
// it), another type's data under this type's names together with their
// record, and a file changed after its check with its size and time put
// back: each is refused with one box, and the solve keeps the keys it finds
// without data. A clean verification of intact data without records writes
// the records, and the data serve again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/data_checksum.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "precalc/verification.h"
#include "support/precalc_generation.h"
#include "support/problem_solving.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::TPrecalcDataScope;

namespace {

namespace fs = std::filesystem;

// Re1-c1 is the only key; zeros in the rook file make it "no solution", and
// the queen file under the rook's names gives seven keys.
constexpr const char* kRookMateInEight = "8/8/8/1k6/8/1K6/8/4R3";
constexpr int kRookMoves = 8;

std::vector<char> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::vector<char>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

fs::path Plus(const fs::path& file, const char* ending) { return fs::path(file) += ending; }

class DataRecordTest : public ::testing::Test {
protected:
    // The rook and queen types generated once; each test starts from their
    // files as the runs left them.
    static void SetUpTestSuite() {
        THeadlessWindowHost yes(true);
        g_pWindowHost = &yes;
        {
            TPrecalcDataScope scope;
            s_files = new std::map<std::string, std::vector<char>>;
            s_generated = testing_support::GenerateTypeFromSeed("7k/8/8/8/8/8/8/KR6", "R", 4) == 1 &&
                          testing_support::GenerateTypeFromSeed("7k/8/8/8/8/8/8/KQ6", "Q", 4) == 1;
            for (const fs::directory_entry& e : fs::directory_iterator(scope.Dir().Path() / "Precalc"))
                (*s_files)[e.path().filename().string()] = ReadBytes(e.path());
            s_plainKeys = new std::set<std::string>(SolveRookEnding());
        }
        g_pWindowHost = nullptr;
    }
    static void TearDownTestSuite() {
        delete s_files;
        delete s_plainKeys;
        s_files = nullptr;
        s_plainKeys = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_generated);
        ASSERT_EQ(*s_plainKeys, testing_support::UciSet({"e1c1"}));
        g_pWindowHost.store(&m_host);
        ForgetPostedNotices();
        for (const char* name : {"R.precalc", "R.precalc.lz4", "Q.precalc", "Q.precalc.lz4"}) {
            ASSERT_TRUE(s_files->count(name)) << name;
            ASSERT_TRUE(s_files->count(std::string(name) + ".fnv")) << name;
        }
        g_globalRegisterSet.ReleaseRegisters(false);
        fs::remove_all(Dir());
        for (const auto& [name, bytes] : *s_files) WriteBytes(Dir() / name, bytes);
        // Checked files count as settled at once, so that a check is kept.
        SetChecksumSettleTimeForTests(0);
    }
    void TearDown() override {
        g_globalRegisterSet.ReleaseRegisters(false);
        g_pWindowHost.store(nullptr);
        SetChecksumSettleTimeForTests(2000000000);
    }

    fs::path Dir() const { return m_scope.Dir().Path() / "Precalc"; }
    fs::path File(const char* type, const char* ending = "") const {
        return Plus(Dir() / (std::string(type) + ".precalc"), ending);
    }

    static std::set<std::string> SolveRookEnding() {
        g_globalRegisterSet.ReleaseRegisters(false);
        auto problem = testing_support::MakeProblem(kRookMateInEight, kRookMoves);
        return testing_support::UciSet(testing_support::Solve(*problem));
    }
    static bool RookDataServe() {
        g_globalRegisterSet.ReleaseRegisters(false);
        TestPosition position(kRookMateInEight, 15);
        TGlobalRegisterHolder held(GetGlobalRegister(&*position));
        return held.Get() != nullptr;
    }
    // The boxes told since `from` whose text begins with `beginning`.
    size_t Boxes(size_t from, const std::wstring& beginning) const {
        const auto events = m_host.Events();
        size_t n = 0;
        for (size_t i = from; i < events.size(); ++i) n += events[i].m_text.rfind(beginning, 0) == 0;
        return n;
    }

    TPrecalcDataScope m_scope;
    THeadlessWindowHost m_host{true};
    static std::map<std::string, std::vector<char>>* s_files;
    static std::set<std::string>* s_plainKeys;
    static bool s_generated;
};

std::map<std::string, std::vector<char>>* DataRecordTest::s_files = nullptr;
std::set<std::string>* DataRecordTest::s_plainKeys = nullptr;
bool DataRecordTest::s_generated = false;

const std::wstring kUncheckedBox = L"The data for positions of type R are not used";
const std::wstring kDamagedBox = L"The data file ";

TEST_F(DataRecordTest, DataWithoutTheirOwnRecordAreRefusedWithOneBox) {
    ASSERT_TRUE(RookDataServe());
    enum class ECase { NoRecords, QueenFilesUnderRookNames, QueenPackedFileUnderRookName, ChangedWithTimeRestored };
    struct TCase {
        const char* name;
        ECase what;
        const std::wstring& box;
    };
    const TCase cases[] = {
        {"no records", ECase::NoRecords, kUncheckedBox},
        {"queen files and records under the rook's names", ECase::QueenFilesUnderRookNames, kUncheckedBox},
        {"queen packed file and record under the rook's name", ECase::QueenPackedFileUnderRookName, kUncheckedBox},
        {"changed in this process, size and time put back", ECase::ChangedWithTimeRestored, kDamagedBox},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        switch (c.what) {
        case ECase::NoRecords:
            for (const char* ending : {"", ".lz4"}) fs::remove(File("R", Plus(ending, ".fnv").c_str()));
            break;
        case ECase::QueenFilesUnderRookNames:
            for (const char* ending : {"", ".lz4", ".fnv", ".lz4.fnv"})
                fs::copy_file(File("Q", ending), File("R", ending), fs::copy_options::overwrite_existing);
            break;
        case ECase::QueenPackedFileUnderRookName: {
            for (const char* ending : {"", ".lz4", ".fnv", ".lz4.fnv"}) fs::remove(File("R", ending));
            const std::vector<char> image = ReadBytes(File("Q"));
            RandomAccessLZWBuffer::CPackedWriter8 writer;
            ASSERT_TRUE(writer.PackFromData(image.size(), reinterpret_cast<const uint8_t*>(image.data())));
            ASSERT_TRUE(writer.SaveToFile(File("Q", ".packed.lzw"), false, 0));
            ASSERT_TRUE(WriteDataChecksum(File("Q", ".packed.lzw"), "Q"));
            for (const char* ending : {".packed.lzw", ".packed.lzw.fnv"})
                fs::copy_file(File("Q", ending), File("R", ending), fs::copy_options::overwrite_existing);
            break;
        }
        case ECase::ChangedWithTimeRestored: {
            for (const char* ending : {".lz4", ".lz4.fnv"}) fs::remove(File("R", ending));
            // Checked once: the check is kept while the file stands.
            const auto settled = fs::file_time_type::clock::now() - std::chrono::minutes(5);
            fs::last_write_time(File("R"), settled);
            ASSERT_TRUE(RookDataServe());
            ASSERT_TRUE(RookDataServe());
            const uint64_t size = fs::file_size(File("R"));
            { std::fstream(File("R"), std::ios::in | std::ios::out | std::ios::binary) << std::string(size, '\0'); }
            fs::last_write_time(File("R"), settled);
            ASSERT_EQ(fs::file_size(File("R")), size);
            break;
        }
        }
        const size_t before = m_host.Events().size();
        EXPECT_FALSE(RookDataServe());
        EXPECT_FALSE(RookDataServe());
        EXPECT_EQ(Boxes(before, c.box), 1u);
        EXPECT_EQ(m_host.Events().size(), before + 1) << "one box, once in a run";
        EXPECT_EQ(SolveRookEnding(), *s_plainKeys);
        TearDown();
    }
}

// Intact data without records: the check finds no fault and writes the
// records of every form that holds the checked data; then they serve.
// Another type's data under the rook's names fail the check and stay refused.
TEST_F(DataRecordTest, VerificationOfIntactDataWritesTheirRecords) {
    for (const bool queenData : {false, true}) {
        SCOPED_TRACE(queenData);
        SetUp();
        for (const char* ending : {"", ".lz4"}) {
            if (queenData) fs::copy_file(File("Q", ending), File("R", ending), fs::copy_options::overwrite_existing);
            fs::remove(File("R", Plus(ending, ".fnv").c_str()));
        }
        ASSERT_FALSE(RookDataServe());
        TestPosition shown(kRookMateInEight, 15);
        shown.m_problem.m_nRunState = RS_RUN;
        std::string status;
        const uint64_t faults = VerifyPositionTypeThreadProc(&shown.m_problem, *shown, false, 0, 4, &status);
        EXPECT_EQ(faults == 0, !queenData) << status;
        for (const char* ending : {"", ".lz4"})
            EXPECT_EQ(CheckDataChecksum(File("R", ending), "R") == TChecksumVerdict::Match, !queenData) << ending;
        EXPECT_EQ(RookDataServe(), !queenData);
        EXPECT_EQ(SolveRookEnding(), *s_plainKeys);
        TearDown();
    }
}

// Data that pass their record but cannot serve are said, never dropped
// unseen: a packed file with a block that does not decode (probed packed,
// or unpacked whole with random access off), and intact packed-only data
// while disk access is forced and random access is off.
TEST_F(DataRecordTest, PackedDataThatCannotServeAreSaidOnce) {
    const std::wstring kPackedUnusedBox = L"The data for positions of type R are not used: only the packed file ";
    const struct {
        const char* name;
        bool damaged;
        uint8_t randomAccess, forceDisk;
        const std::wstring& box;
    } cases[] = {
        {"a damaged block probed packed", true, 2, 0, kDamagedBox},
        {"a damaged block unpacked whole", true, 0, 0, kDamagedBox},
        {"intact, forced to disk, random access off", false, 0, 1, kPackedUnusedBox},
    };
    const uint8_t savedRandomAccess = UseDataPackedForRandomAccess.load();
    const uint8_t savedForceDisk = GlobalRegisterForceDiskAccess.load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const char* ending : {"", ".lz4", ".fnv", ".lz4.fnv"}) fs::remove(File("R", ending));
        const std::vector<char> image = s_files->at("R.precalc");
        RandomAccessLZWBuffer::CPackedWriter8 writer;
        ASSERT_TRUE(writer.PackFromData(image.size(), reinterpret_cast<const uint8_t*>(image.data())));
        const fs::path packed = File("R", ".packed.lzw");
        ASSERT_TRUE(writer.SaveToFile(packed, false, 0));
        if (c.damaged) {
            // The coded bytes of a block in the middle, zeroed; the record is of the damaged file.
            std::vector<char> bytes = ReadBytes(packed);
            const auto middle = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
            std::fill(middle, middle + 512, 0);
            WriteBytes(packed, bytes);
        }
        ASSERT_TRUE(WriteDataChecksum(packed, "R"));
        UseDataPackedForRandomAccess = c.randomAccess;
        GlobalRegisterForceDiskAccess = c.forceDisk;
        const size_t before = m_host.Events().size();
        EXPECT_EQ(SolveRookEnding(), *s_plainKeys);
        EXPECT_EQ(SolveRookEnding(), *s_plainKeys);
        EXPECT_EQ(Boxes(before, c.box), 1u);
        bool named = false;
        for (const auto& e : m_host.Events()) named = named || e.m_text.find(packed.wstring()) != std::wstring::npos;
        EXPECT_TRUE(named);
        UseDataPackedForRandomAccess = savedRandomAccess;
        GlobalRegisterForceDiskAccess = savedForceDisk;
        TearDown();
    }
}

} // namespace
