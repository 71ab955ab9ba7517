#include "gui/app_window_hooks.h"

#include <QPointer>
#include <algorithm>
#include <mutex>

#include "gui/main_window.h"
#include "gui/menu_state_source.h"
#include "gui/menus.h"
#include "gui/progress_panel.h"
#include "gui/window_state.h"
#include "platform/global_objects.h"
#include "problem/chess_problem.h"

TStartupHooks MakeStartupHooks(TMainWindow& window) {
    TStartupHooks hooks;
    QPointer<TMainWindow> target(&window);
    // The menus follow the window state, and the open problems the language.
    window.m_fnMenuStateSource = [](TMenuStateInput& input) { FillMenuStateFromWindowState(input); };
    window.m_fnMenuLanguageChanged = [](int languageId) { TranslateOpenProblems(languageId); };
    hooks.m_startBanner = [target] {
        if (target) target->StartBannerTimer();
    };
    hooks.m_stopBanner = [target] {
        if (target) target->StopBannerTimer();
    };
    // The window's state takes over the collection and shows its first problem.
    hooks.m_showFile = [target](TStartupFile& file) {
        TMainWindowState& state = WindowState();
        {
            TCriticalSectionLock hold(state.m_collectionLock);
            state.m_collection.m_problems = std::move(file.m_problems);
            state.m_collection.m_path = file.m_path.wstring();
            state.m_collection.m_directory = file.m_path.parent_path().wstring();
            state.m_collection.m_fileName = file.m_path.filename().wstring();
        }
        if (!state.m_collection.m_problems.empty()) {
            const int first = state.m_collection.m_problems.begin()->first;
            SetCurrentProblemByNumber(first);
            if (TChessProblem* problem = CurrentProblem()) ShowProblem(problem->m_pStartPosition, false, true);
            LoadProblemEditCopy(false);
            PushHistory(first);
        }
        {
            std::lock_guard<std::mutex> hold(g_progressPanelData.m_statusLock);
            g_progressPanelData.m_sStatusText = file.m_statusText;
        }
        if (!target) return;
        // A file changed by another program is offered for reloading.
        if (!file.m_path.empty()) target->WatchOpenFile(file.m_path.wstring());
        if (!file.m_title.empty()) target->setWindowTitle(QString::fromStdWString(file.m_title));
        target->update();
    };
    hooks.m_buildMenus = [target] {
        if (!target || !target->Menus()) return;
        target->Menus()->BuildAffinityItems(int(std::min<uint64_t>(g_nLogicalProcessorCount, 64)));
        target->BuildMenus();
    };
    hooks.m_allowMenuState = [target] {
        if (target) target->AllowMenuState();
    };
    hooks.m_finish = [target] {
        if (!target) return;
        target->CreateToolTips();
        target->CreateRemainingMovesCheckbox();
        target->UpdateMenuState();
        target->update();
    };
    return hooks;
}
