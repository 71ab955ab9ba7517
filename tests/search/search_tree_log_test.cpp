// The search-tree log writers: line formats, indentation and numbering, the
// conditions under which nothing is written, a file that cannot be opened,
// and several threads writing at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "heuristics/special_heuristics.h"
#include "problem/chessboard_id.h"
#include "search/search_context.h"
#include "solver/root_filter.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const std::string kSeparator(52, '-');

std::string Tabs(int n) { return std::string(size_t(n), '\t'); }

// A #3 root (five plies, White to move) with problem number 9, logging.
struct TLogFixture {
    TScopedTempDir m_dir;
    TestPosition m_tp{"7k/8/8/8/8/8/8/R3K3", 5};
    TLogFixture() { m_tp.m_problem.m_nNumber = 9; }
    fs::path File(int thread = 0) const {
        return m_dir.Path() / ("MovesLogger_problem9_thread" + std::to_string(thread) + ".log");
    }
    TSearchContext& Context() { return *m_tp.m_pContext; }
};

} // namespace

TEST(SearchTreeLog, LinesFollowTheFormats) {
    TLogFixture f;
    TChessboard& root = *f.m_tp;
    // Nothing is written (nor opened) before the first move line, and a
    // result or text line on the root itself has no ply.
    root.LogSearchTreeResult(MR_MATE);
    root.LogSearchTreeText("no file yet");
    EXPECT_FALSE(fs::exists(f.File()));

    root.LogSearchTreeMove(Mv("a1", "a3"), false); // coordinate form on the root: ply 0
    TChessboard* key = f.m_tp.Play(root, Mv("a1", "a3"));
    ASSERT_NE(key, nullptr);
    key->m_nRootKind = 1;
    key->m_nSpecialHeuristics = SH_SWEEPINGWHITEROOK;
    key->m_nHeuristicStateWord = 7;
    f.Context().m_nRelaxationStep = 1;
    key->LogSearchTreeMove(key->m_move, true);
    key->m_nRootKind = 2;
    key->LogSearchTreeMove(key->m_move, true);
    TChessboard* reply = f.m_tp.Play(*key, Mv("h8", "g8"));
    ASSERT_NE(reply, nullptr);
    reply->LogSearchTreeMove(reply->m_move, true);
    reply->LogSearchTreeMove(reply->m_move, false); // coordinate form numbers from its own plies
    reply->LogSearchTreeText("Mate found (pos.in temp.reg.)");
    reply->LogSearchTreeResult(MR_MATE);
    key->LogSearchTreeResult(MR_NO_MATE);
    key->LogSearchTreeResult(252);
    key->LogSearchTreeResult(MR_STOPPED);
    const struct {
        int32_t reason;
    } doubtful[] = {{int32_t(SH_FINDFORCEDMATE)}, {-1}, {0}, {-5}, {-33}};
    for (const auto& d : doubtful) {
        f.Context().m_nCutOffHeuristicBit = d.reason;
        key->LogSearchTreeResult(MR_DOUBTFUL);
    }
    for (uint8_t code : {2, 3, 254}) key->LogSearchTreeResult(code);

    // The set as it stood when the key line was written (pass 1, quick mode).
    const std::string heuristics = "SH_SWEEPINGWHITEROOK,  QuickMode (CannotApplyDLFUDynamically)";
    const std::string keyId = IdOf("7k/8/8/8/8/R7/8/4K3"), replyId = IdOf("6k1/8/8/8/8/R7/8/4K3");
    const std::vector<std::string> expected = {
        kSeparator,
        "\t1.a1-a3",
        "\t1.Ra1-a3 " + keyId + " Pass 1b Heur=2 HeurParams=7 " + heuristics,
        "\t1.Ra1-a3 " + keyId + " Pass 2",
        "\t\t1 ... Kh8-g8 " + replyId,
        "\t\t\t2.h8-g8",
        "\t\tMate found (pos.in temp.reg.)",
        "\t\t1 ...mate",
        "\t1.no mate",
        "\t1.end of FindForcedMate depth",
        "\t1.position repetition",
        "\t1.doubtful (SH_FINDFORCEDMATE)",
        "\t1.doubtful (-1 (temp.reg.))",
        "\t1.doubtful (0 (temp.reg.))",
        "\t1.doubtful/impossible (-5)",
        "\t1.doubtful (...)",
        "\t1.result error",
        "\t1.result error",
        "\t1.result error",
    };
    f.Context().CloseMovesLog();
    EXPECT_EQ(ReadLines(f.File()), expected);
}

// A blocked pawn's set-up mark is no part of the position's identifier; the
// move line is written with the identifier of the plain placement.
TEST(SearchTreeLog, MarkedPawnsKeepTheMoveLine) {
    TLogFixture f;
    TChessboard& root = *f.m_tp;
    root.m_aSquares[Sq("h7")] = BP | MARK;
    TChessboard* key = f.m_tp.Play(root, Mv("a1", "a3"));
    ASSERT_NE(key, nullptr);
    key->m_nRootKind = 2;
    key->LogSearchTreeMove(key->m_move, true);
    f.Context().CloseMovesLog();
    const std::vector<std::string> expected = {kSeparator,
                                               "\t1.Ra1-a3 " + IdOf("7k/7p/8/8/8/R7/8/4K3") + " Pass 2"};
    EXPECT_EQ(ReadLines(f.File()), expected);
}

