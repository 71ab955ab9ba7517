// Program entry: the window program. Without a display it says so and
// returns 2, so that a caller can fall back to the headless tools.
#include "gui/app_main.h"
#include "problem/autosave.h"

int main(int argc, char** argv) {
    // A register that fills up during a long analysis autosaves itself.
    InstallAutoSaveHook();
    return RunApplication(argc, argv);
}
