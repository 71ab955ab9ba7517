#include "gui/problem_files.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "gui/app_reload.h"
#include "gui/app_startup.h"
#include "gui/progress_panel.h"
#include "gui/commands.h"
#include "gui/inplace_editors.h"
#include "gui/main_window.h"
#include "gui/problem_collection.h"
#include "gui/problem_file_paths.h"
#include "gui/problem_search.h"
#include "gui/solving_commands.h"
#include "gui/solving_commands_threads.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/global_objects.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_lists.h"
#include "problem/problem_file.h"
#include "problem/text_utils.h"

namespace {

std::wstring Tr(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return SelectTextByLanguage(std::wstring(polish), std::wstring(english), std::wstring(ukrainian));
}

std::wstring Caption(TBoxKind kind) { return BoxCaption(kind, LanguageId.load()); }

std::wstring ErrorOccurredCaption() { return Tr(L"Wystąpił błąd", L"An error occurred", L"Сталась помилка"); }

int Box(TMainWindow& window, const std::wstring& text, const std::wstring& caption, QMessageBox::Icon icon,
        QMessageBox::StandardButtons buttons) {
    return window.ShowMessageBox(QString::fromStdWString(text), QString::fromStdWString(caption), int(icon),
                                 int(buttons));
}

bool AskYesNo(TMainWindow& window, const std::wstring& text) {
    return Box(window, text, Caption(TBoxKind::Question), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void ShowWarningBox(TMainWindow& window, const std::wstring& text, const std::wstring& caption) {
    Box(window, text, caption, QMessageBox::Warning, QMessageBox::Ok);
}

std::wstring SaveAnywayQuestion() {
    return Tr(L"\n\nCzy mimo to chcesz zapisać zmiany?", L"\n\nDo you want to save changes anyway?",
              L"\n\nВи все одно хочете зберегти зміни? ");
}

std::wstring OutsideChangeSaveQuestion() {
    return Tr(L"Otwarty plik został zmodyfikowany przez zewnętrzną aplikację po jego wczytaniu.\n"
              L"Zapisanie zastąpi zmiany tej aplikacji.",
              L"The opened file has been changed by an external application since it was read.\n"
              L"Saving will overwrite the changes of that application.",
              L"Відкритий файл було змінено зовнішньою програмою після того, як його було прочитано.\n"
              L"Збереження перезапише зміни цієї програми.");
}

std::wstring SaveChangesQuestion() {
    return Tr(L"\n\nCzy zapisać zmiany? (wybierz 'Nie', aby je odrzucić)",
              L"\n\nDo you want to save changes? (select 'No' to reject them)",
              L"\n\nЗберегти зміни? (виберіть «Ні», щоб відхилити їх)");
}

// The error text of a caught exception (narrow texts are UTF-8 here).
std::wstring CurrentErrorText() {
    try {
        throw;
    } catch (const std::string& text) {
        return Utf8ToWide(text);
    } catch (const std::wstring& text) {
        return text;
    } catch (const ChessException& e) {
        return Utf8ToWide(e.Message());
    } catch (const std::exception& e) {
        return Utf8ToWide(e.what());
    } catch (...) {
        return L"?";
    }
}

// Threads that may still use problems of the open file.
bool SolverWorkAlive() {
    return CountSolverThreads(-1) != 0 || g_nMoveAnimations.load() != 0 || g_bRegressionTestRunning.load() ||
           g_bRegressionThreadAlive.load();
}

// The solver threads are stopped and waited for, as long as they take (a
// stop during a data load may take a while); the window keeps dispatching
// its events meanwhile.
bool WaitForSolverThreads(TMainWindow&) {
    while (!StopAndWaitForSolverThreads(-1, 1000)) {
    }
    while (SolverWorkAlive()) {
        PumpMainWindowMessages();
        WaitForSolverThreadEvent(10);
    }
    return true;
}

void ClearFileLists() {
    TMainWindowState& state = WindowState();
    {
        std::lock_guard<std::mutex> hold(state.m_foundMovesLock);
        state.m_foundMoves.clear();
    }
    ClearHistory();
}

void ClearProgressContext() {
    std::lock_guard<std::mutex> hold(g_progressContextMutex);
    g_pPanelContext.store(nullptr);
}

// Nothing of the window may point into the problems once they are gone
// (the collection itself lets go of the shown position): a read of a freed
// problem.
void DropOpenProblems() {
    ClearProgressContext();
    ForgetProgressFigures();
    WindowState().m_collection.Clear();
}

std::optional<int> CurrentProblemNumber() {
    TMainWindowState& state = WindowState();
    if (state.m_currentProblem == state.m_collection.m_problems.end()) return std::nullopt;
    return state.m_currentProblem->first;
}

void MakeCurrentAgain(const std::optional<int>& number) {
    TMainWindowState& state = WindowState();
    SetCurrentProblem(number ? state.m_collection.m_problems.find(*number) : state.m_collection.m_problems.end());
}

void ShowFirstProblem() {
    TMainWindowState& state = WindowState();
    TProblemMap& problems = state.m_collection.m_problems;
    if (problems.empty()) {
        SetCurrentProblem(problems.end());
        state.m_pShownPosition.store(nullptr);
        return;
    }
    SetCurrentProblem(problems.begin());
    SnapshotCurrentProblem(false);
    TChessProblem& problem = *problems.begin()->second;
    TChessboard* position = problem.m_pCurrentPosition ? problem.m_pCurrentPosition : problem.m_pStartPosition;
    if (!position) return;
    ShowProblem(position, false, false);
    try {
        if (problem.m_nProblemType == 4)
            position->SetUpFromSquares(true);
        else
            position->PrepareSolvingStart(position->m_shPliesAtRoot, true);
        if (ShowMainVariant.load() && state.m_hooks.m_playMainVariant) state.m_hooks.m_playMainVariant(false);
    } catch (...) {
        // A position that cannot be prepared is still shown as it stands.
    }
}

// The open file has no problem: the kings alone, with no path, to be set up.
void ShowDefaultProblem(TMainWindow& window) {
    TMainWindowState& state = WindowState();
    std::shared_ptr<TChessProblem> problem = MakeDefaultProblem();
    {
        // Locked as every change of the map (solver threads' look-ups race).
        TCriticalSectionLock hold(state.m_collectionLock);
        state.m_collection.m_problems[1] = problem;
    }
    state.m_collection.SetFilePath(std::wstring());
    SetCurrentProblem(state.m_collection.m_problems.begin());
    ShowProblem(problem->m_pStartPosition, false, false);
    LoadProblemEditCopy(false);
    window.m_mouseInput.bSetupFinished = false;
    window.update();
}

// Writes the one-problem file of a new file; an existing file is replaced
// only when the user agrees (otherwise it is opened as it stands).
void CreateNewFile(TMainWindow&, const std::wstring& path) { CreateNewProblemFile(WidePath(path), 1); }

void SetTitleWithPath(TMainWindow& window, const std::wstring& path) {
    window.setWindowTitle(QString::fromStdWString(g_wsMainWindowTitle + L" - " + path));
}

// Reads another file for removing or appending; false after the error box.
bool ReadOtherFile(TMainWindow& window, const std::wstring& path, TProblemMap& problems) {
    try {
        TSkippedProblems skipped;
        LoadProblemFile(WidePath(path), problems, false, nullptr, &skipped);
        if (!skipped.empty())
            Box(window, Utf8ToWide(SkippedProblemsText(skipped, false)), Caption(TBoxKind::Information),
                QMessageBox::Information, QMessageBox::Ok);
        return true;
    } catch (...) {
        ShowWarningBox(window, CurrentErrorText(), ErrorOccurredCaption());
        return false;
    }
}

// The steps that removing and appending share before they read the other
// file: stop the solves, save or discard the edits, choose the file.
std::wstring PrepareOtherFileCommand(TMainWindow& window) {
    // The regression test walks the problems of the open file: it is
    // stopped too before problems are taken out or put in (it would read a
    // removed, freed problem).
    if (!StopSolvingBeforeFileChange(window, true)) return {};
    if (AskSaveChanges(window) != 0) return {};
    std::wstring path = ShowOpenFileDialog(window, L"cp");
    if (path.empty()) return {};
    ClearFileLists();
    return path;
}

std::wstring ShowFileDialog(TMainWindow& window, bool save, std::wstring extension) {
    if (!extension.empty() && extension[0] == L'.') extension.erase(0, 1);
    if (g_fileDialogHook) return g_fileDialogHook(save, extension);
    const QString ext = QString::fromStdWString(extension);
    // "*" means any file; a pattern "*.*" would miss names without a point.
    const QString pattern = ext == "*" ? QString("*") : QString("*.%1").arg(ext);
    QFileDialog dialog(&window, QString(), QString(), QString("%1 Files (%2)").arg(ext.toUpper(), pattern));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (ext != "*") dialog.setDefaultSuffix(ext);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdWString();
}

} // namespace

std::wstring ShowOpenFileDialog(TMainWindow& window, const std::wstring& extension) {
    return ShowFileDialog(window, false, extension);
}

std::wstring ShowSaveFileDialog(TMainWindow& window, const std::wstring& extension) {
    return ShowFileDialog(window, true, extension);
}

bool StopSolvingBeforeFileChange(TMainWindow& window, bool withRegression) {
    const bool regression = withRegression && (g_bRegressionTestRunning.load() || g_bRegressionThreadAlive.load());
    if (CountRunningProblems() != 0 || regression) {
        if (!AskYesNo(window, Tr(L"Trwające wątki poszukiwania mata zostaną zatrzymane.\nCzy chcesz kontynuować?",
                                 L"All pending threads of mate search will be stopped.\nDo you want to continue?",
                                 L"Усі незавершені ланцюжки пошуку мату будуть зупинені.\nПродовжити?")))
            return false;
        if (withRegression) g_bRegressionTestRunning = false;
        StopAllProblems();
    }
    // Threads already asked to stop may still hold problems of the file:
    // every command that takes problems out waits for them, or they would
    // go on with freed problems.
    return WaitForSolverThreads(window);
}

uint8_t AskSaveChanges(TMainWindow& window) {
    if (!IsProblemModified()) return 0;
    // Asked also while the problem chooser is open: a silent save there wrote the
    // file the moment Return confirmed a number, a save nobody was asked for.
    bool save = false;
    if (!g_bRegressionTestRunning.load()) {
        const int answer = Box(window,
                               Tr(L"Dokonałeś zmian w bieżącym problemie.\nCzy chcesz je zachować?",
                                  L"There are changes in the current problem.\nDo you want to save them?",
                                  L"У поточній проблемі є зміни.\nЗберегти їх?"),
                               Caption(TBoxKind::Question), QMessageBox::Question,
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) return 1;
        save = answer == QMessageBox::Yes;
    }
    if (save) {
        bool keptEditing = false, declined = false;
        const bool written = SaveProblemFile(window, &keptEditing, &declined);
        if (written && !declined) return 0;
        // A copy of another problem's position the user would not save goes
        // as after No: kept, it would stay in the file's collection unmarked
        // and be written with the next save.
        if (!written) {
            if (keptEditing) return 1;
            ShowWarningBox(window, Tr(L"Błąd zapisu do pliku", L"Error saving to file", L"Помилка збереження у файл "),
                           Caption(TBoxKind::Error));
            return 1;
        }
    }
    ClearFoundMoves(-1);
    const bool dropped = DiscardProblemChanges();
    if (dropped) {
        // Position setting, the piece in hand and the undo steps were the
        // dropped problem's: kept, they would edit the problem shown now.
        TMainWindow::TMouseInput& in = window.m_mouseInput;
        in.bSetupFinished = true;
        in.nPieceInHand = 0;
        in.nSelectedSquare = in.nHighlightedSquare = in.nDragHoverSquare = -1;
        ClearUndoHistory(WindowState().m_undo);
        ClearUndoHistory(WindowState().m_redo);
        window.UpdateMenuState();
    }
    window.update();
    return dropped ? 255 : 0;
}


void OpenProblemFile(TMainWindow& window, const std::wstring& givenPath, bool newFile) {
    if (!StopSolvingBeforeFileChange(window, true)) return;
    if (AskSaveChanges(window) != 0) return;
    std::wstring path = givenPath;
    if (path.empty()) path = newFile ? ShowSaveFileDialog(window, L"cp") : ShowOpenFileDialog(window, L"cp");
    if (path.empty()) return;
    // Until the file's first problem is shown no outside change is asked about:
    // the window's watch would answer inside the messages pumped below, where
    // the main loop, which alone asks, never runs (a reload there would be a
    // second file command inside this one).
    struct TOpening {
        TOpening() { g_solverStartIndicators.m_bFileOpening = 1; }
        ~TOpening() { g_solverStartIndicators.m_bFileOpening = 0; }
    } opening;
    TMainWindowState& state = WindowState();
    // The file is read aside: a file that cannot be read leaves the open
    // collection, its lists and its title as they are.
    TProblemMap loaded;
    TSkippedProblems skipped;
    std::set<std::wstring> knownTags;
    try {
        if (newFile) CreateNewFile(window, path);
        SetStatusMessage(Tr(L"Otwieranie pliku...", L"Opening file...", L"Відкриття файлу..."));
        window.update();
        PumpMainWindowMessages();
        {
            // The reader adds the file's tag names to the known ones.
            std::lock_guard<std::mutex> hold(g_allTagNamesLock);
            knownTags.swap(g_allTagNames);
        }
        LoadProblemFile(WidePath(path), loaded, false, nullptr, &skipped);
    } catch (...) {
        const std::wstring error = CurrentErrorText();
        {
            std::lock_guard<std::mutex> hold(g_allTagNamesLock);
            g_allTagNames.swap(knownTags);
        }
        ShowWarningBox(window, error, ErrorOccurredCaption());
        SetStatusMessageInLanguage([] { return Tr(L"Błąd otwarcia pliku", L"Error opening file", L"Помилка відкриття файлу"); });
        if (state.m_collection.m_problems.empty()) ShowDefaultProblem(window);
        window.update();
        window.UpdateMenuState();
        return;
    }
    ClearFileLists();
    DropOpenProblems();
    // The found problems were numbers of the old file.
    ResetSearchResults(g_problemSearchResults);
    // Taken over at once: the banner may read the collection meanwhile.
    const std::wstring skippedNotice = Utf8ToWide(SkippedProblemsText(skipped));
    state.m_collection.Replace(std::move(loaded), std::move(skipped));
    try {
        state.m_collection.SetFilePath(path);
        ShowFirstProblem();
        SetTitleWithPath(window, path);
        SetStatusMessage(FormatOpenedFileSummary(state.m_collection.Count(), LanguageId.load()));
    } catch (...) {
        ShowWarningBox(window, CurrentErrorText(), ErrorOccurredCaption());
    }
    if (!skippedNotice.empty())
        Box(window, skippedNotice, Caption(TBoxKind::Information), QMessageBox::Information, QMessageBox::Ok);
    window.update();
    if (state.m_collection.m_problems.empty()) ShowDefaultProblem(window);
    window.UpdateMenuState();
}

void NewProblemFile(TMainWindow& window) { OpenProblemFile(window, std::wstring(), true); }

bool SaveProblemFile(TMainWindow& window, bool* pKeptEditing, bool* pDeclinedDuplicate) {
    TMainWindowState& state = WindowState();
    TProblemCollection& collection = state.m_collection;
    try {
        if (const std::optional<int> current = CurrentProblemNumber()) {
            const std::wstring same = FindSamePositionProblem(collection.m_problems, *current);
            if (!same.empty() &&
                !AskYesNo(window,
                          Tr(L"Identyczna pozycja już istnieje w tym pliku jako następujący problem:\n",
                             L"The same position already exists in this file as the following problem:\n",
                             L"Така сама позиція вже існує в цьому файлі, як і така проблема:\n") +
                              same +
                              SaveAnywayQuestion())) {
                if (pDeclinedDuplicate) *pDeclinedDuplicate = true;
                return true;
            }
        }
        if (collection.m_path.empty()) return SaveProblemFileAs(window, pKeptEditing);
        // An illegal position is saved only when the user wants it so; else
        // the edits stay in the window to be mended.
        if (const TChessProblem* problem = CurrentProblem(); problem && problem->m_pStartPosition) {
            const TChessboard& start = *problem->m_pStartPosition;
            const std::string rule = IllegalPositionRule(start.m_aSquares, (start.m_shPliesLeft & 1) != 0);
            if (!rule.empty() &&
                Box(window,
                    Tr(L"Pozycja tego problemu jest nieprawidłowa:\n", L"The position of this problem is illegal:\n",
                       L"Позиція цієї проблеми неправильна:\n") +
                        Utf8ToWide(rule) +
                        SaveAnywayQuestion(),
                    Caption(TBoxKind::Question), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
                if (pKeptEditing) *pKeptEditing = true;
                return false;
            }
        }
        // Another program changed the file since the window read it (the
        // user kept the window's problems): the save would drop its text
        // without a word. No keeps the file and the edits as they are.
        const uint64_t onDisk = GetFileLastWriteTime(collection.m_path);
        if (onDisk != 0 && onDisk != collection.m_nLastWriteTime &&
            !AskYesNo(window, OutsideChangeSaveQuestion() + SaveAnywayQuestion())) {
            if (pKeptEditing) *pKeptEditing = true;
            return false;
        }
        // The own write is not an outside change.
        collection.CloseWatch();
        WriteProblemFile(WidePath(collection.m_path), collection.m_problems, &collection.m_skipped);
        collection.WatchFile();
        LoadProblemEditCopy(false);
        window.update();
        if (g_mainWindowFlags.m_bDescriptionEditorOpen.load() && state.m_hooks.m_closeDescriptionEditor)
            state.m_hooks.m_closeDescriptionEditor();
        CloseCommentEdit(false);
        window.UpdateMenuState();
        return true;
    } catch (...) {
        // The watch stays closed after a failed write; the time of the last
        // read stays too, so the next save still asks before it goes over a
        // change made meanwhile.
        ShowWarningBox(window, Tr(L"Błąd zapisu do pliku", L"Error writing to file", L"Помилка запису у файл"),
                       Caption(TBoxKind::Error));
        return false;
    }
}

bool SaveProblemFileAs(TMainWindow& window, bool* pKeptEditing) {
    const std::wstring path = ShowSaveFileDialog(window, L"cp");
    if (path.empty()) return false;
    try {
        WindowState().m_collection.SetFilePath(path);
        // An illegal position the user keeps editing is no failed write.
        if (!SaveProblemFile(window, pKeptEditing)) return false;
        SetTitleWithPath(window, path);
        window.update();
        return true;
    } catch (...) {
        ShowWarningBox(window, Tr(L"Błąd zapisu do pliku", L"Error writing to file", L"Помилка запису у файл"),
                       Caption(TBoxKind::Error));
        return false;
    }
}

void RemoveProblemsFoundInFile(TMainWindow& window) {
    const std::wstring path = PrepareOtherFileCommand(window);
    if (path.empty()) return;
    TProblemMap other;
    if (!ReadOtherFile(window, path, other)) return;
    // Read only now: the questions and the dialog above let the window run
    // queued tasks, which may make another problem current; a number read
    // before would let the problem now shown be removed and freed.
    const std::optional<int> remembered = CurrentProblemNumber();
    TMainWindowState& state = WindowState();
    TProblemMap& problems = state.m_collection.m_problems;
    TSamePositionIndex index(problems);
    TProblemMap removed;
    bool currentMatched = false;
    for (const auto& [number, problem] : other) {
        const uint8_t* squares = StartSquaresOf(*problem);
        const std::optional<int> match = index.First(squares);
        if (!match) continue;
        if (remembered && *match == *remembered) {
            currentMatched = true;
            continue;
        }
        // Locked: solver threads look problems up by number (a data race).
        TCriticalSectionLock hold(state.m_collectionLock);
        auto it = problems.find(*match);
        removed[*match] = std::move(it->second);
        problems.erase(it);
        index.Remove(*match, squares);
    }
    std::wstring text = Tr(L"Usuniętych problemów: ", L"Removed problems: ", L"Вилучені проблеми: ") +
                        std::to_wstring(removed.size());
    if (currentMatched)
        text += Tr(L"\nUwaga: bieżący problem nie może zostać usunięty.",
                   L"\nWarning: the current problem cannot be removed.",
                   L"\nПопередження: поточну проблему неможливо усунути.");
    if (removed.empty()) {
        Box(window, text, Caption(TBoxKind::Information), QMessageBox::Information, QMessageBox::Ok);
    } else if (AskYesNo(window, text + SaveChangesQuestion())) {
        SaveProblemFile(window);
        // The window's lists and panel let go of them before they are freed.
        for (const auto& [number, problem] : removed) ForgetProblem(problem.get());
        ClearProgressContext();
        removed.clear();
    } else {
        TCriticalSectionLock hold(state.m_collectionLock);
        for (auto& [number, problem] : removed) problems[number] = std::move(problem);
    }
    MakeCurrentAgain(remembered);
    window.update();
    window.UpdateMenuState();
}

void AppendProblemsFromFile(TMainWindow& window) {
    const std::wstring path = PrepareOtherFileCommand(window);
    if (path.empty()) return;
    TProblemMap other;
    if (!ReadOtherFile(window, path, other)) return;
    // Read only now, as for removing: the current problem may have changed.
    const std::optional<int> remembered = CurrentProblemNumber();
    TMainWindowState& state = WindowState();
    TProblemMap& problems = state.m_collection.m_problems;
    TSamePositionIndex index(problems);
    std::set<int> appended;
    std::map<int, int> differing; // open-file number -> other file's mate length
    for (auto& [otherNumber, problem] : other) {
        const uint8_t* squares = StartSquaresOf(*problem);
        if (const std::optional<int> match = index.First(squares)) {
            const int length = MateLengthOf(*problem);
            if (length != MateLengthOf(*problems.at(*match))) differing[*match] = length;
            continue;
        }
        const int highest = GetHighestProblemNumber();
        // No number left: one more would overflow into a negative number.
        if (highest == std::numeric_limits<int>::max()) break;
        const int number = highest + 1;
        problem->m_nNumber = uint32_t(number);
        {
            TCriticalSectionLock hold(state.m_collectionLock);
            problems[number] = std::move(problem);
        }
        index.Add(number, squares);
        appended.insert(number);
    }
    std::wstring text = Tr(L"Dołączonych problemów: ", L"Appended problems: ", L"Додані проблеми: ") +
                        std::to_wstring(appended.size());
    if (!differing.empty()) {
        text += Tr(L"\nPonadto niektóre problemy różnią się w #n:\n",
                   L"\nMoreover some problems differ only by stipulation (#n): \n",
                   L"\nПричому деякі проблеми відрізняються лише на #n:\n");
        bool first = true;
        for (const auto& [number, length] : differing) {
            if (!first) text += L", ";
            first = false;
            text += std::to_wstring(number) + L" #" + std::to_wstring(MateLengthOf(*problems.at(number))) + L" vs. #" +
                    std::to_wstring(length);
        }
    }
    if (appended.empty()) {
        Box(window, text, Caption(TBoxKind::Information), QMessageBox::Information, QMessageBox::Ok);
    } else if (AskYesNo(window, text + SaveChangesQuestion())) {
        SaveProblemFile(window);
    } else {
        TCriticalSectionLock hold(state.m_collectionLock);
        for (int number : appended) problems.erase(number);
    }
    MakeCurrentAgain(remembered);
    window.update();
    window.UpdateMenuState();
}

bool ReadTagNamesFromFile(const std::wstring& path) {
    // Only a regular file: a FIFO or a device would hang the window.
    std::FILE* opened = nullptr;
    uintmax_t size = 0;
    if (OpenRegularFileForReading(WidePath(path), UINTMAX_MAX, opened, size) != TRegularFileOpen::Opened) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, &std::fclose);
    // Lines longer than the buffer arrive in pieces, each taken as a line.
    std::vector<char> buffer(65535);
    bool firstLine = true, utf8 = false, inBlock = false;
    while (std::fgets(buffer.data(), int(buffer.size()), file.get())) {
        std::string line(buffer.data());
        if (!line.empty() && line.back() == '\n') line.pop_back();
        // The file is read as text: a line ending CR LF ends at its LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (firstLine) {
            firstLine = false;
            const size_t start = line.find_first_not_of(" \t");
            utf8 = start != std::string::npos && line.compare(start, 5, "UTF-8") == 0;
        }
        if (inBlock) {
            if (line.compare(0, 3, "//#") == 0) {
                const std::string name = line.substr(3);
                AddToAllTagNames(utf8 ? Utf8ToWide(name) : AnsiStringToWide(name));
                continue;
            }
            inBlock = false;
            continue;
        }
        if (line == "//#TAGS") inBlock = true;
    }
    return true;
}

void ImportTagsFromFile(TMainWindow& window) {
    const std::wstring path = ShowOpenFileDialog(window, L"cp");
    if (path.empty()) return;
    if (!ReadTagNamesFromFile(path))
        Box(window, Tr(L"Błąd odczytu pliku.", L"Error reading file.", L"Помилка читання файлу."),
            Caption(TBoxKind::Information), QMessageBox::Information, QMessageBox::Ok);
}

void InitProblemFileCommands(TMainWindow& window) {
    // The open collection's watch is the window's watch of outside changes.
    QPointer<TMainWindow> target(&window);
    TProblemCollection::s_fnArmWatch = [target](const std::wstring& path) {
        if (target) target->WatchOpenFile(path);
    };
    TMainWindow* w = &window;
    auto open = [w](std::wstring (*path)()) { return [w, path] { OpenProblemFile(*w, path(), false); }; };
    window.BindCommand(120, open(&GetDefaultProblemFilePath));
    window.BindCommand(121, open(&GetSampleProblemFilePath));
    for (int id : {122, 637}) window.BindCommand(id, [w] { OpenProblemFile(*w, std::wstring(), false); });
    for (int id : {123, 148, 638}) window.BindCommand(id, [w] { SaveProblemFile(*w); });
    window.BindCommand(124, [w] { SaveProblemFileAs(*w); });
    window.BindCommand(125, [w] { NewProblemFile(*w); });
    window.BindCommand(126, [w] { AppendProblemsFromFile(*w); });
    window.BindCommand(128, [w] { RemoveProblemsFoundInFile(*w); });
    window.BindCommand(163, [w] { ImportTagsFromFile(*w); });
}
