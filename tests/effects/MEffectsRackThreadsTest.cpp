// applySettings from several threads at once while the audio thread processes: the stages must
// always hold the values of one whole settings record, and the newest record must win.
#include "MEffectsRack.h"
#include "MSettingsMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// Stops and joins the writers however the test ends, so a failed assertion does not leave a
// joinable thread behind.
struct Writers
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    ~Writers() { join(); }
    void join()
    {
        stop = true;
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }
};

MInstrumentParams variant(int k)
{
    MInstrumentParams p{};
    p.delayEnable = 1;
    p.chorusEnable = 1;
    p.delayTime = float(k + 1) / 128.0f; // exact: 375 (k + 1) samples at 48 kHz
    p.delayFeedback = 0.1f * float(k + 1);
    p.delayMix = 0.05f * float(k + 1);
    p.chorusFrequency = float(k + 1);
    p.chorusMod = 0.1f * float(k + 1);
    return p;
}

} // namespace

TEST(MEffectsRackThreads, StagesAlwaysHoldOneWholeRecord)
{
    auto rack = std::make_unique<MEffectsRack>();
    constexpr int variants = 6;
    // One record in force before the writers start, so the first sample never sees the defaults:
    // published is not yet taken, and a take finds nothing while the newest is still being written.
    rack->applySettings(variant(0));
    float firstLeft = 0.0f, firstRight = 0.0f;
    rack->processSample(firstLeft, firstRight);
    ASSERT_EQ(rack->getDelay().getLengthLeft(), 375);
    Writers writers;
    for (int w = 0; w < 2; ++w)
    {
        writers.threads.emplace_back(
            [&, w]
            {
                for (int i = 0; !writers.stop.load(std::memory_order_relaxed); ++i)
                    rack->applySettings(variant((i + w) % variants));
            });
    }
    for (int n = 0; n < 200000; ++n)
    {
        if (n % 1000 == 0)
            rack->applySettings(variant(n / 1000 % variants)); // the audio thread writes too
        float l = 0.1f, r = -0.1f;
        rack->processSample(l, r);
        const MDelay& delay = rack->getDelay();
        const int k = delay.getLengthLeft() / 375 - 1;
        ASSERT_GE(k, 0);
        ASSERT_LT(k, variants);
        const MInstrumentParams expected = variant(k);
        ASSERT_EQ(delay.getLengthRight(), delay.getLengthLeft());
        ASSERT_EQ(delay.getFeedback(), expected.delayFeedback) << n;
        ASSERT_EQ(delay.getMixSmoother().getTarget(), expected.delayMix) << n;
        ASSERT_EQ(rack->getChorus().getLeftOscillator().getFrequency(), expected.chorusFrequency) << n;
        ASSERT_EQ(rack->getChorus().getDepthSmoother().getTarget(), expected.chorusMod) << n;
    }
    writers.join();

    // Once the writers are done, the last record published is the one in force.
    rack->applySettings(variant(4));
    float l = 0.0f, r = 0.0f;
    rack->processSample(l, r);
    EXPECT_EQ(rack->getDelay().getLengthLeft(), 5 * 375);
}

TEST(MSettingsMailboxThreads, EveryRecordTakenIsWholeAndTheLastOneWins)
{
    struct Record
    {
        int a, b;
    };
    MSettingsMailbox<Record> mailbox;
    std::atomic<int> counter{1};
    Writers writers;
    for (int w = 0; w < 3; ++w)
    {
        writers.threads.emplace_back(
            [&]
            {
                while (!writers.stop.load(std::memory_order_relaxed))
                {
                    const int v = counter.fetch_add(1);
                    mailbox.publish({v, -v});
                }
            });
    }
    int taken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (taken < 5000 && std::chrono::steady_clock::now() < deadline)
    {
        Record r;
        if (mailbox.take(r))
        {
            ASSERT_EQ(r.a, -r.b);
            ++taken;
        }
    }
    writers.join();
    EXPECT_EQ(taken, 5000);

    mailbox.publish({-7, 7});
    Record last{};
    ASSERT_TRUE(mailbox.take(last));
    EXPECT_EQ(last.a, -7);
    EXPECT_FALSE(mailbox.take(last));
}
