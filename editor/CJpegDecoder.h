// Decodes JPEG files with the system's libjpeg under an error handler that really stops the
// decoder: the framework's JPEG reader lets libjpeg carry on after a fatal error, which malformed
// files turn into reads and writes out of bounds.
#pragma once

#include <juce_graphics/juce_graphics.h>

class CJpegDecoder
{
public:
    // The image, or null when the bytes are not a JPEG file libjpeg can read to the end of its
    // header and scan lines, or when the header states a size beyond `maximumPixels`.
    static juce::Image decode(const void* data, size_t size, juce::int64 maximumPixels);
};
