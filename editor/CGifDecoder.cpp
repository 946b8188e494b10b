/*
 * Decodes the first image of a GIF held in memory into an ARGB image, or reads only its size.
 * readGif walks the header, the optional global palette and any extension blocks up to the first
 * image descriptor, taking a transparent index from a graphic control extension on the way. With
 * data, it also reads a local palette and joins the coded sub-blocks. decodeIndices expands those
 * codes into one palette index per pixel, and decode places each index on its row, de-interlacing
 * when the descriptor asks for it. Later frames are never read.
 */
#include "CGifDecoder.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t screenEnd = 13; // signature 6, logical screen 7
// Codes are at most 12 bits wide, so the code tables have 4096 entries.
constexpr int maximumCodes = 4096;
constexpr int maximumCodeBits = 12;

// The parts of a GIF file up to and including its first image's data.
struct GifImage
{
    int width = 0;
    int height = 0;
    bool interlaced = false;
    // -1 means no transparent index; it never equals a byte index.
    int transparent = -1;
    // 256 entries hold the largest palette, so any byte index is in range; entries that a file
    // does not set stay zero, which is fully transparent.
    std::array<juce::PixelARGB, 256> palette{};
    int minimumCodeBits = 0;
    std::vector<juce::uint8> codes; // the data sub-blocks joined
};

class GifReader
{
public:
    GifReader(const juce::uint8* bytes, size_t size) : data(bytes), end(size) {}

    // The second test rejects any count large enough to wrap at + count past the top of size_t.
    bool has(size_t count) const { return at + count <= end && at + count >= at; }
    juce::uint8 byte() { return data[at++]; }
    // Unchecked, so callers test has first; readGif checks has(9) before the descriptor's four
    // fields and its flags byte.
    int little16()
    {
        const int value = data[at] | (data[at + 1] << 8);
        at += 2;
        return value;
    }

    // Fails without reading anything when fewer than entries * 3 bytes remain; every entry is
    // opaque.
    bool readPalette(int entries, std::array<juce::PixelARGB, 256>& palette)
    {
        if (!has(static_cast<size_t>(entries) * 3))
            return false;
        for (int i = 0; i < entries; ++i)
        {
            const juce::uint8 red = byte();
            const juce::uint8 green = byte();
            const juce::uint8 blue = byte();
            palette[static_cast<size_t>(i)].setARGB(0xff, red, green, blue);
        }
        return true;
    }

    // Sub-blocks up to the empty one; their bytes are appended when `into` is given.
    bool readSubBlocks(std::vector<juce::uint8>* into)
    {
        for (;;)
        {
            if (!has(1))
                return false;
            // A sub-block is a length byte followed by that many bytes, and a zero length ends the
            // chain.
            const size_t length = byte();
            if (length == 0)
                return true;
            if (!has(length))
                return false;
            if (into != nullptr)
                into->insert(into->end(), data + at, data + at + length);
            at += length;
        }
    }

    size_t at = 0;

private:
    const juce::uint8* data;
    size_t end;
};

