/*
 * Checks the main window through its Qt state: visibility, title-bar flags, fixed size and message
 * box width. Each test builds its own TMainWindow, which needs a QApplication to exist already.
 * The message box test depends on event order: a queued timer measures and closes the box while
 * the call that opened it still waits.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include "gui/main_window.h"

TEST(MainWindow, OpensAndClosesWithoutADisplay) {
    TMainWindow window;
    window.show();
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST(MainWindow, AsksForTitleMinimiseAndCloseButtonsOnly) {
    TMainWindow window;
    const Qt::WindowFlags flags = window.windowFlags();
    // Without the customize hint the window manager picks the buttons itself.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    window.show();
    // Equal limits leave the user no size to drag to.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

TEST(MainWindow, MessageBoxesAreWideEnoughForTheirCaption) {
    TMainWindow window;
    window.show();
    for (const char* caption : {"An error occurred", "Інформація", "Information"}) {
        SCOPED_TRACE(caption);
        int width = 0, needed = 0;
        // Must be queued before ShowMessageBox blocks: the modal box's own event loop then runs
        // the lambda, and close() lets the call return.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            width = box->width();
            needed = QFontMetrics(box->font()).horizontalAdvance(QString::fromUtf8(caption)) + 100;
            box->close();
        });
        window.ShowMessageBox("x", QString::fromUtf8(caption), QMessageBox::Warning, QMessageBox::Ok);
        EXPECT_GE(width, needed);
    }
}
