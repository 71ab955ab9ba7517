#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <string>
#include <vector>

#include "board/chess_types.h"
#include "gui/commands.h"
#include "gui/diagram_recognition.h"
#include "gui/main_window.h"
#include "gui/piece_set.h"
#include "problem/chess_problem.h"
#include "support/fen_letters.h"
#include "support/problem_solving.h"

namespace {

using TSquares = std::array<uint8_t, 64>;

// Problem positions for the window, and a board with every piece on both
// square colours next to every other (pawns off the first and last rank).
const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "8/2Q5/5p2/1N1k4/2R2P2/8/3K4/8",
    "4b3/1p6/1Pp5/2P5/1RPk2N1/4p1P1/q7/4K2B",
    "n1r1qb2/1p1P3p/1Pb2k1B/r2Pp2R/3NKp2/1PQ1P3/3N4/7R",
};
const char* const kAllPieces = "KQRBNBkq/qkPNBRQK/rbnp4/4KQRB/BRQKpnbr/NPkqrbnp/pnbrqkPN/QKBNRBNR";

TSquares SquaresOf(const std::string& placement) {
    TSquares squares{};
    int rank = 7, file = 0;
    for (const char c : placement) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            squares[size_t(rank * 8 + file++)] = testing_support::CodeOfFenLetter(c);
        }
    }
    return squares;
}

TSquares Rotated(const TSquares& squares) {
    TSquares out{};
    for (int i = 0; i < 64; ++i)
        out[size_t(63 - i)] = squares[size_t(i)];
    return out;
}

// The board alone with squares of `size` pixels, white at the bottom.
QImage RenderBoard(const TSquares& squares, int size) {
    QImage image(8 * size, 8 * size, QImage::Format_RGB32);
    QPainter p(&image);
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const QRect rect(size * file, size * (7 - rank), size, size);
            p.fillRect(rect, (file + rank) % 2 ? TPieceSet::kLightSquare : TPieceSet::kDarkSquare);
            p.drawImage(rect.topLeft(), TPieceSet::RenderPiece(squares[size_t(rank * 8 + file)], size));
        }
    return image;
}

std::string Diagram(const TSquares& squares) {
    std::string out = "\n";
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            const char* hex = "0123456789ABCDEF";
            const uint8_t code = squares[size_t(rank * 8 + file)];
            out += {hex[code >> 4], hex[code & 15], ' '};
        }
        out += '\n';
    }
    return out;
}

void ExpectRecognised(const QImage& image, const TSquares& expected) {
    const auto found = RecognizeDiagram(image);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(*found == expected) << "expected" << Diagram(expected) << "found" << Diagram(*found);
}

struct TFlipGuard {
    bool saved = g_bBoardFlipped;
    ~TFlipGuard() { g_bBoardFlipped = saved; }
};

} // namespace

TEST(DiagramRecognition, TheWindowsBoardIsReadSquareBySquareInBothOrientations) {
    TFlipGuard guard;
    for (const char* fen : kPositions) {
        SCOPED_TRACE(fen);
        const TSquares squares = SquaresOf(fen);
        auto problem = testing_support::MakeProblem(fen, 2);
        for (const bool flipped : {false, true}) {
            SCOPED_TRACE(flipped ? "flipped" : "white at the bottom");
            g_bBoardFlipped = flipped;
            TMainWindow window;
            window.SetPaintedProblem(problem.get());
            // Play mode: the set-up frame would cover the board's outer pixels.
            window.m_mouseInput.bSetupFinished = true;
            window.resize(640, 520);
            window.show();
            const QImage shot = window.grab().toImage();
            // The picture has no orientation of its own: the bottom left is a1.
            ExpectRecognised(shot, flipped ? Rotated(squares) : squares);
        }
    }
}

TEST(DiagramRecognition, ThePieceSetIsReadAtOtherSquareSizes) {
    for (const int size : {40, 45, 64, 80}) {
        for (const char* fen : {kAllPieces, kPositions[2]}) {
            SCOPED_TRACE(std::to_string(size) + " " + fen);
            const TSquares squares = SquaresOf(fen);
            ExpectRecognised(RenderBoard(squares, size), squares);
        }
    }
}

