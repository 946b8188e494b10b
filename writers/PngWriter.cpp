/*
 * Builds minimal PNG files from RGB pixel buffers without a compression library. encodePng
 * prefixes each row with a filter byte, wraps the result in a zlib stream of uncompressed deflate
 * blocks closed by an Adler-32 checksum, and emits IHDR, IDAT and IEND chunks. putChunk frames
 * each chunk with a big-endian length and a CRC from pngCrc32. RgbImage::set writes single pixels
 * for the callers that draw the image.
 */
#include "PngWriter.h"

#include <algorithm>
#include <array>
#include <string>

namespace
{
constexpr std::size_t storedBlockLimit = 65535; // the most a stored deflate block holds
constexpr std::uint32_t adlerModulus = 65521;

std::uint32_t adler32(const FileBytes& data)
{
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data)
    {
        // Both sums wrap at 65521; an empty buffer yields 1.
        a = (a + byte) % adlerModulus;
        b = (b + a) % adlerModulus;
    }
    return (b << 16) | a;
}

void putBig32(FileBytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(FileBytes& out, const std::string& type, const FileBytes& payload)
{
    putBig32(out, static_cast<std::uint32_t>(payload.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), payload.begin(), payload.end());
    // The CRC covers the type and payload but not the length.
    putBig32(out, pngCrc32(out.data() + typeAt, out.size() - typeAt));
}
} // namespace

std::uint32_t pngCrc32(const std::uint8_t* data, std::size_t size)
{
    // Built once, on the first call.
    static const std::array<std::uint32_t, 256> table = []
    {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n)
        {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    // Starts from all ones and is inverted at the end, as PNG requires.
    std::uint32_t crc = ~std::uint32_t{0};
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void RgbImage::set(int x, int y, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Out-of-range pixels are dropped, so shapes may be drawn partly off the image.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    pixels[at] = red;
    pixels[at + 1] = green;
    pixels[at + 2] = blue;
}

FileBytes encodePng(const RgbImage& image)
{
    const auto rowBytes = static_cast<std::size_t>(image.width) * 3;
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != rowBytes * static_cast<std::size_t>(image.height))
        return {};

    // Every row starts with filter type 0 (none).
    FileBytes raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
    {
        raw.push_back(0);
        const auto row =
            image.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y));
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }

    // zlib stream: header (deflate, 32 KiB window, no dictionary), stored blocks, Adler-32.
    FileBytes compressed = {0x78, 0x01};
    // Slices raw into blocks of at most 65535 bytes: the 593 × 242 background has 242 × 1780 =
    // 430760 bytes, giving six full blocks and a last one of 37550; the at == 0 clause makes the
    // loop run at least once.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += storedBlockLimit)
    {
        const std::size_t length = std::min(storedBlockLimit, raw.size() - at);
        const bool last = at + length >= raw.size();
        // BFINAL is set only on the last block; the zero type bits mean a stored block.
        compressed.push_back(last ? 1 : 0);
        // LEN little-endian, then its one's complement NLEN.
        compressed.push_back(static_cast<std::uint8_t>(length));
        compressed.push_back(static_cast<std::uint8_t>(length >> 8));
        compressed.push_back(static_cast<std::uint8_t>(~length));
        compressed.push_back(static_cast<std::uint8_t>(~length >> 8));
        compressed.insert(compressed.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                          raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        if (last)
            break;
    }
    // The Adler-32 of the uncompressed data, big-endian, ends the zlib stream.
    putBig32(compressed, adler32(raw));

    FileBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    FileBytes header;
    putBig32(header, static_cast<std::uint32_t>(image.width));
    putBig32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, truecolour, deflate, filter 0, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", compressed);
    putChunk(out, "IEND", {});
    return out;
}
