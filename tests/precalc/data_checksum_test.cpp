// A data file's checksum record: a settled file is hashed once while it
// stands, and a file changed since its check is checked again.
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

} // namespace

TEST(DataChecksum, AFileChangedAfterItsCheckIsCheckedAgain) {
    testing_support::TScopedTempDir dir;
    const fs::path data = dir.Path() / "R.precalc";
    const std::string bytes(4096, '\x11');
    WriteBytes(data, bytes, 100);
    EXPECT_EQ(CheckDataChecksum(data), TChecksumVerdict::Missing);
    ASSERT_TRUE(WriteDataChecksum(data));
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(CheckDataChecksum(data), TChecksumVerdict::Match) << round;

    std::string damaged = bytes;
    damaged[2048] = '\x13'; // the same size
    WriteBytes(data, damaged, 90);
    EXPECT_EQ(CheckDataChecksum(data), TChecksumVerdict::Mismatch);
    WriteBytes(data, bytes, 80);
    EXPECT_EQ(CheckDataChecksum(data), TChecksumVerdict::Match);
    WriteBytes(data, bytes.substr(0, 4000), 70);
    EXPECT_EQ(CheckDataChecksum(data), TChecksumVerdict::Mismatch);
    RemoveDataChecksum(data);
    EXPECT_EQ(CheckDataChecksum(data), TChecksumVerdict::Missing);
}
