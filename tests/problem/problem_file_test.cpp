// Reading and writing ".cp" problem files and the clipboard form of a problem.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <malloc.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <chrono>
#include <functional>
#include <fstream>
#include <future>
#include <sstream>

#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/text_utils.h"
#include "search/search_context.h"
#include "support/sanitized_build.h"
#include "support/test_position.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Sq;

const fs::path kDataDir = fs::path(QUORVANE_SOURCE_DIR) / "tests" / "problem" / "data";

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

// A fresh directory per test for files the test writes.
class ProblemFileTest : public ::testing::Test {
protected:
    fs::path m_dir;
    void SetUp() override {
        LanguageId = 1;
        CommentCompatibilityMode = 0;
        // The process id keeps runs of other builds on this machine apart.
        m_dir = fs::temp_directory_path() /
                ("quorvane_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        CommentCompatibilityMode = 0;
        fs::remove_all(m_dir);
    }
};

// The message of a failed parse of the text, or "" when it parsed.
std::string ParseError(const std::string& text) {
    TProblemMap problems;
    try {
        ParseProblemFileText(text, problems);
    } catch (const std::string& message) {
        return message;
    }
    return std::string();
}

std::string Placement(const TChessboard& board) { return ToFENString(board, true); }

// ---- Acceptance round trip ----

TEST_F(ProblemFileTest, FileIsWrittenBackInTheWriterLayoutAndAgainToTheSameBytes) {
    TProblemMap problems;
    LoadProblemFile(kDataDir / "files_acceptance.cp", problems, false);
    ASSERT_EQ(problems.size(), 3u);
    const std::string expected = ReadBytes(kDataDir / "files_acceptance_expected.cp");
    const fs::path written = m_dir / "out.cp";
    WriteProblemFile(written, problems);
    EXPECT_EQ(ReadBytes(written), expected);

    TProblemMap again;
    LoadProblemFile(written, again, false);
    EXPECT_EQ(ProblemFileText(again), expected);
}

namespace {

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

} // namespace

// A description as long as the file: opening, saving and opening again hold
// the file's text once and the description once (four bytes a character),
// not several copies of either. Measured in a child process, whose peak
// starts from what it holds at the fork.
TEST_F(ProblemFileTest, OneLongLineIsHeldOnlyAFewTimesItsSize) {
    constexpr size_t kLineBytes = 50 * 250000;
    const fs::path path = m_dir / "long.cp";
    const fs::path saved = m_dir / "long_saved.cp";
    {
        std::string line(kLineBytes, 'a');
        for (size_t i = 0; i < line.size(); i += 50) line.replace(i, 2, "\xC5\x82"); // a Polish letter
        std::ofstream(path, std::ios::binary) << "UTF-8\r\n1 #2\r\n{\r\n\tDescription:  " << line
                                              << " \r\n\tFEN: 8/Q7/8/8/8/8/8/2k1K2R\r\n}\r\n";
    }
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long result[3] = {StatusKiB("VmRSS:"), -1, 0};
        try {
            size_t chars = 0;
            {
                TProblemMap problems;
                LoadProblemFile(path, problems, false);
                WriteProblemFile(saved, problems);
                chars = problems.at(1)->m_description.size();
            }
            TProblemMap again;
            LoadProblemFile(saved, again, false);
            result[1] = StatusKiB("VmHWM:");
            const std::wstring& d = again.at(1)->m_description;
            result[2] = d.size() == chars && d.front() == L'\u0142' && d.back() == L'a' ? long(chars) : 0;
        } catch (...) {
        }
        [[maybe_unused]] ssize_t n = ::write(pipeEnds[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    long result[3] = {};
    ASSERT_EQ(::read(pipeEnds[0], result, sizeof result), ssize_t(sizeof result));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(result[1], 0) << "the child could not open, save and reopen the file";
    // Every 50 bytes: one two-byte letter and 48 others, 49 characters.
    EXPECT_EQ(result[2], long(kLineBytes / 50 * 49)) << "the description did not survive the round trip";
    const double fileKiB = double(fs::file_size(path)) / 1024;
    const double heldKiB = double(result[1] - result[0]);
    // The text once and the wide description (four bytes a character): about 4.9 times the file.
    // A sanitizer's shadow memory and quarantine count in the resident size too.
    if (!kSanitizedBuild) { EXPECT_LT(heldKiB, 5.5 * fileKiB) << "held " << heldKiB / fileKiB << " times the file"; }
}

TEST_F(ProblemFileTest, AcceptanceFileFillsTheProblemFields) {
    TProblemMap problems;
    LoadProblemFile(kDataDir / "files_acceptance.cp", problems, false);
    const TChessProblem& p = *problems.at(12);
    EXPECT_EQ(p.m_nProblemType, 1);
    EXPECT_EQ(p.m_shPlies, 3);
    EXPECT_EQ(p.m_pStartPosition->m_shPliesLeft, 3);
    EXPECT_EQ(p.m_nThreads, 4);
    EXPECT_EQ(p.m_nThreadLevels, 2);
    EXPECT_EQ(p.m_shGuiCheckDepth, 3);
    EXPECT_EQ(p.m_nGlobRegMB, 512);
    EXPECT_EQ(p.m_heuristicParams.at(0x40000), "e4,f5");
    EXPECT_EQ(p.m_heuristicParams.at(0x80000000u), "OFF");
    EXPECT_EQ(p.m_description, L"A short study");
    EXPECT_TRUE(p.m_tags.count(L"Za\u017c\u00f3\u0142\u0107"));
    ASSERT_EQ(p.m_variants.at(L"Main variant").m_moves.size(), 2u);
    EXPECT_EQ(p.m_variants.at(L"Main variant").m_moves[0].m_sComment, L"Mate at once");
    EXPECT_TRUE(p.m_bUsePredefinedSettings);
    EXPECT_FALSE(p.m_bStopOn4Sol);
    ASSERT_EQ(p.m_answerMoves.m_moves.size(), 2u);
    EXPECT_EQ(p.m_answerMoves.m_moves[0].m_nFrom, Sq("h1"));
    EXPECT_EQ(p.m_answerMoves.m_moves[0].m_nTo, Sq("h8"));

    const TChessProblem& selfmate = *problems.at(3);
    EXPECT_EQ(selfmate.m_nProblemType, 2);
    EXPECT_EQ(selfmate.m_shPlies, 5);
    EXPECT_TRUE(selfmate.m_nOptionFlags & OF_ALLSOLUTIONS); // from the default clause
}

// ---- Positions from piece lists and game moves ----

TEST_F(ProblemFileTest, PieceListsInEitherCaseGiveTheSameSquares) {
    TProblemMap a, b;
    ParseProblemFileText("1 #2 { White: Ke1, Qd1, Sg1, hd2, e2 Black: Ke8, a7 }", a);
    ParseProblemFileText("1 #2 { W: KE1,QD1,NG1,QD2,E2 B: KE8,A7 }", b);
    EXPECT_EQ(Placement(*a.at(1)->m_pStartPosition), "4k3/p7/8/8/8/8/3QP3/3QK1N1");
    EXPECT_EQ(Placement(*b.at(1)->m_pStartPosition), Placement(*a.at(1)->m_pStartPosition));
}

TEST_F(ProblemFileTest, EmptyBlackListOnlyDirectlyBeforeTheClosingBracket) {
    TProblemMap problems;
    // Read to its end, the empty list leaves Black without a king.
    EXPECT_EQ(ParseError("1 #2 { White: Ke1 Black: \n }").rfind("Improper FEN code\nNo black king.", 0), 0u);
    TSkippedProblems skipped;
    ParseProblemFileText("1 #2 { White: Ke1 Black: \n }", problems, nullptr, &skipped);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].m_sText, "1 #2 { White: Ke1 Black: \n }");
    EXPECT_EQ(ParseError("1 #2 { White: } "), "Black figures identifier expected (B, BL or BLACK).");
}

TEST_F(ProblemFileTest, GameMovesLeadToTheCurrentPosition) {
    TProblemMap problems;
    // A token of more than three characters ends the list.
    ParseProblemFileText("1 { W: Ke1 B: Ke8 MOVES: e2-e4 e7-e5 Ng1-f3 Solution: d2-d4 }", problems);
    const TChessProblem& game = *problems.at(1);
    EXPECT_EQ(game.m_nProblemType, 4);
    EXPECT_EQ(game.m_shPlies, 255);
    const TChessboard& current = *game.m_pCurrentPosition;
    EXPECT_EQ(current.m_shPliesLeft, 252);
    EXPECT_EQ(Placement(current), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R");
    EXPECT_EQ(Placement(*game.m_pStartPosition), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    EXPECT_EQ(game.m_answerMoves.m_moves.size(), 1u);
}

// The writer puts a game's moves after its answer; the file must open again.
TEST_F(ProblemFileTest, GameWithAnAnswerOrAnOrderReadsBackAsWritten) {
    TProblemMap problems;
    ParseProblemFileText("1 { W: Ke1 B: Ke8 MOVES: e2-e4 e7-e5 Ng1-f3 Solution: d2-d4, 0-0 }\n"
                         "2 { W: Ke1 B: Ke8 MOVES: e2-e4 ExpectedSortWhiteMoves: e7-e5 }",
                         problems);
    const std::string written = ProblemFileText(problems);
    ASSERT_LT(written.find("\tAnswer:"), written.find("   Moves:"));
    TProblemMap again;
    ParseProblemFileText(written, again);
    EXPECT_EQ(ProblemFileText(again), written);
    const TChessProblem& game = *again.at(1);
    EXPECT_EQ(Placement(*game.m_pCurrentPosition),
              "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R");
    ASSERT_EQ(game.m_answerMoves.m_moves.size(), 2u);
    EXPECT_EQ(game.m_answerMoves.m_moves[1].m_nTo, Sq("g1"));
    EXPECT_EQ(Placement(*again.at(2)->m_pCurrentPosition),
              "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR");
    EXPECT_EQ(again.at(2)->m_expectedSortWhiteMoves.m_moves.size(), 1u);
}

TEST_F(ProblemFileTest, GameCastlingOfTheSideToMove) {
    TProblemMap problems;
    ParseProblemFileText("1 { W: Ke1 B: Ke8 MOVES: e2-e4 e7-e5 Ng1-f3 Ng8-f6 Bf1-c4 Bf8-c5 0-0 0-0 }", problems);
    EXPECT_EQ(Placement(*problems.at(1)->m_pCurrentPosition),
              "rnbq1rk1/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1");
}

TEST_F(ProblemFileTest, GameOfAtMost255HalfMoves) {
    std::string moves;
    for (int i = 0; i < 64; ++i) moves += " Ng1-f3 Ng8-f6 Nf3-g1 Nf6-g8";
    const std::string longest = moves.substr(0, moves.size() - std::string(" Nf6-g8").size());
    TProblemMap problems;
    ParseProblemFileText("1 { W: Ke1 B: Ke8 MOVES:" + longest + " }", problems);
    EXPECT_EQ(problems.at(1)->m_pCurrentPosition->m_shPliesLeft, 0);
    EXPECT_EQ(ParseError("1 { W: Ke1 B: Ke8 MOVES:" + moves + " }"),
              "Too many game moves: at most 255 half-moves.");
}

TEST_F(ProblemFileTest, GameMoveThatCannotBeMadeIsRefused) {
    EXPECT_EQ(ParseError("1 { W: Ke1 B: Ke8 MOVES: e2-e5 }"), "Illegal game move: e2-e5");
    EXPECT_EQ(ParseError("1 { W: Ke1 B: Ke8 MOVES: e7-e5 }"), "Illegal game move: e7-e5");
    EXPECT_EQ(ParseError("1 { W: Ke1 B: Ke8 MOVES: e2-e4 0-0 }"), "Illegal game move: e8-g8");
    // Pieces on ranks 3 to 6 stay: a second black king makes the start invalid.
    EXPECT_EQ(ParseError("1 { W: Ke1, Qd5 B: Ke8, Kd6 MOVES: e2-e4 }"), "Illegal number of kings.");
}

// ---- Grammar details ----

TEST_F(ProblemFileTest, HeaderAndOptionForms) {
    TProblemMap problems;
    ParseProblemFileText(
        "1 #2\n{ FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "2 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "3 s # 3 GUICHECK { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "4 NOMIRROR GUICHECKBESTDEFENCE 12abc { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "5 THREADS 7 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "6 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "7 #2 THREADS 0 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "8 #2 THREADS 12abc^200 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "9 #2 THREADS x4 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "10 #1e3 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "11 s #2x { FEN: k7/8/1K6/8/8/8/8/7R }\n",
        problems);
    // A move count is its leading digits too: "#1e3" is a mate in one.
    EXPECT_EQ(problems.at(10)->m_shPlies, 1);
    EXPECT_EQ(problems.at(10)->m_pStartPosition->m_shPliesLeft, 1);
    EXPECT_EQ(problems.at(11)->m_shPlies, 5);
    EXPECT_EQ(problems.at(1)->m_shPlies, problems.at(2)->m_shPlies);
    EXPECT_EQ(problems.at(3)->m_shPlies, 7);
    EXPECT_EQ(problems.at(3)->m_shGuiCheckDepth, 1);
    EXPECT_TRUE(problems.at(3)->m_nOptionFlags & OF_GUICHECK);
    EXPECT_EQ(problems.at(4)->m_nProblemType, 4);
    EXPECT_EQ(problems.at(4)->m_nOptionFlags, uint32_t(OF_NOMIRROR | OF_GUICHECKBESTDEFENCE));
    EXPECT_EQ(problems.at(4)->m_shGuiCheckDepth, 12);
    EXPECT_EQ(problems.at(5)->m_nThreads, 7);
    EXPECT_EQ(problems.at(5)->m_nThreadLevels, 255);
    EXPECT_EQ(problems.at(6)->m_pStartPosition->m_shPliesLeft, 255);
    // Counts are leading digits: 0 (every core) and a count without digits
    // are kept as read; 200 levels are a byte the solver takes as "not set".
    EXPECT_EQ(problems.at(7)->m_nThreads, 0);
    EXPECT_EQ(problems.at(8)->m_nThreads, 12);
    EXPECT_EQ(problems.at(8)->m_nThreadLevels, 200);
    EXPECT_EQ(problems.at(9)->m_nThreads, 0);
    const std::string text = ProblemFileText(problems);
    EXPECT_NE(text.find("\n7 #2 THREADS 0\n"), std::string::npos);
    EXPECT_NE(text.find("\n3 s#3 GUICHECK\n"), std::string::npos);
    EXPECT_NE(text.find("\n4  NoMirror GUICHECKBESTDEFENCE 12\n"), std::string::npos);
    EXPECT_NE(text.find("\n6 \n"), std::string::npos);
}

// A header number beyond its field is read as the largest one and noted in
// the log with the value used; one within it, however written, is not.
TEST_F(ProblemFileTest, HeaderNumbersOutOfRangeAreNotedWithTheValueUsed) {
    const fs::path savedLog = GetGuiLogPath();
    SetGuiLogPath(m_dir / "chessGUI.log");
    TProblemMap problems;
    ParseProblemFileText("1 #2 GLOBREGMB 99999999999999 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
                         "2 #2 GUICHECK 99999999999 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
                         "3 #2 SCHEDULERLEVELS 99999 LICHESSLEVELS 32768 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
                         "4 #2 LICHESSLEVELS 32767 SCHEDULERLEVELS 00099 GLOBREGMB 2147483647 "
                         "{ FEN: k7/8/1K6/8/8/8/8/7R }\n",
                         problems);
    SetGuiLogPath(savedLog);
    EXPECT_EQ(problems.at(1)->m_nGlobRegMB, INT32_MAX);
    EXPECT_EQ(problems.at(2)->m_shGuiCheckDepth, INT16_MAX);
    EXPECT_EQ(problems.at(3)->m_shSchedulerLevels, INT16_MAX);
    EXPECT_EQ(problems.at(3)->m_shLichessLevels, INT16_MAX);
    EXPECT_EQ(problems.at(4)->m_shSchedulerLevels, 99);
    std::vector<std::string> notes;
    std::istringstream log(ReadBytes(m_dir / "chessGUI.log"));
    for (std::string line; std::getline(log, line);)
        if (const size_t at = line.find("Problem "); at != std::string::npos) notes.push_back(line.substr(at));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Problem 1: GLOBREGMB 99999999999999 is out of range, 2147483647 used",
                         "Problem 2: GUICHECK 99999999999 is out of range, 32767 used",
                         "Problem 3: SCHEDULERLEVELS 99999 is out of range, 32767 used",
                         "Problem 3: LICHESSLEVELS 32768 is out of range, 32767 used",
                     }));
}

TEST_F(ProblemFileTest, DefaultClauseAppliesToItsMoveCountOnly) {
    TProblemMap problems;
    ParseProblemFileText(
        "//!default #3 AllSolutions\n"
        "5 #3 { FEN: k7/8/1K6/8/8/8/8/7R } 6 s#3 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
        "7 #4 { FEN: k7/8/1K6/8/8/8/8/7R } 8 { FEN: k7/8/1K6/8/8/8/8/7R }",
        problems);
    EXPECT_TRUE(problems.at(5)->m_nOptionFlags & OF_ALLSOLUTIONS);
    EXPECT_TRUE(problems.at(6)->m_nOptionFlags & OF_ALLSOLUTIONS);
    EXPECT_FALSE(problems.at(7)->m_nOptionFlags & OF_ALLSOLUTIONS);
    EXPECT_FALSE(problems.at(8)->m_nOptionFlags & OF_ALLSOLUTIONS);
}

TEST_F(ProblemFileTest, GameWithoutOptionsKeepsItsTags) {
    TProblemMap problems;
    ParseProblemFileText("9\n//#TAGS\n//#Opening\n{ FEN: k7/8/1K6/8/8/8/8/7R }", problems);
    EXPECT_TRUE(problems.at(9)->m_tags.count(L"Opening"));
}

TEST_F(ProblemFileTest, AnswerListsWithAndWithoutCommas) {
    TProblemMap problems;
    ParseProblemFileText("1 #2 { W: Ke1, Pe2, Pd2 B: Ke8 Solution: e2-e4 d2-d4 }\n"
                         "2 #2 { W: Ke1, Pe2, Pd2 B: Ke8 A: e2-e4, d2-d4, e2-e4 }\n"
                         "3 #2 { W: Ke1 B: Ke8 SWM: e1-e2 }\n"
                         "4 #2 { W: Ke1, Pe7 B: Ka8 EXPECTEDSORTWHITEMOVESONLY: e7-e8Q, 0-0-0 }",
                         problems);
    EXPECT_EQ(problems.at(1)->m_answerMoves.m_moves.size(), 2u);
    EXPECT_EQ(problems.at(2)->m_answerMoves.m_moves.size(), 3u); // duplicates kept
    EXPECT_EQ(problems.at(3)->m_nOptionFlags & (OF_ANSWER | OF_EXPECTEDSORTWHITEMOVES), OF_EXPECTEDSORTWHITEMOVES);
    const auto& expected = problems.at(4)->m_expectedSortWhiteMoves.m_moves;
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[0].m_nPromotion, PK_QUEEN);
    EXPECT_EQ(expected[1].m_nTo, Sq("c1"));
    EXPECT_TRUE(problems.at(4)->m_nOptionFlags & OF_EXPECTEDSORTWHITEMOVESONLY);
}

