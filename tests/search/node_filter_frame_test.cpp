// The node move filter's frame and its opening stages: the exits and the
// cap, the tablebase decision, the early node flags, the ordering values,
// the material patterns and the choice of the pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "online/lichess_client.h"
#include "platform/settings.h"
#include "precalc/global_register.h"
#include "problem/move_lists.h"
#include "search/filter_opening_stages.h"
#include "solver/root_filter.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Settings a test changes, put back when it ends.
struct SettingsGuard {
    // The fields read the globals when the guard is built, so a test must declare its guard before
    // it changes any of the three settings.
    int16_t levels = LichessLevels.load();
    uint8_t ratio = MaxMemRatioForPrecalculatedData.load();
    uint8_t off = SpecialHeuristicsOff.load();
    // Runs on every way out of the test, a failed ASSERT included, since ASSERT returns from the
    // function. It also empties the stored answers, so an answer planted by one test is not found
    // by the next.
    ~SettingsGuard() {
        LichessLevels = levels;
        MaxMemRatioForPrecalculatedData = ratio;
        SpecialHeuristicsOff = off;
        ClearLiChessAnswerMap();
    }
};

// The result is given from the side of the player to move after the move. For a White move
// LICHESS_LOSS therefore means that Black is lost, and such an entry is a win for White. A
// distance that is not known is passed as kLiChessNoDtm.
TLiChessMove Entry(const char* from, const char* to, int8_t wdl, int16_t dtm, uint8_t dtz) {
    TLiChessMove e;
    e.m_nFrom = Sq(from);
    e.m_nTo = Sq(to);
    e.m_nWdl = wdl;
    e.m_shDtm = dtm;
    e.m_nDtz = dtz;
    return e;
}

// Stores the answer for the position as if the service had given it, so that
// no query leaves the process.
void StoreAnswer(const TChessboard& board, std::vector<TLiChessMove> moves) {
    // The verdict for the position itself is fixed at a win in 9, whatever moves are passed. The
    // tests that use it vary the move entries alone.
    TLiChessAnswer answer;
    answer.m_nWdl = LICHESS_WIN;
    answer.m_shDtm = 9;
    answer.m_nDtz = 9;
    // The count has to be taken before the next line moves the vector away; afterwards its size
    // could no longer be relied on.
    answer.m_shMoveCount = int16_t(moves.size());
    answer.m_moves = std::move(moves);
    // The answer map is shared between threads, so the lock is held while the entry is written.
    // The answer goes in as a shared pointer to a constant, which lets a reader keep it after the
    // map is cleared.
    std::lock_guard hold(g_liChessAnswersLock);
    g_liChessAnswers[LiChessKey(board, 0)] = std::make_shared<const TLiChessAnswer>(answer);
}

// Joins the moves with single spaces, as in "d1h5 d1d5", and gives an empty text for n = 0.
// Comparing two such texts checks the order of the moves as well as which moves are there.
std::string ListText(const TChessMove* moves, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? " " : "") + MoveText(moves[i]);
    return t;
}

TEST(NodeFilterFrame, PlainSearchAndEmptyListPassThroughWithNestingRestored) {
    SettingsGuard settings;
    LichessLevels = -1;
    TestPosition pos("k7/8/1K6/8/8/8/8/7Q", 13);
    TChessMove moves[kMaxMoves];
    const uint8_t n = pos->GenerateAllLegalWhiteMoves(moves);
    ASSERT_GT(n, 10);
    // With 1 the special heuristics are off and the search is plain; with 0 they are on, and then
    // the empty list alone is passed.
    for (uint8_t off : {uint8_t(1), uint8_t(0)}) {
        SpecialHeuristicsOff = off;
        TChessMove list[kMaxMoves];
        std::copy(moves, moves + n, list);
        // The two counts start at 7 so that a zero afterwards must have been written by the
        // filter, which has to clear them even when it returns at once.
        uint8_t decided = 7, marked = 7, relaxation = 0;
        pos.m_pContext->m_nFilterNesting = 0;
        // The plain search keeps the list as it came (scoring it would run
        // the passes' look-aheads, far too long for a test without registers).
        if (off) {
            EXPECT_EQ(pos->FilterNodeMoves(n, list, decided, marked, false, relaxation), n);
            EXPECT_EQ(decided, 0);
            EXPECT_EQ(marked, 0);
            EXPECT_EQ(pos.m_pContext->m_nFilterNesting, 0);
            EXPECT_EQ(ListText(list, n), ListText(moves, n));
        }
        // An empty list must leave by an early exit that still clears the decided count and brings
        // the nesting back to 0, with the heuristics on or off.
        EXPECT_EQ(pos->FilterNodeMoves(0, list, decided, marked, false, relaxation), 0) << "off " << int(off);
        EXPECT_EQ(decided, 0);
        EXPECT_EQ(pos.m_pContext->m_nFilterNesting, 0);
    }
}

