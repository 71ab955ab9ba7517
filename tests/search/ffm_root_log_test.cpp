// The search-tree log of a logging FindForcedMate root: the move line of the
// root move, a line per reply made, the mate line on the position after the
// root move, and the doubtful line of a root below the start position.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/ffm_root.h"
#include "search/ffm_search.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const std::string kSeparator(52, '-');

struct TRootLog {
    TScopedTempDir m_dir;
    TestPosition m_tp;
    TRootLog(const char* fen, int plies, uint8_t kind) : m_tp(fen, plies) {
        m_tp.m_problem.m_nNumber = 4;
        m_tp.m_problem.m_shSearchPlies = uint16_t(plies);
        m_tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        m_tp->m_nRootKind = 2;
        m_tp.m_pContext->m_nFFMKind = kind;
        m_tp->m_nHeuristicStateWord = m_tp->ComputeHeuristicStateWord();
    }
    uint8_t Run(TChessboard& root, const TChessMove& move, int8_t verify = 1, uint8_t quicker = 0) {
        m_tp.m_pContext->m_rootMove = move;
        m_tp.m_problem.m_shLFQMDepth = quicker ? 3 : -1;
        return FindMateFFMRoot(root, TFFMRootVariant{m_tp.m_pContext->m_nFFMKind, verify, 1, quicker});
    }
    fs::path File() const { return m_dir.Path() / "MovesLogger_problem4_thread0.log"; }
    std::vector<std::string> Lines() {
        m_tp.m_pContext->CloseMovesLog();
        return ReadLines(File());
    }
    // The move line the writer gives the position after `move`.
    std::string MoveLine(const TChessMove& move) {
        TChessboard after = *m_tp;
        TChessMove made = move;
        EXPECT_TRUE(after.MakeWhiteMove(made));
        std::string text;
        after.LastMoveToText(text);
        uint8_t squares[64];
        for (int i = 0; i < 64; ++i) squares[i] = uint8_t(after.m_aSquares[i] & ~MARK);
        return "\t1." + text + " " + ToAlphanum6(TChessboardId(squares)) + " Pass 2";
    }
};

} // namespace

// A root move that mates at once: its move line from the start position,
// then the mate line at the same depth.
TEST(FFMRootLog, MateByTheRootMove) {
    TRootLog f("k7/8/1K6/8/8/8/8/7R", 1, 1);
    const TChessMove rh8 = Mv("h1", "h8");
    const std::string moveLine = f.MoveLine(rh8);
    EXPECT_EQ(f.Run(*f.m_tp, rh8), MR_MATE);
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{kSeparator, moveLine, "\t1.mate"}));
}

// A quiet move at a kind-0 root is passed over before its line; from the
// start position the doubtful end of the list writes nothing either.
TEST(FFMRootLog, QuietMoveOfAKindZeroRootWritesNothing) {
    TRootLog f("k7/8/1K6/8/8/8/8/7R", 3, 0);
    EXPECT_EQ(f.Run(*f.m_tp, Mv("h1", "h7")), MR_NO_MATE);
    EXPECT_FALSE(fs::exists(f.File()));
}

// Below the start position the end of the list is a doubtful line on the
// root, with the reason the searches left, or SH_FINDFORCEDMATE for an
// empty list.
TEST(FFMRootLog, DoubtfulLinesOfARootBelowTheStart) {
    const struct {
        const char* fen;
        const char* whiteFirst[2];
        const char* blackFirst[2];
        TChessMove rootMove;
        int32_t reasonBefore;
        int32_t reasonAfter;
        const char* line;
    } cases[] = {
        // White has only a king and a pawn: the kind-0 list is empty.
        {"7k/7p/8/8/8/8/P7/K7", {"a2", "a3"}, {"h7", "h6"}, Mv("a3", "a4"), -1, int32_t(SH_FINDFORCEDMATE),
         "\t\t1 ...doubtful (SH_FINDFORCEDMATE)"},
        // The rook's checks are listed, the quiet root move is passed over.
        {"k7/7p/1K6/8/8/8/8/7R", {"b6", "c6"}, {"h7", "h6"}, Mv("h1", "h2"), -1, -1,
         "\t\t1 ...doubtful (-1 (temp.reg.))"},
    };
    for (const auto& c : cases) {
        TRootLog f(c.fen, 5, 0);
        TChessboard* first = f.m_tp.Play(*f.m_tp, Mv(c.whiteFirst[0], c.whiteFirst[1]));
        ASSERT_NE(first, nullptr);
        first->LogSearchTreeMove(first->m_move, true); // opens the file
        TChessboard* root = f.m_tp.Play(*first, Mv(c.blackFirst[0], c.blackFirst[1]));
        ASSERT_NE(root, nullptr);
        f.m_tp.m_pContext->m_nCutOffHeuristicBit = c.reasonBefore;
        EXPECT_EQ(f.Run(*root, c.rootMove), MR_NO_MATE) << c.fen;
        EXPECT_EQ(f.m_tp.m_pContext->m_nCutOffHeuristicBit, c.reasonAfter) << c.fen;
        const std::vector<std::string> lines = f.Lines();
        ASSERT_EQ(lines.size(), 3u) << c.fen;
        EXPECT_EQ(lines[2], c.line) << c.fen;
    }
}

