// State tests of the special heuristics and the problem's stored move sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "search/node_filter.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Queen squares d4, e5, f6, d6; rook squares b7, b6, b5; the pattern is the
// position "k7/1r6/8/2p5/3Q4/8/8/7K" itself.
constexpr const char* kPatternFen = "k7/1r6/8/2p5/3Q4/8/8/7K";

void SetBox(TestPosition& pos) {
    const uint8_t box[8] = {Sq("d4"), Sq("e5"), Sq("f6"), Sq("d6"), Sq("b7"), Sq("b6"), Sq("b5"), 9};
    std::memcpy(pos.m_pContext->m_aZugzwangTriangleBox, box, 8);
}

TEST(ZugzwangTrianglePattern, ForgivesOnlyTheBoxSquaresAndBlackPawns) {
    TestPosition patternPos(kPatternFen);
    TZugzwangTrianglePattern pattern;
    std::memcpy(pattern.m_aSquares, patternPos->m_aSquares, 64);
    const struct {
        const char* fen;
        bool expected;
        const char* why;
    } cases[] = {
        {kPatternFen, true, "the pattern itself"},
        {"k7/1r6/4Q3/2p5/8/8/8/7K", false, "the queen on e6 is outside the box"},
        {"k7/1r6/8/2p1Q3/8/8/8/7K", true, "the queen on another queen square"},
        {"k7/8/1r6/2p5/3Q4/8/8/7K", true, "the rook on another rook square"},
        {"k7/2r5/8/2p5/3Q4/8/8/7K", false, "the rook outside its squares"},
        {"k7/1r6/8/8/2pQ4/8/8/7K", true, "black pawn squares agree either way"},
        {"k7/1r6/8/2N5/3Q4/8/8/7K", true, "another piece where the pattern has a pawn"},
        {"k7/1r6/8/2Q5/8/8/8/7K", false, "the white queen where the pattern has a pawn"},
        {"k7/1r6/8/2p5/3Q4/8/8/6QK", false, "two white queens"},
        {"k7/1b6/8/2p5/3Q4/8/8/7K", false, "no black rook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen);
        SetBox(pos);
        EXPECT_EQ(pos->MatchesZugzwangTrianglePattern(pattern), c.expected);
    }
}

// A context that has found no box yet forgives no square: with its squares
// read as a1, the queen on a1 beside a black pawn on the pattern's queen
// square would match.
TEST(ZugzwangTrianglePattern, ANewContextHasNoBoxSquares) {
    TestPosition patternPos(kPatternFen);
    TZugzwangTrianglePattern pattern;
    std::memcpy(pattern.m_aSquares, patternPos->m_aSquares, 64);
    TestPosition pos("k7/1r6/8/2p5/3p4/8/8/Q6K");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pos.m_pContext->m_aZugzwangTriangleBox[i], 255) << i;
    EXPECT_FALSE(pos->MatchesZugzwangTrianglePattern(pattern));
}

TEST(ZugzwangTrianglePattern, QueenMovesComeFirst) {
    // The queen on the fourth box square goes to the third (d4) or second (e5).
    TestPosition pos("k7/1r6/8/8/8/8/8/3Q3K");
    const uint8_t box[8] = {Sq("a4"), Sq("e5"), Sq("d4"), Sq("d1"), 255, 255, 255, 9};
    std::memcpy(pos.m_pContext->m_aZugzwangTriangleBox, box, 8);
    pos->m_nSpecialHeuristics = SH_ZUGZWANGTRIANGLES;
    TChessMove moves[] = {Mv("h1", "g1"), Mv("d1", "d4"), Mv("h1", "h2"), Mv("d1", "e5")};
    MoveZugzwangTriangleMovesFirst(*pos, 4, moves);
    std::vector<std::string> order;
    for (const TChessMove& m : moves) order.push_back(MoveText(m));
    EXPECT_EQ(order, (std::vector<std::string>{"d1e5", "d1d4", "h1g1", "h1h2"}));
}

