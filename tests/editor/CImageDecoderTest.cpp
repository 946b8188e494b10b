// Image bytes from layouts and instrument files: base-64 counts, header sizes read before any
// decoder allocates, and the three formats decoded.
#include "CImageDecoder.h"
#include "CLayoutValues.h"
#include "PlayerFixture.h"

namespace
{
// Uses the framework's own JPEG writer at quality 0.9, so the bytes are a JPEG that a standard
// encoder produced. Because the format is lossy, pixels read back from it are compared within a
// tolerance, not exactly.
juce::MemoryBlock writeJpeg(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::JPEGImageFormat format;
    format.setQuality(0.9f);
    format.writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

// A GIF of the given logical screen, holding one 1 x 1 image whose descriptor states the size
// given: the framework's reader sizes its image from the descriptor.
juce::MemoryBlock makeGif(int screenWidth, int screenHeight, int imageWidth, int imageHeight)
{
    // The bytes are written by hand so that the logical screen and the image descriptor can state
    // different sizes. The "gif" case passes a 9 x 9 screen holding a 1 x 1 image and expects 1 x
    // 1, so the size must come from the descriptor, not the screen.
    juce::MemoryOutputStream out;
    out.write("GIF89a", 6);
    out.writeShort(static_cast<short>(screenWidth));
    out.writeShort(static_cast<short>(screenHeight));
    const juce::uint8 screen[] = {0x80, 0, 0, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff};
    out.write(screen, sizeof screen);                          // flags, background, aspect, 2 colours
    const juce::uint8 comment[] = {'!', 0xfe, 2, 'h', 'i', 0}; // an extension to walk over
    out.write(comment, sizeof comment);
    out.writeByte(',');
    out.writeShort(0);
    out.writeShort(0);
    // The stated size is written even when it is far larger than the pixel data that follows, so a
    // file of a few dozen bytes can claim a 65535 x 65535 image.
    out.writeShort(static_cast<short>(imageWidth));
    out.writeShort(static_cast<short>(imageHeight));
    // No local colours; LZW with 2-bit codes: clear, index 0, end; then the trailer.
    const juce::uint8 pixels[] = {0, 2, 2, 0x44, 0x01, 0, ';'};
    out.write(pixels, sizeof pixels);
    return out.getMemoryBlock();
}
} // namespace

// `append(&i, 1)` adds one byte from each of 1000 ints. The framework encodes this as a byte
// count, a dot and the characters, and the decoder must accept that text unchanged.
TEST(ImageDecoder, Base64ReadsWhatTheFrameworkWritesAndRefusesImpossibleCounts)
{
    juce::MemoryBlock original;
    for (int i = 0; i < 1000; ++i)
        original.append(&i, 1);
    const juce::String encoded = original.toBase64Encoding();
    juce::MemoryBlock decoded;
    ASSERT_TRUE(CImageDecoder::decodeBase64(encoded, decoded));
    EXPECT_EQ(decoded, original);

    // Blanks and line breaks between characters are skipped; a count of 0 gives no bytes.
    const juce::String broken = encoded.substring(0, 20) + "\n  " + encoded.substring(20);
    ASSERT_TRUE(CImageDecoder::decodeBase64(broken, decoded));
    EXPECT_EQ(decoded, original);
    EXPECT_TRUE(CImageDecoder::decodeBase64("0.", decoded));
    EXPECT_EQ(decoded.getSize(), 0u);

    // Only the characters after the dot are kept here, so that they can be paired below with
    // counts that do not match them.
    const juce::String characters = encoded.fromFirstOccurrenceOf(".", false, false);
    const char* refused[] = {"-1.", "-5.AAAA", "no dot at all", "1001.", "99999999999999999999."};
    for (const char* prefix : refused)
    {
        // Prefixes that end in a dot get the genuine characters appended, so only the count is
        // wrong. "1001." claims one byte more than the 1000 encoded, and the long count overflows
        // any int. "no dot at all" is passed as it stands.
        const juce::String text =
            juce::String(prefix).endsWithChar('.') ? prefix + characters : juce::String(prefix);
        EXPECT_FALSE(CImageDecoder::decodeBase64(text, decoded)) << prefix;
        // `decoded` still holds 1000 bytes from the earlier call, so this checks that a refusal
        // empties it rather than leaving old data behind.
        EXPECT_EQ(decoded.getSize(), 0u);
    }
}

// The bomb cases carry a header and nothing else. Their sizes can only be reported if
// `readDimensions` reads the header alone and never decodes pixels. A strip of 3 frames, each 5 x
// 4, is stacked into 5 x 12.
TEST(ImageDecoder, HeadersGiveTheSizeBeforeAnyDecoderAllocates)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        int width;
        int height;
    };
    juce::Image picture(juce::Image::RGB, 33, 17, true);
    const Case cases[] = {
        {"png", makeStripPng(5, 4, 3), 5, 12},
        {"png bomb", makePngHeader(1000000, 1000000), 1000000, 1000000},
        {"jpeg", writeJpeg(picture), 33, 17},
        {"gif", makeGif(9, 9, 1, 1), 1, 1},
        {"gif bomb", makeGif(1, 1, 65535, 65535), 65535, 65535},
    };
    for (const auto& c : cases)
    {
        int width = 0;
        int height = 0;
        ASSERT_TRUE(CImageDecoder::readDimensions(c.bytes.getData(), c.bytes.getSize(), width, height))
            << c.what;
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
    }
    int width = 0;
    int height = 0;
    const char text[] = "not an image";
    EXPECT_FALSE(CImageDecoder::readDimensions(text, sizeof text, width, height));
    // These six bytes start like a JPEG but give no size, so `readDimensions` must return false
    // rather than report a size.
    const juce::uint8 bareJpeg[] = {0xff, 0xd8, 0xff, 0xda, 0, 2};
    EXPECT_FALSE(CImageDecoder::readDimensions(bareJpeg, sizeof bareJpeg, width, height));
}

