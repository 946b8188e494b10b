// Encodes 8-bit RGB images as PNG files with stored (uncompressed) deflate blocks: no zlib
// needed, any PNG decoder reads them. For generated fixtures and the demo instrument's background.
// Never part of the plug-in.
#pragma once

#include "WaveWriter.h"

#include <cstddef>
#include <cstdint>

struct RgbImage
{
    int width = 0;
    int height = 0;
    FileBytes pixels; // width x height x 3 bytes, rows top to bottom, red first

    void set(int x, int y, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
};

// The CRC-32 that PNG chunks carry.
std::uint32_t pngCrc32(const std::uint8_t* data, std::size_t size);

// The PNG file of the image; empty for an image without pixels or with the wrong pixel count.
FileBytes encodePng(const RgbImage& image);
