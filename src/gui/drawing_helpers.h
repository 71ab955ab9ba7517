// Small drawing, rectangle and text routines of the window: the dashed
// two-colour frames, the panel frame, the board-square invalidation, the
// shortening of author names and the reset of a problem search's results.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <QColor>
#include <QFont>

class QPainter;
class QRect;
class QString;
class QWidget;

// Right is exclusive and bottom inclusive in the point test.
struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    TRect& SetRectSides(int32_t l, int32_t t, int32_t r, int32_t b);
    // Inclusive right and bottom edges: right = max(x, x + width - 1).
    TRect& SetRectFromSize(int32_t x, int32_t y, int32_t width, int32_t height);
    bool IsPointInRect(int32_t x, int32_t y) const;
    void DeflateRectByOne();
    bool RectsDiffer(const TRect& other) const;
};

// Every other segment of a 2-pixel frame in the pen colour, walking the
// perimeter clockwise from (left + startOffset, top) to the top-left corner;
// odd segments are drawn.
void DrawDashedFrame(QPainter& painter, const TRect& rect, int dash, int startOffset);
// 16, 15 or 17, whichever leaves the perimeter nearly whole.
int ChooseFrameDashLength(const TRect& rect);
// Alternating dashes of the two colours; the painter's pen is kept.
void DrawTwoColourFrame(QPainter& painter, const TRect& rect, const QColor& first, const QColor& second);
// A rectangle with the panel brush and pen; the painter's state is kept.
void DrawPanelFrame(QPainter& painter, const TRect& rect, const QColor& brush, const QColor& pen);

// 7 - value on a rotated board.
int ToViewCoordinate(int value, bool bRotated);
// The 50 x 50 square of the board at (0, 30) in client coordinates.
TRect BoardSquareRect(int file, int rank, bool bRotated);
// `originY`: where the window's painted area starts below its menu bar.
void InvalidateBoardSquare(QWidget& window, int file, int rank, bool bRotated, int originY = 0);

// "Jan Maria Kowalski" -> "J. M. Kowalski"; names that do not look like first
// names followed by a surname stay unchanged.
std::wstring AbbreviateFirstNames(const std::wstring& name);
// Abbreviates each comma-separated name up to the first part with a digit.
std::wstring AbbreviateAuthorList(const std::wstring& text);

