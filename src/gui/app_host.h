// The window host on the GUI thread: every request of another thread is
// queued to the GUI thread's event loop; where the caller waits for an
// answer (boxes, questions, Invoke) the call blocks until the GUI thread has
// run it. Calls made on the GUI thread run directly.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>

#include "platform/window_host.h"

class TAppHost : public QObject, public TWindowHost {
    Q_OBJECT

public:
    explicit TAppHost(QObject* parent = nullptr);
    ~TAppHost() override;

    // The window that owns the boxes and is repainted (may stay null).
    void SetWindow(QWidget* window);
    QWidget* Window() const { return m_window.data(); }

    // What the window does for these requests; set by the window's parts.
    std::function<void()> m_onRefreshMenuState;
    std::function<void(TChessProblem&)> m_onPrepareProblem;

    // Called when the event loop is about to end: blocking requests that come
    // later return at once (No, nothing shown) instead of waiting for a loop
    // that no longer runs.
    void BeginShutdown();

    // TSolveWindow
    bool AskYesNo(const std::wstring& text, const std::wstring& caption) override;
    void ShowInformation(const std::wstring& text, const std::wstring& caption) override;
    void PrepareProblemForDisplay(TChessProblem& problem) override;
    // TWindowHost
    void ShowWarning(const std::wstring& text, const std::wstring& caption, bool owned = true) override;
    void ShowError(const std::wstring& text, const std::wstring& caption) override;
    void ShowUnownedInformation(const std::wstring& text, const std::wstring& caption) override;
    void ShowPlainMessage(const std::wstring& text, const std::wstring& caption, bool owned = true) override;
    TAnswer AskYesNoCancel(const std::wstring& text, const std::wstring& caption) override;
    void Repaint(bool erase = false) override;
    void RefreshMenuState() override;
    void SetWindowTitle(const std::wstring& title) override;
    void Post(std::function<void()> task) override;
    void Invoke(std::function<void()> task) override;
    bool IsGuiThread() const override;
    bool HasWindow() const override;
    bool AreControlAndShiftDown() override;
    void CopyTextToClipboard(const std::string& text) override;

protected:
    // Runs the task of an Invoke from another thread.
    void customEvent(QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    std::atomic<bool> m_bShuttingDown{false};
};

// Installs the host as the process-wide one (and removes it on destruction).
class TAppHostInstallation {
public:
    explicit TAppHostInstallation(TAppHost& host);
    ~TAppHostInstallation();
    TAppHostInstallation(const TAppHostInstallation&) = delete;
    TAppHostInstallation& operator=(const TAppHostInstallation&) = delete;

private:
    TWindowHost* m_pPrevious;
};
