#include "platform/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::mutex g_startupDirectoryLock;
fs::path g_startupDirectory;
} // namespace

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

fs::path GetStartupDirectory() {
    std::lock_guard<std::mutex> lock(g_startupDirectoryLock);
    if (g_startupDirectory.empty()) {
        std::error_code ec;
        g_startupDirectory = fs::current_path(ec);
        if (ec) g_startupDirectory = ".";
    }
    return g_startupDirectory;
}

void SetStartupDirectory(const fs::path& directory) {
    std::lock_guard<std::mutex> lock(g_startupDirectoryLock);
    g_startupDirectory = directory;
}
