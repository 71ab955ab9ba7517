// Recognition of a chess diagram in a picture: finds the board by the
// alternation of light and dark squares, cuts it into 8 x 8 squares and
// classifies the silhouette standing in each square with fixed rules.
// The core reads a plain buffer of 32-bit pixels (blue, green, red, unused)
// and has no Qt; RecognizeDiagram(const QImage&) adapts any QImage to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QImage;

// Order of the rows in a pixel buffer: a Windows bitmap is stored bottom-up,
// a QImage top-down.
enum class TPixelRowOrder : uint8_t { BottomUp, TopDown };

struct TDiagramRecognizer {
    int16_t m_nWidth = 0;
    int16_t m_nHeight = 0;
    std::vector<uint8_t> m_grey;          // width x height, row 0 at the top
    uint8_t m_nLightThreshold = 210;      // T, recomputed from the histogram
    uint8_t m_nDarkThreshold = 96;        // D
    int16_t m_nLeft = -1;
    int16_t m_nTop = -1;
    int16_t m_nRight = -1;
    int16_t m_nBottom = -1;
    int16_t m_nBoardWidth = 0;
    int16_t m_nBoardHeight = 0;
    std::array<uint8_t, 64> m_aSquares{}; // piece codes, index rank * 8 + file (a1 = 0), 0 empty

    uint8_t Grey(int x, int y) const { return m_grey[size_t(y) * size_t(m_nWidth) + size_t(x)]; }
};

// A square of the board in grey-image coordinates (inclusive bounds).
struct TSquareRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// Silhouette of whatever stands in one square.
struct TSquareShape {
    int16_t m_nRows = 0;
    int16_t m_nHeight = 0;
    int16_t m_nMaxWidth = 0;
    int16_t m_nAvgWidth = 0;
    int16_t m_nMinWidth = 0;
    int16_t m_nInnerWidth = 0;
    bool m_bWideTop = false;
    uint16_t m_nMultiTransitionRows = 0;
    uint8_t m_nNarrowTopRows = 0;
    uint8_t m_nThinTopRows = 0;
    uint8_t m_nBaseRows = 0;
    uint8_t m_nMidWidth = 0;
    uint32_t m_nTotal = 0;
    uint32_t m_nLight = 0;
    uint32_t m_nMid = 0;
    uint8_t m_nLopsidedTopRows = 0;
};

// Largest side accepted (the sizes are kept in 16 bits).
constexpr int kMaxDiagramSide = 32767;

// Recognises the diagram in `pixels`: 4 bytes per pixel, `strideBytes` per
// row (0: width * 4), `pixelBytes` the size of the buffer. Every size is
// checked against the buffer before it is read. True when a board was found;
// the 64 piece codes are then in recognizer.m_aSquares.
bool RecognizeDiagram(TDiagramRecognizer& recognizer, int width, int height,
                      const uint8_t* pixels, size_t pixelBytes,
                      TPixelRowOrder order = TPixelRowOrder::BottomUp, size_t strideBytes = 0);

// Any QImage (every format, any size; the colour bytes of transparent parts
// as they stand) with the paste's thresholds; nullopt when no board is
// recognised.
std::optional<std::array<uint8_t, 64>> RecognizeDiagram(const QImage& image);

// The steps, open for tests. They read the grey image of `recognizer`.
bool IsBoardColumn(const TDiagramRecognizer& recognizer, int x);
bool IsBoardRow(const TDiagramRecognizer& recognizer, int y);
void MeasureSquareShape(const TDiagramRecognizer& recognizer, TSquareShape& shape, const TSquareRect& square);
uint8_t ClassifySquare(const TDiagramRecognizer& recognizer, const TSquareRect& square, int file, int rank);
