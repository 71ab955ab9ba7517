// What the start-up thread asks of the main window, wired to the window's
// members.
#pragma once

#include "gui/app_startup.h"

class TMainWindow;

TStartupHooks MakeStartupHooks(TMainWindow& window);

// The collection opened at start-up, until the window's state keeps the
// open collection itself. GUI thread only.
TProblemMap& StartupCollection();
