// Turns image bytes from layouts and instrument files into images without trusting them: the
// dimensions are read from the header first and oversized images are refused before any decoder
// allocates; each format is decoded by a reader that stops safely on malformed data (the
// framework's own three readers do not); base-64 counts are checked against the text that must
// carry them; allocation failure gives no image. Never throws.
#pragma once

#include <juce_graphics/juce_graphics.h>

class CImageDecoder
{
public:
    static constexpr int maximumSide = 8192;
    static constexpr juce::int64 maximumPixels = 16 * 1024 * 1024;
    // Far above any picture within the pixel limit, compressed or not.
    static constexpr juce::int64 maximumEncodedBytes = 96 * 1024 * 1024;

    // Decodes the framework's memory-block base-64 form ("count.chars"). False, and `into`
    // empty, when there is no ".", or the count is negative, above the cap or larger than the
    // characters that follow it can carry, or the memory cannot be had.
    static bool decodeBase64(const juce::String& text, juce::MemoryBlock& into);

    // A PNG, JPEG or GIF file (tried in that order) as an image; null when the bytes are none of
    // these, the header states a size beyond the limits, or decoding fails.
    static juce::Image decode(const void* data, size_t size);

    // The size that the header of a PNG, JPEG or GIF file asks the decoder to allocate; false
    // when the header cannot be read.
    static bool readDimensions(const void* data, size_t size, int& width, int& height);

    static bool isWithinLimits(int width, int height);
};
