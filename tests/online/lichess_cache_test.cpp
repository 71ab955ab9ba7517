// The tablebase cache files: the record layout, damaged files, duplicates,
// the second instance, and the answer map used from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "online/lichess_cache.h"
#include "online/lichess_client.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/window_host.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Both keys are 32 characters long, and a record starts with that length. The offsets used in the
// damage table below count from it.
const std::string kKey = "8/4P1k1/8/8/8/8/8/4K3_w_-_-_0_64";
const std::string kOtherKey = "8/4P1k1/8/8/8/8/8/3K4_b_-_-_0_64";

TLiChessAnswer SampleAnswer() {
    // The first move has all values known, the second has none, so a round trip covers real
    // numbers as well as the marks for unknown. m_shMoveCount is a field of its own and has to be
    // set to the size of m_moves by hand.
    TLiChessAnswer a;
    a.m_nWdl = LICHESS_WIN;
    a.m_shDtm = 5;
    a.m_nDtz = 1;
    a.m_moves = {{52, 60, PK_QUEEN, 0, LICHESS_LOSS, -4, 2}, {4, 11, 0, 0, LICHESS_UNKNOWN, kLiChessNoDtm, 255}};
    a.m_shMoveCount = 2;
    return a;
}

// The record of SampleAnswer under kKey, byte by byte.
std::vector<uint8_t> SampleRecord() {
    // A record is the key length, the move count as one byte, the key, six bytes for the position
    // and eight for each move: 2 + 32 + 6 + 2 * 8 = 56 bytes here. Numbers of 16 bits have their
    // low byte first, so dtm -4 (0xFFFC) is written FC FF. Building it by hand keeps the layout
    // test independent of the encoder.
    std::vector<uint8_t> r;
    r.push_back(uint8_t(kKey.size()));
    r.push_back(2);
    for (char c : kKey) r.push_back(uint8_t(c));
    const uint8_t rest[] = {
        0x01, 0x05, 0x00, 0x01, 0x02, 0x00,       // wdl 1, dtm 5, dtz 1, count 2
        52, 60, 12, 0, 0xFF, 0xFC, 0xFF, 0x02,    // e7e8q: loss, dtm -4, dtz 2
        4, 11, 0, 0, 0xFE, 0x00, 0x80, 0xFF,      // e1d2: unknown
    };
    r.insert(r.end(), std::begin(rest), std::end(rest));
    return r;
}

std::vector<uint8_t> Record(const std::string& key, const TLiChessAnswer& answer) {
    std::vector<uint8_t> r = EncodeLiChessCacheRecord(key, answer);
    // The encoder returns nothing for what cannot be stored; without this check a test could go on
    // with a file that lacks the record it is about.
    EXPECT_FALSE(r.empty());
    return r;
}

// Joins records into a file image. The left side is taken by value, so the operands of a longer
// chain stay unchanged.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    // Opening this way cuts an existing file to nothing, so each call sets the whole content.
    // Binary mode keeps a byte such as 0x0A from being changed on Windows.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::shared_ptr<const TLiChessAnswer> Held(const std::string& key) {
    std::lock_guard hold(g_liChessAnswersLock);
    const auto it = g_liChessAnswers.find(key);
    // The shared pointer is copied while the lock is held, so the caller can go on reading the
    // answer after the map has been cleared.
    return it == g_liChessAnswers.end() ? nullptr : it->second;
}

class LiChessCacheTest : public ::testing::Test {
protected:
    LiChessCacheTest() : m_position("8/4P1k1/8/8/8/8/8/4K3") {}
    void SetUp() override {
        fs::create_directory("SavedTmpSyzygyData");
        m_file = LiChessCacheFileOf(&*m_position);
        // A fatal failure in SetUp skips the test body, so no test runs with an empty file path.
        ASSERT_FALSE(m_file.empty());
        // Messages now land in m_host, where the tests can count them. The previous host is kept
        // for TearDown.
        m_previousHost = g_pWindowHost.exchange(&m_host);
        ClearLiChessAnswerMap();
    }
    void TearDown() override {
        // m_host is a member and dies with the fixture, so the global pointer must be turned away
        // from it first. The flags and the map are shared by all tests of the process and are
        // reset for the same reason.
        g_pWindowHost.store(m_previousHost);
        WarningOnLichessDataRepetition = 0;
        g_bAnotherInstanceRunning = 0;
        ClearLiChessAnswerMap();
    }
    std::vector<THeadlessWindowHost::TEvent> Messages() const { return m_host.Events(); }

