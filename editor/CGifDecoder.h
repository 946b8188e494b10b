// Decodes the first image of a GIF file, every read checked against the bytes held: the
// framework's GIF reader indexes before its buffer and lets its code stack run unchecked on
// malformed files. The image takes the first image descriptor's size, as the framework's does;
// the colour that a graphic control extension before it names transparent is left transparent.
#pragma once

#include <juce_graphics/juce_graphics.h>

class CGifDecoder
{
public:
    // The size of the first image; false when the file holds none that can be found.
    static bool readSize(const void* data, size_t size, int& width, int& height);

    // The first image, or null when the file is not a GIF file, holds no image, or its image is
    // larger than `maximumPixels`. Pixels that the data does not reach stay transparent black.
    static juce::Image decode(const void* data, size_t size, juce::int64 maximumPixels);
};
