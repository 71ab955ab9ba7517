#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "board/chess_types.h"
#include "gui/board_commands.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/piece_set.h"
#include "gui/progress_panel.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "problem/tags_variants.h"
#include "support/problem_solving.h"

namespace {

constexpr uint8_t kAllPieces[12] = {WK, WQ, WR, WB, WN, WP, BK, BQ, BR, BB, BN, BP};

// Top-left pixel of a board square in the window's client coordinates.
QPoint SquareOrigin(int file, int rank) { return QPoint(50 * file, 380 - 50 * rank); }

QImage RenderWindow(TMainWindow& window) {
    window.resize(640, 520);
    window.show();
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage SquareInside(const QImage& shot, int originY, int file, int rank) {
    // The inner part of the square, clear of the dashed frame around the board.
    const QPoint at = SquareOrigin(file, rank) + QPoint(4, originY + 4);
    return shot.copy(at.x(), at.y(), 42, 42);
}

} // namespace

TEST(PieceSet, EveryPieceIsDrawnDistinctlyOnBothSquareColours) {
    const TPieceSet& set = GetPieceSet();
    for (const bool light : {false, true}) {
        const QImage empty = set.SquarePicture(0, light).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(empty.size(), QSize(50, 50));
        EXPECT_EQ(QColor(empty.pixel(25, 25)), light ? TPieceSet::kLightSquare : TPieceSet::kDarkSquare);
        for (uint8_t code : kAllPieces) {
            SCOPED_TRACE(int(code));
            const QImage square = set.SquarePicture(code, light).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(square.size(), QSize(50, 50));
            EXPECT_NE(square, empty);
            for (uint8_t other : kAllPieces) {
                if (other != code) {
                    EXPECT_NE(square, set.SquarePicture(other, light).convertToFormat(QImage::Format_RGB32));
                }
            }
        }
    }
    // The pieces alone, also at the palette's size.
    for (uint8_t code : kAllPieces)
        for (int size : {50, 26}) {
            const QImage piece = TPieceSet::RenderPiece(code, size);
            ASSERT_EQ(piece.size(), QSize(size, size));
            int opaque = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    opaque += qAlpha(piece.pixel(x, y)) > 128;
            EXPECT_GT(opaque, size * size / 10) << int(code) << " at " << size;
        }
    EXPECT_EQ(set.FileLetters(false).size(), QSize(400, 38));
    EXPECT_EQ(set.RankDigits(true).size(), QSize(30, 400));
    EXPECT_NE(set.FileLetters(false), set.FileLetters(true));
    EXPECT_EQ(set.Picture(TPicture::FacePlain).size(), QSize(51, 39));
    EXPECT_EQ(set.Picture(TPicture::PaletteSetup).size(), QSize(193, 55));
}

TEST(MainWindowPaint, BoardSquaresAndPiecesAtTheirCoordinates) {
    auto problem = testing_support::MakeProblem("4k3/8/8/8/8/8/8/4K3", 2);
    TChessboard* start = problem->GetStartPosition();
    start->m_aSquares[SquareOf(0, 3)] = BP | MARK; // a4: a marked black pawn
    start->m_aSquares[SquareOf(1, 3)] = 0x60;      // b4: no piece code
    TMainWindow window;
    window.SetPaintedProblem(problem.get());
    const QImage shot = RenderWindow(window);
    const int originY = window.PaintOriginY();
    const TPieceSet& set = GetPieceSet();

    // a1 is dark, h1 and a8 light, h8 dark; d4 dark, e4 light.
    struct Case {
        int file, rank;
        bool light;
    };
    for (const Case& c : {Case{0, 0, false}, Case{7, 0, true}, Case{0, 7, true}, Case{7, 7, false},
                          Case{3, 3, false}, Case{4, 3, true}}) {
        const QPoint at = SquareOrigin(c.file, c.rank) + QPoint(6, originY + 6);
        EXPECT_EQ(QColor(shot.pixel(at)), c.light ? TPieceSet::kLightSquare : TPieceSet::kDarkSquare)
            << c.file << "," << c.rank;
    }
    // e1 holds the white king, c1 (same colour) is empty; e8 the black king.
    const QImage e1 = SquareInside(shot, originY, 4, 0);
    const QImage c1 = SquareInside(shot, originY, 2, 0);
    EXPECT_NE(e1, c1);
    EXPECT_EQ(c1, SquareInside(shot, originY, 2, 2));
    EXPECT_EQ(SquareInside(shot, originY, 4, 7),
              set.SquarePicture(BK, true).convertToFormat(QImage::Format_RGB32).copy(4, 4, 42, 42));
    // The marked pawn shows as a black pawn, a stray code as an empty square.
    EXPECT_EQ(SquareInside(shot, originY, 0, 3),
              set.SquarePicture(BP, true).convertToFormat(QImage::Format_RGB32).copy(4, 4, 42, 42));
    EXPECT_EQ(SquareInside(shot, originY, 1, 3), SquareInside(shot, originY, 3, 3));
    // File letters under the board and rank digits to its right (clear of
    // the dashed frame drawn over the board's edge).
    EXPECT_EQ(shot.copy(4, 434 + originY, 390, 30),
              set.FileLetters(false).convertToFormat(QImage::Format_RGB32).copy(4, 4, 390, 30));
    EXPECT_EQ(shot.copy(404, 34 + originY, 24, 390),
              set.RankDigits(false).convertToFormat(QImage::Format_RGB32).copy(4, 4, 24, 390));
    EXPECT_NE(shot.copy(4, 434 + originY, 390, 30),
              set.FileLetters(true).convertToFormat(QImage::Format_RGB32).copy(4, 4, 390, 30));
}

TEST(MainWindowPaint, WithoutAProblemTheWindowStillPaints) {
    TMainWindow window;
    const QImage shot = RenderWindow(window);
    EXPECT_FALSE(shot.isNull());
    // The right panel background is painted.
    EXPECT_EQ(QColor(shot.pixel(620, 460 + window.PaintOriginY())), QColor(255, 255, 255));
}

// The strips and the extended progress panel are the panel's rectangles,
// right and bottom edges outside; the window shows beside the panel.
TEST(MainWindowPaint, PanelRectanglesOfTheStripsAndTheExtendedPanel) {
    TMainWindow window;
    g_mainWindowFlags.m_bExtendedPanelShown = 1;
    ToggleProgressPanelSize(false);
    window.show();
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    g_mainWindowFlags.m_bExtendedPanelShown = 0;
    const int y0 = window.PaintOriginY();
    const QColor panel(255, 255, 255), background = window.palette().window().color();
    ASSERT_NE(panel, background);
    ASSERT_GT(shot.height(), y0 + 588);
    const struct {
        int x, y;
        bool inPanel;
    } probes[] = {{300, 0, true},   {300, 29, true},  {636, 499, true},  {636, 500, false},
                  {56, 583, true},  {609, 540, true}, {54, 540, false},  {610, 540, false},
                  {300, 584, false}, {20, 588, false}};
    for (const auto& p : probes)
        EXPECT_EQ(QColor(shot.pixel(p.x, y0 + p.y)), p.inPanel ? panel : background) << p.x << "," << p.y;
}

TEST(MainWindowPaint, MoveListLayout) {
    // Start position in play mode: nothing to list.
    EXPECT_FALSE(TMainWindow::LayOutMoveList(3, 3, 3, 0, false, true).bShown);
    EXPECT_FALSE(TMainWindow::LayOutMoveList(3, 1, 3, 0, false, false).bShown);
    // Row height: 24 plies listed fit rows of 25 pixels, 25 plies need 16.
    EXPECT_EQ(TMainWindow::LayOutMoveList(25, 1, 25, 0, false, true).nRowHeight, 25);
    EXPECT_EQ(TMainWindow::LayOutMoveList(27, 2, 27, 0, false, true).nRowHeight, 16);
    // 30 plies made with White to move, 40 redo plies, the problem's plies at
    // the root: 22 redo plies listed, 18 cut, the last cell in row 20, column 1.
    const auto layout = TMainWindow::LayOutMoveList(61, 31, 61, 40, false, true);
    EXPECT_TRUE(layout.bShown);
    EXPECT_EQ(layout.nPlies, 70);
    EXPECT_EQ(layout.nRowHeight, 16);
    EXPECT_EQ(layout.nRedoListed, 22);
    EXPECT_EQ(layout.nRedoCut, 18);
    EXPECT_EQ(layout.nLastRow, 20);
    EXPECT_EQ(layout.nLastColumn, 1);
    // The lowest list position stands for ply 10: the first 10 plies are
    // scrolled away (first listed row 5).
    EXPECT_EQ(layout.nLowestPosition - layout.nRedoCut, 10);
}

namespace {

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// Every opaque pixel of the picture is in the shot at the given point.
bool ShowsPicture(const QImage& shot, QPoint at, const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            if (qAlpha(p) != 255) continue;
            ++opaque;
            if ((shot.pixel(at + QPoint(x, y)) & 0xFFFFFF) != (p & 0xFFFFFF)) return false;
        }
    return opaque > 0;
}

// The window state's current problem (rook a1, #2) for the paints below;
// everything is reset on leaving.
class PaintStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_problem = testing_support::MakeProblem("4k3/8/8/8/8/8/8/R3K3", 2);
        WindowState().m_collection.m_problems[1] = m_problem;
        SetCurrentProblemByNumber(1);
    }
    void TearDown() override {
        TMainWindowState& state = WindowState();
        state.m_pShownPosition.store(nullptr);
        {
            std::lock_guard<std::mutex> guard(state.m_foundMovesLock);
            state.m_foundMoves.clear();
        }
        SetProblemSolving(false, 1);
        SetCurrentProblem(state.m_collection.m_problems.end());
        state.m_collection.Clear();
    }
    std::shared_ptr<TChessProblem> m_problem;
};

} // namespace

