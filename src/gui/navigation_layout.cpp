// Where the last paint put the tools the in-place editors are laid over.
#include "gui/main_window.h"

QRect TMainWindow::LaidOutToolArea(int tool) const {
    if (tool < 0 || size_t(tool) >= m_toolAreas.size()) return QRect();
    return m_toolAreas[size_t(tool)];
}

QRect TMainWindow::LaidOutProblemNumberArea() const { return m_rcPaintProblemNumber; }
