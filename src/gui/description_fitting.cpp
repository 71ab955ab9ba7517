/*
 * Fits a line of text with web links into a pixel width, paints it and remembers where the links
 * ended up. PaintDescriptionLine splits the text into segments, has FitDescriptionLine shorten it,
 * and passes the segments to LayOutDescriptionLinks. The segments must spell the same text as the
 * fitted line, or the link rectangles would drift from the painted words; SyncDescriptionSegments
 * restores that after a cut. The rectangles live in g_descriptionLinkAreas, which
 * DescriptionLinkAt and OpenDescriptionLink read, so both answer for the latest layout.
 */
#include "gui/description_fitting.h"

#include "gui/drawing_helpers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

#include <algorithm>

std::array<TDescriptionLinkArea, kDescriptionLinkAreas> g_descriptionLinkAreas;

namespace {

// Without a measuring function every text has width 0 and therefore fits unchanged.
int Measure(const TTextMeasure& measure, const std::wstring& text) { return measure ? measure(text) : 0; }

}  // namespace

// The description line shortens author names by the one rule the window
// uses everywhere for them.
std::wstring AbbreviateAuthorNames(const std::wstring& text) { return AbbreviateAuthorList(text); }

// Makes the segments spell the cut text. The first segment that differs takes the whole rest of
// the cut and the later ones are erased. If a link is among those and bDropLinks is false, it
// returns false and changes nothing. With "by " and the link "Site", the cut "by S..." shortens
// the link, while "b..." would lose it.
bool SyncDescriptionSegments(TLinkSegments& segments, const std::wstring& cut, bool bDropLinks) {
    if (segments.empty()) return true;
    size_t offset = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const std::wstring& text = segments[i].m_sText;
        const bool last = i + 1 == segments.size();
        // offset grows only past matched text, so it never exceeds cut.size(), where compare would
        // throw.
        const bool departs = cut.compare(offset, text.size(), text) != 0 || (last && cut.size() > offset + text.size());
        if (!departs) {
            offset += text.size();
            continue;
        }
        if (!bDropLinks)
            for (size_t j = i + 1; j < segments.size(); ++j)
                if (!segments[j].m_sUrl.empty()) return false;
        segments[i].m_sText = offset < cut.size() ? cut.substr(offset) : std::wstring();
        segments.erase(segments.begin() + std::ptrdiff_t(i) + 1, segments.end());
        return true;
    }
    return true;
}

// Names are shortened only ahead of the first link. The full text is kept in m_sExtra, from which
// FitDescriptionLine can restore it. Without bKeepLinks a link "Site" becomes "S...".
void AbbreviateDescriptionSegments(TLinkSegments& segments, std::wstring& out, bool bKeepLinks) {
    bool linkPassed = false;
    std::wstring text;
    for (TLinkSegment& segment : segments) {
        if (!segment.m_sUrl.empty()) {
            if (!bKeepLinks && !segment.m_sText.empty()) segment.m_sText = segment.m_sText.substr(0, 1) + L"...";
            linkPassed = true;
        } else if (!linkPassed) {
            std::wstring shorter = AbbreviateAuthorNames(segment.m_sText);
            if (shorter.size() < segment.m_sText.size()) {
                segment.m_sExtra = segment.m_sText;
                segment.m_sText = std::move(shorter);
            }
        }
        text += segment.m_sText;
    }
    out = std::move(text);
}

std::wstring& FitDescriptionLine(std::wstring& out, const std::wstring& text, const TTextMeasure& measure,
                                 uint16_t width, TLinkSegments& segments) {
    std::wstring w = text;
    bool abbreviated = false, linksShortened = false;
    for (;;) {
        const int measured = Measure(measure, w);
        if (measured <= int(width)) break;
        int excess = measured - int(width);
        if (!abbreviated) {
            std::wstring scratch;
            AbbreviateDescriptionSegments(segments, scratch, true);
            abbreviated = true;
            continue;
        }
        // Six characters are the least that is kept, even if they are still too wide.
        if (w.size() <= 6) return out = w;
        std::wstring d = w;
        while (d.size() > 6) {
            // Estimates 7 pixels a character, rounded up: an excess of 20 removes 3. An excess of
            // 1 still removes one, so the loop ends.
            const size_t keep = std::max<size_t>(6, d.size() - std::min<size_t>(d.size(), size_t(excess + 6) / 7));
            d.resize(keep);
            const int cutWidth = Measure(measure, d + L"...");
            if (cutWidth <= int(width)) break;
            excess = cutWidth - int(width);
        }
        d += L"...";
        // A cut that would drop a link is tried again with the links shortened.
        if (SyncDescriptionSegments(segments, d, linksShortened) || linksShortened) return out = d;
        // The refused sync left the segments intact, so w can be rebuilt from them with short
        // links and measured again. The second cut is accepted whatever it drops, which limits
        // this to one retry.
        AbbreviateDescriptionSegments(segments, w, false);
        linksShortened = true;
    }
    // Shortened links may have freed enough room for the full first segment. It is put back only
    // if the line now starts with an initial that the original text did not have, and only if the
    // result fits.
    if (linksShortened && w.size() > 1 && w[1] == L'.' && !(text.size() > 1 && text[1] == L'.') &&
        segments.size() >= 2 && !segments[0].m_sExtra.empty() && w.compare(0, segments[0].m_sText.size(),
                                                                           segments[0].m_sText) == 0) {
        const std::wstring full = segments[0].m_sExtra + w.substr(segments[0].m_sText.size());
        if (Measure(measure, full) <= int(width)) {
            segments[0].m_sText = segments[0].m_sExtra;
            return out = full;
        }
    }
    return out = w;
}