TEST_F(PaintStateTest, MouseStateHighlightsAndPromotionChoice) {
    TMainWindow window;
    const TPieceSet& set = GetPieceSet();
    // Position setting: the selected square e1 gets the set-up highlight.
    window.m_mouseInput.nHighlightedSquare = int8_t(SquareOf(4, 0));
    QImage shot = RenderWindow(window);
    int originY = window.PaintOriginY();
    const QPoint e1 = SquareOrigin(4, 0) + QPoint(1, originY + 1);
    EXPECT_EQ(QColor(shot.pixel(e1)), QColor(128, 128, 255));
    EXPECT_EQ(QColor(shot.pixel(SquareOrigin(2, 0) + QPoint(1, originY + 1))), TPieceSet::kDarkSquare);

    // Play mode: an illegal drag target gets the warning colour, a legal one
    // the highlight; a promotion target shows the choice of its rank.
    window.m_mouseInput.bSetupFinished = true;
    window.m_mouseInput.nDragHoverSquare = int8_t(SquareOf(1, 7));
    window.m_mouseInput.bHoverMoveIllegal = true;
    shot = RenderWindow(window);
    const QColor warning(shot.pixel(SquareOrigin(1, 7) + QPoint(1, originY + 1)));
    window.m_mouseInput.bHoverMoveIllegal = false;
    shot = RenderWindow(window);
    const QColor legal(shot.pixel(SquareOrigin(1, 7) + QPoint(1, originY + 1)));
    EXPECT_NE(warning, legal);
    EXPECT_EQ(legal, QColor(shot.pixel(e1)));
    window.m_mouseInput.bHoverPromotion = true;
    shot = RenderWindow(window);
    EXPECT_EQ(shot.copy(SquareOrigin(1, 7).x() + 2, SquareOrigin(1, 7).y() + originY + 2, 46, 46),
              Rgb(set.Picture(TPicture::PromotionRank8)).copy(2, 2, 46, 46));
}

