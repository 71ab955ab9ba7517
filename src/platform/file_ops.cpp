#include "platform/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::mutex g_startupDirectoryLock;
fs::path g_startupDirectory;
TFileRenameHook g_renameHook;

void BeforeRename(const fs::path& from, const fs::path& to) {
    if (g_renameHook) g_renameHook(from, to);
}

// A rename is on the disk only once its folder is.
void SyncFolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
// Read without umask(), which would change it for the other threads.
mode_t ProcessUmask() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof(line), status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        std::fclose(status);
    }
    return mask;
}
} // namespace

void SetFileRenameHookForTests(TFileRenameHook hook) { g_renameHook = std::move(hook); }

bool RenameReplacing(const fs::path& from, const fs::path& to) {
    BeforeRename(from, to);
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    SyncFolderOf(to);
    return true;
}

bool ReplaceFileAtomically(const fs::path& path, const std::function<bool(std::FILE*)>& write,
                           const std::function<void()>& beforeReplace) {
    fs::path pattern = path;
    pattern += ".new-XXXXXX";
    std::string name = pattern.string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    const fs::path temp(name);
    // mkstemp makes the file private: the replacement keeps the rights of the
    // file it replaces, a new file gets the usual ones.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, 0666 & ~ProcessUmask());
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    bool ok = false;
    try {
        ok = write(file);
    } catch (...) {
        std::fclose(file);
        ::unlink(temp.c_str());
        throw;
    }
    ok = ok && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (beforeReplace) beforeReplace();
    if (!RenameReplacing(temp, path)) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    BeforeRename(from, to);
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
