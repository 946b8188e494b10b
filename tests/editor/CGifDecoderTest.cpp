// GIF files decoded by our own reader: colours, transparency, interlacing, and files whose codes
// or blocks run out or point nowhere.
#include "CGifDecoder.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Four colours: red, green, blue, white.
const juce::uint8 fourColours[] = {0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};

// Codes packed from the lowest bit on: three bits each (two-bit colour indices), unless `widths`
// gives each code's width.
std::vector<juce::uint8> packCodes(const std::vector<int>& codes, const std::vector<int>& widths = {})
{
    std::vector<juce::uint8> bytes;
    int bit = 0;
    for (size_t c = 0; c < codes.size(); ++c)
        for (int i = 0, code = codes[c]; i < (c < widths.size() ? widths[c] : 3); ++i, ++bit)
        {
            if (bit % 8 == 0)
                bytes.push_back(0);
            bytes.back() = static_cast<juce::uint8>(bytes.back() | (((code >> i) & 1) << (bit % 8)));
        }
    return bytes;
}

// Each index after a clear code, so that the code table never grows: a file any reader decodes.
std::vector<int> plainCodes(const std::vector<int>& indices)
{
    constexpr int clear = 4;
    constexpr int end = 5;
    std::vector<int> codes;
    for (const int index : indices)
    {
        codes.push_back(clear);
        codes.push_back(index);
    }
    codes.push_back(end);
    return codes;
}

juce::MemoryBlock makeGif(int width, int height, const std::vector<int>& codes, bool interlaced = false,
                          int transparent = -1, const std::vector<int>& widths = {})
{
    juce::MemoryOutputStream out;
    out.write("GIF89a", 6);
    out.writeShort(static_cast<short>(width));
    out.writeShort(static_cast<short>(height));
    const juce::uint8 screen[] = {0x81, 0, 0}; // a global table of four colours
    out.write(screen, sizeof screen);
    out.write(fourColours, sizeof fourColours);
    if (transparent >= 0)
    {
        const juce::uint8 control[] = {'!', 0xf9, 4, 1, 0, 0, static_cast<juce::uint8>(transparent), 0};
        out.write(control, sizeof control);
    }
    out.writeByte(',');
    out.writeShort(0);
    out.writeShort(0);
    out.writeShort(static_cast<short>(width));
    out.writeShort(static_cast<short>(height));
    out.writeByte(interlaced ? 0x40 : 0);
    out.writeByte(2); // minimum code size
    const auto data = packCodes(codes, widths);
    for (size_t at = 0; at < data.size(); at += 255)
    {
        const size_t length = std::min<size_t>(255, data.size() - at);
        out.writeByte(static_cast<char>(length));
        out.write(data.data() + at, length);
    }
    out.writeByte(0);
    out.writeByte(';');
    return out.getMemoryBlock();
}

juce::Image decode(const juce::MemoryBlock& bytes)
{
    return CGifDecoder::decode(bytes.getData(), bytes.getSize(), 1 << 24);
}
} // namespace

TEST(GifDecoder, ColoursTransparencyAndInterlacing)
{
    const auto plain = decode(makeGif(4, 2, plainCodes({0, 1, 2, 3, 3, 2, 1, 0})));
    ASSERT_EQ(plain.getBounds(), juce::Rectangle<int>(0, 0, 4, 2));
    EXPECT_EQ(plain.getPixelAt(0, 0), juce::Colours::red);
    EXPECT_EQ(plain.getPixelAt(2, 0), juce::Colours::blue);
    EXPECT_EQ(plain.getPixelAt(0, 1), juce::Colours::white);
    EXPECT_EQ(plain.getPixelAt(3, 1), juce::Colours::red);

    const auto clear = decode(makeGif(2, 1, plainCodes({1, 3}), false, 3));
    EXPECT_EQ(clear.getPixelAt(0, 0), juce::Colour(0xff00ff00));
    EXPECT_EQ(clear.getPixelAt(1, 0).getAlpha(), 0);

    // Ten rows arrive in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; each row's colour names its turn.
    const int order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<int> indices;
    for (int turn = 0; turn < 10; ++turn)
        indices.push_back(turn % 4);
    const auto interlaced = decode(makeGif(1, 10, plainCodes(indices), true));
    const juce::Colour colours[] = {juce::Colours::red, juce::Colour(0xff00ff00), juce::Colours::blue,
                                    juce::Colours::white};
    for (int turn = 0; turn < 10; ++turn)
        EXPECT_EQ(interlaced.getPixelAt(0, order[turn]), colours[turn % 4]) << turn;
}

TEST(GifDecoder, CompressedCodesBuildTheirTable)
{
    // Clear, 0, then 6 and 7 each the code about to be made ("0 0", then "0 0 0"); making code 7
    // fills the three-bit codes, so the end code has four bits.
    const auto image = decode(makeGif(8, 1, {4, 0, 6, 7, 5}, false, -1, {3, 3, 3, 3, 4}));
    ASSERT_EQ(image.getWidth(), 8);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(image.getPixelAt(x, 0), juce::Colours::red) << x;
    EXPECT_EQ(image.getPixelAt(6, 0).getAlpha(), 0); // never reached
}

TEST(GifDecoder, BrokenFilesStopWithoutReadingPastTheirBytes)
{
    const auto whole = makeGif(6, 6, plainCodes(std::vector<int>(36, 2)));
    // Every prefix of the file: decoded as far as it goes, or refused.
    for (size_t size = 0; size <= whole.getSize(); ++size)
    {
        const auto image = CGifDecoder::decode(whole.getData(), size, 1 << 24);
        if (image.isValid())
        {
            EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 6, 6));
        }
    }
    // A code beyond the table, a first code that is no colour, and an image larger than allowed.
    EXPECT_EQ(decode(makeGif(2, 1, {4, 0, 7, 5})).getPixelAt(1, 0).getAlpha(), 0);
    EXPECT_EQ(decode(makeGif(2, 1, {4, 6, 5})).getPixelAt(0, 0).getAlpha(), 0);
    const auto large = makeGif(5000, 5000, {5});
    EXPECT_FALSE(CGifDecoder::decode(large.getData(), large.getSize(), 1 << 24).isValid());
    int width = 0;
    int height = 0;
    ASSERT_TRUE(CGifDecoder::readSize(large.getData(), large.getSize(), width, height));
    EXPECT_EQ(width, 5000);
}