    TScopedTempDir m_dir;
    TestPosition m_position;
    fs::path m_file;
    THeadlessWindowHost m_host;
    TWindowHost* m_previousHost = nullptr;
};

} // namespace

TEST_F(LiChessCacheTest, WrittenRecordIsTheHandBuiltOneAndReadsBack) {
    const TLiChessAnswer answer = SampleAnswer();
    ASSERT_TRUE(SaveLiChessCacheFile(kKey, answer, LiChessCacheFileOf(&*m_position)));
    // Compared with the hand-built bytes: an encoder and a loader that shared the same mistake
    // would still pass the round trip below.
    EXPECT_EQ(ReadBytes(m_file), SampleRecord());

    ASSERT_TRUE(LoadLiChessCacheFile(nullptr, &*m_position));
    const auto loaded = Held(kKey);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, answer);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LiChessCacheTest, NotWrittenWhenTheAnswerOrTheKeyCannotBeStored) {
    TLiChessAnswer placeholder = LiChessPlaceholderAnswer();
    EXPECT_FALSE(SaveLiChessCacheFile(kKey, placeholder, LiChessCacheFileOf(&*m_position)));
    // The length is stored in one byte, so 255 is the longest key a record can carry and 256 would
    // be written as 0.
    EXPECT_FALSE(SaveLiChessCacheFile(std::string(256, '8'), SampleAnswer(), LiChessCacheFileOf(&*m_position)));
    // The refusal comes before the file is opened for writing, so not even an empty file is left.
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(LiChessCacheTest, DamagedRecordStopsReadingAndKeepsTheEarlierOnes) {
    const std::vector<uint8_t> good = SampleRecord();
    TLiChessAnswer other = SampleAnswer();
    other.m_moves.resize(1);
    other.m_shMoveCount = 1;
    // A sound record placed behind the damage. If reading went on past the damaged one, kOtherKey
    // would turn up in the map.
    const std::vector<uint8_t> after = Record(kOtherKey, other);

    auto damaged = [&](auto change) {
        // Starts from a valid record, so the one byte that the case changes is the only fault in
        // it.
        std::vector<uint8_t> r = Record(kOtherKey, SampleAnswer());
        change(r);
        return r;
    };
    // With L the key length, the result is at 2 + L, the low byte of the count at 6 + L, and the
    // first move starts at 8 + L: from, to, promotion, a zero byte, then its result at 12 + L.
    // Setting r[6 + L] to 3 leaves the count byte r[1] at 2, so the two disagree.
    const size_t L = kOtherKey.size();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated", good + std::vector<uint8_t>(after.begin(), after.end() - 3)},
        {"one byte", good + std::vector<uint8_t>{7}},
        {"count differs from its byte", good + damaged([&](auto& r) { r[6 + L] = 3; }) + after},
        {"key is no position", good + Record("8/8/8/8/8/8/8/8_w_-_-_0_64", other) + after},
        {"key with a blank", good + damaged([&](auto& r) { r[3] = ' '; }) + after},
        {"empty key", good + std::vector<uint8_t>{0, 0, 1, 0, 0, 255, 0, 0} + after},
        {"bad result", good + damaged([&](auto& r) { r[2 + L] = 5; }) + after},
        {"move square off the board", good + damaged([&](auto& r) { r[8 + L] = 64; }) + after},
        {"move onto its own square", good + damaged([&](auto& r) { r[9 + L] = r[8 + L]; }) + after},
        {"bad move result", good + damaged([&](auto& r) { r[12 + L] = 2; }) + after},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, kKey would still be held from the case before and the check for the kept
        // record would prove nothing.
        ClearLiChessAnswerMap();
        WriteBytes(m_file, c.bytes);
        // The host collects messages over all cases, so each case looks for exactly one more than
        // before.
        const size_t before = Messages().size();
        EXPECT_FALSE(LoadLiChessCacheFile(this, &*m_position));
        ASSERT_TRUE(Held(kKey));
        EXPECT_EQ(*Held(kKey), SampleAnswer());
        EXPECT_FALSE(Held(kOtherKey));
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back().m_text, L"Error reading file " + m_file.wstring());
        EXPECT_EQ(messages.back().m_caption, L"Error");
    }
}