TEST(TablebaseStage, MateKeysOfAnswerEntries) {
    // For a White move a loss of the opponent gives a positive key and a win a negative one; for a
    // Black move the signs are the other way round. A result without a distance takes the limit
    // 32767 with that sign, and an unknown result without a distance takes -32768, which keeps it
    // apart from a draw at 0. The even count is made odd in the White row with -8, while Black's 6
    // stays 6.
    const struct {
        int8_t wdl;
        int16_t dtm;
        bool white;
        int16_t key;
    } cases[] = {
        {LICHESS_LOSS, -7, true, 7},
        {LICHESS_LOSS, -8, true, 9}, // an even count made odd
        {LICHESS_WIN, 5, true, -5},
        {LICHESS_WIN, kLiChessNoDtm, true, -32767},
        {LICHESS_LOSS, kLiChessNoDtm, true, 32767},
        {LICHESS_DRAW, kLiChessNoDtm, true, 0},
        {LICHESS_UNKNOWN, kLiChessNoDtm, true, -32768},
        {LICHESS_UNKNOWN, 0, true, 0},
        {LICHESS_WIN, 6, false, 6},
        {LICHESS_WIN, kLiChessNoDtm, false, 32767},
        {LICHESS_LOSS, kLiChessNoDtm, false, -32767},
        {LICHESS_UNKNOWN, kLiChessNoDtm, false, -32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiChessMateKey(c.wdl, c.dtm, c.white), c.key) << int(c.wdl) << " " << c.dtm << " " << c.white;
}

TEST(TablebaseStage, WinningMovesKeptWithTheirZeroingDistance) {
    // With 13 plies left the key 7 is in time and 15 is too late. The key 32767 stands for a win
    // of unknown length and is kept too, although the number is far above 13.
    TestPosition pos("k7/8/2K5/8/8/8/8/3Q4", 13);
    TKnownResultMap map;
    TMoveSetResult r;
    TChessMove a = Mv("d1", "d5"), b = Mv("d1", "a4"), c = Mv("d1", "h5"), d = Mv("d1", "d2");
    // The score byte of a move filed in the map carries its zeroing distance, and the kept moves
    // must show it afterwards.
    a.m_nScore = 3;
    c.m_nScore = 11;
    d.m_nScore = 1;
    MoveMapLowerBound(map[7], r, a);
    MoveMapLowerBound(map[32767], r, c);
    MoveMapLowerBound(map[15], r, d); // mates, but too late
    TChessMove list[] = {d, c, b, a};
    // The move d1a4 is in no entry and d1d2 is filed under 15, so both go. The two that stay keep
    // the order of the list, d1h5 before d1d5, and are not sorted by mate length.
    EXPECT_EQ(pos->KeepLiChessWinningMoves(list, 4, map), 2);
    EXPECT_EQ(ListText(list, 2), "d1h5 d1d5");
    EXPECT_EQ(list[0].m_nScore, 11);
    EXPECT_EQ(list[1].m_nScore, 3);
    // No winning entry: the list stays as it is.
    TKnownResultMap none;
    // A negative key is a loss for White and 0 a draw, so nothing here counts as a win. The filter
    // must not empty the list in that case, because the node would be left without a move.
    MoveMapLowerBound(none[-5], r, a);
    MoveMapLowerBound(none[0], r, b);
    TChessMove same[] = {d, c, b, a};
    EXPECT_EQ(pos->KeepLiChessWinningMoves(same, 4, none), 4);
    EXPECT_EQ(ListText(same, 4), "d1d2 d1h5 d1a4 d1d5");
}

TEST(TablebaseStage, OnlyAMateDistanceIsDecisive) {
    TKnownResultMap map;
    TMoveSetResult r;
    // These four keys carry no mate length: the draw, the win and the loss of unknown length, and
    // the unknown result. Even together they must not count as a mate distance.
    for (int16_t key : {int16_t(0), int16_t(32767), int16_t(-32768), int16_t(-32767)})
        MoveMapLowerBound(map[key], r, Mv("d1", "d2"));
    EXPECT_FALSE(HasLiChessMateDepth(map));
    for (int16_t key : {int16_t(7), int16_t(-5)}) {
        // Each round adds its key to a fresh copy, so 7 and -5 are each shown to be enough alone.
        // A known distance counts for either side.
        TKnownResultMap more = map;
        MoveMapLowerBound(more[key], r, Mv("d1", "d5"));
        EXPECT_TRUE(HasLiChessMateDepth(more)) << key;
    }
}

// The tablebase proves two mates in time: the filter returns at once with
// those first, the win of unknown length after them, the rest dropped.
TEST(TablebaseStage, MatesInTimeDecideTheNode) {
    SettingsGuard settings;
    MaxMemRatioForPrecalculatedData = 0;
    // The node is the root when the plies left equal the plies at the root; 15 of 17 means that
    // one White move and one Black reply have been played. The global level of 1 reaches the root
    // alone, while the problem's own level of 2 also covers the node one move further down.
    const struct {
        int16_t levels, problemLevels;
        int pliesLeft, pliesAtRoot;
        bool decides;
    } cases[] = {
        {1, -1, 13, 13, true},   // the root
        {1, -1, 15, 17, false},  // one move played: only the root asks
        {-1, 2, 15, 17, true},   // the problem's own levels
        {1, -1, 11, 11, false},  // too few plies for the stage
    };
    for (const auto& k : cases) {
        LichessLevels = k.levels;
        TestPosition pos("k7/8/2K5/8/8/8/8/3Q4", k.pliesLeft);
        pos->m_shPliesAtRoot = uint16_t(k.pliesAtRoot);
        pos.m_problem.m_shLichessLevels = k.problemLevels;
        // The keys are 9 for d1a4 (8 made odd), 7 for d1d5 and 32767 for d1h5. The entry for d1d2
        // is a win for Black, and d1e1, which is in the list below, has no entry at all.
        StoreAnswer(*pos, {Entry("d1", "d2", LICHESS_WIN, 5, 4), Entry("d1", "h5", LICHESS_LOSS, kLiChessNoDtm, 12),
                           Entry("d1", "a4", LICHESS_LOSS, -8, 6), Entry("d1", "d5", LICHESS_LOSS, -7, 5)});
        TChessMove list[] = {Mv("d1", "d2"), Mv("d1", "h5"), Mv("d1", "a4"), Mv("d1", "d5"), Mv("d1", "e1")};
        uint8_t decided = 0, marked = 0, relaxation = 0;
        // The answer is already stored, so the count of running queries must come out as it went
        // in, whatever else the process has counted before.
        const int32_t inFlight = g_nLiChessQueriesInFlight.load();
        const uint8_t n = pos->FilterNodeMoves(5, list, decided, marked, false, relaxation);
        EXPECT_EQ(pos.m_pContext->m_nFilterNesting, 0);
        EXPECT_EQ(g_nLiChessQueriesInFlight.load(), inFlight);
        if (k.decides) {
            // Two moves are decided, those with a proven mate within the plies left. The third is
            // returned as well but is not part of this count.
            EXPECT_EQ(decided, 2);
            ASSERT_EQ(n, 3);
            // The mates stand in list order, so the 9 comes before the 7. The win of unknown
            // length follows and has its zeroing distance of 12 as its score.
            EXPECT_EQ(ListText(list, 3), "d1a4 d1d5 d1h5");
            EXPECT_EQ(list[2].m_nScore, 12);
        } else {
            EXPECT_EQ(decided, 0) << k.pliesLeft;
            EXPECT_EQ(n, 5);
        }
        // The four rows use the same position, so the answer is removed before the next row stores
        // its own.
        ClearLiChessAnswerMap();
    }
}

// An answer without a winning move keeps the list, and its moves get no
// rank: the score bytes the filter was handed (never written by the move
// generators) must not become ranks that scale the filter's scores.
TEST(TablebaseStage, AnswerWithoutAWinGivesNoRanks) {
    SettingsGuard settings;
    MaxMemRatioForPrecalculatedData = 0;
    LichessLevels = 1;
    const TChessMove moves[] = {Mv("d1", "d2"), Mv("d1", "h5"), Mv("d1", "a4"), Mv("d1", "d5"),
                                Mv("c6", "b6")};
    // Holds the result of the first round, moves and scores together, as the measure for the later
    // rounds. It must live outside the loop.
    std::string order;
    // The three values stand for whatever the score byte may hold on entry: zero, a large positive
    // number and a negative one.
    for (const int8_t handed : {int8_t(0), int8_t(90), int8_t(-3)}) {
        SCOPED_TRACE(int(handed));
        TestPosition pos("k7/8/2K5/8/8/8/8/3Q4", 13);
        // Two draws and three moves without an entry: the answer is there, but it holds no winning
        // move.
        StoreAnswer(*pos, {Entry("d1", "d2", LICHESS_DRAW, kLiChessNoDtm, 0),
                           Entry("d1", "h5", LICHESS_DRAW, kLiChessNoDtm, 0)});
        TChessMove list[5];
        std::copy(std::begin(moves), std::end(moves), list);
        for (TChessMove& m : list) m.m_nScore = handed;
        TNodeFilterFrame f;
        uint8_t decided = 0, marked = 0;
        f.nMoves = 5;
        f.pMoves = list;
        f.pDecided = &decided;
        f.pMarkedCount = &marked;
        // False means that the stage has not settled the node and the filter goes on with its
        // list.
        EXPECT_FALSE(RunTablebaseStage(*pos, f));
        ASSERT_EQ(f.nMoves, 5);
        // An answer was found, so the ranks are marked as present, yet each is 255, which means no
        // rank. The handed values 0, 90 and -3 must not show up here.
        EXPECT_TRUE(f.bTablebaseRanks);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(f.aTablebaseRanks[i], 255) << i;

        // The whole filter orders the list alike, whatever bytes it was handed.
        std::copy(std::begin(moves), std::end(moves), list);
        for (TChessMove& m : list) m.m_nScore = handed;
        uint8_t relaxation = 0;
        // The list was refilled before this call because the stage above worked on the same array.
        // Both runs must start from the same five moves and the same handed byte.
        const uint8_t n = pos->FilterNodeMoves(5, list, decided, marked, false, relaxation);
        std::string text = ListText(list, n);
        for (int i = 0; i < n; ++i) text += " " + std::to_string(list[i].m_nScore);
        // The first round compares with itself and so passes; the rounds with 90 and -3 are the
        // ones that are tested against it.
        if (order.empty()) order = text;
        EXPECT_EQ(text, order);
        ClearLiChessAnswerMap();
    }
}

// Whether the node may read the precalculated data below it: data held in
// memory serves it and the tablebase is not asked; data read from disk or
// packed, or none, sends the node to the tablebase; a bare-kings node never
// looks for data; a node the stage does not run at keeps the flag.
TEST(TablebaseStage, PrecalculatedDataFlagAndTheTablebase) {
    SettingsGuard settings;
    LichessLevels = 1;
    // Says how the register planted for the node keeps its data. None plants no register, so the
    // lookup finds whatever the set held before.
    enum TData { None, InMemory, Packed, OnDisk };
    const struct {
        const char* fen;
        uint8_t ratio;
        TData data;
        int pliesAtRoot;
        bool flag, asked;
        const char* why;
    } cases[] = {
        {"k7/8/2K5/8/8/8/8/3Q4", 0, InMemory, 13, true, false, "data in memory"},
        {"k7/8/2K5/8/8/8/8/3Q4", 20, InMemory, 13, true, false, "data in memory, data enabled"},
        {"k7/8/2K5/8/8/8/8/3Q4", 0, Packed, 13, false, true, "packed data"},
        {"k7/8/2K5/8/8/8/8/3Q4", 0, OnDisk, 13, false, true, "data read from disk"},
        {"k7/8/2K5/8/8/8/8/3Q4", 0, None, 13, false, true, "no data"},
        {"k7/8/2K5/8/8/8/8/8", 20, InMemory, 13, false, true, "bare kings never look for data"},
        {"k7/8/2K5/8/8/8/8/8", 0, InMemory, 13, true, false, "bare kings, data not enabled: the type lookup"},
        {"k7/8/2K5/8/8/8/8/3Q4", 0, None, 15, true, false, "one move played: the stage does not run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        MaxMemRatioForPrecalculatedData = c.ratio;
        TestPosition pos(c.fen, 13);
        pos->m_shPliesAtRoot = uint16_t(c.pliesAtRoot);
        // The flag starts the other way round, or set where it must be kept.
        const bool runs = c.pliesAtRoot == 13;
        // Where the stage runs, the flag starts as the opposite of the expected value, so the
        // stage has to write it. In the last row it starts set and must stay so.
        if (!c.flag || !runs) pos->m_shSearchFlags |= SF_PRECALCULATED_DATA;
        else pos->m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
        // The single entry is a win of unknown length. If the tablebase is asked, the list of two
        // shrinks to c6b6, but without a mate distance the node is not decided and the stage
        // returns false.
        StoreAnswer(*pos, {Entry("c6", "b6", LICHESS_LOSS, kLiChessNoDtm, 7)});
        const uint64_t code = pos->GetPositionTypeCode();
        // The set holds plain pointers, and the register below is a local object. The earlier
        // pointer is remembered here and put back before the local one goes out of scope;
        // otherwise the set would point to a dead object.
        TGlobalRegister* const previous = g_globalRegisterSet.PeekGlobalRegister(code);
        TGlobalRegister reg;
        reg.m_bLoaded = 1;
        // A storage kind other than SK_PLAIN makes the register count as packed, and a non-null
        // disk file makes it count as read from disk. Either way the node is sent to the tablebase
        // although the register is marked as loaded.
        if (c.data == Packed) reg.m_nStorageKind = SK_PLAIN + 1;
        if (c.data == OnDisk) reg.m_pDiskFile = std::tmpfile();
        if (c.data != None) g_globalRegisterSet.PutRegister(code, &reg);
        TChessMove list[] = {Mv("c6", "b6"), Mv("d1", "d2")};
        TNodeFilterFrame f;
        uint8_t decided = 0, marked = 0;
        f.nMoves = 2;
        f.pMoves = list;
        f.pDecided = &decided;
        f.pMarkedCount = &marked;
        EXPECT_FALSE(RunTablebaseStage(*pos, f));
        g_globalRegisterSet.PutRegister(code, previous);
        EXPECT_EQ((pos->m_shSearchFlags & SF_PRECALCULATED_DATA) != 0, c.flag);
        EXPECT_EQ(f.bTablebaseRanks, c.asked);
        // The length of the list shows whether the answer was used: one move when the tablebase
        // was asked, both when it was not.
        EXPECT_EQ(f.nMoves, c.asked ? 1 : 2);
        ClearLiChessAnswerMap();
    }
}

// The wait for another thread's query sleeps its 1,500 ms out, stop or not,
// and counts a timeout.
TEST(TablebaseStage, WaitForAnotherQueryTimesOut) {
    SettingsGuard settings;
    TestPosition pos("k7/8/2K5/8/8/8/8/3Q4", 13);
    int32_t expected = 0;
    // Raises the count from 0 to 1 as another thread's running query would. The exchange fails if
    // a query is really under way, so the test does not start on a false footing.
    ASSERT_TRUE(g_nLiChessQueriesInFlight.compare_exchange_strong(expected, 1));
    // The stop is asked for before the wait begins, which shows that it does not cut the wait
    // short.
    pos.m_problem.RequestStop();
    const uint64_t timeouts = g_nLiChessQueryTimeouts.load();
    const auto start = std::chrono::steady_clock::now();
    // Nobody lowers the count during the call, so the wait must run out. It then returns 255,
    // which differs from the 0 given when no query is made.
    EXPECT_EQ(pos->QueryLiChessAnswerNow(), 255);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(g_nLiChessQueryTimeouts.load(), timeouts + 1);
    EXPECT_EQ(g_nLiChessQueriesInFlight.load(), 1); // the other query's count is left alone
    // Not asked at all: no wait, whatever runs.
    TestPosition many("k7/ppp5/1K6/8/8/8/PP6/3Q4", 13); // eight men
    EXPECT_EQ(many->QueryLiChessAnswerNow(), 0);
    LichessLevels = -1;
    EXPECT_EQ(pos->QueryLiChessAnswerNow(), 0);
    EXPECT_EQ(g_nLiChessQueriesInFlight.load(), 1);
    // The guard does not cover this counter. Left at 1, it would make later queries in the process
    // wait for one that does not exist.
    g_nLiChessQueriesInFlight = 0;
}

// Grandparent (White to move), White's move, Black's reply: the node.
struct Line {
    // Must be declared before the node pointer and live as long as it is used, since the node
    // comes from playing moves on this position.
    TestPosition pos;
    TChessboard* node = nullptr;
    // Plays the two moves one after the other. If either cannot be played, the failure is recorded
    // and node stays null, so a caller has to test it before use.
    Line(const char* fen, int plies, TChessMove white, TChessMove black) : pos(fen, plies) {
        TChessboard* child = pos.Play(*pos, white);
        EXPECT_NE(child, nullptr);
        if (child) node = pos.Play(*child, black);
        EXPECT_NE(node, nullptr);
    }
};

TEST(EarlyNodeFlags, FreshLoneQueenIsGuarded) {
    const struct {
        const char* fen;
        TChessMove white, black;
        bool guarded;
        const char* why;
    } cases[] = {
        {"8/4P3/8/8/3k4/8/8/K7", Mv("e7", "e8", PK_QUEEN), Mv("d4", "c4"), true, "a free king, no attacker"},
        {"8/4P3/8/8/3k4/8/8/K7", Mv("e7", "e8", PK_ROOK), Mv("d4", "c4"), false, "a rook"},
        {"8/4P3/8/8/3k4/8/8/KN6", Mv("e7", "e8", PK_QUEEN), Mv("d4", "c4"), false, "a second officer"},
        {"6r1/4P3/8/8/3k4/8/8/K7", Mv("e7", "e8", PK_QUEEN), Mv("d4", "c4"), false, "the black rook reaches e8"},
        {"8/4P3/8/8/3k4/8/K7/6r1", Mv("e7", "e8", PK_QUEEN), Mv("g1", "e1"), false, "the rook attacks from e1"},
        // Ka1 keeps a2 only (Kc2 holds b1 and b2): one flight needs a black pawn move.
        {"8/4P3/8/8/8/8/k1K5/8", Mv("e7", "e8", PK_QUEEN), Mv("a2", "a1"), false, "one flight, no pawn move"},
        {"8/4P3/8/7p/8/8/k1K5/8", Mv("e7", "e8", PK_QUEEN), Mv("a2", "a1"), true, "one flight, a pawn can move"},
        {"8/4P3/8/7p/7P/8/k1K5/8", Mv("e7", "e8", PK_QUEEN), Mv("a2", "a1"), false, "one flight, the pawn blocked"},
        // Ka1 shut in by its own pawns and Kc2; a free pawn move does not help.
        {"8/4P3/7p/8/8/8/ppK5/k7", Mv("e7", "e8", PK_QUEEN), Mv("h6", "h5"), false, "no flight"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Line line(c.fen, 15, c.white, c.black);
        if (!line.node) continue;
        // Playing the moves may have set heuristics already. They are cleared so that the bit
        // checked next can come from the guard alone.
        line.node->m_nSpecialHeuristics = 0;
        ApplyQueenPromotionGuard(*line.node);
        EXPECT_EQ(line.node->HasSpecialHeuristic(SH_SAVEQUEEN_ROOK), c.guarded);
        if (c.guarded) {
            // The state word is derived from the position's heuristics, so switching one on has to
            // renew it. A stale word would no longer agree with the position.
            EXPECT_EQ(line.node->m_nHeuristicStateWord, line.node->ComputeHeuristicStateWord());
        }
    }
}

TEST(EarlyNodeFlags, NoForcedPromotionAfterACapture) {
    // The last two positions have ten men before the capture and nine at the node, where the kind
    // of piece taken matters. In the third there are four men before it, and a pawn is enough.
    const struct {
        const char* fen;
        TChessMove white, black;
        bool flagged;
        const char* why;
    } cases[] = {
        {"7k/8/8/8/3n4/8/8/K2R4", Mv("d1", "d4"), Mv("h8", "g8"), true, "White took a knight, no white pawn"},
        {"7k/8/8/8/3n4/8/8/K2R4", Mv("d1", "d2"), Mv("h8", "g8"), false, "no capture"},
        {"7k/8/8/8/3p4/8/8/K2R4", Mv("d1", "d4"), Mv("h8", "g8"), true, "few pieces: any capture"},
        // Nine men: a pawn taken does not count, a knight does.
        {"7k/5pp1/8/p7/3p4/8/PB2B2P/K7", Mv("b2", "d4"), Mv("h8", "h7"), false, "a pawn taken among nine men"},
        {"7k/5pp1/8/p7/3n4/8/PB2B2P/K7", Mv("b2", "d4"), Mv("h8", "h7"), true, "a knight taken among nine men"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Line line(c.fen, 15, c.white, c.black);
        if (!line.node) continue;
        // Clears the bit that the function sets, in case it came along with the moves played, so
        // that the result is the function's own.
        line.node->m_shSearchFlags &= uint16_t(~0x2);
        ApplyNoForcedPromotionFlag(*line.node);
        EXPECT_EQ((line.node->m_shSearchFlags & 0x2) != 0, c.flagged);
    }
    // Never at the root.
    TestPosition root("7k/8/8/8/3B4/8/8/K7", 15);
    // The recorded last move takes a knight and White has no pawn, which is what sets the flag in
    // the first row above. Being the root is the reason it stays off.
    root.SetLastMove("b2", "d4", BN);
    root->m_shPliesAtRoot = root->m_shPliesLeft;
    ApplyNoForcedPromotionFlag(*root);
    EXPECT_EQ(root->m_shSearchFlags & 0x2, 0);
}

TEST(MoveOrderingValues, MoveNumberAndIndicationOffset) {
    const struct {
        int pliesLeft, pliesAtRoot;
        uint16_t flags;
        uint8_t deepening;
        uint16_t moveNumber;
        uint8_t offset;
    } cases[] = {
        {13, 13, 0, 0, 1, 0},
        {11, 13, 0, 0, 2, 0},
        {9, 13, 0x8000, 0, 3, 1},
        {9, 13, 0x8000, 1, 3, 0},
    };
    for (const auto& c : cases) {
        TestPosition pos("k7/8/2K5/8/8/8/8/3Q4", c.pliesLeft);
        pos->m_shPliesAtRoot = uint16_t(c.pliesAtRoot);
        pos->m_shSearchFlags = c.flags;
        pos->m_nSpecialHeuristics = 0;
        pos.m_pContext->m_nDeepeningNesting = c.deepening;
        TNodeFilterFrame f;
        ComputeMoveOrderingValues(*pos, f);
        EXPECT_EQ(f.nMoveNumber, c.moveNumber);
        EXPECT_EQ(f.nIndicationOffset, c.offset);
        // 255 means that no key figure square was found; 0 could not serve for this if it is the
        // number of a real square.
        EXPECT_EQ(f.nKeyFigureSquare, 255);
        EXPECT_FALSE(f.bKeyFigureAttacked);
        EXPECT_FALSE(f.bUseSortIndications);
        pos.m_pContext->m_nDeepeningNesting = 0;
    }
}

// Indications listed for moves 1 and 2 apply at those move numbers and not
// later, unless an item has no move number; never inside a deepening.
TEST(MoveOrderingValues, WhereSortIndicationsApply) {
    const struct {
        bool unnumbered;
        int pliesLeft;
        uint8_t deepening;
        bool apply;
    } cases[] = {
        {false, 13, 0, true}, {false, 11, 0, true}, {false, 9, 0, false},
        {true, 9, 0, true},   {false, 13, 1, false},
    };
    // With 13 plies at the root, 13, 11 and 9 plies left are moves 1, 2 and 3. The items numbered
    // 1 and 2 do not reach move 3, where an item without a number is needed.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unnumbered << " " << c.pliesLeft << " " << int(c.deepening));
        TestPosition pos("k7/8/2K5/8/8/8/8/3Q4", c.pliesLeft);
        pos->m_shPliesAtRoot = 13;
        pos->m_nSpecialHeuristics = 0;
        pos->m_shSearchFlags = 0x8000;
        TSortIndications& indications = pos.m_problem.m_activeSortIndications;
        TSortIndication item;
        item.m_nFrom = Sq("d1");
        item.m_nTo = Sq("d5");
        // The text has three letters and two digits. The letters k, K and Q are what count towards
        // the offset of 4 expected below.
        item.m_sPositionText = "k1K2Q";
        for (int16_t number : {int16_t(1), int16_t(2)}) {
            item.m_shMoveNumber = number;
            InsertSortIndication(indications, item);
        }
        if (c.unnumbered) {
            // Number 0 marks an item as bound to no move number, so it also applies at move 3.
            item.m_shMoveNumber = 0;
            InsertSortIndication(indications, item);
        }
        pos.m_pContext->m_nDeepeningNesting = c.deepening;
        TNodeFilterFrame f;
        ComputeMoveOrderingValues(*pos, f);
        EXPECT_EQ(f.bUseSortIndications, c.apply);
        // The pattern's three letters + 1; else the known key move's 1, or 0 in a deepening.
        EXPECT_EQ(f.nIndicationOffset, c.apply ? 4 : (c.deepening ? 0 : 1));
        pos.m_pContext->m_nDeepeningNesting = 0;
    }
}

// In a thin ending (search flags 0x2 and 0x4) a queen that the check
// leaves trapped is not counted among White's queens; it stays an officer.
TEST(MoveOrderingValues, TrappedQueenUncountedInCheck) {
    const struct {
        const char* fen;
        uint16_t flags;
        uint8_t queens;
        // In the first two rows the rook on e8 checks the king on e1 and looks along the rank at
        // the queen on a8, with its own king on f8 behind it. In the third row Black's king is on
        // h5, so the queen can simply take the rook.
        const char* why;
    } cases[] = {
        {"Q3rk2/8/8/8/8/8/8/4K3", 0x6, 0, "the checking rook is defended and attacks the queen"},
        {"Q3rk2/8/8/8/8/8/8/4K3", 0x2, 1, "not a thin ending"},
        {"Q3r3/8/8/7k/8/8/8/4K3", 0x6, 1, "the queen takes the undefended rook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 13);
        pos->m_shSearchFlags = c.flags;
        TNodeFilterFrame f;
        ComputeOfficerCounts(*pos, f);
        EXPECT_EQ(f.nWhiteQueens, c.queens);
        // The officer count stays 1 even where the queen count drops to 0, so the two numbers must
        // not be taken to follow from each other.
        EXPECT_EQ(f.nWhiteOfficers, 1);
        EXPECT_EQ(f.nBlackOfficers, 1);
    }
}

TEST(MaterialPatterns, RookAgainstPawnsAboutToPromote) {
    const struct {
        const char* fen;
        bool expected;
        const char* why;
        const char* marked[2] = {nullptr, nullptr};
    } cases[] = {
        {"K7/8/8/4k3/8/8/1p1p3P/7R", true, "two pawns on the 2nd rank, files apart"},
        {"K7/8/8/4k3/8/8/2pp3P/7R", false, "pawns on neighbouring files"},
        {"K7/8/8/4k3/8/8/1p1p3P/4R3", false, "the d2 pawn takes the rook"},
        {"K7/8/8/4k3/8/8/1p1p2RP/8", false, "the rook off the first rank"},
        {"K7/8/8/4k3/8/8/1p5P/7R", false, "a single pawn"},
        {"K7/8/8/4k3/8/p7/3p3P/7R", true, "a pawn on a3 counts as low"},
        {"K7/8/8/4k3/8/8/1p1p3P/7R", true, "the pawns marked as blocked", {"b2", "d2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 13);
        // MARK is a bit added to the piece code on the square. The pattern must still see a pawn
        // there, so it cannot compare the whole code with that of a plain pawn.
        for (const char* m : c.marked)
            if (m) pos->m_aSquares[Sq(m)] |= MARK;
        EXPECT_EQ(pos->IsRookAgainstPawnsPattern(), c.expected);
    }
}

TEST(MaterialPatterns, PawnRacesAndTheRookPatternWithThem) {
    const struct {
        const char* fen;
        int plies;
        bool blackRace, raceWithPromotion, rookPattern;
        const char* why;
        const char* marked[2] = {nullptr, nullptr};
    } cases[] = {
        {"K7/8/8/4k3/8/8/1p1p3P/7R", 13, false, true, true, "the h-pawn runs as well"},
        {"K7/8/8/4k3/8/8/1p1p4/7R", 13, true, false, false, "no white pawn"},
        {"K7/8/7P/4k3/8/8/1p1p4/7R", 3, false, true, true, "two squares to go, two moves left"},
        {"K7/8/7P/4k3/8/8/1p1p4/7R", 1, true, false, false, "two squares to go, one move left"},
        // Marked pawns make no run: a run needs pushes, which only a plain pawn makes.
        {"K7/8/8/4k3/8/8/1p1p4/7R", 13, false, false, false, "the running pawns marked as blocked", {"b2", "d2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, c.plies);
        for (const char* m : c.marked)
            if (m) pos->m_aSquares[Sq(m)] |= MARK;
        TNodeFilterFrame f;
        ComputeMaterialPatternValues(*pos, f);
        // In these rows the race of Black's pawns alone and the race with a White promotion
        // exclude each other, and the rook pattern goes with the second. With marked pawns none of
        // the three holds.
        EXPECT_EQ(f.bBlackPawnRace, c.blackRace);
        EXPECT_EQ(f.bPawnRaceWithWhitePromotion, c.raceWithPromotion);
        EXPECT_EQ(f.bRookAgainstPawnsPattern, c.rookPattern);
        EXPECT_EQ(f.nLoneQueenMode, 0);
    }
}

TEST(MaterialPatterns, LoneQueenModeAndTheQueenPinningABishop) {
    const struct {
        const char* fen;
        int loneQueen;
        // In the pinned rows the queen on h5 faces the bishop on h2 with the black king behind it
        // on h1. The bishop cannot leave the file, and the white king on f2 covers g1 and g2.
        bool pinnedBishop;
        const char* why;
        const char* marked = nullptr;
    } cases[] = {
        {"7k/6p1/5K2/8/8/8/8/3Q4", 0, false, "king in the corner with one pawn beside it, the kings near"},
        {"6k1/6p1/5K2/8/8/8/8/3Q4", 1, false, "the same off the corner"},
        {"7k/6p1/8/8/8/8/8/K2Q4", 1, false, "the kings far apart, no pawn in the king's zone"},
        {"8/5pk1/5pp1/4K3/8/8/8/3Q4", 1, false, "off the edge, three pieces beside the king"},
        {"8/5pk1/5ppp/4K3/8/8/8/3Q4", 0, false, "off the edge, four pieces beside the king"},
        {"6k1/6p1/5K2/8/8/8/8/3QR3", 0, false, "a rook beside the queen"},
        {"8/8/8/7Q/8/8/5K1b/7k", 0, true, "the bishop pinned on the edge file, nothing else moves"},
        {"8/p7/8/7Q/8/8/5K1b/7k", 0, true, "a pawn far from the queen's file"},
        {"8/8/8/6pQ/8/8/5K1b/7k", 0, false, "a pawn next to the queen's file"},
        {"8/8/8/7Q/8/8/4K2b/7k", 0, false, "the kings three apart"},
        {"8/P7/8/7Q/8/8/5K1b/7k", 0, false, "White has a pawn"},
        {"8/8/8/6pQ/8/8/5K1b/7k", 0, false, "the pawn next to the queen's file marked as blocked", "g5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 13);
        if (c.marked) pos->m_aSquares[Sq(c.marked)] |= MARK;
        TNodeFilterFrame f;
        ComputeMaterialPatternValues(*pos, f);
        // Each position expects at most one of the two patterns. The lone queen mode also needs
        // the queen to be White's sole officer, as the row with the rook shows.
        EXPECT_EQ(f.nLoneQueenMode, c.loneQueen);
        EXPECT_EQ(f.bPinnedBishopPattern, c.pinnedBishop);
    }
}

TEST(PassChoice, LockedPositionWithASingleFlight) {
    // In the first row the king on h8 has its own pawn on h7, and White's pawns cover g7, which
    // leaves g8. The bishop on b4 guards f8 along the diagonal and is held in place by the black
    // pawn on b5.
    const struct {
        const char* fen;
        bool expected;
        const char* why;
        const char* marked = nullptr;
    } cases[] = {
        {"7k/5p1p/5P1P/1p6/1B6/8/8/K7", true, "g8 the only flight, f8 held by the bishop"},
        {"7k/5p1p/5P1P/8/1B6/8/8/K7", false, "the bishop is not held by a pawn"},
        {"7k/5p1p/5P1P/1p6/8/8/8/K7", false, "f8 is free: the flight is not shut"},
        {"7k/5p1p/8/1p6/1B6/8/8/K7", false, "two flights"},
        {"7k/5p1p/5P1P/1p6/1B6/8/8/K7", true, "the pawn holding the bishop marked as blocked", "b5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 13);
        if (c.marked) pos->m_aSquares[Sq(c.marked)] |= MARK;
        // The whole board is copied and compared byte by byte afterwards. The function may change
        // squares while it looks, but it has to undo every change before it returns.
        const TChessboard before = *pos;
        EXPECT_EQ(pos->IsLockedPositionWithSingleFlight(), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*pos, sizeof before), 0);
    }
}

TEST(PassChoice, BishopApproachToTheBlackKingsBox) {
    // The pawn on f5 in the fourth row stands on the bishop's ray beyond g4 and does not count,
    // while a pawn on g4 itself shuts the way. From h1 a pawn on g4 is off the ray and does no
    // harm.
    const struct {
        const char* fen;
        const char* bishop;
        bool expected;
        const char* why;
    } cases[] = {
        {"3k4/8/4B3/8/8/8/6p1/K7", "e6", true, "inside the box"},
        {"3k4/8/8/8/6p1/8/8/K6B", "h1", true, "g2 f3 e4 free"},
        {"3k4/8/8/8/8/5p2/8/K6B", "h1", false, "f3 shuts the ray"},
        {"3k4/8/8/5p2/8/7B/8/K7", "h3", true, "at distance 2 only g4 matters"},
        {"3k4/8/8/8/6p1/7B/8/K7", "h3", false, "g4 shut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 13);
        EXPECT_EQ(pos->CanWhiteBishopApproachBlackKing(Sq(c.bishop)), c.expected);
    }
}

TEST(PassChoice, RoadsOfTypicalNodes) {
    const struct {
        const char* fen;
        uint32_t heuristics;
        int pliesLeft, pliesAtRoot;
        bool first;
        bool lockedComputed;
        const char* why;
        const char* marked[2] = {nullptr, nullptr};
    } cases[] = {
        {"7k/8/8/8/8/8/8/KR5R", SH_FINDFORCEDMATE, 13, 15, true, false, "FindForcedMate below the root"},
        {"7k/8/8/8/8/8/8/KR5R", 0, 13, 13, true, true, "two rooks"},
        {"7k/6p1/8/8/8/8/P7/K7", 0, 13, 13, false, false, "a pawn ending"},
        {"8/7p/8/4k3/8/P7/8/K1B5", 0, 13, 13, true, true, "bishop and a-pawn, the file free"},
        {"8/7p/1p6/p3k3/8/P7/8/K1B5", 0, 13, 13, false, true, "black pawns ahead on the a- and b-files"},
        {"8/7p/8/p3k3/8/P7/8/K1B5", 0, 13, 13, true, true, "the b-file free"},
        {"8/8/8/4k3/8/4K3/8/R7", 0, 13, 13, false, true, "a rook, the king off the edge with five lifted flights"},
        {"8/7p/1p6/p3k3/8/P7/8/K1B5", 0, 13, 13, false, true, "the pawns ahead marked as blocked", {"a5", "b6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, c.pliesLeft);
        for (const char* m : c.marked)
            if (m) pos->m_aSquares[Sq(m)] |= MARK;
        pos->m_shPliesAtRoot = uint16_t(c.pliesAtRoot);
        pos->m_nSpecialHeuristics = c.heuristics;
        TNodeFilterFrame f;
        // The counts and the pattern values are put into the frame first, because the choice of
        // the pass is handed this same frame.
        ComputeOfficerCounts(*pos, f);
        ComputeMaterialPatternValues(*pos, f);
        EXPECT_EQ(ChooseFirstPass(*pos, f), c.first);
        if (c.lockedComputed) {
            // 255 is the starting mark for "not computed", kept apart from a computed yes or no.
            // The early choice by FindForcedMate leaves it untouched, while a row without
            // heuristics and without the computation, such as the pawn ending, makes no claim
            // about it.
            EXPECT_NE(f.bLockedPosition, 255);
        } else if (c.heuristics) {
            EXPECT_EQ(f.bLockedPosition, 255);
        }
    }
}

// Black has just promoted to a queen and White has no heavy piece: the
// thin-ending mark no longer holds unless White attacks the new queen, and
// the rules run once more without it.
TEST(PassChoice, RulesRunAgainAfterABlackQueenPromotion) {
    const struct {
        const char* fen;
        bool promoted, first, markKept;
        const char* why;
    } cases[] = {
        {"4k3/8/8/7N/5B2/8/7K/q7", true, true, false, "the queen on a1 is not attacked: bishop and knight"},
        {"4k3/8/8/4B2N/8/8/7K/q7", true, false, true, "the bishop attacks a1: the mark holds"},
        {"4k3/8/8/7N/5B2/8/7K/q7", false, false, true, "no promotion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 13);
        // The queen is on a1 in every row and the last move is the same. The promotion field alone
        // tells a new queen from one that simply moved there.
        pos.SetLastMove("a2", "a1");
        if (c.promoted) pos->m_move.m_nPromotion = PK_QUEEN;
        // Sets bits 0x2 and 0x4, the pair that marks a thin ending. Only 0x4 is checked
        // afterwards, since it is the one that may be taken away.
        pos->m_shSearchFlags |= 0x0006;
        TNodeFilterFrame f;
        ComputeOfficerCounts(*pos, f);
        ComputeMaterialPatternValues(*pos, f);
        EXPECT_EQ(ChooseFirstPass(*pos, f), c.first);
        EXPECT_EQ((pos->m_shSearchFlags & 0x0004) != 0, c.markKept);
    }
}

} // namespace

namespace {

TEST(FilterKingRoute, ComputedInKingMarchModeAtTheRootOrUnderTheFigureWatch) {
    const struct {
        uint16_t stateFlags;
        uint32_t heuristics;
        int pliesAtRoot;
        bool computed;
    } cases[] = {
        {0x4000, 0, 13, true},
        {0x4000, 0, 15, false},
        {0x4000, SH_DONTLETFIGUREUNBLOCK, 15, true},
        {0, SH_DONTLETFIGUREUNBLOCK, 13, false},
    };
    for (const auto& c : cases) {
        TestPosition pos("6k1/8/8/8/8/8/8/K6R", 13);
        pos->m_shPliesAtRoot = uint16_t(c.pliesAtRoot);
        // Bit 0x4000 is the king march mode. It is cleared first so that the row alone decides,
        // and the other state bits stay as they were.
        pos->m_shStateFlags = uint16_t((pos->m_shStateFlags & ~0x4000) | c.stateFlags);
        pos->m_nSpecialHeuristics = c.heuristics;
        const int8_t step = int8_t(pos->GetWhiteKingRouteStepToBlackKing());
        // A step of -1 in the frame means that no route was computed. The position must therefore
        // have a real first step, or the two outcomes could not be told apart.
        ASSERT_NE(step, -1);
        TNodeFilterFrame f;
        ComputeWhiteKingRoute(*pos, f);
        EXPECT_EQ(f.bKingMarch, c.stateFlags != 0);
        // The mode is needed in each computed row, and with it either the root or the figure
        // watch. The last row has the root and the watch but not the mode, and gets no step.
        EXPECT_EQ(f.nKingRouteStep, c.computed ? step : -1) << c.heuristics << " " << c.pliesAtRoot;
    }
}

TEST(FilterKingRoute, TakingAWatchedFigureEndsTheKingMarchBelow) {
    TestPosition pos("7k/8/8/8/3n4/8/8/K2R4", 15);
    pos->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
    pos->m_aWatchedFigures[0] = Sq("d4");
    pos.m_pContext->m_nWatchedFigureCount = 1;
    pos->m_shStateFlags |= 0x4000;
    // White's rook takes the watched knight on d4, and Black's reply leads to the node. The filter
    // at the node thus has to look back over two plies to see the capture.
    TChessboard* child = pos.Play(*pos, Mv("d1", "d4"));
    ASSERT_NE(child, nullptr);
    child->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    TChessboard* node = pos.Play(*child, Mv("h8", "g8"));
    ASSERT_NE(node, nullptr);
    // The watch and the mode are set by hand at the node, so the result does not depend on what
    // playing a move hands down.
    node->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    node->m_shStateFlags |= 0x4000;
    TNodeFilterFrame f;
    ComputeWhiteKingRoute(*node, f);
    // The frame still reports the mode as it was on entry, while the node's own flag is cleared
    // for the search below and no route is computed.
    EXPECT_TRUE(f.bKingMarch);
    EXPECT_EQ(node->m_shStateFlags & 0x4000, 0);
    EXPECT_EQ(f.nKingRouteStep, -1);
    // A capture of a figure that is not watched leaves the mode on.
    pos->m_aWatchedFigures[0] = Sq("a8");
    // The first call has cleared the flag, so it is set again. The new frame below likewise keeps
    // values of the first call from being mistaken for those of the second.
    node->m_shStateFlags |= 0x4000;
    TNodeFilterFrame g;
    ComputeWhiteKingRoute(*node, g);
    EXPECT_NE(node->m_shStateFlags & 0x4000, 0);
}

} // namespace

namespace {

TEST(FilterKingRoute, PieceThatShutsTheKingInAndTheMoveThatOpensTheRoute) {
    // The king on h1 is shut in by its rook on g1 and its pawns on g2 and h2.
    TestPosition pos("k7/8/8/8/8/8/6PP/N5RK", 31);
    // The neighbours of h1 are g1, g2 and h2, and White's own pieces stand on all three, so there
    // is no first step.
    ASSERT_EQ(pos->GetWhiteKingRouteStepToBlackKing(), kNoSquare);
    // The piece is taken off for a moment and the route is tried again. Without the rook the king
    // can step to g1, whereas lifting the knight on a1 frees no square next to the king.
    EXPECT_TRUE(pos->IsKingRouteStepAfterLifting(Sq("g1")));
    EXPECT_FALSE(pos->IsKingRouteStepAfterLifting(Sq("a1"))); // the knight is not in the way
    EXPECT_EQ(pos->m_aSquares[Sq("g1")], WR);                   // lifted pieces are put back
    EXPECT_EQ(pos->m_aSquares[Sq("a1")], WN);

    TChessMove opening{};
    ASSERT_TRUE(pos->FindRouteOpeningMove(Sq("g1"), opening));
    // Only the starting square is checked. The rook may go to any square from f1 to b1, and each
    // of them clears g1 for the king.
    EXPECT_EQ(opening.m_nFrom, Sq("g1"));
    TChessMove none{};
    EXPECT_FALSE(pos->FindRouteOpeningMove(Sq("a1"), none));
    EXPECT_EQ(pos->GetWhiteKingRouteStepToBlackKing(), kNoSquare); // the position is unchanged
}

} // namespace
