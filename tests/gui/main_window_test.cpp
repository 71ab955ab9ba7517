#include <gtest/gtest.h>

#include "gui/main_window.h"

TEST(MainWindow, OpensAndClosesWithoutADisplay) {
    TMainWindow window;
    window.show();
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());
}
