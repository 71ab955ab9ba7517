#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "register/temporary_register.h"
#include "solver/solve_root.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Black to move: Kg8, Kg7 and Kh7 are Black's replies; none is mated at once.
const char* const kBareQueen = "7k/8/8/8/8/8/8/K1Q5";
const char* const kBareQueenReplies[] = {"6k1/8/8/8/8/8/8/K1Q5", "8/6k1/8/8/8/8/8/K1Q5", "8/7k/8/8/8/8/8/K1Q5"};
const char* const kMateInOne = "k7/8/1K6/8/8/8/8/7R";       // 1.Rh8 mate
const char* const kStalemateTrap = "7k/5K2/8/6P1/8/8/8/8"; // 1.g6 stalemates

std::vector<std::string> Texts(const std::vector<TChessMove>& moves) {
    std::vector<std::string> out;
    for (const TChessMove& m : moves) out.push_back(MoveText(m));
    return out;
}

} // namespace

TEST(AreAllBlackRepliesMated, RegisterAndMateInOneSettleTheReplies) {
    struct TCase {
        const char* m_name;
        const char* m_fen;
        int m_nPlies;
        int m_nPliesAtRoot;
        int m_nPlanted;      // replies of kBareQueen planted as mates within 3 plies
        int m_nNoMate = -1;  // reply planted as no mate within 3 plies
        uint16_t m_shBound = 0;
        uint8_t m_expected;
    };
    const TCase cases[] = {
        {"every reply known", kBareQueen, 4, 11, 3, -1, 0, 1},
        {"one reply covered by nothing", kBareQueen, 4, 11, 2, -1, 0, 255},
        {"a reply known to escape", kBareQueen, 4, 11, 3, 1, 0, 0},
        {"short problem: no register asked", kBareQueen, 4, 9, 3, -1, 0, 255},
        {"bound -1 is the plies after the reply", kBareQueen, 4, 11, 3, -1, 0xFFFF, 1},
        {"every reply mated at once", "7k/1p6/6K1/8/8/8/8/2R5", 4, 11, 0, -1, 0, 1},
        {"checkmated", "7k/6Q1/6K1/8/8/8/8/8", 4, 11, 0, -1, 0, 1},
        {"stalemated", "7k/5Q2/6K1/8/8/8/8/8", 4, 11, 0, -1, 0, 0},
    };
    for (const TCase& c : cases) {
        RegisteredPosition p(c.m_fen, c.m_nPlies, c.m_nPliesAtRoot);
        for (int i = 0; i < c.m_nPlanted; ++i) p.PlantFen(kBareQueenReplies[i], 3, i != c.m_nNoMate);
        const TChessboard before = *p;
        EXPECT_EQ(p->AreAllBlackRepliesMated(c.m_shBound), c.m_expected) << c.m_name;
        EXPECT_TRUE(SameBoard(before, *p)) << c.m_name;
    }
    {
        // Only the mate-in-one test runs: a reply left open is not searched,
        // so nothing is stored for it.
        RegisteredPosition p(kBareQueen, 4);
        p.PlantFen(kBareQueenReplies[0], 3, true);
        p.PlantFen(kBareQueenReplies[1], 3, true);
        EXPECT_EQ(p->AreAllBlackRepliesMated(0), 255);
        EXPECT_EQ(p.LookupFen(kBareQueenReplies[2], 3), 254);
    }
    {
        // Replies known to be mated within 5 plies but not within 3: the bound counts.
        RegisteredPosition p(kBareQueen, 6);
        for (const char* r : kBareQueenReplies) p.PlantFen(r, 5, true);
        EXPECT_EQ(p->AreAllBlackRepliesMated(3), 255);
        EXPECT_EQ(p->AreAllBlackRepliesMated(0), 1);
    }
}

TEST(FindRegisterMateMove, NamesOnlyWhatIsProvenWhereTheRegisterMayBeAsked) {
    struct TCase {
        const char* m_name;
        const char* m_fen;
        int m_nPlies;
        int m_nPliesAtRoot;
        const char* m_lastFrom; // a last move played into the position, or null
        const char* m_lastTo;
        const char* m_expected; // "" for the null move
    };
    const TCase cases[] = {
        {"mates in one after every reply need no register", kMateInOne, 11, 11, nullptr, nullptr, "h1h2"},
        {"short problem", kMateInOne, 11, 9, nullptr, nullptr, ""},
        {"fewer than 3 plies left", kMateInOne, 1, 11, nullptr, nullptr, ""},
        {"en passant open after d7-d5", "k7/8/1K6/3pP3/8/8/8/7R", 11, 11, "d7", "d5", ""},
        {"the same squares after d6-d5", "k7/8/1K6/3pP3/8/8/8/7R", 11, 11, "d6", "d5", "h1h2"},
        {"the stalemating move is no mate", kStalemateTrap, 11, 11, nullptr, nullptr, ""},
        {"the first key in generation order", "7k/1p6/6K1/8/8/8/8/1R6", 11, 11, nullptr, nullptr, "b1b7"},
    };
    for (const TCase& c : cases) {
        RegisteredPosition p(c.m_fen, c.m_nPlies, c.m_nPliesAtRoot);
        if (c.m_lastFrom) p.SetLastMove(c.m_lastFrom, c.m_lastTo);
        TChessMove move{1, 2, 0, 0};
        p->FindRegisterMateMove(move, 0);
        EXPECT_EQ(move.IsNull() ? std::string() : MoveText(move), c.m_expected) << c.m_name;
        if (move.IsNull()) {
            EXPECT_EQ(move.m_nFrom, 0) << c.m_name;
        } else {
            const brute_force::Position after =
                brute_force::MakeMove(brute_force::ParsePlacement(c.m_fen), {move.m_nFrom, move.m_nTo, 0});
            EXPECT_TRUE(brute_force::Solver().BlackLoses(after, (c.m_nPlies + 1) / 2)) << c.m_name;
        }
    }
    EXPECT_FALSE(brute_force::MatesWithin(kStalemateTrap, 2));
}

