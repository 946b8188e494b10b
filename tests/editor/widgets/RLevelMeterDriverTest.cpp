/*
 * Checks that the RLevelMeterDriver singleton runs a 50 ms timer only while RLevelMeter instances
 * exist, and that each tick lowers the live meters by 1 dB. It also checks that deleting the
 * singleton does not leave meters reaching for it. Meters are counted by the driver as they are
 * made and dropped as they are destroyed, which is why creating and resetting the unique_ptrs is
 * enough to start and stop the timer.
 */
#include "RLevelMeterDriver.h"
#include "CMessageThread.h"
#include "RLevelMeter.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
std::unique_ptr<RLevelMeter> makeMeter()
{
    return std::make_unique<RLevelMeter>(makeSolidImage(2, 14, juce::Colours::white));
}
} // namespace

TEST(RLevelMeterDriver, TicksEvery50MsExactlyWhileMetersExist)
{
    CMessageThread::run(
        []
        {
            auto first = makeMeter();
            auto& driver = RLevelMeterDriver::getInstance();
            EXPECT_TRUE(driver.isTimerRunning());
            EXPECT_EQ(driver.getTimerInterval(), 50);
            auto second = makeMeter();
            first.reset();
            EXPECT_TRUE(driver.isTimerRunning()) << "one meter is left";
            second.reset();
            EXPECT_FALSE(driver.isTimerRunning()) << "the last meter is gone";
            EXPECT_EQ(driver.getNumMeters(), 0);
            auto third = makeMeter();
            EXPECT_TRUE(driver.isTimerRunning()) << "a new meter starts it again";
        });
}

TEST(RLevelMeterDriver, EachTickLowersEveryLiveMeterByOneDecibel)
{
    CMessageThread::run(
        []
        {
            auto a = makeMeter();
            auto b = makeMeter();
            auto c = makeMeter();
            c->setMinDb(-2.0f);
            auto& driver = RLevelMeterDriver::getInstance();
            b.reset(); // the driver must not reach it any more
            // Calling timerCallback directly makes one tick happen at once, without waiting for
            // the timer.
            driver.timerCallback();
            EXPECT_EQ(a->getLevel(), -1.0f);
            EXPECT_EQ(c->getLevel(), -1.0f);
            for (int tick = 0; tick < 5; ++tick)
                driver.timerCallback();
            EXPECT_EQ(a->getLevel(), -6.0f);
            // c's minimum is -2, so its level stops falling once it is below that: it is at -3
            // after six ticks, while a reaches -6.
            EXPECT_EQ(c->getLevel(), -3.0f) << "rests one tick below its minimum";
        });
}

TEST(RLevelMeterDriver, TheTimerLowersTheLevelOnTheMessageThread)
{
    std::unique_ptr<RLevelMeter> meter;
    CMessageThread::run([&] { meter = makeMeter(); });
    float level = 0.0f;
    // Polls every 10 ms for up to about two seconds, reading the level on the message thread each
    // time, until the real timer has lowered it below 0.
    for (int wait = 0; wait < 200 && level >= 0.0f; ++wait)
    {
        juce::Thread::sleep(10);
        CMessageThread::run([&] { level = meter->getLevel(); });
    }
    EXPECT_LT(level, 0.0f);
    CMessageThread::run([&] { meter.reset(); });
}

TEST(RLevelMeterDriver, MetersThatOutliveTheDriverDoNotMakeANewOne)
{
    CMessageThread::run(
        []
        {
            auto meter = makeMeter();
            // The framework deletes the driver at shutdown, perhaps before the last meter goes.
            delete &RLevelMeterDriver::getInstance();
            EXPECT_EQ(RLevelMeterDriver::getExistingInstance(), nullptr);
            // Destroying the meter after the driver is gone leaves no driver behind, so the
            // meter's destructor does not create a new one.
            meter.reset();
            EXPECT_EQ(RLevelMeterDriver::getExistingInstance(), nullptr);
            auto later = makeMeter();
            ASSERT_NE(RLevelMeterDriver::getExistingInstance(), nullptr);
            EXPECT_TRUE(RLevelMeterDriver::getExistingInstance()->isTimerRunning());
        });
}
