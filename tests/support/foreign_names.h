// Things other than the program's own regular file put under a name the
// program makes (a link to a user's file, to a device, to a FIFO, to a
// folder or to nothing; a FIFO or a folder itself), and what tells whether
// the program left them and everything they lead to as they were.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace testing_support {

enum class EAtTheName { LinkToAFile, LinkToDevNull, LinkToAFifo, LinkToAFolder, DanglingLink, Fifo, Folder };

struct TForeignKind {
    const char* m_what;
    EAtTheName m_at;
};

inline constexpr TForeignKind kForeignKinds[] = {
    {"a link to a user's file elsewhere", EAtTheName::LinkToAFile},
    {"a link to /dev/null", EAtTheName::LinkToDevNull},
    {"a link to a FIFO elsewhere", EAtTheName::LinkToAFifo},
    {"a link to a folder elsewhere", EAtTheName::LinkToAFolder},
    {"a dangling link", EAtTheName::DanglingLink},
    {"a FIFO", EAtTheName::Fifo},
    {"a folder", EAtTheName::Folder},
};

inline std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Puts `at` under `name`; what a link leads to lies in `elsewhere` (a user's
// file "notes.txt", a FIFO "pipe", a folder "neighbour" with a file in it).
// The FIFO that a name leads to, if any, goes to `fifo`.
inline void PutAtTheName(EAtTheName at, const std::filesystem::path& name, const std::filesystem::path& elsewhere,
                         std::filesystem::path* fifo = nullptr) {
    namespace fs = std::filesystem;
    fs::create_directories(name.parent_path());
    fs::create_directories(elsewhere / "neighbour");
    WriteFileText(elsewhere / "neighbour" / "inside.txt", "kept");
    switch (at) {
    case EAtTheName::LinkToAFile:
        WriteFileText(elsewhere / "notes.txt", "my notes");
        fs::create_symlink(elsewhere / "notes.txt", name);
        break;
    case EAtTheName::LinkToDevNull: fs::create_symlink("/dev/null", name); break;
    case EAtTheName::LinkToAFifo:
        ASSERT_EQ(::mkfifo((elsewhere / "pipe").c_str(), 0600), 0);
        fs::create_symlink(elsewhere / "pipe", name);
        if (fifo) *fifo = elsewhere / "pipe";
        break;
    case EAtTheName::LinkToAFolder: fs::create_symlink(elsewhere / "neighbour", name); break;
    case EAtTheName::DanglingLink: fs::create_symlink(elsewhere / "gone", name); break;
    case EAtTheName::Fifo:
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        if (fifo) *fifo = name;
        break;
    case EAtTheName::Folder:
        fs::create_directories(name);
        WriteFileText(name / "inside", "x");
        break;
    }
}

// The program's own good file `name` moved to `copy`, and under `name` a
// link to the moved file (LinkToAFile) or a FIFO (Fifo), which then goes
// to `fifo`: what the program finds there must not be read as its own.
inline void MoveBehindTheName(EAtTheName at, const std::filesystem::path& name, const std::filesystem::path& copy,
                              std::filesystem::path& fifo) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(at == EAtTheName::LinkToAFile || at == EAtTheName::Fifo);
    fs::create_directories(copy.parent_path());
    fs::rename(name, copy);
    if (at == EAtTheName::Fifo) {
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        fifo = name;
    } else {
        fs::create_symlink(copy, name);
    }
}

// What stands under `root`, links not followed: each name with its kind and
// a link's target or a regular file's bytes.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> seen;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status();
        std::string& what = seen[it->path().lexically_relative(root).string()];
        what = std::to_string(int(st.type())) + ":";
        if (fs::is_symlink(st)) what += fs::read_symlink(it->path()).string();
        else if (fs::is_regular_file(st)) what += ReadFileText(it->path());
    }
    return seen;
}

// The kind of what stands under `name` itself, with a link's target or a
// folder's contents.
inline std::string WhatStandsAt(const std::filesystem::path& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(name, ec);
    std::string what = std::to_string(int(st.type())) + ":";
    if (fs::is_symlink(st)) what += fs::read_symlink(name, ec).string();
    else if (fs::is_directory(st))
        for (const auto& [inside, kind] : Snapshot(name)) what += inside + "=" + kind + ";";
    return what;
}

inline size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Watches a FIFO while a job runs: whoever opens it (to read or to write)
// is let through at once and noted, so that a job that would wait on the
// FIFO for ever goes on and the test can say it opened it. Nothing is
// noted, whatever the machine's speed, while nobody opens it.
class TFifoWatch {
public:
    explicit TFifoWatch(std::filesystem::path fifo) : m_fifo(std::move(fifo)) {
        if (!m_fifo.empty()) m_thread = std::thread([this] { Run(); });
    }
    ~TFifoWatch() { Stop(); }
    TFifoWatch(const TFifoWatch&) = delete;
    TFifoWatch& operator=(const TFifoWatch&) = delete;
    // True when the job opened the FIFO.
    bool Stop() {
        m_bStop = true;
        if (m_thread.joinable()) m_thread.join();
        return m_bOpened;
    }

private:
    void Run() {
        while (!m_bStop) {
            // A reader waiting in its open: a writer lets it go on, and the
            // writer's close gives it the end of the file.
            int fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_bOpened = true;
                ::close(fd);
            }
            // A writer waiting in its open: a reader lets it go on; what it
            // writes shows it (a write after the close fails, EPIPE).
            fd = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                pollfd wait{fd, POLLIN, 0};
                if (::poll(&wait, 1, 20) > 0 && (wait.revents & POLLIN)) {
                    char buffer[4096];
                    while (::read(fd, buffer, sizeof buffer) > 0) m_bOpened = true;
                }
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::filesystem::path m_fifo;
    std::atomic<bool> m_bStop{false}, m_bOpened{false};
    std::thread m_thread;
};

} // namespace testing_support
