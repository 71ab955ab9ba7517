/*
 * Moves a problem's temporary register between memory and a dump file, and clears it on request.
 * The window's commands look up the current problem, check whether its analysis is running, settle
 * the path and only then touch the register. Reading goes through one function that loads the
 * dump, closes the file and reports the outcome with the statistics gathered on the way. Saving
 * hands the work to the dump writer together with a callback that turns its messages into boxes. A
 * default path derived from the start position lets saving and reading find the same file without
 * a dialog.
 */
#include "gui/register_files.h"
#include "gui/small_dialogs.h"

#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "board/chessboard.h"
#include "gui/app_reload.h"
#include "gui/main_window.h"
#include "gui/problem_files.h"
#include "gui/solving_progress.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/chessboard_id.h"
#include "problem/text_utils.h"
#include "register/register_dump.h"
#include "register/temporary_register.h"

namespace {

std::wstring InformationCaption() { return BoxCaption(TBoxKind::Information, LanguageId.load()); }

// Closes the dump exactly once, whichever way the read ends.
class TFileCloser {
public:
    // Takes over the handle: from here on nobody else may fclose it. A null handle is accepted,
    // since Close checks for it.
    explicit TFileCloser(std::FILE* file) : m_pFile(file) {}
    ~TFileCloser() { Close(); }
    // A copy would hold the same handle, and both destructors would close it.
    TFileCloser(const TFileCloser&) = delete;
    TFileCloser& operator=(const TFileCloser&) = delete;
    // Setting the pointer to null makes a repeated call do nothing. The reader relies on this: it
    // closes by hand before showing a box, and the destructor calls Close again on return.
    void Close() {
        if (m_pFile) std::fclose(m_pFile);
        m_pFile = nullptr;
    }

private:
    std::FILE* m_pFile;
};

std::wstring ReadErrorText(const std::wstring& path) {
    return SelectTextByLanguage(L"Błąd odczytu pliku ", L"Error reading file ", L"Помилка читання файлу ") + path;
}

} // namespace

// Plies become move numbers by integer division: a range of 4 to 9 plies gives 4/2+1 = 3 and 9/2+1
// = 5, shown as "#3-#5". Plies 4 and 5 thus both count as #3. The range line is left out when the
// minimum exceeds the maximum; the counts are listed even when they are zero.
std::wstring TRegisterLoadStatistics::ToText() const {
    const auto n = [](uint64_t value) { return std::to_wstring(value); };
    // No record, no range: the start values would read as "#32768-#1".
    const std::wstring range = m_nMinPlies <= m_nMaxPlies ? L"\n#n range: #" + n(m_nMinPlies / 2 + 1) + L"-#" +
                                                                n(m_nMaxPlies / 2 + 1)
                                                          : std::wstring();
    return L"Total number of positions: " + n(m_nTotal) + range + L"\nTotal number of 'mate' positions: " + n(m_nMate) +
           L"\nTotal number of 'no mate' positions: " + n(m_nNoMate) +
           L"\nTotal number of 'mate doubtful' positions: " + n(m_nMateDoubtful) +
           L"\nTotal number of 'mate not doubtful' positions: " + n(m_nMateNotDoubtful);
}