TEST_F(ProblemFileTest, RedefinedProblemNumberKeepsTheLaterOne) {
    TProblemMap problems;
    testing::internal::CaptureStdout();
    ParseProblemFileText("3 #2 { D: first\n FEN: k7/8/1K6/8/8/8/8/7R } 3 #2 { D: second\n FEN: k7/8/1K6/8/8/8/8/7R }",
                         problems);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(problems.at(3)->m_description, L"second");
    EXPECT_NE(out.find("WARINING: Problem id=3 redefinition - overwriting.\n"), std::string::npos);
}

// ---- Every reader message ----

TEST_F(ProblemFileTest, ReaderMessages) {
    const std::string w = "1 #2 { W: Ke1 B: Ke8 ";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "Unexpected end of file."},
        {"UTF-8\n/* only a comment */\n", "Unexpected end of file."},
        {"1 #2 /* open", "Unexpected end of file before comment closed."},
        {"1 #2 // open", "Unexpected end of file before comment closed."},
        {"1 #2 /x {", "Unexpected lexem (slash)."},
        {"{ }", "Alphanumeric identifier expected. Found: {"},
        {"//!default #2\n1 #2 {", "Incorrect 'default' clause."},
        {"//!default  #2 AllSolutions\n", "Incorrect 'default' clause."},
        {"//!default 2 AllSolutions\n", "Error in 'default' clause."},
        {"//!default #0 AllSolutions\n", "Error in 'default' clause."},
        {"//!default #2 NoMirror\n1 #2 {", "Unrecognizable option: NoMirror"},
        {"1 #2 Bogus {", "Opening bracket expected { or unrecognized option encountered: Bogus"},
        {"1 #2\n//!default #2 AllSolutions\n{", "Opening bracket expected { or unrecognized option encountered: "
                                                 "//!default #2 AllSolutions"},
        {"1 #2 SH_KEYSQUARE e4 {", "Unexpected lexem after SH_KEYSQUARE: e4 (expected opening bracket or OFF)"},
        {"1 #2\n//!VARIANTS\n//!ENDVARIANTS\n//#TAGS\n{", "Opening bracket expected."},
        {"1 #2\n//@sortindications: e4\n{", "Opening bracket expected."},
        {"1 #2 { D x\n", "Colon ':' expected after description identifier."},
        {"1 #2 { D: no line end", "Invalid data"},
        {"1 #2 { FEN k7 }", "Colon ':' expected after FEN identifier."},
        {"1 #2 { FEN:\n k7/8/1K6/8/8/8/8/7R }", "Improper FEN code"},
        {"1 #2 { FEN: k7/8/1K6/8/8/8/8/7X }", "Improper FEN code"},
        // A whole FEN: its second field is the next token, where "}" must stand.
        {"1 #2 { FEN: 8/8/8/8/8/1Q6/8/k1K5 w - - 0 1 }", "Closing bracket expected."},
        {"1 #2 {\n FEN: 8/8/8/8/8/1Q6/8/k1K5 b KQ e3 0 12\n}", "Closing bracket expected."},
        {"1 #2 { FEN: 8/8/8/8/8/1Q6/8/k1K5 x }", "Closing bracket expected."},
        {"1 #2 { FEN: 8/8/8/8/8/1Q6/8/k1K5\n w }", "Closing bracket expected."},
        {"1 #2 { X: Ke1 }", "White figures identifier expected (W, WH or WHITE)."},
        {"1 #2 { W Ke1 }", "Colon ':' expected after white figures identifier."},
        {"1 #2 { W: Ke1x }", "White figure specification is invalid: Ke1x"},
        // A control character shows as its code, a character beyond ASCII whole.
        {"1 #2 \x01 {", "Opening bracket expected { or unrecognized option encountered: <0x01>"},
        {"UTF-8\n1 #2 \xC5\xBC {", "Opening bracket expected { or unrecognized option encountered: \xC5\xBC"},
        {"1 #2 \xBF {", "Opening bracket expected { or unrecognized option encountered: \xC5\xBC"},
        // UTF-16 (with or without its mark, either byte order) and binary files.
        {std::string("\xFF\xFE" "1\0 \0#\0" "2\0", 8), "The file is in UTF-16; a problem file is UTF-8 (or "
                                                          "Windows-1250) text. Save it as UTF-8."},
        {std::string("\xFE\xFF" "\0" "1\0 \0#\0" "2", 8), "The file is in UTF-16; a problem file is UTF-8 (or "
                                                            "Windows-1250) text. Save it as UTF-8."},
        {std::string("1\0 \0#\0" "2\0 \0{\0", 12), "The file is in UTF-16; a problem file is UTF-8 (or "
                                                     "Windows-1250) text. Save it as UTF-8."},
        {std::string(64, '\0'), "The file holds binary data (a zero byte at line 1), not the text of a problem file."},
        {std::string("1 #2 { W: Ke1 B: Ke8 }\n\n2 #2\0\x03\x7F", 30),
         "The file holds binary data (a zero byte at line 3), not the text of a problem file."},
        // A zero byte in a file that says UTF-8 is a token like any other.
        {std::string("UTF-8\n1 #2 \0 {", 13), "Opening bracket expected { or unrecognized option encountered: <0x00>"},
        {"1 #2 { W: Kz1 }", "White figure position is invalid: Kz1"},
        {"1 #2 { W: Ke1, Ke1 }", "Square e1 already occupied."},
        {"1 #2 { W: Ke1 X: Ke8 }", "Black figures identifier expected (B, BL or BLACK)."},
        {"1 #2 { W: Ke1 B Ke8 }", "Colon expected after black figures identifier."},
        {"1 #2 { W: Ke1 B: Ke8x }", "Black figure specification is invalid: Ke8x"},
        {"1 #2 { W: Ke1 B: Ki8 }", "Black figure position is invalid: Ki8"},
        {"1 #2 { W: Ke1 B: e1 }", "Square e1 already occupied."},
        {"1 #2 { W: Xe1 }", "Unknown figure letter: X"},
        {w + "MOVES e2-e4 }", "Colon expected after Moves section start."},
        {w + "MOVES: e2-e4 SWM: d2-d4 }", "Invalid 'from' position: SWM"},
        {w + "MOVES: e2 e4 }", "Invalid lexem encountered: e4"},
        {w + "MOVES: e2-x9 }", "Invalid 'to' position: x9"},
        {"UTF-8\n" + w + "MOVES: e2-e4 \xC5\xBC }", "Closing bracket expected."},
        {w + "MOVES: 0 0 }", "Hyphen expected."},
        {w + "MOVES: 0-1 }", "Incorrect castling symbol: 1"},
        {w + "MOVES: e2-e4 e7-e5 Ng1-f3 Nb8-c6 Bf1-c4 Ng8-f6 0-0-1 }", "Incorrect castling symbol: 1"},
        {w + "Solution e2-e4 }", "Colon expected after correct answer identifier."},
        {w + "Solution: z9-e4 }", "Invalid correct answer ('from' element): z9"},
        {w + "Solution: ) }", "Invalid correct answer ('from' element): )"},
        {w + "Solution: e2 e4 }", "Hyphen expected to separate correct answer elements"},
        {w + "Solution: 0 0 }", "Hyphen expected to separate correct answer elements"},
        {w + "Solution: e2-e9 }", "Invalid correct answer ('to' element): e9"},
        {w + "Solution: e7-e8X }", "Unknown figure letter: X"},
        {w + "Solution: 0-1 }", "Invalid correct answer: 1"},
        {w + "Solution: 0-0-1 }", "Invalid correct answer: 1"},
        {w + "Solution: 0-0 e2-e4 }", "Comma should separate various solutions of the problem, but encountered: e2"},
        {w + "Junk }", "Closing bracket expected."},
        {w + "MOVES: e2-e4 Solution: d2-d4 MOVES: e7-e5 }", "Closing bracket expected."},
        {w + "Solution: e2-e4 } 2 #2 { W: Ke1 B: Ke8 A: e2-e4 SWM: d2-d4 }",
         "Invalid correct answer ('from' element): SWM"},
        // Limits of this reader.
        {"1 #0 {", "Improper number of moves: 0"},
        {"1 #301 {", "Improper number of moves: 301"},
        {"1 #99999999999999999999999 {", "Improper number of moves: 99999999999999999999999"},
        {"99999999999999999999 #2 {", "Problem number out of range: 99999999999999999999"},
        // Thread counts and levels that do not fit their byte.
        {"1 #2 THREADS 255 {", "THREADS needs a thread count from 0 to 254: 255"},
        {"1 #2 THREADS 99999999999 {", "THREADS needs a thread count from 0 to 254: 99999999999"},
        {"1 #2 THREADS 4^300 {", "THREADS needs a level count from 0 to 254 after '^': 4^300"},
        // A sign is a token of its own: the count reads 0 and "1" is no option.
        {"1 #2 THREADS -1 {", "Opening bracket expected { or unrecognized option encountered: 1"},
        // A file that says UTF-8 holds only UTF-8.
        {"UTF-8\n1 #2 { D: caf\xE9\n FEN: k7/8/1K6/8/8/8/8/7R }",
         "The file says UTF-8 but holds invalid UTF-8 at line 2."},
        {"UTF-8\n\n1 #2 { D: \xC0\xAF\n FEN: k7/8/1K6/8/8/8/8/7R }",
         "The file says UTF-8 but holds invalid UTF-8 at line 3."},
        {"UTF-8\n1 #2 { D: \xED\xA0\x80\n FEN: k7/8/1K6/8/8/8/8/7R }",
         "The file says UTF-8 but holds invalid UTF-8 at line 2."},
        {"UTF-8\n1 #2 { D: x\xF4\x90\x80\x80\n FEN: k7/8/1K6/8/8/8/8/7R }",
         "The file says UTF-8 but holds invalid UTF-8 at line 2."},
        {"UTF-8\n1 #2 { D: cut \xC5", "The file says UTF-8 but holds invalid UTF-8 at line 2."},
        {"UTF-8\n1 #2 THREADS 127^0 { D: \xC5\x82\xF0\x9F\x98\x80\n FEN: k7/8/1K6/8/8/8/8/7R }", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseError(c.text), c.message) << "text: " << c.text;
}