TEST(WatchedBlackFigures, BlockedOnlyWhileTouchedShutInAndUnmoved) {
    const struct {
        const char* fen;
        const char *from, *to; // the last move
        std::vector<const char*> listed;
        bool expected;
        const char* why;
    } cases[] = {
        // Rook a8 shut in by the knight on b8 and the pawn on a7.
        {"rn5k/p7/8/8/8/8/8/K7", "c6", "b8", {"a8"}, true, "the knight came next to the rook"},
        {"rn5k/8/p7/8/8/8/8/K7", "c6", "b8", {"a8"}, false, "a7 is free"},
        {"rn5k/p1b5/8/8/8/8/8/K7", "d6", "c7", {"b8"}, false, "the last move touched a knight only"},
        {"rn5k/p7/8/8/8/8/8/K7", "c6", "b8", {"a8", "b8"}, false, "a listed figure has moved"},
        // Knight a8 with b6 and c7 held by black pieces; the rook on b8 in contact.
        {"nrb4k/1pp5/1p6/8/8/8/8/K7", "d7", "c8", {"a8", "b8"}, true, "knight squares all black"},
        {"nrb4k/1p6/1p6/8/8/8/8/K7", "d7", "c8", {"a8", "b8"}, false, "c7 is free for the knight"},
        // Bishop c8: b7 and d7 black; the diagonal contact counts for it.
        {"2b4k/1p1n4/8/8/8/8/8/K7", "e5", "d7", {"c8"}, true, "the knight arrived diagonally"},
        {"2b4k/1p1n4/8/8/8/8/8/K7", "e5", "d7", {}, false, "nothing listed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 5);
        pos.SetLastMove(c.from, c.to);
        TSearchContext& ctx = *pos.m_pContext;
        ctx.m_nWatchedFigureCount = uint8_t(c.listed.size());
        for (size_t i = 0; i < c.listed.size(); ++i) ctx.m_aWatchedFigureSquares[i] = Sq(c.listed[i]);
        EXPECT_EQ(pos->AreListedBlackFiguresStillBlocked(), c.expected);
    }
}

TEST(WatchedBlackFigures, PawnsOnWatchedSquaresAreCountedAtTheRoot) {
    TestPosition pos("k7/8/1p6/p7/8/8/8/K7", 7);
    TSearchContext& ctx = *pos.m_pContext;
    ctx.m_nWatchedFigureCount = 3;
    ctx.m_aWatchedFigureSquares[0] = Sq("a5");
    ctx.m_aWatchedFigureSquares[1] = Sq("b6");
    ctx.m_aWatchedFigureSquares[2] = Sq("c6");
    EXPECT_EQ(pos->CountBlackPawnsOnWatchedSquares(), 2);
    // Below the root the root's pawns count: b6 advanced there since.
    TChessboard* child = pos.Play(*pos, Mv("a1", "a2"));
    ASSERT_NE(child, nullptr);
    TChessboard* grandchild = pos.Play(*child, Mv("b6", "b5"));
    ASSERT_NE(grandchild, nullptr);
    ctx.m_pRootBoard = &*pos;
    EXPECT_EQ(grandchild->CountBlackPawnsOnWatchedSquares(), 2);
    // A pawn the set-up marked blocked is still a pawn.
    pos->m_aSquares[Sq("a5")] |= MARK;
    EXPECT_EQ(pos->CountBlackPawnsOnWatchedSquares(), 2);
    ctx.m_nWatchedFigureCount = 0;
    EXPECT_EQ(pos->CountBlackPawnsOnWatchedSquares(), 0);
}

TEST(Stalemate, BlackStalematedAndWhiteMovesOntoSquare) {
    const struct {
        const char* fen;
        bool stalemated;
    } cases[] = {
        {"k7/8/1Q6/8/8/8/8/K7", true},
        {"k7/8/1QK5/8/8/8/8/8", true},
        {"k7/1Q6/2K5/8/8/8/8/8", false}, // in check and mated
        {"k7/8/1Q6/8/8/8/p7/K7", true},  // the white king blocks the pawn
        {"k7/8/1Q6/7p/8/8/8/K7", false}, // the h-pawn can move
        {"kb6/8/1QK5/8/8/8/8/8", false}, // the bishop can move
        {"kb5R/8/1K6/8/8/8/8/8", true},  // the bishop is pinned along the edge
        {"k7/1nK5/1P6/3B4/8/8/8/8", true}, // the knight is pinned on the diagonal
        {"k7/1nK5/1P6/8/8/8/8/8", false},  // the same knight free
        {"k7/8/1QK5/8/8/8/1p6/2N5", false}, // the pawn takes the knight
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 2);
        EXPECT_EQ(pos->IsBlackStalemated(), c.stalemated) << c.fen;
    }
    // A pawn the set-up marked blocked may still capture.
    TestPosition marked("k7/8/1QK5/8/8/8/1p6/2N5", 2);
    marked->m_aSquares[Sq("b2")] |= MARK;
    EXPECT_FALSE(marked->IsBlackStalemated());
    // Every white move onto b6 stalemates; onto c7 the queen gives check.
    TestPosition pos("k7/8/8/8/8/8/1Q6/K7", 3);
    EXPECT_TRUE(pos->DoAllWhitePieceMovesStalemate(Sq("b6")));
    EXPECT_FALSE(pos->DoAllWhitePieceMovesStalemate(Sq("b7")));
    EXPECT_TRUE(pos->DoAllWhitePieceMovesStalemate(Sq("h7"))); // no white piece gets there
}