void LayOutDescriptionLinks(const TTextMeasure& measure, const TLinkSegments& segments, int left, int top, int right,
                            int bottom) {
    size_t laidOut = 0;
    int x = 0;
    for (const TLinkSegment& segment : segments) {
        if (laidOut == kDescriptionLinkAreas) break;
        const int textWidth = Measure(measure, segment.m_sText);
        if (!segment.m_sUrl.empty()) {
            TDescriptionLinkArea& area = g_descriptionLinkAreas[laidOut++];
            // Both edges are clamped to the right limit: with left 100, x 30, width 40 and right
            // 150 the area is 130 to 150. A link wholly beyond the limit gets an empty area that
            // no point can hit.
            area.m_nLeft = std::min(left + x, right);
            area.m_nRight = std::min(area.m_nLeft + textWidth, right);
            area.m_nTop = top;
            area.m_nBottom = bottom;
            area.m_sUrl = segment.m_sUrl;
        }
        x += textWidth;
    }
    // Clears what an earlier, longer line left behind.
    for (size_t i = laidOut; i < kDescriptionLinkAreas; ++i) g_descriptionLinkAreas[i] = TDescriptionLinkArea{};
}

int DescriptionLinkAt(int x, int y) {
    for (size_t i = 0; i < kDescriptionLinkAreas; ++i) {
        const TDescriptionLinkArea& area = g_descriptionLinkAreas[i];
        if (area.m_nLeft <= x && x < area.m_nRight && area.m_nTop <= y && y <= area.m_nBottom) return int(i);
    }
    return -1;
}

bool OpenDescriptionLink(size_t index) {
    // Also catches the -1 of DescriptionLinkAt, which becomes a huge value as size_t.
    if (index >= kDescriptionLinkAreas) return false;
    return OpenWebAddress(g_descriptionLinkAreas[index].m_sUrl);
}

QRect PaintDescriptionLine(QPainter& painter, const std::wstring& description, const QRect& line, int available,
                           std::vector<QRect>& linkAreas) {
    linkAreas.clear();
    for (TDescriptionLinkArea& area : g_descriptionLinkAreas) area = TDescriptionLinkArea{};
    const QFontMetrics metrics(painter.font());
    const TTextMeasure measure = [&metrics](const std::wstring& text) {
        return metrics.horizontalAdvance(QString::fromStdWString(text));
    };
    TLinkSegments segments;
    SegmentDescription(description, segments);
    std::wstring fitted;
    // Clamped before the cast, as 70000 would otherwise wrap to 4464.
    FitDescriptionLine(fitted, description, measure, uint16_t(std::clamp(available, 0, 0xFFFF)), segments);
    const QString text = QString::fromStdWString(fitted);
    const bool hasLinks =
        std::any_of(segments.begin(), segments.end(), [](const TLinkSegment& s) { return !s.m_sUrl.empty(); });
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    if (!hasLinks) {
        painter.drawText(line, flags | Qt::AlignHCenter, text);
        return painter.boundingRect(line, flags | Qt::AlignHCenter, text);
    }
    const int textWidth = measure(fitted);
    QRect placed = line;
    placed.setLeft(line.left() + ((line.right() - line.left()) - textWidth + 1) / 2);
    painter.drawText(placed, flags | Qt::AlignLeft, text);
    const QRect bounds = painter.boundingRect(placed, flags | Qt::AlignLeft, text);
    LayOutDescriptionLinks(measure, segments, placed.left(), bounds.top(), line.right(), bounds.bottom());
    const QPen previous = painter.pen();
    const QColor blue(0, 0, 255);
    size_t index = 0;
    for (const TLinkSegment& segment : segments) {
        if (segment.m_sUrl.empty() || index == kDescriptionLinkAreas) continue;
        // Counts links in the same order as LayOutDescriptionLinks, so that each segment meets its
        // own area.
        TDescriptionLinkArea& area = g_descriptionLinkAreas[index++];
        area.m_nRight = std::min(area.m_nRight, line.right() - 41);
        // Added even when empty, before the skip below, so that an index into linkAreas is also
        // one into g_descriptionLinkAreas.
        linkAreas.push_back(QRect(QPoint(area.m_nLeft, area.m_nTop), QPoint(area.m_nRight - 1, area.m_nBottom)));
        if (area.m_nRight <= area.m_nLeft) continue;
        painter.setPen(blue);
        const QRect segmentRect(QPoint(area.m_nLeft, area.m_nTop), QPoint(area.m_nRight - 1, area.m_nBottom));
        // The whole line was already drawn in the normal pen; the link's part is wiped before it
        // is drawn again in blue.
        painter.fillRect(segmentRect, QColor(255, 255, 255)); // the title strip's panel colour
        painter.drawText(segmentRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdWString(segment.m_sText));
        painter.drawLine(area.m_nLeft, area.m_nBottom, area.m_nRight - 1, area.m_nBottom);
    }
    painter.setPen(previous);
    return bounds;
}
