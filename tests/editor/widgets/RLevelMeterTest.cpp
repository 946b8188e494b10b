/*
 * Checks how RLevelMeter handles levels in dB, their fall of 1 dB per decay, and how the level is
 * drawn. The level is shown either as a vertical or horizontal bar cropped from the meter image,
 * or, in LED mode, as the whole image with an opacity that depends on the level. Most cases first
 * bring the meter to rest below its minimum through showLevel, so every case starts from the same
 * low level. The drawing is read back from snapshots by counting rows or columns that hold any
 * opaque pixel.
 */
#include "RLevelMeter.h"
#include "CMessageThread.h"
#include "RLevelMeterDriver.h"
#include "WidgetTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
const juce::Colour lit(0xff20c040);
} // namespace

TEST(RLevelMeter, ANewMeterShowsFullScaleAndComesToRestAfter31Ticks)
{
    CMessageThread::run(
        []
        {
            RLevelMeter meter(makeSolidImage(2, 14, lit));
            EXPECT_EQ(meter.getLevel(), 0.0f);
            EXPECT_EQ(countOpaqueRows(snapshotOf(meter)), 14);
            int ticks = 0;
            // The default range is -30..0, so counting 0, -1, ... -30 takes 31 decays before the
            // level drops below the minimum.
            while (meter.getLevel() >= meter.getMinDb())
            {
                meter.decay();
                ++ticks;
            }
            EXPECT_EQ(ticks, 31);
            EXPECT_EQ(meter.getLevel(), -31.0f);
            meter.decay();
            EXPECT_EQ(meter.getLevel(), -31.0f) << "a meter at rest stays there";
            EXPECT_EQ(countOpaqueRows(snapshotOf(meter)), 0);
        });
}