TEST_F(ProblemFileTest, LoadErrorsNameTheFileAndLeaveTheCollectionAsItWas) {
    const fs::path path = m_dir / "broken.cp";
    WriteBytes(path, "UTF-8\n5 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n6 #2 { W: Ke1 B Ke8 }\n");
    TProblemMap problems;
    ParseProblemFileText("5 #2 { D: kept\n FEN: k7/8/1K6/8/8/8/8/7R }", problems);
    try {
        LoadProblemFile(path, problems, false);
        FAIL() << "no error";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "Colon expected after black figures identifier.\nProblem 6, line 3\nwhen loading file " +
                               path.string());
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.at(5)->m_description, L"kept");
}

// The message of the reader comes first, then the place where it stopped.
TEST_F(ProblemFileTest, LoadErrorsNameTheProblemAndLine) {
    const fs::path path = m_dir / "broken.cp";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"UTF-8\n\n1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n\n2 #2\n{ W: Ke1\n  B: Ke8x }\n",
         "Black figure specification is invalid: Ke8x\nProblem 2, line 7"},
        {"UTF-8\n1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n2 #2 { W: Ke1 B: Ke8", "Unexpected end of file.\nProblem 2, line 3"},
        {"UTF-8\n1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n\n{ }", "Alphanumeric identifier expected. Found: {\nLine 4"},
        {"UTF-8\n//!default  #2 AllSolutions\n", "Incorrect 'default' clause.\nLine 2"},
        {"UTF-8\n7 #2 THREADS 300 {", "THREADS needs a thread count from 0 to 254: 300\nProblem 7, line 2"},
        {"UTF-8\n1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n\n2 #2\n{\n  FEN: k7/8/1K6/8/8/8/8/7R w - - 0 1\n}\n",
         "Closing bracket expected.\nProblem 2, line 6"},
        {"1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n\xFF\xFE", "Alphanumeric identifier expected. Found: \xCB\x99\nLine 2"},
        // A refused position names its rule and the line of its placement.
        {"UTF-8\n1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n\n2 #2\n{\n  FEN: 8/8/1K6/8/8/8/8/7R\n}\n",
         "Improper FEN code\nNo black king.\nProblem 2, line 6"},
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.text);
        TProblemMap problems;
        try {
            LoadProblemFile(path, problems, false);
            ADD_FAILURE() << "no error: " << c.text;
        } catch (const std::string& message) {
            EXPECT_EQ(message, c.message + "\nwhen loading file " + path.string());
        }
        EXPECT_TRUE(problems.empty());
    }
    // The texts of the other languages.
    const struct {
        int language;
        std::string text, message;
    } languages[] = {
        {0, "UTF-8\n7 #2 THREADS 300 {", "THREADS wymaga liczby wątków od 0 do 254: 300\nZadanie 7, wiersz 2"},
        {2, "UTF-8\n7 #2 THREADS 300 {", "THREADS потребує кількості потоків від 0 до 254: 300\nЗадача 7, рядок 2"},
        {0, std::string("\xFF\xFE" "7\0", 4),
         "Plik jest zapisany w kodowaniu UTF-16; plik zadań to tekst UTF-8 (lub Windows-1250). Zapisz go jako UTF-8."},
        {2, std::string("\xFF\xFE" "7\0", 4),
         "Файл збережено в кодуванні UTF-16; файл задач — це текст UTF-8 (або Windows-1250). Збережіть його як UTF-8."},
        {0, std::string("7 #2\0", 5), "Plik zawiera dane binarne (bajt zerowy w wierszu 1), a nie tekst pliku zadań."},
        {2, std::string("7 #2\0", 5), "Файл містить двійкові дані (нульовий байт у рядку 1), а не текст файлу задач."},
        {0, "\xEF\xBB\xBF" "7 #2 {", "Alphanumeric identifier expected. Found: \xC4\x8F\nWiersz 1"},
        {2, "\xEF\xBB\xBF" "7 #2 {", "Alphanumeric identifier expected. Found: \xC4\x8F\nРядок 1"},
    };
    for (const auto& [language, text, message] : languages) {
        WriteBytes(path, text);
        LanguageId = language;
        TProblemMap problems;
        try {
            LoadProblemFile(path, problems, false);
            ADD_FAILURE() << "no error";
        } catch (const std::string& text) {
            EXPECT_EQ(text, message + "\nwhen loading file " + path.string());
        }
    }
    LanguageId = 1;
}

TEST_F(ProblemFileTest, FolderGivenAsTheFileCannotBeOpened) {
    for (bool create : {false, true}) {
        TProblemMap problems;
        try {
            LoadProblemFile(m_dir, problems, create);
            ADD_FAILURE() << "no error";
        } catch (const std::string& message) {
            EXPECT_EQ(message, "Error opening file: " + m_dir.string());
        }
    }
}

// A save killed part-way leaves its temporary beside the file: opening the
// file removes it, but not the temporary of a save another process is
// still writing (locked), nor a user's files of any other name.
TEST_F(ProblemFileTest, OpeningAFileRemovesWhatKilledSavesLeft) {
    const fs::path file = m_dir / "mine.cp";
    WriteBytes(file, "UTF-8\n1 #2 { W: Ke1, Rh1 B: Ke8 }\n");
    const std::string mark(kSaveTemporaryMark);
    const fs::path killed = m_dir / ("mine.cp" + mark + "Ab3xYz");
    const fs::path running = m_dir / ("mine.cp" + mark + "Run123");
    const fs::path users[] = {m_dir / ("mine.cpx" + mark + "Ab3xYz"), m_dir / "mine.cp.new-backup",
                              m_dir / "mine.cp.new-draft1", m_dir / "mine.cp.new-AAAAAA", m_dir / "mine.cp.new-Ab3xYz"};
    for (const fs::path& p : {killed, running}) WriteBytes(p, "part of a save");
    for (const fs::path& p : users) WriteBytes(p, "the user's");
    const int lockFd = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    TProblemMap problems;
    LoadProblemFile(file, problems, false);
    ::close(lockFd);
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running));
    for (const fs::path& p : users) EXPECT_EQ(ReadBytes(p), "the user's") << p;
}

// A save to a symbolic link writes the file it points to and keeps the
// link; the backup holds the old text, beside the file written and named
// after it (two links in two folders keep one backup, not one each).
// Opening through the link sweeps beside the file it points to.
TEST_F(ProblemFileTest, SaveThroughALinkWritesTheFileItPointsTo) {
    fs::create_directory(m_dir / "real");
    fs::create_directory(m_dir / "work");
    const fs::path file = m_dir / "real" / "p.cp", link = m_dir / "link.cp", other = m_dir / "work" / "coll.cp";
    const std::string old = "UTF-8\n1 #2 { W: Ke1, Rh1 B: Ke8 }\n";
    WriteBytes(file, old);
    fs::create_symlink("real/p.cp", link);
    fs::create_symlink("../real/p.cp", other);
    TProblemMap problems;
    LoadProblemFile(link, problems, false);
    problems.at(1)->m_description = L"saved";
    WriteProblemFile(link, problems);
    EXPECT_TRUE(fs::is_symlink(link));
    TProblemMap again;
    LoadProblemFile(file, again, false);
    EXPECT_EQ(again.at(1)->m_description, L"saved");
    EXPECT_FALSE(fs::is_symlink(m_dir / "real" / "p.cp.BAK"));
    EXPECT_EQ(ReadBytes(m_dir / "real" / "p.cp.BAK"), old);
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "link.cp.BAK")));
    const std::string first = ReadBytes(file);
    problems.at(1)->m_description = L"saved again";
    WriteProblemFile(other, problems);
    EXPECT_TRUE(fs::is_symlink(other));
    EXPECT_EQ(ReadBytes(m_dir / "real" / "p.cp.BAK"), first);
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "work" / "coll.cp.BAK")));
    EXPECT_FALSE(fs::exists(m_dir / "real" / "p.cp.BAK1"));
    const fs::path left = m_dir / "real" / ("p.cp" + std::string(kSaveTemporaryMark) + "Ab3xYz");
    WriteBytes(left, "part of a save");
    LoadProblemFile(link, again, false);
    EXPECT_FALSE(fs::exists(left));
}

// Only a regular file is read: a FIFO fails at once instead of hanging, a
// device is not read at all, each with a message naming it; a file larger
// than the reader takes is refused before it is read.
TEST_F(ProblemFileTest, OnlyARegularFileIsOpened) {
    const fs::path fifo = m_dir / "pipe.cp", zero = m_dir / "zero.cp", null = m_dir / "null.cp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", zero);
    fs::create_symlink("/dev/null", null);
    fs::create_symlink("pipe.cp", m_dir / "to-pipe.cp");
    // The message of opening `path`; should the open block on the FIFO, a
    // writer that comes and goes ends the wait, so the test fails instead
    // of hanging.
    auto messageOfOpening = [&](const fs::path& path, bool create) {
        std::future<std::string> opened = std::async(std::launch::async, [&] {
            TProblemMap problems;
            try {
                LoadProblemFile(path, problems, create);
            } catch (const std::string& message) {
                return message;
            }
            return std::string("no error");
        });
        while (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the open blocked";
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
        return opened.get();
    };
    SetProblemFileLimitForTest(3000);
    for (const fs::path& path : {fifo, m_dir / "to-pipe.cp", zero, null}) {
        for (bool create : {false, true}) {
            SCOPED_TRACE(path.string() + (create ? " create" : ""));
            EXPECT_EQ(messageOfOpening(path, create), "This is not a regular file: " + path.string());
            EXPECT_FALSE(fs::is_regular_file(path));
        }
    }
    // Oversized: refused by its size, with the reader's own message.
    const fs::path large = m_dir / "large.cp";
    WriteBytes(large, "UTF-8\n");
    fs::resize_file(large, 3001);
    TProblemMap problems;
    try {
        LoadProblemFile(large, problems, false);
        ADD_FAILURE() << "no error";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "File too large.\nwhen loading file " + large.string());
    }
    SetProblemFileLimitForTest(0);
    LanguageId = 0;
    EXPECT_EQ(messageOfOpening(fifo, false), "To nie jest zwykły plik: " + fifo.string());
    LanguageId = 1;
}

// A problem read from a file has no position stack until it is solved or
// shown: a file of many small problems must not take ~100 KB per problem.
TEST_F(ProblemFileTest, ReadProblemsHaveNoPositionStackUntilSolved) {
    constexpr int kCount = 500;
    std::string text = "UTF-8\n";
    for (int i = 1; i <= kCount; ++i) text += std::to_string(i) + " #2 { W: Ke1, Rh1 B: Ke8 }\n";
    TProblemMap problems;
    const size_t before = mallinfo2().uordblks;
    ParseProblemFileText(text, problems);
    const size_t perProblem = (mallinfo2().uordblks - before) / kCount;
    ASSERT_EQ(problems.size(), size_t(kCount));
    // sizeof(TChessProblem) and its start position, not a 600-position stack.
    EXPECT_LT(perProblem, sizeof(TChessProblem) + 4 * 1024) << "bytes per problem";
    // The per-solve tables are not part of a read problem.
    EXPECT_LT(sizeof(TChessProblem), 4 * 1024u);
    EXPECT_EQ(problems.at(7)->m_pProofCounts, nullptr);
    std::printf("memory per read problem: %zu bytes\n", perProblem);
    TChessProblem& problem = *problems.at(7);
    EXPECT_EQ(problem.m_pStartPosition->m_pContext, nullptr);
    // Without the stack the start position is its own root, as with it.
    EXPECT_EQ(CastlingRightsOf(*problem.m_pStartPosition), CR_WHITE_KING);
    problem.PrepareForSolving(0);
    ASSERT_NE(problem.m_pStartPosition->m_pContext, nullptr);
    EXPECT_EQ(problem.m_pStartPosition->m_pContext->m_pRootBoard, problem.m_pStartPosition);
    EXPECT_EQ(CastlingRightsOf(*problem.m_pStartPosition), CR_WHITE_KING);
    // A game keeps the stack its moves were played on.
    TProblemMap games;
    ParseProblemFileText("1 { W: Ke1 B: Ke8 MOVES: e2-e4 }", games);
    EXPECT_NE(games.at(1)->m_pStartPosition->m_pContext, nullptr);
}

TEST_F(ProblemFileTest, MissingFile) {
    const fs::path path = m_dir / "missing.cp";
    TProblemMap problems;
    try {
        LoadProblemFile(path, problems, false);
        FAIL() << "no error";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "Error opening file: " + path.string());
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ProblemFileTest, MissingFileIsCreatedWhenAsked) {
    const fs::path path = m_dir / "new.cp";
    TProblemMap problems;
    LoadProblemFile(path, problems, true);
    EXPECT_EQ(ReadBytes(path), "UTF-8\n1 #2\n{\n\tDesc: Click here to change problem description\n"
                               "\tWhite: Ke1\n\tBlack: Ke8\n}\n");
    ASSERT_EQ(problems.size(), 1u);
    const TChessProblem& p = *problems.at(1);
    EXPECT_EQ(p.m_shPlies, 3);
    EXPECT_EQ(p.m_description, L"Click here to change problem description");
    EXPECT_EQ(Placement(*p.m_pStartPosition), "4k3/8/8/8/8/8/8/4K3");
}

