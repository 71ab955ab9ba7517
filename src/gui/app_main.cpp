#include "gui/app_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "gui/app_host.h"
#include "gui/app_news.h"
#include "gui/app_startup.h"
#include "gui/app_window_hooks.h"
#include "gui/main_window.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/file_ops.h"
#include "platform/global_objects.h"
#include "platform/gui_log.h"
#include "platform/options_file.h"
#include "platform/process_control.h"
#include "platform/process_info.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/ticks.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "platform/ini_file.h"
#include "problem/autosave.h"
#include "register/temporary_register.h"
#include "solver/level_spawner.h"
#include "solver/thread_scheduler.h"

namespace {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

bool AskAboutInterruptedAnalysis(TWindowHost& host) {
    const std::filesystem::path registerPath = GetAutoSaveRegisterPath();
    // A dump whose writer still runs (another instance of this program) is
    // not an interrupted analysis.
    if (!IsInterruptedAutoSavePending()) return false;
    const std::wstring caption = BoxCaption(TBoxKind::Information, LanguageId);
    const std::filesystem::path problemPath = GetAutoSaveProblemPath();
    // Only the autosave's own regular file is read back as the analysed problem.
    if (problemPath.empty() || !IsOwnRegularFile(problemPath)) {
        host.ShowInformation(InterruptedAnalysisInfoText(registerPath.wstring()), caption);
        return false;
    }
    // Declined: the dump stays as it is (to be read with the menu); the
    // question comes again at the next start until the user removes it.
    return host.AskYesNo(InterruptedAnalysisQuestionText(registerPath.wstring()), caption);
}

bool IsDisplayAvailable(std::string& reason) {
    const std::string platform = EnvironmentValue("QT_QPA_PLATFORM");
    const bool x11 = !EnvironmentValue("DISPLAY").empty();
    const bool wayland = !EnvironmentValue("WAYLAND_DISPLAY").empty();
    if (platform.rfind("xcb", 0) == 0) {
        if (x11) return true;
        reason = "QT_QPA_PLATFORM is xcb but DISPLAY is not set";
        return false;
    }
    if (platform.rfind("wayland", 0) == 0) {
        if (wayland) return true;
        reason = "QT_QPA_PLATFORM is wayland but WAYLAND_DISPLAY is not set";
        return false;
    }
    // offscreen, minimal, vnc, eglfs and the like need no display server.
    if (!platform.empty()) return true;
    if (x11 || wayland) return true;
    reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
}

void InstallRegisterWindowHooks() {
    SetRegisterRepaintHook([] {
        TWindowHost& host = WindowHost();
        if (host.HasWindow()) host.Repaint();
    });
    SetRegisterMessageHook([](const char* title, const char* text) {
        WindowHost().ShowInformation(Utf8ToWide(text), Utf8ToWide(title));
    });
}

int RunApplication(int argc, char** argv) {
    std::string reason;
    if (!IsDisplayAvailable(reason)) {
        // Without a display no window can exist and no box can be shown:
        // the failure goes to the terminal.
        std::fprintf(stderr, "An error occurred: Cannot register window. (%s)\n", reason.c_str());
        return 1;
    }
    // The command line is the problem file; Qt's own options are taken out
    // by QApplication.
    SetStartupDirectory(std::filesystem::current_path());
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const std::filesystem::path commandLine =
        arguments.size() > 1 ? std::filesystem::path(arguments[1].toStdString()) : std::filesystem::path();
    return RunProgram(commandLine, {});
}

int RunProgram(const std::filesystem::path& commandLine, const std::function<void(TMainWindow&)>& onShown) {
    TAppHost host;
    TAppHostInstallation installation(host);

    // Single instance: the lock lives as long as the process.
    static TSingleInstanceLock instanceLock;
    const bool firstInstance = instanceLock.IsFirstInstance();
    g_bFirstInstance = firstInstance ? 1 : 0;
    g_bAnotherInstanceRunning = firstInstance ? 0 : 1;
    if (!firstInstance) {
        WarnAboutSecondInstanceOfProgram = uint8_t(ReadOptionsInt("WarnAboutSecondInstanceOfProgram", 2));
        if (WarnAboutSecondInstanceOfProgram > 1) {
            // Read before the settings are, with the Polish default (not the settings' English one).
            LanguageId = ReadOptionsInt("LanguageId", 0);
            host.ShowInformation(SecondInstanceNoteText(LanguageId), BoxCaption(TBoxKind::Information, LanguageId));
        }
    }

    SetRegisterPoolLimit(RegisterPoolCap(firstInstance, g_nPhysicalMemoryAtLoad));
    InstallRegisterWindowHooks();

    // The news message: fetched off the GUI thread when a host is set, shown
    // once the page arrives.
    TNewsFetch newsFetch;
    StartNewsMessage(newsFetch, host, GetOptionsIniPath());

    SetProcessPriorityClass(TPriorityClass::BelowNormal);

    bool twoLevels = false;
    g_nThreadsPerLevel = DefaultThreadsPerSplit(g_nPhysicalCoreCount, g_nLogicalProcessorCount, twoLevels);
    // A saved thread count replaces the one chosen from the processors.
    ReadOptions();
    if (twoLevels) MultithreadingLevels = 2;

    SetGuiLogPath(GetStartupDirectory() / "chessGUI.log");
    const std::string programPath = CurrentProcessImagePath();
    WriteGuiLog("Program opened (%s)", programPath.c_str());

    const bool resume = AskAboutInterruptedAnalysis(host);

    std::srand(unsigned(TickCount64()));
    // Finished workers hand the progress panel back to their launcher.
    g_pfnProgressContextSwap = SwapProgressContext;
    g_pfnLiChessUnreachable = OnLiChessUnreachable;

    // Our own pictures are drawn, so this fails only when drawing fails;
    // the program runs on with what it has.
    if (!LoadMainBitmaps()) host.ShowWarning(L"Error loading bitmaps.", L"An error occurred", false);

    auto window = std::make_unique<TMainWindow>();
    window->setWindowTitle(QString::fromStdWString(g_wsMainWindowTitle));
    host.SetWindow(window.get());
    host.m_onRefreshMenuState = [target = window.get()] { target->UpdateMenuState(); };
    // The banner until the start-up thread has shown the first problem.
    window->SetWindowReady(false);
    window->show();
    if (!window->windowHandle() || !window->windowHandle()->handle()) {
        // The platform gave the window no native window: nothing can be drawn.
        host.SetWindow(nullptr);
        host.ShowWarning(L"Error creating window", L"An error occurred", false);
        // As at the normal end: the news thread must not wait on this thread.
        host.BeginShutdown();
        g_pfnLiChessUnreachable = nullptr;
        newsFetch.RequestStop();
        host.m_onRefreshMenuState = nullptr;
        window.reset();
        g_globalRegisterSet.ReleaseRegisters(false);
        return 1;
    }
    FitMainWindowToFrame(window.get());

    TStartupOptions options;
    options.m_commandLine = commandLine;
    options.m_startupDirectory = GetStartupDirectory();
    options.m_bResume = resume;
    options.m_bSecondInstance = !firstInstance;
    options.m_nLanguageId = LanguageId;
    options.m_nWarnAboutSecondInstance = WarnAboutSecondInstanceOfProgram;
    TStartupThread startup;
    startup.Start(options, MakeStartupHooks(*window), host, g_wsMainWindowTitle);

    if (onShown) onShown(*window);
    const int exitCode = QApplication::exec();
    // A quit still queued (the last window closed as the loop ended) is
    // spent: handled later it would leave the application quitting, and
    // every event loop after it, a dialog's or another run's, would end at
    // once.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);

    // Ordered shut-down: no more blocking requests, the start-up thread
    // ends (its queued requests are still served), then the log line and
    // the process-wide objects. A start-up thread still running would reach
    // the window after it is destroyed.
    host.BeginShutdown();
    // The outage note speaks to the window: a query still running says nothing
    // once the window goes.
    g_pfnLiChessUnreachable = nullptr;
    newsFetch.RequestStop();
    startup.RequestStop();
    while (!startup.Finished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    startup.Join();
    WriteGuiLog("Program close (%s)", programPath.c_str());
    host.m_onRefreshMenuState = nullptr;
    host.SetWindow(nullptr);
    window.reset();
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    g_globalRegisterSet.ReleaseRegisters(false);
    return exitCode;
}
