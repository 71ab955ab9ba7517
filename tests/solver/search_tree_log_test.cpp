// Whole solves with the search-tree log on: the log of a tiny #2 line by
// line, the shape of a #3's log, and the keys, which the log never changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "problem/chessboard_id.h"
#include "support/problem_solving.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

// Sets the two settings for the life of the object.
class TLogSettings {
public:
    explicit TLogSettings(bool bLog, bool bClearRegister = false)
        : m_savedLog(LogMoves.load()), m_savedClear(ClearRegisterOnStartSolving.load()) {
        LogMoves = bLog ? 1 : 0;
        ClearRegisterOnStartSolving = bClearRegister ? 1 : 0;
    }
    ~TLogSettings() {
        LogMoves = m_savedLog;
        ClearRegisterOnStartSolving = m_savedClear;
    }

private:
    uint8_t m_savedLog, m_savedClear;
};

std::set<std::string> SolveKeys(const std::string& fen, int moves, bool bLog, int threads = 1,
                                bool bClearRegister = false) {
    TLogSettings settings(bLog, bClearRegister);
    auto problem = MakeProblem(fen, moves, true, 7, threads);
    return UciSet(Solve(*problem));
}

std::vector<fs::path> LogFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every line has one of the forms of the log; a numbered line's number and
// separator agree with its indentation (ply p: p + 1 TABs, number p / 2 + 1,
// "." on White's plies, " ... " or " ..." on Black's). Empty when all hold.
std::string CheckGrammar(const std::vector<std::string>& lines) {
    static const std::regex move(R"((\d+)(\.| \.\.\. )(?:[KQRBN]?[a-h][1-8][-:][a-h][1-8][QRBN]?|0-0|0-0-0))"
                                 R"( [0-9a-zA-Z()]+( Pass (?:0|2|1[a-z] Heur=-?\d+ HeurParams=-?\d+ .*))?)");
    static const std::regex coordinates(R"((\d+)(\.| \.\.\. )[a-h][1-8]-[a-h][1-8])");
    static const std::regex result(R"((\d+)(\.| \.\.\.)(no mate|mate|end of FindForcedMate depth|)"
                                   R"(position repetition|doubtful.*|result error))");
    static const std::regex text(R"(Mate found \(pos\.in temp\.reg\.\)|)"
                                 R"(QuickerMate with AdditionalMoves found \(with glob\.reg\./Nalimov lookup\))");
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == std::string(52, '-') || line == "NextMultithreadingLevel analysis...") continue;
        const size_t tabs = line.find_first_not_of('\t');
        if (tabs == 0 || tabs == std::string::npos) return "line " + std::to_string(i) + ": " + line;
        const std::string body = line.substr(tabs);
        std::smatch m;
        if (std::regex_match(body, text)) continue;
        const bool moveLine = std::regex_match(body, m, move);
        if (!moveLine && !std::regex_match(body, m, coordinates) && !std::regex_match(body, m, result))
            return "line " + std::to_string(i) + ": " + line;
        const size_t ply = tabs - 1;
        const bool white = m[2].str() == ".";
        if (std::stoul(m[1].str()) != ply / 2 + 1 || white != (ply % 2 == 0))
            return "numbering, line " + std::to_string(i) + ": " + line;
        // The pass text belongs to the key-move lines alone.
        if (moveLine && m[3].matched != (ply == 0)) return "pass text, line " + std::to_string(i) + ": " + line;
    }
    return {};
}

} // namespace

