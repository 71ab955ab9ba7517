/*
 * Draws dashed and plain frames into a painter, turns board squares into pixel rectangles for
 * repainting, and shortens author names. The two-colour frame picks a dash length from the
 * perimeter and then walks that perimeter twice, the second time one dash later, so the colours
 * interleave; the pen colour carries each colour into the walk. Author text is split at commas,
 * and each name before the first part with a digit is split at blanks and rebuilt. Nothing here
 * keeps state between calls.
 */
#include "gui/drawing_helpers.h"

#include <algorithm>
#include <vector>

#include <QChar>
#include <QPainter>
#include <QRect>
#include <QWidget>

TRect& TRect::SetRectSides(int32_t l, int32_t t, int32_t r, int32_t b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
    return *this;
}

// The larger-of test keeps right and bottom from falling before left and top: x = 10 with width 5
// gives right = 14, while width 0 would give 9 and is raised to 10.
TRect& TRect::SetRectFromSize(int32_t x, int32_t y, int32_t width, int32_t height) {
    left = x;
    top = y;
    right = std::max(x, x + width - 1);
    bottom = std::max(y, y + height - 1);
    return *this;
}

bool TRect::IsPointInRect(int32_t x, int32_t y) const {
    return left <= x && x < right && top <= y && y <= bottom;
}

// Each axis shrinks only while its edges are at least 2 apart, so they can meet but not cross:
// 10..12 becomes 11..11, and 10..11 stays.
void TRect::DeflateRectByOne() {
    if (right - left > 1) {
        ++left;
        --right;
    }
    if (bottom - top > 1) {
        ++top;
        --bottom;
    }
}

bool TRect::RectsDiffer(const TRect& other) const {
    return left != other.left || top != other.top || right != other.right || bottom != other.bottom;
}

void DrawDashedFrame(QPainter& painter, const TRect& rect, int dash, int startOffset) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int perimeter = 2 * (width + height);
    // No caller passes these: a dash of 0 would divide by zero below.
    if (dash <= 0 || perimeter <= 0) return;
    // The pen supplies the colour alone; its width has no effect, since the pixels are filled as
    // small rectangles.
    const QColor colour = painter.pen().color();
    // Pixel t of the perimeter: top edge to the right, right edge down,
    // bottom edge to the left, left edge up; each pixel is two pixels deep.
    auto plot = [&](int t) {
        // With a 50 x 50 rectangle, t = 49 is the last step of the top edge, 50 starts the right,
        // 100 the bottom and 150 the left edge. The conditions below subtract each passed edge
        // from t, so their order matters; t is the lambda's own copy and the loop outside is not
        // disturbed.
        if (t < width) {
            painter.fillRect(QRect(rect.left + t, rect.top, 1, 2), colour);
        } else if ((t -= width) < height) {
            painter.fillRect(QRect(rect.right - 2, rect.top + t, 2, 1), colour);
        } else if ((t -= height) < width) {
            painter.fillRect(QRect(rect.right - 1 - t, rect.bottom - 2, 1, 2), colour);
        } else {
            t -= width;
            painter.fillRect(QRect(rect.left, rect.bottom - 1 - t, 2, 1), colour);
        }
    };
    // The walk ends where the left edge meets the top: the pixels before the
    // start offset are left to the caller.
    for (int t = std::max(startOffset, 0); t < perimeter; ++t) {
        if (((t - startOffset) / dash) % 2 == 0) plot(t); // segments 1, 3, 5, ...
    }
}

int ChooseFrameDashLength(const TRect& rect) {
    // The remainder is what the last dash misses or exceeds by, and at most one pixel is accepted.
    // A perimeter of 240 takes 16; 210 leaves 2 with 16 and takes 15; 170 takes 17; 200 fits none
    // of them and falls back to 16.
    const int perimeter = 2 * ((rect.bottom - rect.top) + (rect.right - rect.left));
    if (perimeter % 16 <= 1) return 16;
    if (perimeter % 15 <= 1) return 15;
    if (perimeter % 17 <= 1) return 17;
    return 16;
}

void DrawTwoColourFrame(QPainter& painter, const TRect& rect, const QColor& first, const QColor& second) {
    const int dash = ChooseFrameDashLength(rect);
    const QPen saved = painter.pen();
    painter.setPen(QPen(first, 1));
    // With a dash of 16 the first colour starts at pixel 8, the second at 24, and the fill below
    // covers pixels 0 to 7, which neither walk reaches.
    DrawDashedFrame(painter, rect, dash, dash / 2);
    painter.setPen(QPen(second, 1));
    // The half dash before the first one of the first colour.
    painter.fillRect(QRect(rect.left, rect.top, dash / 2, 2), second);
    DrawDashedFrame(painter, rect, dash, dash / 2 + dash);
    painter.setPen(saved);
}