TZugzwangMoveEntry EntryWithSquares(const TChessboard& position, std::vector<const char*> squares) {
    TZugzwangMoveEntry entry;
    entry.m_position = position;
    for (size_t i = 0; i < squares.size(); ++i) entry.m_aAnalysis[i] = Sq(squares[i]);
    entry.m_aAnalysis[23] = uint8_t(squares.size());
    return entry;
}

TEST(ProblemMoveMap, LastMovePairIsFoundUnderTheParentsMove) {
    TestPosition pos("k7/8/8/8/8/8/8/R3K3", 6);
    pos.SetLastMove("a3", "a1"); // the position's own last move
    pos.m_parent.m_move = Mv("e2", "e1");
    auto& map = pos.m_problem.m_pZugzwangMoves;
    EXPECT_FALSE(pos->IsLastMovePairInProblemMoveMap());
    map = std::make_unique<TZugzwangMoveMap>();
    EXPECT_FALSE(pos->IsLastMovePairInProblemMoveMap());
    (*map)[Mv("e2", "e1")] = EntryWithSquares(*pos, {"h3", "a2"});
    EXPECT_FALSE(pos->IsLastMovePairInProblemMoveMap()); // a3 not listed
    (*map)[Mv("e2", "e1")] = EntryWithSquares(*pos, {"h3", "a3"});
    EXPECT_TRUE(pos->IsLastMovePairInProblemMoveMap());
    (*map).clear();
    (*map)[Mv("d2", "e1")] = EntryWithSquares(*pos, {"a3"});
    EXPECT_FALSE(pos->IsLastMovePairInProblemMoveMap()); // another key
    // A count byte beyond the list's room is not read past the list.
    (*map)[Mv("e2", "e1")].m_aAnalysis[23] = 200;
    EXPECT_FALSE(pos->IsLastMovePairInProblemMoveMap());
}

TEST(ProblemMoveMap, StoredMovesTowardTheMapsPositions) {
    TestPosition pos("7k/8/8/8/8/8/8/R3K3", 15);
    TestPosition rookMoved("7k/8/8/8/8/8/R7/4K3", 15);
    TestPosition kingMoved("7k/8/8/8/8/8/8/R2K4", 15);
    auto& map = pos.m_problem.m_pZugzwangMoves;
    map = std::make_unique<TZugzwangMoveMap>();
    (*map)[Mv("h1", "h2")] = EntryWithSquares(*kingMoved, {});
    (*map)[Mv("h1", "h3")] = EntryWithSquares(*rookMoved, {});
    TChessMove moves[kMaxMoves];
    const uint8_t n = pos->ListStoredProblemMoves(moves);
    std::vector<std::string> found;
    for (uint8_t i = 0; i < n; ++i) found.push_back(MoveText(moves[i]));
    EXPECT_EQ(found, (std::vector<std::string>{"a1a2", "e1d1"}));
    pos->m_shPliesLeft = 13;
    EXPECT_EQ(pos->ListStoredProblemMoves(moves), 0);
}

} // namespace

// ---- Keys of the single-queen target search ----

namespace {

// Lone queens that mate in three. The staged search finds its keys among the
// queen's moves in the first; in the second no stage reaches a mate.
constexpr const char* kStagedMate = "k7/p7/P7/8/3K4/8/8/7Q";
constexpr const char* kNoStagedMate = "k7/8/8/2K5/8/8/8/7Q";

std::set<std::string> KeyTexts(const std::vector<TChessMove>& moves) {
    std::set<std::string> out;
    for (const TChessMove& m : moves) out.insert(MoveText(m));
    return out;
}

struct TSingleQueenSolve {
    TestPosition tp;
    explicit TSingleQueenSolve(const char* fen, uint8_t mode = SM_ALL_SOLUTIONS) : tp(fen, 5) {
        tp.m_problem.m_nSolveMode = mode;
        tp->m_nSpecialHeuristics = TSpecialHeuristics(SH_SINGLEQUEENMATE | SH_KEEPKINGONTHEEDGE);
    }
};

// The arguments of each report, to see that the callback gets the
// move, its text and the problem's number and description.
struct TReport {
    uint32_t move;
    std::string text;
    uint32_t number;
    std::wstring description;
};
std::vector<TReport> g_reports;

} // namespace

