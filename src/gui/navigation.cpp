#include "gui/navigation.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <thread>
#include <functional>
#include <initializer_list>
#include <mutex>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/inplace_editors.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/problem_files.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/tag_entry.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/global_objects.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace {

QPointer<TMainWindow> g_pWindow;

// Navigation and the new-problem command do not nest, also when a box
// inside them lets another navigation command through.
std::mutex g_navigationLock;
bool g_bNavigationBusy = false;

// The status text that navigation puts back after its own messages.
std::wstring g_sSavedStatusText;

std::wstring Tr(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return SelectTextByLanguage(std::wstring(polish), std::wstring(english), std::wstring(ukrainian));
}

int Box(const std::wstring& text, const std::wstring& caption, int icon, int buttons) {
    if (!g_pWindow) return QMessageBox::Cancel;
    return g_pWindow->ShowMessageBox(QString::fromStdWString(text), QString::fromStdWString(caption), icon, buttons);
}

std::wstring Caption(TBoxKind kind) { return BoxCaption(kind, LanguageId.load()); }

void ShowInformation(const std::wstring& text) {
    Box(text, Caption(TBoxKind::Information), QMessageBox::Information, QMessageBox::Ok);
}

class TNavigationBusy {
public:
    TNavigationBusy() {
        std::lock_guard<std::mutex> hold(g_navigationLock);
        if (g_bNavigationBusy) return;
        g_bNavigationBusy = true;
        m_bOwned = true;
    }
    ~TNavigationBusy() {
        if (!m_bOwned) return;
        std::lock_guard<std::mutex> hold(g_navigationLock);
        g_bNavigationBusy = false;
    }
    TNavigationBusy(const TNavigationBusy&) = delete;
    TNavigationBusy& operator=(const TNavigationBusy&) = delete;
    bool Owned() const { return m_bOwned; }

private:
    bool m_bOwned = false;
};

void ResetMoveInput() {
    if (!g_pWindow) return;
    TMainWindow::TMouseInput& in = g_pWindow->m_mouseInput;
    in.nSelectedSquare = in.nHighlightedSquare = in.nDragHoverSquare = -1;
    in.bHoverMoveIllegal = in.bHoverPromotion = false;
    in.nPieceInHand = 0;
}

void SetPositionSettingFlag(bool on) {
    if (g_pWindow) g_pWindow->m_mouseInput.bSetupFinished = !on;
}

void Redraw() {
    if (g_pWindow) g_pWindow->update();
}

void RefreshMenus() {
    if (g_pWindow)
        g_pWindow->UpdateMenuState();
    else
        WindowHost().RefreshMenuState();
}

// The redo side goes too: a redo would write another problem's snapshot into
// the one shown.
void ClearUndoAndRedo() {
    TMainWindowState& state = WindowState();
    ClearUndoHistory(state.m_undo);
    ClearUndoHistory(state.m_redo);
}

void FitExtendedPanel() {
    const TWindowStateHooks& hooks = WindowState().m_hooks;
    if (g_bProgressPanelExtended.load() && hooks.m_fitExtendedPanel) hooks.m_fitExtendedPanel();
}

void OnTablebaseAnswer(const char* key, uint8_t result) { OnLiChessAnswer(key, result); }

// "Search for mate pending..." while the current problem is being solved.
// Returns false for Cancel; keepRunning tells whether the analysis goes on.
bool AskAboutRunningSearch(bool askWhileSelectorOpen, bool& keepRunning) {
    keepRunning = false;
    if (!IsCurrentProblemBeingSolved()) return true;
    if (!askWhileSelectorOpen && g_mainWindowFlags.m_bProblemSelectorOpen.load()) {
        keepRunning = true;
        return true;
    }
    const int answer =
        Box(Tr(L"Trwa poszukiwanie mata. Czy chcesz przerwać trwające zadanie?",
               L"Search for mate pending. Do you want to stop this task?",
               L"Пошук мату на розгляді. Ви хочете припинити це завдання?"),
            Tr(L"Nawigacja pomiędzy problemami", L"Navigation between problems", L"Навігація між проблемами"),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        StopSolving();
        return true;
    }
    if (answer == QMessageBox::No) {
        keepRunning = true;
        return true;
    }
    return false;
}

