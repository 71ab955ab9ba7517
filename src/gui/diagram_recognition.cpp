#include "gui/diagram_recognition.h"

#include <QImage>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

namespace {

// Counters kept in a byte saturate: a wrapped count would read a large
// square's 256 narrow top rows as none, and classify the piece wrongly.
void Bump(uint8_t& counter) {
    if (counter < 255)
        ++counter;
}

// One row of a square's interior, positions 0 .. w - 1.
struct TInteriorRow {
    const uint8_t* pixels;
    int w;
    uint8_t operator[](int p) const { return pixels[p]; }
};

struct TLeftEdge {
    bool found = false;
    int outer = 0;
    int inner = 0;
};

TLeftEdge ScanLeft(const TInteriorRow& row, uint8_t T, uint8_t D) {
    TLeftEdge edge;
    bool previousLight = true;
    for (int p = 0; p < row.w; ++p) {
        const uint8_t v = row[p];
        if (v < D) {
            edge.found = true;
            edge.outer = p;
            edge.inner = (p < row.w - 2 && row[p + 1] < T && row[p + 2] >= T) ? p + 2 : p + 1;
            return edge;
        }
        if (v >= T && !previousLight) {
            edge.found = true;
            edge.outer = edge.inner = p;
            return edge;
        }
        previousLight = v >= T;
    }
    return edge;
}

// Returns the inner right edge (-1: none); `outer` gets the outer edge, or the
// last position examined when there is none.
int ScanRight(const TInteriorRow& row, uint8_t T, uint8_t D, int& outer) {
    bool previousLight = true;
    for (int p = row.w - 1; p >= 0; --p) {
        outer = p;
        const uint8_t v = row[p];
        if (v < D)
            return (p >= 2 && row[p - 1] < T && row[p - 2] >= T) ? p - 2 : p - 1;
        if (v >= T && !previousLight)
            return p;
        previousLight = v >= T;
    }
    return -1;
}

// Light thresholds from the histogram of every fourth grey byte, best first.
// The first is the brightest qualifying bin; our own boards have tinted light
// squares, so a white page or window around the board fills the brightest
// bins and the light squares only show at a later bin of the same scan.
std::vector<uint8_t> LightThresholdCandidates(const TDiagramRecognizer& r) {
    int64_t bins[16] = {};
    int64_t samples = 0;
    for (size_t offset = 0; offset < r.m_grey.size(); offset += 4) {
        ++bins[r.m_grey[offset] / 16];
        ++samples;
    }
    std::vector<uint8_t> candidates;
    const int64_t q = samples / 4;
    if (q < bins[15])
        candidates.push_back(240);
    int64_t above = 0;
    for (int n = 15; n >= 0; --n) {
        if (n < 15 && above > q && bins[n + 1] < bins[n] && samples / 100 < bins[n] - bins[n + 1]) {
            int t = (n + 1) * 16;
            if (t < 180 && q < bins[n])
                t += 16;
            candidates.push_back(uint8_t(t));
        }
        above += bins[n];
    }
    return candidates;
}

// The board's bounds under the current light threshold.
bool FindBoard(TDiagramRecognizer& r) {
    const int width = r.m_nWidth, height = r.m_nHeight;
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int x = 0; x < width && left < 0; ++x)
        if (IsBoardColumn(r, x))
            left = x;
    for (int x = width - 1; x >= 0 && left >= 0 && right < 0; --x)
        if (IsBoardColumn(r, x))
            right = x;
    for (int y = 0; y < height && left >= 0 && top < 0; ++y)
        if (IsBoardRow(r, y))
            top = y;
    for (int y = height - 1; y >= 0 && top >= 0 && bottom < 0; --y)
        if (IsBoardRow(r, y))
            bottom = y;
    if (left < 0 || right < 0 || top < 0 || bottom < 0)
        return false;
    r.m_nLeft = int16_t(left);
    r.m_nRight = int16_t(right);
    r.m_nTop = int16_t(top);
    r.m_nBottom = int16_t(bottom);
    r.m_nBoardWidth = int16_t(right - left + 1);
    r.m_nBoardHeight = int16_t(bottom - top + 1);
    return true;
}