TEST(RLevelMeter, GainsBecomeDecibelsAndOnlyRaiseTheLevel)
{
    struct Case
    {
        float gain;
        float expectedDb;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Expected values are 20 * log10(gain): 2 gives 6.0206 and 0.5 gives -6.0206. Zero, negative,
    // NaN and very small gains all read -100.
    const Case cases[] = {{0.0f, -100.0f}, {1e-6f, -100.0f}, {-1.0f, -100.0f}, {nan, -100.0f},
                          {1.0f, 0.0f},    {2.0f, 6.0206f},  {0.5f, -6.0206f}};
    CMessageThread::run(
        [&]
        {
            for (const auto& c : cases)
            {
                RLevelMeter meter(makeSolidImage(2, 14, lit));
                // The minimum is lowered so the meter rests at -151, below the -100 that the
                // silent gains give. Otherwise setGain, which only raises the level, could not
                // bring it there.
                meter.setMinDb(-150.0f);
                bringToRest(meter);
                meter.setGain(c.gain);
                EXPECT_NEAR(meter.getLevel(), c.expectedDb, 1e-3) << "gain " << c.gain;
            }
            RLevelMeter meter(makeSolidImage(2, 14, lit));
            meter.setGain(0.1f);
            EXPECT_EQ(meter.getLevel(), 0.0f) << "a lower level is ignored";
        });
}

TEST(RLevelMeter, AnInfiniteGainDoesNotHoldTheMeterForever)
{
    CMessageThread::run(
        []
        {
            RLevelMeter meter(makeSolidImage(2, 14, lit));
            meter.setGain(std::numeric_limits<float>::infinity());
            // Neither infinity raises the level above 0, so decay can still bring the meter to
            // rest.
            meter.setLevel(std::numeric_limits<float>::infinity());
            EXPECT_EQ(meter.getLevel(), 0.0f);
            bringToRest(meter);
            EXPECT_EQ(meter.getLevel(), -31.0f);
        });
}

TEST(RLevelMeter, AVerticalBarLightsRowsFromTheBottom)
{
    struct Case
    {
        float dB;
        int litRows;
    };
    // -15 dB of -30..0 leaves the top 7 of 14 rows unlit; overs show the full bar, never less.
    const Case cases[] = {{0.0f, 14}, {-15.0f, 7}, {-30.0f, 0}, {-31.0f, 0}, {6.0f, 14}, {-3.0f, 13}};
    CMessageThread::run(
        [&]
        {
            for (const auto& c : cases)
            {
                RLevelMeter meter(makeSolidImage(2, 14, lit));
                ASSERT_FALSE(meter.isHorizontal());
                showLevel(meter, c.dB);
                const auto image = snapshotOf(meter);
                // -3 dB is 0.9 of the range, which is 12.6 of the 14 rows, and 13 rows are
                // expected to be lit.
                EXPECT_EQ(countOpaqueRows(image), c.litRows) << c.dB << " dB";
                if (c.litRows > 0)
                {
                    // Row 13 is the bottom row of the 14, so the lit part begins at the bottom
                    // edge.
                    EXPECT_EQ(image.getPixelAt(0, 13), lit) << "lit from the bottom edge";
                }
            }
        });
}

TEST(RLevelMeter, AHorizontalBarLightsColumnsFromTheLeft)
{
    struct Case
    {
        float dB;
        int litColumns;
    };
    // At rest one tick below its minimum a horizontal bar still lights int(100 * 1/30) columns.
    const Case cases[] = {{0.0f, 100}, {-15.0f, 50}, {-31.0f, 3}, {6.0f, 100}};
    CMessageThread::run(
        [&]
        {
            for (const auto& c : cases)
            {
                RLevelMeter meter(makeSolidImage(100, 10, lit));
                ASSERT_TRUE(meter.isHorizontal());
                showLevel(meter, c.dB);
                const auto image = snapshotOf(meter);
                // -15 dB is half the range, which is 50 of the 100 columns.
                EXPECT_EQ(countOpaqueColumns(image), c.litColumns) << c.dB << " dB";
                EXPECT_EQ(image.getPixelAt(0, 5).getAlpha(), 0xff) << c.dB << " dB: lit from the left edge";
            }
        });
}

TEST(RLevelMeter, LedModeShowsTheWholePictureWithAnOpacityThatFollowsTheLevel)
{
    struct Case
    {
        float dB;
        int alpha;
    };
    // -15 dB is half the range, and half of 255 is expected as 128, within 2.
    const Case cases[] = {{0.0f, 255}, {-15.0f, 128}, {-30.0f, 0}, {-31.0f, 0}, {6.0f, 255}};
    CMessageThread::run(
        [&]
        {
            for (const auto& c : cases)
            {
                RLevelMeter meter(makeSolidImage(8, 8, lit));
                meter.setLedMode(true);
                showLevel(meter, c.dB);
                const auto image = snapshotOf(meter);
                // Both opposite corners are checked, so it is the whole picture, not a bar, that
                // takes the opacity.
                EXPECT_NEAR(image.getPixelAt(0, 0).getAlpha(), c.alpha, 2) << c.dB << " dB";
                EXPECT_NEAR(image.getPixelAt(7, 7).getAlpha(), c.alpha, 2) << c.dB << " dB";
            }
        });
}

TEST(RLevelMeter, TheMaximumChangesOnlyWhileItLiesAboveTheMinimum)
{
    CMessageThread::run(
        []
        {
            RLevelMeter stuck(makeSolidImage(2, 14, lit));
            stuck.setMinDb(0.0f);
            // setMaxDb(10) is refused while the current maximum of 0 does not lie above the
            // minimum of 0.
            stuck.setMaxDb(10.0f);
            EXPECT_EQ(stuck.getMaxDb(), 0.0f);

            RLevelMeter wide(makeSolidImage(2, 14, lit));
            wide.setMinDb(-40.0f);
            wide.setMaxDb(6.0f);
            EXPECT_EQ(wide.getMinDb(), -40.0f);
            EXPECT_EQ(wide.getMaxDb(), 6.0f);
            // -17 dB sits 23 dB into the 46 dB range.
            showLevel(wide, -17.0f);
            EXPECT_EQ(countOpaqueRows(snapshotOf(wide)), 7) << "half of -40..6 lights half the bar";
        });
}

TEST(RLevelMeter, AnEmptyOrInvertedRangeDrawsNothing)
{
    CMessageThread::run(
        []
        {
            for (const bool led : {false, true})
                for (const float minDb : {0.0f, 10.0f})
                {
                    RLevelMeter meter(makeSolidImage(2, 14, lit));
                    meter.setLedMode(led);
                    meter.setMinDb(minDb);
                    meter.setLevel(minDb); // level == minDb == maxDb: 0 / 0 as written
                    EXPECT_TRUE(isFullyTransparent(snapshotOf(meter))) << "led " << led << ", min " << minDb;
                    // Both helpers return fixed results here: a height of 14, the full image, and
                    // a width of 0.
                    EXPECT_EQ(meter.levelToHeight(meter.getLevel()), 14);
                    EXPECT_EQ(meter.levelToWidth(meter.getLevel()), 0);
                }
        });
}

TEST(RLevelMeter, ANullImageGivesAnEmptyMeterThatDrawsNothing)
{
    CMessageThread::run(
        []
        {
            RLevelMeter meter{juce::Image()};
            // A null image gives the meter no size of its own.
            EXPECT_EQ(meter.getWidth(), 0);
            EXPECT_EQ(meter.getHeight(), 0);
            meter.setSize(10, 10);
            EXPECT_TRUE(isFullyTransparent(snapshotOf(meter)));
        });
}