TEST_F(ProblemFileTest, Windows1250FileIsDecoded) {
    TProblemMap problems;
    LoadProblemFile(kDataDir / "files_cp1250.cp", problems, false);
    const TChessProblem& p = *problems.at(4);
    EXPECT_EQ(p.m_description, L"Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144");
    EXPECT_TRUE(p.m_tags.count(L"Mat w dw\u00f3ch"));
    // A byte the code page leaves undefined does not stop the reading.
    ParseProblemFileText("5 #2 { D: a\x98z\n FEN: k7/8/1K6/8/8/8/8/7R }", problems);
    EXPECT_EQ(problems.at(5)->m_description, L"a\uFFFDz");
}

// Inputs whose messages seem to name another thing: each is the message of
// the token where the reading stands. A second description line is read as
// the position's keyword; a line after the position as its closing bracket;
// a sign is a token of its own, so the count reads 0 and "1" is an option;
// a bare THREADS takes the next token, "{", as its count; a byte-order mark
// is a character of a Windows-1250 file. With a list of refused problems
// the problem is refused alone under the same message (a mark stops the file).
TEST_F(ProblemFileTest, MessagesOfRepeatedLinesSignsAndMarks) {
    const std::string fen = "\n FEN: k7/8/1K6/8/8/8/8/7R\n";
    const struct {
        std::string problem;
        std::string message;
    } cases[] = {
        {"1 #2 {\n D: a\n D: b" + fen + "}", "White figures identifier expected (W, WH or WHITE)."},
        {"1 #2 {\n Description: a\n Description: b" + fen + "}",
         "White figures identifier expected (W, WH or WHITE)."},
        {"1 #2 {" + fen + fen + "}", "Closing bracket expected."},
        {"1 #2 {\n Description: a" + fen + " Description: b\n}", "Closing bracket expected."},
        {"1 #2 THREADS -1 {" + fen + "}", "Opening bracket expected { or unrecognized option encountered: 1"},
        {"1 #2 THREADS\n{" + fen + "}", "Opening bracket expected { or unrecognized option encountered: FEN"},
        {"1 #2 THREADS\n{\n Description: a" + fen + "}",
         "Opening bracket expected { or unrecognized option encountered: Description"},
    };
    const std::string other = "\n2 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n";
    for (const auto& c : cases) {
        EXPECT_EQ(ParseError(c.problem), c.message) << c.problem;
        TProblemMap problems;
        TSkippedProblems skipped;
        ParseProblemFileText(c.problem + other, problems, nullptr, &skipped);
        EXPECT_EQ(problems.size(), 1u) << c.problem;
        ASSERT_EQ(skipped.size(), 1u) << c.problem;
        EXPECT_EQ(skipped[0].m_sReason, c.message) << c.problem;
    }

    const std::string marked = "\xEF\xBB\xBF" "1 #2 {" + fen + "}" + other;
    const std::string markMessage = "Alphanumeric identifier expected. Found: \xC4\x8F";
    EXPECT_EQ(ParseError(marked), markMessage);
    TProblemMap problems;
    TSkippedProblems skipped;
    try {
        ParseProblemFileText(marked, problems, nullptr, &skipped);
        ADD_FAILURE() << "no error";
    } catch (const std::string& message) {
        EXPECT_EQ(message, markMessage);
    }
    EXPECT_TRUE(problems.empty());
}

TEST_F(ProblemFileTest, ByteOrderMarkIsNotTakenForUtf8) {
    const std::string message = ParseError("\xEF\xBB\xBFUTF-8\n1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }");
    EXPECT_EQ(message, "Alphanumeric identifier expected. Found: \xC4\x8F");
}

// A file without the "UTF-8" line is decoded once: every text it gives is
// UTF-8, so the file saved under "UTF-8" opens again and saves the same.
TEST_F(ProblemFileTest, Windows1250FileSavedAsUtf8Reopens) {
    // The description "été" in the file's encoding.
    auto body = [](const std::string& header) {
        const bool utf8 = header.rfind("UTF-8", 0) == 0;
        return std::string("\n{ D: ") + (utf8 ? "\xC3\xA9t\xC3\xA9" : "\xE9t\xE9") + "\n FEN: k7/8/1K6/8/8/8/8/7R }\n";
    };
    auto heuristic = [](const TChessProblem& p) {
        return p.m_heuristicParams.empty() ? std::string() : p.m_heuristicParams.begin()->second;
    };
    auto required = [](const TChessProblem& p) { return p.m_requires.empty() ? "" : *p.m_requires.begin(); };
    auto allRequires = [](const TChessProblem& p) {
        return p.m_allSolutionsRequires.empty() ? "" : *p.m_allSolutionsRequires.begin();
    };
    const struct {
        const char* name;
        std::string header; // problem header with the option, in the file's bytes
        std::function<std::string(const TChessProblem&)> field;
        std::string expected; // UTF-8
    } cases[] = {
        {"heuristic argument", "1 #2 SH_KEEPKINGONTHEEDGE ( \xE9 )", heuristic, "\xC3\xA9"},
        // Its UTF-8 ends in the byte A0, which alone is a blank.
        {"heuristic argument with S caron", "1 #2 SH_KEEPKINGONTHEEDGE ( a\x8A b )", heuristic, "a\xC5\xA0" "b"},
        {"no-break space in a heuristic argument", "1 #2 SH_KEEPKINGONTHEEDGE ( c6\xA0" "f3 )", heuristic, "c6f3"},
        {"required name", "1 #2 Requires \x86", required, "\xE2\x80\xA0"},
        {"all-solutions required name", "1 #2 AllSolutionsRequires \xB9", allRequires, "\xC4\x85"},
        {"UTF-8 file", "UTF-8\n1 #2 SH_KEEPKINGONTHEEDGE ( a\xC5\xA0 b )", heuristic, "a\xC5\xA0" "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path original = m_dir / "original.cp", saved = m_dir / "saved.cp";
        WriteBytes(original, c.header + body(c.header));
        TProblemMap problems;
        try {
            LoadProblemFile(original, problems, false);
        } catch (const std::string& message) {
            ADD_FAILURE() << message;
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(c.field(*problems.at(1)), c.expected);
        EXPECT_EQ(problems.at(1)->m_description, L"\u00e9t\u00e9");
        WriteProblemFile(saved, problems);
        TProblemMap reopened;
        try {
            LoadProblemFile(saved, reopened, false);
        } catch (const std::string& message) {
            ADD_FAILURE() << message;
            continue;
        }
        EXPECT_EQ(c.field(*reopened.at(1)), c.expected);
        const std::string first = ReadBytes(saved);
        WriteProblemFile(saved, reopened);
        EXPECT_EQ(ReadBytes(saved), first);
    }
}

// The user's collection of 200 MB in Windows-1250, half its bytes Polish
// letters, is saved as 300 MB of UTF-8: more than the reader once took, so
// the program refused its own file. It opens, saves and opens again.
TEST_F(ProblemFileTest, Windows1250FileOf200MBSavesAndReopens) {
    // Shadow memory would make this a test of gigabytes.
    if (kSanitizedBuild) GTEST_SKIP() << "too large for a sanitized build";
    constexpr size_t kDescriptionBytes = 200000000;
    const fs::path original = m_dir / "collection.cp", saved = m_dir / "saved.cp";
    {
        std::ofstream file(original, std::ios::binary);
        file << "1 #2\r\n{\r\n\tDescription: ";
        std::string chunk(1 << 20, 'a');
        for (size_t i = 1; i < chunk.size(); i += 2) chunk[i] = '\xB9'; // a with ogonek
        for (size_t left = kDescriptionBytes; left > 0; left -= std::min(left, chunk.size()))
            file.write(chunk.data(), std::streamsize(std::min(left, chunk.size())));
        file << "\r\n\tFEN: k7/8/1K6/8/8/8/8/7R\r\n}\r\n";
        ASSERT_TRUE(file.good());
    }
    auto describedAsWritten = [](const TProblemMap& problems) {
        if (problems.size() != 1 || !problems.count(1)) return false;
        const std::wstring& d = problems.at(1)->m_description;
        if (d.size() != kDescriptionBytes) return false;
        for (size_t i = 0; i < d.size(); ++i)
            if (d[i] != (i % 2 ? L'\u0105' : L'a')) return false;
        return true;
    };
    try {
        {
            TProblemMap problems;
            LoadProblemFile(original, problems, false);
            ASSERT_TRUE(describedAsWritten(problems));
            WriteProblemFile(saved, problems);
        }
        // The writer's layout around the description, two bytes for each Polish letter.
        const size_t layout = std::string("UTF-8\n\n\n1 #2\n{\n\tDescription: \n\tFEN: k7/8/1K6/8/8/8/8/7R\n}\n").size();
        EXPECT_EQ(fs::file_size(saved), layout + kDescriptionBytes / 2 * 3);
        EXPECT_GT(fs::file_size(saved), uintmax_t(256) << 20) << "the file the reader once refused";
        TProblemMap reopened;
        LoadProblemFile(saved, reopened, false);
        EXPECT_TRUE(describedAsWritten(reopened));
        EXPECT_EQ(Placement(*reopened.at(1)->m_pStartPosition), "k7/8/1K6/8/8/8/8/7R");
    } catch (const std::string& message) {
        ADD_FAILURE() << message;
    }
}

// The reader takes what the writer writes. With the limit lowered for the
// test: a UTF-8 file up to the limit, a Windows-1250 file up to a third of it,
// which even of three-byte characters alone saves within the limit.
TEST_F(ProblemFileTest, ReaderTakesEveryFileTheWriterWrites) {
    constexpr uintmax_t kLimit = 3000;
    SetProblemFileLimitForTest(kLimit);
    const std::string head = "1 #2\n{\n\tDescription: ", tail = "\n\tFEN: k7/8/1K6/8/8/8/8/7R\n}\n";
    auto file = [&](const std::string& first, char letter, size_t bytes) {
        return first + head + std::string(bytes - first.size() - head.size() - tail.size(), letter) + tail;
    };
    // The UTF-8 file at the limit is read; its save would be two bytes longer
    // ("UTF-8" and an empty line) and is refused.
    const struct {
        const char* name;
        std::string text;
        bool read;
    } cases[] = {
        {"UTF-8 at the limit", file("UTF-8\n", 'a', kLimit), true},
        {"UTF-8 above it", file("UTF-8\n", 'a', kLimit + 1), false},
        {"Windows-1250 at a third", file("", '\x84', kLimit / 3), true}, // low double quotes, three bytes each
        {"Windows-1250 above it", file("", 'a', kLimit / 3 + 1), false},
        {"Windows-1250 in UTF-8 under the limit", file("UTF-8\n", 'a', kLimit / 3 + 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_dir / "limit.cp", saved = m_dir / "saved.cp";
        WriteBytes(path, c.text);
        TProblemMap problems;
        try {
            LoadProblemFile(path, problems, false);
            EXPECT_TRUE(c.read);
        } catch (const std::string& message) {
            EXPECT_FALSE(c.read) << message;
            EXPECT_EQ(message, "File too large.\nwhen loading file " + path.string());
            continue;
        }
        if (c.text.size() == kLimit) {
            EXPECT_THROW(WriteProblemFile(saved, problems), TProblemFileTooLarge);
            continue;
        }
        try {
            WriteProblemFile(saved, problems);
            TProblemMap again;
            LoadProblemFile(saved, again, false);
            EXPECT_EQ(again.at(1)->m_description, problems.at(1)->m_description);
        } catch (const std::string& message) {
            ADD_FAILURE() << message;
        }
    }
    EXPECT_EQ(ParseError(file("", 'a', kLimit / 3 + 1)), "File too large.");
    SetProblemFileLimitForTest(0);
    EXPECT_EQ(ProblemFileLimit(), kMaxProblemFileBytes);
}

// A save that the reader would refuse says so in the user's language and
// writes nothing: the old file, its backup and the folder stay as they were,
// in both files of the comment mode too. A save at the limit is written.
TEST_F(ProblemFileTest, OversizedSaveSaysSoAndWritesNothing) {
    THeadlessWindowHost host;
    g_pWindowHost.store(&host);
    TProblemMap problems;
    ParseProblemFileText("1 #2 { D: " + std::string(500, 'x') + "\n FEN: k7/8/1K6/8/8/8/8/7R }", problems);
    const uintmax_t size = ProblemFileText(problems).size();
    const struct {
        int language;
        bool commentFiles;
        const wchar_t* caption;
        const wchar_t* opening;
    } cases[] = {
        {1, false, L"Error", L"The file was not saved: it would be larger than 540 B"},
        {0, false, L"Błąd", L"Pliku nie zapisano: byłby większy niż 540 B"},
        {2, true, L"Помилка", L"Файл не збережено: він був би більшим за 540 B"},
    };
    ASSERT_GT(size, 540u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageId = c.language;
        CommentCompatibilityMode = c.commentFiles;
        const fs::path path = m_dir / "a.cp";
        WriteBytes(path, "old");
        WriteBytes(m_dir / "a.cpx", "old x");
        WriteBytes(m_dir / "a.cp.BAK", "older");
        SetProblemFileLimitForTest(540);
        const size_t boxes = host.Events().size();
        EXPECT_THROW(WriteProblemFile(path, problems), TProblemFileTooLarge);
        SetProblemFileLimitForTest(0);
        ASSERT_EQ(host.Events().size(), boxes + 1);
        const auto box = host.Events().back();
        EXPECT_EQ(box.m_kind, L"warning");
        EXPECT_EQ(box.m_caption, c.caption);
        EXPECT_EQ(box.m_text.rfind(c.opening, 0), 0u) << WideToUtf8(box.m_text);
        EXPECT_NE(box.m_text.find(Utf8ToWide((c.commentFiles ? m_dir / "a.cpx" : path).string())), std::wstring::npos);
        EXPECT_EQ(ReadBytes(path), "old");
        EXPECT_EQ(ReadBytes(m_dir / "a.cpx"), "old x");
        EXPECT_EQ(ReadBytes(m_dir / "a.cp.BAK"), "older");
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) ++files;
        EXPECT_EQ(files, 3u) << "a temporary file was left behind";
    }
    LanguageId = 1;
    CommentCompatibilityMode = 0;
    SetProblemFileLimitForTest(size);
    WriteProblemFile(m_dir / "a.cp", problems);
    SetProblemFileLimitForTest(0);
    EXPECT_EQ(ReadBytes(m_dir / "a.cp"), ProblemFileText(problems));
    g_pWindowHost.store(nullptr);
}

TEST_F(ProblemFileTest, TruncatedAndBinaryFilesGiveMessages) {
    const std::string whole = ReadBytes(kDataDir / "files_acceptance.cp");
    // Every cut of the file either reads or gives a message; none crashes.
    for (size_t cut = 0; cut < whole.size(); cut += 7) EXPECT_NO_THROW((void)ParseError(whole.substr(0, cut)));
    EXPECT_EQ(ParseError(whole.substr(0, whole.find("Kb6-c7"))), "Unexpected end of file.");
    std::string binary;
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245 + 12345;
        binary += char(seed >> 16);
    }
    EXPECT_NE(ParseError(binary), "");
    EXPECT_NE(ParseError("1 #2 { D: x\n FEN: " + std::string(1 << 20, '8') + " }"), "");
    // A long token is cut for its message between two characters.
    std::string line = "//!default #2 ";
    for (int i = 0; i < 150; ++i) line += "\xC5\xBC";
    const std::string message = ParseError("UTF-8\n" + line + "\n1 #2 {");
    ASSERT_EQ(message.rfind("Unrecognizable option: ", 0), 0u) << message;
    EXPECT_EQ(WideToUtf8(Utf8ToWide(message)), message);
}

// ---- Every option survives read, write and read ----

TEST_F(ProblemFileTest, EveryOptionSurvivesWritingAndReading) {
    const std::string text =
        "7 #3 NoMirror MirrorOnly AllSolutions StopOnDual StopOn3Sol StopOn4Sol UseMainVariantAsSortIndications "
        "GUICHECK 4 GUICHECKBESTDEFENCE THREADS 8^3 SAFEMODE RequiresSyzygy AllSolutionsRequiresSyzygy "
        "HybridBruteForce BruteForce Requires A Requires B NoGlobReg GlobRegMB 2048 SchedulerLevels 0 "
        "LichessLevels 5 AllSolutionsRequires C StopRelaxHeuristicsOnFirstSolution SH_KEYSQUARE(e4) "
        "SH_KEYSQUARE(,f5) SH_SEASNAKE OFF SH_3MOVESTOMATE()\n"
        "{ W: Ke1, Qd1 B: Ke8 SWM: Qd1-d7, 0-0 }\n"
        "8 #2 UsePredefinedSettings { W: Ke1 B: Ke8 EXPECTEDSORTWHITEMOVESONLY: e1-e2 }\n";
    TProblemMap first;
    ParseProblemFileText(text, first);
    const std::string written = ProblemFileText(first);
    TProblemMap second;
    ParseProblemFileText(written, second);
    EXPECT_EQ(ProblemFileText(second), written);
    for (int number : {7, 8}) {
        const TChessProblem& a = *first.at(number);
        const TChessProblem& b = *second.at(number);
        EXPECT_EQ(a.m_nOptionFlags, b.m_nOptionFlags);
        EXPECT_EQ(a.m_bStopOn4Sol, b.m_bStopOn4Sol);
        EXPECT_EQ(a.m_bUsePredefinedSettings, b.m_bUsePredefinedSettings);
        EXPECT_EQ(a.m_bUseMainVariantAsSortIndications, b.m_bUseMainVariantAsSortIndications);
        EXPECT_EQ(a.m_shGuiCheckDepth, b.m_shGuiCheckDepth);
        EXPECT_EQ(a.m_nThreads, b.m_nThreads);
        EXPECT_EQ(a.m_nThreadLevels, b.m_nThreadLevels);
        EXPECT_EQ(a.m_nGlobRegMB, b.m_nGlobRegMB);
        EXPECT_EQ(a.m_shSchedulerLevels, b.m_shSchedulerLevels);
        EXPECT_EQ(a.m_shLichessLevels, b.m_shLichessLevels);
        EXPECT_EQ(a.m_bStopRelaxHeuristicsOnFirstSolution, b.m_bStopRelaxHeuristicsOnFirstSolution);
        EXPECT_EQ(a.m_requires, b.m_requires);
        EXPECT_EQ(a.m_allSolutionsRequires, b.m_allSolutionsRequires);
        EXPECT_EQ(a.m_heuristicParams, b.m_heuristicParams);
        ASSERT_EQ(a.m_expectedSortWhiteMoves.m_moves.size(), b.m_expectedSortWhiteMoves.m_moves.size());
        for (size_t i = 0; i < a.m_expectedSortWhiteMoves.m_moves.size(); ++i)
            EXPECT_TRUE(IsSameMove(a.m_expectedSortWhiteMoves.m_moves[i], b.m_expectedSortWhiteMoves.m_moves[i]));
    }
    const TChessProblem& p = *second.at(7);
    EXPECT_TRUE(p.m_bStopOn4Sol);
    EXPECT_FALSE(p.m_bUsePredefinedSettings); // one option does not switch on the other
    EXPECT_FALSE(second.at(8)->m_bStopOn4Sol);
    EXPECT_EQ(p.m_nThreadLevels, 3);
    EXPECT_EQ(p.m_shSchedulerLevels, 0);
    EXPECT_EQ(p.m_heuristicParams.at(0x40000), "e4,f5");
    EXPECT_EQ(p.m_heuristicParams.at(0x200000), "");
    EXPECT_EQ(p.m_expectedSortWhiteMoves.m_moves.size(), 2u);
}

// ---- Writer ----

TEST_F(ProblemFileTest, WriterLayoutDetails) {
    EXPECT_EQ(ProblemFileText(TProblemMap()), "UTF-8\n\n");
    TProblemMap problems;
    ParseProblemFileText("1 #3 { W: Ke1 B: Ke8 Solution: }\n"
                         "2 #2 { W: Ke1 B: Ke8 }\n"
                         "3 { W: Ke1 B: Ke8 MOVES: }",
                         problems);
    problems.at(2)->m_answerMoves.m_moves.push_back(TChessMove{4, 12, 0, 0}); // no answer flag: not written
    const std::string text = ProblemFileText(problems);
    EXPECT_NE(text.find("\n1 #3\n{\n\tFEN: 4k3/8/8/8/8/8/8/4K3\n\tAnswer: \n}\n"), std::string::npos);
    EXPECT_NE(text.find("\n2 #2\n{\n\tFEN: 4k3/8/8/8/8/8/8/4K3\n}\n"), std::string::npos);
    EXPECT_EQ(text.find("Moves:"), std::string::npos);
}

// What the FEN reader refuses the set-up refuses too: an edited position
// saved anyway is written as piece lists, which read back refused with
// their rule and their text kept, so a second save writes the same file.
TEST_F(ProblemFileTest, PositionTheFenReaderRefusesIsWrittenAsPieceLists) {
    TProblemMap problems;
    ParseProblemFileText("1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n2 #2 { FEN: 4k3/8/4K3/8/8/8/8/6N1 }", problems);
    problems.at(1)->m_pStartPosition->m_aSquares[0] = WP; // a pawn on a1
    problems.at(2)->m_pStartPosition->m_aSquares[44] = 0; // the white king from e6 to d7, beside Ke8
    problems.at(2)->m_pStartPosition->m_aSquares[51] = WK;
    const std::string text = ProblemFileText(problems);
    EXPECT_NE(text.find("{\n\tWhite: a1, Rh1, Kb6\n\tBlack: Ka8\n}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("{\n\tWhite: Ng1, Kd7\n\tBlack: Ke8\n}\n"), std::string::npos) << text;
    const fs::path path = m_dir / "lists.cp";
    WriteBytes(path, text);
    TProblemMap again;
    TSkippedProblems skipped;
    LoadProblemFile(path, again, false, nullptr, &skipped);
    EXPECT_TRUE(again.empty());
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].m_sReason, "Improper FEN code\nA pawn on the first or eighth rank: a1.");
    WriteProblemFile(path, again, &skipped);
    EXPECT_EQ(ReadBytes(path), text);
}

// Piece lists no search can start from (the set-up refuses them) are
// refused as the FEN form is:
// left out with number, line and rule, their text kept for the save, which
// reads back the same; without a list of skipped problems the reading stops.
TEST_F(ProblemFileTest, PieceListsWithoutTheirKingsAreRefusedAsTheFenFormIs) {
    struct TCase {
        const char* lists;
        const char* rule;
    };
    const TCase cases[] = {
        {"W: Ke1, Sg1 B:", "No black king."},
        {"W: Ra1 B: Ke8", "No white king."},
        {"W: Ke1, Kh1 B: Ke8", "More than one white king."},
        {"W: Ke1 B: Ke8, Ka8", "More than one black king."},
        {"W: Ke1, Ra8 B: Ke8, Ra1", "Both kings are in check."},
        {"W: Kd5, Qd6 B: Ke6", "Both kings are in check."}, // the kings side by side
        {"W: Ke1, a1, Sg1 B: Ke8", "A pawn on the first or eighth rank: a1."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lists);
        const fs::path path = m_dir / "lists.cp";
        const std::string body = std::string("2 #2\n{\n\tD: lists\n\t") + c.lists + "\n}";
        WriteBytes(path, "UTF-8\n\n1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n\n" + body + "\n");
        TProblemMap problems;
        TSkippedProblems skipped;
        LoadProblemFile(path, problems, false, nullptr, &skipped);
        EXPECT_EQ(problems.size(), 1u);
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].m_nNumber, 2);
        EXPECT_EQ(skipped[0].m_nLine, 8u);
        EXPECT_EQ(skipped[0].m_sReason, std::string("Improper FEN code\n") + c.rule);
        EXPECT_EQ(skipped[0].m_sText, body);

        WriteProblemFile(path, problems, &skipped);
        const std::string saved = ReadBytes(path);
        TProblemMap again;
        TSkippedProblems skippedAgain;
        LoadProblemFile(path, again, false, nullptr, &skippedAgain);
        EXPECT_EQ(again.size(), 1u);
        ASSERT_EQ(skippedAgain.size(), 1u);
        EXPECT_EQ(skippedAgain[0].m_sText, body);
        WriteProblemFile(path, again, &skippedAgain);
        EXPECT_EQ(ReadBytes(path), saved);

        TProblemMap stopped;
        try {
            LoadProblemFile(path, stopped, false);
            ADD_FAILURE() << "no error";
        } catch (const std::string& message) {
            EXPECT_EQ(message.rfind(std::string("Improper FEN code\n") + c.rule, 0), 0u) << message;
        }
    }
}

