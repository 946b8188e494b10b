/*
 * Tests MSemaphore, a counting semaphore with a maximum: release returns false and adds nothing at
 * the maximum, tryAcquire and acquireFor take a count without blocking or within a time, and
 * acquire blocks. Threads started with MThread check that a waiter wakes once per release and that
 * concurrent releases never pass the maximum.
 */
#include "MSemaphore.h"
#include "MThread.h"

#include <atomic>
#include <gtest/gtest.h>

TEST(MSemaphore, ReleasesBeyondTheMaximumAreDropped)
{
    MSemaphore semaphore(3);
    EXPECT_TRUE(semaphore.release());
    EXPECT_TRUE(semaphore.release());
    EXPECT_TRUE(semaphore.release());
    EXPECT_FALSE(semaphore.release());
    int taken = 0;
    while (semaphore.tryAcquire())
        ++taken;
    EXPECT_EQ(taken, 3);
    // Once counts are taken, releases are accepted again.
    EXPECT_TRUE(semaphore.release());
    EXPECT_TRUE(semaphore.tryAcquire());
}

TEST(MSemaphore, InitialCountIsClampedToTheMaximum)
{
    // The first argument is the maximum and the second the initial count, so 5 is cut to 2.
    MSemaphore semaphore(2, 5);
    EXPECT_TRUE(semaphore.tryAcquire());
    EXPECT_TRUE(semaphore.tryAcquire());
    EXPECT_FALSE(semaphore.tryAcquire());
}

TEST(MSemaphore, TimedAcquireGivesUpWithoutACount)
{
    MSemaphore semaphore(1);
    EXPECT_FALSE(semaphore.acquireFor(20.0));
    semaphore.release();
    EXPECT_TRUE(semaphore.acquireFor(20.0));
}

TEST(MSemaphoreThreads, AWaitingThreadWakesOncePerRelease)
{
    // The maximum of 999 is above the 100 releases, so none is dropped before the waiter takes it.
    MSemaphore semaphore(999);
    std::atomic<int> woken{0};
    std::atomic<bool> quit{false};
    MThread waiter;
    ASSERT_TRUE(waiter.start(
        [&]
        {
            for (;;)
            {
                semaphore.acquire();
                if (quit.load())
                    return;
                woken.fetch_add(1);
            }
        }));
    for (int i = 0; i < 100; ++i)
        semaphore.release();
    while (woken.load() < 100)
        std::this_thread::yield();
    quit = true;
    // This extra release wakes the waiter after quit is set, so it returns without counting
    // instead of blocking in acquire.
    semaphore.release();
    waiter.join();
    EXPECT_EQ(woken.load(), 100);
}

TEST(MSemaphoreThreads, ConcurrentReleasesNeverExceedTheMaximum)
{
    MSemaphore semaphore(50);
    std::atomic<int> accepted{0};
    MThread threads[4];
    for (auto& thread : threads)
        ASSERT_TRUE(thread.start(
            [&]
            {
                for (int i = 0; i < 1000; ++i)
                    if (semaphore.release())
                        accepted.fetch_add(1);
            }));
    for (auto& thread : threads)
        thread.join();
    // Of the 4000 releases only 50 fit under the maximum, however the threads interleave.
    EXPECT_EQ(accepted.load(), 50);
    int taken = 0;
    while (semaphore.tryAcquire())
        ++taken;
    EXPECT_EQ(taken, 50);
}
