/*
 * Checks the loading overlay laid out and painted without a window. The spinner, hint label and
 * progress bar are stacked in the middle, the overlay starts light grey and indeterminate, and its
 * text and bar colours are derived from a background colour. showOver then makes it cover a
 * parent's whole area.
 */
#include "CLoadingComponent.h"
#include "CMessageThread.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

// The cases fit spinner y = (height - 125) / 2 rounded down: 250 gives 62, and 242 gives 58. The
// label sits 10 below the spinner at full width, and the bar 10 below the label, inset 50 on each
// side, so 600 gives 500 wide.
TEST(CLoadingComponent, LaysOutSpinnerTextAndBarInTheMiddle)
{
    struct Case
    {
        int width;
        int height;
        juce::Rectangle<int> spinner;
        juce::Rectangle<int> label;
        juce::Rectangle<int> bar;
    };
    const Case cases[] = {
        {600, 250, {275, 62, 50, 50}, {0, 122, 600, 50}, {50, 182, 500, 25}},
        {593, 242, {271, 58, 50, 50}, {0, 118, 593, 50}, {50, 178, 493, 25}},
    };
    CMessageThread::run(
        [&]
        {
            for (const auto& c : cases)
            {
                CLoadingComponent overlay;
                overlay.setSize(c.width, c.height);
                EXPECT_EQ(overlay.getSpinner().getBounds(), c.spinner) << c.width;
                EXPECT_EQ(overlay.getLabel().getBounds(), c.label) << c.width;
                EXPECT_EQ(overlay.getProgressBar().getBounds(), c.bar) << c.width;
            }
        });
}

// Progress -1 is the indeterminate state. The overlay reports itself not opaque, yet still paints
// light grey at the sampled pixel.
TEST(CLoadingComponent, StartsLightGreyAndIndeterminateWithItsHint)
{
    CMessageThread::run(
        []
        {
            CLoadingComponent overlay;
            overlay.setSize(600, 250);
            EXPECT_EQ(overlay.progress, -1.0);
            EXPECT_EQ(overlay.getLabel().getName(), "Hint");
            EXPECT_EQ(overlay.getLabel().getText(), "Please wait...");
            EXPECT_EQ(overlay.getLabel().getJustificationType(), juce::Justification::centred);
            EXPECT_FALSE(overlay.isOpaque());
            EXPECT_TRUE(overlay.getSpinner().isVisible());
            EXPECT_EQ(snapshotOf(overlay).getPixelAt(5, 5), juce::Colour(0xffd3d3d3));
        });
}

// On black, the label text takes contrasting(0.7) and the bar fill contrasting(0.5), so both come
// out light. The bar's background takes the panel colour itself.
TEST(CLoadingComponent, ABlackInstrumentGivesABlackPanelWithLightTextAndBar)
{
    CMessageThread::run(
        []
        {
            CLoadingComponent overlay;
            overlay.setSize(600, 250);
            overlay.setBackgroundColour(juce::Colours::black);
            EXPECT_EQ(snapshotOf(overlay).getPixelAt(5, 5), juce::Colours::black);
            const auto text = overlay.getLabel().findColour(juce::Label::textColourId);
            const auto foreground =
                overlay.getProgressBar().findColour(juce::ProgressBar::foregroundColourId);
            const auto background =
                overlay.getProgressBar().findColour(juce::ProgressBar::backgroundColourId);
            EXPECT_EQ(text, juce::Colours::black.contrasting(0.7f));
            EXPECT_GT(text.getBrightness(), 0.6f);
            EXPECT_EQ(foreground, juce::Colours::black.contrasting(0.5f));
            EXPECT_GT(foreground.getBrightness(), 0.4f);
            EXPECT_EQ(background, juce::Colours::black);
        });
}

// showOver makes the overlay a visible child covering the parent's local bounds, here 593 x 242.
TEST(CLoadingComponent, ShowsOverItsParentsWholeArea)
{
    CMessageThread::run(
        []
        {
            juce::Component editor;
            editor.setSize(593, 242);
            CLoadingComponent overlay;
            overlay.showOver(editor);
            EXPECT_EQ(overlay.getParentComponent(), &editor);
            EXPECT_TRUE(overlay.isVisible());
            EXPECT_EQ(overlay.getBounds(), editor.getLocalBounds());
            overlay.setVisible(false);
            editor.removeChildComponent(&overlay);
        });
}
