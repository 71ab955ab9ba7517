#include "platform/gui_log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/file_ops.h"
#include "platform/process_info.h"

namespace {

// The news thread may log while the start-up sets the path: a data race
// without the lock.
std::mutex g_pathLock;
// Never destroyed: a detached query thread may still log while the process exits.
std::filesystem::path& g_logPath = *new std::filesystem::path;
bool g_bPathSet = false;

} // namespace

void SetGuiLogPath(const std::filesystem::path& path) {
    std::lock_guard lock(g_pathLock);
    g_logPath = path;
    g_bPathSet = true;
}

// Before the start-up names it, the same file: the settings reader, which
// runs first, logs the stored values it did not take, and those notes
// would be lost.
std::filesystem::path GetGuiLogPath() {
    std::lock_guard lock(g_pathLock);
    return g_bPathSet ? g_logPath : GetStartupDirectory() / "chessGUI.log";
}

std::string FormatGuiLogMessage(const char* format, const char* text) {
    if (!format) return {};
    if (!text) return format;
    // A printf-like expansion restricted to one "%s", so that neither the
    // text nor a stray directive in the format can read missing arguments.
    std::string message;
    bool used = false;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            message += *p;
        } else if (p[1] == '%') {
            message += '%';
            ++p;
        } else if (p[1] == 's' && !used) {
            message += text;
            used = true;
            ++p;
        } else {
            message += *p;
        }
    }
    return message;
}

namespace {

void WriteLogLine(std::FILE* file, const char* format, const char* text) {
    const std::string message = FormatGuiLogMessage(format, text);
    char timeText[128];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(timeText, sizeof(timeText), "%Y-%m-%d %H:%M:%S", &local) == 0) timeText[0] = 0;
    std::fprintf(file, "%s, %d: %s\n", timeText, int(CurrentProcessId()), message.c_str());
}

} // namespace

void WriteGuiLog(const char* format, const char* text) {
    // The log is the program's own file: nothing else under its name is
    // written through (and a refusal of the log has no log to go to).
    std::FILE* file = OpenOwnFile(GetGuiLogPath(), TOwnAccess::Append, true);
    if (!file) return;
    WriteLogLine(file, format, text);
    std::fclose(file);
}

void WriteDebugLog(const char* format, const char* text) { WriteLogLine(stderr, format, text); }