// Walks the blocks to the first image descriptor; with `withData`, also reads its palette and
// its coded data.
bool readGif(const juce::uint8* bytes, size_t size, GifImage& image, bool withData)
{
    if (bytes == nullptr || size < screenEnd || std::memcmp(bytes, "GIF", 3) != 0)
        return false;
    GifReader reader(bytes, size);
    // Offset 10 holds the logical screen's flags; the width and height before it are skipped.
    reader.at = 10;
    const int screenFlags = reader.byte();
    reader.at = screenEnd;
    // Bit 7 marks a global palette of 2 << (flags & 7) entries, so 0 gives 2 entries and 7 gives
    // 256.
    if ((screenFlags & 0x80) != 0 && !reader.readPalette(2 << (screenFlags & 7), image.palette))
        return false;

    while (reader.has(1))
    {
        const auto introducer = reader.byte();
        if (introducer == '!')
        {
            if (!reader.has(1))
                return false;
            // The sub-blocks of every extension are skipped; only a graphic control extension is
            // inspected first.
            const auto label = reader.byte();
            // A graphic control extension: flags, delay, transparent index.
            if (label == 0xf9 && reader.has(5) && bytes[reader.at] >= 4)
            {
                // The block's size byte is at reader.at, its flags are at at + 1 and the index is
                // at at + 4. reader.at is not moved, so readSubBlocks then consumes the whole
                // block.
                const bool hasTransparent = (bytes[reader.at + 1] & 1) != 0;
                if (hasTransparent)
                    image.transparent = bytes[reader.at + 4];
            }
            if (!reader.readSubBlocks(nullptr))
                return false;
            continue;
        }
        // Anything other than an image separator, including the trailer, ends the walk without an
        // image.
        if (introducer != ',' || !reader.has(9))
            return false;
        reader.little16(); // left
        reader.little16(); // top
        image.width = reader.little16();
        image.height = reader.little16();
        const int flags = reader.byte();
        image.interlaced = (flags & 0x40) != 0;
        // readSize stops here, before the local palette, so it never reads image data.
        if (!withData)
            return true;
        // A local palette overwrites the first entries of the global one; later entries keep the
        // global colours.
        if ((flags & 0x80) != 0 && !reader.readPalette(2 << (flags & 7), image.palette))
            return false;
        if (!reader.has(1))
            return false;
        image.minimumCodeBits = reader.byte();
        // Keeps the start width between 1 and 11 bits, so the first code width, one bit more,
        // stays within 12.
        if (image.minimumCodeBits < 1 || image.minimumCodeBits > maximumCodeBits - 1)
            return false;
        reader.readSubBlocks(&image.codes); // a truncated image keeps what it has
        return true;
    }
    return false;
}

// The row that the n-th decoded row lands on, for interlaced images.
int interlacedRow(int n, int height)
{
    // For a height of 10, the passes hold 2, 1, 2 and 5 rows. Decoded row n = 3 therefore passes
    // the 3 rows of the first two passes and lands on row 2.
    const int passStarts[] = {0, 4, 2, 1};
    const int passSteps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
    {
        const int rows = passStarts[pass] < height
                             ? (height - passStarts[pass] + passSteps[pass] - 1) / passSteps[pass]
                             : 0;
        if (n < rows)
            return passStarts[pass] + n * passSteps[pass];
        n -= rows;
    }
    // A row past the last pass returns height, which decode treats as the end.
    return height;
}

