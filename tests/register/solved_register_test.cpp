/*
 * Exercises a register of solved chess positions: what its entries answer and prune, when its
 * problem record counts as valid, and how both are saved and read back. SetProblemPosition ties a
 * register to its file names and, when no problem is passed, reads those files at once. So the
 * file tests either lay bytes under the name afterwards and call the read themselves, or open a
 * second register on the same position to see what reached the disk. Tests outside the fixture set
 * m_bNoFiles and work in memory alone. The fixture tests share the process's current directory,
 * GUI log path, window host and file hooks, which are put back after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "board/chessboard.h"
#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/chessboard_id.h"
#include "register/solved_register.h"
#include "support/foreign_names.h"
#include "support/test_position.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using TRegister = TChessboardRegister<bool>;

// The board is zero-initialised before the squares are filled, so what the placement does not set
// is zero and two boards of the same placement agree.
TChessboard Board(const char* placement) {
    TChessboard b{};
    FillSquares(b, placement);
    return b;
}

// A distinct key per number; keys are plain bytes to the register.
TChessboard NumberedBoard(uint32_t n) {
    TChessboard b{};
    // The low three bytes of the number become the first three squares, so keys stay distinct only
    // below 2^24. For example 13998 is 0x36AE and gives 0xAE, 0x36, 0x00. Square 63 is the same
    // for each number.
    b.m_aSquares[0] = uint8_t(n);
    b.m_aSquares[1] = uint8_t(n >> 8);
    b.m_aSquares[2] = uint8_t(n >> 16);
    b.m_aSquares[63] = 0x41;
    return b;
}

// A missing file gives an empty vector rather than an error, so a test that needs the file to
// exist has to check for emptiness itself.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Creates the folder first, because tests remove SolvedProblemsDB between cases. The bytes reach
// the file when the stream is closed on return, so the caller can read or resize it straight away.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const char* const kProblemPlacement = "7k/1p6/6K1/8/8/8/8/1R6";

// Runs each test in an empty start-up directory of its own.
class SolvedRegisterFiles : public ::testing::Test {
protected:
    // The stores have relative names, so changing the current directory is what keeps a test's
    // files apart. The process id and the test name keep test processes running side by side out
    // of each other's folders, and the removal first clears leftovers of an earlier run that ended
    // under the same id.
    void SetUp() override {
        m_oldDir = fs::current_path();
        m_dir = fs::temp_directory_path() /
                ("solved_register_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        // The old log path is remembered before it is replaced; TearDown needs it to put the
        // process-wide setting back.
        m_oldLog = GetGuiLogPath();
        SetGuiLogPath(m_dir / "chessGUI.log");
        g_pWindowHost.store(&m_host);
    }
    void TearDown() override {
        // The hooks are process-wide and some capture `this` or locals of a test. They are cleared
        // here as well as in the tests, because a fatal assertion or an exception can leave a test
        // before its own reset.
        SetFileRenameHookForTests(nullptr);
        SetFileWriteHookForTests(nullptr);
        // The global pointer refers to a member of this fixture, so it has to be cleared before
        // the fixture object is destroyed.
        g_pWindowHost.store(nullptr);
        SetGuiLogPath(m_oldLog);
        // SOLVED_REGISTER_SEED_DIR collects the written files as fuzz seeds.
        if (const char* seeds = std::getenv("SOLVED_REGISTER_SEED_DIR")) {
            // Copy errors go into this code and are not examined, so a seed that cannot be copied
            // does not fail the test.
            std::error_code ec;
            for (const auto& e : fs::recursive_directory_iterator(m_dir, ec)) {
                const std::string ext = e.path().extension().string();
                if (ext != ".cspdb" && ext != ".cpdb") continue;
                // Named by kind and test, for example "cspdb_RecordWriteAndReadBack". A test that
                // leaves several files of one kind therefore contributes just one of them, the
                // last one visited.
                const fs::path to = fs::path(seeds) / (ext.substr(1) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
                fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing, ec);
            }
        }
        // The process has to leave the folder before it is deleted, or later relative paths would
        // resolve against a directory that is gone.
        fs::current_path(m_oldDir);
        fs::remove_all(m_dir);
    }
    // The warnings the register gave the window, from the `from`-th event on.
    std::vector<std::wstring> Warnings(size_t from = 0) const {
        std::vector<std::wstring> texts;
        const auto events = m_host.Events();
        // A caller passes the event count it took before an action, so that only warnings raised
        // since then are returned. A start at or past the end gives an empty list.
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].m_kind == L"warning") texts.push_back(events[i].m_text);
        return texts;
    }
    // When no log has been written the result is an empty string, so counting lines in it gives
    // zero.
    std::string Log() const {
        std::ifstream in(m_dir / "chessGUI.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Our writer's file of two records of the position `q`: a mate within 3
    // and a defence at 4 plies.
    static std::vector<uint8_t> TwoRecordsOf(const TChessboard& q) {
        // Pruning is off so that both records are sure to stay. Records are saved in ascending ply
        // count, so the mate at 3 plies fills bytes 0 to 75 and the defence at 4 plies bytes 76 to
        // 151. The tests that patch single bytes depend on that order.
        TRegister source;
        source.m_bNoFiles = 1;
        source.m_bPruneDominated = 0;
        source.Insert(3, q, true, nullptr, false);
        source.InsertDefence(4, q, true, nullptr, false);
        return source.SaveSolvedPositions();
    }
    // `reg` of the problem `p`, holding a mate within 5 of its own, with
    // `bytes` as its solved-position file.
    static void LayBeside(TRegister& reg, const TChessboard& p, const std::vector<uint8_t>& bytes) {
        // The folder is emptied before the position is set, because setting it reads whatever
        // files are there. The bytes are written only at the end, so the caller's own read is the
        // first to see them. The mate within 5 is inserted without a save; whether it is still
        // found afterwards tells if the read emptied the register.
        fs::remove_all("SolvedProblemsDB");
        reg.SetProblemPosition(&p);
        reg.Insert(5, p, true, nullptr, false);
        WriteBytes(reg.GetSolvedPositionsFileName(), bytes);
    }

    fs::path m_oldDir, m_dir, m_oldLog;
    THeadlessWindowHost m_host;
};

fs::path WithBak(const fs::path& path) {
    // The suffix is appended to the whole name, "x.cspdb" becoming "x.cspdb.BAK"; replacing the
    // extension would give both stores of a problem the same backup name.
    fs::path backup = path;
    backup += ".BAK";
    return backup;
}

// The temporaries of saves left beside a file.
std::vector<fs::path> TemporariesBeside(const fs::path& file) {
    std::vector<fs::path> found;
    // Matches by prefix, the file's name followed by the mark, so whatever a save adds after the
    // mark does not matter. The folder has to exist, since the iterator throws otherwise.
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename().string().rfind(file.filename().string() + std::string(kSaveTemporaryMark), 0) == 0) found.push_back(e.path());
    return found;
}

// Thrown by the hooks to break off a save where a kill would, without ending the test process.
// Being a type of its own, it shows when caught that the hook really ran.
struct TKilled {};

} // namespace

// ---- Lookups, pruning and coherence ----

TEST(SolvedRegister, MateEntriesAnswerForMorePliesAndPruneLongerOnes) {
    TRegister reg;
    reg.m_bNoFiles = 1;
    const TChessboard p = Board(kProblemPlacement);
    const TChessMove key = Mv("b1", "c1");
    // The longer mate goes in first, so the second insert has to remove an entry that is already
    // stored, not merely skip a new one.
    reg.Insert(5, p, true, &key, false);
    reg.Insert(3, p, true, &key, false);
    EXPECT_EQ(reg.GetRecordCount(), 1u) << "the 5-ply mate is dominated by the 3-ply one";
    EXPECT_EQ(reg.GetElementCount(), 1u);
    EXPECT_EQ(reg.m_solvedPositions.count(5), 0u);
    for (uint16_t plies : {3, 5, 7}) EXPECT_EQ(reg.FindMate(plies, p), 1) << plies;
    // 254 is the answer for "nothing known", beside 1 for a mate and 0 for no mate. A mate within
    // 3 plies does not tell whether there is one within 1.
    EXPECT_EQ(reg.FindMate(1, p), 254);

    const TChessboard q = Board("k7/8/8/8/8/8/8/K7");
    // A no-mate reaches the other way: none within 7 plies means none within 5 or 3, but says
    // nothing about 9.
    reg.Insert(7, q, false, nullptr, false);
    for (uint16_t plies : {7, 5, 3}) EXPECT_EQ(reg.FindMate(plies, q), 0) << plies;
    EXPECT_EQ(reg.FindMate(9, q), 254);
    reg.Insert(3, q, false, nullptr, false); // implied by the 7-ply entry: nothing changes
    EXPECT_EQ(reg.GetRecordCount(), 2u);

    // A no-mate within 9 prunes the no-mate within 7.
    reg.Insert(9, q, false, nullptr, false);
    // The count stays at two because the 9-ply entry took the place of the 7-ply one; the other
    // record is the mate of the first position.
    EXPECT_EQ(reg.GetRecordCount(), 2u);
    EXPECT_EQ(reg.FindMate(9, q), 0);
}

TEST(SolvedRegister, ContradictionsThrowTheCoherenceText) {
    const TChessboard p = Board(kProblemPlacement);
    const int32_t oldLanguage = LanguageId.load();
    for (int32_t language : {1, 0}) {
        LanguageId = language;
        TRegister reg;
        reg.m_bNoFiles = 1;
        // Two facts to contradict: no mate within 7 plies rules out a mate within 5, and a defence
        // that holds for 4 plies rules out one that fails within 2.
        reg.Insert(7, p, false, nullptr, false);
        reg.InsertDefence(4, p, true, nullptr, false);
        // The texts are compared whole. In language 0 each method names itself, while in language
        // 1 both methods throw the same text.
        const std::string insertText = language == 0 ? "Sprzeczna informacja w TChessboardRegister::Insert()"
                                                     : "Incoherent information in TChessboardRegister::Insert()";
        const std::string defenceText = language == 0
                                            ? "Sprzeczna informacja w TChessboardRegister::InsertDefence()"
                                            : "Incoherent information in TChessboardRegister::Insert()";
        try {
            reg.Insert(5, p, true, nullptr, false);
            ADD_FAILURE() << "mate within 5 contradicts no mate within 7";
        } catch (const std::string& text) {
            EXPECT_EQ(text, insertText);
        }
        try {
            reg.InsertDefence(2, p, false, nullptr, false);
            ADD_FAILURE() << "a mate within 2 contradicts a defence holding for 4";
        } catch (const std::string& text) {
            EXPECT_EQ(text, defenceText);
        }
        // Still the two original facts: an insert that throws must leave nothing of its own behind
        // and must not remove what it clashed with.
        EXPECT_EQ(reg.GetRecordCount(), 2u);
    }
    // The language is a global setting, so it is put back for the tests that run after this one.
    LanguageId = oldLanguage;
}

TEST(SolvedRegister, DefencesAnswerWithTheirMoveAndAreNotCounted) {
    TRegister reg;
    reg.m_bNoFiles = 1;
    const TChessboard p = Board(kProblemPlacement);
    const TChessMove reply = Mv("b7", "b5");
    reg.InsertDefence(4, p, true, &reply, false);
    // GetElementCount leaves defences out, whereas GetRecordCount includes them; a register with
    // three results and two defences reports 3 and 5.
    EXPECT_EQ(reg.GetElementCount(), 0u);
    // Starts with both squares at zero, so the comparison with b7 and b5 shows that Find wrote the
    // move.
    TChessMove out{0, 0, 0, 0};
    EXPECT_EQ(reg.Find(4, p, &out), 1);
    EXPECT_EQ(out.m_nFrom, reply.m_nFrom);
    EXPECT_EQ(out.m_nTo, reply.m_nTo);
    EXPECT_EQ(reg.Find(2, p, nullptr), 1) << "holding for 4 plies holds for 2";
    EXPECT_EQ(reg.Find(6, p, nullptr), 254);
    EXPECT_EQ(reg.FindMate(5, p), 254) << "defences are not White-to-move results";

    const TChessboard q = Board("k7/8/8/8/8/8/8/K7");
    reg.InsertDefence(6, q, false, nullptr, false);
    reg.InsertDefence(4, q, false, nullptr, false); // prunes the 6-ply entry
    EXPECT_EQ(reg.m_solvedPositions.count(6), 0u);
    EXPECT_EQ(reg.Find(4, q, nullptr), 0);
    // A defence that already fails within 4 plies fails within 8 too, but may still hold for 2,
    // which is why the next line expects nothing known.
    EXPECT_EQ(reg.Find(8, q, nullptr), 0);
    EXPECT_EQ(reg.Find(2, q, nullptr), 254);
}

TEST(SolvedRegister, ShortEntriesAreSkippedWhileTheyAreNotKept) {
    TRegister reg;
    reg.m_bNoFiles = 1;
    // With this flag off, the 3-ply result and the 2-ply defence below are dropped without an
    // error, while a 5-ply result is still stored.
    reg.m_bKeepShortEntries = 0;
    const TChessboard p = Board(kProblemPlacement);
    reg.Insert(3, p, true, nullptr, false);
    reg.InsertDefence(2, p, true, nullptr, false);
    EXPECT_EQ(reg.GetRecordCount(), 0u);
    reg.Insert(5, p, true, nullptr, false);
    EXPECT_EQ(reg.GetRecordCount(), 1u);
}

TEST(SolvedRegister, AFullRegisterSkipsResultsButStoresDefences) {
    TRegister reg;
    reg.m_bNoFiles = 1;
    // One record fills the register. The second result is then dropped silently, so a caller
    // cannot assume that a position it has just inserted can be found.
    reg.m_nCapacity = 1;
    const TChessboard p = Board(kProblemPlacement);
    const TChessboard q = Board("k7/8/8/8/8/8/8/K7");
    reg.Insert(5, p, true, nullptr, false);
    reg.Insert(5, q, true, nullptr, false);
    EXPECT_EQ(reg.FindMate(5, q), 254) << "no room: the store is skipped, no error";
    reg.InsertDefence(4, q, true, nullptr, false);
    EXPECT_EQ(reg.Find(4, q, nullptr), 1) << "without an owning aggregate defences are always stored";
}

// ---- The problem record ----

TEST(SolvedRegister, RecordValidityRules) {
    TRegister reg;
    reg.m_bNoFiles = 1;
    EXPECT_FALSE(reg.IsFirstSolutionRecordValid(7));
    EXPECT_FALSE(reg.IsAllSolutionsRecordValid(0x8000));

    // A null move records that no solution was found. No solution within 9 plies answers for 7 and
    // 9, but leaves 11 open.
    reg.RecordFirstSolution(nullptr, 9, 12); // no solution within 9 plies
    EXPECT_TRUE(reg.IsFirstSolutionRecordValid(7));
    EXPECT_TRUE(reg.IsFirstSolutionRecordValid(9));
    EXPECT_FALSE(reg.IsFirstSolutionRecordValid(11));

    const TChessMove key = Mv("b1", "c1");
    // With a key move the rule turns round: a solution within 9 plies is also one within 11, but
    // whether a shorter one exists is not known, so 7 is no longer answered.
    reg.RecordFirstSolution(&key, 9, 12);
    EXPECT_FALSE(reg.IsFirstSolutionRecordValid(7));
    EXPECT_TRUE(reg.IsFirstSolutionRecordValid(11));
    EXPECT_TRUE(reg.IsFirstSolutionRecordValid(0xFFFF));

    // The two halves of the record are valid independently; the first-solution entry made above
    // must not pass for a list of all key moves.
    EXPECT_FALSE(reg.IsAllSolutionsRecordValid(9));
    TMoveVector moves;
    moves.m_moves = {key, Mv("g6", "f7")};
    reg.RecordAllSolutions(moves, 9, 40);
    EXPECT_TRUE(reg.IsAllSolutionsRecordValid(9));
    // A full list counts only for the ply count it was made for: a move that solves within 9 plies
    // need not solve within 7.
    EXPECT_FALSE(reg.IsAllSolutionsRecordValid(7));
    EXPECT_TRUE(reg.IsAllSolutionsRecordValid(0xFFFF)) << "bit 15: the flag regardless of plies";
    const TSolvedProblemRecord r = reg.GetSolvedProblemRecord();
    EXPECT_EQ(r.m_nAllKeyMoveCount, 2);
    EXPECT_EQ(r.m_keyMoves.m_moves.size(), 2u);
    EXPECT_EQ(r.m_nAllVersion, 991u);
    EXPECT_EQ(r.m_nAllMilliseconds, 40u);
    EXPECT_GT(r.m_nAllDate, 20000101u);
    EXPECT_LT(r.m_nAllTime, 240000u);

    // A new problem position empties the record; the same key move found
    // for it is recorded anew, although the old bytes still hold that move.
    const TChessboard other = NumberedBoard(7);
    reg.SetProblemPosition(&other);
    EXPECT_FALSE(reg.IsFirstSolutionRecordValid(0xFFFF));
    reg.RecordFirstSolution(&key, 5, 3);
    EXPECT_TRUE(reg.IsFirstSolutionRecordValid(5));
    // The 3 milliseconds come from the new call; the earlier record for the other position had 12,
    // so this shows the entry was really written again.
    EXPECT_EQ(reg.GetSolvedProblemRecord().m_nFirstMilliseconds, 3u);
}

// ---- Files ----

TEST_F(SolvedRegisterFiles, FileNamesFollowTheProblemPosition) {
    TestPosition tp(kProblemPlacement, 3);
    TRegister reg;
    // Passing the owning problem as second argument marks the files as pending for the window. The
    // registers in this file that are given a position alone read their files during the call.
    reg.SetProblemPosition(&*tp, &tp.m_problem);
    EXPECT_EQ(tp.m_problem.m_bRegisterFilesPending, 1) << "with a problem the window reads the files";
    const TChessboardId id(tp->m_aSquares);
    EXPECT_EQ(reg.GetSolvedPositionsFileName(), GetCspdbFileName(id));
    EXPECT_EQ(reg.GetProblemRecordFileName(), GetCpdbFileName(id));
    EXPECT_EQ(reg.GetSolvedPositionsFileName().parent_path(), fs::path("SolvedProblemsDB"));
    EXPECT_EQ(reg.GetSolvedPositionsFileName().extension(), ".cspdb");
    EXPECT_EQ(reg.GetProblemRecordFileName().extension(), ".cpdb");

    const TChessboard other = Board("k7/8/8/8/8/8/8/K7");
    TRegister second;
    second.SetProblemPosition(&other);
    EXPECT_NE(second.GetSolvedPositionsFileName(), reg.GetSolvedPositionsFileName());

    // A temporary register has no files.
    TRegister temporary;
    // Set before the position, so that no file names are formed. The names then stay empty, and
    // both the write and the read answer false instead of touching the disk.
    temporary.m_bNoFiles = 1;
    temporary.SetProblemPosition(&*tp);
    EXPECT_TRUE(temporary.GetSolvedPositionsFileName().empty());
    EXPECT_FALSE(temporary.WriteSolvedPositions());
    EXPECT_FALSE(temporary.ReadProblemRecordFile());
}

TEST_F(SolvedRegisterFiles, RecordWriteAndReadBack) {
    const TChessboard start = Board(kProblemPlacement);
    const TChessboard after = Board("7k/1p6/6K1/8/8/8/8/2R5");
    const TChessMove key = Mv("b1", "c1");
    {
        // The writing register lives in its own block, so what the second register knows can only
        // have come from the files.
        TRegister reg;
        reg.SetProblemPosition(&start);
        EXPECT_EQ(reg.GetRecordCount(), 0u);
        // The last argument asks for a save with the insert, so three inserts rewrite the file
        // three times, and from the second rewrite on there is an older file to keep as backup.
        reg.Insert(3, start, true, &key, true);
        reg.InsertDefence(2, after, false, nullptr, true);
        reg.Insert(1, after, false, nullptr, true);
        ASSERT_TRUE(fs::exists(reg.GetSolvedPositionsFileName()));
        EXPECT_EQ(fs::file_size(reg.GetSolvedPositionsFileName()), 3 * kSolvedPositionRecordSize);
        EXPECT_TRUE(fs::exists(reg.GetSolvedPositionsFileName().string() + ".BAK")) << "each rewrite keeps a backup";
        // Records in ascending ply count.
        const std::vector<uint8_t> bytes = ReadBytes(reg.GetSolvedPositionsFileName());
        // Each record is 76 bytes: 64 for the squares, the ply count at 64 with the low byte
        // first, the version at 66, the move from 68 and the verdict at 72. The inserts came in
        // the order 3, 2, 1 plies, so finding 1, 2, 3 here shows that the writer sorts.
        EXPECT_EQ(bytes[64] | (bytes[65] << 8), 1);
        EXPECT_EQ(bytes[76 + 64], 2);
        EXPECT_EQ(bytes[152 + 64], 3);
        EXPECT_EQ(bytes[152 + 66] | (bytes[152 + 67] << 8), 991);
        EXPECT_EQ(bytes[152 + 68], key.m_nFrom);
        EXPECT_EQ(bytes[152 + 72], 1);

        TMoveVector moves;
        moves.m_moves = {key, Mv("g6", "f7"), Mv("b1", "b8")};
        EXPECT_TRUE(reg.RecordAllSolutions(moves, 3, 250));
        // A header of 48 bytes plus 4 for each key move: 48 + 3 * 4 = 60.
        EXPECT_EQ(fs::file_size(reg.GetProblemRecordFileName()), 60u);
    }
    TRegister again;
    again.SetProblemPosition(&start); // reads both files
    // Three records but two elements, because the defence is read back without being counted as a
    // result.
    EXPECT_EQ(again.GetRecordCount(), 3u);
    EXPECT_EQ(again.GetElementCount(), 2u);
    EXPECT_EQ(again.FindMate(5, start), 1);
    EXPECT_EQ(again.FindMate(1, after), 0);
    TChessMove out{0, 0, 0, 0};
    EXPECT_EQ(again.Find(2, after, &out), 0);
    EXPECT_TRUE(again.IsAllSolutionsRecordValid(3));
    const TSolvedProblemRecord r = again.GetSolvedProblemRecord();
    ASSERT_EQ(r.m_keyMoves.m_moves.size(), 3u);
    EXPECT_EQ(r.m_keyMoves.m_moves[2].m_nTo, Sq("b8"));
    EXPECT_EQ(r.m_nAllMilliseconds, 250u);

    // Only a first-solution record: 48 bytes.
    TRegister firstOnly;
    // The other position leads to another file name, under which nothing is stored yet, so this
    // register starts out empty.
    firstOnly.SetProblemPosition(&after);
    firstOnly.RecordFirstSolution(&key, 5, 7);
    EXPECT_EQ(fs::file_size(firstOnly.GetProblemRecordFileName()), 48u);
    const std::vector<uint8_t> header = ReadBytes(firstOnly.GetProblemRecordFileName());
    // Bytes 2 and 3 of the header are the flags for the first solution and for all solutions; the
    // first solution's squares are at 24 and 25.
    EXPECT_EQ(header[2], 1);
    EXPECT_EQ(header[3], 0);
    EXPECT_EQ(header[24], key.m_nFrom);
    EXPECT_EQ(header[25], key.m_nTo);
    // The same key move again changes nothing: the file is not rewritten.
    fs::remove(firstOnly.GetProblemRecordFileName());
    firstOnly.RecordFirstSolution(&key, 5, 99);
    EXPECT_FALSE(fs::exists(firstOnly.GetProblemRecordFileName()));
    EXPECT_EQ(firstOnly.GetSolvedProblemRecord().m_nFirstMilliseconds, 7u);
}

TEST_F(SolvedRegisterFiles, DominatedEntriesOfAFileAreAllKept) {
    const TChessboard p = Board(kProblemPlacement);
    TRegister writer;
    writer.SetProblemPosition(&p);
    // Without pruning all five entries stay. The reader has to switch pruning off for the length
    // of its read as well, or the no-mate within 7 would remove those within 3 and 5, and the
    // defence holding for 4 the one holding for 2.
    writer.m_bPruneDominated = 0;
    // Each longer no-mate (and longer holding defence) would prune the
    // shorter ones.
    writer.Insert(3, p, false, nullptr, false);
    writer.Insert(5, p, false, nullptr, false);
    writer.Insert(7, p, false, nullptr, false);
    writer.InsertDefence(2, p, true, nullptr, false);
    writer.InsertDefence(4, p, true, nullptr, false);
    ASSERT_EQ(writer.GetRecordCount(), 5u);
    ASSERT_TRUE(writer.WriteSolvedPositions());

    TRegister reader;
    reader.SetProblemPosition(&p);
    EXPECT_EQ(reader.GetRecordCount(), 5u);
    EXPECT_EQ(reader.GetElementCount(), 3u);
    EXPECT_EQ(reader.m_bPruneDominated, 1) << "pruning is back on after the read";
}

TEST_F(SolvedRegisterFiles, EveryRecordIsWrittenBeyondTheOldLimit) {
    const TChessboard p = Board(kProblemPlacement);
    TRegister reg;
    reg.SetProblemPosition(&p);
    const uint32_t count = 14000; // the old writer stopped at 13,797
    // Ply counts cycle through 1, 3 and 5, and even numbers are mates. Number 13998 is divisible
    // by 3 and even, so it is a mate within 1, which is what answers the question for 5 plies
    // further down.
    for (uint32_t i = 0; i < count; ++i) reg.Insert(uint16_t(1 + 2 * (i % 3)), NumberedBoard(i), i % 2 == 0, nullptr, false);
    ASSERT_EQ(reg.GetRecordCount(), count);
    EXPECT_TRUE(reg.WriteSolvedPositions());
    EXPECT_EQ(fs::file_size(reg.GetSolvedPositionsFileName()), count * kSolvedPositionRecordSize);

    TRegister back;
    back.SetProblemPosition(&p);
    EXPECT_EQ(back.GetRecordCount(), count);
    EXPECT_EQ(back.FindMate(5, NumberedBoard(13998)), 1) << "a record past 13,797 survives";
    // Comparing the saved bytes covers the whole contents of both registers, not just the one
    // record looked up above.
    EXPECT_EQ(back.SaveSolvedPositions(), reg.SaveSolvedPositions());
}

TEST(SolvedRegister, TheRegisterStopsGrowingAtWhatAFileMayHold) {
    TRegister reg;
    reg.m_bNoFiles = 1;
    // Fill the map directly up to the bound, then an insert is skipped.
    TRegister::TPositionMap& positions = reg.m_solvedPositions[2];
    // Filling the map directly leaves out the work Insert does for each entry, which matters at
    // this size.
    for (uint32_t i = 0; i < kMaxSolvedPositionRecords; ++i)
        positions.emplace_hint(positions.end(), TChessboardRegisterItem(NumberedBoard(i).m_aSquares),
                               TSubproblemRegisterInfo<bool>{});
    const TChessboard extra = NumberedBoard(0xFFFFFF);
    // The new result belongs to 3 plies while the filled map is that of 2 plies, so the bound has
    // to count the records of all ply counts together.
    reg.Insert(3, extra, true, nullptr, false);
    EXPECT_EQ(reg.FindMate(3, extra), 254);
    // The count can match the bound only if each number gave its own key, so the bound must not go
    // beyond the 2^24 keys that NumberedBoard can tell apart.
    EXPECT_EQ(reg.GetRecordCount(), kMaxSolvedPositionRecords);
}

// A cut file gives the records before the cut: true when the cut falls
// inside a record's key, false after it. The register holds them alone.
TEST_F(SolvedRegisterFiles, ACutSolvedPositionFileGivesTheRecordsBeforeTheCut) {
    const TChessboard p = Board(kProblemPlacement);
    const TChessboard q = Board("k7/8/8/8/8/8/8/K7");
    const std::vector<uint8_t> good = TwoRecordsOf(q);
    ASSERT_EQ(good.size(), 2 * kSolvedPositionRecordSize);
    // Resizing serves both ways: a smaller size cuts the file, a larger one adds zero bytes.
    auto cut = [&](size_t size) {
        std::vector<uint8_t> b = good;
        b.resize(size, 0);
        return b;
    };
    // The whole file has 152 bytes. At 151 and at 140 the second key (76 to 139) is complete but
    // its record is not, so the read answers false and keeps one record. At 40 the first key
    // itself is cut, which counts as the end of the file: true, with nothing read. At 153 the one
    // extra byte is again a cut key, after two whole records.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool answer;
        size_t records;
    } cases[] = {
        {"one byte short", cut(good.size() - 1), false, 1},
        {"a key and part of its record", cut(kSolvedPositionRecordSize + 64), false, 1},
        {"half a key", cut(40), true, 0},
        {"one byte too many", cut(good.size() + 1), true, 2},
        {"the empty file", {}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t seen = m_host.Events().size();
        TRegister reg;
        LayBeside(reg, p, c.bytes);
        EXPECT_EQ(reg.ReadSolvedPositions(), c.answer);
        EXPECT_EQ(reg.GetRecordCount(), c.records);
        EXPECT_EQ(reg.FindMate(5, p), 254) << "the register holds the file's records alone";
        // The mate is the file's first record and the defence its second, so the number of records
        // read decides which of the two is known.
        EXPECT_EQ(reg.FindMate(3, q), c.records >= 1 ? 1 : 254);
        EXPECT_EQ(reg.Find(4, q, nullptr), c.records >= 2 ? 1 : 254);
        EXPECT_TRUE(Warnings(seen).empty()) << "a cut file is no damage";
    }
}

// Values our writer never writes would answer wrongly: the file is refused
// whole and the register stays as it was.
// A refused file gives nothing, and the register is emptied as for any read:
// what it held before is not the file's.
TEST_F(SolvedRegisterFiles, SolvedPositionFilesWithWrongValuesAreRefusedAndTheRegisterEmptied) {
    const TChessboard p = Board(kProblemPlacement);
    const TChessboard q = Board("k7/8/8/8/8/8/8/K7");
    const std::vector<uint8_t> good = TwoRecordsOf(q);

    std::vector<uint8_t> contradiction = good;
    // A copy of the first record is appended at byte 152. Its ply count becomes 5 and its verdict
    // 0, so each record is well formed by itself and only the comparison with the mate within 3
    // reveals the clash.
    contradiction.insert(contradiction.end(), good.begin(), good.begin() + 76);
    contradiction[2 * 76 + 64] = 5; // no mate within 5 against mate within 3
    contradiction[2 * 76 + 72] = 0;
    std::vector<uint8_t> badVerdict = good;
    badVerdict[72] = 2;
    std::vector<uint8_t> otherVersion = good;
    // Only the second record is altered. The first one is sound and comes earlier in the file, so
    // finding nothing of it afterwards shows that the file is refused as a whole.
    otherVersion[76 + 66] = 0x12;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a verdict that is no bool", badVerdict},
        {"a record of another version", otherVersion},
        {"contradicting records", contradiction},
    };
    for (const auto& c : cases) {
        TRegister reg;
        LayBeside(reg, p, c.bytes);
        EXPECT_FALSE(reg.ReadSolvedPositions()) << c.what;
        EXPECT_EQ(reg.GetRecordCount(), 0u) << c.what;
        EXPECT_EQ(reg.FindMate(5, p), 254) << c.what;
        EXPECT_EQ(reg.FindMate(3, q), 254) << c.what;
        // Refused as bytes too, where nothing is read and nothing cleared.
        reg.Insert(5, p, true, nullptr, false);
        EXPECT_EQ(reg.LoadSolvedPositions(c.bytes), TRegister::TStoreRead::Damaged) << c.what;
        EXPECT_EQ(reg.FindMate(5, p), 1) << c.what;
    }

    // A file larger than any register may hold is refused before it is read.
    TRegister reg;
    reg.SetProblemPosition(&p);
    WriteBytes(reg.GetSolvedPositionsFileName(), {});
    // One record over the bound. Growing the file by resizing spares the test from building that
    // many bytes in memory.
    fs::resize_file(reg.GetSolvedPositionsFileName(), (kMaxSolvedPositionRecords + 1) * kSolvedPositionRecordSize);
    EXPECT_FALSE(reg.ReadSolvedPositions());
    // A missing file: false, and the register is empty, the problem record's
    // flags and key moves included.
    fs::remove(reg.GetSolvedPositionsFileName());
    reg.Insert(5, p, true, nullptr, false);
    // File access is off only while the record is made, so that no record file is written. It has
    // to be on again before the read, which should fail because the file is missing and not
    // because files are disabled.
    reg.m_bNoFiles = 1;
    TMoveVector keys;
    keys.m_moves.push_back(TChessMove{1, 9, 0, 0});
    reg.RecordAllSolutions(keys, 5, 10);
    reg.m_bNoFiles = 0;
    ASSERT_TRUE(reg.IsAllSolutionsRecordValid(5));
    EXPECT_FALSE(reg.ReadSolvedPositions());
    EXPECT_EQ(reg.GetRecordCount(), 0u);
    EXPECT_EQ(reg.FindMate(5, p), 254);
    EXPECT_FALSE(reg.IsAllSolutionsRecordValid(5));
    EXPECT_TRUE(reg.GetSolvedProblemRecord().m_keyMoves.m_moves.empty());
}

TEST_F(SolvedRegisterFiles, CutOrCorruptProblemRecordFiles) {
    TRegister source;
    source.m_bNoFiles = 1;
    const TChessMove first = Mv("a1", "a2");
    source.RecordFirstSolution(&first, 3, 4);
    TMoveVector moves;
    moves.m_moves = {Mv("b1", "c1"), Mv("g6", "f7")};
    source.RecordAllSolutions(moves, 3, 10);
    const std::vector<uint8_t> good = source.SaveProblemRecord();
    ASSERT_EQ(good.size(), 56u);

    auto withCount = [&](int32_t count) {
        auto b = good;
        // The number of key moves is a 4-byte integer at offset 44, the last field of the 48-byte
        // header.
        std::memcpy(b.data() + 44, &count, 4);
        return b;
    };
    auto withByte = [&](size_t at, uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    // What the register must hold after the read: its own first solution b1-b8, the file's a1-a2
    // with no move list, or the file's first solution together with its two key moves.
    enum class EKept { Old, FileFirstOnly, FileWhole };
    // The sound file has 48 + 2 * 4 = 56 bytes. A count of 3 would need 60, so it is handled like
    // a cut list and the header still counts. Byte 49 is the target square of the first listed
    // move, and 64 is the first value past the last square, 63. Such impossible values make the
    // whole file refused, header included.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool answer;
        EKept kept;
    } cases[] = {
        // The header read, the cut list emptied and its all-solutions record with it.
        {"a key move cut off", std::vector<uint8_t>(good.begin(), good.end() - 2), false, EKept::FileFirstOnly},
        {"a count beyond the file", withCount(3), false, EKept::FileFirstOnly},
        // Bytes after the moves are not read.
        {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }(), true, EKept::FileWhole},
        // Refused whole: the record stays.
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 47), false, EKept::Old},
        {"a negative count", withCount(-1), false, EKept::Old},
        {"a huge count", withCount(0x7FFFFFFF), false, EKept::Old},
        {"a key move off the board", withByte(49, 64), false, EKept::Old},
        {"a flag that is no bool", withByte(3, 7), false, EKept::Old},
        {"a first-solution move off the board", withByte(24, 200), false, EKept::Old},
    };
    const TChessboard p = Board(kProblemPlacement);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("SolvedProblemsDB"); // no backup to fall back on
        TRegister reg;
        reg.SetProblemPosition(&p);
        const TChessMove key = Mv("b1", "b8");
        reg.RecordFirstSolution(&key, 3, 5);
        WriteBytes(reg.GetProblemRecordFileName(), c.bytes);
        EXPECT_EQ(reg.ReadProblemRecordFile(), c.answer);
        const TSolvedProblemRecord r = reg.GetSolvedProblemRecord();
        EXPECT_TRUE(r.m_bFirstSolutionValid);
        // The target square alone is enough to tell the two first solutions apart, b8 for the
        // register's own and a2 for the file's.
        EXPECT_EQ(r.m_aFirstKeyMove[1], Sq(c.kept == EKept::Old ? "b8" : "a2"));
        EXPECT_EQ(bool(r.m_bAllSolutionsValid), c.kept == EKept::FileWhole);
        EXPECT_EQ(r.m_keyMoves.m_moves.size(), c.kept == EKept::FileWhole ? 2u : 0u);
    }
    TRegister reg;
    EXPECT_EQ(reg.LoadProblemRecord(good), TRegister::TStoreRead::Read);
    // Loading and saving again has to give the same bytes, so no field of the file may be lost or
    // changed on the way.
    EXPECT_EQ(reg.SaveProblemRecord(), good);
}

// ---- Saves that are killed, stores that are damaged ----

// A kill at any moment of a save leaves the old store whole under its name;
// the next save puts the new one in place, the old one as its ".BAK", and
// removes what the killed save left.
TEST_F(SolvedRegisterFiles, AKilledSaveLeavesTheOldStoreWhole) {
    // The two moments differ in what is left on disk: a temporary cut to half its length, or a
    // complete one that has not yet been given the store's name.
    enum class EMoment { HalfOfTheBytesWritten, AtTheFirstRename };
    enum class EStore { SolvedPositions, ProblemRecord };
    const struct {
        EStore store;
        EMoment moment;
    } cases[] = {
        {EStore::SolvedPositions, EMoment::HalfOfTheBytesWritten},
        {EStore::SolvedPositions, EMoment::AtTheFirstRename},
        {EStore::ProblemRecord, EMoment::HalfOfTheBytesWritten},
        {EStore::ProblemRecord, EMoment::AtTheFirstRename},
    };
    const TChessboard p = Board(kProblemPlacement);
    const TChessMove key = Mv("b1", "b8");
    TMoveVector moves;
    moves.m_moves = {Mv("b1", "b8"), Mv("g6", "f6")};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.store) * 10 + int(c.moment));
        fs::remove_all("SolvedProblemsDB");
        const bool bPositions = c.store == EStore::SolvedPositions;
        TRegister reg;
        reg.SetProblemPosition(&p);
        const fs::path store = bPositions ? reg.GetSolvedPositionsFileName() : reg.GetProblemRecordFileName();
        // The old store, written whole.
        if (bPositions) {
            // Two saves, so the store holds two records; that is the count a reader must still
            // find after the save of the third board has been broken off.
            reg.Insert(3, NumberedBoard(1), true, nullptr, true);
            reg.Insert(3, NumberedBoard(2), true, nullptr, true);
        } else {
            reg.RecordFirstSolution(&key, 3, 5);
        }
        const std::vector<uint8_t> old = ReadBytes(store);
        ASSERT_FALSE(old.empty());

        if (c.moment == EMoment::HalfOfTheBytesWritten) {
            SetFileWriteHookForTests([](const fs::path&, std::FILE* f) {
                // The buffer is flushed before the file is cut, because bytes still held in it
                // would otherwise be written later, after the cut. The hook runs once the contents
                // have been written, so the position in the file is its full length and half of it
                // remains.
                std::fflush(f);
                ASSERT_EQ(::ftruncate(::fileno(f), std::ftell(f) / 2), 0);
                throw TKilled{};
            });
        } else {
            SetFileRenameHookForTests([](const fs::path&, const fs::path&) { throw TKilled{}; });
        }
        bool bKilled = false;
        try {
            // The board enters the register before its save is broken off, so the result is lost
            // on disk but not in memory.
            if (bPositions) reg.Insert(3, NumberedBoard(3), true, nullptr, true);
            else reg.RecordAllSolutions(moves, 3, 10);
        } catch (const TKilled&) {
            bKilled = true;
        }
        // Both hooks have to go before the next save, which is expected to succeed.
        SetFileWriteHookForTests(nullptr);
        SetFileRenameHookForTests(nullptr);
        EXPECT_TRUE(bKilled);
        EXPECT_EQ(ReadBytes(store), old) << "the old store under its name, whole";

        TRegister reread;
        reread.SetProblemPosition(&p);
        if (bPositions) {
            EXPECT_EQ(reread.GetRecordCount(), 2u);
        } else {
            EXPECT_TRUE(reread.GetSolvedProblemRecord().m_bFirstSolutionValid);
            EXPECT_FALSE(reread.GetSolvedProblemRecord().m_bAllSolutionsValid);
        }
        EXPECT_TRUE(Warnings().empty()) << "nothing damaged, nothing to report";

        // The next save.
        if (bPositions) reg.Insert(3, NumberedBoard(4), true, nullptr, true);
        else EXPECT_TRUE(reg.RecordAllSolutions(moves, 3, 10));
        // The backup must be the store from before the killed save; the half-written temporary
        // must never end up in its place.
        EXPECT_EQ(ReadBytes(WithBak(store)), old);
        EXPECT_TRUE(TemporariesBeside(store).empty());
        TRegister after;
        after.SetProblemPosition(&p);
        // Four records: the two old ones, the one whose save was killed and the one just inserted.
        // A save writes the whole register, so the next one makes up for the one that failed.
        if (bPositions) EXPECT_EQ(after.GetRecordCount(), 4u);
        else EXPECT_EQ(after.GetSolvedProblemRecord().m_keyMoves.m_moves.size(), 2u);
    }
}

namespace {

// Thrown by the write hook when a save's temporary lies outside the test's folder. The test turns
// it into a failure and carries on with the next case.
struct TWroteOutsideTheTestFolder {};

} // namespace

// A store's name is the program's own: a link there to a file elsewhere is
// not read through (whatever that file holds, it is not the store), nor is
// the backup beside that file. Nothing is loaded or shown, the read is one
// line of the log, and both files stay as they were.
TEST_F(SolvedRegisterFiles, AStoreThroughALinkIsNotReadThrough) {
    const TChessboard p = Board(kProblemPlacement);
    TRegister source;
    source.m_bNoFiles = 1;
    source.Insert(3, NumberedBoard(1), true, nullptr, false);
    source.Insert(3, NumberedBoard(2), true, nullptr, false);
    const std::vector<uint8_t> old = source.SaveSolvedPositions();
    TRegister reg;
    reg.SetProblemPosition(&p);
    const fs::path store = reg.GetSolvedPositionsFileName();
    const fs::path real = m_dir / "elsewhere" / store.filename();
    std::vector<uint8_t> damaged = old;
    damaged[72] = 2; // a verdict that is no bool
    // The link's target is damaged and has a good backup next to it, so following the link would
    // show either way: as a warning about the damage or as two records taken from the backup.
    WriteBytes(real, damaged);
    WriteBytes(WithBak(real), old);
    fs::create_directories(store.parent_path());
    fs::create_symlink(real, store);

    TRegister reread;
    reread.SetProblemPosition(&p);
    EXPECT_EQ(reread.GetRecordCount(), 0u);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(CountOf(Log(), "Not read: " + store.string()), 1u) << Log();
    EXPECT_EQ(ReadBytes(real), damaged);
    EXPECT_EQ(ReadBytes(WithBak(real)), old);
    // Checks the link itself, not its target; a store that had been replaced would be an ordinary
    // file by now.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(store)));
}

// The stores' names are the program's own: whatever else stands under such a
// name (a link to a user's file, to a device, to a FIFO, to a folder or to
// nothing; a FIFO or a folder itself) is neither followed nor replaced. Each
// refused save is one line of the log, and the result stays in the register.
TEST_F(SolvedRegisterFiles, AStoreNeverWritesThroughWhatStandsAtItsName) {
    // The device is recorded before any save runs, so that its number can be compared after each
    // case. lstat looks at the name itself and does not follow a link.
    struct stat devNull {};
    ASSERT_EQ(::lstat("/dev/null", &devNull), 0);
    ASSERT_TRUE(S_ISCHR(devNull.st_mode));
    // Were a save to follow a link out of the test's folder (to /dev), it is
    // stopped with its temporary gone before any backup or rename.
    SetFileWriteHookForTests([this](const fs::path&, std::FILE* f) {
        // Asks the system which file the open descriptor belongs to, so links in the path have
        // already been resolved. This relies on /proc and thus on Linux.
        const fs::path temp = fs::read_symlink("/proc/self/fd/" + std::to_string(::fileno(f)));
        // The slash after the folder's name keeps a sibling folder whose name merely begins the
        // same way from matching.
        if (temp.string().rfind(m_dir.string() + "/", 0) != 0) {
            ::unlink(temp.c_str());
            throw TWroteOutsideTheTestFolder{};
        }
    });
    const TChessboard p = Board(kProblemPlacement);
    const TChessMove key = Mv("b1", "b8");
    TMoveVector moves;
    moves.m_moves = {key};
    for (const bool bPositions : {true, false}) {
        for (const TForeignKind& k : kForeignKinds) {
            SCOPED_TRACE(std::string(bPositions ? "positions, " : "problem record, ") + k.m_what);
            fs::remove_all("SolvedProblemsDB");
            fs::remove_all("elsewhere");
            // The log starts anew for each case, because the number of its lines is checked below.
            std::remove((m_dir / "chessGUI.log").c_str());
            TRegister reg;
            // The position is set while the folder is still empty, so the reading that goes with
            // it adds no line to the log.
            reg.SetProblemPosition(&p);
            const fs::path store = bPositions ? reg.GetSolvedPositionsFileName() : reg.GetProblemRecordFileName();
            fs::create_directories(store.parent_path());
            const fs::path elsewhere = m_dir / "elsewhere";
            PutAtTheName(k.m_at, store, elsewhere);
            // Taken once the foreign object is in place and before any save, so any later
            // difference is the work of the saves.
            const auto before = Snapshot(m_dir);

            // Two solves: the second one would lose what the first moved aside.
            for (int solve = 0; solve < 2; ++solve) {
                try {
                    if (bPositions) {
                        // The first solve stores board 1 with 3 plies, the second board 2 with 5,
                        // so each of them changes the register and leads to a save of its own.
                        reg.Insert(uint16_t(3 + 2 * solve), NumberedBoard(uint32_t(1 + solve)), true, nullptr, true);
                    } else {
                        // The second solve records "no solution" in place of the key move.
                        // Repeating the same move would change nothing and so would not attempt a
                        // save.
                        reg.RecordFirstSolution(solve ? nullptr : &key, uint16_t(3 + 2 * solve), 5);
                        EXPECT_FALSE(reg.RecordAllSolutions(moves, uint16_t(3 + 2 * solve), 9));
                    }
                } catch (const TWroteOutsideTheTestFolder&) {
                    ADD_FAILURE() << "the save went out of the test's folder";
                }
            }
            std::map<std::string, std::string> after = Snapshot(m_dir);
            // The log lies in the same folder and is expected to grow, so it is taken out of the
            // comparison.
            after.erase("chessGUI.log");
            EXPECT_EQ(after, before) << "nothing at the name or behind it changed";
            // Positions are saved once per solve, which makes 2 refusals. The problem record is
            // saved twice per solve, for the first solution and for all solutions, which makes 4.
            EXPECT_EQ(CountOf(Log(), "Not saved: " + store.string()), bPositions ? 2u : 4u) << Log();
            if (bPositions) {
                EXPECT_EQ(reg.FindMate(3, NumberedBoard(1)), 1) << "the results stay in the register";
                EXPECT_EQ(reg.FindMate(5, NumberedBoard(2)), 1);
            } else {
                EXPECT_TRUE(reg.IsAllSolutionsRecordValid(5));
                EXPECT_TRUE(reg.IsFirstSolutionRecordValid(5));
            }
            struct stat now {};
            ASSERT_EQ(::lstat("/dev/null", &now), 0);
            EXPECT_TRUE(S_ISCHR(now.st_mode) && now.st_rdev == devNull.st_rdev) << "/dev/null is still the device";
            // A save that had followed the link would have made its backup here, beside the
            // device.
            EXPECT_NE(::lstat("/dev/null.BAK", &now), 0);
        }
    }
    SetFileWriteHookForTests(nullptr);
}

// A damaged store (a broken disk, a file no writer of ours made) is refused:
// nothing is read from it or from its ".BAK", and nothing is shown. The next
// save replaces the damaged store and keeps the ".BAK" as it was, which may
// be the last whole copy of the results.
TEST_F(SolvedRegisterFiles, ADamagedStoreIsRefusedAndItsBackupKept) {
    const TChessboard p = Board(kProblemPlacement);
    TRegister source;
    source.m_bNoFiles = 1;
    source.Insert(3, NumberedBoard(1), true, nullptr, false);
    source.Insert(5, NumberedBoard(2), false, nullptr, false);
    const std::vector<uint8_t> positions = source.SaveSolvedPositions();
    const TChessMove key = Mv("b1", "b8");
    source.RecordFirstSolution(&key, 3, 5);
    const std::vector<uint8_t> record = source.SaveProblemRecord();
    std::vector<uint8_t> longer = positions;
    longer.insert(longer.end(), positions.begin(), positions.begin() + kSolvedPositionRecordSize);
    // Changing the first square makes the copied record a position of its own, so it neither
    // repeats nor contradicts the first one. The store then has three records against the two of
    // its backup.
    longer[2 * kSolvedPositionRecordSize] = 9; // a third position

    auto cut = [](const std::vector<uint8_t>& b, size_t size) { return std::vector<uint8_t>(b.begin(), b.begin() + size); };
    auto changed = [&](size_t at, uint8_t value) {
        auto b = longer;
        b[at] = value;
        return b;
    };
    // The altered bytes are the version of the second record, 76 + 66 = 142, and the verdict of
    // the third, 152 + 72 = 224. In both cases sound records come first, and none of them may be
    // taken over.
    const struct {
        const char* what;
        bool bPositions;
        std::vector<uint8_t> damaged;
    } cases[] = {
        {"a record of another version", true, changed(kSolvedPositionRecordSize + 66, 0x12)},
        {"a verdict that is no bool", true, changed(2 * kSolvedPositionRecordSize + 72, 3)},
        {"problem record cut in the header", false, cut(record, 20)},
        {"problem record empty", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("SolvedProblemsDB");
        const size_t seen = m_host.Events().size();
        TRegister reg;
        // Done before the files are laid down, so that the explicit read below is the one that
        // meets the damaged store.
        reg.SetProblemPosition(&p);
        const fs::path store = c.bPositions ? reg.GetSolvedPositionsFileName() : reg.GetProblemRecordFileName();
        const std::vector<uint8_t>& backup = c.bPositions ? positions : record;
        WriteBytes(store, c.damaged);
        WriteBytes(WithBak(store), backup);

        EXPECT_FALSE(c.bPositions ? reg.ReadSolvedPositions() : reg.ReadProblemRecordFile());
        if (c.bPositions) {
            EXPECT_EQ(reg.GetRecordCount(), 0u) << "neither the store nor its backup is read";
        } else {
            EXPECT_FALSE(reg.GetSolvedProblemRecord().m_bFirstSolutionValid) << "neither the store nor its backup is read";
        }
        EXPECT_TRUE(Warnings(seen).empty());

        // The next save replaces the damaged store, not the good backup.
        if (c.bPositions) {
            reg.Insert(7, NumberedBoard(3), true, nullptr, true);
        } else {
            TMoveVector moves;
            moves.m_moves = {key};
            EXPECT_TRUE(reg.RecordAllSolutions(moves, 3, 9));
        }
        // An ordinary save turns the old store into the backup. Here that would overwrite the good
        // copy with the damaged bytes, so the backup has to be unchanged.
        EXPECT_EQ(ReadBytes(WithBak(store)), backup);
        TRegister after;
        after.SetProblemPosition(&p);
        // Only the new result is there: the refused read left the register empty, and nothing was
        // merged in from the damaged store or its backup.
        if (c.bPositions) EXPECT_EQ(after.GetRecordCount(), 1u);
        else EXPECT_TRUE(after.GetSolvedProblemRecord().m_bAllSolutionsValid);
        EXPECT_TRUE(Warnings(seen).empty());
    }
}

// Two analyses that record and save at once: the save that took the older
// contents never replaces the newer file.
TEST_F(SolvedRegisterFiles, AnOlderSaveNeverReplacesANewerOne) {
    const TChessboard p = Board(kProblemPlacement);
    TRegister reg;
    reg.SetProblemPosition(&p);
    std::promise<void> firstWriting, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> writes{0};
    SetFileWriteHookForTests([&](const fs::path&, std::FILE*) {
        // The first save to write stops here until it is released, and later ones pass straight
        // through. Setting the promise a second time would throw, so the counter also guards that.
        if (writes++ == 0) {
            firstWriting.set_value();
            released.wait();
        }
    });
    std::thread first([&] { reg.Insert(3, NumberedBoard(1), true, nullptr, true); });
    // Waits until the first save has taken its contents, which hold board 1 alone. The second
    // insert therefore certainly comes after that.
    firstWriting.get_future().wait();
    std::future<void> second =
        std::async(std::launch::async, [&] { reg.Insert(3, NumberedBoard(2), true, nullptr, true); });
    // Room for the second save to finish, were it not kept waiting.
    second.wait_for(std::chrono::milliseconds(200));
    release.set_value();
    first.join();
    // Both saves have to be finished before the hook is removed and the file is read; get() also
    // passes on an exception thrown in the second one.
    second.get();
    SetFileWriteHookForTests(nullptr);

    TRegister back;
    back.SetProblemPosition(&p);
    // A single record here would mean that the first save, which knew only board 1, had replaced
    // the file that held both.
    EXPECT_EQ(back.GetRecordCount(), 2u);
}
