/*
 * Decides in the constructor whether this process is the first instance, by trying to take an
 * exclusive lock on a file without waiting. The descriptor then stays open as long as the object
 * lives, because closing it gives the lock up.
 */
#include "platform/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

std::atomic<uint8_t> g_bFirstInstance{1};
std::atomic<uint8_t> g_bAnotherInstanceRunning{0};

std::string SingleInstanceLockFileName(std::string_view instanceName) {
    const size_t slash = instanceName.find_last_of("\\/");
    std::string name(slash == std::string_view::npos ? instanceName : instanceName.substr(slash + 1));
    for (char& c : name)
        if (c == 0 || c == '/' || c == '\\') c = '_';
    // Reached for an empty name or one that ends in a separator, such as "Local\".
    if (name.empty()) name = "instance";
    return name + ".lock";
}

std::filesystem::path SingleInstanceLockDirectory() {
    std::error_code error;
    // A variable that is set but empty counts as unset.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        if (std::filesystem::is_directory(runtime, error)) return runtime;
    }
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temp;
}

TSingleInstanceLock::TSingleInstanceLock(const std::filesystem::path& directory, std::string_view instanceName)
    : m_path(directory / SingleInstanceLockFileName(instanceName)) {
    // Without O_CLOEXEC a program started from this one would inherit the descriptor and could
    // keep the lock after this process has ended.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    // flock locks belong to the open file description: a second open in the
    // same process conflicts as well, and the lock ends with the process.
    int result;
    do {
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // Only a lock held elsewhere makes this a second instance; after any other failure m_bFirst
    // stays true.
    if (result != 0 && errno == EWOULDBLOCK) m_bFirst = false;
}

TSingleInstanceLock::~TSingleInstanceLock() {
    // The file stays on disk. Its presence means nothing, only the lock on it counts.
    if (m_fd >= 0) ::close(m_fd);
}