// Runs on the calling thread until the dump is loaded. It does not check whether the problem is
// being analysed, so the caller must do that first, as ReadRegisterCommand does. There are three
// outcomes: no file or an exception gives an error box and an early return, a false result from
// Load gives a warning with the statistics, and success gives an information box unless the call
// is quiet.
void ReadTemporaryRegisterFile(TChessProblem& problem, const std::wstring& path, bool bQuiet, bool bOwnFile) {
    TWindowHost& host = WindowHost();
    // Null from either way of opening leads to the same message below, which appears in a quiet
    // call too.
    std::FILE* file = bOwnFile ? OpenOwnFile(WidePath(path), TOwnAccess::Read) : std::fopen(WidePath(path).c_str(), "rb");
    if (!file) {
        host.ShowInformation(
            SelectTextByLanguage(L"Błąd otwarcia pliku ", L"Error reading file ", L"Помилка відкриття файлу ") + path,
            InformationCaption());
        return;
    }
    TFileCloser closer(file);

    TRegisterLoadStatistics statistics;
    // The start position's ply count takes precedence; the problem's own serves only when there is
    // no start position.
    const uint16_t plies = problem.m_pStartPosition ? problem.m_pStartPosition->m_shPliesAtRoot : problem.m_shPlies;
    // The table size comes from the problem's plies and the configured limit, before anything of
    // the file is read.
    const uint32_t buckets = TemporaryRegisterBucketCount(plies, TempRegisterLimitMiB.load());
    const int64_t size = GetFileSize64(path);
    bool ok = false;
    try {
        // A negative size, meaning that it could not be determined, is passed as 0, because the
        // cast to unsigned would turn it into a huge number.
        ok = problem.m_tempRegister.Load(file, buckets, size < 0 ? 0 : uint64_t(size), &statistics,
                                         LogToFileTmpRegLoad.load() != 0);
    } catch (const std::string& text) {
        // Closed before the box, which may stay up for as long as the user likes; otherwise the
        // file would remain open all that time. The other handlers do the same.
        closer.Close();
        host.ShowInformation(ReadErrorText(path) + L"\n\n" + Utf8ToWide(text), InformationCaption());
        return;
    } catch (const std::wstring&) {
        closer.Close();
        host.ShowInformation(ReadErrorText(path), InformationCaption());
        return;
    } catch (const std::exception& e) {
        // Memory for the tables: reported like a read error (uncaught, it
        // would end the program, on the start-up thread too).
        closer.Close();
        host.ShowInformation(ReadErrorText(path) + L"\n\n" + Utf8ToWide(e.what()), InformationCaption());
        return;
    }
    closer.Close();

    std::wstring text = ok ? SelectTextByLanguage(L"Plik wczytany: ", L"File has been read: ", L"Файл прочитано: ")
                           : SelectTextByLanguage(L"Plik wczytany z błędami: ", L"File has been read with errors: ",
                                                  L"Файл прочитано з помилками: ");
    text += path;
    if (!bQuiet) {
        // The empty text takes the place of the loading message set by ReadRegisterCommand, and
        // pumping the messages lets the repaint happen before the result box. A quiet call leaves
        // the status text alone.
        SetStatusMessage(L"");
        host.Repaint(false);
        PumpMainWindowMessages();
    }
    if (!ok) {
        text += SelectTextByLanguage(L"\n\nUWAGA: wykryte zostały błędne pozycje - nieprawidłowe dane?",
                                     L"\n\nNOTE: invalid positions were detected - invalid data?",
                                     L"\n\nПРИМІТКА. Виявлено неправильні елементи – неправильні дані?");
        // Overrides the caller's wish for silence, so the return further down is taken only after
        // a load without invalid positions.
        bQuiet = false;
    }
    text += L"\n\n" + statistics.ToText();
    // The loaded positions would be lost at the next start of solving with this option on, hence
    // the reminder next to the result.
    if (ClearRegisterOnStartSolving.load())
        text += SelectTextByLanguage(
            L"\n\nUwaga: włączona jest opcja czyszczenia rejestru na starcie rozwiązywania głównego problemu "
            L"(znajdowania pierwszego ruchu)",
            L"\n\nNote: Option to clear temporary data on start of analysis (first move) is on",
            L"\n\nПримітка. Опція очищення реєстру під час запуску ввімкнена для усунення основної проблеми (знайти "
            L"перший крок)");
    if (bQuiet) return;
    if (ok)
        host.ShowInformation(text, InformationCaption());
    else
        host.ShowWarning(text, InformationCaption());
}

// Only the squares of the start position enter the name, so problems that begin from the same
// squares share one file. Without a start position the name comes from a default-constructed id.
// The path is merely computed here; SaveRegisterCommand creates the folder.
std::filesystem::path GetDefaultRegisterFileName(const TChessProblem& problem) {
    const TChessboard* start = problem.m_pStartPosition;
    TChessboardId id;
    if (start) id = TChessboardId(start->m_aSquares);
    const std::string text = ToAlphanum6(id);
    return GetStartupDirectory() / "SavedTmpRegisterData" / (text + "." + CaseMaskToAlphanum5(text) + ".tmpReg");
}