TEST(DiagramRecognition, RowOrderAndStrideOfTheBufferAreHonoured) {
    const TSquares squares = SquaresOf(kPositions[3]);
    const QImage image = RenderBoard(squares, 50);
    const int w = image.width(), h = image.height();
    // Rows padded to an odd stride, once top-down and once bottom-up.
    const size_t stride = size_t(w) * 4 + 7;
    std::vector<uint8_t> topDown(stride * size_t(h), 0xEE), bottomUp(stride * size_t(h), 0x11);
    for (int y = 0; y < h; ++y) {
        const uint8_t* line = image.constScanLine(y);
        std::copy(line, line + size_t(w) * 4, topDown.begin() + ptrdiff_t(size_t(y) * stride));
        std::copy(line, line + size_t(w) * 4, bottomUp.begin() + ptrdiff_t(size_t(h - 1 - y) * stride));
    }
    TDiagramRecognizer a, b;
    ASSERT_TRUE(RecognizeDiagram(a, w, h, topDown.data(), topDown.size(), TPixelRowOrder::TopDown, stride));
    ASSERT_TRUE(RecognizeDiagram(b, w, h, bottomUp.data(), bottomUp.size(), TPixelRowOrder::BottomUp, stride));
    EXPECT_EQ(a.m_aSquares, squares);
    EXPECT_EQ(b.m_aSquares, squares);
    EXPECT_EQ(a.m_grey, b.m_grey);
    EXPECT_EQ((std::array<int, 4>{a.m_nLeft, a.m_nTop, a.m_nRight, a.m_nBottom}), (std::array<int, 4>{0, 0, w - 1, h - 1}));
    // Our dark squares fill the most populated bin below the light ones.
    EXPECT_EQ(a.m_nLightThreshold, 160);

    // Buffers that do not hold the image they claim are refused unread.
    struct Bad {
        int width, height;
        size_t bytes, stride;
    };
    const size_t needed = stride * size_t(h - 1) + size_t(w) * 4; // the last row needs no padding
    for (const Bad& bad : {Bad{w, h, needed - 1, stride}, Bad{w, h, topDown.size(), size_t(w) * 4 - 1},
                           Bad{w, h + 1, topDown.size(), stride}, Bad{0, h, topDown.size(), 0},
                           Bad{w, -1, topDown.size(), 0}, Bad{40000, 1, topDown.size(), 0}}) {
        TDiagramRecognizer r;
        EXPECT_FALSE(RecognizeDiagram(r, bad.width, bad.height, topDown.data(), bad.bytes, TPixelRowOrder::TopDown, bad.stride))
            << bad.width << "x" << bad.height << " " << bad.bytes << " " << bad.stride;
    }
    TDiagramRecognizer r;
    EXPECT_TRUE(RecognizeDiagram(r, w, h, topDown.data(), needed, TPixelRowOrder::TopDown, stride));
    EXPECT_FALSE(RecognizeDiagram(r, w, h, nullptr, 0));
}

TEST(DiagramRecognition, SmallAndMalformedPicturesFailOrGiveAnEmptyBoard) {
    // 8 x 8 pixels: one pixel per square, board found, nothing on it.
    QImage tiny(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tiny.setPixelColor(x, y, (x + y) % 2 ? TPieceSet::kDarkSquare : TPieceSet::kLightSquare);
    const auto empty = RecognizeDiagram(tiny);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, TSquares{});
    // Our board scaled down to 8 x 8 pixels is no worse.
    const QImage board = RenderBoard(SquaresOf(kPositions[0]), 50);
    const auto scaled = RecognizeDiagram(board.scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (scaled) {
        EXPECT_EQ(*scaled, TSquares{});
    }

    // Without eight alternating runs there is no board: seven squares a side,
    // plain pictures, lines, and the null image.
    QImage seven(350, 350, QImage::Format_RGB32);
    {
        QPainter p(&seven);
        for (int r = 0; r < 7; ++r)
            for (int f = 0; f < 7; ++f)
                p.fillRect(50 * f, 50 * r, 50, 50, (f + r) % 2 ? TPieceSet::kDarkSquare : TPieceSet::kLightSquare);
    }
    QImage white(400, 400, QImage::Format_RGB32);
    white.fill(Qt::white);
    // Filled: a fresh image's pixels are whatever the allocator left.
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::black);
    for (const QImage& image : {seven, white, board.copy(0, 0, 400, 1), board.copy(0, 0, 1, 400),
                                pixel, QImage(), QImage(0, 0, QImage::Format_ARGB32)}) {
        EXPECT_FALSE(RecognizeDiagram(image).has_value()) << image.width() << "x" << image.height();
    }
    // Too wide for the recogniser's sizes.
    QImage wide(kMaxDiagramSide + 1, 1, QImage::Format_Mono);
    wide.fill(0);
    EXPECT_FALSE(RecognizeDiagram(wide).has_value());
}

