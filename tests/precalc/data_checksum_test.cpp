// A data file's checksum record: it names the type and the form of the file
// it belongs to; a settled file is hashed once while it stands, and a file
// changed since its check is checked again, even with its size and time put
// back.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "precalc/data_checksum.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Written `age` seconds ago, as a file that has settled on the disk.
void WriteBytes(const fs::path& file, const std::string& bytes, int age) {
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(age));
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(DataChecksum, TheRecordNamesTheTypeAndTheFormOfItsFile) {
    testing_support::TScopedTempDir dir;
    const fs::path data = dir.Path() / "R.precalc";
    WriteBytes(data, std::string(4096, '\x11'), 100);
    ASSERT_TRUE(WriteDataChecksum(data, "R"));
    EXPECT_NE(ReadText(DataChecksumFileName(data)).find(" plain R\n"), std::string::npos);

    const fs::path lz4 = dir.Path() / "R.precalc.lz4";
    WriteBytes(lz4, std::string(4096, '\x11'), 100);
    struct TCase {
        const char* name;
        fs::path file;
        std::string record; // written as the file's record; empty: none
        const char* type;
        TChecksumVerdict verdict;
    };
    const std::string own = ReadText(DataChecksumFileName(data));
    std::string oldForm = own.substr(0, own.find(" plain"));
    oldForm += "\n";
    const TCase cases[] = {
        {"its own record", data, own, "R", TChecksumVerdict::Match},
        {"no record", data, "", "R", TChecksumVerdict::Missing},
        {"read for another type", data, own, "Q", TChecksumVerdict::Foreign},
        {"another form's record", lz4, own, "R", TChecksumVerdict::Foreign},
        {"a record naming no type", data, oldForm, "R", TChecksumVerdict::Foreign},
        {"an unreadable record", data, "garbage\n", "R", TChecksumVerdict::Mismatch},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveDataChecksum(c.file);
        if (!c.record.empty()) std::ofstream(DataChecksumFileName(c.file), std::ios::binary) << c.record;
        EXPECT_EQ(CheckDataChecksum(c.file, c.type), c.verdict);
    }
}

TEST(DataChecksum, AFileChangedAfterItsCheckIsCheckedAgain) {
    testing_support::TScopedTempDir dir;
    const fs::path data = dir.Path() / "R.precalc";
    const std::string bytes(4096, '\x11');
    WriteBytes(data, bytes, 100);
    EXPECT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Missing);
    ASSERT_TRUE(WriteDataChecksum(data, "R"));
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Match) << round;

    std::string damaged = bytes;
    damaged[2048] = '\x13'; // the same size
    WriteBytes(data, damaged, 90);
    EXPECT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Mismatch);
    WriteBytes(data, bytes, 80);
    EXPECT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Match);
    WriteBytes(data, bytes.substr(0, 4000), 70);
    EXPECT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Mismatch);
    RemoveDataChecksum(data);
    EXPECT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Missing);
}

// What a copy tool that restores times leaves: the same size and the same
// modification time, other bytes. The change time or the file's identity
// tell, so the file is hashed again.
TEST(DataChecksum, AChangeWithItsSizeAndTimePutBackIsFound) {
    // Every file counts as settled at once: its verdict is kept.
    SetChecksumSettleTimeForTests(0);
    struct TRestore {
        ~TRestore() { SetChecksumSettleTimeForTests(2000000000); }
    } restore;
    testing_support::TScopedTempDir dir;
    const fs::path data = dir.Path() / "R.precalc";
    const std::string bytes(4096, '\x11');
    std::string damaged = bytes;
    damaged[100] = '\x00';
    WriteBytes(data, bytes, 100);
    ASSERT_TRUE(WriteDataChecksum(data, "R"));
    ASSERT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Match);
    const fs::file_time_type time = fs::last_write_time(data);

    // Rewritten in place.
    { std::fstream(data, std::ios::in | std::ios::out | std::ios::binary).write(damaged.data(), 200); }
    fs::last_write_time(data, time);
    EXPECT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Mismatch);

    // Replaced by another file.
    WriteBytes(data, bytes, 100);
    ASSERT_TRUE(WriteDataChecksum(data, "R"));
    ASSERT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Match);
    const fs::path other = dir.Path() / "copy";
    WriteBytes(other, damaged, 100);
    fs::last_write_time(other, fs::last_write_time(data));
    fs::rename(other, data);
    EXPECT_EQ(CheckDataChecksum(data, "R"), TChecksumVerdict::Mismatch);
}
