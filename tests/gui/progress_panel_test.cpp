/*
 * Tests the solver's progress panel by painting it into an offscreen QImage and then checking the
 * recorded texts, the rectangles and single pixels. What the panel shows comes from globals such
 * as g_progressPanelData, g_aProgressLine and g_sStatusText, which the fixture fills before a test
 * and partly resets after it, under g_csWindowState. Hover tests have a fixed order: paint to get
 * the line rectangles, hit-test a point taken from them, then paint again to see the effect.
 * Further tests check the text formatters, the copying of move lists out of a search context, and
 * the frame, rectangle, author and stipulation helpers.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include "gui/commands.h"
#include "gui/drawing_helpers.h"
#include "gui/progress_panel.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "heuristics/special_heuristics.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "solver/solve_status.h"

namespace {

// Squares are numbered file + 8 * rank, so 12 is e2 and 28 is e4. The preview board is empty but
// for depth + 1 on the target square: Line(12, 28, "e2-e4", 5, 1) puts 2 on square 28.
TProgressLineEntry Line(uint8_t from, uint8_t to, const char* text, uint16_t plies, uint16_t depth) {
    TProgressLineEntry e{};
    e.m_move = TChessMove{from, to, 0, 0};
    e.m_sText = text;
    e.m_shPliesLeft = plies;
    e.m_shDepth = depth;
    e.m_aSquares[to] = uint8_t(depth + 1); // a distinct preview per line
    return e;
}

// A problem on show with a panel state and the analysed line 1. e2-e4 e7-e5 2. g1-f3.
class ProgressPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no scheduler level in use the memory text stands alone as "TR=0MB";
        // ThreadTextFollowsTheProblemSetUp sets 1 to get the "Thrds=" part.
        problem.m_nSchedulerLevelsInUse = 0;
        // SetState locks g_csWindowState itself, so it has to run before this method takes the
        // same lock.
        SetState(L"Solving", 1, 1, 0x201);
        std::lock_guard lock(g_csWindowState);
        g_progressPanelData.m_pFiguresProblem = &problem;
        // Plies left fall 5, 4, 3 while the depth rises 1, 2, 3, so a test can tell which of the
        // two a move number was made from.
        g_aProgressLine = {Line(12, 28, "e2-e4", 5, 1), Line(52, 36, "e7-e5", 4, 2), Line(6, 21, "g1-f3", 3, 3)};
    }
    void TearDown() override {
        std::lock_guard lock(g_csWindowState);
        g_aProgressLine.clear();
        g_progressPanelData.m_bPlainTextMode = false;
        // The problem is a member of the fixture and dies with it, while the global panel data
        // lives on for the next test, so the pointer must not stay behind.
        g_progressPanelData.m_pFiguresProblem = nullptr;
        g_bShowRemainingMoves = false;
        bool bRedraw;
        panel.MouseLeft(&bRedraw);
    }
    // Sets a full panel state under the lock. Paint() turns the figures below into "TR=0MB",
    // "12.5%" and "1234", so tests that compare whole text lists depend on these values.
    static void SetState(const std::wstring& status, uint8_t pass, uint8_t subPass, uint32_t heuristics) {
        std::lock_guard lock(g_csWindowState);
        TProgressPanelData& d = g_progressPanelData;
        d.m_bPlainTextMode = false;
        g_bShowStatusText = 1;
        g_sStatusText = status;
        d.m_nPass = pass;
        d.m_nSubPass = subPass;
        d.m_nHeuristics = heuristics;
        // FormatPassText takes no heuristics argument and reads this global word, so it has to
        // agree with m_nHeuristics or the pass text would show another run's value.
        g_nProgressHeuristicWord = heuristics; // published with it, as the refresh does
        d.m_nRegisterCount = 5000;
        d.m_fPercent = 12.5;
        d.m_nNodeCount = 1234;
        // An earlier solve in this process may have left parameter texts.
        for (std::string& parameters : d.m_aHeuristicParameters) parameters.clear();
    }
    // Returns the texts in the order they were drawn, which lets tests compare by index. The last
    // point, (435, 130), is where the move list of a hovered line begins, to the right of the
    // default panel rectangle.
    std::vector<std::string> Paint(const QRect& rect = QRect(0, 0, 400, 200)) {
        QImage image(640, 508, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        panel.Paint(painter, rect, problem.m_pStartPosition, QPoint(435, 130));
        return panel.DrawnTexts();
    }
    // The panel painted without text smoothing, so that a text's pixels
    // carry its colour.
    QImage PaintImage(const QRect& rect = QRect(0, 0, 400, 200)) {
        QImage image(640, 508, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        QFont sharp = font;
        sharp.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(sharp);
        panel.Paint(painter, rect, problem.m_pStartPosition, QPoint(435, 130));
        return image;
    }
    // Painted rectangles are relative to the panel's top-left corner. For a panel not at (0, 0)
    // the caller must add the panel's offset before passing the point to HitTest.
    static QPoint Centre(const TRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    TChessProblem problem;
    TProgressPanel panel;
    // Tests that compute an expected height measure with this same font, so a change here moves
    // both sides of the comparison together.
    QFont font{QStringLiteral("Liberation Sans"), 8};
};

TEST(ProgressPanelTexts, RegisterCountsAndMemorySizes) {
    // Zero gives no text at all. Larger counts fit binary units cut to whole numbers: 5000 / 1024
    // = 4.88 gives "4k" and 20000000 / 1048576 = 19.07 gives "19M".
    const struct { uint32_t count; const char* text; } counts[] = {
        {0, ""}, {949, "949"}, {960, "1.0k"}, {5000, "4k"}, {1000000, "1.0M"}, {20000000, "19M"}, {1000000000, "0.9G"}};
    for (const auto& c : counts) EXPECT_EQ(FormatRegisterCount(c.count), c.text) << c.count;
    // 5,000 positions are about 657,500 bytes.
    EXPECT_EQ(FormatMemorySize(uint64_t(5000 * 96 * 1.36986301369863)), "0MB");
    EXPECT_EQ(FormatMemorySize(999ull << 20), "999MB");
    // The units are powers of 1024: 1536 MB / 1024 = 1.5 GB, while 999 MB is still written in
    // megabytes.
    EXPECT_EQ(FormatMemorySize(1536ull << 20), "1.5GB");
}

TEST(ProgressPanelTexts, PassAndThreadTexts) {
    // The word is shared by the whole process, so it is saved here and put back below. The checks
    // in between are EXPECTs, which do not leave the test, so the restore is reached even when one
    // fails.
    const uint32_t saved = g_nProgressHeuristicWord.load();
    g_nProgressHeuristicWord = 0x201;
    EXPECT_EQ(FormatPassText(1, 1, false), "Pass 1b SH(201h) ");
    g_nProgressHeuristicWord = 0;
    EXPECT_EQ(FormatPassText(2, 1, false), "Pass 2 ");
    EXPECT_EQ(FormatPassText(0, 0, true), "Pass 0 Safe mode ON ");
    g_nProgressHeuristicWord = saved;
    EXPECT_EQ(FormatThreadText(1, 0, 1, 0, 0), "1");
    // 8 threads less 2 running workers give the first factor 6. Three levels mean two more
    // factors, each the deeper count 4.
    EXPECT_EQ(FormatThreadText(8, 2, 3, 4, 0), "6*4*4");
    EXPECT_EQ(FormatThreadText(8, 0, 2, 0, 3), "8*8+3"); // no deeper count: the thread count
    // A deeper count of 9 is above the 4 threads, and the factor shown is 4.
    EXPECT_EQ(FormatThreadText(4, 0, 2, 9, 0), "4*4");
}

TEST(ProgressPanelTexts, HeuristicNamesAndColours) {
    // The parameter text "strict" leaves the name bare and "ALMOST_STRICT" adds "(excptns)". For
    // the capture heuristic the parameter and a non-zero number are joined inside one pair of
    // brackets, and a zero number adds nothing.
    EXPECT_EQ(FormatHeuristicName(SH_KEEPKINGONTHEEDGE, "strict", 0), "SH_DONTLETKINGMOVE");
    EXPECT_EQ(FormatHeuristicName(SH_KEEPKINGONTHEEDGE, "ALMOST_STRICT", 0), "SH_DONTLETKINGMOVE(excptns)");
    EXPECT_EQ(FormatHeuristicName(SH_CAPTUREKNIGHT, "", 3), "SH_CAPTUREKNIGHT(3)");
    EXPECT_EQ(FormatHeuristicName(SH_CAPTUREKNIGHT, "x", 3), "SH_CAPTUREKNIGHT(x, 3)");
    EXPECT_EQ(FormatHeuristicName(SH_FINDFORCEDMATE, "", 0), "SH_FINDFORCEDMATE");

    const uint32_t ffm = SH_FINDFORCEDMATE | SH_KEEPKINGWITHINEXTEDGE | SH_KEYSQUARE;
    // Best read as rows that differ in one input. The second and third differ in subst alone, blue
    // against grey; the fifth and sixth in twice alone, pale blue against blue. The last row has
    // no other heuristic in the set and is blue.
    const struct { uint32_t bit, set; bool subst; int8_t verify; bool twice; QColor colour; } cases[] = {
        {SH_KEEPKINGWITHINEXTEDGE, ffm, true, 1, false, QColor(255, 69, 0)},
        {SH_KEYSQUARE, ffm, true, 0, false, QColor(0, 0, 255)},
        {SH_KEYSQUARE, ffm, false, 0, false, QColor(200, 200, 200)},
        {SH_FINDFORCEDMATE, ffm, false, 0, false, QColor(0, 0, 255)},
        {SH_KEYSQUARE, ffm, false, -1, false, QColor(200, 200, 255)},
        {SH_KEYSQUARE, ffm, false, -1, true, QColor(0, 0, 255)},
        {SH_KEYSQUARE, ffm, false, 1, false, QColor(0, 0, 255)},
        {SH_KEYSQUARE, SH_KEYSQUARE, true, 0, false, QColor(0, 0, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeuristicColour(c.bit, c.set, c.subst, c.verify, c.twice), c.colour) << std::hex << c.bit;
}

TEST(ProgressPanelRootList, MoveTextsAndColumns) {
    // The trailing space gives a plain move the same length as one with a promotion letter. The
    // third field is the promotion piece: 12 gives "Q", while 3 gives no text. Equal squares and
    // square 64, which is off the board, give no text either.
    EXPECT_EQ(FormatRootListMove(TChessMove{12, 28, 0, 0}), "e2-e4 ");
    EXPECT_EQ(FormatRootListMove(TChessMove{52, 60, 12, 0}), "e7-e8Q");
    EXPECT_EQ(FormatRootListMove(TChessMove{52, 60, 3, 0}), "");
    EXPECT_EQ(FormatRootListMove(TChessMove{12, 12, 0, 0}), "");
    EXPECT_EQ(FormatRootListMove(TChessMove{64, 12, 0, 0}), "");

    TRootMoveListData data;
    data.m_bPresent = true;
    // Sources run over squares 0 to 7 and targets over 16 to 45, so no move has equal or invalid
    // squares and all 30 yield a text to draw.
    for (uint8_t i = 0; i < 30; ++i) data.m_moves.push_back(TChessMove{uint8_t(i % 8), uint8_t(16 + i), 0, 0});
    data.m_nCount = 30;
    TProgressPanel panel;
    panel.SetRootMoveList(data);
    QImage image(640, 508, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
        panel.DrawRootMoveList(painter, 435, 130, Qt::white);
    }
    EXPECT_EQ(panel.DrawnTexts().size(), 30u);
    // True if the area holds at least one pixel that is not white; smoothed glyph edges count as
    // well.
    auto inked = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
        return false;
    };
    // 20 rows of the first column, 10 of the second.
    EXPECT_TRUE(inked(435, 130 + 19 * 15, 49, 14));
    // Columns are 50 pixels apart and rows 15, with a cell of 49 by 14. The 30th move is row 9 of
    // the second column, at x = 435 + 50 = 485 and y = 130 + 135 = 265, and the cell below it must
    // be blank.
    EXPECT_TRUE(inked(485, 130 + 9 * 15, 49, 14));
    EXPECT_FALSE(inked(485, 130 + 10 * 15, 49, 14));
    EXPECT_FALSE(inked(535, 130, 49, 300));
}

TEST(ProgressPanelRootList, Colours) {
    TRootMoveListData data;
    // Without results the colour follows from m_nAnalysed, m_nIndex and the third argument. Move 3
    // equals m_nIndex: with 2 analysed it is orange, and once m_nAnalysed reaches 3 it turns
    // green.
    data.m_nAnalysed = 2;
    data.m_nIndex = 3;
    EXPECT_EQ(RootListMoveColour(data, 0, 1, 10), QColor(128, 128, 128)); // analysed
    EXPECT_EQ(RootListMoveColour(data, 0, 3, 10), QColor(255, 128, 0));   // under analysis, behind
    EXPECT_EQ(RootListMoveColour(data, 0, 4, 10), QColor(Qt::black));
    data.m_nAnalysed = 3;
    EXPECT_EQ(RootListMoveColour(data, 0, 3, 10), QColor(0, 128, 0));
    data.m_bResults = true;
    // With results the second argument picks the entry. Entry 0 has result 0x00 and is dark red,
    // entry 1 has a searcher and is green, and entries 2 and 3 are open, so their depth decides.
    data.m_result = {0x00, 0x80, 0x80, 0x80};
    data.m_found = {0, 1, 0, 0};
    data.m_depth = {0, 0, 5, 7};
    EXPECT_EQ(RootListMoveColour(data, 0, 0, 4), QColor(128, 0, 0));
    EXPECT_EQ(RootListMoveColour(data, 1, 0, 4), QColor(0, 128, 0));
    EXPECT_EQ(RootListMoveColour(data, 2, 0, 4), QColor(128, 128, 128)); // 0 is the smallest depth
    // With entry 1 raised to 9, entry 2 holds the smallest depth among the open moves and becomes
    // black. Entry 0 still has depth 0, but it is refuted and does not count.
    data.m_depth = {0, 9, 5, 7};
    EXPECT_EQ(RootListMoveColour(data, 2, 0, 4), QColor(Qt::black));
}

TEST_F(ProgressPanelTest, DrawsTheStateInOrder) {
    // A move number is a text of its own before the first move of a pair: depth 1 gives "1." and
    // depth 3 gives "2.", while "e7-e5" at depth 2 has none.
    const std::vector<std::string> expected = {"Solving... ", "Pass 1b SH(201h) ", "TR=0MB", "1.", "e2-e4",
                                               "e7-e5",       "2.",                "g1-f3", "12.5%", "1234"};
    EXPECT_EQ(Paint(), expected);
    // The pass text follows the one-line status on its row.
    const TRect pass = panel.PassTextRect();
    EXPECT_EQ(pass.top, 0);
    EXPECT_GT(pass.left, 0);
}

// A new status text (the end of the solve, a paste, a generation) replaces
// the lines; the figures of the last report stay until the next one. It also
// ends the plain text of a problem just shown, so that a result with no
// report before it is seen.
TEST_F(ProgressPanelTest, ANewStatusTextKeepsTheFiguresOfTheLastReport) {
    for (const wchar_t* status : {L"1 solution(s) found of the problem 1. : Qa1-a7", L"3+2",
                                  L"Searching for #7 (of at least #16) : 0.00%"}) {
        SCOPED_TRACE(QString::fromWCharArray(status).toStdString());
        // Plain text mode is set anew in each round because the SetStatusMessage call after it has
        // to end that mode.
        SetProgressPanelPlainText(L"");
        SetStatusMessage(status);
        const std::vector<std::string> expected = {QString::fromWCharArray(status).toStdString() + "... ",
                                                   "Pass 1b SH(201h) ", "TR=0MB", "12.5%", "1234"};
        EXPECT_EQ(Paint(), expected);
    }
}

TEST_F(ProgressPanelTest, StatusWithALineBreakPutsThePassTextBelow) {
    SetState(L"Solving\nproblem 3", 1, 0, 0);
    const std::vector<std::string> texts = Paint();
    // An ASSERT, since the next line reads element 1 and must not run on a shorter list.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Pass 1 ");
    const TRect pass = panel.PassTextRect();
    EXPECT_EQ(pass.left, 0);
    EXPECT_GT(pass.top, 0);
}

// The status is measured by its own line breaks, not as it wraps in the
// panel: a two-line status puts the pass text two lines down whatever the
// panel's width.
TEST_F(ProgressPanelTest, TheStatusIsMeasuredByItsOwnLineBreaks) {
    const std::wstring status =
        L"The opened file contains 7 chess problems\nYou can find sample compositions in file sample_problems.cp "
        L"(Ctrl+O or from menu: File->Open file...)";
    // Flags of 0 make QFontMetrics honour the line break but not wrap, so this is the height of
    // two lines. The suffix "... " is the one the panel appends to the status.
    const int unwrapped = QFontMetrics(font).size(0, QString::fromStdWString(status) + "... ").height();
    for (const int width : {300, 420, 555}) {
        SCOPED_TRACE(width);
        SetState(status, 1, 0, 0);
        Paint(QRect(0, 0, width, 200));
        EXPECT_EQ(panel.PassTextRect().left, 0);
        EXPECT_EQ(panel.PassTextRect().top, unwrapped);
    }
}

TEST_F(ProgressPanelTest, NarrowPanelMovesThePassTextToTheNextRow) {
    SetState(L"A rather long status text here", 1, 0, 0);
    // At a width of 160 the status leaves no room for the pass text beside it, so that text starts
    // again at the left edge of a lower row.
    Paint(QRect(0, 0, 160, 200));
    EXPECT_EQ(panel.PassTextRect().left, 0);
    EXPECT_GT(panel.PassTextRect().top, 0);
}

TEST_F(ProgressPanelTest, RemainingMovesNumberTheLineByPliesLeft) {
    g_bShowRemainingMoves = true;
    const std::vector<std::string> texts = Paint();
    // Elements 3 and 6 are the two move numbers, after the status, pass and memory texts. They now
    // come from m_shPliesLeft, 5 and 3, where the default numbering gives "1." and "2.".
    EXPECT_EQ(texts[3], "5.");
    EXPECT_EQ(texts[6], "3.");
}

TEST_F(ProgressPanelTest, ThreadTextFollowsTheProblemSetUp) {
    problem.m_nSchedulerLevelsInUse = 1;
    problem.m_nThreadCount = 8;
    problem.m_nMultithreadingLevels = 3;
    problem.m_nRunningWorkers = 2;
    {
        std::lock_guard lock(g_csWindowState);
        g_progressPanelData.m_nDeeperLevelThreads = 4;
    }
    // 8 threads less 2 running workers is 6, followed by two factors of 4 for the remaining two of
    // the three levels.
    EXPECT_EQ(Paint()[2], "TR=0MB Thrds=6*4*4");
    // A Black-defence search: no thread text, and while one runs (of any
    // problem) no percentage and no node count.
    problem.m_bDefenceAnalysis = 1;
    g_nBlackDefenceThreads = 1;
    std::vector<std::string> texts = Paint();
    EXPECT_EQ(texts[2], "TR=0MB");
    EXPECT_EQ(texts.back(), "g1-f3");
    // Only the problem's own flag is cleared while the global counter stays at 1. The thread text
    // returns but the figures stay hidden, which shows that the two conditions work separately.
    problem.m_bDefenceAnalysis = 0;
    texts = Paint();
    EXPECT_EQ(texts[2], "TR=0MB Thrds=6*4*4");
    EXPECT_EQ(texts.back(), "g1-f3");
    g_nBlackDefenceThreads = 0;
    EXPECT_NE(Paint().back(), "g1-f3");
    // TearDown does not reset this count, so it is cleared here for the tests that follow.
    std::lock_guard lock(g_csWindowState);
    g_progressPanelData.m_nDeeperLevelThreads = 0;
}

// The reporting thread copies the moves of a line's ply only while they
// are current: a node of this thread on the line with its list in a live
// frame of its stack, or a node of the context this one was split from;
// the line's move under analysis there.
TEST_F(ProgressPanelTest, ReportCopiesTheMovesOfTheLinesOwnPlies) {
    TChessboard& root = *problem.m_pStartPosition;
    TSearchContext& context = *root.m_pContext;
    const uint16_t s = root.m_shPliesLeft;
    // The child is the position after e2-e4, one ply nearer the end, and stands for the node that
    // is reporting. Its m_pParent leads to the root, the node whose move list is wanted.
    TChessboard child = root;
    child.m_pParent = &root;
    child.m_shPliesLeft = uint16_t(s - 1);
    child.m_move = TChessMove{12, 28, 0, 0};
    // The middle move has 7 in its last field where the child's m_move has 0. It must still count
    // as the move under analysis, so the comparison may not include that field.
    TChessMove frameMoves[3] = {{6, 21, 0, 0}, {12, 28, 0, 7}, {11, 27, 0, 0}};
    // The same three moves outside the stack, so that cases can differ in where the list lives and
    // in nothing else.
    std::vector<TChessMove> heapMoves(frameMoves, frameMoves + 3);
    TSearchContext other(&root);
    auto parent = std::make_unique<TSearchContext>(&root);
    context.m_pParentThreadData = parent.get();

    // The heap list at index 1 is refused for the thread's own context but accepted for the one it
    // was split from. Index 255 means no move under analysis: fine for a list in the thread's own
    // frame, refused for the split context.
    const struct {
        const char* name;
        TChessMove* list;
        uint8_t index;
        TSearchContext* rootContext;
        bool bPresent;
    } cases[] = {
        {"own frame", frameMoves, 1, &context, true},
        {"list outside the stack", heapMoves.data(), 1, &context, false},
        {"nothing under analysis", frameMoves, 255, &context, true},
        {"an index past the list", frameMoves, 3, &context, false},
        {"another move under analysis", frameMoves, 2, &context, false},
        {"ply of another thread", frameMoves, 1, &other, false},
        {"ply of the context it was split from", heapMoves.data(), 1, parent.get(), true},
        {"the split context's node on another move", heapMoves.data(), 2, parent.get(), false},
        {"the split context's slot with nothing under analysis", heapMoves.data(), 255, parent.get(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The root node's context changes from case to case while the child stays with the
        // reporting thread's context, so the owner of the line's ply is what varies.
        root.m_pContext = c.rootContext;
        child.m_pContext = &context;
        // The tables of the context whose node the line's ply is.
        TSearchContext& tables = *c.rootContext;
        tables.m_apMoveListByPly[s] = c.list;
        tables.m_aMoveCountByPly[s] = 3;
        tables.m_aMoveIndexByPly[s] = c.index;
        tables.m_aSlotByPly[s] = 1;
        std::vector<TRootMoveListData> lists;
        {
            std::lock_guard lock(g_csWindowState);
            // The entry's plies left equal s, which ties the line to the root's ply and to element
            // s of the tables above. One line must yield one list, present or not.
            g_aProgressLine = {Line(12, 28, "e2-e4", s, 1)};
            CopyProgressLineMoveLists(child, lists);
        }
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0].m_bPresent, c.bPresent);
        EXPECT_FALSE(lists[0].m_bResults);
        if (c.bPresent) {
            EXPECT_EQ(lists[0].m_nCount, 3u);
            EXPECT_EQ(lists[0].m_nIndex, c.index);
            EXPECT_EQ(lists[0].m_nAnalysed, 1u);
            ASSERT_EQ(lists[0].m_moves.size(), 3u);
            // The last move is checked too, so that a copy ending at the move under analysis would
            // fail.
            EXPECT_EQ(lists[0].m_moves[2].m_nTo, 27);
        }
    }
    // The context belongs to the fixture's problem and outlives the locals of this test, so the
    // pointers to frameMoves, heapMoves and parent are taken out again.
    root.m_pContext = &context;
    context.m_pParentThreadData = nullptr;
    context.m_apMoveListByPly[s] = nullptr;
    context.m_aMoveCountByPly[s] = 0;
    context.m_aMoveIndexByPly[s] = 255;
    context.m_aSlotByPly[s] = 0;
}

// During a threaded solve the root line's list is the driver's (outside the
// reporting worker's stack), coloured by the workers' results: refuted dark
// red, being searched green, open at the lowest level black, the other open
// moves grey.
TEST_F(ProgressPanelTest, HoveredRootLineOfAThreadedSolveIsColouredByTheResults) {
    TChessboard& root = *problem.m_pStartPosition;
    TSearchContext& context = *root.m_pContext;
    const uint16_t s = root.m_shPliesLeft;
    ASSERT_EQ(s, root.m_shPliesAtRoot);
    // Element s + 1 of the ply table is written below, so it has to exist.
    ASSERT_LT(s + 1, kBoardStackSize);
    TChessboard child = root;
    child.m_pParent = &root;
    child.m_shPliesLeft = uint16_t(s - 1);
    child.m_move = TChessMove{12, 28, 0, 0};
    std::vector<TChessMove> rootMoves = {{6, 21, 0, 0}, {12, 28, 0, 0}, {11, 27, 0, 0}, {1, 18, 0, 0}};
    std::mutex rootMoveLock;
    // Entry i of the three arrays describes root move i. Move 0 is refuted (0x00), move 1 has one
    // searcher, move 2 is open at level 1, the lowest, and move 3 is open at level 2. That gives
    // dark red, green, black and grey in the check at the end.
    const uint8_t results[4] = {0x00, 0x80, 0x80, 0xFE};
    const uint8_t searchers[4] = {0, 1, 0, 0};
    const uint8_t levels[4] = {3, 1, 1, 2};
    context.m_apMoveListByPly[s] = rootMoves.data();
    context.m_apMoveListByPly[s + 1] = nullptr;
    context.m_aMoveCountByPly[s] = 4;
    context.m_aMoveIndexByPly[s] = 1;
    context.m_aSlotByPly[s] = 1;
    context.m_pRootMoveResults = results;
    context.m_pRootMoveSearchers = searchers;
    context.m_pRootMoveLevels = levels;
    context.m_pRootMoveLock = &rootMoveLock;
    context.m_nRootMoveByteCount = 4;
    {
        std::lock_guard lock(g_csWindowState);
        g_aProgressLine = {Line(12, 28, "e2-e4", s, 1), Line(52, 36, "e7-e5", uint16_t(s - 1), 2)};
        // The lists are copied with g_csWindowState held by the caller, as in the test above, and
        // go into the panel data from which the later paints draw.
        CopyProgressLineMoveLists(child, g_progressPanelData.m_aLineMoveLists);
    }
    context.ClearRootMoveBytes();
    // Taken out before the first paint, so the list drawn below must come from the copy and not
    // from the search tables. The pointer must not outlive rootMoves either.
    context.m_apMoveListByPly[s] = nullptr;
    context.m_aMoveCountByPly[s] = 0;
    context.m_aMoveIndexByPly[s] = 255;
    context.m_aSlotByPly[s] = 0;

    Paint();
    // The panel is at (0, 0) here, so the centre of the painted rectangle can be used for the hit
    // test without an offset.
    const QPoint c = Centre(panel.PaintedLines()[0].m_rect);
    bool bRedraw = false;
    panel.HitTest(int16_t(c.x()), int16_t(c.y()), &bRedraw);
    ASSERT_EQ(panel.HoveredLine(), 0);
    // This second paint is the one with a hovered line. DrawnTexts() after it describes this
    // paint, not the one above.
    const QImage image = PaintImage();
    const std::vector<std::string> texts = panel.DrawnTexts();
    for (const char* move : {"g1-f3 ", "e2-e4 ", "d2-d4 ", "b1-c3 "})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), move), 1) << move;
    // The colours found in the move's cell of the list.
    auto inks = [&](int row) {
        std::set<QRgb> found;
        for (int y = 130 + row * 15; y < 130 + row * 15 + 14; ++y)
            for (int x = 435; x < 435 + 49; ++x)
                if (image.pixel(x, y) != QColor(Qt::white).rgb()) found.insert(image.pixel(x, y));
        return found;
    };
    const QColor expected[4] = {QColor(128, 0, 0), QColor(0, 128, 0), QColor(Qt::black), QColor(128, 128, 128)};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(inks(row), std::set<QRgb>{expected[row].rgb()}) << row;
    std::lock_guard lock(g_csWindowState);
    // TearDown leaves the copied lists in place, so they are removed here.
    g_progressPanelData.m_aLineMoveLists.clear();
}

// Hovering a line draws the copy of its ply beside the board; a line
// without one draws no moves.
TEST_F(ProgressPanelTest, HoveredLineShowsTheCopiedMovesOfItsPly) {
    TRootMoveListData list;
    list.m_bPresent = true;
    list.m_nCount = 2;
    list.m_nIndex = 1;
    list.m_moves = {TChessMove{6, 21, 0, 0}, TChessMove{52, 36, 0, 0}};
    {
        std::lock_guard lock(g_csWindowState);
        g_progressPanelData.m_aLineMoveLists = {TRootMoveListData{}, list, TRootMoveListData{}};
    }
    for (int line : {1, 0}) {
        SCOPED_TRACE(line);
        Paint();
        const QPoint c = Centre(panel.PaintedLines()[size_t(line)].m_rect);
        bool bRedraw = false;
        panel.HitTest(int16_t(c.x()), int16_t(c.y()), &bRedraw);
        ASSERT_EQ(panel.HoveredLine(), line);
        const std::vector<std::string> texts = Paint();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "g1-f3 "), line == 1 ? 1 : 0);
        // The space at the end matters: the progress line itself draws "e7-e5" without one, so the
        // count covers the move list alone.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "e7-e5 "), line == 1 ? 1 : 0);
    }
    std::lock_guard lock(g_csWindowState);
    g_progressPanelData.m_aLineMoveLists.clear();
}

TEST_F(ProgressPanelTest, StopForEveryThreadAndPlainTextMode) {
    problem.m_nRunState = RS_STOP;
    problem.m_nStopTargetId = -1;
    EXPECT_TRUE(Paint().empty());
    problem.m_nStopTargetId = 2; // a stop of one thread still shows the panel
    EXPECT_FALSE(Paint().empty());
    // Back to a running state, so that the result below is due to plain text mode and not to a
    // stop.
    problem.m_nRunState = RS_RUN;
    SetProgressPanelPlainText(L"Position setting");
    EXPECT_EQ(Paint(), std::vector<std::string>{"Position setting"});
}

TEST_F(ProgressPanelTest, ShortPanelSkipsLinesThatDoNotFit) {
    const QFontMetrics fm(font);
    // Room for one row only: what does not fit on it is neither drawn nor hit.
    const std::vector<std::string> texts = Paint(QRect(0, 0, 200, fm.height() + 1));
    const std::vector<TPaintedLine> lines = panel.PaintedLines();
    // Lines that do not fit keep their entries, so an index into PaintedLines() still matches the
    // index of the progress line. The third has a right side of 0, which leaves no width to hit.
    ASSERT_EQ(lines.size(), 3u);
    for (const TPaintedLine& line : lines) EXPECT_EQ(line.m_rect.top, 0);
    EXPECT_EQ(lines[2].m_rect.right, 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "g1-f3"), 0);
    bool bRedraw = false;
    // The panel is fm.height() + 1 high, so this y is its last pixel row: a point inside the panel
    // but on no line.
    panel.HitTest(1, int16_t(fm.height()), &bRedraw);
    EXPECT_EQ(panel.HoveredLine(), -1);
}

// Without a status text the pass text still needs a whole line.
TEST_F(ProgressPanelTest, EmptyStatusInAPanelLowerThanALineDrawsNothing) {
    SetState(L"", 1, 0, 0);
    // One pixel less than this height leaves the panel empty, and exactly this height is enough
    // for the pass text.
    const int lh = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("|ILE|")).height();
    EXPECT_TRUE(Paint(QRect(0, 0, 400, lh - 1)).empty());
    const std::vector<std::string> texts = Paint(QRect(0, 0, 400, lh));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Pass 1 ");
}

TEST_F(ProgressPanelTest, HoverMapsPointsToLines) {
    // The panel is placed away from the origin so that a mix-up of panel and window coordinates
    // shows.
    Paint(QRect(10, 20, 400, 200));
    const std::vector<TPaintedLine> lines = panel.PaintedLines();
    ASSERT_EQ(lines.size(), 3u);
    // An even line's rectangle starts at its label.
    EXPECT_LT(lines[0].m_rect.left, lines[1].m_rect.left);
    for (int i = 0; i < 3; ++i) {
        const QPoint c = Centre(lines[i].m_rect) + QPoint(10, 20);
        bool bRedraw = false;
        EXPECT_TRUE(panel.HitTest(int16_t(c.x()), int16_t(c.y()), &bRedraw)) << i;
        EXPECT_EQ(panel.HoveredLine(), i);
        // A redraw is asked for when the hovered line changes; the same point again still hits but
        // asks for none. The caller can use this to avoid repainting on each mouse move.
        EXPECT_TRUE(bRedraw);
        uint8_t preview[64];
        ASSERT_TRUE(panel.PreviewSquares(preview));
        // Line() gave each entry a different preview, so a match proves that the hovered line's
        // board was returned.
        EXPECT_EQ(std::memcmp(preview, g_aProgressLine[i].m_aSquares, 64), 0);
        EXPECT_TRUE(panel.HitTest(int16_t(c.x()), int16_t(c.y()), &bRedraw));
        EXPECT_FALSE(bRedraw); // nothing changed
    }
    // The hovered line is painted with its highlight; the pass text shows the heuristics.
    Paint(QRect(10, 20, 400, 200));
    const TRect pass = panel.PassTextRect();
    bool bRedraw = false;
    // 12 and 22 are the panel's offset of 10 and 20 plus 2 pixels to land inside the text. HitTest
    // returns false here although the point is in the panel: its answer does not cover the pass
    // text, which is reported by HeuristicsShown().
    EXPECT_FALSE(panel.HitTest(int16_t(pass.left + 12), int16_t(pass.top + 22), &bRedraw));
    EXPECT_TRUE(panel.HeuristicsShown());
    EXPECT_EQ(panel.HoveredLine(), -1);
    EXPECT_TRUE(bRedraw);
    const std::vector<std::string> texts = Paint(QRect(10, 20, 400, 200));
    // The fixture's word 0x201 has two bits set, and these are their two names.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SH_FINDFORCEDMATE"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SH_AREKINGSNEAR"), texts.end());
    // Elsewhere in the panel: no line, heuristics hidden; outside: false.
    EXPECT_TRUE(panel.HitTest(390, 210, &bRedraw));
    EXPECT_FALSE(panel.HeuristicsShown());
    EXPECT_EQ(panel.HoveredLine(), -1);
    EXPECT_FALSE(panel.HitTest(5, 5, &bRedraw));
    EXPECT_FALSE(bRedraw);
}

TEST(DrawingHelpers, FrameDashLengths) {
    // The dash is fitted to the perimeter. 2 * (10 + 5) = 30 is two dashes of 15 and 2 * (10 + 7)
    // = 34 is two of 17. The 400 by 400 board has 1600 = 100 * 16, and 984 divides by none of 15,
    // 16 and 17, so 16 stays.
    const struct { TRect rect; int dash; } cases[] = {
        {{0, 30, 400, 430}, 16}, {{435, 130, 610, 447}, 16}, {{0, 0, 10, 5}, 15}, {{0, 0, 10, 7}, 17}};
    for (const auto& c : cases) EXPECT_EQ(ChooseFrameDashLength(c.rect), c.dash) << c.rect.right;
}

TEST(DrawingHelpers, TwoColourFrameAlternatesDashesAroundTheBoard) {
    QImage image(420, 450, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QColor first(255, 0, 0), second(0, 0, 255);
    {
        QPainter painter(&image);
        // A pen in a third colour is set first to show that the helper puts the caller's pen back
        // after using its own.
        painter.setPen(QColor(0, 255, 0));
        DrawTwoColourFrame(painter, TRect{0, 30, 400, 430}, first, second);
        EXPECT_EQ(painter.pen().color(), QColor(0, 255, 0));
    }
    for (int row : {30, 31}) {
        // The walk starts at the top-left corner with half a dash, 8 pixels, of the second colour,
        // then alternates 16 by 16. Of the 1600 pixels the last 8 are again the second colour and
        // join this half to a full dash around the corner.
        EXPECT_EQ(image.pixelColor(0, row), second);
        EXPECT_EQ(image.pixelColor(7, row), second);
        EXPECT_EQ(image.pixelColor(8, row), first);
        EXPECT_EQ(image.pixelColor(23, row), first);
        EXPECT_EQ(image.pixelColor(24, row), second);
    }
    EXPECT_EQ(image.pixelColor(10, 32), QColor(Qt::white));
    // The frame is closed: every pixel of the two outer rows and columns is drawn.
    for (int x = 0; x < 400; ++x) {
        // The frame is two pixels thick and the right and bottom sides are exclusive: rows 30, 31,
        // 428 and 429. The inner row of each pair is probed, and likewise columns 1 and 398.
        EXPECT_NE(image.pixelColor(x, 31), QColor(Qt::white)) << x;
        EXPECT_NE(image.pixelColor(x, 428), QColor(Qt::white)) << x;
    }
    for (int y = 30; y < 430; ++y) {
        EXPECT_NE(image.pixelColor(1, y), QColor(Qt::white)) << y;
        EXPECT_NE(image.pixelColor(398, y), QColor(Qt::white)) << y;
    }
    EXPECT_EQ(image.pixelColor(400, 100), QColor(Qt::white));
}

// P = 984 is no multiple of the dash: the walk ends at the top-left corner,
// so the half dash of the second colour there stays 8 pixels long.
TEST(DrawingHelpers, TwoColourFrameEndsAtTheMoveListsTopLeftCorner) {
    QImage image(620, 450, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QColor first(255, 0, 0), second(0, 0, 255);
    {
        QPainter painter(&image);
        DrawTwoColourFrame(painter, TRect{435, 130, 610, 447}, first, second);
    }
    // Top edge from the corner: 8 second, 16 first, 16 second.
    for (int row : {130, 131}) {
        // 984 = 8 + 61 * 16. Of the 61 full dashes the odd ones have the first colour, so the walk
        // ends in the first colour and the opening half dash gets no partner.
        for (int x = 435; x < 443; ++x) EXPECT_EQ(image.pixelColor(x, row), second) << x;
        for (int x = 443; x < 459; ++x) EXPECT_EQ(image.pixelColor(x, row), first) << x;
        for (int x = 459; x < 475; ++x) EXPECT_EQ(image.pixelColor(x, row), second) << x;
    }
    // Left edge up to the corner: 16 second, then the last 16 first.
    for (int column : {435, 436}) {
        for (int y = 146; y < 162; ++y) EXPECT_EQ(image.pixelColor(column, y), second) << y;
        // The last dash covers y = 145 up to 130, but rows 130 and 131 belong to the top edge and
        // carry its second colour there, so the check starts at 132.
        for (int y = 132; y < 146; ++y) EXPECT_EQ(image.pixelColor(column, y), first) << y;
    }
}

TEST(DrawingHelpers, RectanglesAndBoardSquares) {
    TRect r;
    // The right side is left + size - 1 = 14, while a height of 0 gives a bottom equal to the top.
    // The point (10, 20) still counts as inside this rectangle.
    r.SetRectFromSize(10, 20, 5, 0);
    EXPECT_FALSE(r.RectsDiffer(TRect{10, 20, 14, 20}));
    EXPECT_TRUE(r.IsPointInRect(10, 20));
    EXPECT_FALSE(r.IsPointInRect(14, 20)); // right is exclusive
    // Deflating a 4 by 1 rectangle takes one pixel off the left and right, while the height of 1
    // is too small to shrink and stays.
    r.SetRectSides(0, 0, 4, 1).DeflateRectByOne();
    EXPECT_FALSE(r.RectsDiffer(TRect{1, 0, 3, 1}));
    // Squares are 50 pixels wide on a board from (0, 30) to (400, 430). Square (0, 0) is at the
    // bottom left, and with the last argument true the board is turned and the square is at the
    // top right.
    EXPECT_FALSE(BoardSquareRect(0, 0, true).RectsDiffer(TRect{350, 30, 400, 80}));
    EXPECT_FALSE(BoardSquareRect(0, 0, false).RectsDiffer(TRect{0, 380, 50, 430}));
    QWidget widget;
    InvalidateBoardSquare(widget, 3, 4, false); // no paint device needed
}

TEST(DrawingHelpers, AuthorAbbreviations) {
    // The names that come back unchanged are cases too: a lower-case particle, a hyphenated first
    // name and a surname alone. The initial may be a letter outside ASCII.
    const struct { const wchar_t* in; const wchar_t* out; } names[] = {
        {L"Jan Kowalski", L"J. Kowalski"},
        {L"de la Mar", L"de la Mar"},
        {L"Ala-Ewa Bromek", L"Ala-Ewa Bromek"},
        {L"Kowalski", L"Kowalski"},
        {L"Łukasz Żółw", L"Ł. Żółw"},
        {L"Jan Kowalski jr", L"J. Kowalski jr"},
        {L"Jan Maria-Anna-Ewa", L"Jan Maria-Anna-Ewa"}, // two hyphens: no surname
    };
    for (const auto& n : names) EXPECT_EQ(AbbreviateFirstNames(n.in), n.out);
    EXPECT_EQ(AbbreviateAuthorList(L"Jan Kowalski, Anna Maria Nowak"), L"J. Kowalski, A. M. Nowak");
    // The name before the numeric part is shortened and the one after it is kept whole.
    EXPECT_EQ(AbbreviateAuthorList(L"Jan Kowalski, 1995, Anna Nowak"), L"J. Kowalski, 1995, Anna Nowak");
    EXPECT_EQ(AbbreviateAuthorList(L""), L"");
}

TEST(DrawingHelpers, StipulationTextsAndTypes) {
    TChessProblem problem;
    problem.m_shPlies = 5;
    // The same 5 plies read (5 + 1) / 2 = 3 moves for a direct mate and 5 / 2 = 2 for a selfmate.
    // In the other direction, 3 selfmate moves give 2 * 3 + 1 = 7 plies.
    EXPECT_EQ(problem.GetStipulationText(), "#3");
    problem.SetType(2);
    EXPECT_EQ(problem.GetStipulationText(), "s#2");
    problem.SetSelfmateMoves(3);
    EXPECT_EQ(problem.m_shPlies, 7);
    EXPECT_EQ(problem.m_shSearchPlies, 7);
    problem.SetType(4);
    EXPECT_EQ(problem.GetStipulationText(), "");
    EXPECT_EQ(problem.m_shPlies, 255);
    problem.SetType(3);
    try {
        // The error is thrown as a std::string, not as a class derived from std::exception, so the
        // handler has to name that type.
        problem.GetStipulationText();
        ADD_FAILURE() << "no error for type 3";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Only mate problems (type=1) supported currently.");
    }
}


} // namespace

// The pass text says "Safe mode ON " when the run's safe-mode byte is set
// and equals the QuickMode setting.
TEST_F(ProgressPanelTest, SafeModeIsShownWhenTheRunsByteEqualsQuickMode) {
    // QuickMode is a setting of the whole process, so its value is kept and put back for the other
    // tests.
    const uint8_t savedQuick = QuickMode.load();
    // {0, 0} shows that equal bytes are not enough when the run's byte is zero, and {2, 1} that
    // two non-zero bytes must also be equal.
    const struct {
        uint8_t safe, quick;
        bool shown;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 0, false}, {2, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.safe) << " " << int(c.quick));
        problem.m_bSafeMode = c.safe;
        QuickMode = c.quick;
        const std::vector<std::string> texts = Paint();
        const bool shown = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t.find("Safe mode ON ") != std::string::npos;
        });
        EXPECT_EQ(shown, c.shown);
    }
    problem.m_bSafeMode = 0;
    QuickMode = savedQuick;
}
