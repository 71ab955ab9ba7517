// What worker threads, the start-up thread and the engine ask of the main
// window. The window implements it on the GUI thread (src/gui/app_host.*);
// tests and tools without a window use THeadlessWindowHost. No widget is
// ever touched through this interface from another thread: every call is
// forwarded to the GUI thread, and waits there only where an answer is
// needed.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/gui_log.h"
#include "problem/solve_problem.h"
#include "problem/text_utils.h"

// The three caption kinds of the message boxes.
enum class TBoxKind { Information, Question, Warning, Error };

// The answers of a three-way question.
enum class TAnswer { Yes, No, Cancel };

class TWindowHost : public TSolveWindow {
public:
    // Inherited from TSolveWindow (all callable from any thread):
    //   AskYesNo(text, caption)           - blocks until answered; true = Yes
    //   ShowInformation(text, caption)    - blocks until the box is closed
    //   PrepareProblemForDisplay(problem) - runs on the GUI thread, blocking

    // A warning box (the exclamation icon); blocks until closed. `owned`
    // false makes a box without owner window (start-up boxes).
    virtual void ShowWarning(const std::wstring& text, const std::wstring& caption, bool owned = true) = 0;
    // An error box (the error icon); blocks until closed. A host without its
    // own error box shows a warning.
    virtual void ShowError(const std::wstring& text, const std::wstring& caption) { ShowWarning(text, caption); }
    // An information box without owner window; a host without windows shows
    // it as any other information box.
    virtual void ShowUnownedInformation(const std::wstring& text, const std::wstring& caption) {
        ShowInformation(text, caption);
    }
    // A box with an OK button and no icon; blocks until closed. `owned`
    // false makes a box without owner window.
    virtual void ShowPlainMessage(const std::wstring& text, const std::wstring& caption, bool owned = true) {
        (void)owned;
        ShowInformation(text, caption);
    }
    // A Yes/No/Cancel question (question icon); blocks until answered.
    virtual TAnswer AskYesNoCancel(const std::wstring& text, const std::wstring& caption) = 0;
    // Repaints the main window (queued; returns at once).
    virtual void Repaint(bool erase = false) = 0;
    // Refreshes the checked and enabled state of menus and toolbar (queued).
    virtual void RefreshMenuState() = 0;
    // Sets the main window's title (queued).
    virtual void SetWindowTitle(const std::wstring& title) = 0;
    // Runs `task` on the GUI thread and returns at once.
    virtual void Post(std::function<void()> task) = 0;
    // Runs `task` on the GUI thread and waits for it (runs directly when
    // called on the GUI thread); what the task throws is thrown again on
    // the calling thread.
    virtual void Invoke(std::function<void()> task) = 0;
    // True on the GUI thread (for a headless host: always true).
    virtual bool IsGuiThread() const = 0;
    // True once the main window exists.
    virtual bool HasWindow() const = 0;
    // True while both Ctrl and Shift are held down (any thread).
    virtual bool AreControlAndShiftDown() { return false; }
    // Puts the text on the system clipboard (blocks until done).
    virtual void CopyTextToClipboard(const std::string& text) { (void)text; }
};

// A host without a window: boxes go to the standard error stream (or are
// only recorded), questions get a fixed answer, tasks run at once on the
// caller's thread. Tests read `Events()` to see what was asked.
class THeadlessWindowHost : public TWindowHost {
public:
    explicit THeadlessWindowHost(bool answer = false, bool echo = false) : m_bAnswer(answer), m_bEcho(echo) {}

    bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
        Record(L"question", text, caption);
        return m_bAnswer.load();
    }
    void ShowInformation(const std::wstring& text, const std::wstring& caption) override {
        Record(L"information", text, caption);
    }
    // Without a set three-way answer, Yes follows the Yes/No answer and No
    // becomes Cancel, so that nothing is changed unasked.
    TAnswer AskYesNoCancel(const std::wstring& text, const std::wstring& caption) override {
        Record(L"question", text, caption);
        const int set = m_nThreeWayAnswer.load();
        if (set >= 0) return TAnswer(set);
        return m_bAnswer.load() ? TAnswer::Yes : TAnswer::Cancel;
    }
    void PrepareProblemForDisplay(TChessProblem&) override {}
    void ShowWarning(const std::wstring& text, const std::wstring& caption, bool) override {
        Record(L"warning", text, caption);
    }
    void ShowError(const std::wstring& text, const std::wstring& caption) override { Record(L"error", text, caption); }
    void ShowPlainMessage(const std::wstring& text, const std::wstring& caption, bool) override {
        Record(L"message", text, caption);
    }
    void Repaint(bool erase) override {
        ++m_nRepaints;
        if (erase) ++m_nErasingRepaints;
    }
    void RefreshMenuState() override { ++m_nMenuRefreshes; }
    void SetWindowTitle(const std::wstring& title) override {
        std::lock_guard lock(m_mutex);
        m_title = title;
    }
    void Post(std::function<void()> task) override {
        if (task) task();
    }
    void Invoke(std::function<void()> task) override {
        if (task) task();
    }
    bool IsGuiThread() const override { return true; }
    bool HasWindow() const override { return false; }
    bool AreControlAndShiftDown() override { return m_bControlAndShiftDown.load(); }
    void CopyTextToClipboard(const std::string& text) override {
        Record(L"clipboard", std::wstring(text.begin(), text.end()), L"");
    }

    struct TEvent {
        std::wstring m_kind; // "question", "information", "warning", "message", "clipboard"
        std::wstring m_text;
        std::wstring m_caption;
    };
    std::vector<TEvent> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::wstring Title() const {
        std::lock_guard lock(m_mutex);
        return m_title;
    }
    void SetAnswer(bool answer) { m_bAnswer = answer; }
    void SetThreeWayAnswer(TAnswer answer) { m_nThreeWayAnswer = int(answer); }
    void SetControlAndShiftDown(bool down) { m_bControlAndShiftDown = down; }

    std::atomic<int> m_nRepaints{0};
    std::atomic<int> m_nErasingRepaints{0};
    std::atomic<int> m_nMenuRefreshes{0};