// Frees what the current problem's solving left in memory.
void ReleaseProblemMemory(bool restoreStatus) {
    SetStatusMessage(Tr(L"Usuwanie danych tymczasowych z pamięci...", L"Removing temporary data from memory...",
                        L"Видалення тимчасових даних з пам'яті..."));
    PaintProgressPanelNow(nullptr);
    if (g_pWindow) g_pWindow->repaint();
    TChessProblem* problem = CurrentProblem();
    // Another thread may still work on a problem that keeps running (also
    // after a stop, until its thread ends): its register and cost map
    // cleared under it would corrupt its search.
    if (problem && !IsProblemRunning(int(problem->m_nNumber), false)) {
        problem->m_tempRegister.Clear(0, true);
        problem->ClearPositionCostMap();
    }
    if (NoProblemRunning()) {
        TCriticalSectionLock hold(g_csWindowState);
        g_globalRegisterSet.ReleaseRegisters(false);
    }
    if (restoreStatus) SetStatusMessage(g_sSavedStatusText);
}

void ResetProgressPanelText(int number) {
    {
        std::lock_guard<TCriticalSection> hold(g_csWindowState);
        SetProgressPanelPlainText(L"");
        g_progressPanelData.m_nHeuristics = 0;
        g_nProgressHeuristicWord.store(0);
    }
    ClearProgressLines(number);
}