TEST_F(PaintStateTest, RedoMovesAreListedAfterTheMadeMoveWithTooltips) {
    const TChessboard* after = PlayMoveList(*m_problem->GetStartPosition(), "1. Ra1-a7");
    ASSERT_NE(after, nullptr);
    WindowState().m_pShownPosition.store(const_cast<TChessboard*>(after));
    TMainWindow window;
    window.CreateToolTips();
    const TPieceSet& set = GetPieceSet();
    QImage shot = RenderWindow(window);
    const int originY = window.PaintOriginY();
    // Without found moves: take-back only, one made move with its tooltip.
    EXPECT_TRUE(ShowsPicture(shot, QPoint(430, 95 + originY), set.Picture(TPicture::TakeBack)));
    EXPECT_FALSE(ShowsPicture(shot, QPoint(463, 95 + originY), set.Picture(TPicture::Redo)));
    EXPECT_FALSE(window.ToolTipTextAt(QPoint(480, 140)).isEmpty());
    EXPECT_TRUE(window.ToolTipTextAt(QPoint(560, 140)).isEmpty());

    {
        std::lock_guard<std::mutex> guard(WindowState().m_foundMovesLock);
        WindowState().m_foundMoves[1].m_moves = {TAnnotatedMove{TChessMove{}, "Ke8-f8"}};
    }
    shot = RenderWindow(window);
    EXPECT_TRUE(ShowsPicture(shot, QPoint(463, 95 + originY), set.Picture(TPicture::Redo)));
    // The redo move stands in Black's column in its light grey, with a tooltip.
    bool grey = false;
    for (int y = 130; y < 155 && !grey; ++y)
        for (int x = 555; x < 630 && !grey; ++x)
            grey = QColor(shot.pixel(x, y + originY)) == QColor(186, 186, 186);
    EXPECT_TRUE(grey);
    EXPECT_FALSE(window.ToolTipTextAt(QPoint(560, 140)).isEmpty());
    // The tool areas of this paint answer with their tooltips.
    EXPECT_EQ(window.ToolTipTextAt(QPoint(600, 100)), window.MainToolTipText(int(TMainTool::Save)));
    EXPECT_EQ(window.ToolTipTextAt(QPoint(410, 440)), window.MainToolTipText(int(TMainTool::PositionSetting)));
}