TEST_F(LiChessCacheTest, MissingFileIsSilentAndAnEmptyOneIsRead) {
    EXPECT_FALSE(LoadLiChessCacheFile(nullptr, &*m_position));
    WriteBytes(m_file, {});
    // An empty file counts as read, with no records in it, while a missing one returns false.
    // Neither is an error worth a message.
    EXPECT_TRUE(LoadLiChessCacheFile(nullptr, &*m_position));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LiChessCacheTest, RepeatedKeyKeepsTheLastRecordAndCanWarn) {
    TLiChessAnswer changed = SampleAnswer();
    changed.m_moves[1].m_shDtm = 9;
    WriteBytes(m_file, SampleRecord() + Record(kKey, changed));
    EXPECT_TRUE(LoadLiChessCacheFile(nullptr, &*m_position));
    EXPECT_EQ(*Held(kKey), changed);
    EXPECT_TRUE(Messages().empty());

    WarningOnLichessDataRepetition = 1;
    ClearLiChessAnswerMap();
    // Each record is compared with the one held at that moment. The second differs from the first
    // and replaces it; the third equals the second, so the second message says that the entries
    // are the same.
    WriteBytes(m_file, SampleRecord() + Record(kKey, changed) + Record(kKey, changed));
    EXPECT_TRUE(LoadLiChessCacheFile(nullptr, &*m_position));
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    const std::wstring head = L"Duplicate entry " + std::wstring(kKey.begin(), kKey.end()) +
                              L"\nwhile reading file " + m_file.wstring();
    EXPECT_EQ(messages[0].m_text, head + L"\n\nEntries differ");
    EXPECT_EQ(messages[1].m_text, head + L"\n\nBoth entries are the same");
    EXPECT_EQ(messages[0].m_caption, L"Warning");
}

// The promotion byte is compared on its kind bits: a record whose byte has
// more bits set reads, and repeats its twin.
TEST_F(LiChessCacheTest, PromotionByteIsComparedOnItsKindBits) {
    WarningOnLichessDataRepetition = 1;
    std::vector<uint8_t> marked = SampleRecord();
    // Offset 10 + L is the promotion byte of the first move: eight bytes before the moves, then
    // from and to.
    marked[10 + kKey.size()] = uint8_t(int(WHITE) | int(PK_QUEEN));
    WriteBytes(m_file, SampleRecord() + marked);
    EXPECT_TRUE(LoadLiChessCacheFile(nullptr, &*m_position));
    ASSERT_TRUE(Held(kKey));
    // Only the comparison ignores the extra bits; the stored move keeps the byte as it was in the
    // file.
    EXPECT_EQ(Held(kKey)->m_moves[0].m_nPromotion, uint8_t(int(WHITE) | int(PK_QUEEN)));
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    // 27 is the length of the expected ending, two line ends and 25 characters. It has to follow
    // any change of that text.
    EXPECT_EQ(messages[0].m_text.substr(messages[0].m_text.size() - 27), L"\n\nBoth entries are the same");
}

TEST_F(LiChessCacheTest, SecondInstanceReadsButNeverAppends) {
    WriteBytes(m_file, SampleRecord());
    g_bAnotherInstanceRunning = 1;
    EXPECT_FALSE(SaveLiChessCacheFile(kOtherKey, SampleAnswer(), LiChessCacheFileOf(&*m_position)));
    // The return value alone would not show a write that happened anyway, so the bytes are
    // compared too.
    EXPECT_EQ(ReadBytes(m_file), SampleRecord());
    EXPECT_TRUE(LoadLiChessCacheFile(nullptr, &*m_position));
    EXPECT_TRUE(Held(kKey));
}

