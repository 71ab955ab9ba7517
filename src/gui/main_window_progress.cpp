#include <QCheckBox>

#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/progress_panel.h"

void TMainWindow::CreateRemainingMovesCheckbox() {
    if (m_pRemainingMovesCheckbox) return;
    m_pRemainingMovesCheckbox = new QCheckBox(this);
    m_pRemainingMovesCheckbox->setGeometry(610, 494 + PaintOriginY(), 9, 10);
    m_pRemainingMovesCheckbox->show();
    // The choice is stored; the labels follow at the panel's next paint.
    connect(m_pRemainingMovesCheckbox, &QCheckBox::toggled, this, [](bool bChecked) { g_bShowRemainingMoves = bChecked; });
    m_fnShowRemainingMovesBox = [this](bool bShow) { m_pRemainingMovesCheckbox->setVisible(bShow); };
}

void TMainWindow::InvalidateProgressPanel() {
    QRect panel = ProgressPanel().PanelRect();
    if (panel.isNull()) panel = m_rcPaintProgressPanel;
    // The panel's rectangle is in the layout's coordinates, below the menu bar.
    update(panel.translated(0, PaintOriginY()));
}

bool TMainWindow::HitTestProgressPanel(int16_t x, int16_t y) {
    bool bRedraw = false;
    const bool bResult = ProgressPanel().HitTest(x, y, &bRedraw);
    if (bRedraw) update();
    return bResult;
}