// Take-back and redo are hidden while a main-variant run or an animation is
// on, running or paused, and only then.
TEST_F(PaintStateTest, TakeBackAndRedoWaitForTheMainVariantRunAndTheAnimation) {
    const TChessboard* after = PlayMoveList(*m_problem->GetStartPosition(), "1. Ra1-a7");
    ASSERT_NE(after, nullptr);
    WindowState().m_pShownPosition.store(const_cast<TChessboard*>(after));
    {
        std::lock_guard<std::mutex> guard(WindowState().m_foundMovesLock);
        WindowState().m_foundMoves[1].m_moves = {TAnnotatedMove{TChessMove{}, "Ke8-f8"}};
    }
    const struct {
        uint8_t run, animation;
        int32_t shows;
        bool shown;
    } cases[] = {
        {0, 0, 0, true}, {1, 0, 0, false}, {2, 0, 0, false}, {0, 1, 1, false}, {0, 2, 0, false}, {0, 0, 1, true},
    };
    const TPieceSet& set = GetPieceSet();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.run) << " " << int(c.animation) << " " << c.shows);
        g_nMainVariantRunState = c.run;
        g_nVariantAnimationState = c.animation;
        g_mainWindowFlags.m_nVariantsPlaying = c.shows;
        TMainWindow window;
        const QImage shot = RenderWindow(window);
        const int originY = window.PaintOriginY();
        EXPECT_EQ(ShowsPicture(shot, QPoint(430, 95 + originY), set.Picture(TPicture::TakeBack)), c.shown);
        EXPECT_EQ(ShowsPicture(shot, QPoint(463, 95 + originY), set.Picture(TPicture::Redo)), c.shown);
    }
    g_nMainVariantRunState = 0;
    g_nVariantAnimationState = 0;
    g_mainWindowFlags.m_nVariantsPlaying = 0;
}

// While a solve start is pending the paint waits for the solving thread's
// first showing, so the board is drawn from the position it shows.
TEST_F(PaintStateTest, PaintWaitsForThePendingSolveStartToShowItsPosition) {
    TChessboard* start = m_problem->GetStartPosition();
    TChessboard moved = *start;
    moved.m_pParent = start;
    moved.m_aSquares[SquareOf(0, 0)] = 0;
    moved.m_aSquares[SquareOf(0, 1)] = WR;
    moved.m_shPliesLeft = uint16_t(start->m_shPliesLeft - 1);
    ShowProblem(start, false, true);
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    g_mainWindowFlags.m_bSolveStartPending = 1;
    std::thread solver([&moved] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ShowProblem(&moved, true, true);
    });
    const QImage shot = RenderWindow(window);
    solver.join();
    g_mainWindowFlags.m_bSolveStartPending = 0;
    const int originY = window.PaintOriginY();
    // a1 empty like c1, the rook on a2.
    EXPECT_EQ(SquareInside(shot, originY, 0, 0), SquareInside(shot, originY, 2, 0));
    EXPECT_NE(SquareInside(shot, originY, 0, 1), SquareInside(shot, originY, 2, 1));
}

