// The about window: the about text with its web addresses as links, beside
// a picture with a credit that is a link too. GUI thread only.
#pragma once

#include <QRect>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QPainter;
class TMainWindow;

// One clickable box of the about window and its address.
struct TAboutLink {
    QRect m_rect;
    std::wstring m_sAddress;
};

// The text cut into segments at every "http://" or "https://" address (any
// case); an address runs to the first blank or line feed, or the text's end.
std::vector<std::wstring> SplitTextAtLinks(const std::wstring& text);
// The box of each segment laid out in the area as one word-wrapped text
// (exact for addresses that begin a line).
std::vector<QRect> LayoutTextSegments(const QFontMetrics& metrics, const QRect& area,
                                      const std::vector<std::wstring>& segments);

// Draws the text in the text area with its addresses as links; when there is
// a segment, the links replace the list's entries. False when nothing was laid out.
bool PaintAboutText(QPainter& painter, const std::wstring& text, std::vector<TAboutLink>& links);

class TAboutWindow : public QWidget {
    Q_OBJECT

public:
    explicit TAboutWindow(TMainWindow& owner);
    // Opens the link under a point of the window; false when none is there.
    bool OpenAboutLinkAt(const QPoint& point);
    const std::vector<TAboutLink>& Links() const { return m_links; }
    bool IsHot() const { return m_bHot; }
    // Tests put their own text in place of the about text.
    static inline std::function<std::wstring()> s_textHook;
    // Tests make the window's creation fail by throwing from it.
    static inline std::function<void()> s_creationHook;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool IsHotPoint(const QPoint& point) const;

    std::vector<TAboutLink> m_links; // also g_aboutLinks
    QRect m_creditRect;              // also g_aboutCredit
    bool m_bHot = false;
    bool m_bOpening = false;
};

// The credit on the picture and the address it opens.
extern const char* const kAboutCreditName;
extern const char* const kAboutCreditAddress;
