// The description line of the title strip: fitting the description into
// the free width, the areas of its links, and painting it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/problem_links.h"

class QPainter;
class QRect;

// Width in pixels of a text in the font the line is drawn with.
using TTextMeasure = std::function<int(const std::wstring&)>;

// "John Smith, Anna Kowalska, 1st Prize" -> "J. Smith, A. Kowalska, 1st Prize":
// given names of more than two letters become their initial, up to the
// first comma-separated part that holds a digit.
std::wstring AbbreviateAuthorNames(const std::wstring& text);

// Makes the segments agree with a cut line text. Without bDropLinks it
// refuses (false, nothing changed) when the cut would drop a link.
bool SyncDescriptionSegments(TLinkSegments& segments, const std::wstring& cut, bool bDropLinks);

// Shortens the segments (author names before the first link; link texts to
// their first letter and "..." unless bKeepLinks) and writes their text.
void AbbreviateDescriptionSegments(TLinkSegments& segments, std::wstring& out, bool bKeepLinks);

// The description, shortened until it fits `width` pixels; the segments
// follow the text drawn.
std::wstring& FitDescriptionLine(std::wstring& out, const std::wstring& text, const TTextMeasure& measure,
                                 uint16_t width, TLinkSegments& segments);

// A link area: a click hits when left <= x < right and top <= y <= bottom.
struct TDescriptionLinkArea {
    int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    std::string m_sUrl;
};
constexpr size_t kDescriptionLinkAreas = 5;
// Laid out by the painter, read by the mouse handlers (GUI thread).
extern std::array<TDescriptionLinkArea, kDescriptionLinkAreas> g_descriptionLinkAreas;

// Fills the link areas of the segments drawn from line.left on; the rest
// become zero.
void LayOutDescriptionLinks(const TTextMeasure& measure, const TLinkSegments& segments, int left, int top, int right,
                            int bottom);

// Index of the link area under the point, or -1.
int DescriptionLinkAt(int x, int y);
// Opens the address of a link area (web addresses only).
bool OpenDescriptionLink(size_t index);

// Draws the description in `line` within `available` pixels, links in blue
// and underlined, and fills the link areas (also into `linkAreas`, one per
// area, for the hover and right-click tests). Returns the text's rectangle.
QRect PaintDescriptionLine(QPainter& painter, const std::wstring& description, const QRect& line, int available,
                           std::vector<QRect>& linkAreas);