TEST_F(ProblemFileTest, RewrittenFileIsBackedUpFirst) {
    const fs::path path = m_dir / "a.cp";
    WriteBytes(path, "old");
    WriteProblemFile(path, TProblemMap());
    EXPECT_EQ(ReadBytes(path), "UTF-8\n\n");
    EXPECT_EQ(ReadBytes(m_dir / "a.cp.BAK"), "old");
}

// A save cut short (here by a file-size limit, as a full disk or a kill
// would) leaves the file and its backup as they were.
TEST_F(ProblemFileTest, SaveCutShortLeavesTheOldFileAndBackupWhole) {
    const fs::path path = m_dir / "a.cp";
    const std::string old = "UTF-8\n\n1 #2\n{\n\tFEN: k7/8/1K6/8/8/8/8/7R\n}\n";
    WriteBytes(path, old);
    WriteBytes(m_dir / "a.cp.BAK", "older");
    std::string big = "UTF-8\n";
    for (int i = 1; i <= 300; ++i) big += std::to_string(i) + " #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n";
    TProblemMap problems;
    ParseProblemFileText(big, problems);

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        WriteProblemFile(path, problems);
    } catch (const std::string&) {
        threw = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(ReadBytes(m_dir / "a.cp.BAK"), "older");

    // The same save with room writes the file and keeps the old one as backup.
    WriteProblemFile(path, problems);
    TProblemMap read;
    ParseProblemFileText(ReadBytes(path), read);
    EXPECT_EQ(read.size(), 300u);
    EXPECT_EQ(ReadBytes(m_dir / "a.cp.BAK"), old);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) ++files;
    EXPECT_EQ(files, 2u) << "a temporary file was left behind";
}

TEST_F(ProblemFileTest, CommentCompatibilityModeWritesAndReadsTwoFiles) {
    TProblemMap problems;
    ParseProblemFileText("1 #2\n//!VARIANTS\n//!{V} e2-e4[good] e7-e5\n//!ENDVARIANTS\n{ W: Ke1 B: Ke8 }", problems);
    CommentCompatibilityMode = 1;
    WriteProblemFile(m_dir / "a.cp", problems);
    EXPECT_NE(ReadBytes(m_dir / "a.cpx").find("//!{V} e2-e4[good] e7-e5\n"), std::string::npos);
    EXPECT_NE(ReadBytes(m_dir / "a.cp").find("//!{V} e2-e4 e7-e5\n"), std::string::npos);
    TProblemMap again;
    LoadProblemFile(m_dir / "a.cp", again, false);
    EXPECT_EQ(again.at(1)->m_variants.at(L"V").m_moves[0].m_sComment, L"good");
}

// A new file's description line says where to click, in the window's
// language, and reads back as the problem's description.
TEST_F(ProblemFileTest, CreateNewProblemFileInEachLanguage) {
    const fs::path path = m_dir / "n.cp";
    const struct {
        const char* m_sLine;
        const wchar_t* m_sDescription;
    } hints[] = {
        {"\tDesc: Kliknij, aby zmieni\u0107 opis problemu\n", L"Kliknij, aby zmieni\u0107 opis problemu"},
        {"\tDesc: Click here to change problem description\n", L"Click here to change problem description"},
        {"\tDesc: \u041d\u0430\u0442\u0438\u0441\u043d\u0456\u0442\u044c \u0442\u0443\u0442, \u0449\u043e\u0431 "
         "\u0437\u043c\u0456\u043d\u0438\u0442\u0438 \u043e\u043f\u0438\u0441 \u043f\u0440\u043e\u0431\u043b\u0435\u043c\u0438\n",
         L"\u041d\u0430\u0442\u0438\u0441\u043d\u0456\u0442\u044c \u0442\u0443\u0442, \u0449\u043e\u0431 "
         L"\u0437\u043c\u0456\u043d\u0438\u0442\u0438 \u043e\u043f\u0438\u0441 \u043f\u0440\u043e\u0431\u043b\u0435\u043c\u0438"},
    };
    for (const int language : {0, 1, 2}) {
        LanguageId = language;
        EXPECT_TRUE(CreateNewProblemFile(path, 2));
        EXPECT_EQ(ReadBytes(path), std::string("UTF-8\n1 #2\n{\n") + hints[language].m_sLine +
                                       "\tWhite: Ke1\n\tBlack: Ke8\n}\n")
            << language;
        TProblemMap problems;
        LoadProblemFile(path, problems, false);
        EXPECT_EQ(problems.at(1)->m_description, hints[language].m_sDescription) << language;
    }
    EXPECT_FALSE(CreateNewProblemFile(path, 0));
}

