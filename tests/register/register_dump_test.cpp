/*
 * Fills temporary registers with numbered positions, dumps them to a stream or a file, loads the
 * bytes into a second register and compares answers, counters and bytes. Expected streams are
 * assembled by hand: one round per odd ply count from the highest down, and in each round one
 * header per table, the exact table first, followed by that table's records. A problem's m_shPlies
 * fixes the first round, so it must be set before its register is dumped. The fixture gives each
 * test its own directory and restores the two size settings; the language is restored by the test
 * that changes it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "precalc/lz4_codec.h"
#include "problem/chess_problem.h"
#include "register/register_dump.h"
#include "register/temporary_register.h"
#include "solver/solve_status.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBuckets = 0x4000;

// The pair that a lookup or a doubtful insert takes to choose its table; KeyOf joins the two
// numbers into the 64-bit key of a dump header.
struct TKey {
    uint32_t set, state;
};
// The exact table and two heuristic sub-registers.
const TKey kKeys[] = {{0, 0}, {0x80, 5}, {0x4, 0x12345678}};

// Position number i: kings and a rook on distinct squares.
TChessboard MakePosition(uint32_t i, TChessProblem* problem) {
    TChessboard b{};
    std::memset(b.m_aWatchedFigures, 255, sizeof b.m_aWatchedFigures);
    b.m_pProblem = problem;
    const uint8_t wk = uint8_t(i % 64);
    // The offset from the white king runs from 2 to 61, so the kings never share a square: number
    // 3839 has wk 63 and bk (63 + 61) % 64 = 60.
    const uint8_t bk = uint8_t((wk + 2 + (i / 64) % 60) % 64);
    uint8_t r = uint8_t((bk + 1 + (i / 3840) % 61) % 64);
    // The offset from bk is 1 to 61, so only wk can collide, and the square after wk is free
    // because bk lies at least two squares on. This step can make two numbers meet: 11456 and
    // 15296 both use squares 0, 61 and 1. A large count therefore holds slightly fewer distinct
    // positions than numbers.
    if (r == wk) r = uint8_t((r + 1) % 64);
    b.m_aSquares[wk] = WK;
    b.m_aSquares[bk] = BK;
    b.m_aSquares[r] = (i & 1) ? WR : BQ;
    return b;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary, closed at the end of the statement, so the file is complete when a
// test loads it on its next line.
void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A view without ownership: the string must outlive the call that reads it. A temporary string is
// fine only inside the same full expression.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Twelve bytes: four of 0xFF, which tell a header from a record's move counts, then the key with
// its lowest byte first. The key of {0x80, 5} gives 80 00 00 00 05 00 00 00.
std::string Header(int64_t key) {
    std::string h(4, '\xFF');
    for (int i = 0; i < 8; ++i) h += char(uint64_t(key) >> (8 * i));
    return h;
}
// Sixty-eight bytes: the two counts, low byte first, then the board's 64 squares as they lie in
// memory. Counts 7 and 5 begin the record with 07 00 05 00; a count of 0 means that verdict is
// absent.
std::string Record(uint16_t mate, uint16_t noMate, const TChessboard& b) {
    std::string r;
    r += char(mate & 0xFF);
    r += char(mate >> 8);
    r += char(noMate & 0xFF);
    r += char(noMate >> 8);
    r.append(reinterpret_cast<const char*>(b.m_aSquares), 64);
    return r;
}

// With QUORVANE_TMPREG_SEED_DIR set, small dumps made here are kept as the
// seed corpus of the loader's fuzz target.
void SaveSeed(const std::string& name, const std::string& bytes) {
    if (const char* seeds = std::getenv("QUORVANE_TMPREG_SEED_DIR")) WriteAll(fs::path(seeds) / name, bytes);
}

// The state takes the high half and the set the low half, so {0x80, 5} becomes 0x500000080 and the
// exact table's {0, 0} stays 0. The state is widened before the shift, as shifting a 32-bit value
// by 32 is undefined.
int64_t KeyOf(const TKey& k) { return int64_t((uint64_t(k.state) << 32) | k.set); }

class RegisterDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's files. Anything left under the same name is removed first, because some tests
        // list the directory.
        m_dir = fs::temp_directory_path() / ("quorvane_dump_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Both settings are process-wide and outlive the fixture, so they are read here before a
        // test can change them.
        m_nAutoSaveMB = AutoSaveMB.load();
        m_nBudget = TempRegisterLimitMiB.load();
        // Registers made from here on have room (without a budget the
        // sub-registers store nothing).
        TempRegisterLimitMiB = 1024;
    }
    void TearDown() override {
        AutoSaveMB = m_nAutoSaveMB;
        TempRegisterLimitMiB = m_nBudget;
        // With an error_code a failed removal does not throw, so cleaning up cannot fail a test
        // that passed.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Fills the problem's register with exact results (mates, no mates and
    // both) and doubtful results in two sub-registers.
    static void Fill(TChessProblem& problem, uint32_t count) {
        TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
        reg.Resize(kBuckets, true);
        for (uint32_t i = 0; i < count; ++i) {
            const TChessboard b = MakePosition(i, &problem);
            // The kind of result repeats every 5 numbers and the ply count every 4, so any 20
            // consecutive numbers pair each kind that uses plies with all four counts.
            const uint16_t plies = uint16_t(1 + 2 * (i % 4)); // 1, 3, 5, 7
            switch (i % 5) {
            case 0: reg.Insert(plies, b, true); break;
            case 1: reg.Insert(plies, b, false); break;
            case 2:
                // Both verdicts concern one position and agree with each other: no mate within 5
                // plies, a mate within 7. The counts are fixed because the pair needs the no-mate
                // count to be the smaller.
                reg.Insert(7, b, true);
                reg.Insert(5, b, false);
                break;
            case 3: reg.InsertDoubtful(plies, b, kKeys[1].set, kKeys[1].state); break;
            case 4:
                reg.InsertDoubtfulVerdict(7, b, kKeys[2].set, kKeys[2].state, false);
                reg.InsertDoubtfulVerdict(5, b, kKeys[2].set, kKeys[2].state, true);
                break;
            }
        }
    }

    // Asks both registers about each position in all three tables, also where Fill stored nothing,
    // so a record loaded into the wrong table shows up as well as a lost one. Plies run through
    // even counts and up to 9, past the largest stored count of 7. A failed ASSERT leaves only
    // this function; the calling test goes on.
    static void ExpectSameAnswers(TChessProblem& a, TChessProblem& b, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            // Each board points to the problem whose register is asked, hence two boards for one
            // number.
            const TChessboard pa = MakePosition(i, &a);
            const TChessboard pb = MakePosition(i, &b);
            for (const TKey& k : kKeys)
                for (uint16_t p = 1; p <= 9; ++p)
                    ASSERT_EQ(a.m_tempRegister.Lookup(p, pa, k.set, k.state),
                              b.m_tempRegister.Lookup(p, pb, k.set, k.state))
                        << "position " << i << " plies " << p << " key " << k.set;
        }
    }

    std::string Stream(TChessProblem& problem) {
        // UINT64_MAX takes the size limit away, so two streams can be compared byte for byte
        // without either being cut.
        return DumpStreamToString(problem.m_tempRegister, problem.m_shPlies, UINT64_MAX);
    }

    fs::path m_dir;
    int32_t m_nAutoSaveMB = 0;
    uint32_t m_nBudget = 0;
};

} // namespace

TEST_F(RegisterDumpTest, PlainAndCompressedDumpsLoadBackWithTheSameAnswers) {
    constexpr uint32_t kCount = 3000;
    TChessProblem original;
    original.m_shPlies = 7;
    Fill(original, kCount);
    const std::string stream = Stream(original);
    // Guards the test itself: a register that kept few records would make the comparisons below
    // pass with little to compare.
    ASSERT_GT(stream.size(), 1000u * kDumpRecordSize);

    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const fs::path path = m_dir / (compress ? "packed.tmpReg" : "plain.tmpReg");
        std::vector<std::string> messages;
        const uint8_t result = DumpTemporaryRegister(
            [&](const std::string& text, const std::string&) { messages.push_back(text); }, original, path,
            compress, false, 256);
        ASSERT_EQ(result, 1);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "File created: " + path.string());
        const std::string file = ReadAll(path);
        if (compress) {
            EXPECT_EQ(file.compare(0, 3, "LZ4"), 0);
            EXPECT_LT(file.size(), stream.size());
        } else {
            EXPECT_EQ(file, stream);
        }

        TChessProblem loaded;
        loaded.m_shPlies = 7;
        TRegisterLoadStatistics stats;
        ASSERT_TRUE(LoadTemporaryRegisterFile(loaded.m_tempRegister, path, kBuckets, &stats));
        // With m_shPlies 7 there are four rounds (7, 5, 3, 1) of three tables, so 12 headers of 12
        // bytes come off before the rest is divided into records.
        EXPECT_EQ(stats.m_nTotal, (stream.size() - 4 * 3 * kDumpHeaderSize) / kDumpRecordSize);
        EXPECT_EQ(stats.m_nMinPlies, 1);
        EXPECT_EQ(stats.m_nMaxPlies, 7);
        // Every kind of verdict took part.
        EXPECT_GT(stats.m_nMate, 0u);
        EXPECT_GT(stats.m_nNoMate, 0u);
        EXPECT_GT(stats.m_nMateNotDoubtful, 0u);
        EXPECT_GT(stats.m_nMateDoubtful, 0u);
        ExpectSameAnswers(original, loaded, kCount);
        // The loaded register dumps to the very same stream.
        EXPECT_EQ(Stream(loaded), stream);
    }
}

TEST_F(RegisterDumpTest, RecordsGoToTheRoundOfTheirLargerCount) {
    TChessProblem problem;
    problem.m_shPlies = 8; // rounds 7, 5, 3, 1
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    reg.Resize(kBuckets, true);
    const TChessboard a = MakePosition(1, &problem), b = MakePosition(2, &problem);
    // Rounds are chosen by the larger of the two counts: b, with 7 and 5, is written in round 7
    // and not again in round 5, while a waits for round 3. Rounds 5 and 1 are left with a bare
    // header.
    reg.Insert(3, a, true);  // MovesMate 3, MovesNoMate 0
    reg.Insert(7, b, true);  // MovesMate 7 ...
    reg.Insert(5, b, false); // ... MovesNoMate 5
    const std::string expected = Header(0) + Record(7, 5, b) + Header(0) + Header(0) + Record(3, 0, a) + Header(0);
    EXPECT_EQ(Stream(problem), expected);
    SaveSeed("rounds.tmpReg", expected);

    TRegisterLoadStatistics stats;
    TChessProblem loaded;
    // Loading does not need m_shPlies; this problem is never dumped, so it is left unset.
    ASSERT_TRUE(LoadTemporaryRegisterFromMemory(loaded.m_tempRegister, Bytes(expected), kBuckets, &stats));
    EXPECT_EQ(stats.m_nTotal, 2u);
    // One record can count twice: b adds to the mates and to the no mates, so 2 and 1 come from
    // two records. The absent count 0 of a does not pull the minimum plies below 3.
    EXPECT_EQ(stats.m_nMate, 2u);
    EXPECT_EQ(stats.m_nNoMate, 1u);
    EXPECT_EQ(stats.m_nMateNotDoubtful + stats.m_nMateDoubtful, 0u);
    EXPECT_EQ(stats.m_nMinPlies, 3);
    EXPECT_EQ(stats.m_nMaxPlies, 7);
}

TEST_F(RegisterDumpTest, EmptyRegisterDumpsHeadersOnly) {
    TChessProblem problem;
    problem.m_shPlies = 5;
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    reg.Resize(kBuckets, true);
    EXPECT_EQ(Stream(problem), Header(0) + Header(0) + Header(0));

    // One sub-register, emptied but kept.
    const TChessboard b = MakePosition(3, &problem);
    reg.InsertDoubtful(5, b, kKeys[1].set, kKeys[1].state);
    // Removing the results keeps the sub-register in the list of tables, so its header still
    // appears in each round: 3 rounds of 2 headers make the 72 bytes.
    reg.RemoveDoubtful(kKeys[1].set, kKeys[1].state);
    const int64_t key = KeyOf(kKeys[1]);
    const std::string expected = Header(0) + Header(key) + Header(0) + Header(key) + Header(0) + Header(key);
    ASSERT_EQ(expected.size(), 72u);
    EXPECT_EQ(Stream(problem), expected);

    const fs::path path = m_dir / "empty.tmpReg";
    ASSERT_EQ(DumpTemporaryRegister({}, problem, path, false, true), 1);
    EXPECT_EQ(fs::file_size(path), 72u);
    SaveSeed("empty.tmpReg", ReadAll(path));

    TChessProblem loaded;
    TRegisterLoadStatistics stats;
    ASSERT_TRUE(LoadTemporaryRegisterFile(loaded.m_tempRegister, path, kBuckets, &stats));
    EXPECT_EQ(stats.m_nTotal, 0u);
    // Without a record the limits keep their starting values, a minimum above the maximum. A
    // reader of the statistics has to look at m_nTotal first.
    EXPECT_EQ(stats.m_nMinPlies, 0xFFFF);
    EXPECT_EQ(stats.m_nMaxPlies, 0);
}

TEST_F(RegisterDumpTest, SizeLimitEndsTheDumpAndReportsTheRounds) {
    TChessProblem problem;
    problem.m_shPlies = 7;
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    reg.Resize(0x80000, true);
    // The register must keep at least 15,420 of these for the limit to be reached. Even with the
    // few numbers that repeat a position, more than that are distinct.
    for (uint32_t i = 0; i < 16000; ++i) reg.Insert(7, MakePosition(i, &problem), false);

    const fs::path path = m_dir / "limited.tmpReg";
    std::string message, caption;
    ASSERT_EQ(DumpTemporaryRegister(
                  [&](const std::string& t, const std::string& c) {
                      message = t;
                      caption = c;
                  },
                  problem, path, false, false, 1),
              1);
    // 12 + 68 k >= 1,048,576 - 67 first holds for k = 15,420.
    EXPECT_EQ(fs::file_size(path), 12u + 68u * 15420u);
    // Round 7 is a mate in (7 + 1) / 2 = 4 moves. The dump ended inside that round, so the first
    // and the last length reported are both 4.
    EXPECT_EQ(message, "File created: " + path.string() +
                           "\n\nPositions that fitted in the required size start from #4 to #4.");
    EXPECT_EQ(caption, "Information");

    // The autosave takes its limit from AutoSaveMB.
    AutoSaveMB = 1;
    // The autosave flag makes the explicit limit of 1000 count for nothing: the file has the same
    // size as with the 1 MiB limit above.
    ASSERT_EQ(DumpTemporaryRegister({}, problem, path, false, true, 1000), 1);
    EXPECT_EQ(fs::file_size(path), 12u + 68u * 15420u);
}

// The limit is tested after each record only: a table's header is written
// even when the headers before it reached the limit, and the dump ends after
// the next record, here of the second sub-register.
TEST_F(RegisterDumpTest, LimitEndsTheDumpAfterARecordNotBeforeAHeader) {
    TChessProblem problem;
    problem.m_shPlies = 5;
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    reg.Resize(kBuckets, true);
    const TChessboard a = MakePosition(4, &problem), b = MakePosition(5, &problem);
    reg.InsertDoubtful(3, a, kKeys[1].set, kKeys[1].state); // round 3
    reg.InsertDoubtful(5, b, kKeys[2].set, kKeys[2].state); // round 5
    // Starts as true, so the false expected below can come only from the call.
    bool complete = true;
    // limit - 67 = 24: reached by the first two headers.
    const std::string stream = DumpStreamToString(reg, 5, 91, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(stream, Header(0) + Header(KeyOf(kKeys[1])) + Header(KeyOf(kKeys[2])) + Record(0, 5, b));
    // Three headers and one record: 36 + 68 = 104 bytes, above the limit of 91. Position a belongs
    // to round 3, which the dump does not reach.
    EXPECT_EQ(stream.size(), 104u);
}

// The dump's messages and captions follow the interface language.
TEST_F(RegisterDumpTest, MessagesAreInTheInterfaceLanguage) {
    TChessProblem problem;
    problem.m_shPlies = 7;
    problem.m_tempRegister.Resize(0x80000, true);
    for (uint32_t i = 0; i < 16000; ++i) problem.m_tempRegister.Insert(7, MakePosition(i, &problem), false);
    struct TCase {
        int32_t language;
        std::string created, fitted, upTo, openError, information;
    };
    const TCase cases[] = {
        {0, "Utworzono plik: ", "\n\nPozycje, które zmieściły się w wymaganym rozmiarze, są od #", " do #",
         "Błąd otwarcia pliku ", "Informacja"},
        {1, "File created: ", "\n\nPositions that fitted in the required size start from #", " to #",
         "Error opening file ", "Information"},
        {2, "Файл створено: ", "\n\nПозиції, що вмістилися у потрібний розмір, починаються від #", " до #",
         "Помилка відкриття файлу ", "Інформація"},
    };
    const int32_t oldLanguage = LanguageId.load();
    // The loop uses EXPECT only. An ASSERT would return from the test before the language is put
    // back, and TearDown does not restore it for later tests.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageId = c.language;
        std::string message, caption;
        const TDumpMessageSink sink = [&](const std::string& t, const std::string& k) {
            message = t;
            caption = k;
        };
        const fs::path path = m_dir / "limited.tmpReg";
        EXPECT_EQ(DumpTemporaryRegister(sink, problem, path, false, false, 1), 1);
        EXPECT_EQ(message, c.created + path.string() + c.fitted + "4" + c.upTo + "4.");
        EXPECT_EQ(caption, c.information);
        // The directory "missing" is never created, so opening the file fails and the call returns
        // 0. The caption stays the plain information one for an error too.
        const fs::path missing = m_dir / "missing" / "x.tmpReg";
        EXPECT_EQ(DumpTemporaryRegister(sink, problem, missing, false, false, 1), 0);
        EXPECT_EQ(message, c.openError + missing.string());
        EXPECT_EQ(caption, c.information);
    }
    LanguageId = oldLanguage;
}

// An autosave of a solve that is being stopped (the program is closing)
// gives up before it packs its stream and leaves no file behind; written
// unpacked, it runs to its end; a user's save always writes.
TEST_F(RegisterDumpTest, PackedAutosaveOfAStoppedSolveLeavesNoFile) {
    TChessProblem problem;
    problem.m_shPlies = 7;
    problem.m_tempRegister.Resize(0x80000, true);
    for (uint32_t i = 0; i < 16000; ++i) problem.m_tempRegister.Insert(7, MakePosition(i, &problem), false);
    problem.m_nRunState = RS_STOP;
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        const fs::path path = m_dir / (compress ? "stopped_packed.tmp" : "stopped.tmp");
        // Both runs are autosaves of the stopped solve; only the packed one is given up, with 0 as
        // its result.
        EXPECT_EQ(DumpTemporaryRegister({}, problem, path, compress, true), compress ? 0 : 1);
        EXPECT_EQ(fs::exists(path), !compress);
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            const std::string name = entry.path().filename().string();
            // Looks for leftovers written beside the dump: rfind with position 0 is a prefix test,
            // so a name that extends the dump's own fails. The file stopped.tmp from the first
            // pass is still there in the second and passes, since it does not begin with
            // stopped_packed.tmp.
            EXPECT_TRUE(name == path.filename().string() || name.rfind(path.filename().string(), 0) != 0) << name;
        }
        // The same problem, still stopped, saved without the autosave flag. More than 12 bytes
        // means the file holds more than a first header.
        EXPECT_NE(DumpTemporaryRegister({}, problem, path, compress, false, 1000), 0);
        EXPECT_GT(fs::file_size(path), 12u);
    }
    problem.m_nRunState = RS_RUN;
}

TEST_F(RegisterDumpTest, FilesOfZeroToThreeBytesAreEmpty) {
    TChessProblem problem;
    // Three bytes are one short of the four that open a header or a packed container, so the
    // content cannot be told apart and counts as empty, even though these bytes could begin a
    // header.
    for (size_t size = 0; size <= 3; ++size) {
        const std::string bytes(size, '\xFF');
        try {
            LoadTemporaryRegisterFromMemory(problem.m_tempRegister, Bytes(bytes), kBuckets, nullptr);
            // Reached only when the load did not throw. The loader throws its texts as
            // std::string, so a handler for std::exception would not catch them.
            ADD_FAILURE() << size << " bytes loaded";
        } catch (const std::string& text) {
            EXPECT_EQ(text, "Error - data file is empty.");
        }
        const fs::path path = m_dir / "short.tmpReg";
        WriteAll(path, bytes);
        try {
            LoadTemporaryRegisterFile(problem.m_tempRegister, path, kBuckets, nullptr);
            ADD_FAILURE() << size << " bytes loaded from a file";
        } catch (const std::string& text) {
            EXPECT_EQ(text, "Error - data file is empty.");
        }
    }
}

// A file that is no whole dump is refused with its reason and stores
// nothing: not the records before the fault, nor a text file read as
// records. Only an impossible piece in a well-formed dump is read, with the
// answer false.
TEST_F(RegisterDumpTest, DamagedFilesAreRefusedWhole) {
    TChessProblem source;
    source.m_shPlies = 7;
    Fill(source, 200);
    const std::string plain = Stream(source);
    const fs::path packedPath = m_dir / "packed.tmpReg";
    ASSERT_EQ(DumpTemporaryRegister({}, source, packedPath, true, true), 1);
    const std::string packed = ReadAll(packedPath);
    ASSERT_EQ(packed.compare(0, 4, "LZ4 "), 0);

    // An invalid black piece (kind 3) in one record.
    std::string badPiece = plain;
    ASSERT_NE(badPiece.substr(12, 4), std::string(4, '\xFF')); // a record follows the first header
    // Skips the 12 bytes of the header and the 4 of the counts, landing on square 20 of the first
    // record. Headers and counts stay valid, so only the piece is wrong.
    badPiece[12 + 4 + 20] = char(0x83);
    std::string hugeSize = packed;
    // Bytes 4 to 7 hold the decoded size, low byte first, so this sets its highest byte and claims
    // about 2 GiB.
    hugeSize[7] = char(0x7F); // decoded size far beyond what the bytes can give
    std::string blockSize = packed;
    blockSize[8] = char(blockSize[8] + 1);
    // A record whose larger count is even: no round writes it.
    std::string evenCount = plain;
    // The stream ends with the bare header of the last table in round 1, and the 68 bytes before
    // it are a record of the table ahead of it. Writing the low bytes of both counts turns them
    // into 4 and 0; the assertion below confirms that a record and not a header was changed.
    evenCount[plain.size() - 12 - 68] = 4;
    evenCount[plain.size() - 12 - 68 + 2] = 0;
    ASSERT_NE(evenCount.substr(plain.size() - 12 - 68, 4), std::string(4, '\xFF'));
    const std::string problemFile = "[Problem]\nFEN=4k3/8/8/8/8/8/8/4K2R w - -\nStipulation=#3\n"
                                    "Desc: mate in three\nSolution: 1.Rh7 Kd8 2.Kd2 Kc8 3.Rh8#\n";
    std::string packedText;
    {
        uint8_t* out = nullptr;
        uint64_t outSize = 0;
        // The text is packed into a sound container, so decompression succeeds and the refusal has
        // to come from the content. The buffer belongs to the caller and is released with
        // std::free.
        ASSERT_TRUE(PackLz4Container(Bytes(problemFile).data(), problemFile.size(), &out, &outSize));
        packedText.assign(reinterpret_cast<const char*>(out), size_t(outSize));
        std::free(out);
    }

    // Counted from the undamaged stream: the dump with the invalid piece is expected to be read to
    // its end, with this same total.
    uint64_t records = 0;
    {
        TChessProblem whole;
        whole.m_shPlies = 7;
        TRegisterLoadStatistics stats;
        ASSERT_TRUE(LoadTemporaryRegisterFromMemory(whole.m_tempRegister, Bytes(plain), kBuckets, &stats));
        records = stats.m_nTotal;
        ASSERT_GT(records, 100u);
    }
    const char* const notADump = "Error - this is not a temporary data file (it does not begin with a section header).";
    const char* const cutRecord = "Error - the file ends inside a record (the file is cut short or damaged).";
    const char* const badCounts = "Error - a record holds no valid move count (the file is damaged).";
    const char* const lz4 = "An error occurred during LZ4 decompression.";
    struct Case {
        const char* name;
        std::string bytes;
        const char* error; // null: no text thrown
        bool ok;           // the answer when nothing is thrown
        uint64_t counted;  // records read; 0: the register stays as it was
    } cases[] = {
        {"record cut short", plain.substr(0, 12 + 68) + plain.substr(12, 40), cutRecord, false, 0},
        {"whole dump and a cut record", plain + plain.substr(12, 67), cutRecord, false, 0},
        {"whole dump and three bytes", plain + "\x03\x00\x00", cutRecord, false, 0},
        {"header cut short", plain + Header(0).substr(0, 7), "Error reading file in TAggregatedTemporaryChessboardRegister::Load", false, 0},
        {"text file", problemFile, notADump, false, 0},
        {"packed text file", packedText, notADump, false, 0},
        {"first header of a sub-register", Header(KeyOf(kKeys[1])) + plain, notADump, false, 0},
        {"zeros", std::string(68 * 3, '\0'), notADump, false, 0},
        {"a record of zeros after the header", Header(0) + std::string(68, '\0') + plain.substr(12), badCounts, false, 0},
        {"even count", evenCount, badCounts, false, 0},
        {"packed cut short", packed.substr(0, packed.size() - 5), lz4, false, 0},
        {"packed header only", packed.substr(0, 16), lz4, false, 0},
        {"decoded size too large", hugeSize, lz4, false, 0},
        {"block size wrong", blockSize, lz4, false, 0},
        {"container cut short", std::string("lz4 ") + std::string(20, '\0'), lz4, false, 0},
        {"invalid piece", badPiece, nullptr, false, records},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool viaFile : {false, true}) {
            SCOPED_TRACE(viaFile ? "file" : "memory");
            TChessProblem target;
            target.m_shPlies = 7;
            target.m_tempRegister.Resize(kBuckets, true);
            // Numbers 5000 to 5099 do not occur in the source, which holds 0 to 199. A refused
            // load must leave exactly these, and a single stored record would change the stream.
            for (uint32_t i = 5000; i < 5100; ++i) target.m_tempRegister.Insert(5, MakePosition(i, &target), true);
            const std::string before = Stream(target);
            TRegisterLoadStatistics stats;
            try {
                bool ok;
                if (viaFile) {
                    const fs::path path = m_dir / "damaged.tmpReg";
                    WriteAll(path, c.bytes);
                    ok = LoadTemporaryRegisterFile(target.m_tempRegister, path, kBuckets, &stats);
                } else {
                    ok = LoadTemporaryRegisterFromMemory(target.m_tempRegister, Bytes(c.bytes), kBuckets, &stats);
                }
                // Also catches a load that should have thrown: the expected text is then not null
                // and the comparison fails.
                EXPECT_EQ(c.error, nullptr) << "no error";
                EXPECT_EQ(ok, c.ok);
            } catch (const std::string& text) {
                ASSERT_NE(c.error, nullptr) << text;
                EXPECT_EQ(text, c.error);
            }
            // Checked after a throw as well: a refused file leaves the total at 0, even when good
            // records came before the damage. The invalid piece is the one case that changes the
            // register while the load answers false.
            EXPECT_EQ(stats.m_nTotal, c.counted);
            if (c.counted == 0) EXPECT_EQ(Stream(target), before);
            else EXPECT_NE(Stream(target), before);
        }
    }
}

TEST_F(RegisterDumpTest, LeadingEmptyRecordIsSkipped) {
    TChessProblem source;
    source.m_shPlies = 7;
    Fill(source, 50);
    const std::string stream = Stream(source);
    SaveSeed("small_plain.tmpReg", stream);
    // A record of zeros is accepted only ahead of the first header. After a header the same 68
    // bytes are refused for their counts, and a file of nothing but zeros is no dump.
    SaveSeed("leading_empty.tmpReg", std::string(68, '\0') + stream);
    const fs::path packed = m_dir / "small_packed.tmpReg";
    ASSERT_EQ(DumpTemporaryRegister({}, source, packed, true, true), 1);
    SaveSeed("small_packed.tmpReg", ReadAll(packed));
    TChessProblem loaded;
    TRegisterLoadStatistics stats;
    ASSERT_TRUE(LoadTemporaryRegisterFromMemory(loaded.m_tempRegister, Bytes(std::string(68, '\0') + stream),
                                                kBuckets, &stats));
    EXPECT_EQ(stats.m_nTotal, (stream.size() - 12 * 12) / 68);
    // Set only now because the dump below needs it to start at round 7, as the source's did; the
    // load worked without it.
    loaded.m_shPlies = 7;
    EXPECT_EQ(Stream(loaded), stream);
}

TEST_F(RegisterDumpTest, ChunkedContainersLoadLikeSingleBlocks) {
    // Dumps of 2 MiB or more are packed in chunks; a small one shows the same.
    TChessProblem source;
    source.m_shPlies = 7;
    Fill(source, 300);
    const std::string stream = Stream(source);
    uint8_t* packed = nullptr;
    uint64_t packedSize = 0;
    // Called directly, since a dump this small would be packed as a single block. The two forms
    // differ in their first bytes: "lz4 " for chunks, "LZ4 " for one block.
    ASSERT_TRUE(CompressLz4Chunked(Bytes(stream).data(), stream.size(), &packed, &packedSize));
    // Built with an explicit length because the packed bytes may contain zeros, which would end a
    // C string early.
    const std::string container(reinterpret_cast<const char*>(packed), size_t(packedSize));
    std::free(packed);
    ASSERT_EQ(container.compare(0, 4, "lz4 "), 0);
    SaveSeed("chunked.tmpReg", container);

    TChessProblem loaded;
    loaded.m_shPlies = 7;
    ASSERT_TRUE(LoadTemporaryRegisterFromMemory(loaded.m_tempRegister, Bytes(container), kBuckets, nullptr));
    EXPECT_EQ(Stream(loaded), stream);
    // The chunk bytes must add up to the container.
    std::string cut = container.substr(0, container.size() - 1);
    EXPECT_THROW(LoadTemporaryRegisterFromMemory(loaded.m_tempRegister, Bytes(cut), kBuckets, nullptr), std::string);
}

TEST_F(RegisterDumpTest, UnwritablePathIsReported) {
    TChessProblem problem;
    std::string message, caption;
    const fs::path path = m_dir / "missing" / "x.tmpReg";
    EXPECT_EQ(DumpTemporaryRegister(
                  [&](const std::string& t, const std::string& c) {
                      message = t;
                      caption = c;
                  },
                  problem, path, true, false, 1),
              0);
    EXPECT_EQ(message, "Error opening file " + path.string());
    EXPECT_EQ(caption, "Information");
    // Quietly: no message.
    message.clear();
    EXPECT_EQ(DumpTemporaryRegister([&](const std::string& t, const std::string&) { message = t; }, problem, path,
                                    true, true),
              0);
    EXPECT_TRUE(message.empty());
}

TEST_F(RegisterDumpTest, LoggingLoadWritesTheStreamAndOneLinePerRecord) {
    TChessProblem source;
    source.m_shPlies = 3;
    source.m_tempRegister.Resize(kBuckets, true);
    // Placed by hand so that the FEN in the log can be written out: square 0 is a1, 9 is b2 and 63
    // is h8.
    TChessboard b{};
    b.m_aSquares[0] = WK;
    b.m_aSquares[63] = BK;
    b.m_aSquares[9] = WR;
    source.m_tempRegister.Insert(3, b, true);
    source.m_tempRegister.InsertDoubtful(3, b, 0x80, 5);
    const fs::path packed = m_dir / "packed.tmpReg";
    ASSERT_EQ(DumpTemporaryRegister({}, source, packed, true, true), 1);
    const std::string stream = Stream(source);

    // Both files go to the current directory.
    const fs::path saved = fs::current_path();
    // The directory is changed for the load alone and put back before the assertions. A failing
    // ASSERT would otherwise leave the process in a directory that TearDown removes.
    fs::current_path(m_dir);
    TChessProblem loaded;
    const std::string bytes = ReadAll(packed);
    const bool ok = LoadTemporaryRegisterFromMemory(loaded.m_tempRegister, Bytes(bytes), kBuckets, nullptr, true);
    fs::current_path(saved);
    ASSERT_TRUE(ok);
    // The input was packed, but the file written is the decoded stream, equal to a plain dump of
    // the source.
    EXPECT_EQ(ReadAll(m_dir / "UncompressedTmpRegLoadData.tmpReg"), stream);
    const std::string log = ReadAll(m_dir / "TmpRegLoad.log");
    // A log line holds the mate count, the no-mate count, the set and state of the table, and the
    // FEN. The doubtful result therefore shows 0,3 and its set 0x80 as 128.
    EXPECT_NE(log.find("3,0,0,0,7k/8/8/8/8/8/1R6/K7\n"), std::string::npos) << log;
    EXPECT_NE(log.find("0,3,128,5,7k/8/8/8/8/8/1R6/K7\n"), std::string::npos) << log;
}
