// What the start-up thread asks of the main window, wired to the window's
// members.
#pragma once

#include "gui/app_startup.h"

class TMainWindow;

TStartupHooks MakeStartupHooks(TMainWindow& window);
