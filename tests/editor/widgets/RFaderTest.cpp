/*
 * Checks RFader's geometry and mouse handling using a solid 31 x 34 thumb. FaderRig builds the
 * fader, wires in a recording delegate, and sends it synthetic clicks, drags and wheel turns.
 * thumbEdge finds the thumb's leading edge by scanning a snapshot along column (or row) 5 for the
 * thumb colour. Each report the fader makes lands in the delegate's list together with the value
 * at that moment and whether it came as a jump, so tests can count reports as well as read the
 * value.
 */
#include "RFader.h"
#include "CMessageThread.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
const juce::Colour thumbColour(0xff3080f0);

struct Report
{
    float value;
    bool byJump;
};

// Records what the fader reports.
class CRecordingDelegate : public RFaderDelegate
{
public:
    void faderValueChanged(RFader* fader, bool byJump) override
    {
        // The value is read back from the fader inside the callback, so the record holds the value
        // as it stood when the report was made.
        reports.push_back({fader->getValue(), byJump});
    }
    std::vector<Report> reports;
};

// A vertical fader 200 high with a 31 x 34 thumb: a travel of 166.
struct FaderRig
{
    // The defaults give a vertical 31 x 200 fader. The thumb image stays 31 x 34 whatever the
    // rig's size, so a horizontal rig 200 wide has a travel of 200 - 31 = 169.
    explicit FaderRig(int width = 31, int height = 200, bool vertical = true)
    {
        fader.setImage(makeSolidImage(31, 34, thumbColour));
        fader.setVertical(vertical);
        fader.setSize(width, height);
        fader.setDelegate(&delegate);
    }

    // The top edge of the thumb in a snapshot (or the left edge for a horizontal fader); -1 for none.
    int thumbEdge()
    {
        const auto image = snapshotOf(fader);
        const int length = fader.isVertical() ? image.getHeight() : image.getWidth();
        for (int i = 0; i < length; ++i)
        {
            const auto pixel = fader.isVertical() ? image.getPixelAt(5, i) : image.getPixelAt(i, 5);
            if (pixel == thumbColour)
                return i;
        }
        return -1;
    }

    void click(float x, float y)
    {
        // Both events carry the same press point and current position, so mouseEventAt marks them
        // as not dragged.
        fader.mouseDown(mouseEventAt(fader, {x, y}, {x, y}));
        fader.mouseUp(mouseEventAt(fader, {x, y}, {x, y}));
    }

    void drag(juce::Point<float> from, juce::Point<float> to)
    {
        fader.mouseDown(mouseEventAt(fader, from, from));
        // The drag and the release keep the original press point, so the fader can measure the
        // distance moved from it.
        fader.mouseDrag(mouseEventAt(fader, to, from));
        fader.mouseUp(mouseEventAt(fader, to, from));
    }

    void wheel(float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details{deltaX, deltaY, false, false, false};
        fader.mouseWheelMove(mouseEventAt(fader, {5.0f, 5.0f}, {5.0f, 5.0f}), details);
    }

    RFader fader;
    CRecordingDelegate delegate;
};
} // namespace

TEST(RFader, TheThumbFollowsTheValueAlongTheTravel)
{
    struct Case
    {
        float value;
        int top;
    };
    // The thumb's top is the travel times one minus the value, cut to an int. For 0.25 this gives
    // 0.75 * 166 = 124.5, hence 124.
    const Case cases[] = {{1.0f, 0}, {0.0f, 166}, {0.5f, 83}, {0.25f, 124}};
    CMessageThread::run(
        [&]
        {
            for (const auto& c : cases)
            {
                FaderRig rig;
                EXPECT_EQ(rig.fader.getTravel(), 166);
                rig.fader.setValue(c.value, true, false);
                EXPECT_EQ(rig.fader.valueToY(), c.top);
                EXPECT_EQ(rig.thumbEdge(), c.top) << "value " << c.value;
            }
            FaderRig horizontal(200, 40, false);
            horizontal.fader.setValue(0.5f, true, false);
            EXPECT_EQ(horizontal.thumbEdge(), 84) << "left edge at int(169 * 0.5)";
        });
}

TEST(RFader, APressBesideTheThumbJumpsThereOnRelease)
{
    CMessageThread::run(
        []
        {
            FaderRig rig;
            // Row 83 lies below the thumb, which covers rows 0 to 33 at value 1, and 1 - 83 / 166
            // gives 0.5.
            rig.click(10.0f, 83.0f);
            EXPECT_EQ(rig.fader.getValue(), 0.5f);
            ASSERT_EQ(rig.delegate.reports.size(), 1u);
            EXPECT_TRUE(rig.delegate.reports[0].byJump);
            EXPECT_EQ(rig.delegate.reports[0].value, 0.5f);
        });
}

TEST(RFader, DraggingTheThumbMovesItByTheDistanceAndReportsADrag)
{
    CMessageThread::run(
        []
        {
            FaderRig rig;
            // The press at row 17 is on the thumb at the top. Moving 20 rows down lowers the value
            // by 20 of the 166 rows of travel.
            rig.drag({10.0f, 17.0f}, {10.0f, 37.0f});
            EXPECT_FLOAT_EQ(rig.fader.getValue(), 1.0f - 20.0f / 166.0f);
            ASSERT_EQ(rig.delegate.reports.size(), 1u);
            EXPECT_FALSE(rig.delegate.reports[0].byJump);

            // Each press lands on the thumb where the previous drag left it, so only the clamping
            // at 0 and at 1 is being tested here.
            rig.drag({10.0f, 30.0f}, {10.0f, 400.0f});
            EXPECT_EQ(rig.fader.getValue(), 0.0f) << "stops at the bottom";
            rig.drag({10.0f, 180.0f}, {10.0f, -300.0f});
            EXPECT_EQ(rig.fader.getValue(), 1.0f) << "stops at the top";
        });
}

