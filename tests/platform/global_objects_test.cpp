#include <gtest/gtest.h>

#include <future>

#include "platform/global_objects.h"

namespace {

// Whether another thread can enter the section now.
bool FreeForOtherThreads(TCriticalSection& section) {
    return std::async(std::launch::async, [&section] {
               if (!section.try_lock()) return false;
               section.unlock();
               return true;
           })
        .get();
}

} // namespace

TEST(CriticalSectionLock, LeavesTheSectionOnceHoweverTheScopeEnds) {
    TCriticalSection section;
    section.lock(); // held by hand besides the guard
    {
        TCriticalSectionLock lock(section);
        EXPECT_EQ(lock.Count(), 1);
        lock.Unlock();
        lock.Unlock();
        EXPECT_EQ(lock.Count(), 0);
        EXPECT_FALSE(FreeForOtherThreads(section)); // the hand-taken hold remains
    }
    EXPECT_FALSE(FreeForOtherThreads(section));
    section.unlock();
    EXPECT_TRUE(FreeForOtherThreads(section));

    {
        TCriticalSectionLock lock(section);
        EXPECT_FALSE(FreeForOtherThreads(section));
    }
    EXPECT_TRUE(FreeForOtherThreads(section));

    // Entered by hand, left through a guard that did not enter it.
    section.lock();
    {
        TCriticalSectionLock lock(&section, false);
        EXPECT_EQ(lock.Count(), 0);
        lock.Leave();
        EXPECT_TRUE(FreeForOtherThreads(section));
    }
    EXPECT_TRUE(FreeForOtherThreads(section));
}
