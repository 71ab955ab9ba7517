// The program's start-up: the problem file opened at start (command line,
// autosave of an interrupted analysis, or the default file), the texts of
// the start-up status, and the start-up thread that does the slow part while
// the GUI thread already runs its event loop. No Qt here: the thread reaches
// the window only through the window host and the hooks below, which run on
// the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/window_host.h"
#include "problem/problem_file.h"

// ---- Texts ----
std::wstring AppendOpeningTip(std::wstring text, size_t problemCount, int languageId);
std::wstring FileOpenedStatusText(size_t problemCount, int languageId);
// The opening command's name for it.
inline std::wstring FormatOpenedFileSummary(size_t problemCount, int languageId) {
    return FileOpenedStatusText(problemCount, languageId);
}
// The status after the file is opened; with the second-instance warning
// in front when `warnSecondInstance`.
std::wstring StartupStatusText(size_t problemCount, bool warnSecondInstance, int languageId);
// The note shown when another instance runs.
std::wstring SecondInstanceNoteText(int languageId);
// The two boxes about an analysis that ended without closing (English only).
std::wstring InterruptedAnalysisInfoText(const std::wstring& registerPath);
std::wstring InterruptedAnalysisQuestionText(const std::wstring& registerPath);

// ---- Start-up values ----
// Default threads per split node from the machine's cores; `forceTwoLevels`
// is set when MultithreadingLevels must become 2.
uint64_t DefaultThreadsPerSplit(uint64_t physicalCores, uint64_t logicalProcessors, bool& forceTwoLevels);
// Cap of each block pool of the temporary register.
size_t RegisterPoolCap(bool firstInstance, uint64_t physicalMemoryBytes);

// Problem 1 of an empty collection: white king e1, black king e8.
std::shared_ptr<TChessProblem> MakeDefaultProblem();

// Problems read so far by the start-up's file reading; -1 when it is not
// reading (the window's collection then holds what was read).
int64_t StartupProblemsLoaded();

// ---- Opening the start-up file ----
struct TStartupOptions {
    std::filesystem::path m_commandLine; // empty: no file named
    std::filesystem::path m_startupDirectory;
    bool m_bResume = false;              // resume the interrupted analysis
    bool m_bSecondInstance = false;
    int m_nLanguageId = 1;
    uint8_t m_nWarnAboutSecondInstance = 2;
};

struct TStartupFile {
    TProblemMap m_problems;             // the open collection
    TSkippedProblems m_skipped;         // the file's problems left out on reading
    std::filesystem::path m_path;       // empty for the default problem
    bool m_bDefaultProblem = false;     // the collection was empty: kings only
    bool m_bResumed = false;            // a problem continues an interrupted analysis
    int m_nResumedNumber = 0;           // its number (shown first)
    bool m_bResumedUnsaved = false;     // it came from the autosave only, not from the open file
    std::wstring m_statusText;          // empty with the default problem
    std::wstring m_title;               // empty: keep the window's title
};

// Opens the file of the start-up and builds what the window shows. A
// failure is shown as a warning box "An error occurred" through the host and
// leaves the default problem. An options.ini that ReadOptions could not read
// is said so first, once (TakeOptionsFileNotice).
TStartupFile OpenStartupFile(const TStartupOptions& options, TWindowHost& host,
                             const std::wstring& windowTitle);

// Removes what saves killed in an earlier run left in the program's data
// folders (the start-up folder, the autosave, solved-positions, tablebase
// cache and precalculated-data folders): temporaries no later save of the
// same file would ever sweep, so a killed dump's gigabytes would fill the
// disk for good. A temporary that a running save, here or in another
// instance, is writing stays.
void SweepLeftSaveTemporaries();

// ---- The start-up thread ----
// What the window does for the thread; each hook runs on the GUI thread
// (through TWindowHost::Invoke); unset hooks are skipped.
struct TStartupHooks {
    std::function<void()> m_startBanner;          // the initialisation banner
    std::function<void()> m_stopBanner;
    // Takes over the collection and shows problem 1 (with its solve
    // preparation); a default problem also turns position setting on.
    std::function<void(TStartupFile&)> m_showFile;
    std::function<void(TChessProblem&)> m_resume;  // reads the autosaved register, asks to resume
    std::function<void()> m_buildMenus;            // menus, accelerators, affinity submenu
    std::function<void()> m_allowMenuState;        // menu state may be refreshed from now on
    std::function<bool()> m_firstPaintDone;        // polled
    std::function<void()> m_relayoutSmallWindow;   // after the first paint: a window that came out too small
    std::function<bool()> m_boardPainted;          // polled
    std::function<void()> m_finish;                // tooltips, main variant, extended panel, position setting
};

class TStartupThread {
public:
    TStartupThread() = default;
    ~TStartupThread(); // joins
    TStartupThread(const TStartupThread&) = delete;
    TStartupThread& operator=(const TStartupThread&) = delete;

    void Start(TStartupOptions options, TStartupHooks hooks, TWindowHost& host, std::wstring windowTitle);
    // Ends the waits of the thread early (the window is closing).
    void RequestStop() { m_bStop = true; }
    bool Finished() const { return m_bFinished.load(); }
    void Join();

private:
    void StartupThreadProc(TStartupOptions options, TStartupHooks hooks, TWindowHost& host,
                           std::wstring windowTitle);
    bool WaitUntil(const std::function<bool()>& condition, TWindowHost& host);

    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bFinished{false};
};