TEST(FindRegisterMateMove, RegisterProvesTheRepliesOfTheMove) {
    // White to move: 1.Qf1-c1 leads into kBareQueen. Only what the register is
    // told about its replies makes the move count, and only within the bound.
    RegisteredPosition p("7k/8/8/8/8/8/8/K4Q2", 7);
    TChessMove move;
    p->FindRegisterMateMove(move, 0);
    EXPECT_TRUE(move.IsNull()) << MoveText(move);
    for (const char* r : kBareQueenReplies) p.PlantFen(r, 5, true);
    p->FindRegisterMateMove(move, 0);
    EXPECT_EQ(MoveText(move), "f1c1");
    p->FindRegisterMateMove(move, 5);
    EXPECT_TRUE(move.IsNull()) << "the replies are known as mates within 5 plies, not 3";
}

TEST(FindRegisterMateMoves, AskTheRegisterForThePositionFirst) {
    RegisteredPosition p("7k/1p6/6K1/8/8/8/8/1R6", 11);
    const TChessMove unchanged{5, 6, 0, 0};
    {
        // Unknown to the register: nothing, whatever the moves below prove.
        std::vector<TChessMove> list;
        TChessMove first = unchanged;
        uint8_t count = 9;
        p->FindRegisterMateMoves(first, &list, &count);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(first.m_nFrom, unchanged.m_nFrom);
        p->FindRegisterMateMoves(first);
        EXPECT_TRUE(first.IsNull());
    }
    p.Plant(11, true);
    {
        std::vector<TChessMove> list;
        TChessMove first = unchanged;
        uint8_t count = 0;
        p->FindRegisterMateMoves(first, &list, &count);
        ASSERT_EQ(count, list.size());
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(MoveText(first), MoveText(list.front()));
        TChessMove single;
        p->FindRegisterMateMoves(single);
        EXPECT_EQ(MoveText(single), MoveText(list.front()));
        // Each move is a mate in two: its replies are all mated at once.
        const auto keys = brute_force::FindKeys("7k/1p6/6K1/8/8/8/8/1R6", 2);
        for (const std::string& key : Texts(list)) {
            EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
        }
    }
}

// After a real solve has filled the register, the positions reached by the
// key and a reply are known there; every move named as mating in them mates
// within the plies left, checked by brute force at several plies.
TEST(FindRegisterMateMoves, NamedMovesAreRealMatesAfterASolve) {
    const char* const fens[] = {
        "4k3/8/8/4K3/8/8/8/7R",  // rook against bare king
        "7k/8/8/8/4K3/8/8/6Q1",  // queen against bare king
        "6k1/8/8/5K2/8/8/8/1R6",
        "k7/8/8/3K4/8/8/8/6R1",
        // Mate in five: too long for the quick proof's short tests, so the
        // search itself fills the register.
        "8/2k5/8/1K6/8/8/8/7R",
    };
    size_t named = 0;
    for (const char* fen : fens) {
        TestPosition tp(fen, 11);
        tp.m_problem.m_tempRegister.Resize(0x4000, false);
        tp->PrepareSolvingStart(11, true);
        std::vector<TChessMove> keys;
        SolveRoot<0>(&tp.m_board, 11, &keys, false, false, true, false, false, 1);
        ASSERT_FALSE(keys.empty()) << fen;
        TChessboard& root = tp.m_board;
        TChessboard* const afterKey = &tp.m_pContext->m_aBoardStack[root.m_shPliesLeft];
        *afterKey = root;
        afterKey->m_pParent = &root;
        TChessMove key = keys.front();
        ASSERT_EQ(afterKey->MakeWhiteMoveOutsideSearch(key), 1) << fen;
        TChessMove replies[kMaxMoves];
        TChessboard scratch = *afterKey;
        const int replyCount = scratch.GenerateLegalBlackMoves(replies);
        brute_force::Solver solver;
        for (int r = 0; r < replyCount; ++r) {
            TChessboard* const reached = &tp.m_pContext->m_aBoardStack[afterKey->m_shPliesLeft];
            for (uint16_t plies = 9; plies >= 3; plies -= 2) {
                *reached = *afterKey;
                reached->m_pParent = afterKey;
                TChessMove reply = replies[r];
                ASSERT_TRUE(reached->MakeBlackMoveOutsideSearch(reply)) << fen;
                reached->m_shPliesLeft = plies;
                std::vector<TChessMove> list;
                TChessMove first{0, 0, 0, 0};
                uint8_t count = 0;
                reached->FindRegisterMateMoves(first, &list, &count);
                named += list.size();
                brute_force::Position start;
                std::copy(reached->m_aSquares, reached->m_aSquares + 64, start.squares.begin());
                for (const TChessMove& m : list) {
                    const brute_force::Position after = brute_force::MakeMove(start, {m.m_nFrom, m.m_nTo, 0});
                    EXPECT_TRUE(solver.BlackLoses(after, (plies + 1) / 2))
                        << fen << " " << MoveText(replies[r]) << " " << MoveText(m) << " " << plies;
                }
            }
        }
    }
    EXPECT_GT(named, 0u) << "the solves left nothing to name";
}

