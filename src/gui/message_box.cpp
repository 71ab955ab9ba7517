#include "gui/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

void FitMessageBoxToCaption(QMessageBox& box) {
    // Title fonts are often bold and larger than the box's own: a quarter is
    // added, and room for the icon and three title-bar buttons.
    const int width = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) * 5 / 4 + 120;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) {
        box.setMinimumWidth(width);
        return;
    }
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
