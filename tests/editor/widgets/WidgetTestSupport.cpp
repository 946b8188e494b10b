/*
 * Builds test images and inputs for the widget tests. These are filmstrips whose frame colours
 * encode their index, solid images, snapshots, opaque-line counts, synthetic mouse events, and
 * meter helpers that decay a meter to rest. frameColour and frameOfPixel are inverses for opaque
 * pixels, which lets a snapshot's pixel name the frame it came from.
 */
#include "WidgetTestSupport.h"

namespace
{
constexpr juce::uint8 frameMarker = 0x5a;
} // namespace

juce::Colour frameColour(int index)
{
    // Index 300 gives red 44 and green 1; every index up to 65535 round-trips.
    return juce::Colour(static_cast<juce::uint8>(index & 0xff), static_cast<juce::uint8>(index >> 8),
                        frameMarker);
}

int frameOfPixel(juce::Colour pixel)
{
    // Blended or transparent pixels, and opaque ones without the marker in blue, name no frame.
    if (pixel.getAlpha() != 0xff || pixel.getBlue() != frameMarker)
        return -1;
    return pixel.getRed() | (pixel.getGreen() << 8);
}

juce::Image makeFilmstrip(int frameWidth, int frameHeight, int frames, bool horizontal)
{
    // The last argument clears the new image to transparent, so only the drawn frames carry
    // colour.
    juce::Image strip(juce::Image::ARGB, horizontal ? frameWidth * frames : frameWidth,
                      horizontal ? frameHeight : frameHeight * frames, true);
    juce::Graphics g(strip);
    for (int i = 0; i < frames; ++i)
    {
        g.setColour(frameColour(i));
        if (horizontal)
            g.fillRect(i * frameWidth, 0, frameWidth, frameHeight);
        else
            g.fillRect(0, i * frameHeight, frameWidth, frameHeight);
    }
    return strip;
}

juce::Image makeSolidImage(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

juce::Image snapshotOf(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

namespace
{
// Lines (rows, or columns) in which any pixel is not fully transparent.
int countOpaqueLines(const juce::Image& image, bool rows)
{
    const int lines = rows ? image.getHeight() : image.getWidth();
    const int length = rows ? image.getWidth() : image.getHeight();
    int count = 0;
    for (int line = 0; line < lines; ++line)
        for (int i = 0; i < length; ++i)
            if ((rows ? image.getPixelAt(i, line) : image.getPixelAt(line, i)).getAlpha() != 0)
            {
                ++count;
                // One pixel that is not transparent is enough to count the line.
                break;
            }
    return count;
}
} // namespace

int countOpaqueRows(const juce::Image& image)
{
    return countOpaqueLines(image, true);
}

int countOpaqueColumns(const juce::Image& image)
{
    return countOpaqueLines(image, false);
}

bool isFullyTransparent(const juce::Image& image)
{
    return countOpaqueRows(image) == 0;
}

juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                              juce::Point<float> pressedAt, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, pressedAt, now, clicks,
                            position != pressedAt);
}

void bringToRest(RLevelMeter& meter)
{
    // The 1000-tick cap ends the loop for a meter whose level never falls below its minimum.
    for (int tick = 0; tick < 1000 && meter.getLevel() >= meter.getMinDb(); ++tick)
        meter.decay();
}

void showLevel(RLevelMeter& meter, float dB)
{
    bringToRest(meter);
    meter.setLevel(dB);
}