// Light / not light runs along a line of n pixels.
template <typename PixelAt>
bool IsBoardLine(const TDiagramRecognizer& r, int n, PixelAt pixelAt) {
    if (n <= 0)
        return false;
    const int m = std::max(std::min(n / 8, 12), n / 16);
    const uint8_t T = r.m_nLightThreshold;
    int longRuns = 0, longLight = 0, longDark = 0;
    bool runLight = pixelAt(0) > T;
    int runLength = 0;
    auto closeRun = [&] {
        if (runLength >= m) {
            ++longRuns;
            ++(runLight ? longLight : longDark);
        }
    };
    for (int i = 0; i < n; ++i) {
        const bool light = pixelAt(i) > T;
        if (light != runLight) {
            closeRun();
            runLight = light;
            runLength = 0;
        }
        ++runLength;
    }
    closeRun();
    return longRuns >= 8 && longLight >= 4 && longDark >= 4;
}

} // namespace

bool IsBoardColumn(const TDiagramRecognizer& r, int x) {
    if (x < 0 || x >= r.m_nWidth)
        return false;
    return IsBoardLine(r, r.m_nHeight, [&](int y) { return r.Grey(x, y); });
}

bool IsBoardRow(const TDiagramRecognizer& r, int y) {
    if (y < 0 || y >= r.m_nHeight)
        return false;
    return IsBoardLine(r, r.m_nWidth, [&](int x) { return r.Grey(x, y); });
}

void MeasureSquareShape(const TDiagramRecognizer& r, TSquareShape& shape, const TSquareRect& sq) {
    shape = TSquareShape{};
    const uint8_t T = r.m_nLightThreshold, D = r.m_nDarkThreshold;
    const int w = sq.x1 - sq.x0 - 1;
    const int h = sq.y1 - sq.y0 - 1;
    shape.m_nInnerWidth = int16_t(w);
    // The rectangle comes from the caller: read only what lies in the image.
    if (w < 1 || h < 1 || sq.x0 + 1 < 0 || sq.y0 + 1 < 0 || sq.x1 - 1 >= r.m_nWidth || sq.y1 - 1 >= r.m_nHeight ||
        r.m_grey.size() < size_t(r.m_nWidth) * size_t(std::max<int16_t>(r.m_nHeight, 0)))
        return;

    auto rowAt = [&](int i) { return TInteriorRow{&r.m_grey[size_t(sq.y0 + 1 + i) * size_t(r.m_nWidth) + size_t(sq.x0 + 1)], w}; };
    std::vector<TLeftEdge> left(static_cast<size_t>(h), TLeftEdge{});
    int first = h, last = -1;
    for (int i = 0; i < h; ++i) {
        left[size_t(i)] = ScanLeft(rowAt(i), T, D);
        if (left[size_t(i)].found) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    }
    if (first > last)
        return;

    int K = 0; // outer right edge of the last right scan
    auto scanRight = [&](int i) { return ScanRight(rowAt(i), T, D, K); };

    // Base rows, from the bottom up.
    for (int i = last; i >= first; --i) {
        if (!left[size_t(i)].found)
            break;
        const int innerRight = scanRight(i);
        if (innerRight - left[size_t(i)].inner + 1 < (2 * w) / 3)
            break;
        Bump(shape.m_nBaseRows);
    }

    // Middle band and a wide top.
    if (first < last) {
        const int mid = (first + last) / 2, band = h / 12;
        int midWidth = 0;
        // The band may reach past the interior (content from its first row):
        // only its rows are read.
        for (int i = std::max(mid - band, 0); i <= std::min(mid + band, h - 1); ++i)
            if (left[size_t(i)].found)
                midWidth = std::max(midWidth, K - left[size_t(i)].outer + 1);
        shape.m_nMidWidth = uint8_t(std::min(midWidth, 255));
        const int topEnd = std::min(first + (16 * (r.m_nBoardHeight / 8)) / 100, last);
        for (int i = first; i <= topEnd; ++i)
            if (left[size_t(i)].found && K - left[size_t(i)].outer + 1 >= (3 * (r.m_nBoardWidth / 8)) / 4)
                shape.m_bWideTop = true;
    }

    // Rows at the top whose margins differ.
    for (int i = first; i <= last; ++i) {
        if (!left[size_t(i)].found)
            continue;
        const int innerLeft = left[size_t(i)].inner;
        const int innerRight = scanRight(i);
        const int d = innerRight - w + innerLeft;
        if (std::abs(d) >= 6)
            Bump(shape.m_nLopsidedTopRows);
        else if (innerLeft <= innerRight && left[size_t(i)].outer < K)
            break;
    }

    // Row statistics.
    int rows = 0, sum = 0, maxWidth = 0, minWidth = w + 1;
    for (int i = first; i <= last; ++i) {
        if (!left[size_t(i)].found)
            continue;
        const int innerLeft = left[size_t(i)].inner;
        const int innerRight = scanRight(i);
        int width = 1;
        const bool spans = innerLeft < innerRight;
        if (spans)
            width = K - left[size_t(i)].outer + 1;
        if (rows == shape.m_nThinTopRows && (!spans || (w > 34 && width < 5)))
            Bump(shape.m_nThinTopRows);
        if (rows == shape.m_nNarrowTopRows && (!spans || width <= w / 4))
            Bump(shape.m_nNarrowTopRows);
        ++rows;
        maxWidth = std::max(maxWidth, width);
        minWidth = std::min(minWidth, width);
        sum += width;
        if (!spans || !(first + 1 < i && i < last - 1))
            continue;
        const TInteriorRow row = rowAt(i);
        shape.m_nTotal += uint32_t(innerRight - innerLeft + 1);
        int transitions = 0;
        for (int p = innerLeft; p <= innerRight; ++p) {
            const uint8_t v = row[p];
            if (v >= D && v < T)
                ++shape.m_nMid;
            else if (v >= T && v >= D)
                ++shape.m_nLight;
            if (p > innerLeft && p < innerRight) {
                const uint8_t before = row[p - 1];
                if ((v < D && before >= T) || (v >= T && before < D))
                    ++transitions;
            }
        }
        if (transitions > 1 && shape.m_nMultiTransitionRows < 65535)
            ++shape.m_nMultiTransitionRows;
    }
    if (rows > 0) {
        shape.m_nRows = int16_t(std::min(rows, 32767));
        shape.m_nHeight = int16_t(last - first + 1);
        shape.m_nMaxWidth = int16_t(maxWidth);
        shape.m_nMinWidth = int16_t(minWidth);
        shape.m_nAvgWidth = int16_t(sum / rows);
    }
}

