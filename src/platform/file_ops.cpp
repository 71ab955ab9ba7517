#include "platform/file_ops.h"

#include "platform/gui_log.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {
std::mutex g_startupDirectoryLock;
// Never destroyed: a detached query thread may still log while the process exits.
fs::path& g_startupDirectory = *new fs::path;
TFileRenameHook g_renameHook;
TFileWriteHook g_writeHook;

// The temporaries this process is writing now (device and inode), so that
// the sweep of stale ones never takes one from a concurrent save. The lock
// also covers the sweep and the creation of a temporary.
std::mutex g_replacementLock;
std::set<std::pair<dev_t, ino_t>> g_replacementsInFlight;

constexpr size_t kReplacementSuffixLength = 6; // what mkstemp puts for "XXXXXX"

// The name of the file whose temporary `name` is; empty when `name` is not
// of a temporary's form.
std::string_view TargetOfReplacementName(std::string_view name) {
    const size_t tail = kSaveTemporaryMark.size() + kReplacementSuffixLength;
    if (name.size() <= tail) return {};
    const size_t mark = name.size() - tail;
    if (name.substr(mark, kSaveTemporaryMark.size()) != kSaveTemporaryMark) return {};
    for (const char c : name.substr(name.size() - kReplacementSuffixLength))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return {};
    return name.substr(0, mark);
}

// Removes what killed saves left in `folder`: only regular files whose name
// is a temporary's of a file `isTarget` accepts, none that this process is
// writing and none that another process holds locked (it is still writing
// it). Called with g_replacementLock held.
template <class TIsTarget>
void RemoveStaleReplacements(const fs::path& folderOfFiles, const TIsTarget& isTarget) {
    const fs::path folder = folderOfFiles.empty() ? fs::path(".") : folderOfFiles;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        const std::string name = candidate.filename().string();
        const std::string_view target = TargetOfReplacementName(name);
        if (target.empty() || !isTarget(target)) continue;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            !g_replacementsInFlight.count({opened.st_dev, opened.st_ino}) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the file we checked under that name.
            struct stat named {};
            if (::lstat(candidate.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                named.st_ino == opened.st_ino)
                ::unlink(candidate.c_str());
        }
        ::close(fd);
    }
}

// The temporaries of the one file `target` (links already followed).
void RemoveStaleReplacementsOf(const fs::path& target) {
    const std::string name = target.filename().string();
    if (name.empty()) return;
    RemoveStaleReplacements(target.parent_path(), [&name](std::string_view of) { return of == name; });
}

// A temporary being written: listed in g_replacementsInFlight and locked
// (a second descriptor keeps the lock once the stream is closed) until the
// save is over, whichever way it ends.
class TReplacementInFlight {
public:
    explicit TReplacementInFlight(int fd) {
        struct stat made {};
        if (::fstat(fd, &made) == 0) {
            m_id = {made.st_dev, made.st_ino};
            m_bListed = g_replacementsInFlight.insert(m_id).second;
        }
        ::flock(fd, LOCK_EX | LOCK_NB);
        m_nLockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    ~TReplacementInFlight() {
        std::lock_guard<std::mutex> lock(g_replacementLock);
        if (m_bListed) g_replacementsInFlight.erase(m_id);
        if (m_nLockFd >= 0) ::close(m_nLockFd);
    }
    TReplacementInFlight(const TReplacementInFlight&) = delete;
    TReplacementInFlight& operator=(const TReplacementInFlight&) = delete;

private:
    std::pair<dev_t, ino_t> m_id{};
    bool m_bListed = false;
    int m_nLockFd = -1;
};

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
void SetFileWriteHookForTests(TFileWriteHook hook) { g_writeHook = std::move(hook); }

fs::path ResolveSaveTarget(const fs::path& path) {
    fs::path current = path;
    // As many links as the system itself follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat named {};
        if (::lstat(current.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) return current;
        std::error_code ec;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) return current;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    errno = ELOOP;
    return {};
}

void RemoveLeftReplacements(const fs::path& path) {
    const fs::path target = ResolveSaveTarget(path);
    if (target.empty()) return;
    std::lock_guard<std::mutex> lock(g_replacementLock);
    RemoveStaleReplacementsOf(target);
}

void RemoveLeftReplacementsOfFamily(const fs::path& stem) {
    const std::string prefix = stem.filename().string();
    if (prefix.empty()) return;
    std::lock_guard<std::mutex> lock(g_replacementLock);
    RemoveStaleReplacements(stem.parent_path(), [&prefix](std::string_view of) { return of.starts_with(prefix); });
}

void RemoveLeftReplacementsInFolder(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(g_replacementLock);
    RemoveStaleReplacements(folder, [](std::string_view) { return true; });
}

TRegularFileOpen OpenRegularFileForReading(const fs::path& path, uintmax_t maxBytes, std::FILE*& file,
                                           uintmax_t& size) {
    file = nullptr;
    size = 0;
    // Looked at before the open as well: opening a device can act on it.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) return TRegularFileOpen::CannotOpen;
    if (!S_ISREG(named.st_mode)) return TRegularFileOpen::NotARegularFile;
    // Non-blocking, as the name may have become a FIFO since; the type is
    // then checked on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return TRegularFileOpen::CannotOpen;
    auto refuse = [fd](TRegularFileOpen why) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return why;
    };
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return refuse(TRegularFileOpen::CannotOpen);
    if (!S_ISREG(opened.st_mode)) return refuse(TRegularFileOpen::NotARegularFile);
    size = uintmax_t(opened.st_size);
    if (size > maxBytes) return refuse(TRegularFileOpen::TooLarge);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file = ::fdopen(fd, "rb");
    if (!file) return refuse(TRegularFileOpen::CannotOpen);
    return TRegularFileOpen::Opened;
}