TEST_F(PaintStateTest, StartStopFaceFollowsTheRunningProblems) {
    TMainWindow window;
    const TPieceSet& set = GetPieceSet();
    QImage shot = RenderWindow(window);
    const int originY = window.PaintOriginY();
    EXPECT_TRUE(ShowsPicture(shot, QPoint(0, 463 + originY), set.Picture(TPicture::FacePlain)));
    SetProblemSolving(true, 1);
    shot = RenderWindow(window);
    EXPECT_TRUE(ShowsPicture(shot, QPoint(0, 463 + originY), set.Picture(TPicture::FaceStop)));
    EXPECT_FALSE(ShowsPicture(shot, QPoint(0, 463 + originY), set.Picture(TPicture::FacePlain)));
    m_problem->m_nRunState = RS_PAUSE;
    shot = RenderWindow(window);
    EXPECT_TRUE(ShowsPicture(shot, QPoint(0, 463 + originY), set.Picture(TPicture::FaceResume)));
    m_problem->m_nRunState = RS_RUN;
    SetProblemSolving(false, 1);

    // A main-variant run or a variant animation without a solve: stop while
    // it runs, resume while it is paused.
    struct TCase {
        uint8_t mainVariantRun, animation;
        TPicture face;
    } const cases[] = {{1, 0, TPicture::FaceStop},
                       {2, 0, TPicture::FaceResume},
                       {0, 1, TPicture::FaceStop},
                       {0, 2, TPicture::FaceResume}};
    for (const TCase& c : cases) {
        g_nMainVariantRunState = c.mainVariantRun;
        g_nVariantAnimationState = c.animation;
        shot = RenderWindow(window);
        EXPECT_TRUE(ShowsPicture(shot, QPoint(0, 463 + originY), set.Picture(c.face)))
            << int(c.mainVariantRun) << " " << int(c.animation);
    }
    g_nMainVariantRunState = 0;
    g_nVariantAnimationState = 0;

    // In play mode on the start position the face tells what the solved
    // positions record for its plies: a mate, no mate, or nothing.
    // (Recorded: a mate within 3 plies, none within 1.)
    window.m_mouseInput.bSetupFinished = true;
    TChessboard& start = *m_problem->GetStartPosition();
    const int16_t plies = start.m_shPliesLeft;
    EXPECT_TRUE(ShowsPicture(RenderWindow(window), QPoint(0, 463 + originY), set.Picture(TPicture::FacePlain)));
    m_problem->m_solvedRegister.m_bNoFiles = 1;
    m_problem->m_solvedRegister.Insert(3, start, true, nullptr, false);
    m_problem->m_solvedRegister.Insert(1, start, false, nullptr, false);
    for (const auto& [left, face] : {std::pair{int16_t(3), TPicture::FaceSolvedMate},
                                     std::pair{int16_t(1), TPicture::FaceSolvedNoMate}}) {
        start.m_shPliesLeft = left;
        EXPECT_TRUE(ShowsPicture(RenderWindow(window), QPoint(0, 463 + originY), set.Picture(face))) << left;
    }
    start.m_shPliesLeft = plies;
    window.m_mouseInput.bSetupFinished = false;
}

TEST_F(PaintStateTest, RegisterCounterStaysWhileTheSolveClearsTheRegister) {
    TMainWindow window;
    const int counter = int(TMainTool::TempRegisterCounter);
    RenderWindow(window);
    EXPECT_FALSE(window.LaidOutToolArea(counter).isEmpty());
    SetProblemSolving(true, 1);
    RenderWindow(window);
    EXPECT_TRUE(window.LaidOutToolArea(counter).isEmpty());
    g_bClearingRegister = 1;
    RenderWindow(window);
    EXPECT_FALSE(window.LaidOutToolArea(counter).isEmpty());
    g_bClearingRegister = 0;
}

TEST_F(PaintStateTest, TitleUsesTheProblemsStipulationText) {
    TMainWindow window;
    window.CreateToolTips();
    RenderWindow(window);
    // The number rectangle is "1." wide; the arrows follow "1. #2".
    const QFont font = [] {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(16);
        return f;
    }();
    const QFontMetrics metrics(font);
    EXPECT_EQ(window.ToolTipTextAt(QPoint(31 + metrics.horizontalAdvance(QStringLiteral("1. #2")) + 5, 10)),
              window.MainToolTipText(int(TMainTool::StipulationArrows)));
}

TEST_F(PaintStateTest, TheProgressPanelKeepsItsFontInPositionSettingAndPlay) {
    {
        std::lock_guard lock(g_csWindowState);
        g_progressPanelData.m_bPlainTextMode = true;
        g_progressPanelData.m_sPlainText = L"Number of chess problems in this file: 7";
    }
    QImage panels[2];
    for (const bool play : {false, true}) {
        TMainWindow window;
        window.m_mouseInput.bSetupFinished = play;
        const QImage shot = RenderWindow(window);
        panels[play] = shot.copy(QRect(QPoint(56, 471 + window.PaintOriginY()), QPoint(609, 501 + window.PaintOriginY())));
    }
    EXPECT_EQ(panels[0], panels[1]);
    std::lock_guard lock(g_csWindowState);
    g_progressPanelData.m_bPlainTextMode = false;
    g_progressPanelData.m_sPlainText.clear();
}

TEST_F(PaintStateTest, TitleIsGreenForKnownCompositionsWhenMarkingIsOn) {
    const uint8_t saved = UsePredefinedIndications.load();
    // Green pixels in the title; the board's bottom and right edges get a
    // green frame with it, or else none.
    auto greenInTitle = [](TMainWindow& window) {
        const QImage shot = RenderWindow(window);
        const int originY = window.PaintOriginY();
        const QColor green(0, 128, 0);
        int title = 0;
        for (int y = originY; y < originY + 30; ++y)
            for (int x = 31; x < 120; ++x) title += QColor(shot.pixel(x, y)) == green;
        int bottom = 0, right = 0;
        for (int d = -1; d <= 1; ++d) {
            bottom += QColor(shot.pixel(200, originY + 430 + d)) == green;
            right += QColor(shot.pixel(400 + d, originY + 230)) == green;
        }
        EXPECT_EQ(bottom == 2 && right == 2, title > 0) << bottom << " " << right;
        return title;
    };
    TMainWindow window;
    // Play mode: position setting draws its dashed frame over the board's edges.
    window.m_mouseInput.bSetupFinished = true;
    UsePredefinedIndications = 2;
    EXPECT_EQ(greenInTitle(window), 0); // the rook mate is no known composition

    WindowState().m_collection.m_problems[1] = testing_support::MakeProblem("6Q1/8/8/5r2/2p5/4K3/7p/7k", 7);
    SetCurrentProblemByNumber(1);
    EXPECT_GT(greenInTitle(window), 0);
    UsePredefinedIndications = 1; // use the tables without marking
    EXPECT_EQ(greenInTitle(window), 0);
    UsePredefinedIndications = saved;
}