// A proved quiet key of a #2: its move line, one line per reply made (each
// before the lines of its search, one TAB deeper), and the mate line last;
// the same lines with the quicker-mate setting on.
TEST(FFMRootLog, RepliesOfAProvedKey) {
    const char* const fen = "2k5/8/1K6/8/8/8/8/7R";
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 2);
    ASSERT_FALSE(keys.empty());
    bool proved = false;
    for (const std::string& key : keys) {
        for (uint8_t kind : {1, 3}) {
            TRootLog f(fen, 3, kind);
            const TChessMove move = Mv(key.substr(0, 2).c_str(), key.substr(2, 2).c_str());
            const std::string moveLine = f.MoveLine(move);
            if (f.Run(*f.m_tp, move) != MR_MATE) continue;
            proved = true;
            const brute_force::Position start = brute_force::ParsePlacement(fen);
            size_t replies = 0;
            for (const brute_force::Move& m : brute_force::LegalMoves(start))
                if (brute_force::MoveText(m) == key)
                    replies = brute_force::LegalMoves(brute_force::MakeMove(start, m)).size();
            const std::vector<std::string> lines = f.Lines();
            ASSERT_GE(lines.size(), 2 + replies);
            EXPECT_EQ(lines[0], kSeparator);
            EXPECT_EQ(lines[1], moveLine);
            EXPECT_EQ(lines[2].rfind("\t\t1 ... ", 0), 0u) << lines[2];
            EXPECT_EQ(lines.back(), "\t1.mate");
            size_t replyLines = 0, rootLines = 0;
            for (const std::string& l : lines) {
                replyLines += l.rfind("\t\t1 ... ", 0) == 0;
                rootLines += l.size() > 1 && l[0] == '\t' && l[1] != '\t';
            }
            EXPECT_EQ(replyLines, replies) << key;
            EXPECT_EQ(rootLines, 2u) << key; // the move line and the mate line
            TRootLog quicker(fen, 3, kind);
            ASSERT_EQ(quicker.Run(*quicker.m_tp, move, 1, 1), MR_MATE) << key;
            EXPECT_EQ(quicker.Lines(), lines) << key;
        }
    }
    EXPECT_TRUE(proved);
}

// After White took the black queen, the kind-7 root's kind-2 search below the
// root move leaves no line when it mates; without it the copied empty list
// ends in a doubtful line whose reason the root does not set.
TEST(FFMRootLog, QueenCaptureFallbackWritesNothing) {
    for (uint8_t fallback : {1, 0}) {
        TRootLog f("k7/7q/1K6/8/8/8/7R/8", 3, 7);
        TChessboard* afterCapture = f.m_tp.Play(*f.m_tp, Mv("h2", "h7"));
        ASSERT_NE(afterCapture, nullptr);
        afterCapture->LogSearchTreeMove(afterCapture->m_move, true); // opens the file
        TChessboard root = *f.m_tp.Play(*afterCapture, Mv("a8", "b8"));
        TSearchContext& ctx = *f.m_tp.m_pContext;
        ctx.m_bHeuristicsFallback = fallback;
        ctx.m_nWorkerMode = 1; // an empty node list
        ctx.m_nWorkerListCount = 0;
        ctx.m_pWorkerList = nullptr;
        ctx.m_nCutOffHeuristicBit = -1;
        EXPECT_EQ(f.Run(root, Mv("h7", "h8")), fallback);
        EXPECT_EQ(ctx.m_nCutOffHeuristicBit, -1);
        std::vector<std::string> lines = f.Lines();
        ASSERT_EQ(lines.size(), fallback ? 2u : 3u);
        if (!fallback) {
            EXPECT_EQ(lines[2], "\t\t1 ...doubtful (-1 (temp.reg.))");
        }
    }
}