// Ask mode 1 asks before it replaces an existing file; No keeps the file.
TEST_F(ProblemFileTest, CreateNewProblemFileAsksBeforeReplacing) {
    THeadlessWindowHost host;
    g_pWindowHost.store(&host);
    const fs::path path = m_dir / "n.cp";
    const std::wstring where = Utf8ToWide(path.string());
    const struct {
        int language;
        bool answer;
        std::wstring text, caption;
    } cases[] = {
        {1, false, L"File " + where + L" already exists.\nDo you want to replace it with a new file?", L"Question"},
        {0, true, L"Plik " + where + L" już istnieje.\nCzy chcesz go zastąpić nowym plikiem?", L"Pytanie"},
        {2, false, L"Файл " + where + L" вже існує.\nЗамінити його на новий файл?", L"Питання"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageId = c.language;
        host.SetAnswer(c.answer);
        WriteBytes(path, "old");
        const size_t asked = host.Events().size();
        EXPECT_EQ(CreateNewProblemFile(path, 1), c.answer);
        ASSERT_EQ(host.Events().size(), asked + 1);
        EXPECT_EQ(host.Events().back().m_kind, L"question");
        EXPECT_EQ(host.Events().back().m_text, c.text);
        EXPECT_EQ(host.Events().back().m_caption, c.caption);
        EXPECT_EQ(ReadBytes(path), c.answer ? NewProblemFileText() : "old");
    }
    // A missing file is written without a question.
    fs::remove(path);
    const size_t asked = host.Events().size();
    EXPECT_TRUE(CreateNewProblemFile(path, 1));
    EXPECT_EQ(host.Events().size(), asked);
    LanguageId = 1;
    g_pWindowHost.store(nullptr);
}

// ---- Clipboard form ----

// The problem's start squares with other plies left.
TChessboard PositionWithPlies(const TChessProblem& problem, uint16_t pliesLeft) {
    TChessboard board = *problem.m_pStartPosition;
    board.m_shPliesLeft = pliesLeft;
    return board;
}

TEST_F(ProblemFileTest, ProblemToTextCarriesTheMovesPlayed) {
    TProblemMap problems;
    ParseProblemFileText("1 #3 { D: Study\n FEN: k7/8/1K6/8/8/8/8/7R }", problems);
    TChessProblem& p = *problems.at(1);
    EXPECT_EQ(ProblemToText(*p.m_pStartPosition, true, 0, true),
              L"#3\n{  Description: Study\n  FEN: k7/8/1K6/8/8/8/8/7R\n}");
    EXPECT_EQ(ProblemToText(PositionWithPlies(p, 3), true, 0, true),
              L"#2\n{  Description: After 1 move(s): Study\n  FEN: k7/8/1K6/8/8/8/8/7R\n}");
    EXPECT_EQ(ProblemToText(PositionWithPlies(p, 4), true, 0, true),
              L"#3\n{  Description: After 1* move(s): Study\n  FEN: k7/8/1K6/8/8/8/8/7R\n}");
    p.m_description = L"After 2 move(s): Study";
    EXPECT_EQ(ProblemToText(PositionWithPlies(p, 3), true, 0, true),
              L"#2\n{  Description: After 3 move(s): Study\n  FEN: k7/8/1K6/8/8/8/8/7R\n}");
    p.m_description = L"Old After 2* moves: Study";
    EXPECT_EQ(ProblemToText(PositionWithPlies(p, 3), true, 0, true),
              L"#2\n{  Description: After 3* move(s): Study\n  FEN: k7/8/1K6/8/8/8/8/7R\n}");
}

TEST_F(ProblemFileTest, PastedTextOfTheWriterReadsBack) {
    TProblemMap problems;
    ParseProblemFileText("1 #2\n//#TAGS\n//#Miniature\n//!VARIANTS\n//!{Main variant} Rh1-h8[key] Ka8-a7\n"
                         "//!ENDVARIANTS\n//@SortIndications: Rh8\n{ D: " + std::string(600, 'd') +
                             "\n FEN: k7/8/1K6/8/8/8/8/7R }",
                         problems);
    const std::wstring text = ProblemToText(*problems.at(1)->m_pStartPosition, true, 1, true);

    TChessProblem target;
    TChessboard& position = *target.m_pStartPosition;
    const std::wstring description = ReadProblemFromText(position, WideToUtf8(text));
    EXPECT_EQ(description, std::wstring(512, L'd'));
    EXPECT_EQ(Placement(position), "k7/8/1K6/8/8/8/8/7R");
    EXPECT_EQ(position.m_shPliesAtRoot, 3);
    EXPECT_EQ(target.m_shPlies, 3);
    EXPECT_TRUE(target.m_tags.count(L"Miniature"));
    EXPECT_EQ(target.m_variants.at(L"Main variant").m_moves[0].m_sComment, L"key");
    EXPECT_EQ(target.m_sortIndications.m_mapByMove.size(), 1u);
}

TEST_F(ProblemFileTest, PastedTextForms) {
    TChessProblem target;
    TChessboard& position = *target.m_pStartPosition;
    EXPECT_EQ(ReadProblemFromText(position, "#2\n{ FEN: 8/8/8/8/8/1Q6/8/k1K5 }"), L"");
    EXPECT_EQ(position.m_shPliesLeft, 3);
    EXPECT_EQ(ReadProblemFromText(position, "#3 { White: Ke1 Black: Ke8 }"), L"");
    EXPECT_EQ(Placement(position), "4k3/8/8/8/8/8/8/4K3");
    EXPECT_EQ(target.m_shPlies, 5);

    // A position without a problem reads tag lines as comments.
    TChessboard loose = position;
    loose.m_pProblem = nullptr;
    EXPECT_EQ(ReadProblemFromText(loose, "#2\n//#TAGS\n//#x\n{ FEN: 8/8/8/8/8/1Q6/8/k1K5 }"), L"");
}

TEST_F(ProblemFileTest, FailedPasteLeavesEverythingAsItWas) {
    TChessProblem target;
    TChessboard& position = *target.m_pStartPosition;
    ReadProblemFromText(position, "#2\n//#TAGS\n//#kept\n{ FEN: 8/8/8/8/8/1Q6/8/k1K5 }");
    const TChessboard before = position;
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"1 #2 { FEN: 8/8/8/8/8/1Q6/8/k1K5 }", "Invalid chessboard definition"},
        {"#2 { FEN: 8/8/8/8/8/1Q6/8/k1K5 w }", "Closing bracket expected."},
        {"#2 { FEN: 8/8/8/8/8/1Q6/8/k1K9 }", "Improper FEN code"},
        {"#2 { FEN: 8/8/8/8/8/1Q6/8/k7 }", "Improper FEN code\nNo white king."},
        {"#2 { D: no line end", "Invalid data"},
        {"#2 { W: Ke1 B: }", "Alphanumeric identifier expected. Found: }"},
        {"#4\n//#TAGS\n//#other\n{ W: Ke1, Ke2 B: Ke8 }", "Illegal number of kings."},
    };
    for (const auto& c : cases) {
        std::string message;
        try {
            ReadProblemFromText(position, c.text);
        } catch (const std::string& m) {
            message = m;
        } catch (const ChessException& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.text;
        EXPECT_EQ(std::memcmp(position.m_aSquares, before.m_aSquares, 64), 0) << c.text;
        EXPECT_EQ(position.m_shPliesLeft, before.m_shPliesLeft) << c.text;
        EXPECT_EQ(position.m_shPliesAtRoot, before.m_shPliesAtRoot) << c.text;
        EXPECT_EQ(position.WhiteKingSquare(), before.WhiteKingSquare()) << c.text;
        EXPECT_EQ(std::memcmp(position.m_aPieceCounts, before.m_aPieceCounts, 10), 0) << c.text;
        EXPECT_EQ(target.m_tags, TTagSet{L"kept"}) << c.text;
    }
}

} // namespace

namespace {

// A file of two good problems around two whose positions are refused.
const std::string kFileWithRefusedPositions =
    "UTF-8\n\n1 #2\n{\n\tFEN: k7/8/1K6/8/8/8/8/7R\n}\n"
    "\n2 #3 NoMirror\n//#TAGS\n//#kept\n{\n\tD: no king\n\tFEN: 8/8/1K6/8/8/8/8/7R\n\tAnswer: h1-h8\n}\n"
    "\n3 #2 { FEN: k7/8/1K6/8/8/8/8/P6R }\n"
    "\n4 #2\n{\n\tFEN: k7/8/1K6/8/8/8/8/6R1\n}\n";

} // namespace

// Each refused FEN position names the rule it breaks after the reader's own
// text; a placement that cannot be read keeps the text alone.
TEST_F(ProblemFileTest, RefusedFenPositionNamesItsRule) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"1 #2 { FEN: 8/8/1K6/8/8/8/8/7R }", "Improper FEN code\nNo black king."},
        {"1 #2 { FEN: k7/8/8/8/8/8/8/7R }", "Improper FEN code\nNo white king."},
        {"1 #2 { FEN: k6k/8/1K6/8/8/8/8/7R }", "Improper FEN code\nMore than one black king."},
        {"1 #2 { FEN: k7/8/1K6/8/8/8/8/P6R }", "Improper FEN code\nA pawn on the first or eighth rank: a1."},
        {"1 #2 { FEN: 8/8/8/8/8/8/4k3/4K3 }", "Improper FEN code\nBoth kings are in check."},
        {"1 #2 { FEN: k7/8/1K6/8/8/8/8/7X }", "Improper FEN code"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseError(c.text), c.message) << c.text;
    LanguageId = 0;
    EXPECT_EQ(ParseError(cases[0].text), "Improper FEN code\nBrak czarnego króla.");
    LanguageId = 2;
    EXPECT_EQ(ParseError(cases[0].text), "Improper FEN code\nНемає чорного короля.");
    LanguageId = 1;
}

// With a list for them, problems whose positions are refused are left out
// and named; the others load, and a save writes the left-out texts back.
TEST_F(ProblemFileTest, RefusedPositionsAreSkippedAndKeptOnSave) {
    const fs::path path = m_dir / "mixed.cp";
    WriteBytes(path, kFileWithRefusedPositions);
    TProblemMap problems;
    TSkippedProblems skipped;
    LoadProblemFile(path, problems, false, nullptr, &skipped);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_TRUE(problems.count(1) && problems.count(4));
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].m_nNumber, 2);
    EXPECT_EQ(skipped[0].m_nLine, 13u);
    EXPECT_EQ(skipped[0].m_sReason, "Improper FEN code\nNo black king.");
    EXPECT_EQ(skipped[0].m_sText,
              "2 #3 NoMirror\n//#TAGS\n//#kept\n{\n\tD: no king\n\tFEN: 8/8/1K6/8/8/8/8/7R\n\tAnswer: h1-h8\n}");
    EXPECT_EQ(skipped[1].m_nNumber, 3);
    EXPECT_EQ(skipped[1].m_sText, "3 #2 { FEN: k7/8/1K6/8/8/8/8/P6R }");
    EXPECT_EQ(SkippedProblemsText(skipped),
              "These problems were not loaded; saving keeps their texts in the file as they are:\n"
              "Problem 2, line 13: Improper FEN code: No black king.\n"
              "Problem 3, line 17: Improper FEN code: A pawn on the first or eighth rank: a1.\n");

    EXPECT_EQ(SkippedProblemsText({}), "");

    // Saved and read again: the same problems load and the same texts stay.
    WriteProblemFile(path, problems, &skipped);
    TProblemMap again;
    TSkippedProblems skippedAgain;
    LoadProblemFile(path, again, false, nullptr, &skippedAgain);
    EXPECT_EQ(again.size(), 2u);
    ASSERT_EQ(skippedAgain.size(), 2u);
    EXPECT_EQ(skippedAgain[0].m_sText, skipped[0].m_sText);
    EXPECT_EQ(skippedAgain[1].m_sText, skipped[1].m_sText);

    // Without a list the first refusal stops the reading as before.
    TProblemMap stopped;
    try {
        LoadProblemFile(path, stopped, false);
        ADD_FAILURE() << "no error";
    } catch (const std::string& message) {
        EXPECT_EQ(message.rfind("Improper FEN code\nNo black king.\nProblem 2, line ", 0), 0u) << message;
    }
}

// A saved file has no default lines: a refused problem takes the options
// only they gave into its own header, as a good problem does, so the saved
// file reads as the same problems; what it names itself stays as it was.
TEST_F(ProblemFileTest, RefusedProblemKeepsTheOptionsOfItsDefaultLines) {
    const fs::path path = m_dir / "defaults.cp";
    WriteBytes(path,
               "UTF-8\n//!default #3 AllSolutions\n//!default #3 allsolutions\n"
               "1 #3 { FEN: k7/8/1K6/8/8/8/8/7R }\n"
               "2 #3 /* no king */ NoMirror { FEN: 8/8/1K6/8/8/8/8/7R }\n"
               "3 s#3\n{ FEN: 8/8/1K6/8/8/8/8/7R }\n"
               "4 #3 AllSolutions { FEN: 8/8/1K6/8/8/8/8/7R }\n"
               "5 #2 { FEN: 8/8/1K6/8/8/8/8/7R }\n"
               "6 { FEN: 8/8/1K6/8/8/8/8/7R }\n");
    const std::string expected =
        "UTF-8\n\n\n1 #3 AllSolutions\n{\n\tFEN: k7/8/1K6/8/8/8/8/7R\n}\n"
        "\n2 #3 AllSolutions /* no king */ NoMirror { FEN: 8/8/1K6/8/8/8/8/7R }\n"
        "\n3 s#3 AllSolutions\n{ FEN: 8/8/1K6/8/8/8/8/7R }\n"
        "\n4 #3 AllSolutions { FEN: 8/8/1K6/8/8/8/8/7R }\n"
        "\n5 #2 { FEN: 8/8/1K6/8/8/8/8/7R }\n"
        "\n6 { FEN: 8/8/1K6/8/8/8/8/7R }\n";
    TProblemMap problems;
    TSkippedProblems skipped;
    LoadProblemFile(path, problems, false, nullptr, &skipped);
    ASSERT_EQ(problems.size(), 1u);
    ASSERT_EQ(skipped.size(), 5u);
    EXPECT_EQ(skipped[0].m_nLine, 5u) << "the line is the file's";
    WriteProblemFile(path, problems, &skipped);
    ASSERT_EQ(ReadBytes(path), expected);

    // Read again: each refused problem, once its king is back, is the problem
    // its first file gave.
    TProblemMap again;
    TSkippedProblems skippedAgain;
    LoadProblemFile(path, again, false, nullptr, &skippedAgain);
    ASSERT_EQ(skippedAgain.size(), 5u);
    for (size_t i = 0; i < skipped.size(); ++i) EXPECT_EQ(skippedAgain[i].m_sText, skipped[i].m_sText);
    WriteProblemFile(path, again, &skippedAgain);
    EXPECT_EQ(ReadBytes(path), expected);
    const bool allSolutions[] = {true, true, true, false, false};
    for (size_t i = 0; i < skipped.size(); ++i) {
        std::string text = skippedAgain[i].m_sText;
        text.replace(text.find("8/8/1K6"), 7, "k7/8/1K6");
        TProblemMap mended;
        ParseProblemFileText(text, mended);
        ASSERT_EQ(mended.size(), 1u) << text;
        EXPECT_EQ((mended.begin()->second->m_nOptionFlags & OF_ALLSOLUTIONS) != 0, allSolutions[i]) << text;
    }
}