void DrawPanelFrame(QPainter& painter, const TRect& rect, const QColor& brush, const QColor& pen) {
    painter.save();
    painter.setPen(QPen(pen, 1));
    painter.setBrush(brush);
    // A GDI rectangle covers right - left by bottom - top pixels, outline included.
    painter.drawRect(QRect(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1));
    painter.restore();
}

int ToViewCoordinate(int value, bool bRotated) { return bRotated ? 7 - value : value; }

TRect BoardSquareRect(int file, int rank, bool bRotated) {
    // Rank 0 lies at the bottom when not rotated: its top is 380, and rank 7 gets 380 - 350 = 30.
    // Rotated, file 0 moves to x = 350 and rank 0 to the top.
    const int x = ToViewCoordinate(file, bRotated) * 50;
    const int y = 380 - ToViewCoordinate(rank, bRotated) * 50;
    return TRect{}.SetRectSides(x, y, x + 50, y + 50);
}

void InvalidateBoardSquare(QWidget& window, int file, int rank, bool bRotated, int originY) {
    const TRect r = BoardSquareRect(file, rank, bRotated);
    window.update(QRect(r.left, r.top + originY, r.right - r.left, r.bottom - r.top));
}

namespace {

// The C library of the original platform classifies every Unicode letter,
// so Polish and Ukrainian names count as letters here too.
bool IsLetter(wchar_t c) { return QChar::isLetter(char32_t(c)); }
bool IsUpper(wchar_t c) { return QChar::isUpper(char32_t(c)); }
bool IsDigit(wchar_t c) { return QChar::isDigit(char32_t(c)); }

// A capital followed by letters, with one inner hyphen at most: "Kowalska-Nowak" passes, while
// "J.", "-Nowak" and a word with two hyphens do not.
bool IsSurname(const std::wstring& word) {
    if (word.empty() || !IsUpper(word[0]) || !IsLetter(word[0])) return false;
    int hyphens = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        if (IsLetter(word[i])) continue;
        if (word[i] != L'-' || i == 0 || i + 1 == word.size() || ++hyphens > 1) return false;
    }
    return true;
}

bool IsFirstName(const std::wstring& word) {
    // Words of one or two characters are left whole, so "J." is not shortened again.
    if (word.size() <= 2 || !IsUpper(word[0])) return false;
    return std::all_of(word.begin(), word.end(), IsLetter);
}

void AppendWithBlank(std::wstring& out, const std::wstring& word) {
    // An abbreviated name already ends in a blank, so the test prevents a double one; it also
    // makes empty words between names add nothing.
    if (!out.empty() && out.back() != L' ') out += L' ';
    out += word;
}

} // namespace

std::wstring AbbreviateFirstNames(const std::wstring& name) {
    // Leading blanks (the blank after a comma of an author list) stay.
    const size_t first = name.find_first_not_of(L' ');
    if (first == std::wstring::npos) return name;
    const std::wstring prefix = name.substr(0, first);
    std::vector<std::wstring> words;
    for (size_t pos = first;;) {
        const size_t blank = name.find(L' ', pos);
        words.push_back(name.substr(pos, blank == std::wstring::npos ? std::wstring::npos : blank - pos));
        if (blank == std::wstring::npos) break;
        pos = blank + 1;
    }
    if (words.size() < 2) return name;
    size_t surname = words.size();
    // Searched from the end, so the last word that looks like a surname wins and every word before
    // it counts as a possible first name. In "Jan Kowalski jr" the lower-case "jr" is passed over,
    // "Kowalski" is taken, and "jr" is appended unchanged.
    for (size_t i = words.size(); i-- > 0;) {
        if (IsSurname(words[i])) {
            surname = i;
            break;
        }
    }
    if (surname == words.size() || surname == 0) return name;
    std::wstring out;
    for (size_t i = 0; i < surname; ++i) {
        const std::wstring& word = words[i];
        AppendWithBlank(out, IsFirstName(word) ? std::wstring(1, word[0]) + L". " : word);
    }
    for (size_t i = surname; i < words.size(); ++i) AppendWithBlank(out, words[i]);
    return prefix + out;
}

std::wstring AbbreviateAuthorList(const std::wstring& text) {
    std::vector<std::wstring> parts;
    for (size_t pos = 0;;) {
        const size_t comma = text.find(L',', pos);
        parts.push_back(text.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos));
        if (comma == std::wstring::npos) break;
        pos = comma + 1;
    }
    std::wstring out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += L',';
        // From the first part with a digit on, the rest is copied verbatim with its commas: "Jan
        // Kowalski, Adam Nowak, 3 Pr" becomes "J. Kowalski, A. Nowak, 3 Pr".
        if (std::any_of(parts[i].begin(), parts[i].end(), IsDigit)) {
            for (size_t j = i; j < parts.size(); ++j) {
                if (j > i) out += L',';
                out += parts[j];
            }
            break;
        }
        out += AbbreviateFirstNames(parts[i]);
    }
    return out;
}

