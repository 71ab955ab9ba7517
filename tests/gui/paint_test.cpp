#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "board/chess_types.h"
#include "gui/main_window.h"
#include "gui/piece_set.h"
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
