// Message boxes of the window.
#pragma once

class QMessageBox;

// Widens the box so that the window manager need not elide its caption
// ("An erro...ccurred" in a box narrower than its title).
void FitMessageBoxToCaption(QMessageBox& box);