// The fourth byte of a pixel is not read: a picture that is transparent all
// over is read by its colour bytes, as an opaque one.
TEST(DiagramRecognition, TransparencyIsNotRead) {
    const TSquares squares = SquaresOf(kPositions[1]);
    QImage page(600, 640, QImage::Format_ARGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.drawImage(100, 120, RenderBoard(squares, 50));
    }
    ExpectRecognised(page, squares);
    for (int y = 0; y < page.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x) line[x] &= 0x00FFFFFFu;
    }
    ExpectRecognised(page, squares);
}

TEST(DiagramRecognition, EveryImageFormatIsReadWithoutHarm) {
    const TSquares squares = SquaresOf(kAllPieces);
    const QImage board = RenderBoard(squares, 50);
    for (int f = 1; f < QImage::NImageFormats; ++f) {
        const auto format = QImage::Format(f);
        const QImage converted = board.convertToFormat(format);
        if (converted.isNull())
            continue;
        SCOPED_TRACE(f);
        const auto found = RecognizeDiagram(converted);
        // Formats that keep eight bits of every colour keep the position.
        if (converted.depth() >= 24 && format != QImage::Format_Alpha8 && format != QImage::Format_Grayscale16) {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, squares);
        }
    }
}

TEST(DiagramRecognition, LightThresholdFollowsTheHistogram) {
    const TSquares squares = SquaresOf(kPositions[1]);
    const QImage board = RenderBoard(squares, 50);
    // The same board on a white page: the brightest bin dominates, and as our
    // light squares are not white the histogram's next choice finds the board.
    QImage page(600, 640, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.drawImage(100, 120, board);
    }
    // An empty black-and-white diagram with a thin white margin: 240 holds.
    QImage plain(420, 420, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        QPainter p(&plain);
        for (int r = 0; r < 8; ++r)
            for (int f = 0; f < 8; ++f)
                if ((f + r) % 2)
                    p.fillRect(10 + 50 * f, 10 + 50 * r, 50, 50, QColor(120, 120, 120));
    }
    struct Case {
        QImage image;
        int threshold;
        std::array<int, 4> bounds;
        TSquares squares;
    };
    for (const Case& c : {Case{board, 160, {0, 0, 399, 399}, squares}, Case{page, 144, {100, 120, 499, 519}, squares},
                          Case{plain, 240, {10, 10, 409, 409}, TSquares{}}}) {
        const QImage rgb = c.image.convertToFormat(QImage::Format_RGB32);
        TDiagramRecognizer r;
        ASSERT_TRUE(RecognizeDiagram(r, rgb.width(), rgb.height(), rgb.constBits(), size_t(rgb.sizeInBytes()),
                                     TPixelRowOrder::TopDown, size_t(rgb.bytesPerLine())));
        EXPECT_EQ(r.m_nLightThreshold, c.threshold);
        EXPECT_EQ((std::array<int, 4>{r.m_nLeft, r.m_nTop, r.m_nRight, r.m_nBottom}), c.bounds);
        EXPECT_TRUE(r.m_aSquares == c.squares) << Diagram(r.m_aSquares);
    }
}

TEST(DiagramRecognition, PawnShapesOnTheEdgeRanksReadAsBishops) {
    TSquares squares = SquaresOf("P6p/8/8/8/8/8/8/p6P");
    const auto found = RecognizeDiagram(RenderBoard(squares, 50));
    ASSERT_TRUE(found.has_value());
    for (const auto& [square, code] : {std::pair{0, BB}, std::pair{7, WB}, std::pair{56, WB}, std::pair{63, BB}})
        EXPECT_EQ((*found)[size_t(square)], code) << square;
}
