/*
 * Tests MThread's start, isRunning and join, and MMutex with MScopedLock and tryLock. start is
 * refused while a thread runs but works again after join.
 */
#include "MThread.h"
#include "MMutex.h"

#include <atomic>
#include <gtest/gtest.h>

TEST(MThreadThreads, RunsTheBodyAndJoins)
{
    std::atomic<int> ran{0};
    MThread thread;
    ASSERT_TRUE(thread.start([&] { ran = 42; }));
    // isRunning holds until join, even if the body has already finished.
    EXPECT_TRUE(thread.isRunning());
    EXPECT_FALSE(thread.start([] {})) << "a second start while one runs must be refused";
    thread.join();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(ran.load(), 42);
    thread.join(); // joining twice is harmless
    ASSERT_TRUE(thread.start([&] { ran = 7; }));
    thread.join();
    EXPECT_EQ(ran.load(), 7);
}

TEST(MThreadThreads, MutexExcludesAndTryLockFailsWhileHeld)
{
    MMutex mutex;
    long counter = 0;
    MThread threads[4];
    for (auto& thread : threads)
        ASSERT_TRUE(thread.start(
            [&]
            {
                for (int i = 0; i < 10000; ++i)
                {
                    MScopedLock lock(mutex);
                    ++counter;
                }
            }));
    for (auto& thread : threads)
        thread.join();
    // Four threads of 10000 locked increments each; a lost update would leave fewer than 40000.
    EXPECT_EQ(counter, 40000);

    mutex.lock();
    std::atomic<bool> gotIt{true};
    MThread other;
    // tryLock from another thread must fail while this thread holds the mutex, not wait.
    ASSERT_TRUE(other.start([&] { gotIt = mutex.tryLock(); }));
    other.join();
    EXPECT_FALSE(gotIt.load());
    mutex.unlock();
}