TEST_F(LiChessCacheTest, MissingCacheFolderIsMadeByTheFirstAnswer) {
    // remove() deletes a folder only while it is empty, which holds here because SetUp has just
    // made it.
    fs::remove("SavedTmpSyzygyData");
    EXPECT_TRUE(SaveLiChessCacheFile(kKey, SampleAnswer(), LiChessCacheFileOf(&*m_position)));
    EXPECT_EQ(ReadBytes(m_file), SampleRecord());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LiChessCacheTest, FileThatCannotBeOpenedIsReportedOncePerName) {
    // A file where the folder should be: the folder cannot be made.
    fs::remove("SavedTmpSyzygyData");
    WriteBytes("SavedTmpSyzygyData", SampleRecord());
    EXPECT_FALSE(SaveLiChessCacheFile(kKey, SampleAnswer(), LiChessCacheFileOf(&*m_position)));
    // The second attempt fails like the first but adds no message, so a run of answers does not
    // bring up a box for each one.
    EXPECT_FALSE(SaveLiChessCacheFile(kKey, SampleAnswer(), LiChessCacheFileOf(&*m_position)));
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    // A prefix test, since the message goes on with the current directory, which differs from run
    // to run.
    EXPECT_EQ(messages[0].m_text.rfind(L"Error writing do file " + m_file.wstring() + L"\n\nCurrent directory = ", 0),
              0u);
    EXPECT_EQ(messages[0].m_caption, L"");
}

TEST_F(LiChessCacheTest, RecordsLongerThanAReadBlockAreReadWhole) {
    // Records of 200 moves (1,600 bytes and more) across the 16 KiB blocks.
    std::vector<uint8_t> bytes;
    std::vector<std::string> keys;
    for (int i = 0; i < 24; ++i) {
        TLiChessAnswer a;
        a.m_nWdl = LICHESS_DRAW;
        // Source and target are 1 + i squares apart, from 1 to 24, so they never meet and no move
        // is refused for staying on its square. At i = 63 they would coincide.
        for (int m = 0; m < 200; ++m)
            a.m_moves.push_back({uint8_t(m % 64), uint8_t((m + 1 + i) % 64), 0, 0, LICHESS_DRAW, kLiChessNoDtm, 0});
        a.m_shMoveCount = 200;
        keys.push_back("8/4P1k1/8/8/8/8/8/4K3_w_-_-_0_" + std::to_string(i + 1));
        bytes = bytes + Record(keys.back(), a);
    }
    // Guards the purpose of the test. Nine records of 1,639 bytes and fifteen of 1,640 make 39,351
    // bytes; byte 16,384 falls inside the tenth record, 7 bytes before its end.
    ASSERT_GT(bytes.size(), 2u * 16384);
    WriteBytes(m_file, bytes);
    EXPECT_TRUE(LoadLiChessCacheFile(nullptr, &*m_position));
    for (const std::string& key : keys) {
        const auto held = Held(key);
        ASSERT_TRUE(held) << key;
        EXPECT_EQ(held->m_shMoveCount, 200);
    }
}

TEST_F(LiChessCacheTest, FindLoadAndClearFromSeveralThreads) {
    WriteBytes(m_file, SampleRecord());
    // The threads only set this flag, and the main thread judges it after they have ended.
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i)
                if (!LoadLiChessCacheFile(nullptr, &*m_position)) wrong = true;
        });
    threads.emplace_back([&] {
        for (int i = 0; i < 40; ++i) {
            // Clearing competes with both loaders and both readers, so a lookup may find nothing
            // at any moment. The readers therefore check the content of what they find and not
            // that they find it.
            ClearLiChessAnswerMap();
            std::this_thread::yield();
        }
    });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            // Each reader has its own position, so the threads share the map and not the object
            // they search with.
            TestPosition own("8/4P1k1/8/8/8/8/8/4K3");
            for (int i = 0; i < 200; ++i) {
                // The answer stays readable while other threads clear and reload the map.
                if (const auto answer = FindLiChessAnswer(&*own)) {
                    std::this_thread::yield();
                    if (!(*answer == SampleAnswer())) wrong = true;
                }
            }
        });
    // All threads use locals of this test by reference, so they must end before it returns and
    // before the flag is read.
    for (auto& t : threads) t.join();
    EXPECT_FALSE(wrong.load());
    // The clearing thread may have been the last to act, so the file is loaded once more before
    // the lookup is required to succeed.
    EXPECT_TRUE(LoadLiChessCacheFile(nullptr, &*m_position));
    EXPECT_TRUE(FindLiChessAnswer(&*m_position));
}
