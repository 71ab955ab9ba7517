/*
 * Draws the window's pictures in code and keeps them in one global store, squares by piece code
 * and the other pictures by resource number. LoadMainBitmaps fills that store, and a menu picture
 * it lacks is drawn on request. The frame fitting turns the measured border into a window size and
 * shares its extras with the rest of the program through g_mainWindowFlags. Tooltips are event
 * filters: CreateTooltip fills a record, and the object built from it watches the control or the
 * owner and answers its tooltip events.
 */
#include "gui/window_resources.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWidget>

#include <thread>

#include "gui/commands.h"
#include "gui/piece_set.h"
#include "gui/window_state.h"

TMainBitmaps g_mainBitmaps;

const std::vector<TPieceBitmapIds>& PieceBitmapIds() {
    static const std::vector<TPieceBitmapIds> ids = {
        {0x00, 333, 320}, {0x42, 343, 342}, {0x82, 330, 329}, {0x50, 339, 338}, {0x90, 326, 325},
        {0x44, 335, 334}, {0x84, 322, 321}, {0x48, 345, 344}, {0x88, 332, 331}, {0x4C, 341, 340},
        {0x8C, 328, 327}, {0x41, 337, 336}, {0x81, 324, 323},
    };
    return ids;
}

const std::vector<int>& FurtherBitmapIds() {
    static const std::vector<int> ids = {346, 348, 347, 349, 367, 364, 368, 365, 379, 380, 383, 384, 381, 385,
                                         387, 389, 352, 353, 396, 397, 376, 377, 361, 362, 351, 350, 354, 372,
                                         393, 394, 395, 374, 391, 358, 359, 357, 370, 371, 398, 356, 360, 399};
    return ids;
}

namespace {

// A small menu mark of our own: a two-tone board square with a dot whose
// colour follows the resource number, so neighbouring items stay apart.
QImage FurtherPicture(int id) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 70, 50), 1.0));
    painter.setBrush(TPieceSet::kLightSquare);
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    painter.setBrush(TPieceSet::kDarkSquare);
    painter.setPen(Qt::NoPen);
    // Darkens the upper right and lower left quarters, leaving the other two light.
    painter.drawRect(QRectF(8, 2, 6, 6));
    painter.drawRect(QRectF(2, 8, 6, 6));
    // Neighbouring numbers lie 37 degrees apart on the colour circle: 346 gives hue 202 and 347
    // gives 239.
    painter.setBrush(QColor::fromHsv((id * 37) % 360, 160, 200));
    painter.drawEllipse(QPointF(8, 8), 3, 3);
    return image;
}

} // namespace

bool LoadMainBitmaps() {
    const TPieceSet& pieces = GetPieceSet();
    // A picture that fails does not stop the loading; the rest are still stored and only the
    // result turns false.
    bool all = true;
    for (const TPieceBitmapIds& ids : PieceBitmapIds()) {
        // Stored by piece code, so the light and dark resource numbers of the table play no part
        // here.
        g_mainBitmaps.m_lightSquares[ids.m_nCode] = pieces.SquarePicture(ids.m_nCode, true);
        g_mainBitmaps.m_darkSquares[ids.m_nCode] = pieces.SquarePicture(ids.m_nCode, false);
        all = all && !g_mainBitmaps.m_lightSquares[ids.m_nCode].isNull() &&
              !g_mainBitmaps.m_darkSquares[ids.m_nCode].isNull();
    }
    for (int id : FurtherBitmapIds()) {
        g_mainBitmaps.m_further[id] = FurtherPicture(id);
        all = all && !g_mainBitmaps.m_further[id].isNull();
    }
    return all;
}

// Several commands may share one picture, and a number need not be among the further pictures: 386
// is not, so MenuItemPicture draws it.
const std::vector<TMenuItemBitmap>& MenuItemBitmaps() {
    static const std::vector<TMenuItemBitmap> items = {
        {140, 386}, {141, 386}, {677, 386}, {679, 386}, {142, 388}, {143, 388}, {169, 388}, {152, 382},
        {153, 382}, {190, 375}, {137, 363}, {148, 378}, {123, 378}, {145, 366}, {146, 369}, {165, 395},
        {170, 371}, {270, 360}, {144, 390}, {150, 355}, {151, 373}, {161, 392},
    };
    return items;
}

QImage MenuItemPicture(int bitmapId) {
    auto it = g_mainBitmaps.m_further.find(bitmapId);
    if (it != g_mainBitmaps.m_further.end() && !it->second.isNull()) return it->second;
    // The drawing is not put into the store, so such a number is drawn anew at each call.
    return FurtherPicture(bitmapId);
}

// One dimension that is too small is enough; a size equal to the design needs no new layout.
bool NeedsNarrowWindowRelayout(const QSize& clientSize, const QSize& designedClientSize) {
    return clientSize.width() < designedClientSize.width() || clientSize.height() < designedClientSize.height();
}

