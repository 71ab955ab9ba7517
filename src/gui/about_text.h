// The text of the about window: version and build, the distributor's
// lines, the note on the Ukrainian interface and the credit for the
// assertion library.
#pragma once

#include <string>

class TMainWindow;

// In the language of LanguageId (0 Polish, 2 Ukrainian, else English).
std::wstring BuildAboutText();
// Command 185: a new about window; 0 when it is shown.
int ShowAboutWindow(TMainWindow& window);
// The about text in a box owned by the window; the box's result.
int ShowAboutMessageBox(TMainWindow& window);