bool RenameReplacing(const fs::path& from, const fs::path& to) {
    BeforeRename(from, to);
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    SyncFolderOf(to);
    return true;
}

namespace {
// The temporary of `target`, written and renamed over it. With `bOwnFile`
// the name is never followed and only a regular file under it is replaced.
TOwnFileReplace ReplaceTarget(const fs::path& path, const fs::path& target, bool bOwnFile,
                              const std::function<bool(std::FILE*)>& write,
                              const std::function<void()>& beforeReplace) {
    struct stat old {};
    bool bOldFile = false;
    if (bOwnFile) {
        if (::lstat(target.c_str(), &old) == 0) {
            if (!S_ISREG(old.st_mode)) return TOwnFileReplace::NotARegularFile;
            bOldFile = true;
        } else if (errno != ENOENT) {
            return TOwnFileReplace::Failed;
        }
    } else {
        bOldFile = ::stat(target.c_str(), &old) == 0;
    }
    fs::path pattern = target;
    pattern += kSaveTemporaryMark;
    pattern += "XXXXXX";
    std::string name = pattern.string();
    int fd = -1;
    std::optional<TReplacementInFlight> inFlight;
    {
        std::lock_guard<std::mutex> lock(g_replacementLock);
        RemoveStaleReplacementsOf(target);
        fd = ::mkstemp(name.data());
        if (fd < 0) return TOwnFileReplace::Failed;
        inFlight.emplace(fd);
    }
    const fs::path temp(name);
    // mkstemp makes the file private: the replacement keeps the rights of the
    // file it replaces, a new file gets the usual ones.
    if (bOldFile) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, 0666 & ~ProcessUmask());
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temp.c_str());
        return TOwnFileReplace::Failed;
    }
    bool ok = false;
    try {
        ok = write(file);
    } catch (...) {
        std::fclose(file);
        ::unlink(temp.c_str());
        throw;
    }
    if (ok && g_writeHook) {
        try {
            g_writeHook(path, file);
        } catch (...) {
            // The temporary stays, as a killed process leaves it.
            std::fclose(file);
            throw;
        }
    }
    ok = ok && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return TOwnFileReplace::Failed;
    }
    if (beforeReplace) beforeReplace();
    // Something else may have taken the name meanwhile; the rename itself
    // never follows it, so at worst that entry of the folder is replaced.
    struct stat now {};
    if (bOwnFile && ::lstat(target.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        ::unlink(temp.c_str());
        return TOwnFileReplace::NotARegularFile;
    }
    if (!RenameReplacing(temp, target)) {
        ::unlink(temp.c_str());
        return TOwnFileReplace::Failed;
    }
    return TOwnFileReplace::Replaced;
}
} // namespace

bool ReplaceFileAtomically(const fs::path& path, const std::function<bool(std::FILE*)>& write,
                           const std::function<void()>& beforeReplace) {
    // Renamed over a link, the temporary would take the link's place and
    // leave the file it points to as it was.
    const fs::path target = ResolveSaveTarget(path);
    if (target.empty()) return false;
    return ReplaceTarget(path, target, false, write, beforeReplace) == TOwnFileReplace::Replaced;
}