// 1.g6 (quick-proved in the first pass) mates next move; the king moves are
// tries that 1...f3 refutes. Root moves come in board order (the g5 pawn
// before the h6 king); the first pass writes every root move with its pass
// number, the second only the moves still open, with the reply that refutes
// and its result line.
TEST(SearchTreeLogSolve, TinyTwoMoverGivesTheWholeLogOfTheParts) {
    TScopedTempDir dir;
    // With the setting off nothing is written.
    EXPECT_EQ(SolveKeys("7k/7P/7K/6P1/5p2/8/8/8", 2, false), UciSet({"g5g6"}));
    EXPECT_TRUE(LogFiles(dir.Path()).empty());

    std::set<std::string> keys;
    {
        TLogSettings settings(true);
        auto problem = MakeProblem("7k/7P/7K/6P1/5p2/8/8/8", 2, true, 7);
        keys = UciSet(Solve(*problem));
    }
    EXPECT_EQ(keys, UciSet({"g5g6"}));
    const std::string pawnKey = IdOf("7k/7P/6PK/8/5p2/8/8/8");
    const std::string kingH5 = IdOf("7k/7P/8/6PK/5p2/8/8/8");
    const std::string kingG6 = IdOf("7k/7P/6K1/6P1/5p2/8/8/8");
    const std::string firstPass = " Pass 1a Heur=0 HeurParams=0  QuickMode (CannotApplyDLFUDynamically)";
    const std::vector<std::string> expected = {
        std::string(52, '-'),
        "\t1.g5-g6 " + pawnKey + " Pass 0",
        "\t1.Kh6-h5 " + kingH5 + " Pass 0",
        "\t1.Kh6-g6 " + kingG6 + " Pass 0",
        "\t1.Kh6-h5 " + kingH5 + firstPass,
        "\t\t1 ... f4-f3 " + IdOf("7k/7P/8/6PK/8/5p2/8/8"),
        "\t\t1 ...no mate",
        "\t1.Kh6-g6 " + kingG6 + firstPass,
        "\t\t1 ... f4-f3 " + IdOf("7k/7P/6K1/6P1/8/5p2/8/8"),
        "\t\t1 ...no mate",
    };
    const auto files = LogFiles(dir.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "MovesLogger_problem7_thread0.log");
    EXPECT_EQ(ReadLines(files[0]), expected);
    EXPECT_EQ(CheckGrammar(expected), "");

    // A second solve appends to the same file.
    {
        TLogSettings settings(true);
        auto problem = MakeProblem("7k/7P/7K/6P1/5p2/8/8/8", 2, true, 7);
        Solve(*problem);
    }
    EXPECT_EQ(ReadLines(files[0]).size(), 2 * expected.size());
}

// 1.Ra1:a2 (Kg8 2.Ra8#) is the key of a #2 with a capture on both sides:
// the key line with its pass text, Black's only reply without a result line
// (White mates at once), then every try in board order refuted by Black's
// first reply with its "no mate" line; 1...a2:b1Q shows a capture that
// promotes. Each identifier is that of the position after its move.
TEST(SearchTreeLogSolve, TwoMoverWithCapturesGivesItsWholeLog) {
    TScopedTempDir dir;
    const char* fen = "7k/8/6K1/8/8/8/p7/RN6";
    std::set<std::string> keys;
    {
        TLogSettings settings(true, true);
        auto problem = MakeProblem(fen, 2, true, 7);
        keys = UciSet(Solve(*problem));
    }
    EXPECT_EQ(keys, UciSet({"a1a2"}));
    EXPECT_EQ(keys, SolveKeys(fen, 2, false, 1, true));
    const std::string pass = " Pass 1a Heur=0 HeurParams=0  QuickMode (CannotApplyDLFUDynamically)";
    std::vector<std::string> expected = {
        std::string(52, '-'),
        "\t1.Ra1:a2 " + IdOf("7k/8/6K1/8/8/8/R7/1N6") + pass,
        "\t\t1 ... Kh8-g8 " + IdOf("6k1/8/6K1/8/8/8/R7/1N6"),
    };
    // Knight tries: 1...Kg8 and no mate.
    const struct {
        const char* move;
        const char* after;
        const char* reply;
    } knights[] = {
        {"Nb1-a3", "7k/8/6K1/8/8/N7/p7/R7", "6k1/8/6K1/8/8/N7/p7/R7"},
        {"Nb1-c3", "7k/8/6K1/8/8/2N5/p7/R7", "6k1/8/6K1/8/8/2N5/p7/R7"},
        {"Nb1-d2", "7k/8/6K1/8/8/8/p2N4/R7", "6k1/8/6K1/8/8/8/p2N4/R7"},
    };
    for (const auto& k : knights) {
        expected.push_back("\t1." + std::string(k.move) + " " + IdOf(k.after) + pass);
        expected.push_back("\t\t1 ... Kh8-g8 " + IdOf(k.reply));
        expected.push_back("\t\t1 ...no mate");
    }
    // King tries: the pawn takes the knight and promotes.
    const struct {
        const char* move;
        const char* rank; // the white king's rank after the move
        int rankIndex;    // from the top
    } kings[] = {
        {"Kg6-g5", "6K1", 3}, {"Kg6-f5", "5K2", 3}, {"Kg6-h5", "7K", 3},
        {"Kg6-f7", "5K2", 1}, {"Kg6-f6", "5K2", 2}, {"Kg6-h6", "7K", 2},
    };
    for (const auto& k : kings) {
        std::string before = "7k", after = "7k";
        for (int r = 1; r <= 5; ++r) {
            const std::string row = r == k.rankIndex ? k.rank : "8";
            before += "/" + row;
            after += "/" + row;
        }
        before += "/p7/RN6";
        after += "/8/Rq6";
        expected.push_back("\t1." + std::string(k.move) + " " + IdOf(before) + pass);
        expected.push_back("\t\t1 ... a2:b1Q " + IdOf(after));
        expected.push_back("\t\t1 ...no mate");
    }
    const auto files = LogFiles(dir.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "MovesLogger_problem7_thread0.log");
    EXPECT_EQ(ReadLines(files[0]), expected);
    EXPECT_EQ(CheckGrammar(expected), "");
}

