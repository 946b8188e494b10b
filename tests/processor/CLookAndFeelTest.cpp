/*
 * Checks the look-and-feel's default colours and popup menu font, and how it draws a combo box.
 * Each drawing runs on the message thread through CMessageThread::run into a 120 x 24 image, and
 * the tests then read pixels on the calling thread. hasColourNear accepts any pixel within 8 of
 * the colour in each of red, green and blue, so blended arrow edges still count.
 */
#include "CLookAndFeel.h"
#include "CMessageThread.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::uint32 background = 0xff202020;
constexpr juce::uint32 arrows = 0xffff0000;

// A 120 x 24 combo box drawn by the look-and-feel, with its button over the right 24 pixels.
juce::Image drawComboBox(bool enabled, juce::Colour buttonColour)
{
    // Declared outside the closure so the image outlives it; run blocks until the drawing ends, so
    // returning it afterwards is ordered after the painting.
    juce::Image image;
    CMessageThread::run(
        [&]
        {
            CLookAndFeel lookAndFeel;
            juce::ComboBox box;
            box.setEnabled(enabled);
            box.setColour(juce::ComboBox::backgroundColourId, juce::Colour(background));
            box.setColour(juce::ComboBox::outlineColourId, juce::Colours::white);
            box.setColour(juce::ComboBox::buttonColourId, buttonColour);
            box.setColour(juce::ComboBox::arrowColourId, juce::Colour(arrows));
            image = juce::Image(juce::Image::ARGB, 120, 24, true);
            juce::Graphics g(image);
            // Draws with the button at x 96, y 0, 24 by 24, the same rectangle the tests search,
            // and with the button not pressed.
            lookAndFeel.drawComboBox(g, 120, 24, false, 96, 0, 24, 24, box);
        });
    return image;
}

bool hasColourNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            // Alpha is not compared; only the three colour channels must each differ by less than
            // 8.
            if (std::abs(pixel.getRed() - colour.getRed()) < 8 &&
                std::abs(pixel.getGreen() - colour.getGreen()) < 8 &&
                std::abs(pixel.getBlue() - colour.getBlue()) < 8)
                return true;
        }
    return false;
}
} // namespace

TEST(CLookAndFeel, ColoursAndMenuFont)
{
    CMessageThread::run(
        []
        {
            CLookAndFeel lookAndFeel;
            EXPECT_EQ(lookAndFeel.findColour(juce::TextButton::buttonColourId).getARGB(), 0xfffffafau);
            EXPECT_EQ(lookAndFeel.findColour(juce::ScrollBar::thumbColourId).getARGB(), 0xffd3d3d3u);
            EXPECT_EQ(lookAndFeel.findColour(juce::ProgressBar::backgroundColourId).getARGB(), 0xff00ffffu);
            EXPECT_EQ(lookAndFeel.findColour(juce::ProgressBar::foregroundColourId).getARGB(), 0xff87ceebu);
            const auto font = lookAndFeel.getPopupMenuFont();
            EXPECT_EQ(font.getHeight(), 15.0f);
            EXPECT_EQ(font.getStyleFlags(), juce::Font::plain);
        });
}

TEST(CLookAndFeel, AnEnabledComboBoxShowsItsArrowsAndADisabledOneDoesNot)
{
    const auto button = juce::Colour(0xff3060c0);
    const auto enabled = drawComboBox(true, button);
    const auto disabled = drawComboBox(false, button);
    // This matches the button rectangle passed to drawComboBox, so arrows are looked for only
    // there.
    const juce::Rectangle<int> buttonArea(96, 0, 24, 24);
    EXPECT_TRUE(hasColourNear(enabled, buttonArea, juce::Colour(arrows)));
    EXPECT_FALSE(hasColourNear(disabled, buttonArea, juce::Colour(arrows)));
    // Pixel 40, 12 lies left of the button, so the fill must match the background exactly.
    EXPECT_EQ(enabled.getPixelAt(40, 12).getARGB(), background) << "the box is filled with its background";
}

TEST(CLookAndFeel, ATransparentButtonColourDrawsNoLozenge)
{
    const auto transparent = drawComboBox(true, juce::Colours::transparentBlack);
    // Between the arrows the button area keeps the background: no lozenge was drawn.
    EXPECT_EQ(transparent.getPixelAt(98, 12).getARGB(), background);
    const auto opaque = drawComboBox(true, juce::Colour(0xff3060c0));
    EXPECT_NE(opaque.getPixelAt(98, 12).getARGB(), background);
}