// The position-setting help: the small font, word-wrapped and centred in
// the inner rectangle shrunk by one pixel, (436, 131)-(609, 446), moved down
// so that the block is vertically centred, its first line redrawn in the
// heading colour. Nothing falls outside the box in any language.
TEST_F(PaintStateTest, PositionSettingHelpIsCentredInTheInnerRectangle) {
    const int savedLanguage = LanguageId.load();
    const QColor inner(195, 227, 235), panel(255, 255, 255);
    for (int language : {0, 1, 2}) {
        LanguageId = language;
        TMainWindow window;
        const QImage shot = RenderWindow(window);
        const int y0 = window.PaintOriginY();
        ASSERT_EQ(QColor(shot.pixel(440, 135 + y0)).rgb() & 0xFFFFFF, inner.rgb() & 0xFFFFFF) << "not in setting mode";
        int outside = 0;
        for (int x = 437; x <= 607; ++x)
            for (int y = 448; y <= 466; ++y) outside += QColor(shot.pixel(x, y + y0)) != panel;
        for (int x = 611; x <= 624; ++x) // below the main-variant mark
            for (int y = 148; y <= 466; ++y) outside += QColor(shot.pixel(x, y + y0)) != panel;
        EXPECT_EQ(outside, 0) << "language " << language;
        if (language != 1) continue;

        const QString heading = QStringLiteral("Position setting mode");
        const QString help = heading + QStringLiteral(
            "\n(use the \"hand\" tool - at the bottom right corner of the board - to exit the position setting mode)"
            "\n\nHere drag'n'drop pieces you want to remove from chessboard (alternatively, you can use the right "
            "mouse button to do this)\n\nTo place a piece on the board, drag it onto the board from the rectangle "
            "above (alternatively, you can click on the piece above and then on the square on the board where you "
            "want to place it). Also note that you can paste the FEN code of the position into the program window."
            "\n\nEvery change can be undone (Cltr+Z) or redone (Ctrl+Y)");
        QImage expected(shot.size(), QImage::Format_RGB32);
        expected.fill(inner);
        {
            QPainter painter(&expected);
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(10);
            painter.setFont(font);
            const QRect area(436, 131 + y0, 173, 315);
            const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
            const QRect measured = painter.boundingRect(area, flags, help);
            const QRect block = area.translated(0, std::max(0, (area.height() - measured.height()) / 2));
            painter.setPen(QColor(50, 117, 168));
            painter.drawText(block, flags, help);
            painter.setPen(QColor(50, 117, 255));
            painter.drawText(block, flags, heading);
        }
        // Inside the two-pixel frame.
        const QRect inside(QPoint(437, 132 + y0), QPoint(607, 444 + y0));
        EXPECT_EQ(shot.copy(inside), expected.copy(inside));
    }
    LanguageId = savedLanguage;
}

// The problem number's tooltip and chooser area is the extent of the number
// and its full stop, one line of the title font high, not the strip's 30.
TEST_F(PaintStateTest, TheProblemNumberAreaIsTheExtentOfTheNumber) {
    TMainWindow window;
    window.CreateToolTips();
    RenderWindow(window);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    ASSERT_LT(metrics.height(), 28);
    EXPECT_EQ(window.LaidOutProblemNumberArea(), QRect(31, 0, metrics.horizontalAdvance(QStringLiteral("1.")), metrics.height()));
    EXPECT_EQ(window.ToolTipTextAt(QPoint(33, 3)), window.MainToolTipText(int(TMainTool::ProblemNumber)));
    EXPECT_TRUE(window.ToolTipTextAt(QPoint(33, 28)).isEmpty());

    std::vector<int> commands;
    TMainWindow::s_commandHook = [&commands](int id, int, int) {
        commands.push_back(id);
        return true;
    };
    struct TUnhook {
        ~TUnhook() { TMainWindow::s_commandHook = nullptr; }
    } unhook;
    window.HandleMainWindowButtonUp(33, 28, false, false, false);
    EXPECT_TRUE(commands.empty());
    window.HandleMainWindowButtonUp(33, 3, false, false, false);
    EXPECT_EQ(commands, std::vector<int>{154}); // select the problem number
}

