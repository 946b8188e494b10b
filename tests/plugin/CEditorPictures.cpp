/*
 * Loads the host's PNG pictures of the editor by name and scans a rectangle of one or two pictures
 * pixel by pixel.
 */
#include "CEditorPictures.h"

juce::Image CLoadPng(const CRenderHost& host, const juce::String& name)
{
    return juce::ImageFileFormat::loadFrom(host.folder().getChildFile(name));
}

float CDarkestBrightness(const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts at full brightness, so an empty area gives 1.
    float darkest = 1.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            darkest = juce::jmin(darkest, image.getPixelAt(x, y).getBrightness());
    return darkest;
}

int CDifferingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Pixels must match exactly; an empty area gives 0.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                ++count;
    return count;
}