TEST(RFader, APressOnTheThumbWithoutMovementChangesNothing)
{
    CMessageThread::run(
        []
        {
            FaderRig rig;
            rig.fader.setValue(0.5f, true, false);
            rig.click(10.0f, 100.0f);
            EXPECT_EQ(rig.fader.getValue(), 0.5f);
            EXPECT_TRUE(rig.delegate.reports.empty());
        });
}

TEST(RFader, ADoubleClickReturnsToTheDefault)
{
    CMessageThread::run(
        []
        {
            FaderRig rig;
            rig.fader.setValue(0.2f, true, false);
            // The default the double click returns to is 1, the same value a new rig starts with.
            rig.fader.mouseDoubleClick(mouseEventAt(rig.fader, {10.0f, 50.0f}, {10.0f, 50.0f}, 2));
            EXPECT_EQ(rig.fader.getValue(), 1.0f);
            ASSERT_EQ(rig.delegate.reports.size(), 1u);
            EXPECT_TRUE(rig.delegate.reports[0].byJump);
            rig.fader.mouseDoubleClick(mouseEventAt(rig.fader, {10.0f, 50.0f}, {10.0f, 50.0f}, 2));
            EXPECT_EQ(rig.delegate.reports.size(), 1u) << "already at the default";
        });
}

TEST(RFader, TheWheelMovesTheValueAndReportsEvenAtTheEnd)
{
    CMessageThread::run(
        []
        {
            FaderRig rig;
            rig.fader.setValue(0.95f, true, false);
            rig.wheel(0.0f, 0.1f);
            // 0.95 + 0.1 is clamped to 1. The next turn finds the value already at 1 and still
            // reports, unlike setValue.
            EXPECT_EQ(rig.fader.getValue(), 1.0f);
            rig.wheel(0.0f, 0.1f);
            EXPECT_EQ(rig.fader.getValue(), 1.0f);
            ASSERT_EQ(rig.delegate.reports.size(), 2u) << "a turn beyond the end reports again";
            EXPECT_TRUE(rig.delegate.reports[1].byJump);

            FaderRig horizontal(200, 40, false);
            horizontal.fader.setValue(0.5f, true, false);
            // The vertical delta of 0.1 moves the value from 0.5 to 0.6, because the horizontal
            // delta is too small to count.
            horizontal.wheel(0.0005f, 0.1f);
            EXPECT_FLOAT_EQ(horizontal.fader.getValue(), 0.6f) << "a tiny horizontal delta is noise";
            // Here the horizontal delta of -0.2 is used instead of the vertical 0.1, taking the
            // value from 0.6 to 0.4.
            horizontal.wheel(-0.2f, 0.1f);
            EXPECT_FLOAT_EQ(horizontal.fader.getValue(), 0.4f)
                << "a horizontal fader follows the horizontal wheel";
        });
}

TEST(RFader, SetValueReportsOnlyWhenAskedAndOnlyOnChange)
{
    CMessageThread::run(
        []
        {
            FaderRig rig;
            rig.fader.setValue(1.0f, true, true);
            EXPECT_TRUE(rig.delegate.reports.empty()) << "the current value changes nothing";
            rig.fader.setValue(0.3f, true, false);
            EXPECT_TRUE(rig.delegate.reports.empty());
            // 0.7 * 166 = 116.2, so the thumb's top is at row 116.
            EXPECT_EQ(rig.thumbEdge(), 116);
            rig.fader.setValue(7.0f, true, true);
            EXPECT_EQ(rig.fader.getValue(), 1.0f);
            EXPECT_EQ(rig.delegate.reports.size(), 1u);
            rig.fader.setValue(std::numeric_limits<float>::quiet_NaN(), true, false);
            EXPECT_EQ(rig.fader.getValue(), 0.0f) << "a value that is no number counts as 0";
            EXPECT_EQ(rig.thumbEdge(), 166);
        });
}

TEST(RFader, ADisabledFaderOrOneWithoutThumbShowsNothing)
{
    CMessageThread::run(
        []
        {
            FaderRig rig;
            rig.fader.setEnabled(false);
            EXPECT_TRUE(isFullyTransparent(snapshotOf(rig.fader)));
            RFader bare;
            bare.setSize(31, 200);
            EXPECT_EQ(bare.getTravel(), 200) << "a missing thumb counts as 0 by 0";
            EXPECT_TRUE(isFullyTransparent(snapshotOf(bare)));
        });
}

TEST(RFader, AFaderNoLargerThanItsThumbIgnoresTheMouseAndTheWheel)
{
    CMessageThread::run(
        []
        {
            // A height of 34 leaves a travel of 0, and a height of 20 leaves less than 0. In both
            // cases the thumb sits at the top and all input is dropped.
            for (const int height : {34, 20})
            {
                FaderRig rig(31, height);
                rig.fader.setValue(0.5f, true, false);
                EXPECT_EQ(rig.fader.valueToY(), 0);
                EXPECT_EQ(rig.thumbEdge(), 0);
                rig.click(10.0f, 5.0f);
                rig.drag({10.0f, 5.0f}, {10.0f, 15.0f});
                rig.wheel(0.0f, 0.1f);
                rig.fader.mouseDoubleClick(mouseEventAt(rig.fader, {10.0f, 5.0f}, {10.0f, 5.0f}, 2));
                EXPECT_EQ(rig.fader.getValue(), 0.5f) << "height " << height;
                EXPECT_TRUE(rig.delegate.reports.empty()) << "height " << height;
            }
        });
}