// Beside the line of made moves: the comment mark of a move the main variant
// comments (its cell's tooltip is the comment), and the main-variant mark at
// the end of the line, "reached" when the line is the whole main variant,
// "left" otherwise.
TEST_F(PaintStateTest, CommentAndMainVariantMarksFollowTheMainVariant) {
    const TChessboard* after = PlayMoveList(*m_problem->GetStartPosition(), "1. Ra1-a7");
    ASSERT_NE(after, nullptr);
    WindowState().m_pShownPosition.store(const_cast<TChessboard*>(after));
    m_problem->m_pCurrentPosition = const_cast<TChessboard*>(after);
    const TPieceSet& set = GetPieceSet();
    const TVariantMove first{TChessMove{0, 48, 0, 0}, "Ra1-a7", L""};
    const TVariantMove reply{TChessMove{60, 61, 0, 0}, "Ke8-f8", L""};
    TVariantMove commented = first;
    commented.m_sComment = L"threat";
    const struct {
        const char* label;
        std::vector<TVariantMove> moves;
        bool comment;
        TPicture mark;
    } cases[] = {
        {"the whole main variant, commented", {commented}, true, TPicture::MarkReached},
        {"its first move, no comment", {first, reply}, false, TPicture::MarkLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TProblemVariant& main = m_problem->m_variants[MainVariantName(LanguageId.load())];
        main.m_sName = MainVariantName(LanguageId.load());
        main.m_moves = c.moves;
        TMainWindow window;
        window.CreateToolTips();
        const QImage shot = RenderWindow(window);
        const int originY = window.PaintOriginY();
        EXPECT_EQ(ShowsPicture(shot, QPoint(475 - 18, 130 + originY), set.Picture(TPicture::CommentMark)), c.comment);
        const QString tip = window.ToolTipTextAt(QPoint(480, 140));
        EXPECT_FALSE(tip.isEmpty());
        EXPECT_EQ(tip == QStringLiteral("threat"), c.comment) << tip.toStdString();
        EXPECT_TRUE(ShowsPicture(shot, QPoint(607, 131 + originY), set.Picture(c.mark)));
        EXPECT_FALSE(ShowsPicture(shot, QPoint(607, 131 + originY), set.Picture(TPicture::MarkStart)));
    }
}

namespace {

// Whether some pixel of the rectangle has exactly the colour.
bool HasColour(const QImage& shot, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(shot.pixel(x, y)) == colour) return true;
    return false;
}

} // namespace

