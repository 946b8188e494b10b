// Decodes PNG files through libpng's simplified reader, which keeps libpng's errors within its own
// calls: the framework's PNG reader returns from libpng's error callback, after which libpng jumps
// into a stack frame that no longer exists, so any malformed file can crash it.
#pragma once

#include <juce_graphics/juce_graphics.h>

class CPngDecoder
{
public:
    // The image, with alpha, or null when libpng cannot read the file or its header states more
    // than `maximumPixels`.
    static juce::Image decode(const void* data, size_t size, juce::int64 maximumPixels);
};
