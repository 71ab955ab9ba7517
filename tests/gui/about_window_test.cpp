/*
 * Checks how the about text is split into boxes, painted with clickable addresses and handled by
 * the window under the mouse. The layout tests call the layout and paint functions directly, the
 * latter on an image whose pixels are then read. The window tests go through the main window's
 * command 185, with hooks supplying the text and recording message boxes and opened addresses. A
 * window has to be painted before its links can be hit, which is why the fixture grabs it on
 * opening. The hooks and LanguageId outlive a single test, so the fixture puts them back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gui/about_text.h"
#include "gui/about_window.h"
#include "gui/main_window.h"
#include "gui/problem_links.h"
#include "platform/settings.h"
#include "problem/text_utils.h"

namespace {

// Compared exactly, so softened letter edges do not count as link colour; a link needs some fully
// blue pixels.
const QColor kLink(0, 0, 255);
// Ninety letters without a space make a run that word wrapping cannot break to fit the text area.
const std::wstring kLongAddress = L"http://long.org/" + std::wstring(90, L'w');

// Measures one line with word wrapping in a rectangle of the given width; the height of 100000
// keeps the bottom edge from mattering.
int LineHeight(const QFontMetrics& metrics, int width) {
    return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, QStringLiteral("I")).height();
}

TEST(AboutLayout, BoxesFollowTheLinesOfTheText) {
    const QFontMetrics metrics(QApplication::font());
    const QRect area(10, 20, 100, 500);
    const int line = LineHeight(metrics, area.width());
    // Plain pieces and addresses alternate. With a line height of 15, for example, box 1 runs from
    // row 35 to row 50 and box 3 starts at row 50: QRect::bottom() is inclusive, so the two share
    // a row.
    const std::vector<QRect> boxes =
        LayoutTextSegments(metrics, area, {L"line\n", L"http://a.b", L"\nrest", kLongAddress});
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].top(), area.top());
    // The address begins the second line; the segment after it goes on from that line.
    EXPECT_EQ(boxes[1].top(), area.top() + line);
    EXPECT_EQ(boxes[1].bottom(), area.top() + 2 * line);
    EXPECT_EQ(boxes[2].top(), boxes[1].top());
    EXPECT_EQ(boxes[3].top(), area.top() + 2 * line);
    // An address wider than the area ends at the area's far edge, which the hot test leaves out.
    EXPECT_EQ(boxes[3].left(), area.left());
    // QRect::right() is inclusive as well: the area's own last column is 109, while this box ends
    // at 110.
    EXPECT_EQ(boxes[3].right(), area.left() + area.width());
}

// The text area as painted: links, their colour, and nothing cut at the area's edge.
TEST(AboutLayout, PaintDrawsEveryAddressAsALink) {
    const struct {
        std::wstring text;
        std::vector<std::wstring> addresses;
    } cases[] = {
        {L"no address at all", {}},
        {L"one\nhttps://a.org/x\nHTTP://B.NET\nHttPs://c.eu", {L"https://a.org/x", L"HTTP://B.NET", L"HttPs://c.eu"}},
        {L"x\n" + kLongAddress + L"\nafter", {kLongAddress}},
    };
    for (const auto& c : cases) {
        QImage image(660, 520, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Begins with a leftover link that painting must discard; the case without addresses would
        // otherwise still report it.
        std::vector<TAboutLink> links{{QRect(0, 0, 5, 5), L"http://stale.org"}};
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter p(&image);
            EXPECT_TRUE(PaintAboutText(p, c.text, links));
        }
        std::vector<std::wstring> got;
        for (const TAboutLink& link : links) got.push_back(link.m_sAddress);
        EXPECT_EQ(got, c.addresses) << WideToUtf8(c.text);
        for (const TAboutLink& link : links) {
            int blue = 0, beyond = 0;
            // Scans the rows of the link's box over the full image width, since ink may lie to the
            // right of the box.
            for (int y = link.m_rect.top(); y <= link.m_rect.bottom(); ++y)
                for (int x = 0; x < image.width(); ++x)
                {
                    const QColor colour = image.pixelColor(x, y);
                    if (colour == kLink) ++blue;
                    // Past the area the letters lie on white: any bluish pixel is ink.
                    if (x > 650 && colour.blue() > colour.red() + 60) ++beyond;
                }
            EXPECT_GT(blue, 0) << WideToUtf8(link.m_sAddress);
            // The long address runs on past the text area instead of being cut off.
            if (link.m_sAddress == kLongAddress) {
                EXPECT_GT(beyond, 0);
            }
        }
    }
}

class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Records the text and answers Ok at once; a real modal box would hold up the test.
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString&, int, int) {
            m_boxes.push_back(text);
            return int(QMessageBox::Ok);
        };
        g_openWebAddressHook = [this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        };
        m_language = LanguageId.load();
        LanguageId = 1;
        // Created after the hooks and the language are set, so it already runs under both.
        m_window = std::make_unique<TMainWindow>();
    }
    void TearDown() override {
        // The window goes first, while the hooks it may call still exist. The hooks are cleared
        // next because they capture this fixture, which is about to be destroyed.
        m_window.reset();
        TAboutWindow::s_textHook = nullptr;
        TAboutWindow::s_creationHook = nullptr;
        g_openWebAddressHook = nullptr;
        TMainWindow::s_messageBoxHook = nullptr;
        LanguageId = m_language;
    }
    TAboutWindow* Open(const std::wstring& text) {
        // The text is captured by value, because the hook stays installed after this call returns.
        TAboutWindow::s_textHook = [text] { return text; };
        m_window->OnCommand(185);
        const auto all = m_window->findChildren<TAboutWindow*>(QStringLiteral("aboutWindow"));
        // Null tells the caller that the command made no window; otherwise the last one found is
        // used, as earlier windows may still be children.
        if (all.isEmpty()) return nullptr;
        TAboutWindow* about = all.back();
        about->grab(); // paints, which lays out the links
        return about;
    }
    // Delivers the event synchronously, so its effect can be tested on the next line. A move is
    // sent with no button held.
    static void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
        QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }

    int32_t m_language = 1;
    std::unique_ptr<TMainWindow> m_window;
    std::vector<QString> m_boxes;
    std::vector<std::string> m_opened;
};

// Counts the window's cursor changes.
struct TCursorChanges : QObject {
    int m_nChanges = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::CursorChange) ++m_nChanges;
        // False lets the event go on to the window, so counting does not alter its behaviour.
        return false;
    }
};

TEST_F(AboutWindowTest, LinksSwitchTheCursorAndOpenOnClick) {
    TAboutWindow* about = Open(L"plain words\nhttps://example.org/a\n" + kLongAddress + L"\nmore");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(m_boxes.empty());
    // A caption with its system menu only.
    const Qt::WindowFlags flags = about->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint) || flags.testFlag(Qt::WindowMaximizeButtonHint));
    ASSERT_EQ(about->Links().size(), 2u);
    const QRect first = about->Links()[0].m_rect, longBox = about->Links()[1].m_rect;
    // Both points share a column; row 12 lies in the first line of text, which holds no address.
    const QPoint onLink(first.left() + 2, first.center().y()), onPlain(first.left() + 2, 12);

    TCursorChanges changes;
    about->installEventFilter(&changes);
    Send(about, QEvent::MouseMove, onLink);
    EXPECT_TRUE(about->IsHot());
    EXPECT_EQ(about->cursor().shape(), Qt::PointingHandCursor);
    const int toHand = changes.m_nChanges;
    EXPECT_GT(toHand, 0);
    Send(about, QEvent::MouseMove, onLink + QPoint(1, 0));
    // Moving within the same link must not set the cursor again; the same is tested below for
    // plain text.
    EXPECT_EQ(changes.m_nChanges, toHand);
    Send(about, QEvent::MouseMove, onPlain);
    const int toArrow = changes.m_nChanges;
    EXPECT_GT(toArrow, toHand);
    Send(about, QEvent::MouseMove, onPlain + QPoint(1, 0));
    EXPECT_FALSE(about->IsHot());
    EXPECT_EQ(about->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(changes.m_nChanges, toArrow);
    about->removeEventFilter(&changes);
    // The last column inside the text area still belongs to a link that fills it.
    Send(about, QEvent::MouseMove, QPoint(644, longBox.center().y()));
    EXPECT_TRUE(about->IsHot());

    Send(about, QEvent::MouseButtonRelease, onPlain, Qt::LeftButton);
    EXPECT_TRUE(m_opened.empty());
    Send(about, QEvent::MouseButtonRelease, onLink, Qt::LeftButton);
    Send(about, QEvent::MouseButtonRelease, QPoint(644, longBox.center().y()), Qt::MiddleButton);
    Send(about, QEvent::MouseButtonRelease, onLink, Qt::RightButton);
    // Four releases give two openings, in order: left on the first link and middle on the long
    // one. The left click on plain text and the right click on a link open nothing.
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://example.org/a", WideToUtf8(kLongAddress)}));
}

} // namespace

// The about window opens where the window system places a new window: the
// program sets no place of its own, wherever the main window stands.
TEST_F(AboutWindowTest, OpensAtTheWindowSystemsDefaultPlace) {
    for (const QPoint at : {QPoint(0, 0), QPoint(300, 200)}) {
        m_window->move(at);
        m_window->show();
        // Lets the move and the showing take effect before the about window is opened.
        QCoreApplication::processEvents();
        TAboutWindow* about = Open(L"text");
        ASSERT_NE(about, nullptr);
        // Qt sets this attribute when a widget is given an explicit position, so the test need not
        // know the coordinates the window system picks.
        EXPECT_FALSE(about->testAttribute(Qt::WA_Moved));
        about->close();
    }
}

// When the window cannot be made, the command shows the about text in a box
// under the caption of the user's language.
TEST_F(AboutWindowTest, WithoutAWindowTheTextShowsInABox) {
    // Imitates a failure while the window is being created.
    TAboutWindow::s_creationHook = [] { throw std::bad_alloc(); };
    std::vector<QString> captions;
    // Replaces the fixture's hook, which drops the caption.
    TMainWindow::s_messageBoxHook = [&](const QString& text, const QString& caption, int, int) {
        m_boxes.push_back(text);
        captions.push_back(caption);
        return int(QMessageBox::Ok);
    };
    const struct {
        int language;
        const char* caption;
    } cases[] = {{0, "O programie"}, {1, "About"}, {2, "Про програму"}};
    for (const auto& c : cases) {
        LanguageId = c.language;
        // Emptied for each language, so that exactly one box per command can be required.
        m_boxes.clear();
        captions.clear();
        m_window->OnCommand(185);
        // The failed attempt must not leave a window behind among the main window's children.
        EXPECT_TRUE(m_window->findChildren<TAboutWindow*>(QStringLiteral("aboutWindow")).isEmpty());
        ASSERT_EQ(m_boxes.size(), 1u) << c.language;
        // BuildAboutText runs under the same LanguageId as the command did, so both texts are in
        // the same language.
        EXPECT_EQ(m_boxes[0], QString::fromStdWString(BuildAboutText()));
        EXPECT_EQ(captions[0], QString::fromUtf8(c.caption));
    }
}