TEST(ImageDecoder, DecodesTheThreeFormatsAndRefusesOversizedOrBrokenOnes)
{
    CMessageThread::run(
        []
        {
            juce::Image picture(juce::Image::RGB, 40, 24, true);
            picture.clear(picture.getBounds(), juce::Colour(0xff2040c0));
            const auto jpeg = writeJpeg(picture);
            // The picture is filled with one colour, so the centre pixel should match it within 6
            // per channel despite the compression.
            const auto fromJpeg = CImageDecoder::decode(jpeg.getData(), jpeg.getSize());
            ASSERT_EQ(fromJpeg.getBounds(), picture.getBounds());
            const auto pixel = fromJpeg.getPixelAt(20, 12);
            EXPECT_NEAR(pixel.getRed(), 0x20, 6);
            EXPECT_NEAR(pixel.getGreen(), 0x40, 6);
            EXPECT_NEAR(pixel.getBlue(), 0xc0, 6);

            const auto png = makeStripPng(6, 6, 2);
            EXPECT_EQ(CImageDecoder::decode(png.getData(), png.getSize()).getBounds(),
                      juce::Rectangle<int>(0, 0, 6, 12));
            const auto gif = makeGif(1, 1, 1, 1);
            EXPECT_EQ(CImageDecoder::decode(gif.getData(), gif.getSize()).getBounds(),
                      juce::Rectangle<int>(0, 0, 1, 1));

            // `isWithinLimits` accepts 8192 x 2048 and refuses 8192 x 2049, so a 16,777,216-pixel
            // ceiling applies. 4097 x 4097 is 16,785,409 pixels and goes over it. 8193 x 1 exceeds
            // the 8192 width, and a zero width is refused too.
            const juce::MemoryBlock refused[] = {
                makePngHeader(1000000, 1000000),
                makePngHeader(8193, 1),
                makePngHeader(4097, 4097),
                makePngHeader(0, 5),
                makeGif(1, 1, 65535, 65535),
                juce::MemoryBlock(jpeg.getData(), jpeg.getSize() / 2), // truncated
            };
            for (const auto& bytes : refused)
                EXPECT_FALSE(CImageDecoder::decode(bytes.getData(), bytes.getSize()).isValid());
            // Every prefix of a JPEG and a PNG file, and the PNG file with a byte changed: the
            // decoders' fatal errors must end the decode (the framework's readers crash on these).
            for (size_t size = 0; size < jpeg.getSize(); size += 7)
                CImageDecoder::decode(jpeg.getData(), size);
            for (size_t size = 0; size < png.getSize(); size += 3)
                CImageDecoder::decode(png.getData(), size);
            // Changes start at offset 8, past the PNG signature, so each damaged file still looks
            // like a PNG. XOR with 0x5a flips several bits of one byte.
            for (size_t at = 8; at < png.getSize(); at += 5)
            {
                juce::MemoryBlock damaged(png);
                damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
                CImageDecoder::decode(damaged.getData(), damaged.getSize());
            }
            EXPECT_TRUE(CImageDecoder::isWithinLimits(8192, 2048));
            EXPECT_FALSE(CImageDecoder::isWithinLimits(8192, 2049));
        });
}

// The text shows that `readInteger` reads leading digits after blanks and an optional sign, and
// ignores what follows. "-0x10" therefore stops at "-0" and gives 0, and an overflowing value
// clamps to 2147483647. `readBoolean` accepts "1", "true", "yes", "y" and "t" in any case, with
// leading blanks, and nothing else, so "on" is false. `readColour` takes an optional "#" or "0x".
// Six digits leave the alpha at 0.
TEST(LayoutValues, ReadAsTheFormatSays)
{
    struct IntegerCase
    {
        const char* text;
        int value;
    };
    const IntegerCase integers[] = {
        {"36", 36},  {"12px", 12}, {"abc", 0}, {"  -5", -5}, {"+7", 7}, {"", 0}, {"99999999999", 2147483647},
        {"-0x10", 0}};
    for (const auto& c : integers)
        EXPECT_EQ(CLayoutValues::readInteger(juce::String(c.text)), c.value) << c.text;

    const char* trueTexts[] = {"1", "true", "Yes", " y", "T"};
    const char* falseTexts[] = {"0", "false", "", "on", "n"};
    for (const char* text : trueTexts)
        EXPECT_TRUE(CLayoutValues::readBoolean(text)) << text;
    for (const char* text : falseTexts)
        EXPECT_FALSE(CLayoutValues::readBoolean(text)) << text;

    for (const char* text : {"ff00ff00", "#FF00FF00", "0xff00ff00"})
        EXPECT_EQ(CLayoutValues::readColour(text), 0xff00ff00u) << text;
    EXPECT_EQ(CLayoutValues::readColour("ffffff"), 0x00ffffffu);
}