// Decodes the LZW data into one palette index per pixel, in data order; stops at the end code,
// at an invalid code or when all the wanted pixels are set.
void decodeIndices(const GifImage& gif, size_t wanted, std::vector<juce::uint8>& indices)
{
    // With a minimum of 2 bits, the clear code is 4, the end code is 5, the first free code is 6
    // and codes start at 3 bits.
    const int clearCode = 1 << gif.minimumCodeBits;
    const int endCode = clearCode + 1;
    // Each entry is a prefix code plus one suffix byte; first caches the string's first byte, so a
    // new entry's head needs no walk.
    std::array<std::uint16_t, maximumCodes> prefix{};
    std::array<juce::uint8, maximumCodes> suffix{};
    std::array<juce::uint8, maximumCodes> first{};
    // Holds one string in reverse while emit walks its prefixes.
    std::array<juce::uint8, maximumCodes> stack{};
    for (int code = 0; code < clearCode; ++code)
    {
        suffix[static_cast<size_t>(code)] = static_cast<juce::uint8>(code);
        first[static_cast<size_t>(code)] = static_cast<juce::uint8>(code);
    }

    int codeBits = gif.minimumCodeBits + 1;
    int next = clearCode + 2;
    int previous = -1;
    size_t bit = 0;
    const size_t totalBits = gif.codes.size() * 8;

    // Collects suffixes along the prefix chain, then pops them so the string comes out first byte
    // first, never writing past wanted.
    auto emit = [&](int code)
    {
        size_t depth = 0;
        while (code >= clearCode && depth < stack.size())
        {
            stack[depth++] = suffix[static_cast<size_t>(code)];
            code = prefix[static_cast<size_t>(code)];
        }
        if (depth < stack.size())
            stack[depth++] = static_cast<juce::uint8>(code);
        while (depth > 0 && indices.size() < wanted)
            indices.push_back(stack[--depth]);
    };

    while (indices.size() < wanted && bit + static_cast<size_t>(codeBits) <= totalBits)
    {
        int code = 0;
        // Codes are packed starting from the lowest bit of each byte.
        for (int i = 0; i < codeBits; ++i, ++bit)
            code |= ((gif.codes[bit >> 3] >> (bit & 7)) & 1) << i;

        if (code == clearCode)
        {
            // A clear code resets the code width and the table size, and forgets the previous
            // code.
            codeBits = gif.minimumCodeBits + 1;
            next = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return;
        if (previous < 0)
        {
            // The first code after a clear must be a literal.
            if (code >= clearCode)
                return;
            emit(code);
            previous = code;
            continue;
        }
        juce::uint8 head = 0;
        // A code not yet in the table is valid only as the one about to be added, whose string is
        // the previous string plus that string's first byte.
        if (code < next)
            head = first[static_cast<size_t>(code)];
        else if (code == next)
            head = first[static_cast<size_t>(previous)];
        else
            return;
        // Once 4096 entries exist, the table stops growing until a clear code arrives, and codes
        // stay 12 bits wide.
        if (next < maximumCodes)
        {
            // The entry is made before emit, so the code == next case can be expanded from it.
            prefix[static_cast<size_t>(next)] = static_cast<std::uint16_t>(previous);
            suffix[static_cast<size_t>(next)] = head;
            first[static_cast<size_t>(next)] = first[static_cast<size_t>(previous)];
            ++next;
        }
        emit(code);
        // The width grows when the next code would no longer fit: with 3-bit codes, next reaching
        // 8 moves to 4 bits.
        if (next == (1 << codeBits) && codeBits < maximumCodeBits)
            ++codeBits;
        previous = code;
    }
}
} // namespace

bool CGifDecoder::readSize(const void* data, size_t size, int& width, int& height)
{
    GifImage gif;
    if (!readGif(static_cast<const juce::uint8*>(data), size, gif, false))
        return false;
    width = gif.width;
    height = gif.height;
    return true;
}

juce::Image CGifDecoder::decode(const void* data, size_t size, juce::int64 maximumPixels)
{
    GifImage gif;
    // Rejects empty dimensions and pictures over maximumPixels; the product is taken in 64 bits,
    // so large dimensions cannot wrap.
    if (!readGif(static_cast<const juce::uint8*>(data), size, gif, true) || gif.width < 1 || gif.height < 1 ||
        static_cast<juce::int64>(gif.width) * gif.height > maximumPixels)
        return {};

    const size_t pixelCount = static_cast<size_t>(gif.width) * static_cast<size_t>(gif.height);
    std::vector<juce::uint8> indices;
    indices.reserve(pixelCount);
    // May return fewer than pixelCount indices for short or broken data.
    decodeIndices(gif, pixelCount, indices);

    // With alpha whatever the file says, so that pixels the data does not reach stay transparent.
    juce::Image image(juce::Image::ARGB, gif.width, gif.height, true);
    // writeOnly, since the cleared image is never read back.
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (size_t n = 0; n < indices.size(); ++n)
    {
        const int x = static_cast<int>(n % static_cast<size_t>(gif.width));
        const int decodedRow = static_cast<int>(n / static_cast<size_t>(gif.width));
        // In a 10-row interlaced image, decoded row 3 goes to row 2.
        const int y = gif.interlaced ? interlacedRow(decodedRow, gif.height) : decodedRow;
        // Stops at the first pixel whose row falls past the image.
        if (y >= gif.height)
            break;
        const int index = indices[n];
        // Transparent pixels keep the cleared image's transparent black.
        if (index != gif.transparent)
            reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y))
                ->set(gif.palette[static_cast<size_t>(index)]);
    }
    return image;
}
