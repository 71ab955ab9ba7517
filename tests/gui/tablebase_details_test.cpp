#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "gui/main_window.h"
#include "gui/solving_progress.h"
#include "gui/tablebase_moves.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "precalc/generation.h"
#include "gui/solving_state.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "support/brute_force_solver.h"
#include "support/local_http_server.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"
#include "window_state_reset.h"

namespace {

int Sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

TLiChessMove Entry(const char* from, const char* to, int8_t wdl, int16_t dtm, uint8_t promotion = 0,
                   uint8_t dtz = 7) {
    TLiChessMove m;
    m.m_nFrom = uint8_t(Sq(from));
    m.m_nTo = uint8_t(Sq(to));
    m.m_nPromotion = promotion;
    m.m_nWdl = wdl;
    m.m_shDtm = dtm;
    m.m_nDtz = dtz;
    return m;
}

TLiChessAnswer AnswerOf(std::vector<TLiChessMove> moves) {
    TLiChessAnswer answer;
    answer.m_nWdl = LICHESS_WIN;
    answer.m_shDtm = 3;
    answer.m_shMoveCount = int16_t(moves.size());
    answer.m_moves = std::move(moves);
    return answer;
}

} // namespace

TEST(TablebaseMoveKey, ResultAndDistanceGiveTheGroup) {
    constexpr int16_t none = kLiChessNoDtm;
    struct Case {
        int8_t result;
        int16_t distance;
        bool white;
        int16_t key;
    };
    const Case cases[] = {
        // No distance: the result alone, turned for White.
        {LICHESS_UNKNOWN, none, true, kTablebaseNoInfo},
        {LICHESS_UNKNOWN, none, false, kTablebaseNoInfo},
        {LICHESS_DRAW, none, true, 0},
        {LICHESS_LOSS, none, true, kTablebaseWin},
        {LICHESS_WIN, none, true, kTablebaseLoss},
        {LICHESS_LOSS, none, false, kTablebaseLoss},
        {LICHESS_WIN, none, false, kTablebaseWin},
        // Distance 0 of a decided result (the move mates or is mated at once).
        {LICHESS_LOSS, 0, true, kTablebaseWin},
        {LICHESS_WIN, 0, false, kTablebaseWin},
        {LICHESS_DRAW, 0, true, 0},
        {LICHESS_UNKNOWN, 0, false, 0},
        // Black keeps the distance; White's is negated and made odd.
        {LICHESS_WIN, 5, false, 5},
        {LICHESS_LOSS, -4, false, -4},
        {LICHESS_LOSS, -2, true, 3},
        {LICHESS_LOSS, -3, true, 3},
        {LICHESS_WIN, 4, true, -4},
        {LICHESS_UNKNOWN, -32767, true, kTablebaseWin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TablebaseMoveKey(c.result, c.distance, c.white), c.key)
            << int(c.result) << " " << c.distance << " " << c.white;
}

TEST(GroupTablebaseMoves, GroupsMovesWithTheirTextsAndRefusesMissingAnswers) {
    TChessboard board{};
    bool castling = false, enPassant = false;
    // White to move (one ply left): a pawn beside an en passant target, a
    // knight that captures, a pawn that promotes and a king that castles.
    ASSERT_TRUE(SetupFromFEN(board, "4k3/4P3/8/3pP3/8/5p2/8/4K1NR w K d6 0 1", castling, enPassant));
    board.m_shPliesLeft = board.m_shPliesAtRoot = 1;
    TTablebaseMoveMap map;
    EXPECT_FALSE(GroupTablebaseMoves(nullptr, map, board));
    TLiChessAnswer unread = AnswerOf({Entry("e5", "d6", LICHESS_LOSS, -2)});
    unread.m_shMoveCount = -1;
    EXPECT_FALSE(GroupTablebaseMoves(&unread, map, board));
    EXPECT_TRUE(map.empty());

    const TLiChessAnswer answer = AnswerOf({Entry("e5", "d6", LICHESS_LOSS, -2, 0, 9), Entry("g1", "f3", LICHESS_DRAW, 0),
                                            Entry("e7", "e8", LICHESS_LOSS, -2, PK_QUEEN),
                                            Entry("e1", "g1", LICHESS_WIN, 6)});
    ASSERT_TRUE(GroupTablebaseMoves(&answer, map, board));
    ASSERT_EQ(map.size(), 3u);
    ASSERT_EQ(map[3].size(), 2u);
    EXPECT_EQ(map[3][0].m_sText, "e5:d6");
    EXPECT_EQ(map[3][0].m_nExtra, 9);
    EXPECT_EQ(map[3][1].m_sText, "e7-e8Q");
    EXPECT_EQ(map[3][1].m_move.m_nPromotion, PK_QUEEN);
    ASSERT_EQ(map[0].size(), 1u);
    EXPECT_EQ(map[0][0].m_sText, "Ng1:f3");
    ASSERT_EQ(map[-6].size(), 1u);
    EXPECT_EQ(map[-6][0].m_sText, "0-0");
}

class TablebaseDetailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageId = 1;
        m_nLevels = LichessLevels.load();
        // No click may start a query.
        LichessLevels = -1;
        g_pWindowHost.store(&m_host);
        ResetWindowState();
        ClearLiChessAnswerMap();
    }
    void TearDown() override {
        ShowProblem(nullptr, false, true);
        ResetWindowState();
        ClearLiChessAnswerMap();
        g_pWindowHost.store(nullptr);
        LichessLevels = m_nLevels;
    }
    TChessProblem& Open(const char* fen, uint16_t plies) {
        auto problem = std::make_shared<TChessProblem>();
        problem->m_nNumber = 1;
        problem->SetMoveCount((plies + 1) / 2);
        TChessboard& start = *problem->m_pStartPosition;
        bool castling = false, enPassant = false;
        EXPECT_TRUE(SetupFromFEN(start, fen, castling, enPassant)) << fen;
        start.PrepareSolvingStart(plies, true);
        WindowState().m_collection.m_problems[1] = problem;
        SetCurrentProblemByNumber(1);
        ShowProblem(problem->m_pStartPosition, false, true);
        return *problem;
    }
    static void Render(TMainWindow& window) {
        window.resize(640, 520);
        window.show();
        (void)window.grab();
    }
    static void Click(TMainWindow& window, QPoint p) { window.HandleMainWindowButtonUp(p.x(), p.y(), false, false, false); }
    static QPoint Centre(const QRect& r) { return r.center(); }

    THeadlessWindowHost m_host;
    int16_t m_nLevels = 1;
};

