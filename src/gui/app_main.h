// The program entry on the GUI thread: start-up in its fixed order, the
// event loop, and the ordered shut-down.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class TMainWindow;
class TWindowHost;

// Whether a window system can be reached, judged from the environment
// before any Qt object exists (Qt aborts the process when it cannot open
// its platform). `reason` names what is missing.
bool IsDisplayAvailable(std::string& reason);

// An analysis that ended without closing: tells the user, or offers to
// resume it. True when the user wants to resume; a declined analysis is
// retired.
bool AskAboutInterruptedAnalysis(TWindowHost& host);

// The temporary register's window services: the repaint during its long
// clears (once the window exists) and the box of a kept contradiction, both
// through the window host.
void InstallRegisterWindowHooks();

// The whole program run; returns the exit code.
int RunApplication(int argc, char** argv);

// The program after the application object exists: single instance,
// settings, log, main window, start-up thread, event loop, shut-down.
// `onShown` (tests) runs once the window is shown and the start-up thread
// runs.
int RunProgram(const std::filesystem::path& commandLine, const std::function<void(TMainWindow&)>& onShown);