namespace {

void ClearRegisterCommand(TMainWindow& window) {
    TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    // A running analysis does not forbid clearing, unlike reading; it only requires a
    // confirmation, and any answer but OK leaves the register as it is.
    if (IsProblemRunning(int(problem->m_nNumber), false)) {
        const int answer = window.ShowMessageBox(
            QString::fromStdWString(SelectTextByLanguage(
                L"Analiza w toku. Czy na pewno chcesz usunąć dane tymczasowe z pamięci?",
                L"Analysis pending. Are you sure you want to delete temporary data from memory?",
                L"Триває аналіз. Ви впевнені, що хочете видалити тимчасові дані з пам'яті?")),
            QString::fromStdWString(BoxCaption(TBoxKind::Question, LanguageId.load())), QMessageBox::Question,
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) return;
    }
    problem->m_tempRegister.Clear(0, false);
    // The recorded search costs belong to the register's answers.
    problem->ClearSearchedPositions();
}

void ReadRegisterCommand(TMainWindow& window, bool bChooseFile) {
    TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    // There is no exception for a paused analysis here, as there is for saving: loading replaces
    // data the search would go on using, while saving only reads it.
    if (IsProblemRunning(int(problem->m_nNumber), false)) {
        window.ShowMessageBox(QString::fromStdWString(SelectTextByLanguage(L"Analiza w toku.", L"Analysis is pending.", L"Триває аналіз.")), QString::fromStdWString(InformationCaption()),
                              QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    std::wstring path;
    if (bChooseFile) {
        path = ShowOpenFileDialog(window, L"tmpReg");
        // An empty path means that no file was chosen; the command ends before the status text
        // changes.
        if (path.empty()) return;
    } else {
        path = GetDefaultRegisterFileName(*problem).wstring();
    }
    SetStatusMessageInLanguage(
        [] { return SelectTextByLanguage(L"Wczytywanie pliku...", L"Loading file...", L"Завантаження файлу..."); });
    // The load below blocks this thread, so the window must be redrawn and its messages handled
    // now for the loading text to become visible.
    window.RedrawMainWindow(false);
    PumpMainWindowMessages();
    // The box may let the user switch problems; the problem read into stays
    // the one chosen here, which the collection keeps while no file command
    // runs.
    ReadTemporaryRegisterFile(*problem, path, false, !bChooseFile);
}

void SaveRegisterCommand(TMainWindow& window, bool bChooseFile) {
    TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    const QString information = QString::fromStdWString(InformationCaption());
    // Saving is refused while the search is active, but a problem in the RS_PAUSE state may be
    // saved without stopping it.
    if (IsProblemRunning(int(problem->m_nNumber), false) && problem->m_nRunState.load() != RS_PAUSE) {
        window.ShowMessageBox(QString::fromStdWString(SelectTextByLanguage(
                                  L"Analiza w toku. Zatrzymaj ją lub wstrzymaj przed zapisem danych tymczasowych",
                                  L"Analysis pending. Stop it or pause it before trying to save temporary data",
                                  L"Триває аналіз. Зупиніть або призупиніть його перед збереженням тимчасових даних")),
                              information, QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    // Comes before the path is settled, so any result other than 1 ends the command with no folder
    // created and no file touched.
    if (ShowSaveRegisterDialog(window) != 1) return;
    std::filesystem::path path;
    if (bChooseFile) {
        const std::wstring chosen = ShowSaveFileDialog(window, L"tmpReg");
        if (chosen.empty()) return;
        path = WidePath(chosen);
    } else {
        path = GetDefaultRegisterFileName(*problem);
        // The folder is made as the tablebase cache writer makes its own: on a
        // fresh installation the default save could otherwise never be written.
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    std::error_code ec;
    // With the error code the check does not throw; if it fails, the file counts as absent and no
    // question is asked.
    if (std::filesystem::exists(path, ec)) {
        const int answer = window.ShowMessageBox(
            QString::fromStdWString(SelectTextByLanguage(L"Plik już istnieje. Czy chcesz go nadpisać?",
                                                         L"The file already exists. Do you want to overwrite it?",
                                                         L"Файл уже існує. Ви хочете перезаписати його?")),
            QString::fromStdWString(BoxCaption(TBoxKind::Question, LanguageId.load())), QMessageBox::Question,
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) return;
    }
    TMainWindow* target = &window;
    const TDumpMessageSink sink = [target](const std::string& text, const std::string& caption) {
        // The dump's captions come in the interface language.
        const QString shown = QString::fromStdString(caption);
        // The sink receives only texts, so the icon is chosen by comparing the caption with the
        // warning caption of the current language. Every other caption gets the information icon.
        const bool warning = shown == QString::fromStdWString(BoxCaption(TBoxKind::Warning, LanguageId.load()));
        target->ShowMessageBox(QString::fromStdString(text), shown,
                               warning ? QMessageBox::Warning : QMessageBox::Information,
                               QMessageBox::Ok);
    };
    // The compression and size settings are read only now, after the save dialog has returned. The
    // last argument is true for the default name, matching the bOwnFile that ReadRegisterCommand
    // passes for it.
    SaveRegisterDump(sink, *problem, path, g_bRegisterFileCompress != 0, false,
                     uint32_t(g_nRegisterFileMaxMB), !bChooseFile);
}

} // namespace

// The flag tells the two variants of saving and reading apart: false takes the default file, true
// asks for one. The handlers keep a pointer to the window, so it must outlive them.
void InitRegisterFileCommands(TMainWindow& window) {
    TMainWindow* target = &window;
    window.BindCommand(178, [target] { SaveRegisterCommand(*target, false); });
    window.BindCommand(193, [target] { SaveRegisterCommand(*target, true); });
    window.BindCommand(177, [target] { ClearRegisterCommand(*target); });
    window.BindCommand(179, [target] { ReadRegisterCommand(*target, false); });
    window.BindCommand(194, [target] { ReadRegisterCommand(*target, true); });
}
