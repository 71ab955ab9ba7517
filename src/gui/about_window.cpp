/*
 * Draws a fixed-size window with a picture on the left and wrapped text on the right, and turns
 * web addresses in the text into clickable boxes. Painting does the real work: it fetches the
 * text, cuts it at the addresses, lays the pieces out, draws them and stores the address boxes in
 * m_links and the credit's box in m_creditRect. The mouse handlers only read what the last paint
 * stored, so nothing is clickable before the first paint. Drawing and hit testing share one
 * convention for box edges, and the two must change together.
 */
#include "gui/about_window.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "gui/about_text.h"
#include "gui/main_window.h"
#include "gui/piece_set.h"
#include "gui/problem_links.h"
#include "platform/settings.h"
#include "problem/text_utils.h"

const char* const kAboutCreditName = "Quorvane";
const char* const kAboutCreditAddress = "";

namespace {

const QColor kBackground(173, 216, 230);
const QColor kTextColour(96, 96, 255);
const QColor kLinkColour(0, 0, 255);
// From (340, 10) to (645, 519), the far edges outside.
const QRect kTextArea(340, 10, 305, 509);
constexpr int kPictureWidth = 332;
constexpr int kPictureHeight = 480;

// Eight characters are enough for the longer prefix, and a shorter segment simply fails both
// tests. Segments come from SplitTextAtLinks, which starts a new one at each address, so testing
// the front tells links from plain text.
bool StartsWithAddress(const std::wstring& s) {
    std::wstring upper = s.substr(0, 8);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    return upper.rfind(L"HTTPS://", 0) == 0 || upper.rfind(L"HTTP://", 0) == 0;
}

// The picture: a small board of the program's own pieces on the window's
// colours.
QImage AboutPicture() {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 110));
    QPainter p(&image);
    const TPieceSet& set = GetPieceSet();
    constexpr int size = 41;
    // Eight squares of 41 take 328 of the 332 pixels, which leaves a margin of 2 on each side.
    const int left = (kPictureWidth - 8 * size) / 2;
    const int top = 60;
    // A mate of the knights and bishop: the kind of play the program solves.
    const struct {
        int file, rank;
        uint8_t code;
    } pieces[] = {{6, 7, BK}, {5, 5, WK}, {5, 6, WB}, {6, 5, WN}};
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            // Code 0 stands for a square without a piece and stays when no entry of the list
            // matches.
            uint8_t code = 0;
            for (const auto& piece : pieces)
                if (piece.file == file && piece.rank == rank) code = piece.code;
            // The flag is true on light squares: a1 has file 0 and rank 0, an even sum, and is
            // dark.
            const QImage& square = set.SquarePicture(code, (file + rank) % 2 == 1);
            // Rank 0 belongs at the bottom while y grows downwards, hence 7 - rank: rank 7 is
            // drawn at y = 60 and rank 0 at 60 + 287 = 347.
            p.drawImage(QRect(left + file * size, top + (7 - rank) * size, size, size), square);
        }
    return image;
}

// Left and top edges inside, the right edge outside, the bottom inside.
bool Holds(const QRect& r, const QPoint& point) {
    // QRect::right() is the last column inside a rectangle, so a box built from the corners x =
    // 340 and x = 440 holds 340 to 439 here. Boxes passed in should be built from two corners, as
    // the layout and the credit do; one built from a width would lose its last column.
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() <= r.bottom();
}

} // namespace

std::vector<std::wstring> SplitTextAtLinks(const std::wstring& text) {
    std::wstring upper = text;
    // Upper-casing goes character by character and keeps the length, so positions found in the
    // copy also fit the original text.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    std::vector<std::wstring> segments;
    size_t at = 0;
    while (at < text.size()) {
        const size_t a = upper.find(L"HTTPS://", at);
        const size_t b = upper.find(L"HTTP://", at);
        // npos is the largest size_t, so the minimum is the nearer address, or the only one found,
        // and is npos only when neither search succeeds.
        const size_t start = std::min(a, b);
        if (start == std::wstring::npos) {
            segments.push_back(text.substr(at));
            break;
        }
        if (start > at) segments.push_back(text.substr(at, start - at));
        size_t end = text.find_first_of(L" \n", start);
        if (end == std::wstring::npos) end = text.size();
        segments.push_back(text.substr(start, end - start));
        at = end;
    }
    return segments;
}

std::vector<QRect> LayoutTextSegments(const QFontMetrics& metrics, const QRect& area,
                                      const std::vector<std::wstring>& segments) {
    // The height of one line, used below to step back onto the last line of a segment.
    const int h = metrics.boundingRect(QStringLiteral("I")).height();
    std::vector<QRect> boxes;
    int y = 0;
    for (const std::wstring& segment : segments) {
        // Each segment is measured as if it began at the left edge; the height of 100000 leaves
        // room for the text to wrap as far down as it needs.
        const QRect r = metrics.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap,
                                             QString::fromStdWString(segment));
        const int w = r.width(), s = r.height();
        // Corners as the hot test reads them: the right edge outside the box.
        boxes.emplace_back(QPoint(area.left(), area.top() + y),
                           QPoint(std::min(area.left() + w, area.left() + area.width()), area.top() + y + s));
        // The next segment begins on the line where this one ends, so one line height is taken
        // off. With lines of 15, a segment of three lines is 45 high and moves y by 30.
        y += s - h;
    }
    return boxes;
}