// Found keys are real mates (the brute force agrees); the position keeps
// SH_SINGLEQUEENMATE alone. Without success the bit goes and the rest of the
// set stays.
TEST(SingleQueenMateMoves, KeysAreMatesAndTheSetFollowsTheOutcome) {
    {
        TSingleQueenSolve s(kStagedMate);
        std::vector<TChessMove> keys;
        ASSERT_TRUE(s.tp->CollectSingleQueenMateMoves(keys));
        ASSERT_FALSE(keys.empty());
        const std::vector<std::string> brute = brute_force::FindKeys(kStagedMate, 3);
        for (const std::string& k : KeyTexts(keys)) EXPECT_NE(std::find(brute.begin(), brute.end(), k), brute.end()) << k;
        EXPECT_EQ(keys.size(), KeyTexts(keys).size());
        EXPECT_EQ(uint32_t(s.tp->m_nSpecialHeuristics), uint32_t(SH_SINGLEQUEENMATE));
    }
    {
        ASSERT_TRUE(brute_force::MatesWithin(kNoStagedMate, 3));
        TSingleQueenSolve s(kNoStagedMate);
        std::vector<TChessMove> keys;
        EXPECT_FALSE(s.tp->CollectSingleQueenMateMoves(keys));
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(uint32_t(s.tp->m_nSpecialHeuristics), uint32_t(SH_KEEPKINGONTHEEDGE));
        EXPECT_EQ(s.tp->m_nHeuristicStateWord, s.tp->ComputeHeuristicStateWord());
    }
    // Precalculated data in use: nothing is tried and the set is kept.
    TSingleQueenSolve s(kStagedMate);
    s.tp->m_shSearchFlags |= SF_PRECALCULATED_DATA;
    std::vector<TChessMove> keys;
    EXPECT_FALSE(s.tp->CollectSingleQueenMateMoves(keys));
    EXPECT_EQ(uint32_t(s.tp->m_nSpecialHeuristics), uint32_t(SH_SINGLEQUEENMATE | SH_KEEPKINGONTHEEDGE));
}

// A key the vector already holds is not added twice, and in all-solutions
// mode every move of the vector is reported, the one held before included.
TEST(SingleQueenMateMoves, VectorStaysUniqueAndIsReportedWhole) {
    std::set<std::string> found;
    {
        TSingleQueenSolve s(kStagedMate);
        std::vector<TChessMove> keys;
        ASSERT_TRUE(s.tp->CollectSingleQueenMateMoves(keys));
        found = KeyTexts(keys);
    }
    const std::string held = *found.begin();
    TSingleQueenSolve s(kStagedMate);
    g_reports.clear();
    s.tp.m_problem.m_pfnResultCallback = [](uint32_t move, const char* text, uint32_t number,
                                            const wchar_t* description) {
        g_reports.push_back({move, text ? text : "", number, description ? description : L"(none)"});
    };
    s.tp.m_problem.m_nNumber = 17;
    s.tp.m_problem.m_description = L"staged queen";
    const TChessMove other = Mv("d4", "e5");
    std::vector<TChessMove> keys = {Mv(held.substr(0, 2).c_str(), held.substr(2, 2).c_str()), other};
    ASSERT_TRUE(s.tp->CollectSingleQueenMateMoves(keys));
    std::set<std::string> expected = found;
    expected.insert("d4e5");
    EXPECT_EQ(KeyTexts(keys), expected);
    EXPECT_EQ(keys.size(), expected.size());
    // Each key in the vector's order, with the problem's number and text.
    ASSERT_EQ(g_reports.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(g_reports[i].move, MoveToUint32(keys[i]));
        EXPECT_EQ(g_reports[i].number, 17u);
        EXPECT_EQ(g_reports[i].description, L"staged queen");
    }
    EXPECT_EQ(g_reports[1].text, "Kd4-e5");
    // First-solution mode reports nothing: the driver does.
    TSingleQueenSolve first(kStagedMate, SM_FIRST_SOLUTION);
    g_reports.clear();
    first.tp.m_problem.m_pfnResultCallback = s.tp.m_problem.m_pfnResultCallback;
    std::vector<TChessMove> one;
    ASSERT_TRUE(first.tp->CollectSingleQueenMateMoves(one));
    EXPECT_EQ(one.size(), 1u);
    EXPECT_TRUE(g_reports.empty());
}

// Keys left in the context by an earlier solve are not taken for this one's.
TEST(SingleQueenMateMoves, KeysOfAnEarlierSolveDoNotCount) {
    TSingleQueenSolve s(kNoStagedMate);
    s.tp.m_pContext->m_aTargetSearchKeys.push_back(Mv("h1", "h8"));
    std::vector<TChessMove> keys;
    EXPECT_FALSE(s.tp->CollectSingleQueenMateMoves(keys));
    EXPECT_TRUE(keys.empty());
}
