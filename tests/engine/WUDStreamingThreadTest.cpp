#include "WUDStreamingThread.h"
#include "WUDThreadClient.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{
struct CountingClient : WUDThreadClient
{
    void service() override
    {
        passes.fetch_add(1);
        if (slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::atomic<int> passes{0};
    bool slow = false;
};

// Wakes the thread until the client has been served at least once more, or a second has passed.
bool servedAgain(CountingClient& client)
{
    const int before = client.passes.load();
    for (int i = 0; i < 1000; ++i)
    {
        WUDWakeThread();
        if (client.passes.load() > before)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
} // namespace

TEST(WUDStreamingThreads, TheFirstStartRunsTheThreadAndTheLastStopEndsIt)
{
    ASSERT_FALSE(WUDIsStreamingThreadRunning());
    CountingClient first, second;
    ASSERT_TRUE(WUDAddThreadClient(&first));
    WUDStartEngine();
    ASSERT_TRUE(WUDAddThreadClient(&second));
    WUDStartEngine();
    EXPECT_TRUE(servedAgain(first));
    EXPECT_TRUE(servedAgain(second));

    WUDRemoveThreadClient(&first);
    WUDStopEngine();
    EXPECT_TRUE(WUDIsStreamingThreadRunning()) << "the second instrument still streams";
    const int firstPasses = first.passes.load();
    EXPECT_TRUE(servedAgain(second));
    EXPECT_EQ(first.passes.load(), firstPasses) << "a removed client is never served again";

    WUDRemoveThreadClient(&second);
    WUDStopEngine();
    EXPECT_FALSE(WUDIsStreamingThreadRunning());
    WUDStopEngine(); // unbalanced: ignored
    EXPECT_FALSE(WUDIsStreamingThreadRunning());

    // A later instrument starts a new thread.
    CountingClient third;
    ASSERT_TRUE(WUDAddThreadClient(&third));
    WUDStartEngine();
    EXPECT_TRUE(servedAgain(third));
    WUDRemoveThreadClient(&third);
    WUDStopEngine();
    EXPECT_FALSE(WUDIsStreamingThreadRunning());
}

TEST(WUDStreamingThreads, RemovalWaitsForAPassInProgressAndStopDoesNotWaitForWakeUps)
{
    CountingClient slow;
    slow.slow = true;
    ASSERT_TRUE(WUDAddThreadClient(&slow));
    WUDStartEngine();
    // A full semaphore: stop must still end the thread after the pass in progress.
    for (int i = 0; i < 2000; ++i)
        WUDWakeThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    WUDRemoveThreadClient(&slow);
    const int passes = slow.passes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(slow.passes.load(), passes);
    const auto before = std::chrono::steady_clock::now();
    WUDStopEngine();
    EXPECT_FALSE(WUDIsStreamingThreadRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST(WUDStreamingThreads, ClientsComeAndGoWhileTheThreadServes)
{
    WUDStartEngine();
    std::atomic<bool> done{false};
    std::thread waker(
        [&]
        {
            while (!done.load())
            {
                WUDWakeThread();
                std::this_thread::yield();
            }
        });
    for (int round = 0; round < 200; ++round)
    {
        CountingClient client;
        ASSERT_TRUE(WUDAddThreadClient(&client));
        if (round % 3 == 0)
        {
            WUDStartEngine();
            WUDStopEngine();
        }
        WUDRemoveThreadClient(&client);
    }
    done = true;
    waker.join();
    WUDStopEngine();
    EXPECT_FALSE(WUDIsStreamingThreadRunning());
}