// A position without white men cannot be written as piece lists (the white
// list must hold a piece): its placement is written, so the file still reads.
TEST_F(ProblemFileTest, PositionWithoutWhiteMenKeepsTheFileReadable) {
    TProblemMap problems;
    ParseProblemFileText("1 #2 { W: Ke1 B: Ke8, Qd8 }\n2 #2 { FEN: k7/8/1K6/8/8/8/8/7R }", problems);
    ASSERT_EQ(problems.size(), 2u);
    problems.at(1)->m_pStartPosition->m_aSquares[Sq("e1")] = 0;
    const std::string text = ProblemFileText(problems);
    EXPECT_NE(text.find("\tFEN: 3qk3/8/8/8/8/8/8/8\n"), std::string::npos) << text;
    TProblemMap again;
    TSkippedProblems skipped;
    ParseProblemFileText(text, again, nullptr, &skipped);
    EXPECT_EQ(again.size(), 1u);
    EXPECT_TRUE(again.count(2));
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].m_sReason, "Improper FEN code\nNo white king.");
}

// ---- Nothing dropped without a word ----

// Two problems with one number: the later one loads (as without a list) and
// the earlier is listed with its text, which the writer puts before the later
// one, so that the saved file reads back to the same collection and list.
TEST_F(ProblemFileTest, TheEarlierOfTwoProblemsWithOneNumberIsKeptAndSavedBeforeIt) {
    const std::string first = "3 #3 /* first */ { D: first\n FEN: k7/8/1K6/8/8/8/8/7R }";
    const std::string second = "3 #3 NoMirror { D: second\n FEN: k7/8/1K6/8/8/8/8/7R }";
    const std::string text = "//!default #3 AllSolutions\n" + first + "\n1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n" +
                             second + "\n3 #2 { FEN: 8/8/1K6/8/8/8/8/7R }\n";
    TProblemMap problems;
    TSkippedProblems skipped;
    testing::internal::CaptureStdout();
    ParseProblemFileText(text, problems, nullptr, &skipped);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARINING: Problem id=3 redefinition - overwriting.\n"),
              std::string::npos);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems.at(3)->m_description, L"second");
    // The refused problem 3 does not replace the loaded one; both are listed in file order.
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].m_nNumber, 3);
    EXPECT_EQ(skipped[0].m_nLine, 2u);
    EXPECT_TRUE(skipped[0].m_bReplaced);
    EXPECT_EQ(skipped[0].m_sText, "3 #3 AllSolutions /* first */ { D: first\n FEN: k7/8/1K6/8/8/8/8/7R }");
    EXPECT_FALSE(skipped[1].m_bReplaced);
    EXPECT_EQ(SkippedProblemsText(skipped),
              "These problems were not loaded; saving keeps their texts in the file as they are:\n"
              "Problem 3, line 2: The problem at line 5 has the same number; that later one is loaded.\n"
              "Problem 3, line 7: Improper FEN code: No black king.\n");

    const std::string written = ProblemFileText(problems, true, &skipped);
    EXPECT_LT(written.find("D: first"), written.find("Description: second")) << written;
    TProblemMap again;
    TSkippedProblems skippedAgain;
    ParseProblemFileText(written, again, nullptr, &skippedAgain);
    EXPECT_EQ(again.at(3)->m_description, L"second");
    ASSERT_EQ(skippedAgain.size(), 2u);
    EXPECT_EQ(skippedAgain[0].m_sText, skipped[0].m_sText);
    EXPECT_EQ(ProblemFileText(again, true, &skippedAgain), written);

    // Once the later one is gone (removed in the window), the kept text loads again.
    problems.erase(3);
    TProblemMap restored;
    ParseProblemFileText(ProblemFileText(problems, true, &skipped), restored, nullptr, &skippedAgain);
    EXPECT_EQ(restored.at(3)->m_description, L"first");
}

// A refused problem is saved back between the problems it stood between:
// at its number among the problems written in number order (a neighbour
// removed in the window takes nothing with it), a text without a number
// after the problem before it, and before a later problem of its number.
TEST_F(ProblemFileTest, RefusedProblemIsSavedBackAtItsPlace) {
    auto good = [](const std::string& number, const std::string& name) {
        return number + " #2\n{\n\tDescription: " + name + "\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n";
    };
    auto bad = [](const std::string& number, const std::string& name) {
        return number + " #2\n{\n\tDescription: " + name + "\n\tWhite: Kf6, Xf7\n\tBlack: Kh8\n}\n";
    };
    const struct {
        std::string file;
        int removed;  // a problem removed before the save, 0 for none
        std::vector<std::string> order;
    } cases[] = {
        {good("1", "one") + bad("2", "two") + good("3", "three"), 0, {"one", "two", "three"}},
        {good("1", "one") + bad("2", "two") + good("3", "three"), 1, {"two", "three"}},
        {good("1", "one") + bad("2", "two") + good("3", "three"), 3, {"one", "two"}},
        {good("1", "one") + bad("2", "two") + bad("4", "four") + good("5", "five"), 0, {"one", "two", "four", "five"}},
        // Written in number order, as every problem is.
        {good("5", "five") + bad("2", "two") + good("1", "one"), 0, {"one", "two", "five"}},
        // No number read: after all problems, in the file's order.
        {good("1", "one") + good("3", "three") + bad("99999999999", "none") + good("5", "five"), 0,
         {"one", "three", "five", "none"}},
        {bad("99999999999", "none") + good("1", "one"), 0, {"one", "none"}},
        // A replaced problem goes just before the one of its number that
        // replaced it; a refused one whose number a loaded problem has
        // follows the problems, as it did in the file.
        {good("1", "one") + bad("3", "bad") + good("3", "good") + good("4", "four"), 0, {"one", "good", "four", "bad"}},
        {good("1", "one") + good("3", "good") + bad("3", "bad") + good("4", "four"), 0, {"one", "good", "four", "bad"}},
        {good("3", "first") + bad("3", "bad") + good("3", "last") + good("1", "one"), 0,
         {"one", "first", "last", "bad"}},
        // A body without its "}" at the end of the file stays last: anywhere
        // else it would take in the problems after it.
        {good("5", "five") + "1 #2\n{\n\tDescription: open\n\tWhite: Kf6, Xf7\n", 0, {"five", "open"}},
        {bad("4", "four") + good("5", "five") + "1 #2\n{\n\tDescription: open\n\tWhite: Kf6, Xf7", 0,
         {"four", "five", "open"}},
        // A text that opens with a stray slash never comes first: the file
        // would no longer open.
        {good("1", "one") + "/ stray\n{\n\tDescription: slash\n}\n" + good("2", "two"), 1, {"two", "slash"}},
        // Its "}" the last character of the file: a body like any other.
        {good("5", "five") + bad("3", "three").substr(0, bad("3", "three").size() - 1), 0, {"three", "five"}},
        // The comments before a refused problem are no part of its text: a
        // default line among them, written first, would give its option to
        // every problem (or stop the file).
        {good("5", "five") + "// note\n//!default #2 AllSolutions\n" + bad("3", "three"), 0, {"three", "five"}},
        {good("5", "five") + "/* note */\n//!default: see below\n" + good("3", "old") + bad("3", "new"), 0,
         {"old", "five", "new"}},
        {good("5", "five") + "//!default #2 AllSolutions\n" + good("3", "old") + good("3", "new"), 0,
         {"old", "new", "five"}},
    };
    for (const auto& c : cases) {
        TProblemMap problems;
        TSkippedProblems skipped;
        ParseProblemFileText(c.file, problems, nullptr, &skipped);
        ASSERT_FALSE(skipped.empty()) << c.file;
        // The window's change of a problem before the save.
        problems.begin()->second->m_nOptionFlags |= OF_NOMIRROR;
        if (c.removed) problems.erase(c.removed);
        const std::string written = ProblemFileText(problems, true, &skipped);
        size_t at = 0;
        for (const std::string& name : c.order) {
            const size_t found = written.find("Description: " + name + "\n");
            ASSERT_NE(found, std::string::npos) << name << " in\n" << written;
            EXPECT_GT(found, at) << name << " out of its place in\n" << written;
            at = found;
        }
        // Read again, the same problems load and the saved file is the same.
        TProblemMap again;
        TSkippedProblems skippedAgain;
        ParseProblemFileText(written, again, nullptr, &skippedAgain);
        EXPECT_EQ(skippedAgain.size(), skipped.size()) << written;
        EXPECT_EQ(again.size(), problems.size()) << written;
        EXPECT_EQ(ProblemFileText(again, true, &skippedAgain), written);
    }
}

// A piece list written with blanks for commas refuses its problem alone:
// the message names the piece it could not take, the other problems load,
// and the text is kept for the save. Without a list the reading stops there.
TEST_F(ProblemFileTest, PieceListWithoutCommasRefusesItsProblemAlone) {
    const struct {
        std::string body;
        size_t line;
        std::string reason;
    } cases[] = {
        {"{\n\tWhite: Kf6 Pf7\n\tBlack: Kh8, Ph7 /* } */\n\tAnswer: f7-f8Q\n}", 4,
         "Black figures identifier expected (B, BL or BLACK)."},
        {"{\n\tW: Kf6, f7\n\tB: Kh8 h7\n}", 5, "Closing bracket expected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string problem = "2 #2\n" + c.body;
        const std::string text = "1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n" + problem + "\n3 #2 { W: Kb6, Rh1 B: Ka8 }\n";
        TProblemMap problems;
        TSkippedProblems skipped;
        ParseProblemFileText(text, problems, nullptr, &skipped);
        EXPECT_EQ(problems.size(), 2u);
        EXPECT_TRUE(problems.count(1) && problems.count(3));
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].m_nNumber, 2);
        EXPECT_EQ(skipped[0].m_nLine, c.line);
        EXPECT_EQ(skipped[0].m_sReason, c.reason);
        EXPECT_EQ(skipped[0].m_sText, problem);
        EXPECT_EQ(ParseError(text), c.reason);
    }
    TSkippedProblems skipped;
    TProblemMap problems;
    ParseProblemFileText("1 #2 { W: Kf6 Pf7 B: Kh8 }", problems, nullptr, &skipped);
    EXPECT_EQ(SkippedProblemsText(skipped),
              "These problems were not loaded; saving keeps their texts in the file as they are:\n"
              "Problem 1, line 1: Black figures identifier expected (B, BL or BLACK).\n");
    // A body whose "}" is missing cannot be told from the next problem: the reading stops.
    EXPECT_EQ(ParseError("1 #2 { W: Kf6 Pf7 B: Kh8\n2 #2 { W: Ke1 B: Ke8 }"),
              "Black figures identifier expected (B, BL or BLACK).");
    // What reads as no piece keeps the reader's message alone.
    EXPECT_EQ(ParseError("1 #2 { W: Kf6 X B: Kh8 }"), "Black figures identifier expected (B, BL or BLACK).");
}

// A castling answer without the king at home was taken for something else:
// it refuses its problem alone (or, without a list, the reading).
TEST_F(ProblemFileTest, CastlingAnswerWithoutItsKingIsRefused) {
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"2 #2 { W: Kd1, Rh1 B: Kd8 A: 0-0 }", "Invalid correct answer: 0-0\nCastling needs the white king on e1."},
        {"2 #2 { W: Kd1, Ra1 B: Kd8 SWM: a1-a2, 0-0-0 }",
         "Invalid correct answer: 0-0-0\nCastling needs the white king on e1."},
        // The first fault holds.
        {"2 #2 { W: Kd1, Rh1 B: Kd8 A: 0-0, 0-0-0 }", "Invalid correct answer: 0-0\nCastling needs the white king on e1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TProblemMap problems;
        TSkippedProblems skipped;
        ParseProblemFileText("1 #2 { FEN: k7/8/1K6/8/8/8/8/7R }\n" + c.text, problems, nullptr, &skipped);
        EXPECT_EQ(problems.size(), 1u);
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].m_sReason, c.reason);
        EXPECT_EQ(skipped[0].m_sText, c.text);
        EXPECT_EQ(skipped[0].m_nLine, 2u);
        EXPECT_EQ(ParseError(c.text), c.reason);
    }
    // With the king at home the castling reads and writes back as written.
    TProblemMap problems;
    ParseProblemFileText("1 #2 { W: Ke1, Rh1 B: Ke8 A: 0-0 }", problems);
    EXPECT_NE(ProblemFileText(problems).find("\tAnswer:  0-0\n"), std::string::npos) << ProblemFileText(problems);
}

