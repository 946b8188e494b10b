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
        passes.notify_all();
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

// Waits, without waking the thread, until the client has been served at least once; false after a
// time no pass takes, even in a sanitizer build, so that a thread that never serves it fails the
// test with a message instead of hanging it.
bool servedWithinPatience(const CountingClient& client)
{
    constexpr auto patience = std::chrono::seconds(30);
    const auto end = std::chrono::steady_clock::now() + patience;
    while (client.passes.load() == 0)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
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

namespace
{
// How a client comes and goes: registered, started, or both, in the order an instrument uses.
struct Visit
{
    const char* name;
    bool registers;
    bool starts;
};

void arrive(const Visit& visit, CountingClient& client)
{
    if (visit.registers)
    {
        ASSERT_TRUE(WUDAddThreadClient(&client));
    }
    if (visit.starts)
        WUDStartEngine();
}

void leave(const Visit& visit, CountingClient& client)
{
    if (visit.registers)
        WUDRemoveThreadClient(&client);
    if (visit.starts)
        WUDStopEngine();
}
} // namespace

TEST(WUDStreamingThreads, TheEngineGoesWithItsLastClientAndANewClientGetsANewOne)
{
    const Visit visits[] = {{"registered and started", true, true},
                            {"registered only", true, false},
                            {"started only", false, true}};
    for (const auto& visit : visits)
    {
        SCOPED_TRACE(visit.name);
        ASSERT_FALSE(WUDHasEngine());
        CountingClient first, second;
        arrive(visit, first);
        arrive(visit, second);
        EXPECT_TRUE(WUDHasEngine());
        leave(visit, first);
        EXPECT_TRUE(WUDHasEngine()) << "the second client is still there";
        leave(visit, second);
        EXPECT_FALSE(WUDHasEngine()) << "the last client has left";

        // Wake-ups and fills that find no engine change nothing and wait for nothing.
        WUDWakeThread();
        WUDChunkFilled();
        EXPECT_EQ(WUDChunkFillCount(), 0u);
        EXPECT_FALSE(WUDWaitForChunkFill(0, std::chrono::microseconds(0)));
        EXPECT_FALSE(WUDHasEngine());
    }

    // A later instrument gets an engine that serves it.
    CountingClient later;
    ASSERT_TRUE(WUDAddThreadClient(&later));
    WUDStartEngine();
    EXPECT_TRUE(WUDHasEngine());
    EXPECT_TRUE(servedAgain(later));
    WUDRemoveThreadClient(&later);
    WUDStopEngine();
    EXPECT_FALSE(WUDHasEngine());
}

TEST(WUDStreamingThreads, ClientsComingAndGoingFromTwoThreadsMakeAndFreeTheEngineSafely)
{
    constexpr int rounds = 300;
    std::atomic<bool> done{false};
    // What the audio thread and the streaming thread do without the engine's lock, all the time.
    std::thread audio(
        [&]
        {
            while (!done.load())
            {
                WUDWakeThread();
                WUDChunkFilled();
                WUDWaitForChunkFill(WUDChunkFillCount(), std::chrono::microseconds(0));
            }
        });
    // Each round an instrument's whole life, served once by the thread it started or shares.
    const auto comeAndGo = []
    {
        for (int round = 0; round < rounds; ++round)
        {
            CountingClient client;
            ASSERT_TRUE(WUDAddThreadClient(&client));
            WUDStartEngine();
            // Registered before this wake-up, so a pass after it serves the client; the start
            // held keeps the thread there for it.
            WUDWakeThread();
            const bool served = servedWithinPatience(client);
            // Gone before the client is, served or not.
            WUDRemoveThreadClient(&client);
            WUDStopEngine();
            ASSERT_TRUE(served) << "round " << round
                                << ": no pass served a client registered before a wake-up";
        }
    };
    std::thread other(comeAndGo);
    comeAndGo();
    other.join();
    done = true;
    audio.join();
    EXPECT_FALSE(WUDIsStreamingThreadRunning());
    EXPECT_FALSE(WUDHasEngine());
}