// Without the quick first pass the keys are searched too: the white node's
// second moves and their "mate" lines appear.
TEST(SearchTreeLogSolve, ThreeMoverLogHasTheNodesLinesAndTheKeysOfTheUnloggedSolve) {
    TScopedTempDir dir;
    const char* fen = "7k/8/8/6K1/8/8/8/R7";
    const auto logged = SolveKeys(fen, 3, true, 1, true);
    EXPECT_EQ(logged, SolveKeys(fen, 3, false, 1, true));
    EXPECT_EQ(logged, UciSet({"g5g6", "g5f6", "g5h6"}));

    const auto files = LogFiles(dir.Path());
    ASSERT_EQ(files.size(), 1u);
    const auto lines = ReadLines(files[0]);
    EXPECT_EQ(CheckGrammar(lines), "");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\t1.Kg5-g6 " + IdOf("7k/8/6K1/8/8/8/8/R7") + " Pass 2"),
              lines.end());
    int mates = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "\t\t\t2.mate") continue;
        ++mates;
        // The result line follows the mating candidate's move line, at its depth.
        size_t j = i;
        while (j > 0 && lines[--j].rfind("\t\t\t\t", 0) == 0) {
        }
        EXPECT_EQ(lines[j].rfind("\t\t\t2.R", 0), 0u) << lines[j];
    }
    EXPECT_GT(mates, 0);
}

TEST(SearchTreeLogSolve, LoggedSolvesFindTheKeysOfUnloggedOnes) {
    const struct {
        const char* fen;
        int moves;
        int threads;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/7R", 2, 1}, {"7k/5K2/6P1/8/8/8/8/8", 3, 1}, {"4k3/8/8/8/8/8/8/R3K2R", 3, 1},
        {"7k/8/8/6K1/8/8/8/R7", 3, 2}, {"k7/8/8/2K5/8/8/8/1Q6", 3, 2},
    };
    for (const auto& c : cases) {
        TScopedTempDir dir;
        EXPECT_EQ(SolveKeys(c.fen, c.moves, true, c.threads), SolveKeys(c.fen, c.moves, false, c.threads))
            << c.fen << " on " << c.threads;
        const auto files = LogFiles(dir.Path());
        EXPECT_FALSE(files.empty()) << c.fen;
        for (const auto& file : files) {
            EXPECT_EQ(file.filename().string().rfind("MovesLogger_problem7_thread", 0), 0u) << file;
            EXPECT_EQ(CheckGrammar(ReadLines(file)), "") << file;
        }
    }
}
