/*
 * Checks the lock file by which a process finds out whether it is the first instance. Each test
 * gets its own directory, named after process id and test, so runs side by side do not meet. A
 * TSingleInstanceLock keeps its claim while the object lives, so scopes and reset() decide who is
 * first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/single_instance.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("quorvane_instance_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir); // leftovers of an earlier process of the same id
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

TEST_F(SingleInstanceTest, LockFileIsNamedAfterTheInstanceName) {
    EXPECT_EQ(SingleInstanceLockFileName(kSingleInstanceName), "RuvedeveDizezodiByVennick.lock");
    EXPECT_EQ(SingleInstanceLockFileName("Plain"), "Plain.lock");
    // Nothing follows the prefix here, so a fallback name is used.
    EXPECT_EQ(SingleInstanceLockFileName("Local\\"), "instance.lock");
    TSingleInstanceLock lock(m_dir);
    EXPECT_EQ(lock.Path(), m_dir / "RuvedeveDizezodiByVennick.lock");
}

TEST_F(SingleInstanceTest, SecondHolderIsDetectedUntilTheFirstEnds) {
    auto first = std::make_unique<TSingleInstanceLock>(m_dir);
    EXPECT_TRUE(first->IsFirstInstance());
    {
        TSingleInstanceLock second(m_dir);
        // Two objects within one process must conflict too, which a lock owned by the process as a
        // whole would not show.
        EXPECT_FALSE(second.IsFirstInstance());
    }
    // Another name is another instance.
    TSingleInstanceLock other(m_dir, "Local\\Other");
    EXPECT_TRUE(other.IsFirstInstance());
    first.reset();
    TSingleInstanceLock next(m_dir);
    EXPECT_TRUE(next.IsFirstInstance());
}

TEST_F(SingleInstanceTest, AnotherProcessIsASecondInstance) {
    TSingleInstanceLock first(m_dir);
    ASSERT_TRUE(first.IsFirstInstance());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TSingleInstanceLock second(m_dir);
        // _exit skips destructors and exit handlers, so the child neither destroys its copy of the
        // first lock nor carries on with the test run. Exit code 0 means it was a second instance.
        _exit(second.IsFirstInstance() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SingleInstanceTest, AnUnusableDirectoryCountsAsFirstInstance) {
    TSingleInstanceLock lock(m_dir / "missing" / "deeper");
    EXPECT_TRUE(lock.IsFirstInstance());
}

} // namespace