// AskSaveChanges; while the analysis keeps running the changes can only be
// saved or kept (discarding them would change the position being solved).
uint8_t AskSaveChangesForNavigation(bool keepRunning) {
    if (!g_pWindow) return 1;
    if (!keepRunning) return AskSaveChanges(*g_pWindow);
    if (!IsProblemModified()) return 0;
    // Asked also while the problem chooser is open: a silent save there wrote the
    // file the moment Return confirmed a number, a save nobody was asked for.
    const int answer = Box(Tr(L"Dokonałeś zmian w bieżącym problemie.\nCzy chcesz je zachować?",
                              L"There are changes in the current problem.\nDo you want to save them?",
                              L"У поточній проблемі є зміни.\nЗберегти їх?"),
                           Caption(TBoxKind::Question), QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return 1;
    bool keptEditing = false, declined = false;
    // A declined duplicate cannot be dropped while it is solved: it stays
    // shown with its edits.
    if (SaveProblemFile(*g_pWindow, &keptEditing, &declined)) return declined ? 1 : 0;
    if (keptEditing) return 1;
    Box(Tr(L"Błąd zapisu do pliku", L"Error saving to file", L"Помилка збереження у файл "),
        Caption(TBoxKind::Error), QMessageBox::Warning, QMessageBox::Ok);
    return 1;
}

// The problem that a new problem command adds: the two kings on e1 and e8.
std::shared_ptr<TChessProblem> MakeNewProblem(int number) {
    auto problem = std::make_shared<TChessProblem>();
    problem->m_nNumber = uint32_t(number);
    TChessboard* start = problem->GetStartPosition();
    std::fill(start->m_aSquares, start->m_aSquares + 64, uint8_t(0));
    start->m_aSquares[SquareOf(4, 0)] = uint8_t(WHITE) | uint8_t(PK_KING);
    start->m_aSquares[SquareOf(4, 7)] = uint8_t(BLACK) | uint8_t(PK_KING);
    start->TrySetUpFromSquares(true);
    return problem;
}

// Appends a new problem numbered after the last one and makes it current
// (0 in an empty collection).
TChessProblem* AppendNewProblem(bool record) {
    TMainWindowState& state = WindowState();
    const int number = GetHighestTakenProblemNumber() + 1;
    std::shared_ptr<TChessProblem> problem = MakeNewProblem(number);
    g_nMainVariantRunState = 0;
    {
        TCriticalSectionLock hold(state.m_collectionLock);
        state.m_collection.m_problems[number] = problem;
        SetCurrentProblem(std::prev(state.m_collection.m_problems.end()));
    }
    if (record) PushHistory(number);
    ShowProblem(problem->m_pStartPosition, false, false);
    return problem.get();
}

void EnterModeForNewProblem() {
    SetPositionSettingFlag(true);
    LoadProblemEditCopy(true);
    FitExtendedPanel();
    Redraw();
}

// Shows the current problem after a change of the current problem.
void ShowCurrentProblem(bool showMainVariant) {
    TChessProblem* problem = CurrentProblem();
    if (!problem || !problem->m_pStartPosition) return;
    TChessboard* start = problem->m_pStartPosition;
    TChessboard* position = problem->m_pCurrentPosition ? problem->m_pCurrentPosition : start;
    // A problem being solved keeps its positions as its solver has them:
    // prepared anew under the solver, its start would corrupt the search.
    const bool running = IsProblemRunning(int(problem->m_nNumber), false);
    ShowProblem(position, false, false);
    if (position == start && problem->m_nProblemType != 4 && !running) {
        try {
            start->PrepareSolvingStart(start->m_shPliesAtRoot, true);
        } catch (...) {
            // A position that cannot start a solve is still shown as it stands
            // (out of the window's handler the exception would end the program).
        }
    }
    // Playing the variant takes the board back to the start and replaces the
    // found moves, which the solver of a running problem writes: not while it runs.
    const TWindowStateHooks& hooks = WindowState().m_hooks;
    if (ShowMainVariant.load() && !running && position->TrySetUpFromSquares(true) && hooks.m_playMainVariant)
        hooks.m_playMainVariant(showMainVariant);
    FitExtendedPanel();
    Redraw();
}

// A solver thread that is showing a found move writes the problem's shown
// position and found moves: the current problem changes only after it.
void WaitWhileFoundMoveIsStored() {
    while (g_bFoundMoveShowing.load() != 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The steps shared by every change of the current problem to `it`.
void MakeCurrent(TProblemMap::iterator it, bool record) {
    SetCurrentProblem(it);
    TChessProblem* problem = CurrentProblem();
    if (record && problem) PushHistory(int(problem->m_nNumber));
    ClearUndoAndRedo();
    RefreshMenus();
    SetStatusMessage(g_sSavedStatusText);
    if (problem) problem->m_pPlayedPosition = nullptr;
    LoadProblemEditCopy(false);
}

void CloseSelectors() {
    CloseProblemSelector();
    CloseTagSelector();
    CloseVariantSelector();
}

} // namespace

TMainWindow* NavigationWindow() { return g_pWindow.data(); }

bool IsPositionSettingMode() { return g_pWindow && !g_pWindow->m_mouseInput.bSetupFinished; }

void NavigateToProblem(int target, bool absolute, bool record, bool showMainVariant) {
    TNavigationBusy busy;
    if (!busy.Owned()) return;
    CloseDescriptionEdit(false);
    CloseCommentEdit(false);
    ResetMoveInput();

    bool keepRunning = false;
    if (!AskAboutRunningSearch(false, keepRunning)) return;
    if (!keepRunning) ReleaseProblemMemory(true);

    SetPositionSettingFlag(false);
    // After 255 (the never-saved problem dropped) stopping ended the command silently
    // on the last problem, not the one chosen: the next click, paste or save edited it.
    const uint8_t saved = AskSaveChangesForNavigation(keepRunning);
    if (saved != 0 && saved != 255) return;
    WaitWhileFoundMoveIsStored();
    g_nMainVariantRunState = 0;

    TMainWindowState& state = WindowState();
    TProblemMap& problems = state.m_collection.m_problems;
    // After the drop the last problem left is current: a chosen number is still
    // gone to; a step, or the dropped number itself, ends there.
    const bool arrived = saved == 255 && (!absolute || problems.count(target) == 0);
    TChessProblem* current = CurrentProblem();
    if (absolute) {
        if (!arrived && (!current || int(current->m_nNumber) != target)) MakeCurrent(problems.find(target), record);
    } else {
        CloseSelectors();
        if (current && !arrived) {
            const auto it = state.m_currentProblem;
            if (target < 0) {
                MakeCurrent(it == problems.begin() ? std::prev(problems.end()) : std::prev(it), record);
            } else if (std::next(it) != problems.end()) {
                MakeCurrent(std::next(it), record);
            } else {
                const int answer = Box(Tr(L"To ostatni problem szachowy na tej liście.\nCzy chcesz utworzyć nowy?",
                                          L"This is the last problem.\nDo you want to create a new one?",
                                          L"Це остання проблема.\nВи хочете створити нову?"),
                                       Caption(TBoxKind::Question), QMessageBox::Question,
                                       QMessageBox::Yes | QMessageBox::No);
                if (answer == QMessageBox::Yes) {
                    AppendNewProblem(record);
                    EnterModeForNewProblem();
                    ClearUndoAndRedo();
                    RefreshMenus();
                }
            }
        }
    }
    ShowCurrentProblem(showMainVariant);
    ResetMoveInput();
    g_sSavedStatusText.clear();
    g_bCurrentProblemSolving.store(IsCurrentProblemBeingSolved() ? 1 : 0);
}

void SetPendingNavigationStatus(const std::wstring& text) { g_sSavedStatusText = text; }

void CreateNewProblem() {
    TNavigationBusy busy;
    if (!busy.Owned()) return;
    CloseDescriptionEdit(false);
    CloseCommentEdit(false);
    bool keepRunning = false;
    if (!AskAboutRunningSearch(true, keepRunning)) return;
    if (!keepRunning) {
        ReleaseProblemMemory(false);
        TChessProblem* problem = CurrentProblem();
        ResetProgressPanelText(problem ? int(problem->m_nNumber) : -1);
    }
    // After 255 (the never-saved problem dropped) stopping ended Ctrl+N silently on the
    // last problem, a piece still in hand: the next click, paste or save edited it.
    const uint8_t saved = AskSaveChangesForNavigation(keepRunning);
    if (saved != 0 && saved != 255) return;
    CloseSelectors();
    WaitWhileFoundMoveIsStored();
    TChessProblem* problem = AppendNewProblem(true);
    EnterModeForNewProblem();
    if (!AnyProblemRunning()) ClearLiChessAnswerMap();
    const TChessboard* start = problem->m_pStartPosition;
    if (std::count_if(start->m_aSquares, start->m_aSquares + 64, [](uint8_t s) { return s != 0; }) <= 7)
        LoadLiChessCacheFile(nullptr, start);
    ClearUndoAndRedo();
    RefreshMenus();
    ResetMoveInput();
    g_bCurrentProblemSolving.store(0);
}

bool CanCloseProgram() {
    if (!g_pWindow) return true;
    // After 255 (the never-saved problem dropped) stopping ended the close silently,
    // with the window left open after the user had answered its question.
    const uint8_t saved = AskSaveChanges(*g_pWindow);
    if (saved != 0 && saved != 255) return false;
    return ConfirmQuitWhileSolving();
}

void PreparePositionSetting() {
    SetPositionSettingFlag(true);
    ResetMoveInput();
    Redraw();
}

namespace {

// Sets the board up as the root of a solve of `plies` plies; false after
// showing why it cannot be one.
bool PrepareSolveRoot(TChessboard& board, uint16_t plies) {
    try {
        board.PrepareSolvingStart(plies, true);
        return true;
    } catch (const ChessException& e) {
        ShowErrorText(g_pWindow.data(), e.Message());
    } catch (const std::string& text) {
        ShowErrorText(g_pWindow.data(), text);
    } catch (const std::wstring& text) {
        Box(text, Caption(TBoxKind::Error), QMessageBox::Warning, QMessageBox::Ok);
    }
    return false;
}

} // namespace

uint16_t SetUpPlies(const TChessProblem& problem) { return uint16_t(((problem.m_shPlies + 1) & ~1) - 1); }

bool TogglePositionSettingMode() {
    TChessProblem* problem = CurrentProblem();
    if (!problem || !problem->m_pStartPosition || !g_pWindow) return false;
    if (IsCurrentProblemBeingSolved()) {
        ShowInformation(Tr(L"Narzędzie niedostępne podczas analizy pozycji",
                           L"The tool is unavailable when engine is analysing a position",
                           L"Інструмент недоступний, коли двигун аналізує позицію "));
        return false;
    }
    TMainWindowState& state = WindowState();
    TChessboard* start = problem->m_pStartPosition;
    if (IsPositionSettingMode() && state.m_pShownPosition.load() == start) {
        // Leaving: the position becomes the root of a solve; one that cannot
        // be is reported, and the mode is left all the same.
        SetPositionSettingFlag(false);
        const bool accepted = PrepareSolveRoot(*start, SetUpPlies(*problem));
        problem->m_solvedRegister.SetProblemPosition(start, problem);
        ResetProgressPanelText(int(problem->m_nNumber));
        Redraw();
        if (problem->m_shPendingQueries.load() == 0 && !g_mainWindowFlags.m_bProblemSelectorOpen.load())
            StartLiChessQueryThread(start, OnTablebaseAnswer);
        RefreshMenus();
        return accepted;
    }
    ClearFoundMoves(int(problem->m_nNumber));
    if (problem->m_nProblemType == 4) {
        const int answer =
            Box(Tr(L"Czy na pewno chcesz zacząć edytować bieżącą pozycję?\n(zapis dotyczczas wykonanych posunięć "
                   L"zostanie w takim przypadku utracony)",
                   L"Do you really want to start editting current position?\n(all the moves made so far will be "
                   L"lost in such case)",
                   L"Ви дійсно хочете почати редагувати поточну позицію?\n(в такому випадку всі зроблені кроки "
                   L"буде втрачено)"),
                Caption(TBoxKind::Question), QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel);
        // Cancel keeps the moves: the played position stays shown, and the
        // mode takes effect only on the start position.
        if (answer == QMessageBox::Ok) {
            const TChessboard* shown = problem->m_pCurrentPosition;
            if (shown && shown != start) std::copy(shown->m_aSquares, shown->m_aSquares + 64, start->m_aSquares);
            start->TrySetUpFromSquares(true);
            ShowProblem(start, false, true);
        }
    } else {
        ShowProblem(start, false, true);
    }
    PreparePositionSetting();
    RefreshMenus();
    return true;
}

void ShowThreadButtonInfo() {
    ShowInformation(Tr(
        L"Kliknij przycisk z ikoną wątku w jego dolnej części, aby zmniejszyć liczbę wątków silnika, lub w górnej "
        L"części, aby ją zwiększyć.\nKolor pomarańczowy liczby wątków oznacza, że rozwiązywanie bieżącego problemu "
        L"używa innej liczby wątków niż wybrana; kolor zielony - liczbę wątków wybraną dla bieżącego problemu.\n\n"
        L"Otwórz okno Opcji, aby zmienić także liczbę poziomów wielowątkowości (domyślnie równolegle analizowane są "
        L"tylko różne możliwości pierwszego ruchu, chyba że procesor ma co najmniej 6 rdzeni - wtedy domyślnie "
        L"wybrane są dwa poziomy wielowątkowości)",
        L"Click the button with the thread icon at its bottom to decrease number of engine threads or at its top "
        L"in order to increase number of engine threads.\n\nOpen Options dialog box to be able to change also "
        L"number of levels of multithreading (by default only various possibilities of the first move are analyzed "
        L"in parallel, unless your processor has at least 6 cores - in such case two levels of multithreading are "
        L"selected by default)",
        L"Натисніть кнопку зі значком потоку в її нижній частині, щоб зменшити кількість потоків двигуна, або у "
        L"верхній частині, щоб збільшити кількість потоків двигуна.\n\nВідкрийте діалогове вікно Параметри, щоб "
        L"змінити також кількість рівнів багатопотоковості (за замовчуванням паралельно аналізуються лише різні "
        L"варіанти першого ходу, якщо тільки ваш процесор не має щонайменше 6 ядер - у такому разі за "
        L"замовчуванням вибрано два рівні багатопотоковості)"));
}

bool GetClipboardTextAnsi(std::string& text) {
    text.clear();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ShowInformation(Tr(L"Operacja nie powiodła się", L"Operation failed", L"Операція не вдалася"));
        return false;
    }
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText()) {
        ShowInformation(Tr(L"Brak danych tekstowych w schowku", L"No text data in clipboard",
                           L"Немає текстових даних у буфері обміну"));
        return false;
    }
    text = data->text().toStdString();
    return true;
}

