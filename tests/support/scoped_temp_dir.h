// A fresh temporary directory that is the current and the start-up directory
// while the object lives (files the program writes next to itself land there).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/file_ops.h"

namespace testing_support {

class TScopedTempDir {
public:
    TScopedTempDir() : m_oldCurrent(std::filesystem::current_path()), m_oldStartup(GetStartupDirectory()) {
        // A fresh, empty directory every time: a name made from the process id
        // alone could meet the leftovers of an earlier, killed test process with
        // the same id (a finished generation there asks whether to resume).
        std::string name = (std::filesystem::temp_directory_path() / "quorvane_tmp_XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("no temporary directory: " + name);
        m_dir = name;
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