QSize ComputeFrameFit(int16_t border, int16_t& extraWidth, int16_t& extraHeight) {
    // A thinner frame gives a negative extra; the fixed-size client area
    // keeps the board whole whatever the outer size asked for.
    if (border == 5) return QSize(kBaseWindowWidth, kBaseWindowHeight);
    // Border 8 gives an extra of 11 and a size of 651 x 568; border 2 gives -1 and 639 x 556. Only
    // border 5 returns earlier, with the caller's extras untouched.
    const int16_t extra = int16_t(2 * border - 5);
    extraWidth = extra;
    extraHeight = extra;
    return QSize(kBaseWindowWidth + extra, kBaseWindowHeight + extra);
}

void FitMainWindowToFrame(QWidget* window) {
    // The wait below runs no events and ends only when the painting counter reaches 0, so this
    // must not be called from within a paint that the counter includes.
    if (!window) return;
    while (g_nPaintingNesting.load() != 0) std::this_thread::yield();
    const QRect outer = window->frameGeometry();
    const QRect client = window->geometry();
    // Read first because a border of 5 leaves them alone, and the stores below then write the same
    // values back.
    int16_t extraWidth = g_mainWindowFlags.m_shExtraWidth.load();
    int16_t extraHeight = g_mainWindowFlags.m_shExtraHeight.load();
    const QSize size = ComputeFrameFit(int16_t(client.left() - outer.left()), extraWidth, extraHeight);
    g_mainWindowFlags.m_shExtraWidth.store(extraWidth);
    g_mainWindowFlags.m_shExtraHeight.store(extraHeight);
    // Qt sizes the client area: take the frame off the outer size.
    const int frameWidth = outer.width() - client.width();
    // With a border of 8 on both sides the frame takes 16 pixels of width, so an outer width of
    // 651 asks for a client width of 635.
    const int frameHeight = outer.height() - client.height();
    // For a window, move() places the outer frame, so its top left corner stays where it was.
    window->move(outer.topLeft());
    window->resize(size.width() - frameWidth, size.height() - frameHeight);
    window->repaint();
    window->update();
}

TTooltip::TTooltip(const TToolInfo& info, QObject* parent) : QObject(parent), m_info(info) {
    // The control wins over the owner. With neither, no filter is installed and the tooltip never
    // shows.
    QWidget* watched = m_info.m_control ? m_info.m_control.data() : m_info.m_owner.data();
    if (watched) watched->installEventFilter(this);
}

void TTooltip::SetText(const QString& text) { m_info.m_text = text; }

void TTooltip::SetRect(const QRect& rect) { m_info.m_rect = rect; }

// A control tool answers at every point. If the control is destroyed, its QPointer turns null and
// the rectangle decides.
bool TTooltip::Covers(const QPoint& point) const { return m_info.m_control || m_info.m_rect.contains(point); }

QString TTooltip::ShownText() const {
    // Without a limit the text passes unchanged. Otherwise the width is filled in first and the
    // text last, so a "%1" within the text is not mistaken for a placeholder.
    if (m_info.m_nMaxWidth <= 0) return m_info.m_text;
    // Rich text wraps within the given width; the plain text is escaped.
    return QStringLiteral("<p style='white-space:pre-wrap; width:%1px'>%2</p>")
        .arg(m_info.m_nMaxWidth)
        .arg(m_info.m_text.toHtmlEscaped());
}

bool TTooltip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    QWidget* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // Returning false lets the event travel on, so several rectangle tools can watch the same
    // owner and the one under the mouse answers.
    if (!Covers(help->pos())) return false;
    // Qt hides the tip once the mouse leaves this area.
    const QRect area = m_info.m_control ? widget->rect() : m_info.m_rect;
    QToolTip::showText(help->globalPos(), ShownText(), widget, area, m_info.m_nAutoHideMs);
    return true;
}

TTooltip* CreateTooltip(QWidget* parent, TToolInfo& info, const QRect* rect, const QString& text,
                        QWidget* control) {
    // Wipes whatever the caller's record held before. With a control, `rect` is ignored; with
    // neither, the rectangle stays empty and covers nothing.
    info = TToolInfo{};
    info.m_owner = parent;
    info.m_text = text;
    if (control) {
        info.m_control = control;
        info.m_bBalloon = true;
        info.m_nMaxWidth = 750;
        info.m_nAutoHideMs = 32000;
    } else {
        info.m_bTopmost = true;
        if (rect) info.m_rect = *rect;
    }
    // The tooltip keeps its own copy of the record, so later changes must go through SetText or
    // SetRect. The parent owns the object.
    return new TTooltip(info, parent);
}

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Halved as a real number, so an odd size such as 17 splits into two equal cells of 8.5.
    const qreal cell = size / 2.0;
    for (int i = 0; i < 4; ++i) {
        // i % 2 is the column and i / 2 the row, so cells 0 and 3, upper left and lower right, are
        // light.
        painter.fillRect(QRectF((i % 2) * cell, (i / 2) * cell, cell, cell),
                         (i % 2) == (i / 2) ? TPieceSet::kLightSquare : TPieceSet::kDarkSquare);
    }
    painter.drawImage(QRect(0, 0, size, size), TPieceSet::RenderPiece(0x41, size));
    return image;
}