// With a list, every fault the reader meets inside a problem refuses that
// problem alone, under the reader's own message and the line it names; the
// problems after it load, and its text is kept and written back as it was.
TEST_F(ProblemFileTest, AnyFaultInsideAProblemRefusesItAlone) {
    const struct {
        std::string problem;
        size_t line;
        std::string reason;
    } cases[] = {
        {"2 #2\n{\n\tWhite: Kf6, Xf7\n\tBlack: Kh8\n}", 5, "Unknown figure letter: X"},
        {"2 #2 { White: Kf6, R Black: Kh8 }", 3, "White figure specification is invalid: R"},
        {"2 #2 { W: Kf6 B: Kh8, Qz9 }", 3, "Black figure position is invalid: Qz9"},
        {"2 #2 { W: Kf6, Kf6 B: Kh8 }", 3, "Square f6 already occupied."},
        {"2 #2\nBogus { W: Kf6 B: Kh8 }", 4, "Opening bracket expected { or unrecognized option encountered: Bogus"},
        {"2 #2 THREADS 300 { W: Kf6 B: Kh8 }", 3, "THREADS needs a thread count from 0 to 254: 300"},
        {"2 #2 /x { W: Kf6 B: Kh8 }", 3, "Unexpected lexem (slash)."},
        {"2 #2 { FEN: k7/8/1K6/8/8/8/8/7X }", 3, "Improper FEN code"},
        {"2 { W: c4 B: c5 MOVES: e2-x9 }", 3, "Invalid 'to' position: x9"},
        // The set-up of a game's position throws its own exception.
        {"2 { W: Kf6 B: Kh8 MOVES: e2-e4 }", 3, "Illegal number of kings."},
        {"2 #2 { W: Kf6 B: Kh8\n Solution: z9-e4 }", 4, "Invalid correct answer ('from' element): z9"},
        {"2 #2 { W: Kf6 B: Kh8 Junk }", 3, "Closing bracket expected."},
        // Braces of a description line or of a heuristic's brackets end no body.
        {"2 #2 { D: a } and a {\n W: Kf6, Xf7 B: Kh8 }", 4, "Unknown figure letter: X"},
        {"2 #2 SH_KEYSQUARE ( } { ) Bogus { W: Kf6 B: Kh8 }", 3,
         "Opening bracket expected { or unrecognized option encountered: Bogus"},
        // The first fault holds.
        {"2 #2 { FEN: 8/8/1K6/8/8/8/8/7R Junk }", 3, "Improper FEN code\nNo black king."},
    };
    const fs::path path = m_dir / "faults.cp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        WriteBytes(path, "UTF-8\n1 #1 { FEN: k7/8/1K6/8/8/8/8/7R }\n" + c.problem + "\n3 #2 { W: Kb6, Rh1 B: Ka8 }\n");
        TProblemMap problems;
        TSkippedProblems skipped;
        LoadProblemFile(path, problems, false, nullptr, &skipped);
        EXPECT_EQ(problems.size(), 2u);
        EXPECT_TRUE(problems.count(1) && problems.count(3));
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].m_nNumber, 2);
        EXPECT_EQ(skipped[0].m_nLine, c.line);
        EXPECT_EQ(skipped[0].m_sReason, c.reason);
        EXPECT_EQ(skipped[0].m_sText, c.problem);

        WriteProblemFile(path, problems, &skipped);
        const std::string saved = ReadBytes(path);
        TProblemMap again;
        TSkippedProblems skippedAgain;
        LoadProblemFile(path, again, false, nullptr, &skippedAgain);
        EXPECT_EQ(again.size(), 2u);
        ASSERT_EQ(skippedAgain.size(), 1u);
        EXPECT_EQ(skippedAgain[0].m_sText, c.problem);
        WriteProblemFile(path, again, &skippedAgain);
        EXPECT_EQ(ReadBytes(path), saved);
        // Without a list the reading stops there, as before.
        EXPECT_EQ(ParseError(c.problem).rfind(c.reason, 0), 0u) << ParseError(c.problem);
    }
}

// A body without its "}" cannot be told from the next problem: the refused
// text runs on to the next body's "}" (or to the end of the file), so that
// a save loses nothing; the problems after it load. A text of no problem at
// all, a file read in the wrong encoding and a default line that names an
// option it cannot give (a saved file has no default lines) still stop the
// reading.
TEST_F(ProblemFileTest, RefusedProblemWithoutItsEndKeepsTheTextUpToTheNextEnd) {
    const std::string first = "1 #1 { FEN: k7/8/1K6/8/8/8/8/7R }\n";
    const struct {
        std::string rest;
        std::string kept;
        size_t loaded;
    } cases[] = {
        {"2 #2 { W: Kf6, Xf7 B: Kh8\n3 #2 { W: Kb6, Rh1 B: Ka8 }\n4 #1 { FEN: k7/8/1K6/8/8/8/8/7R }\n",
         "2 #2 { W: Kf6, Xf7 B: Kh8\n3 #2 { W: Kb6, Rh1 B: Ka8 }", 2},
        {"2 #2 { W: Kf6 B: Kh8", "2 #2 { W: Kf6 B: Kh8", 1},
        // Blanks after it are not its own, a no-break space (two bytes once decoded) included.
        {"2 #2 { W: Kf6, Xf7 B: Kh8 \r\n\xA0\n", "2 #2 { W: Kf6, Xf7 B: Kh8", 1},
        {"2 #2 { W: Kf6 /* B: Kh8 }\n", "2 #2 { W: Kf6 /* B: Kh8 }", 1},
        {"{ W: Kf6 B: Kh8 }\n4 #1 { FEN: k7/8/1K6/8/8/8/8/7R }", "{ W: Kf6 B: Kh8 }", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        TProblemMap problems;
        TSkippedProblems skipped;
        ParseProblemFileText(first + c.rest, problems, nullptr, &skipped);
        EXPECT_EQ(problems.size(), c.loaded);
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].m_sText, c.kept);
        EXPECT_EQ(skipped[0].m_nLine, 2u);
        const std::string written = ProblemFileText(problems, true, &skipped);
        TProblemMap again;
        TSkippedProblems skippedAgain;
        ParseProblemFileText(written, again, nullptr, &skippedAgain);
        EXPECT_EQ(again.size(), c.loaded);
        ASSERT_EQ(skippedAgain.size(), 1u);
        EXPECT_EQ(ProblemFileText(again, true, &skippedAgain), written);
    }
    for (const std::string& text :
         {std::string("UTF-8\n/* only a comment */\n"), std::string("\xEF\xBB\xBF" "7 #2 {"),
          "//!default #2 NoMirror\n" + first + "2 #2 { FEN: k7/8/1K6/8/8/8/8/7R }"}) {
        TProblemMap problems;
        TSkippedProblems skipped;
        EXPECT_THROW(ParseProblemFileText(text, problems, nullptr, &skipped), std::string) << text;
        EXPECT_TRUE(problems.empty());
    }
}

// A refused problem's text goes back byte for byte as the file had it: the
// closing brackets after its body (on its line or the next), its blank
// lines and its CR LF line ends, the line end of its last line included (at
// the end of the file, that of the line before), in a file of LF or CR LF
// lines, in UTF-8 or in Windows-1250; the problem after it loads.
TEST_F(ProblemFileTest, RefusedProblemIsWrittenBackByteForByte) {
    const std::string crlfBody = "2 #2\r\n{\r\n\tW: Kf6, Xf7\r\n\r\n\tB: Kh8\r\n} }";
    const struct {
        const char* name;
        bool utf8;
        std::string lineEnd; // of the lines around it
        std::string body;
        bool last; // the end of the file follows it, with no line end
        std::string reason = "Unknown figure letter: X";
        std::string after = ""; // the line end of its last line, when not that of the lines around it
    } cases[] = {
        {"closing brackets on one line", true, "\n", "2 #2 { W: Kf6, Xf7 B: Kh8 } }", false},
        {"closing brackets on lines of their own", true, "\n", "2 #2\n{\n\tW: Kf6, Xf7\n\tB: Kh8\n}\n}\n   }", false},
        {"a comment between the closing brackets", true, "\n", "2 #2 { W: Kf6, Xf7 B: Kh8 } /* } */ }", false},
        // Refused when read to its end, not where the fault stands.
        {"a position that breaks a rule", true, "\n", "2 #2 { FEN: 8/8/1K6/8/8/8/8/7R }\n}", false,
         "Improper FEN code\nNo black king."},
        {"inner blank lines", true, "\n", "2 #2\n\n{\n\n\tW: Kf6, Xf7\n\n\n\tB: Kh8\n\n}", false},
        {"a file of CR LF lines", true, "\r\n", crlfBody, false},
        {"CR LF lines in a file of LF lines", true, "\n", crlfBody, false},
        {"no final line end", true, "\n", "2 #2 { W: Kf6, Xf7 B: Kh8 } }", true},
        {"last in a file of CR LF lines", true, "\r\n", "2 #2\r\n{ W: Kf6, Xf7 B: Kh8 }\r\n}", true},
        {"Windows-1250, CR LF lines in a file of LF lines", false, "\n", crlfBody, false},
        {"Windows-1250, a file of CR LF lines", false, "\r\n", crlfBody + "\r\n }", false},
        {"a CR LF after it in a file of LF lines", true, "\n", "2 #2 { W: Kf6, Xf7 B: Kh8 } }", false,
         "Unknown figure letter: X", "\r\n"},
        {"Windows-1250, a CR LF after it in a file of LF lines", false, "\n", "2 #2 { W: Kf6, Xf7 B: Kh8 } }",
         false, "Unknown figure letter: X", "\r\n"},
    };
    const fs::path path = m_dir / "kept.cp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A Polish letter before it: a Windows-1250 text grows when decoded.
        const std::string letter = c.utf8 ? "\xC4\x85" : "\xB9";
        std::string file = std::string(c.utf8 ? "UTF-8" + c.lineEnd : "") + "1 #1 { D: " + letter + letter +
                           c.lineEnd + " FEN: k7/8/1K6/8/8/8/8/7R }" + c.lineEnd + c.body;
        const std::string after = c.after.empty() ? c.lineEnd : c.after;
        if (!c.last) file += after + "3 #2 { W: Kb6, Rh1 B: Ka8 }" + c.lineEnd;
        WriteBytes(path, file);
        TProblemMap problems;
        TSkippedProblems skipped;
        LoadProblemFile(path, problems, false, nullptr, &skipped);
        EXPECT_EQ(problems.size(), c.last ? 1u : 2u);
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].m_sReason, c.reason);
        EXPECT_EQ(skipped[0].m_sText, c.body);

        WriteProblemFile(path, problems, &skipped);
        const std::string saved = ReadBytes(path);
        EXPECT_NE(saved.find("\n" + c.body + after), std::string::npos) << saved;
        TProblemMap again;
        TSkippedProblems skippedAgain;
        LoadProblemFile(path, again, false, nullptr, &skippedAgain);
        EXPECT_EQ(again.size(), problems.size());
        ASSERT_EQ(skippedAgain.size(), 1u);
        EXPECT_EQ(skippedAgain[0].m_sText, c.body);
        WriteProblemFile(path, again, &skippedAgain);
        EXPECT_EQ(ReadBytes(path), saved);
    }
    // The CR line ends of an old Mac file go back as LF: among the writer's
    // LF lines they would read as blanks, and the description would run on.
    WriteBytes(path, "UTF-8\r1 #1 { FEN: k7/8/1K6/8/8/8/8/7R }\r2 #2\r{\r\tD: open\r\tW: Kf6, Xf7\r}\r"
                     "3 #2 { W: Kb6, Rh1 B: Ka8 }\r");
    for (int pass = 0; pass < 2; ++pass) {
        TProblemMap problems;
        TSkippedProblems skipped;
        LoadProblemFile(path, problems, false, nullptr, &skipped);
        EXPECT_EQ(problems.size(), 2u);
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].m_sText, "2 #2\n{\n\tD: open\n\tW: Kf6, Xf7\n}");
        WriteProblemFile(path, problems, &skipped);
    }
}

// A file whose lines end in LF (or CR LF) keeps a CR alone inside a line
// as a blank, as the writer makes it; a file of CR line ends still reads.
TEST_F(ProblemFileTest, CarriageReturnInsideALineOfAnLfFileIsABlank) {
    const std::string lf = "UTF-8\n1 #2\n{\n\tDescription: before\rafter\n\tFEN: k7/8/1K6/8/8/8/8/7R\n}\n"
                           "2 #2 // a \r comment\n{ W: Kb6,\rRh1 B: Ka8 }\n3 #2 { W: Kb6 B: Ka8 X }\n";
    std::string crlf;
    for (const char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const std::string& text : {lf, crlf}) {
        TProblemMap problems;
        TSkippedProblems skipped;
        ParseProblemFileText(text, problems, nullptr, &skipped);
        ASSERT_EQ(problems.size(), 2u);
        EXPECT_EQ(problems.at(1)->m_description, L"before after");
        EXPECT_EQ(Placement(*problems.at(2)->m_pStartPosition), "k7/8/1K6/8/8/8/8/7R");
        // The lines are the file's.
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].m_nLine, 9u);
        EXPECT_EQ(skipped[0].m_sReason, "Closing bracket expected.");
        EXPECT_NE(ProblemFileText(problems).find("\tDescription: before after\n"), std::string::npos);
    }
    TProblemMap problems;
    ParseProblemFileText("UTF-8\r1 #2\r{\r\tDescription: old Mac\r\tFEN: k7/8/1K6/8/8/8/8/7R\r}\r\n", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.at(1)->m_description, L"old Mac");
}

// Old Mac files end their lines with CR alone: they read as LF files do.
TEST_F(ProblemFileTest, CarriageReturnAloneEndsALine) {
    TProblemMap problems;
    ParseProblemFileText("UTF-8\r1 #2\r{\r\tDescription: old Mac\r\tFEN: k7/8/1K6/8/8/8/8/7R\r}\r"
                         "// a comment\r2 #2 { D: mixed\r\n FEN: k7/8/1K6/8/8/8/8/7R }",
                         problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems.at(1)->m_description, L"old Mac");
    EXPECT_EQ(problems.at(2)->m_description, L"mixed");
    // Lines count at CR too.
    const fs::path path = m_dir / "mac.cp";
    WriteBytes(path, "UTF-8\r1 #2\r{\r\tFEN: k7/8/1K6/8/8/8/8/7R\r\tX\r}");
    try {
        TProblemMap stopped;
        LoadProblemFile(path, stopped, false);
        ADD_FAILURE() << "no error";
    } catch (const std::string& message) {
        EXPECT_EQ(message.rfind("Closing bracket expected.\nProblem 1, line 5\n", 0), 0u) << message;
    }
}