// The whole text is drawn first in the plain colour, then each address is drawn again over its own
// box. The metrics come from the painter's current font, so the caller must set the font before
// the call for boxes and text to agree.
bool PaintAboutText(QPainter& p, const std::wstring& text, std::vector<TAboutLink>& links) {
    const std::vector<std::wstring> segments = SplitTextAtLinks(text);
    const std::vector<QRect> boxes = LayoutTextSegments(p.fontMetrics(), kTextArea, segments);
    p.save();
    p.setPen(kTextColour);
    // Not clipped: a long address may run past its box and the area.
    p.drawText(kTextArea, Qt::TextWordWrap | Qt::TextDontClip, QString::fromStdWString(text));
    if (boxes.empty()) {
        p.restore();
        return false;
    }
    // Cleared on each paint, or repainting would pile up duplicate boxes. Text without segments
    // has already returned, which leaves the earlier list in place.
    links.clear();
    p.setPen(QPen(kLinkColour, 1));
    for (size_t i = 0; i < segments.size(); ++i) {
        if (!StartsWithAddress(segments[i])) continue;
        // Wipes out the plain-coloured copy from the first pass; without this the two colours
        // would blend at the edges of the letters.
        p.fillRect(boxes[i], kBackground);
        p.drawText(boxes[i], Qt::TextWordWrap | Qt::TextDontClip, QString::fromStdWString(segments[i]));
        p.drawLine(boxes[i].bottomLeft(), boxes[i].bottomRight());
        links.push_back({boxes[i], segments[i]});
    }
    p.restore();
    return true;
}

TAboutWindow::TAboutWindow(TMainWindow& owner)
    // A caption with the system menu and its close button, nothing to resize.
    : QWidget(&owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    // Runs before the rest of the setup; an exception from it leaves the constructor, and
    // ShowAboutWindow answers that with the message box.
    if (s_creationHook) s_creationHook();
    setObjectName(QStringLiteral("aboutWindow"));
    // Closing destroys the object, so it must be created with new, and no pointer to it may be
    // kept past the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdWString(
        SelectTextByLanguage(std::wstring(L"O programie"), std::wstring(L"About"), std::wstring(L"Про програму"))));
    setFixedSize(660, 520);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    m_links.reserve(16);
}

void TAboutWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    PaintAboutText(p, s_textHook ? s_textHook() : BuildAboutText(), m_links);
    // Drawn before the credit, which lies on top of the picture.
    p.drawImage(0, 0, AboutPicture());
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setItalic(true);
    // Set only after the about text is painted, since PaintAboutText measures and draws with the
    // painter's font.
    p.setFont(font);
    p.setPen(Qt::white);
    const QFontMetrics metrics(font);
    const QString prefix = QStringLiteral("Image by ");
    const QString credit = prefix + QString::fromUtf8(kAboutCreditName);
    const int lineHeight = metrics.height();
    // drawText takes the baseline, so the ascent is added to put the top of the line at y = 450.
    p.drawText(QPoint(150, 450 + metrics.ascent()), credit);
    // The underline and the clickable box start after the prefix, so they cover just the name.
    // With a prefix 70 pixels wide and a full credit of 130, they run from 220 to 280.
    const int x0 = 150 + metrics.horizontalAdvance(prefix), x1 = 150 + metrics.horizontalAdvance(credit);
    p.drawLine(x0, 450 + lineHeight, x1, 450 + lineHeight);
    m_creditRect = QRect(QPoint(x0, 450), QPoint(x1, 450 + lineHeight + 1));
}

void TAboutWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

// Must accept the same points as OpenAboutLinkAt, or the hand cursor would promise a link that a
// click does not open. An empty credit address takes the credit out of both.
bool TAboutWindow::IsHotPoint(const QPoint& point) const {
    if (*kAboutCreditAddress && Holds(m_creditRect, point)) return true;
    for (const TAboutLink& link : m_links)
        if (Holds(link.m_rect, point)) return true;
    return false;
}

void TAboutWindow::mouseMoveEvent(QMouseEvent* event) {
    const bool hot = IsHotPoint(event->position().toPoint());
    // The cursor is set only when the pointer crosses the edge of a link, not on each move.
    if (hot == m_bHot) return;
    m_bHot = hot;
    setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TAboutWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
        OpenAboutLinkAt(event->position().toPoint());
}

bool TAboutWindow::OpenAboutLinkAt(const QPoint& point) {
    // A click while the browser is being started is ignored.
    if (m_bOpening) return false;
    m_bOpening = true;
    bool opened = false;
    // Text links are tried before the credit, and the first box that holds the point wins.
    for (const TAboutLink& link : m_links)
        if (Holds(link.m_rect, point)) {
            opened = OpenWebAddress(WideToUtf8(link.m_sAddress));
            // This early return has to reset the flag as well; left set, it would make the window
            // ignore later clicks.
            m_bOpening = false;
            return opened;
        }
    if (*kAboutCreditAddress && Holds(m_creditRect, point)) opened = OpenWebAddress(kAboutCreditAddress);
    m_bOpening = false;
    return opened;
}
