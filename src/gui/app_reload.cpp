#include "gui/app_reload.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "gui/app_startup.h"
#include "problem/chess_exception.h"
#include "problem/text_utils.h"

namespace {

const wchar_t* ByLanguage(int languageId, const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return languageId == 0 ? polish : languageId == 2 ? ukrainian : english;
}

std::filesystem::file_time_type LastWriteTime(const std::filesystem::path& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    return error ? std::filesystem::file_time_type{} : time;
}

} // namespace

void PumpMainWindowMessages() {
    QCoreApplication* app = QCoreApplication::instance();
    // Only the GUI thread pumps: another thread would touch the window's
    // objects beside it.
    if (!app || QThread::currentThread() != app->thread()) return;
    if (!WindowHost().HasWindow()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool ReloadProblemFile(TProblemMap& problems, const std::filesystem::path& path, const TReloadHooks& hooks,
                       TWindowHost& host, int languageId, TSkippedProblems* pSkipped) {
    if (hooks.m_setStatus)
        hooks.m_setStatus(ByLanguage(languageId, L"Otwieranie pliku...", L"Opening file...", L"Відкриття файлу..."));
    host.Repaint(false);
    TProblemMap backup = std::move(problems);
    problems.clear();
    if (hooks.m_clearFileLists) hooks.m_clearFileLists();
    std::wstring error;
    try {
        TSkippedProblems skipped;
        LoadProblemFile(path, problems, false, nullptr, pSkipped ? &skipped : nullptr);
        if (problems.empty()) throw std::string("File cannot be empty.");
        if (pSkipped) {
            *pSkipped = std::move(skipped);
            if (!pSkipped->empty())
                host.ShowInformation(Utf8ToWide(SkippedProblemsText(*pSkipped)),
                                     BoxCaption(TBoxKind::Information, languageId));
        }
        if (hooks.m_rewatch) hooks.m_rewatch();
        if (hooks.m_showFirst) hooks.m_showFirst(*problems.begin()->second);
        if (hooks.m_setStatus) hooks.m_setStatus(FileOpenedStatusText(problems.size(), languageId));
        host.Repaint(false);
        return true;
    } catch (const std::string& message) {
        error = AnsiStringToWide(message);
    } catch (const std::wstring& message) {
        error = message;
    } catch (const ChessException& e) {
        error = AnsiToWideViaString(e.Message().c_str());
    } catch (const std::exception& e) {
        // Any other failure (no Windows-1250 converter in iconv, memory
        // running out) is reported too and the old problems come back: out
        // of the window's event handler it would end the program with the
        // edits unsaved.
        error = Utf8ToWide(e.what());
    }
    problems = std::move(backup);
    if (hooks.m_rewatch) hooks.m_rewatch();
    if (hooks.m_markModified) hooks.m_markModified();
    host.ShowWarning(error, ByLanguage(languageId, L"Wystąpił błąd", L"An error occurred", L"Сталась помилка"), true);
    if (hooks.m_setStatus) hooks.m_setStatus(L"");
    host.Repaint(false);
    return false;
}

bool OfferReloadAfterOutsideChange(bool problemModified, TWindowHost& host, int languageId) {
    if (problemModified) {
        host.ShowWarning(
            ByLanguage(languageId,
                       L"Plik został zmodyfikowany przez zewnętrzną aplikację\n\nZalecane jest jego ponowne "
                       L"otwarcie\n\nNiezapisane zmiany zostaną utracone.\nJeśli chcesz je zachować, zalecane jest "
                       L"zapisane do innego pliku (Plik... Zapisz jako)",
                       L"The opened file has been changed by an external application.\n\nIt is strongly recommended "
                       L"to reopen it (close and open it again)\n\nAny unsaved changes will be lost.\nIf you want to "
                       L"save them, it is recommended to save to another file (File... Save As).",
                       L"Відкритий файл було змінено зовнішньою програмою.\n\nНастійно рекомендуємо відкрити його "
                       L"повторно (закрити і знову відкрити)\n\nУсі незбережені зміни буде втрачено.\nЯкщо ви "
                       L"хочете зберегти їх, рекомендується зберегти в інший файл (Файл... Зберегти як)."),
            BoxCaption(TBoxKind::Information, languageId), true);
        return false;
    }
    return host.AskYesNo(
        ByLanguage(languageId,
                   L"Plik został zmodyfikowany przez zewnętrzną aplikację\n\nZalecane jest jego ponowne otwarcie\n\n"
                   L"Czy chcesz go teraz otworzyć ponownie?",
                   L"The opened file has been changed by an external application.\n\nIt is strongly recommended to "
                   L"reopen it (close and open it again)\n\nDo you want to reload the file?",
                   L"Відкритий файл було змінено зовнішньою програмою.\n\nНастійно рекомендуємо відкрити його "
                   L"повторно (закрити і знову відкрити)\n\nПерезавантажити файл?"),
        BoxCaption(TBoxKind::Question, languageId));
}

TOutsideChangeWatch::TOutsideChangeWatch(QObject* parent) : QObject(parent) {
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { OnFileChanged(); });
}

void TOutsideChangeWatch::Watch(const std::filesystem::path& path) {
    if (!m_watcher.files().isEmpty()) m_watcher.removePaths(m_watcher.files());
    m_path = path;
    m_bPending = false;
    if (path.empty()) return;
    m_lastWrite = LastWriteTime(path);
    m_watcher.addPath(QString::fromStdString(path.string()));
}

bool TOutsideChangeWatch::Poll() {
    if (m_path.empty()) return false;
    if (m_canAsk && !m_canAsk()) {
        m_bPending = true; // asked again once the solver start is over
        return false;
    }
    m_bPending = false;
    const auto now = LastWriteTime(m_path);
    // Editors replace the file: the watch ends with the old inode.
    if (m_watcher.files().isEmpty()) m_watcher.addPath(QString::fromStdString(m_path.string()));
    if (now == m_lastWrite) return false;
    m_lastWrite = now;
    if (m_onChanged) m_onChanged();
    return true;
}

void TOutsideChangeWatch::OnFileChanged() {
    // Let the writer finish before the time is read.
    QTimer::singleShot(100, this, [this] {
        Poll();
        if (m_bPending) QTimer::singleShot(500, this, [this] { OnFileChanged(); });
    });
}