TEST_F(TablebaseDetailsTest, DetailsTabListsTheGroupedMovesAndMakesOnlyAcceptedOnes) {
    TChessProblem& problem = Open("k7/8/1K6/8/8/8/7Q/8 w - - 0 1", 3);
    TChessboard* start = problem.m_pStartPosition;
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;

    // Without an answer there are no tabs and the move list stays.
    // (The look for precalculated data after the first paint finds none.)
    window.m_nRightPanelTab = 1;
    Render(window);
    QCoreApplication::processEvents();
    Render(window);
    EXPECT_TRUE(window.DetailsTabRect().isNull());
    EXPECT_EQ(window.m_nRightPanelTab, 0);

    {
        std::lock_guard hold(g_liChessAnswersLock);
        g_liChessAnswers[LiChessKey(*start, 1)] = std::make_shared<const TLiChessAnswer>(AnswerOf({
            Entry("h2", "h8", LICHESS_LOSS, 0),         // mates: "Win"
            Entry("h2", "d6", LICHESS_LOSS, -2),        // #2
            Entry("h2", "g4", LICHESS_LOSS, -4),        // not a queen move: refused
            Entry("h2", "h1", LICHESS_DRAW, kLiChessNoDtm),
            Entry("b6", "a6", LICHESS_UNKNOWN, kLiChessNoDtm),
        }));
    }
    Render(window);
    ASSERT_FALSE(window.DetailsTabRect().isNull());
    EXPECT_TRUE(window.PositionDetailsEntries().empty());
    Click(window, Centre(window.DetailsTabRect()));
    EXPECT_EQ(window.m_nRightPanelTab, 1);
    Render(window);

    // White to move: ascending keys, White's wins last.
    const std::vector<TMainWindow::TPositionDetailsEntry> entries = window.PositionDetailsEntries();
    std::vector<std::string> texts;
    for (const auto& e : entries) texts.push_back(e.text.toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Kb6-a6 n.a.", "Qh2-h1 Draw", "Qh2-d6 #2", "Qh2-g4 #3", "Qh2-h8 Win"}));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1].rect, QRect(QPoint(440, 146), QPoint(535, 161)));

    // A move the move maker refuses leaves the board as it was.
    Click(window, Centre(entries[3].rect));
    EXPECT_EQ(WindowState().m_pShownPosition.load(), start);

    Click(window, Centre(entries[2].rect));
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    ASSERT_NE(shown, start);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_pParent, start);
    EXPECT_EQ(shown->m_aSquares[Sq("d6")], WQ);
    EXPECT_EQ(shown->m_aSquares[Sq("h2")], 0);
    EXPECT_EQ(shown->m_shPliesLeft, 2);
}

