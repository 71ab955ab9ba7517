/*
 * Feeds dumps and files that are no dumps to ReadTemporaryRegisterFile and checks what comes out:
 * the message box, the contents of the problem's register and the log files. The input is either a
 * dump from the register's own writer or bytes put together here from a 12-byte section header and
 * 68-byte records. The boxes are collected by a headless host reached through the global
 * g_pWindowHost. Tests that loop over cases install a fresh host for each one, so its events start
 * empty, and put the fixture's host back before theirs is destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "board/chessboard.h"
#include "gui/register_files.h"
#include "register_dump_fixture.h"
#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "register/register_dump.h"
#include "register/temporary_register.h"
#include "support/foreign_names.h"

namespace fs = std::filesystem;

namespace {

// Builds one 68-byte record: two 16-bit counts, low byte first, then the 64 squares. A mate count
// of 0x8001 becomes the bytes 01 80.
std::string Record(uint16_t mate, uint16_t noMate, const uint8_t* squares) {
    std::string r;
    r += char(mate & 0xFF);
    r += char(mate >> 8);
    r += char(noMate & 0xFF);
    r += char(noMate >> 8);
    // The explicit length matters: empty squares are zero bytes, and an append without it would
    // stop at the first of them.
    r.append(reinterpret_cast<const char*>(squares), 64);
    return r;
}

// A section header of the exact table.
std::string ExactHeader() { return std::string(4, '\xFF') + std::string(8, '\0'); }

// Gives each test an empty directory as both current and start-up directory, a headless window
// host and known settings. All of these are process-wide, so the values found are kept in the
// members and put back afterwards.
class RegisterFilesTest : public ::testing::Test {
protected:
    // The old directories and settings are read before they are overwritten, since TearDown has no
    // other source for them. The directory name holds the process id, so test processes running at
    // the same time do not share files; what an earlier run left under the same name is removed
    // first.
    void SetUp() override {
        m_previousDirectory = fs::current_path();
        m_previousStartup = GetStartupDirectory();
        m_dir = fs::temp_directory_path() / ("quorvane_regfiles_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        SetStartupDirectory(m_dir);
        g_pWindowHost.store(&m_host);
        m_nLanguage = LanguageId.load();
        m_nClear = ClearRegisterOnStartSolving.load();
        m_nLog = LogToFileTmpRegLoad.load();
        m_nBudget = TempRegisterLimitMiB.load();
        LanguageId = 1;
        ClearRegisterOnStartSolving = 0;
        LogToFileTmpRegLoad = 0;
        TempRegisterLimitMiB = 1024;
    }
    // The global host pointer is cleared while m_host still exists, so it never dangles. The
    // current directory is left before it is deleted, and the error_code overload keeps a failed
    // deletion from throwing.
    void TearDown() override {
        g_pWindowHost.store(nullptr);
        LanguageId = m_nLanguage;
        ClearRegisterOnStartSolving = m_nClear;
        LogToFileTmpRegLoad = m_nLog;
        TempRegisterLimitMiB = m_nBudget;
        fs::current_path(m_previousDirectory);
        SetStartupDirectory(m_previousStartup);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // The stream is a temporary, destroyed at the end of its statement, so the bytes are flushed
    // and the file closed before the path is returned. Binary mode keeps the bytes as given.
    std::wstring Write(const std::string& name, const std::string& bytes) {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return (m_dir / name).wstring();
    }
    // A dump of a #3 register holding a mate in 2 and a no-mate in 3,
    // written by the register's own writer.
    std::wstring WriteDump() {
        const fs::path path = m_dir / "saved.tmpReg";
        EXPECT_EQ(WriteSmallRegisterDump(path), 1);
        return path.wstring();
    }

    THeadlessWindowHost m_host{true};
    fs::path m_dir, m_previousDirectory, m_previousStartup;
    int m_nLanguage = 1;
    uint8_t m_nClear = 0, m_nLog = 0;
    uint32_t m_nBudget = 0;
};

// The default name and the autosave's are the program's own: a link there
// (to a good dump elsewhere) is not read through and a FIFO is never opened
// (the command would wait on it for ever); the box is the failed open's, the
// log says why. A file the user chose follows its link.
TEST_F(RegisterFilesTest, AnOwnNameIsReadOnlyAsItsOwnRegularFile) {
    const fs::path oldLog = GetGuiLogPath();
    SetGuiLogPath(m_dir / "chessGUI.log");
    const fs::path dump = fs::path(WriteDump());
    // Each pass uses its own file name. Both passes write to the same log, so the count of one
    // message further down holds for the second pass too.
    for (const bool fifoAtTheName : {false, true}) {
        SCOPED_TRACE(fifoAtTheName ? "a FIFO" : "a link");
        const fs::path name = m_dir / (fifoAtTheName ? "fifo.tmpReg" : "link.tmpReg");
        if (fifoAtTheName) ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        else fs::create_symlink(dump, name);
        THeadlessWindowHost host(true);
        g_pWindowHost.store(&host);
        TChessProblem problem;
        {
            // The link pass has no FIFO to watch and hands over an empty path. The inner block
            // ends the watch before the results are examined.
            testing_support::TFifoWatch watch(fifoAtTheName ? name : fs::path());
            // The third argument is the quiet flag, here off; the fourth marks the name as the
            // program's own. The later read of the same link leaves the fourth out and so counts
            // as a file the user chose.
            ReadTemporaryRegisterFile(problem, name.wstring(), false, true);
            EXPECT_FALSE(watch.Stop()) << "the FIFO was opened";
        }
        const auto boxes = host.Events();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].m_text, L"Error reading file " + name.wstring());
        EXPECT_EQ(problem.m_tempRegister.GetElementCount(), 0u);
        EXPECT_EQ(testing_support::CountOf(testing_support::ReadFileText(m_dir / "chessGUI.log"),
                                           "Not read: " + name.string() + " is not a regular file"),
                  1u);
        if (!fifoAtTheName) {
            TChessProblem chosen;
            ReadTemporaryRegisterFile(chosen, name.wstring(), true);
            EXPECT_EQ(chosen.m_tempRegister.GetElementCount(), 2u);
        }
        g_pWindowHost.store(&m_host);
    }
    SetGuiLogPath(oldLog);
}

// The range in the report follows from the depths in the dump, which are in plies: 3 plies are a
// mate in 2 and 5 plies a mate in 3, hence #2-#3. The note about clearing is added only when that
// setting is on.
TEST_F(RegisterFilesTest, ReadsADumpAndReportsWhatItRead) {
    const std::wstring path = WriteDump();
    const std::wstring report = L"File has been read: " + path +
                                L"\n\nTotal number of positions: 2\n#n range: #2-#3\n"
                                L"Total number of 'mate' positions: 1\nTotal number of 'no mate' positions: 1\n"
                                L"Total number of 'mate doubtful' positions: 0\n"
                                L"Total number of 'mate not doubtful' positions: 0";
    const std::wstring note = L"\n\nNote: Option to clear temporary data on start of analysis (first move) is on";
    const struct {
        bool quiet;
        uint8_t clearOnStart;
        int boxes;
        std::wstring text;
    } cases[] = {
        {false, 0, 1, report},
        {false, 1, 1, report + note},
        // The start-up's quiet read of a valid file shows nothing.
        {true, 0, 0, L""},
    };
    for (const auto& c : cases) {
        THeadlessWindowHost host(true);
        g_pWindowHost.store(&host);
        ClearRegisterOnStartSolving = c.clearOnStart;
        TChessProblem problem;
        ReadTemporaryRegisterFile(problem, path, c.quiet);
        const auto boxes = host.Events();
        ASSERT_EQ(int(boxes.size()), c.boxes);
        // The quiet case has no box, so indexing the events there would read past the end of an
        // empty vector.
        if (c.boxes) {
            EXPECT_EQ(boxes[0].m_kind, L"information");
            EXPECT_EQ(boxes[0].m_text, c.text);
            EXPECT_EQ(boxes[0].m_caption, L"Information");
        }
        // The positions are in the problem's register.
        const TChessboard mate = KingsAndRook(&problem, 4, 60, 7);
        // Checked in the quiet case as well: quiet drops the box, not the loading. The position
        // must have the same squares as the one the fixture inserted at depth 3.
        EXPECT_EQ(problem.m_tempRegister.Lookup(3, mate, 0, 0), REG_MATE);
        g_pWindowHost.store(&m_host);
    }
}

// The reads are quiet, yet a box is still due: quiet hides only the report of a good file. A
// missing file gets the bare message, a file that opens but cannot be read gets a reason after it.
// Languages 0, 1 and 2 are Polish, English and Ukrainian.
TEST_F(RegisterFilesTest, UnreadableFilesGiveTheErrorBox) {
    const std::wstring missing = (m_dir / "missing.tmpReg").wstring();
    // Three bytes are fewer than the 12 of a section header, so the file opens but its first
    // header is incomplete.
    const std::wstring cut = Write("cut.tmpReg", std::string("\xFF\xFF\x01", 3));
    const struct {
        int language;
        std::wstring path;
        std::wstring start;
        bool withReason;
    } cases[] = {
        {1, missing, L"Error reading file " + missing, false},
        {0, missing, L"Błąd otwarcia pliku " + missing, false},
        {2, missing, L"Помилка відкриття файлу " + missing, false},
        {1, cut, L"Error reading file " + cut + L"\n\n", true},
        {0, cut, L"Błąd odczytu pliku " + cut + L"\n\n", true},
    };
    for (const auto& c : cases) {
        THeadlessWindowHost host(true);
        g_pWindowHost.store(&host);
        LanguageId = c.language;
        TChessProblem problem;
        ReadTemporaryRegisterFile(problem, c.path, true);
        const auto boxes = host.Events();
        ASSERT_EQ(boxes.size(), 1u);
        if (c.withReason) {
            // rfind with position 0 matches only at the very start, so this is a prefix test. The
            // wording of the reason is left open; the size check only demands that there is one.
            EXPECT_EQ(boxes[0].m_text.rfind(c.start, 0), 0u) << boxes[0].m_text.size();
            EXPECT_GT(boxes[0].m_text.size(), c.start.size());
        } else {
            EXPECT_EQ(boxes[0].m_text, c.start);
        }
        EXPECT_EQ(boxes[0].m_caption, BoxCaption(TBoxKind::Information, c.language));
        g_pWindowHost.store(&m_host);
    }
}

TEST_F(RegisterFilesTest, InvalidPositionsWarnEvenInAQuietRead) {
    // The null problem does not matter here, as only the 64 squares are copied into the file.
    TChessboard valid = KingsAndRook(nullptr, 4, 60, 7);
    uint8_t impossible[64] = {};
    std::memcpy(impossible, valid.m_aSquares, 64);
    // Square 20 is e3, empty in this position, so the bad code replaces no king and no rook. The
    // record before it stays valid, and the expected total of 2 shows that the invalid one is
    // counted too.
    impossible[20] = 0xBF; // no piece has this code
    const std::wstring path =
        Write("bad.tmpReg", ExactHeader() + Record(3, 0, valid.m_aSquares) + Record(3, 0, impossible));
    TChessProblem problem;
    ReadTemporaryRegisterFile(problem, path, true);
    const auto boxes = m_host.Events();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_kind, L"warning");
    EXPECT_EQ(boxes[0].m_caption, L"Information");
    EXPECT_EQ(boxes[0].m_text.rfind(L"File has been read with errors: " + path +
                                        L"\n\nNOTE: invalid positions were detected - invalid data?\n\n"
                                        L"Total number of positions: 2\n",
                                    0),
              0u)
        << boxes[0].m_text.size();
}

// With no record there is no range to show.
TEST_F(RegisterFilesTest, EmptyDumpShowsNoRange) {
    const std::wstring path = Write("empty.tmpReg", ExactHeader());
    TChessProblem problem;
    ReadTemporaryRegisterFile(problem, path, false);
    const auto boxes = m_host.Events();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, L"File has been read: " + path +
                                   L"\n\nTotal number of positions: 0\nTotal number of 'mate' positions: 0\n"
                                   L"Total number of 'no mate' positions: 0\n"
                                   L"Total number of 'mate doubtful' positions: 0\n"
                                   L"Total number of 'mate not doubtful' positions: 0");
}

// A file that is no dump (a problem file, a dump cut inside a record) is
// refused with its reason, and the problem's register keeps what it held.
TEST_F(RegisterFilesTest, FileThatIsNoDumpIsRefusedAndNothingLoaded) {
    const std::string dump = [&] {
        const std::wstring saved = WriteDump();
        std::ifstream in(fs::path(saved), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // More than one header and one record, 12 + 68 bytes, must be there. This also keeps the
    // unsigned size() - 20 below from wrapping round.
    ASSERT_GT(dump.size(), 12u + 68u);
    const std::wstring problemFile =
        Write("problems.tmpReg", "[Problem]\r\nFEN=4k3/8/8/8/8/8/8/4K2R w - -\r\nStipulation=#3\r\n"
                                 "Desc: mate in three, with a long enough description\r\n"
                                 "Solution: 1.Rh7 Kd8 2.Kd2 Kc8 3.Rh8#\r\n\r\n");
    // Since 20 is less than the 68 bytes of a record, the cut leaves the last record incomplete
    // and the one before it whole.
    const std::wstring cut = Write("cut.tmpReg", dump.substr(0, dump.size() - 20));
    const struct {
        int language;
        std::wstring path;
        std::wstring text;
    } cases[] = {
        {1, problemFile,
         L"Error reading file " + problemFile +
             L"\n\nError - this is not a temporary data file (it does not begin with a section header)."},
        {0, problemFile,
         L"Błąd odczytu pliku " + problemFile +
             L"\n\nBłąd - to nie jest plik danych tymczasowych (nie zaczyna się nagłówkiem sekcji)."},
        {2, problemFile,
         L"Помилка читання файлу " + problemFile +
             L"\n\nПомилка - це не файл тимчасових даних (він не починається із заголовка секції)."},
        {1, cut,
         L"Error reading file " + cut +
             L"\n\nError - the file ends inside a record (the file is cut short or damaged)."},
    };
    for (const auto& c : cases) {
        THeadlessWindowHost host(true);
        g_pWindowHost.store(&host);
        LanguageId = c.language;
        TChessProblem problem;
        problem.m_tempRegister.Resize(0x4000, true);
        // Kings on a1 and h8 and a rook on b2 occur nowhere in the dump, so finding this position
        // afterwards proves that the old entry survived. A count of 1 then rules out any addition.
        const TChessboard held = KingsAndRook(&problem, 0, 63, 9);
        problem.m_tempRegister.Insert(5, held, true);
        ReadTemporaryRegisterFile(problem, c.path, false);
        const auto boxes = host.Events();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].m_text, c.text);
        EXPECT_EQ(boxes[0].m_caption, BoxCaption(TBoxKind::Information, c.language));
        EXPECT_EQ(problem.m_tempRegister.GetElementCount(), 1u);
        EXPECT_EQ(problem.m_tempRegister.Lookup(5, held, 0, 0), REG_MATE);
        // Not even the whole record before the cut (the dump's no-mate in 3).
        EXPECT_EQ(problem.m_tempRegister.Lookup(5, KingsAndRook(&problem, 12, 52, 0), 0, 0), REG_UNKNOWN);
        g_pWindowHost.store(&m_host);
    }
}

// The counts are logged as signed 16-bit numbers: 0x8001 is 32769, and 32769 - 65536 = -32767. The
// same position is stored twice, so the two lines differ only in that first column.
TEST_F(RegisterFilesTest, LoadLogGetsOneLinePerRecordWithSignedCounts) {
    LogToFileTmpRegLoad = 1;
    const TChessboard position = KingsAndRook(nullptr, 4, 60, 7); // e1, e8, h1
    const std::wstring path =
        Write("log.tmpReg", ExactHeader() + Record(3, 0, position.m_aSquares) + Record(0x8001, 0, position.m_aSquares));
    TChessProblem problem;
    ReadTemporaryRegisterFile(problem, path, true);
    const std::string log = [&] {
        std::ifstream in(m_dir / "TmpRegLoad.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::string lines = "3,0,0,0,4k3/8/8/8/8/8/8/4K2R\n-32767,0,0,0,4k3/8/8/8/8/8/8/4K2R\n";
    // Without this check a short log would make the unsigned subtraction below wrap, and substr
    // would throw instead of the test failing cleanly.
    ASSERT_GE(log.size(), lines.size());
    EXPECT_EQ(log.substr(log.size() - lines.size()), lines);
    // The column line comes once, first, in a fresh process.
    const std::string header = "nMovesMate/Doubtful,nMovesNoMate/NotDoubtful,Heuristics,HeurParams,FEN\n";
    // Both forms are accepted because an earlier load in the same process may already have used up
    // the column line. Comparing the whole text also rules out extra lines.
    EXPECT_TRUE(log == header + lines || log == lines) << log;
}

} // namespace
