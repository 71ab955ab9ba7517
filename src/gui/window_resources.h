// The main window's resources: the pictures it paints (our own drawings,
// kept under the resource numbers the painting and the menus ask for),
// fitting the fixed-size window to the frame, tooltips and the program icon.
// GUI thread.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QWidget;

// Piece code -> picture of a square with that piece (0: empty square).
struct TMainBitmaps {
    std::map<uint8_t, QImage> m_lightSquares; // file + rank odd (a1 = 0, 0)
    std::map<uint8_t, QImage> m_darkSquares;
    // The further pictures by resource number.
    std::map<int, QImage> m_further;
};
extern TMainBitmaps g_mainBitmaps;

// Resource numbers of the square pictures: {piece code, light, dark}.
struct TPieceBitmapIds {
    uint8_t m_nCode;
    int m_nLight;
    int m_nDark;
};
const std::vector<TPieceBitmapIds>& PieceBitmapIds();
// The further pictures in loading order.
const std::vector<int>& FurtherBitmapIds();

// Fills g_mainBitmaps; true only when every picture exists.
bool LoadMainBitmaps();

// The window's base size and the size for a frame border (client left minus
// window left). A border of 5 or less keeps the base size and the extras;
// otherwise both extras become 2 x border - 5.
constexpr int kBaseWindowWidth = 640;
constexpr int kBaseWindowHeight = 557;
QSize ComputeFrameFit(int16_t border, int16_t& extraWidth, int16_t& extraHeight);
// Resizes the window (outer frame) to its base size plus the extras; waits
// while the window is painting. GUI thread.
void FitMainWindowToFrame(QWidget* window);

// What a tooltip shows: for a control, the control; otherwise a rectangle of
// the owner.
struct TToolInfo {
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_control; // null for a rectangle tool
    QRect m_rect;
    QString m_text;
    bool m_bBalloon = false;
    bool m_bTopmost = false;
    int m_nMaxWidth = 0;     // pixels, 0 = the style's
    int m_nAutoHideMs = -1;  // -1 = the style's
};

// The tooltip of one tool: shows its text while the mouse rests on the tool.
class TTooltip : public QObject {
    Q_OBJECT

public:
    TTooltip(const TToolInfo& info, QObject* parent);
    const TToolInfo& Info() const { return m_info; }
    void SetText(const QString& text);
    // A rectangle tool follows the layout; an empty rectangle covers nothing.
    void SetRect(const QRect& rect);
    // Whether the tooltip answers for this point of the watched widget.
    bool Covers(const QPoint& point) const;
    // The text with the width limit applied (what the tooltip shows).
    QString ShownText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TToolInfo m_info;
};

// Creates the tooltip for a control (when given) or for the rectangle of the
// parent; the tool record is filled in `info`.
TTooltip* CreateTooltip(QWidget* parent, TToolInfo& info, const QRect* rect, const QString& text,
                        QWidget* control);

// The small program icon (our own drawing).
QImage ProgramIconImage(int size);

// ---- Menu pictures and the narrow-window rule ----
// (command id, bitmap resource number) of the menu items that carry a
// picture, the same for checked and unchecked state.
struct TMenuItemBitmap {
    int m_nCommand;
    int m_nBitmap;
};
const std::vector<TMenuItemBitmap>& MenuItemBitmaps();
// The picture of a menu bitmap: the loaded further picture where
// LoadMainBitmaps holds one, else our own small drawing.
QImage MenuItemPicture(int bitmapId);
// A window that came out smaller than its design must lay itself out again
// with the extra of a thick frame. Qt counts no title bar in the window, so
// the client area below the menu bar is measured against its design size.
bool NeedsNarrowWindowRelayout(const QSize& clientSize, const QSize& designedClientSize);
constexpr int16_t kNarrowWindowExtra = 10;
