#include "gui/app_window_hooks.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <mutex>

#include "gui/board_commands.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/menu_state_source.h"
#include "gui/menus.h"
#include "gui/navigation.h"
#include "gui/progress_panel.h"
#include "gui/register_files.h"
#include "gui/solving_progress.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "platform/global_objects.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "problem/autosave.h"
#include "problem/chess_problem.h"


TStartupHooks MakeStartupHooks(TMainWindow& window) {
    TStartupHooks hooks;
    QPointer<TMainWindow> target(&window);
    // The menus follow the window state, and the open problems the language.
    window.m_fnMenuStateSource = [](TMenuStateInput& input) { FillMenuStateFromWindowState(input); };
    window.m_fnMenuLanguageChanged = [](int languageId) {
        TranslateOpenProblems(languageId);
        TranslateStatusMessage();
    };
    hooks.m_startBanner = [target] {
        if (target) target->StartBannerTimer();
    };
    hooks.m_stopBanner = [target] {
        if (target) target->StopBannerTimer();
    };
    // The window's state takes over the collection and shows its first problem.
    hooks.m_showFile = [target](TStartupFile& file) {
        TMainWindowState& state = WindowState();
        state.m_collection.Replace(std::move(file.m_problems), std::move(file.m_skipped));
        {
            TCriticalSectionLock hold(state.m_collectionLock);
            state.m_collection.m_path = file.m_path.wstring();
            state.m_collection.m_directory = file.m_path.parent_path().wstring();
            state.m_collection.m_fileName = file.m_path.filename().wstring();
        }
        if (file.m_bDefaultProblem) {
            // Problem 1 of kings only, ready to be set up.
            SetCurrentProblemByNumber(state.m_collection.m_problems.begin()->first);
            if (TChessProblem* problem = CurrentProblem()) ShowProblem(problem->m_pStartPosition, false, false);
            LoadProblemEditCopy(false);
            PreparePositionSetting();
        } else if (!state.m_collection.m_problems.empty()) {
            const int first = file.m_bResumed && state.m_collection.m_problems.count(file.m_nResumedNumber)
                                  ? file.m_nResumedNumber
                                  : state.m_collection.m_problems.begin()->first;
            SetCurrentProblemByNumber(first);
            PushHistory(first);
            // A recovered problem that no file holds yet counts as new, so
            // that leaving it asks to save it (else it is lost unasked).
            LoadProblemEditCopy(file.m_bResumedUnsaved && first == file.m_nResumedNumber);
            if (TChessProblem* problem = CurrentProblem()) ShowProblem(problem->m_pStartPosition, false, false);
            if (TChessboard* shown = state.m_pShownPosition.load()) {
                try {
                    shown->PrepareSolvingStart(shown->m_shPliesAtRoot, true);
                } catch (...) {
                    // A position the preparation refuses is still shown.
                }
            }
        }
        {
            std::lock_guard<TCriticalSection> hold(g_csWindowState);
            g_sStatusText = file.m_statusText;
            g_bShowStatusText = 1;
        }
        if (!target) return;
        // A file changed by another program is offered for reloading.
        if (!file.m_path.empty()) target->WatchOpenFile(file.m_path.wstring());
        if (!file.m_title.empty()) target->setWindowTitle(QString::fromStdWString(file.m_title));
        target->update();
    };
    // An interrupted analysis: its register comes back quietly, and the end
    // of the next complete paint starts the solve again.
    hooks.m_resume = [](TChessProblem& problem) {
        ReadRegisterFromFile(problem, GetAutoSaveRegisterPath().wstring(), true, true);
        g_bSolveAfterFirstPaint = true;
    };
    hooks.m_buildMenus = [target] {
        if (!target || !target->Menus()) return;
        TMenus& menus = *target->Menus();
        menus.BuildAffinityItems(int(std::min<uint64_t>(g_nLogicalProcessorCount, 64)));
        // The keys are read as they are held now, not from a queued event.
        const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
        if (WantsBonusHelpItem(CustomizedVersion.load(), keys.testFlag(Qt::ControlModifier),
                               keys.testFlag(Qt::ShiftModifier)))
            menus.AppendBonusHelpItem();
        for (const TMenuItemBitmap& item : MenuItemBitmaps())
            menus.SetItemPicture(item.m_nCommand, MenuItemPicture(item.m_nBitmap));
        menus.SetEnabled(kStartupGrayedFileItem, false);
        target->BuildMenus();
    };
    hooks.m_allowMenuState = [target] {
        if (!target) return;
        target->SetWindowReady(true);
        target->AllowMenuState();
        PreparePositionSetting();
        FitMainWindowToFrame(target);
    };
    // The window's paint handler sets both flags: the first at the end of
    // any paint, the second at the end of a paint of the whole board.
    hooks.m_firstPaintDone = [] { return g_bFirstPaintDone.load(); };
    hooks.m_boardPainted = [] { return g_bPaintDoneForToolTips.load(); };
    // A window that came out too small (a small screen) lays itself out
    // again, in its tall form, with the extra of a thick frame.
    hooks.m_relayoutSmallWindow = [target] {
        if (!target) return;
        const QWidget* client = target->centralWidget();
        if (client && NeedsNarrowWindowRelayout(client->size(), QSize(TMainWindow::kClientWidth,
                                                                       TMainWindow::kClientHeight))) {
            g_mainWindowFlags.m_shExtraWidth.store(kNarrowWindowExtra);
            g_mainWindowFlags.m_shExtraHeight.store(kNarrowWindowExtra);
            QMetaObject::invokeMethod(target, [target] { if (target) ToggleProgressPanelSize(true); },
                                      Qt::QueuedConnection);
        }
    };
    hooks.m_finish = [target] {
        if (!target) return;
        target->CreateToolTips();
        target->CreateRemainingMovesCheckbox();
        target->UpdateMenuState();
        // The main variant, when the settings ask for it, and the extended
        // progress panel.
        if (ShowMainVariant.load() == 1 && WindowState().m_hooks.m_playMainVariant)
            WindowState().m_hooks.m_playMainVariant(false);
        if (!g_bProgressPanelExtended.load()) ToggleExtendedPanel(true);
        PreparePositionSetting();
        target->update();
    };
    return hooks;
}
