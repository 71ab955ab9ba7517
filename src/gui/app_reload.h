// The message pump for long operations on the GUI thread, and the reload of
// the open problem file after another program changed it.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/window_host.h"
#include "problem/problem_file.h"

// Handles every event queued for the GUI thread; returns at once when no
// main window exists yet or when called off the GUI thread.
void PumpMainWindowMessages();

// What a reload touches besides the collection; hooks run on the GUI thread
// and unset ones are skipped.
struct TReloadHooks {
    std::function<void(const std::wstring&)> m_setStatus;   // the status text
    std::function<void()> m_clearFileLists;                 // history, found moves, search results
    std::function<void(TChessProblem&)> m_showFirst;        // current, history, edit copy, shown position
    std::function<void()> m_markModified;                   // edit copy's description gets a blank
    std::function<void()> m_rewatch;                        // start watching the file again
};

// Reads the open file again into `problems` (and its left-out problems into
// `pSkipped`, which are then shown). On failure the old problems are put
// back, the current problem counts as modified and the error is shown. True
// on success.
bool ReloadProblemFile(TProblemMap& problems, const std::filesystem::path& path, const TReloadHooks& hooks,
                       TWindowHost& host, int languageId, TSkippedProblems* pSkipped = nullptr);

// The question (or, with unsaved edits, only the warning) after an outside
// change; true when the user wants the reload.
bool OfferReloadAfterOutsideChange(bool problemModified, TWindowHost& host, int languageId);

// Watches the open file; a change of its last-write time is reported once
// per change, only while `m_canAsk` allows it (no solver start pending).
class TOutsideChangeWatch : public QObject {
    Q_OBJECT

public:
    explicit TOutsideChangeWatch(QObject* parent = nullptr);
    // An empty path stops watching.
    void Watch(const std::filesystem::path& path);
    const std::filesystem::path& Path() const { return m_path; }
    // Checks the file now (the event loop's poll); true when it changed.
    bool Poll();

    std::function<bool()> m_canAsk;
    std::function<void()> m_onChanged;

private:
    void OnFileChanged();
    QFileSystemWatcher m_watcher;
    std::filesystem::path m_path;
    std::filesystem::file_time_type m_lastWrite{};
    bool m_bPending = false;
};