TOwnFileReplace ReplaceOwnFileAtomically(const fs::path& path, const std::function<bool(std::FILE*)>& write,
                                         const std::function<void()>& beforeReplace) {
    return ReplaceTarget(path, path, true, write, beforeReplace);
}

bool IsOwnRegularFile(const fs::path& path) {
    struct stat named {};
    return !path.empty() && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode);
}

bool IsForeignAtOwnName(const fs::path& path) {
    struct stat named {};
    return !path.empty() && ::lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode);
}

void LogNotSavedOwnFile(const fs::path& path) {
    WriteGuiLog("Not saved: %s is not a regular file; it was left as it is.", path.string().c_str());
}

namespace {
// The first time of the run a name is refused for this kind of use.
bool FirstRefusalOf(const fs::path& path, char kind) {
    static std::mutex lock;
    // Never destroyed: a detached thread may still log while the process exits.
    static std::set<std::string>& logged = *new std::set<std::string>;
    std::lock_guard<std::mutex> hold(lock);
    return logged.insert(kind + path.string()).second;
}
} // namespace

void LogNotReadOwnFile(const fs::path& path) {
    if (FirstRefusalOf(path, 'r'))
        WriteGuiLog("Not read: %s is not a regular file; it was left as it is.", path.string().c_str());
}

std::FILE* OpenOwnFile(const fs::path& path, TOwnAccess access, bool bQuiet) {
    const bool bReading = access == TOwnAccess::Read;
    auto refuse = [&] {
        if (!bQuiet) {
            if (bReading) LogNotReadOwnFile(path);
            // A log or a cache is appended to line by line: one line a run.
            else if (access != TOwnAccess::Append || FirstRefusalOf(path, 'a')) LogNotSavedOwnFile(path);
        }
        errno = EINVAL;
        return static_cast<std::FILE*>(nullptr);
    };
    // Looked at before the open: opening a device can act on it.
    if (IsForeignAtOwnName(path)) return refuse();
    int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const char* mode = "rb";
    switch (access) {
    case TOwnAccess::Read: flags |= O_RDONLY; break;
    case TOwnAccess::Update: flags |= O_RDWR; mode = "r+b"; break;
    case TOwnAccess::Write: flags |= O_WRONLY | O_CREAT; mode = "wb"; break;
    case TOwnAccess::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; mode = "ab"; break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        // A link or a FIFO put under the name since it was looked at.
        if (errno == ELOOP || errno == ENXIO) return refuse();
        return nullptr;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return refuse();
    }
    // Emptied only once it is known to be a regular file.
    if (access == TOwnAccess::Write && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) ::close(fd);
    return file;
}

bool SaveOwnFile(const fs::path& path, const std::function<bool(std::FILE*)>& write,
                 const std::function<void()>& beforeReplace) {
    const TOwnFileReplace saved = ReplaceOwnFileAtomically(path, write, beforeReplace);
    if (saved == TOwnFileReplace::NotARegularFile) LogNotSavedOwnFile(path);
    return saved == TOwnFileReplace::Replaced;
}

void RemoveOwnFile(const fs::path& path) {
    if (IsOwnRegularFile(path)) ::unlink(path.c_str());
}

bool RenameOwnFileReplacing(const fs::path& from, const fs::path& to) {
    if (!IsOwnRegularFile(from)) {
        if (IsForeignAtOwnName(from)) LogNotSavedOwnFile(from);
        return false;
    }
    if (IsForeignAtOwnName(to)) {
        LogNotSavedOwnFile(to);
        return false;
    }
    return RenameReplacing(from, to);
}

bool CopyOwnFileToNewName(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat opened {};
    if (::fstat(in, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, opened.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (ssize_t got; ok && (got = ::read(in, buffer, sizeof(buffer))) != 0;) {
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put > 0) done += put;
            else ok = put < 0 && errno == EINTR;
        }
    }
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) ::unlink(to.c_str());
    return ok;
}

bool KeepOwnBackup(const fs::path& path, const fs::path& backup) {
    if (!IsOwnRegularFile(path)) return false;
    if (IsForeignAtOwnName(backup)) {
        LogNotSavedOwnFile(backup);
        return false;
    }
    RemoveOwnFile(backup);
    // linkat without AT_SYMLINK_FOLLOW names the entry itself: `path` is a
    // regular file here, so the backup is that file, never a link.
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), 0) == 0) return true;
    if (errno == EEXIST) return false;
    return CopyOwnFileToNewName(path, backup);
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