// Precalculated data that hold no value for a reply prove nothing: a reply
// left to them stays open, so no key is named for it.
TEST(FindRegisterMateMove, DataWithoutAValueProveNoReplyLost) {
    RegisteredPosition p("7k/8/8/8/8/8/8/K4Q2", 7);
    // Inside a reply ordering started 16 plies from the end: the data of
    // small endings are asked for the replies.
    TChessboard outer = *p;
    outer.m_shPliesLeft = 16;
    p->m_pContext->m_nReplyOrderingNesting = 1;
    p->m_pContext->m_pReplyOrderingOuterBoard = &outer;
    const uint64_t code = p->GetPositionTypeCode();
    TTypeRunMark run("test data"); // lets the lookup hand out a register it did not load
    TGlobalRegister* const previous = g_globalRegisterSet.PeekGlobalRegister(code);
    TGlobalRegister unknown; // no data: every position reads as unknown
    g_globalRegisterSet.PutRegister(code, &unknown);
    EXPECT_LT(unknown.IsMateByIndex(&*p), 0);

    TChessMove move{1, 2, 0, 0};
    p->FindRegisterMateMove(move, 0);
    EXPECT_TRUE(move.IsNull()) << MoveText(move);
    RegisteredPosition replies(kBareQueen, 4);
    replies->m_pContext->m_nReplyOrderingNesting = 1;
    replies->m_pContext->m_pReplyOrderingOuterBoard = &outer;
    EXPECT_EQ(replies->AreAllBlackRepliesMated(0), 255);
    // The replies the register proves and one left to the data: still open.
    for (int i = 0; i < 2; ++i) replies.PlantFen(kBareQueenReplies[i], 3, true);
    EXPECT_EQ(replies->AreAllBlackRepliesMated(0), 255);
    g_globalRegisterSet.PutRegister(code, previous);
}

// Castling is judged over the whole line above the position: a rook that
// came back to h1 before the search's root started hides no right from the
// squares only if it never left, so the register is not asked.
TEST(FindRegisterMateMove, CastlingJudgedOverTheWholeLine) {
    const char* const fen = "k7/pp6/8/8/8/8/8/4K2R"; // 1.Rh8 mate
    struct TCase {
        const char* m_name;
        bool m_bRookArrived;   // the last move was Rh2-h1
        bool m_bRootIsItself;  // the search's root is the position, below that move
        const char* m_expected;
    };
    const TCase cases[] = {
        {"king and rook unmoved", false, false, "h1h8"},
        {"the rook came back below the root", true, false, ""},
        {"the rook came back above the root", true, true, ""},
    };
    for (const TCase& c : cases) {
        RegisteredPosition p(fen, 11);
        if (c.m_bRookArrived) p.SetLastMove("h2", "h1");
        if (c.m_bRootIsItself) p.m_pContext->m_pRootBoard = &*p;
        TChessMove move{1, 2, 0, 0};
        p->FindRegisterMateMove(move, 0);
        EXPECT_EQ(move.IsNull() ? std::string() : MoveText(move), c.m_expected) << c.m_name;
        std::vector<TChessMove> list;
        uint8_t count = 9;
        p.Plant(11, true);
        p->FindRegisterMateMoves(move, &list, &count);
        EXPECT_EQ(count, c.m_expected[0] ? 1 : 0) << c.m_name;
    }
    // A reply whose line moved the rook off h1 and back before the root is
    // not looked up: the register's mate for it proves nothing.
    for (bool rootIsItself : {false, true}) {
        RegisteredPosition p("k7/8/8/8/8/8/8/4K2R", 4); // Black to move; only Kb8, Ka7, Kb7
        p.SetLastMove("h2", "h1");
        if (rootIsItself) p.m_pContext->m_pRootBoard = &*p;
        for (const char* r : {"1k6/8/8/8/8/8/8/4K2R", "8/k7/8/8/8/8/8/4K2R", "8/1k6/8/8/8/8/8/4K2R"})
            p.PlantFen(r, 3, true);
        EXPECT_EQ(p->AreAllBlackRepliesMated(0), 255) << rootIsItself;
    }
}
