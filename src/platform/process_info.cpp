/*
 * Probes a process id with signal 0 and identifies its program by image path; the instance check
 * combines both, and the path is always compared as UTF-8.
 */
#include "platform/process_info.h"

#include <cerrno>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include "problem/text_utils.h"

namespace {
std::string ImagePathOf(uint32_t processId) { return WideToUtf8(GetProcessImagePath(processId)); }
} // namespace

uint32_t CurrentProcessId() { return uint32_t(::getpid()); }

bool IsProcessRunning(uint32_t processId) {
    // pid_t is signed: ids that do not fit would name process groups.
    if (processId == 0 || processId > 0x7FFFFFFFu) return false;
    if (::kill(pid_t(processId), 0) == 0) return true;
    // EPERM means the process exists but may not be signalled by this user; any other error counts
    // as not running.
    return errno == EPERM;
}

bool IsOtherInstanceRunning(uint32_t processId, const std::string& imagePath) {
    // These tests come first so that the path is looked up only for a live id other than our own.
    if (imagePath.empty() || processId == CurrentProcessId() || !IsProcessRunning(processId)) return false;
    std::string image = ImagePathOf(processId);
    return !image.empty() && image == imagePath;
}

std::string CurrentProcessImagePath() { return ImagePathOf(CurrentProcessId()); }