TEST(SearchTreeLog, DeepPliesAndNestedSearchesWriteNothing) {
    TLogFixture f;
    TChessboard* key = f.m_tp.Play(*f.m_tp, Mv("a1", "a3"));
    ASSERT_NE(key, nullptr);
    key->m_nRootKind = 0;

    // With the context's log switched off, inside a quicker-mate deepening
    // or a cut-off test's search not even the file is opened.
    EXPECT_EQ(f.Context().m_bLogMoves, 1);
    const struct {
        uint8_t TSearchContext::*field;
        uint8_t quiet, normal;
    } switches[] = {{&TSearchContext::m_bLogMoves, 0, 1},
                    {&TSearchContext::m_nDeepeningNesting, 1, 0},
                    {&TSearchContext::m_nCutOffNesting, 1, 0}};
    for (const auto& sw : switches) {
        f.Context().*sw.field = sw.quiet;
        key->LogSearchTreeMove(key->m_move, true);
        key->LogSearchTreeMove(key->m_move, false);
        key->LogSearchTreeText("hidden");
        key->LogSearchTreeResult(MR_MATE);
        f.Context().*sw.field = sw.normal;
        EXPECT_FALSE(fs::exists(f.File())) << int(sw.quiet);
    }
    // An open file takes no line while the log is off either.
    key->LogSearchTreeMove(key->m_move, true);
    f.Context().m_bLogMoves = 0;
    key->LogSearchTreeMove(key->m_move, true);
    key->LogSearchTreeText("hidden");
    key->LogSearchTreeResult(MR_MATE);
    f.Context().m_bLogMoves = 1;
    f.Context().CloseMovesLog();
    ASSERT_EQ(ReadLines(f.File()).size(), 2u);
    fs::remove(f.File());

    key->LogSearchTreeMove(key->m_move, true);
    // Ply 600 is the deepest written; 601 and a negative ply are not.
    TChessboard deep = *key;
    deep.m_shPliesAtRoot = 700;
    deep.m_shPliesLeft = 99; // ply 600
    deep.LogSearchTreeResult(MR_MATE);
    deep.m_shPliesLeft = 98; // ply 601
    deep.LogSearchTreeResult(MR_MATE);
    deep.LogSearchTreeMove(key->m_move, true);
    deep.LogSearchTreeText("too deep");
    deep.m_shPliesAtRoot = 5;
    deep.m_shPliesLeft = 6; // above the root
    deep.LogSearchTreeMove(key->m_move, false);
    f.Context().CloseMovesLog();

    const auto lines = ReadLines(f.File());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "\t1.Ra1-a3 " + IdOf("7k/8/8/8/8/R7/8/4K3") + " Pass 0");
    EXPECT_EQ(lines[2], Tabs(601) + "301.mate");
}

TEST(SearchTreeLog, FileThatCannotBeOpenedLeavesTheSearchWithoutLogUntilItCan) {
    TLogFixture f;
    TChessboard* key = f.m_tp.Play(*f.m_tp, Mv("a1", "a3"));
    ASSERT_NE(key, nullptr);
    key->m_nRootKind = 0;
    fs::create_directory(f.File()); // a directory in the way of the file
    key->LogSearchTreeMove(key->m_move, true);
    key->LogSearchTreeResult(MR_MATE);
    EXPECT_EQ(f.Context().m_pMovesLog, nullptr);

    fs::remove(f.File());
    key->LogSearchTreeMove(key->m_move, true); // the next move line tries again
    ASSERT_NE(f.Context().m_pMovesLog, nullptr);
    key->LogSearchTreeResult(MR_MATE);
    f.Context().CloseMovesLog();
    const auto lines = ReadLines(f.File());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "\t1.mate");
}

TEST(SearchTreeLog, ThreadsWritingAtOnceGiveWholeLinesEachInItsThreadsFile) {
    TLogFixture f;
    TChessboard* key = f.m_tp.Play(*f.m_tp, Mv("a1", "a3"));
    ASSERT_NE(key, nullptr);
    key->m_nRootKind = 2;
    f.Context().m_nThreadId = 1;
    key->LogSearchTreeMove(key->m_move, true); // opens thread 1's file

    // A clone with the same thread id shares the file; one with another id
    // writes a file of its own.
    std::unique_ptr<TSearchContext> sharing(f.Context().Clone(&*f.m_tp));
    std::unique_ptr<TSearchContext> own(f.Context().Clone(&*f.m_tp));
    own->m_nThreadId = 2;
    constexpr int kLines = 3000;
    auto writer = [&](TSearchContext* context) {
        TChessboard position = *key;
        position.m_pContext = context;
        for (int i = 0; i < kLines; ++i) {
            position.LogSearchTreeMove(position.m_move, (i & 1) != 0);
            position.LogSearchTreeResult(MR_NO_MATE);
        }
    };
    std::thread a(writer, &f.Context()), b(writer, sharing.get()), c(writer, own.get());
    a.join();
    b.join();
    c.join();
    own.reset(); // closes its own file
    sharing.reset();
    f.Context().CloseMovesLog();

    const std::string keyLine = "\t1.Ra1-a3 " + IdOf("7k/8/8/8/8/R7/8/4K3") + " Pass 2";
    const auto check = [&](const fs::path& file, size_t expectedLines, size_t headerLines) {
        const auto lines = ReadLines(file);
        ASSERT_EQ(lines.size(), expectedLines) << file;
        for (size_t i = headerLines; i < lines.size(); ++i)
            ASSERT_TRUE(lines[i] == keyLine || lines[i] == "\t\t1 ... a1-a3" || lines[i] == "\t1.no mate")
                << file << " line " << i << ": " << lines[i];
    };
    check(f.File(1), 2 + 2 * 2 * kLines, 1);
    check(f.File(2), 2 + 2 * kLines, 2);
    EXPECT_EQ(ReadLines(f.File(2))[1], "NextMultithreadingLevel analysis...");
}
