/*
 * Checks the built-in images against what the player draws from them. Each must be an 8-bit RGBA
 * PNG of a fixed pixel size, and the background must be fully opaque with a dark panel. The VU
 * filmstrip's needle must move from left to right over its sixty 100-pixel frames, and the button
 * faces must be red, with the pressed one brighter. Images are decoded on the message thread, and
 * the needle is found by comparing one frame with another.
 */
#include "CMessageThread.h"
#include "QRVImages.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// A decode failure gives a null image whose size is zero, so the size checks fail rather than
// crash.
juce::Image decode(const char* data, int size)
{
    juce::Image image;
    CMessageThread::run([&] { image = juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size)); });
    return image;
}

// The built-in images are PNG files with an alpha channel, 8 bits each.
void expectRgbaPng(const char* data, int size)
{
    // Offsets follow the fixed PNG layout: an 8-byte signature, a 4-byte length, "IHDR", then 4
    // bytes each of width and height. That puts bit depth at byte 24 and colour type at byte 25,
    // so more than 26 bytes are required.
    ASSERT_GT(size, 26);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    EXPECT_EQ(juce::String::fromUTF8(data + 1, 3), "PNG");
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 6) << "colour type: RGBA";
}

// The unweighted mean of the three channels, from 0 to 1.
float brightness(juce::Colour colour)
{
    return (colour.getFloatRed() + colour.getFloatGreen() + colour.getFloatBlue()) / 3.0f;
}

// The mean x of the pixels of one VU frame that are darker than in another frame: its needle.
float needleX(const juce::Image& strip, int frame, int other)
{
    // Frames are 100 x 100 and stacked, so frame f starts at row f * 100. A pixel counts when it
    // is more than 0.2 darker than the same pixel in the other frame, and -1 means no such pixel.
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (brightness(strip.getPixelAt(x, frame * 100 + y)) + 0.2f <
                brightness(strip.getPixelAt(x, other * 100 + y)))
            {
                sum += x;
                ++count;
            }
    return count > 0 ? static_cast<float>(sum / count) : -1.0f;
}
} // namespace

TEST(BuiltInImages, AreRgbaPngsOfTheSizesThePlayerExpects)
{
    struct Case
    {
        const char* data;
        int size;
        int width;
        int height;
    };
    const Case cases[] = {
        {QRVImages::defaultBackgroundPng, QRVImages::defaultBackgroundPngSize, 593, 242},
        {QRVImages::vuFilmstripPng, QRVImages::vuFilmstripPngSize, 100, 6000},
        {QRVImages::meterBarPng, QRVImages::meterBarPngSize, 2, 14},
        {QRVImages::faderThumbPng, QRVImages::faderThumbPngSize, 31, 34},
        {QRVImages::buttonFacesPng, QRVImages::buttonFacesPngSize, 34, 17},
    };
    for (const auto& c : cases)
    {
        expectRgbaPng(c.data, c.size);
        const auto image = decode(c.data, c.size);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
    }
}

TEST(BuiltInImages, TheDefaultBackgroundIsFullyOpaque)
{
    const auto image = decode(QRVImages::defaultBackgroundPng, QRVImages::defaultBackgroundPngSize);
    int transparent = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            transparent += image.getPixelAt(x, y).getAlpha() != 0xff ? 1 : 0;
    EXPECT_EQ(transparent, 0);
    // The information panel behind the default layout's white labels is dark.
    EXPECT_LT(brightness(image.getPixelAt(300, 72)), 0.2f);
    EXPECT_LT(brightness(image.getPixelAt(300, 95)), 0.2f);
}

// Each sampled frame, 1, 7, ... 55, is compared with the end frame farther from its needle: 59
// below frame 30, 0 from there on. Because previous starts at -1, a frame with no needle pixels
// also fails.
TEST(BuiltInImages, TheVuNeedleSweepsFromTheLeftStopToTheRightStop)
{
    const auto strip = decode(QRVImages::vuFilmstripPng, QRVImages::vuFilmstripPngSize);
    ASSERT_EQ(strip.getHeight(), 6000);
    EXPECT_LT(needleX(strip, 0, 59), 40.0f) << "frame 0: left";
    EXPECT_GT(needleX(strip, 59, 0), 60.0f) << "frame 59: right";
    float previous = -1.0f;
    for (int frame = 1; frame < 59; frame += 6)
    {
        const float x = needleX(strip, frame, frame < 30 ? 59 : 0);
        EXPECT_GT(x, previous) << "frame " << frame << " lies right of the frames before it";
        previous = x;
    }
}

// The strip holds two 17-pixel faces side by side, normal at x 0 to 16 and pressed from 17. Both
// are sampled at the same offset, x 4, y 8.
TEST(BuiltInImages, TheButtonFacesAreRedWithABrighterPressedFace)
{
    const auto faces = decode(QRVImages::buttonFacesPng, QRVImages::buttonFacesPngSize);
    ASSERT_EQ(faces.getWidth(), 34);
    const auto normal = faces.getPixelAt(4, 8);
    const auto pressed = faces.getPixelAt(17 + 4, 8);
    EXPECT_GT(normal.getRed(), normal.getGreen() + 60);
    EXPECT_GT(pressed.getRed(), pressed.getGreen() + 40);
    EXPECT_GT(brightness(pressed), brightness(normal));
    EXPECT_LT(brightness(faces.getPixelAt(8, 6)), 0.15f) << "the exclamation mark is black";
}
