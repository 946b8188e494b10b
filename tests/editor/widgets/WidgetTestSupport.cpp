#include "WidgetTestSupport.h"

namespace
{
constexpr juce::uint8 frameMarker = 0x5a;
} // namespace

juce::Colour frameColour(int index)
{
    return juce::Colour(static_cast<juce::uint8>(index & 0xff), static_cast<juce::uint8>(index >> 8),
                        frameMarker);
}

int frameOfPixel(juce::Colour pixel)
{
    if (pixel.getAlpha() != 0xff || pixel.getBlue() != frameMarker)
        return -1;
    return pixel.getRed() | (pixel.getGreen() << 8);
}

juce::Image makeFilmstrip(int frameWidth, int frameHeight, int frames, bool horizontal)
{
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

int countOpaqueRows(const juce::Image& image)
{
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
            {
                ++rows;
                break;
            }
    return rows;
}

int countOpaqueColumns(const juce::Image& image)
{
    int columns = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getAlpha() != 0)
            {
                ++columns;
                break;
            }
    return columns;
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