// The moves of the list take the colour of the variant they follow: the main
// variant as far as it matches, then the best matching variant, else plain.
TEST_F(PaintStateTest, MoveListColoursFollowTheMainAndTheBestMatchingVariant) {
    const TChessboard* after = PlayMoveList(*m_problem->GetStartPosition(), "1. Ra1-a7");
    ASSERT_NE(after, nullptr);
    WindowState().m_pShownPosition.store(const_cast<TChessboard*>(after));
    const TVariantMove a7{TChessMove{0, 48, 0, 0}, "Ra1-a7", L""};
    const TVariantMove d8{TChessMove{60, 59, 0, 0}, "Ke8-d8", L""};
    const TVariantMove f8{TChessMove{60, 61, 0, 0}, "Ke8-f8", L""};
    const std::wstring mainName = MainVariantName(LanguageId.load());
    const struct {
        const char* label;
        bool variants;
        TVariantMove redo;
        QColor made, next;
    } cases[] = {
        {"the redo move follows the main variant", true, d8, QColor(0, 64, 0), QColor(166, 240, 166)},
        {"the redo move follows another variant", true, f8, QColor(0, 64, 0), QColor(166, 166, 240)},
        {"no variants", false, f8, QColor(0, 0, 0), QColor(186, 186, 186)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        m_problem->m_variants.clear();
        if (c.variants) {
            m_problem->m_variants[mainName] = TProblemVariant{};
            m_problem->m_variants[mainName].m_sName = mainName;
            m_problem->m_variants[mainName].m_moves = {a7, d8};
            m_problem->m_variants[L"other"].m_sName = L"other";
            m_problem->m_variants[L"other"].m_moves = {a7, f8};
        }
        {
            std::lock_guard<std::mutex> guard(WindowState().m_foundMovesLock);
            WindowState().m_foundMoves[1].m_moves = {TAnnotatedMove{c.redo.m_move, c.redo.m_sText}};
        }
        TMainWindow window;
        const QImage shot = RenderWindow(window);
        const int originY = window.PaintOriginY();
        EXPECT_TRUE(HasColour(shot, QRect(475, 130 + originY, 75, 25), c.made));
        EXPECT_TRUE(HasColour(shot, QRect(555, 130 + originY, 75, 25), c.next));
    }
    m_problem->m_variants.clear();
}

// While a progress line is hovered the board shows that line's position.
TEST_F(PaintStateTest, TheHoveredProgressLineShowsItsPositionOnTheBoard) {
    TChessboard* start = m_problem->GetStartPosition();
    WindowState().m_pShownPosition.store(start);
    TProgressLineEntry line{};
    line.m_move = TChessMove{0, 48, 0, 0};
    line.m_sText = "Ra1-a7";
    line.m_shPliesLeft = start->m_shPliesLeft;
    line.m_aSquares[SquareOf(3, 3)] = WQ; // only a white queen on d4
    {
        std::lock_guard lock(g_csWindowState);
        g_progressPanelData.m_bPlainTextMode = false;
        g_bShowStatusText = 1;
        g_sStatusText.clear();
        g_progressPanelData.m_pFiguresProblem = m_problem.get();
        g_aProgressLine = {line};
    }
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    RenderWindow(window);
    TProgressPanel& panel = ProgressPanel();
    {
        QImage image(640, 508, QImage::Format_RGB32);
        QPainter painter(&image);
        panel.Paint(painter, QRect(0, 0, 400, 200), start, QPoint(435, 130));
    }
    const std::vector<TPaintedLine> lines = panel.PaintedLines();
    ASSERT_EQ(lines.size(), 1u);
    const TRect& r = lines[0].m_rect;
    bool redraw = false;
    panel.HitTest(int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2), &redraw);
    ASSERT_EQ(panel.HoveredLine(), 0);

    const TPieceSet& set = GetPieceSet();
    const QImage queen = set.SquarePicture(WQ, false).convertToFormat(QImage::Format_RGB32).copy(4, 4, 42, 42);
    const QImage king = set.SquarePicture(WK, false).convertToFormat(QImage::Format_RGB32).copy(4, 4, 42, 42);
    QImage shot = RenderWindow(window);
    int originY = window.PaintOriginY();
    EXPECT_EQ(SquareInside(shot, originY, 3, 3), queen);
    EXPECT_NE(SquareInside(shot, originY, 4, 0), king);
    panel.MouseLeft(&redraw);
    shot = RenderWindow(window);
    originY = window.PaintOriginY();
    EXPECT_NE(SquareInside(shot, originY, 3, 3), queen);
    EXPECT_EQ(SquareInside(shot, originY, 4, 0), king);
    std::lock_guard lock(g_csWindowState);
    g_aProgressLine.clear();
    g_progressPanelData.m_pFiguresProblem = nullptr;
}

// The list of moves waits for an analysis of the shown problem to present
// its result.
TEST_F(PaintStateTest, NoMoveListWhileTheShownProblemIsAnalysed) {
    const TChessboard* after = PlayMoveList(*m_problem->GetStartPosition(), "1. Ra1-a7");
    ASSERT_NE(after, nullptr);
    WindowState().m_pShownPosition.store(const_cast<TChessboard*>(after));
    TMainWindow window;
    window.CreateToolTips();
    for (const uint8_t analysed : {1, 0}) {
        SCOPED_TRACE(int(analysed));
        g_bCurrentProblemAnalysed = analysed;
        RenderWindow(window);
        EXPECT_EQ(window.ToolTipTextAt(QPoint(480, 140)).isEmpty(), analysed != 0);
    }
}

// The mate mark of the last move is left out only while the main solving
// thread runs, not while another problem is analysed.
TEST_F(PaintStateTest, TheMateMarkWaitsOnlyForTheMainSolvingThread) {
    m_problem = testing_support::MakeProblem("k7/8/1K6/8/8/8/8/6Q1", 2);
    WindowState().m_collection.m_problems[1] = m_problem;
    SetCurrentProblemByNumber(1);
    const TChessboard* after = PlayMoveList(*m_problem->GetStartPosition(), "1. Qg1-g8");
    ASSERT_NE(after, nullptr);
    WindowState().m_pShownPosition.store(const_cast<TChessboard*>(after));
    TMainWindow window;
    const auto cell = [&window] {
        const QImage shot = RenderWindow(window);
        return shot.copy(475, 130 + window.PaintOriginY(), 75, 25);
    };
    const QImage marked = cell();
    SetProblemSolving(true, 2);
    EXPECT_EQ(cell(), marked);
    SetProblemSolving(false, 2);
    g_bSolveThreadActive = 1;
    EXPECT_NE(cell(), marked);
    g_bSolveThreadActive = 0;
}