void InitNavigationCommands(TMainWindow& window) {
    g_pWindow = &window;
    TMainWindow* w = &window;
    auto bind = [w](std::initializer_list<int> ids, std::function<void()> handler) {
        for (int id : ids) w->BindCommand(id, handler);
    };
    TMainWindow::TCommandBindings& b = window.m_commandBindings;
    b.navigateToProblem = [](int target, bool absolute, bool record, bool show) {
        NavigateToProblem(target, absolute, record, show);
    };
    b.firstProblemNumber = [] {
        const TProblemMap& problems = WindowState().m_collection.m_problems;
        return problems.empty() ? -1 : problems.begin()->first;
    };
    b.lastProblemNumber = [] { return GetLastProblemNumber(); };
    b.stepViewingHistory = [](int step) {
        TMainWindowState& state = WindowState();
        const int index = state.m_nHistoryIndex + step;
        if (step < 0 ? state.m_nHistoryIndex < 1 : index >= int(state.m_history.size())) return -1;
        state.m_nHistoryIndex = index;
        return int(state.m_history[size_t(index)]);
    };
    bind({137}, [] { TogglePositionSettingMode(); });
    bind({147, 636}, [] { AddNewProblem(); });
    bind({165}, [] { ShowThreadsHelp(); });

    InitInPlaceEditors(window);

    // The changes and the quit question are asked first; the stop of the
    // solves that was wrapped before follows once both are agreed.
    std::function<bool()> previous = window.m_fnConfirmQuit;
    window.m_fnConfirmQuit = [previous] {
        if (!ConfirmQuit()) return false;
        return previous ? previous() : true;
    };
}