// The rules below are fitted to the window's own piece set (drawn with
// anti-aliased outlines, white pieces with inner lines, black pieces mostly
// solid, every piece well inside its square), measured at squares of 40 to 80
// pixels on both square colours. Proportions are taken of the inner width w.
// The silhouette rules made for other piece pictures (lopsided top rows for
// the knight, solid narrow tops for the pawn, ...) misread this set: a
// picture of our own board came back with kings and bishops for its knights
// and queens, so the position pasted would be a wrong one.
uint8_t ClassifySquare(const TDiagramRecognizer& r, const TSquareRect& square, int file, int rank) {
    TSquareShape s;
    MeasureSquareShape(r, s, square);
    if (s.m_nRows < 3)
        return 0;
    const int w = s.m_nInnerWidth;
    const uint32_t light = s.m_nLight, mid = s.m_nMid;
    const uint32_t dark = s.m_nTotal - mid - light;
    const uint8_t colour = light < dark ? 0x80 : 0x40;
    const int maxWidth = s.m_nMaxWidth, avgWidth = s.m_nAvgWidth, height = s.m_nHeight;

    // The crown is the widest row of the set (about 0.7 w; every other piece
    // stays below 0.62 w).
    if (3 * maxWidth >= 2 * w) {
        // On a dark square the background between the crown's points makes
        // a white queen look dark: Black needs a clear majority of dark.
        if ((file + rank) % 2 == 1)
            return uint8_t(colour + 12);
        return ((10 * light) / 6 <= dark && light + mid <= dark) ? 0x8C : 0x4C;
    }
    // Only the battlements start with wide rows.
    if (s.m_nNarrowTopRows <= 1)
        return uint8_t(colour + 8);
    // The lowest piece (about 0.71 w high; the others from 0.79 w).
    if (4 * height <= 3 * w)
        return uint8_t(colour + ((rank == 0 || rank == 7) ? 4 : 2));
    // The head reaches out: widest and fullest of the rest.
    if (100 * (maxWidth + avgWidth) >= 93 * w)
        return uint8_t(colour + 16);
    // The king stands taller and wider than the bishop.
    if (100 * (avgWidth + height) >= 114 * w)
        return uint8_t(colour + 1);
    return uint8_t(colour + 4);
}

