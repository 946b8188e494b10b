/*
 * Checks image bytes before any full decode. readDimensions picks a format by its magic bytes and
 * reads only the width and height from the header. isWithinLimits then refuses anything too large,
 * and decode hands the bytes to the matching decoder along with the pixel cap. decodeBase64 turns
 * "count.chars" text into bytes only after checking that the characters can carry count bytes, so
 * its allocation is never larger than the text justifies. Allocation failures are caught and give
 * no result.
 */
#include "CImageDecoder.h"

#include "CGifDecoder.h"
#include "CJpegDecoder.h"
#include "CLayoutValues.h"
#include "CPngDecoder.h"

#include <limits>

namespace
{
// The framework's memory-block base-64 alphabet, from '+' (43) to 'z' (122): the value of each
// character; characters in that span outside the alphabet count as 0, others are skipped.
constexpr int firstBase64Char = '+';
constexpr int base64Span = 'z' - '+' + 1;
constexpr juce::uint8 base64Values[base64Span] = {
    63, 0,  0,  0,  0,  53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 0,  0,  0,  0,  0,  0,  0,  1,  2,  3,  4, 5,
    6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0,  0,  0,  0,  0, 0,
    27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};

// Serves both the counting pass and the lookup, so every index into base64Values falls within its
// span.
bool isBase64Char(juce::juce_wchar c)
{
    return c >= firstBase64Char && c < firstBase64Char + base64Span;
}

bool startsWith(const juce::uint8* bytes, size_t size, const char* magic)
{
    // The size test comes first, so memcmp never reads past the data.
    const size_t length = std::strlen(magic);
    return size >= length && std::memcmp(bytes, magic, length) == 0;
}

int readBigEndian16(const juce::uint8* p)
{
    return (p[0] << 8) | p[1];
}

juce::int64 readBigEndian32(const juce::uint8* p)
{
    // Widening the first byte before shifting keeps values of 2^31 and above positive, so bytes 80
    // 00 00 00 give 2147483648 and the int check in readPngDimensions refuses it.
    return (static_cast<juce::int64>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The image header chunk comes first in every valid PNG file.
bool readPngDimensions(const juce::uint8* bytes, size_t size, int& width, int& height)
{
    constexpr size_t headerEnd = 24; // signature 8, chunk length 4, "IHDR" 4, width 4, height 4
    // Bytes 8 to 11 hold the chunk length and 12 to 15 the chunk type; width and height follow at
    // offsets 16 and 20.
    if (size < headerEnd || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    const auto w = readBigEndian32(bytes + 16);
    const auto h = readBigEndian32(bytes + 20);
    if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Walks the markers up to the first start-of-frame, as libjpeg does.
bool readJpegDimensions(const juce::uint8* bytes, size_t size, int& width, int& height)
{
    // Starts after the two-byte start-of-image marker, which readDimensions has already matched.
    size_t at = 2;
    while (at + 1 < size)
    {
        if (bytes[at] != 0xff)
            return false;
        // Runs of 0xff fill bytes before a marker code are skipped.
        while (at < size && bytes[at] == 0xff)
            ++at;
        if (at >= size)
            return false;
        const int marker = bytes[at++];
        // These markers have no length field, so the scan moves straight on to the next marker.
        const bool standalone = marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9);
        if (standalone)
            continue;
        // A start-of-scan (0xda) before any frame header means no size can be found.
        if (marker == 0xda || at + 2 > size)
            return false;
        // The length counts its own two bytes, so at + length lands on the next marker; a segment
        // of length 16 at offset 4 moves at to 20.
        const int length = readBigEndian16(bytes + at);
        // Marker codes 0xc0 to 0xcf are frame headers except 0xc4, 0xc8 and 0xcc, which are other
        // segment types.
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame)
        {
            if (length < 7 || at + 7 > size)
                return false;
            // After the two length bytes comes one precision byte, then height and width, two
            // bytes each; the at + 7 check covers both reads.
            height = readBigEndian16(bytes + at + 3);
            width = readBigEndian16(bytes + at + 5);
            return true;
        }
        // A length below 2 would never advance at, so it is refused to prevent an endless loop.
        if (length < 2)
            return false;
        at += static_cast<size_t>(length);
    }
    return false;
}
} // namespace

bool CImageDecoder::decodeBase64(const juce::String& text, juce::MemoryBlock& into)
{
    into.reset();
    const int dotIndex = text.indexOfChar('.');
    if (dotIndex < 0)
        return false;
    auto chars = text.getCharPointer();
    const auto dot = chars + dotIndex;
    // Read as the framework reads it: blanks, an optional sign, then digits, saturating.
    const juce::int64 count = CLayoutValues::readInteger(text.substring(0, dotIndex));

    // Each alphabet character carries 6 bits, so "3.abcd" carries 24 bits, exactly 3 bytes, while
    // "4.abcd" is refused because 32 > 24.
    juce::int64 carriedBits = 0;
    for (auto c = dot + 1; !c.isEmpty(); ++c)
        if (isBase64Char(*c))
            carriedBits += 6;
    if (count < 0 || count > maximumEncodedBytes || count * 8 > carriedBits)
        return false;

    try
    {
        // Passing true zeroes the block; the loop below only ORs in 1 bits, so it depends on this.
        into.setSize(static_cast<size_t>(count), true);
    }
    catch (const std::bad_alloc&)
    {
        into.reset();
        return false;
    }

    auto* bytes = static_cast<juce::uint8*>(into.getData());
    const juce::int64 wantedBits = count * 8;
    juce::int64 bit = 0;
    for (auto c = dot + 1; !c.isEmpty() && bit < wantedBits; ++c)
    {
        if (!isBase64Char(*c))
            continue;
        const int value = base64Values[*c - firstBase64Char];
        // Bits are placed least significant first: bit i of a character's value goes to byte bit
        // >> 3 at position bit & 7, so a first character worth 5 sets bits 0 and 2 of byte 0.
        for (int i = 0; i < 6 && bit < wantedBits; ++i, ++bit)
            if ((value >> i) & 1)
                bytes[bit >> 3] = static_cast<juce::uint8>(bytes[bit >> 3] | (1 << (bit & 7)));
    }
    return true;
}

bool CImageDecoder::readDimensions(const void* data, size_t size, int& width, int& height)
{
    const auto* bytes = static_cast<const juce::uint8*>(data);
    if (bytes == nullptr)
        return false;
    // The magic checks of the framework's own format readers, in the order they are tried.
    if (size >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return readPngDimensions(bytes, size, width, height);
    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return readJpegDimensions(bytes, size, width, height);
    if (startsWith(bytes, size, "GIF"))
        return CGifDecoder::readSize(bytes, size, width, height);
    return false;
}

bool CImageDecoder::isWithinLimits(int width, int height)
{
    // The 64-bit product avoids overflow; 8192 x 8192 passes both side checks but gives 67,108,864
    // pixels, which is above the cap of 16,777,216.
    return width >= 1 && height >= 1 && width <= maximumSide && height <= maximumSide &&
           static_cast<juce::int64>(width) * height <= maximumPixels;
}

juce::Image CImageDecoder::decode(const void* data, size_t size)
{
    int width = 0;
    int height = 0;
    if (size == 0 || !readDimensions(data, size, width, height) || !isWithinLimits(width, height))
        return {};
    const auto* bytes = static_cast<const juce::uint8*>(data);
    try
    {
        // A successful readDimensions guarantees at least three bytes and one matched magic, so
        // byte 1 and then byte 0 pick the same format: a JPEG has 0xd8 at byte 1 and a GIF has
        // 'I'.
        if (bytes[1] == 'P')
            return CPngDecoder::decode(data, size, maximumPixels);
        if (bytes[0] == 0xff)
            return CJpegDecoder::decode(data, size, maximumPixels);
        return CGifDecoder::decode(data, size, maximumPixels);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}