// Precalculated data that judge the board are the details' source, with no
// tablebase answer; the data are given back after the paint.
TEST_F(TablebaseDetailsTest, DetailsComeFromThePrecalculatedData) {
    testing_support::TScopedTempDir dir;
    // Every way out leaves no data behind for the other tests.
    struct TDataScope {
        uint64_t budget = g_globalRegisterSet.m_nMemoryBudget.load();
        uint8_t packed = UseDataPackedForRandomAccess.load();
        uint8_t disk = GlobalRegisterForceDiskAccess.load();
        TDataScope() {
            UseDataPackedForRandomAccess = 0;
            GlobalRegisterForceDiskAccess = 0;
            g_globalRegisterSet.ReleaseRegisters(false);
        }
        ~TDataScope() {
            ShowProblem(nullptr, false, true);
            g_globalRegisterSet.ReleaseRegisters(false);
            g_globalRegisterSet.m_nMemoryBudget = budget;
            UseDataPackedForRandomAccess = packed;
            GlobalRegisterForceDiskAccess = disk;
        }
    } scope;
    {
        // King and queen against king, generated into the temporary folder.
        testing_support::TestPosition seed("7k/8/8/8/8/8/8/KQ6");
        TChessboard* const own = seed.m_problem.m_pStartPosition;
        seed.m_problem.m_pStartPosition = &*seed;
        TGlobalRegister generation(PositionTypeCodeOfString("Q"));
        g_globalRegisterSet.MarkGeneration("Q", true);
        const uint8_t generated = GeneratePrecalcData(&generation, &seed.m_problem, nullptr, nullptr, 4);
        g_globalRegisterSet.MarkGeneration("Q", false);
        seed.m_problem.m_pStartPosition = own;
        ASSERT_EQ(generated, 1);
    }
    g_globalRegisterSet.m_nMemoryBudget = 1 << 24;

    const TChessboard* start = Open("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 5).m_pStartPosition;
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    window.m_nRightPanelTab = 1;
    // No solving thread runs: the earlier window tests' threads have all ended.
    ASSERT_EQ(g_bSolveThreadActive.load(), 0);
    // The paint only reads what is loaded; the data come after it, from the
    // event loop, and the window paints again.
    Render(window);
    EXPECT_TRUE(window.DetailsTabRect().isNull());
    EXPECT_EQ(PeekGlobalRegister(*start), nullptr);
    QCoreApplication::processEvents();
    (void)window.grab();
    ASSERT_FALSE(window.DetailsTabRect().isNull());
    const auto entries = window.PositionDetailsEntries();
    std::vector<std::string> texts;
    for (const auto& e : entries) texts.push_back(e.text.toStdString());
    // White to move: the mate in one first, every other move a longer mate,
    // the two stalemates last (Black has no material: "Draw").
    ASSERT_EQ(texts.size(), 27u);
    EXPECT_EQ(texts[0], "Qc1-c8 #1");
    EXPECT_EQ(texts[1], "Qc1-a1 #2");
    EXPECT_EQ(texts[24], "Kb6-c5 #5");
    EXPECT_EQ(texts[25], "Qc1-f4 Draw");
    EXPECT_EQ(texts[26], "Qc1-c7 Draw");
    for (size_t i = 1; i < 25; ++i) EXPECT_NE(texts[i].find(" #"), std::string::npos) << texts[i];
    EXPECT_EQ(entries[24].rect, QRect(QPoint(536, 178), QPoint(631, 193))); // second column
    // The data's mate in two after Qc1-a1 is one.
    brute_force::Solver solver;
    const brute_force::Position afterMove = brute_force::MakeMove(
        brute_force::ParsePlacement("k7/8/1K6/8/8/8/8/2Q5"), brute_force::Move{uint8_t(Sq("c1")), uint8_t(Sq("a1")), 0});
    EXPECT_TRUE(solver.BlackLoses(afterMove, 2));
    EXPECT_FALSE(solver.BlackLoses(afterMove, 1));
    const TGlobalRegister* data = PeekGlobalRegister(*start);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(g_globalRegisterSet.GetUseCount(const_cast<TGlobalRegister*>(data)), 0);

}

TEST_F(TablebaseDetailsTest, WithoutPliesLeftAClickOnlySaysWhy) {
    // Black to move after the last ply: no move of the details is made.
    TChessProblem& problem = Open("k7/8/1K6/8/8/8/7Q/8 w - - 0 1", 1);
    TChessboard* start = problem.m_pStartPosition;
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    start->m_shPliesLeft = 0;
    {
        std::lock_guard hold(g_liChessAnswersLock);
        g_liChessAnswers[LiChessKey(*start, 1)] =
            std::make_shared<const TLiChessAnswer>(AnswerOf({Entry("a8", "a7", LICHESS_WIN, 1)}));
    }
    window.m_nRightPanelTab = 1;
    Render(window);
    const auto entries = window.PositionDetailsEntries();
    ASSERT_EQ(entries.size(), 1u);
    Click(window, Centre(entries[0].rect));
    EXPECT_EQ(WindowState().m_pShownPosition.load(), start);
    EXPECT_EQ(GetStatusMessage(), L"No more moves can be made because of stipulation #1");
}

TEST_F(TablebaseDetailsTest, SingleQueenReductionAsksForAnUncheckedBlackKing) {
    TChessProblem& problem = Open("k7/8/1K6/8/8/8/7Q/8 w - - 0 1", 9);
    TChessboard& board = *problem.m_pStartPosition;
    TSearchContext& context = *board.m_pContext;
    board.m_nSpecialHeuristics &= ~uint32_t(SH_SINGLEQUEENMATE);
    // No blocked black side: nothing is set.
    EXPECT_FALSE(board.TrySingleQueenMateReduction());
    EXPECT_EQ(context.m_nSingleQueenMateKind, 255);
    EXPECT_FALSE(board.HasSpecialHeuristic(SH_SINGLEQUEENMATE));
    // A pattern found before is kept, unless Black is in check.
    board.m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
    context.m_nSingleQueenMateKind = 0;
    EXPECT_TRUE(board.TrySingleQueenMateReduction());
    EXPECT_EQ(context.m_nSingleQueenMateKind, 0);
    board.m_nBlackChecker = uint8_t(Sq("h8"));
    EXPECT_FALSE(board.TrySingleQueenMateReduction());
    EXPECT_EQ(context.m_nSingleQueenMateKind, 255);
}

// The paint probes the shown board for its precalculated data in either mode,
// and the probe marks a single-queen pattern on it.
TEST_F(TablebaseDetailsTest, ThePaintProbesTheBoardAlsoInPositionSetting) {
    for (const bool playMode : {false, true}) {
        SCOPED_TRACE(playMode);
        TChessboard& board = *Open("b5k1/1p6/8/1p6/b7/1p6/1K6/3Q4 w - - 0 1", 9).m_pStartPosition;
        board.m_nSpecialHeuristics &= ~uint32_t(SH_SINGLEQUEENMATE);
        TMainWindow window;
        window.m_mouseInput.bSetupFinished = playMode;
        Render(window);
        EXPECT_TRUE(board.HasSpecialHeuristic(SH_SINGLEQUEENMATE));
    }
}

TEST_F(TablebaseDetailsTest, SingleQueenReductionTakesTheStrictlyLockedPosition) {
    // Only the strict blockade holds (b6 is empty), so the mode tells which test let it in.
    const struct {
        const char* label;
        const char* fen;
        bool reduced;
    } cases[] = {
        {"two walled bishops", "b5k1/1p6/8/1p6/b7/1p6/1K6/3Q4 w - - 0 1", true},
        {"a single walled bishop", "6k1/1p6/8/1p6/b7/1p6/1K6/3Q4 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TChessboard& board = *Open(c.fen, 9).m_pStartPosition;
        TSearchContext& context = *board.m_pContext;
        board.m_nSpecialHeuristics &= ~uint32_t(SH_SINGLEQUEENMATE);
        context.m_nSingleQueenMateKind = 0;
        EXPECT_EQ(board.TrySingleQueenMateReduction(), c.reduced);
        EXPECT_EQ(context.m_nSingleQueenMateKind, c.reduced ? 1 : 255);
        EXPECT_EQ(board.HasSpecialHeuristic(SH_SINGLEQUEENMATE), c.reduced);
    }
}

TEST(TablebaseOnClose, ClosingTheWindowEndsTheTablebaseRequests) {
    testing_support::TLocalHttpServer server(
        [](const std::string&) { return testing_support::HttpReply(200, "{}"); });
    TChessboard::CLiChess& client = LiChessClient();
    client.ClearStop();
    ASSERT_TRUE(client.Connect(server.Origin()));
    client.SetTimeouts(1000, 2000);
    EXPECT_EQ(client.GetHTMLPage("standard?fen=x"), "{}");
    {
        TMainWindow window;
        window.show();
        window.close();
    }
    EXPECT_EQ(client.GetHTMLPage("standard?fen=x"), "");
    client.ClearStop();
    client.SetTimeouts(HTTPConnect::kConnectTimeoutMs, HTTPConnect::kTotalTimeoutMs);
}

TEST(TablebaseUnreachable, TheStatusSaysTheServiceCannotBeReached) {
    testing_support::TScopedTempDir dir;
    const std::filesystem::path savedLog = GetGuiLogPath();
    SetGuiLogPath(dir.Path() / "chessGUI.log");
    THeadlessWindowHost host;
    g_pWindowHost.store(&host);
    const int32_t language = LanguageId.load();
    LanguageId = 1;
    const uint8_t allow = AllowPlainHttp.exchange(1);
    const TLiChessUnreachableHandler saved = g_pfnLiChessUnreachable.exchange(OnLiChessUnreachable);
    SetStatusMessage(L"");
    TChessboard::CLiChess client("http://127.0.0.1:1");
    client.SetTimeouts(500, 1000);
    client.Query("8/4P1k1/8/8/8/8/8/4K3_w_-_-_0_64");
    EXPECT_EQ(GetStatusMessage(), L"The online tablebase cannot be reached: http://127.0.0.1:1");
    // Said once: a later status is not overwritten by the next query.
    SetStatusMessage(L"other");
    client.Query("8/4P1k1/8/8/8/8/8/4K2R_w_-_-_0_64");
    EXPECT_EQ(GetStatusMessage(), L"other");
    g_pfnLiChessUnreachable = saved;
    AllowPlainHttp = allow;
    LanguageId = language;
    g_pWindowHost.store(nullptr);
    SetGuiLogPath(savedLog);
}
