/*
 * Exercises CKnob on the message thread with strips from WidgetTestSupport. It covers the frame
 * count taken from a strip's shape or set explicitly, which frame a value shows, and the plain
 * grey painted when there is no usable strip. shownFrame samples the centre of the drawn knob and
 * lets frameOfPixel turn that colour into a frame index.
 */
#include "CKnob.h"
#include "CMessageThread.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
// The colour expected wherever a knob has nothing to draw.
const juce::Colour plainGrey(0xffd3d3d3);

int shownFrame(CKnob& knob)
{
    return frameOfPixel(snapshotOf(knob).getPixelAt(knob.getFrameWidth() / 2, knob.getFrameHeight() / 2));
}
} // namespace

// With no frame count, frames are square on the strip's shorter side. 64 x 1280 gives 20 vertical
// frames and 1280 x 64 gives 20 horizontal ones, while 64 x 100 gives one frame, since 100 / 64
// rounds down. The position is kept and the size becomes one 64 x 64 frame.
TEST(CKnob, TheStripsShapeGivesSquareFrames)
{
    struct Case
    {
        int width;
        int height;
        int frames;
        bool vertical;
    };
    const Case cases[] = {{64, 1280, 20, true}, {1280, 64, 20, false}, {64, 64, 1, true}, {64, 100, 1, true}};
    CMessageThread::run(
        [&]
        {
            for (const auto& c : cases)
            {
                CKnob knob;
                knob.setTopLeftPosition(7, 9);
                knob.setImage(makeSolidImage(c.width, c.height, juce::Colours::red));
                EXPECT_EQ(knob.getNumFrames(), c.frames) << c.width << " x " << c.height;
                EXPECT_EQ(knob.isVerticalStrip(), c.vertical) << c.width << " x " << c.height;
                EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(7, 9, 64, 64))
                    << c.width << " x " << c.height;
            }
        });
}

// Without a count this strip reads as 30 square frames, and a count of 0 leaves that unchanged. A
// count of 20 makes each frame 100 x 150 and resizes the knob to match, and value 1.0 then shows
// the last frame, 19.
TEST(CKnob, AFrameCountSetsTheFrameSize)
{
    CMessageThread::run(
        []
        {
            CKnob knob;
            knob.setImage(makeFilmstrip(100, 150, 20));
            knob.setFrameCount(0);
            EXPECT_EQ(knob.getNumFrames(), 30) << "counts below 1 change nothing";
            knob.setFrameCount(20);
            EXPECT_EQ(knob.getNumFrames(), 20);
            EXPECT_EQ(knob.getBounds().getWidth(), 100);
            EXPECT_EQ(knob.getBounds().getHeight(), 150);
            knob.setValue(1.0);
            EXPECT_EQ(shownFrame(knob), 19);

            CKnob sideBySide;
            sideBySide.setImage(makeFilmstrip(30, 20, 10, true));
            sideBySide.setFrameCount(10);
            EXPECT_EQ(sideBySide.getFrameWidth(), 30);
            EXPECT_EQ(sideBySide.getFrameHeight(), 20);
        });
}

// All five cases fit frame = floor(value x 60) - 1, floored at 0. For example, 0.5 gives 30 - 1 =
// 29, 0.99 gives 59 - 1 = 58, and 0.02 gives 1 - 1 = 0. The same holds for both orientations.
TEST(CKnob, TheValuePicksTheFrame)
{
    struct Case
    {
        double value;
        int frame;
    };
    // Frame 0 covers up to just under two frames' worth; the last frame only the very end.
    const Case cases[] = {{0.0, 0}, {0.02, 0}, {0.5, 29}, {1.0, 59}, {0.99, 58}};
    CMessageThread::run(
        [&]
        {
            for (const bool horizontal : {false, true})
                for (const auto& c : cases)
                {
                    CKnob knob;
                    knob.setImage(makeFilmstrip(12, 12, 60, horizontal));
                    knob.setValue(c.value, juce::dontSendNotification);
                    EXPECT_EQ(shownFrame(knob), c.frame)
                        << "value " << c.value << ", horizontal " << horizontal;
                }
        });
}

// Three ways to have no strip: never setting one, setting a null image, and replacing a strip with
// a null image. Each paints grey. With a null image a frame count is ignored, the frame count
// stays 0, and the bounds set before are kept.
TEST(CKnob, AKnobWithoutAUsableStripPaintsPlainGrey)
{
    CMessageThread::run(
        []
        {
            CKnob bare;
            bare.setSize(40, 40);
            EXPECT_EQ(snapshotOf(bare).getPixelAt(20, 20), plainGrey);

            CKnob nullStrip;
            nullStrip.setBounds(3, 4, 40, 40);
            nullStrip.setImage(juce::Image());
            nullStrip.setFrameCount(10);
            EXPECT_EQ(nullStrip.getNumFrames(), 0);
            EXPECT_EQ(nullStrip.getBounds(), juce::Rectangle<int>(3, 4, 40, 40)) << "the layout's size stays";
            nullStrip.setValue(1.0);
            const auto image = snapshotOf(nullStrip);
            EXPECT_EQ(image.getPixelAt(0, 0), plainGrey);
            EXPECT_EQ(image.getPixelAt(39, 39), plainGrey);

            CKnob replaced;
            replaced.setImage(makeFilmstrip(12, 12, 5));
            replaced.setImage(juce::Image());
            replaced.setSize(12, 12);
            EXPECT_EQ(snapshotOf(replaced).getPixelAt(6, 6), plainGrey);
        });
}

// The count is capped at the number of one-pixel rows, 12, so the knob is one pixel high, and
// value 1.0 shows frame 11.
TEST(CKnob, AFrameCountAboveTheStripsLengthIsLimitedToIt)
{
    CMessageThread::run(
        []
        {
            CKnob knob;
            knob.setImage(makeFilmstrip(6, 1, 12)); // 6 x 12: two square frames, twelve one-pixel rows
            knob.setFrameCount(1000);
            EXPECT_EQ(knob.getNumFrames(), 12);
            EXPECT_EQ(knob.getHeight(), 1);
            knob.setValue(1.0);
            EXPECT_EQ(frameOfPixel(snapshotOf(knob).getPixelAt(3, 0)), 11);
        });
}