private:
    void Record(const wchar_t* kind, const std::wstring& text, const std::wstring& caption) {
        std::lock_guard lock(m_mutex);
        m_events.push_back({kind, text, caption});
        if (m_bEcho) std::fprintf(stderr, "[%ls] %ls\n%ls\n", kind, caption.c_str(), text.c_str());
    }

    std::atomic<bool> m_bAnswer;
    std::atomic<int> m_nThreeWayAnswer{-1};
    std::atomic<bool> m_bControlAndShiftDown{false};
    bool m_bEcho;
    mutable std::mutex m_mutex;
    std::vector<TEvent> m_events;
    std::wstring m_title;
};

// The process-wide host. Null until the program entry (or a test) installs
// one; WindowHost() then falls back to a silent headless host answering No.
inline std::atomic<TWindowHost*> g_pWindowHost{nullptr};

inline TWindowHost& WindowHost() {
    static THeadlessWindowHost fallback;
    TWindowHost* host = g_pWindowHost.load(std::memory_order_acquire);
    return host ? *host : fallback;
}

// Captions of the message boxes by language (0 Polish, 2 Ukrainian, else
// English).
inline std::wstring BoxCaption(TBoxKind kind, int languageId) {
    switch (kind) {
    case TBoxKind::Information:
        return languageId == 0 ? L"Informacja" : languageId == 2 ? L"Інформація" : L"Information";
    case TBoxKind::Question:
        return languageId == 0 ? L"Pytanie" : languageId == 2 ? L"Питання" : L"Question";
    case TBoxKind::Warning:
        return languageId == 0 ? L"Ostrze\u017Cenie" : languageId == 2 ? L"\u0423\u0432\u0430\u0433\u0430" : L"Warning";
    case TBoxKind::Error:
        return languageId == 0 ? L"Błąd" : languageId == 2 ? L"Помилка" : L"Error";
    }
    return L"";
}

// A box told by code that may run inside painting, or while a load holds a
// lock that painting waits for: it is queued to the GUI thread's event loop
// and never opened in the caller's frame. Shown once per key (a type and a
// cause) in a run of the program; false when the key was told already.
// While a regression test runs nobody is there to close a box: the notice
// goes to "chessGUI.log" (once per key) and its box stays due for later.
inline std::mutex g_postedNoticesLock;
inline std::set<std::string> g_postedNotices;
inline std::set<std::string> g_loggedNotices;

inline bool PostNoticeOnce(const std::string& key, TBoxKind icon, std::wstring text, std::wstring caption) {
    if (g_bRegressionRunning.load()) {
        {
            std::lock_guard hold(g_postedNoticesLock);
            if (!g_loggedNotices.insert(key).second) return false;
        }
        std::wstring line = caption + L": " + text;
        for (wchar_t& c : line)
            if (c == L'\n') c = L' ';
        WriteGuiLog("%s", WideToUtf8(line).c_str());
        return true;
    }
    {
        std::lock_guard hold(g_postedNoticesLock);
        if (!g_postedNotices.insert(key).second) return false;
    }
    WindowHost().Post([icon, text = std::move(text), caption = std::move(caption)] {
        if (icon == TBoxKind::Warning || icon == TBoxKind::Error)
            WindowHost().ShowWarning(text, caption);
        else
            WindowHost().ShowInformation(text, caption);
    });
    return true;
}

// Lets the key be told again (its cause was mended, e.g. data verified anew).
inline void ForgetPostedNotice(const std::string& key) {
    std::lock_guard hold(g_postedNoticesLock);
    g_postedNotices.erase(key);
    g_loggedNotices.erase(key);
}

// Every key may be told again (tests that start from a fresh run).
inline void ForgetPostedNotices() {
    std::lock_guard hold(g_postedNoticesLock);
    g_postedNotices.clear();
    g_loggedNotices.clear();
}
