/*
 * Checks that RVUMeter cuts a vertical filmstrip into frames and shows the frame its level picks.
 * Frames made by makeFilmstrip are solid colours that encode their index, so shownFrame reads the
 * centre pixel of a snapshot and decodes it. A result of -1 means no frame colour was drawn.
 * showLevel accepts the meter as an RLevelMeter, so it and setLevel drive it the same way they
 * drive a bar meter.
 */
#include "RVUMeter.h"
#include "CMessageThread.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The frame the meter shows, read from its snapshot's centre.
int shownFrame(RVUMeter& meter)
{
    const auto image = snapshotOf(meter);
    return frameOfPixel(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2));
}
} // namespace

TEST(RVUMeter, ASquareFrameFilmstripGivesItsFramesAndAOneFrameMeter)
{
    CMessageThread::run(
        []
        {
            // A 100 x 6000 strip holds 60 square 100 x 100 frames, and the meter takes the size of
            // one frame.
            RVUMeter meter(makeFilmstrip(100, 100, 60));
            EXPECT_EQ(meter.getFrameCount(), 60);
            EXPECT_EQ(meter.getBounds(), juce::Rectangle<int>(0, 0, 100, 100));
            EXPECT_EQ(meter.getMinDb(), -20.0f);
            EXPECT_EQ(meter.getMaxDb(), 0.0f);
        });
}

TEST(RVUMeter, TheLevelPicksTheFrame)
{
    struct Case
    {
        float dB;
        int frame;
    };
    // -20..0 dB over 60 frames: -10 dB shows frame 29; levels above the top stay on the last frame.
    const Case cases[] = {{0.0f, 59},  {-10.0f, 29}, {-20.0f, 0}, {-21.0f, 0},
                          {-5.0f, 44}, {3.0f, 59},   {6.0f, 59}};
    CMessageThread::run(
        [&]
        {
            for (const auto& c : cases)
            {
                RVUMeter meter(makeFilmstrip(10, 10, 60));
                showLevel(meter, c.dB);
                // The frame index is the range fraction times 59, cut to an int. For -5 dB this
                // gives 0.75 * 59 = 44.25, hence 44.
                EXPECT_EQ(shownFrame(meter), c.frame) << c.dB << " dB";
                EXPECT_EQ(meter.getFrameIndex(), c.frame) << c.dB << " dB";
            }
        });
}

TEST(RVUMeter, ALayoutRangeSpreadsTheFramesOverIt)
{
    CMessageThread::run(
        []
        {
            RVUMeter meter(makeFilmstrip(10, 10, 60));
            meter.setMinDb(-40.0f);
            meter.setMaxDb(6.0f);
            showLevel(meter, -41.0f);
            EXPECT_EQ(shownFrame(meter), 0) << "at rest below the range: the left stop";
            meter.setLevel(6.0f);
            EXPECT_EQ(shownFrame(meter), 59);
            // 9 dB is above the 6 dB maximum, so the meter stays on the last frame.
            meter.setLevel(9.0f);
            EXPECT_EQ(shownFrame(meter), 59);
        });
}

TEST(RVUMeter, AFrameCountSetsNonSquareFrames)
{
    CMessageThread::run(
        []
        {
            // A 100 x 3000 strip holds 30 square frames; a count of 20 makes each frame 150 tall.
            RVUMeter meter(makeFilmstrip(100, 150, 20));
            EXPECT_EQ(meter.getFrameCount(), 30) << "square frames at first";
            meter.setFrameCount(1);
            EXPECT_EQ(meter.getFrameCount(), 30) << "a count below 2 is ignored";
            meter.setFrameCount(20);
            EXPECT_EQ(meter.getFrameCount(), 20);
            EXPECT_EQ(meter.getBounds(), juce::Rectangle<int>(0, 0, 100, 150));
            showLevel(meter, 0.0f);
            EXPECT_EQ(shownFrame(meter), 19);
        });
}

TEST(RVUMeter, UnusableFilmstripsAndRangesDrawNothing)
{
    CMessageThread::run(
        []
        {
            // A 20 x 10 strip is shorter than a single square 20 x 20 frame.
            RVUMeter wide(makeFilmstrip(20, 10, 1));
            EXPECT_EQ(wide.getFrameCount(), 0) << "no square frame in a strip wider than tall";
            wide.setSize(20, 10);
            EXPECT_TRUE(isFullyTransparent(snapshotOf(wide)));

            RVUMeter none{juce::Image()};
            EXPECT_EQ(none.getFrameCount(), 0);
            none.setSize(10, 10);
            EXPECT_TRUE(isFullyTransparent(snapshotOf(none)));

            RVUMeter empty(makeFilmstrip(10, 10, 60));
            empty.setMinDb(0.0f);
            EXPECT_TRUE(isFullyTransparent(snapshotOf(empty))) << "level 0 in the range 0..0";
        });
}

TEST(RVUMeter, AFrameCountAboveTheStripHeightIsLimitedToIt)
{
    CMessageThread::run(
        []
        {
            RVUMeter meter(makeFilmstrip(4, 1, 8)); // 4 x 8: two square frames, eight one-pixel rows
            meter.setFrameCount(1000);
            // 1000 rows would be less than a pixel each, so the count stops at the strip's 8 rows
            // of height.
            EXPECT_EQ(meter.getFrameCount(), 8);
            EXPECT_EQ(meter.getBounds(), juce::Rectangle<int>(0, 0, 4, 1));
            EXPECT_EQ(frameOfPixel(snapshotOf(meter).getPixelAt(0, 0)), 7) << "full scale: the last row";
        });
}
