// Single-instance detection: an exclusive lock on a file in the user's
// runtime directory, held for the life of the process. A second process
// that finds the lock taken runs as a second instance.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The instance name the lock file is named after.
inline constexpr const char* kSingleInstanceName = "Local\\RuvedeveDizezodiByVennick";

// "Local\Name" -> "Name.lock" (the namespace prefix dropped; characters
// that cannot stand in a file name become '_').
std::string SingleInstanceLockFileName(std::string_view instanceName);

// $XDG_RUNTIME_DIR when it is an existing directory, else the temporary
// directory.
std::filesystem::path SingleInstanceLockDirectory();

class TSingleInstanceLock {
public:
    explicit TSingleInstanceLock(const std::filesystem::path& directory = SingleInstanceLockDirectory(),
                                 std::string_view instanceName = kSingleInstanceName);
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // False when another holder (this or another process) has the lock. A
    // lock file that cannot be created counts as a first instance: a missing
    // runtime directory must not turn every start into a second instance.
    bool IsFirstInstance() const { return m_bFirst; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_bFirst = true;
};

// Set once by the program entry; other parts read them.
extern std::atomic<uint8_t> g_bFirstInstance;  // 1 at load
extern std::atomic<uint8_t> g_bAnotherInstanceRunning; // 1 when another instance ran: cache files are only read