bool RecognizeDiagram(TDiagramRecognizer& r, int width, int height, const uint8_t* pixels, size_t pixelBytes,
                      TPixelRowOrder order, size_t strideBytes) {
    r.m_nLeft = r.m_nTop = r.m_nRight = r.m_nBottom = -1;
    r.m_nBoardWidth = r.m_nBoardHeight = 0;
    r.m_aSquares.fill(0);
    r.m_grey.clear();
    r.m_nWidth = r.m_nHeight = 0;
    if (!pixels || width <= 0 || height <= 0 || width > kMaxDiagramSide || height > kMaxDiagramSide)
        return false;
    const size_t rowBytes = size_t(width) * 4;
    if (strideBytes == 0)
        strideBytes = rowBytes;
    if (strideBytes < rowBytes || pixelBytes < rowBytes || (pixelBytes - rowBytes) / strideBytes < size_t(height - 1))
        return false;

    try {
        r.m_grey.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        r.m_grey.clear();
        return false;
    }
    r.m_nWidth = int16_t(width);
    r.m_nHeight = int16_t(height);
    for (int y = 0; y < height; ++y) {
        const int sourceRow = order == TPixelRowOrder::BottomUp ? height - 1 - y : y;
        const uint8_t* src = pixels + size_t(sourceRow) * strideBytes;
        uint8_t* dst = &r.m_grey[size_t(y) * size_t(width)];
        for (int x = 0; x < width; ++x, src += 4)
            dst[x] = uint8_t((int(src[0]) + int(src[1]) + int(src[2])) / 3);
    }

    // The histogram's first choice, then its later ones; the caller's value
    // stays when the histogram offers none.
    std::vector<uint8_t> thresholds = LightThresholdCandidates(r);
    if (thresholds.empty())
        thresholds.push_back(r.m_nLightThreshold);
    bool found = false;
    for (const uint8_t t : thresholds) {
        r.m_nLightThreshold = t;
        if ((found = FindBoard(r)))
            break;
    }
    if (!found) {
        r.m_nLightThreshold = thresholds.front();
        return false;
    }
    const int left = r.m_nLeft, top = r.m_nTop, bw = r.m_nBoardWidth, bh = r.m_nBoardHeight;

    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            TSquareRect square;
            square.x0 = left + (file * bw) / 8;
            square.x1 = left + ((file + 1) * bw) / 8 - 1;
            square.y0 = top + ((7 - rank) * bh) / 8;
            square.y1 = top + ((8 - rank) * bh) / 8 - 1;
            r.m_aSquares[size_t(rank * 8 + file)] = ClassifySquare(r, square, file, rank);
        }
    return true;
}

std::optional<std::array<uint8_t, 64>> RecognizeDiagram(const QImage& image) {
    if (image.isNull() || image.width() > kMaxDiagramSide || image.height() > kMaxDiagramSide)
        return std::nullopt;
    // 0xAARRGGBB words: blue, green, red and a fourth byte that is not read,
    // in memory on a little-endian machine. The colour bytes are read as they
    // stand, also where the picture is transparent.
    const QImage::Format format = image.format();
    const bool words = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                       format == QImage::Format_ARGB32_Premultiplied;
    const QImage rgb =
        words ? image : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (rgb.isNull())
        return std::nullopt;
    const int width = rgb.width(), height = rgb.height();
    const size_t stride = size_t(rgb.bytesPerLine());
    TDiagramRecognizer recognizer;
    // The paste's thresholds: light from 210 (the histogram may move it), dark below 96.
    recognizer.m_nLightThreshold = 210;
    recognizer.m_nDarkThreshold = 96;
    bool found = false;
    if constexpr (std::endian::native == std::endian::little) {
        found = RecognizeDiagram(recognizer, width, height, rgb.constBits(), size_t(rgb.sizeInBytes()),
                                 TPixelRowOrder::TopDown, stride);
    } else {
        std::vector<uint8_t> bgra;
        try {
            bgra.resize(size_t(width) * size_t(height) * 4);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
        for (int y = 0; y < height; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                uint8_t* px = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
                px[0] = uint8_t(qBlue(line[x]));
                px[1] = uint8_t(qGreen(line[x]));
                px[2] = uint8_t(qRed(line[x]));
                px[3] = 0;
            }
        }
        found = RecognizeDiagram(recognizer, width, height, bgra.data(), bgra.size(), TPixelRowOrder::TopDown);
    }
    if (!found)
        return std::nullopt;
    return recognizer.m_aSquares;
}
