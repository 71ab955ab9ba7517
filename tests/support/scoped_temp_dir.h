// A fresh temporary directory that is the current and the start-up directory
// while the object lives (files the program writes next to itself land there).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/file_ops.h"

namespace testing_support {

class TScopedTempDir {
public:
    TScopedTempDir() : m_oldCurrent(std::filesystem::current_path()), m_oldStartup(GetStartupDirectory()) {
        // The process id keeps parallel test processes apart: under the sanitizers every
        // process gets the same heap addresses, so an address alone is no unique name.
        static std::atomic<unsigned> s_next{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("quorvane_tmp_" + std::to_string(::getpid()) + "_" + std::to_string(s_next.fetch_add(1)));
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        SetStartupDirectory(m_dir);
    }
    ~TScopedTempDir() {
        SetStartupDirectory(m_oldStartup);
        std::filesystem::current_path(m_oldCurrent);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    TScopedTempDir(const TScopedTempDir&) = delete;
    TScopedTempDir& operator=(const TScopedTempDir&) = delete;
    const std::filesystem::path& Path() const { return m_dir; }

private:
    std::filesystem::path m_oldCurrent, m_oldStartup, m_dir;
};

} // namespace testing_support
