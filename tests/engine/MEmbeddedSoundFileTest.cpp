/*
 * Checks that sample data embedded at an offset inside a larger file reads back as it was written,
 * and that malformed headers are refused. The fixture builds containers in two ways: containerOf
 * writes a generated WAV through MWaveFile::writeEmbedded after lead filler bytes, and
 * containerWith copies a raw header into zero-filled bytes. Each MEmbeddedSoundFile is opened on a
 * shared FILE plus that offset. The caller owns every returned FILE and must close it.
 */
#include "MEmbeddedSoundFile.h"
#include "MWaveFile.h"
#include "TestTempFolder.h"
#include "WaveWriter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A container file: some leading bytes, then embedded sample data written from a WAV.
class MEmbeddedSoundFileTest : public ::testing::Test
{
protected:
    static constexpr std::int64_t lead = 37; // an odd offset, as inside an instrument file

    // Writes a 50-frame WAV whose channel 0 holds frame × 100 and channel 1 holds −frame × 100, so
    // each sample tells which frame and channel it came from. Returns the container reopened for
    // reading.
    std::FILE* containerOf(std::int32_t sampleType, int channels = 2)
    {
        WaveShape shape;
        shape.channels = channels;
        shape.frames = 50;
        shape.value = [](std::int64_t frame, int channel)
        { return static_cast<std::int32_t>(channel ? -frame * 100 : frame * 100); };
        const auto wavePath = folder.path("source.wav");
        EXPECT_TRUE(writeFileBytes(wavePath, makeWave(shape)));
        const auto path = folder.path("container.bin");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        const std::vector<char> leading(lead, 'x');
        std::fwrite(leading.data(), 1, leading.size(), out);
        MWaveFile wave;
        wave.open(wavePath, nullptr, 0);
        EXPECT_TRUE(wave.writeEmbedded(out, sampleType));
        std::fclose(out);
        return std::fopen(path.c_str(), "rb");
    }

    // A container holding a hand-made header followed by dataBytes bytes.
    std::FILE* containerWith(const MEmbeddedSoundHeader& header, std::size_t dataBytes)
    {
        // The buffer is zero-filled, so the data after the header is silence. The header is copied
        // byte for byte at offset lead with no conversion.
        FileBytes bytes(lead + sizeof header + dataBytes, 0);
        std::memcpy(bytes.data() + lead, &header, sizeof header);
        const auto path = folder.path("made.bin");
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return std::fopen(path.c_str(), "rb");
    }

    TestTempFolder folder;
};
} // namespace

TEST_F(MEmbeddedSoundFileTest, ReadsWhatWasWrittenInItsOwnTypeOnly)
{
    std::FILE* shorts = containerOf(MSoundFile::sampleTypeShort);
    ASSERT_NE(shorts, nullptr);
    MEmbeddedSoundFile sixteen;
    ASSERT_TRUE(sixteen.open("", shorts, lead));
    EXPECT_EQ(sixteen.getNumFrames(), 50);
    EXPECT_EQ(sixteen.getNumChannels(), 2);
    EXPECT_EQ(sixteen.getSampleRate(), 44100);
    EXPECT_EQ(sixteen.getBytesPerSample(), 2);
    // 50 frames × 2 channels × 2 bytes give 200 bytes of samples, plus 24 bytes beyond them.
    EXPECT_EQ(sixteen.getStoredSize(), 24 + 50 * 2 * 2);
    EXPECT_FALSE(sixteen.hasLoop());
    std::vector<std::int16_t> out(120, 0);
    sixteen.seek(10);
    // The seek to frame 10 leaves 50 − 10 = 40 frames, so asking for 60 returns 40 and fills 80
    // interleaved samples.
    ASSERT_EQ(sixteen.readShort(out.data(), 60), 40); // only 40 frames remain
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -1000);
    // Index 79 is frame 49, channel 1: −49 × 100.
    EXPECT_EQ(out[79], -4900);
    float floats[4];
    sixteen.seek(0);
    // Short data gives no frames to a float read, even at frame 0.
    EXPECT_EQ(sixteen.readFloat(floats, 1), 0);
    std::fclose(shorts);

    std::FILE* floatsFile = containerOf(MSoundFile::sampleTypeFloat, 1);
    MEmbeddedSoundFile single;
    ASSERT_TRUE(single.open("", floatsFile, lead));
    EXPECT_EQ(single.getBytesPerSample(), 4);
    single.seek(49);
    ASSERT_EQ(single.readFloat(floats, 4), 1);
    // Frame 49 of the mono source is 4900, stored as a float scaled by 1/32768.
    EXPECT_EQ(floats[0], 4900 / 32768.0f);
    single.seek(0);
    EXPECT_EQ(single.readShort(out.data(), 1), 0);
    std::fclose(floatsFile);
}

TEST_F(MEmbeddedSoundFileTest, SourcesSharingAContainerEachReadTheirOwnFrames)
{
    std::FILE* file = containerOf(MSoundFile::sampleTypeShort);
    MEmbeddedSoundFile first, second;
    ASSERT_TRUE(first.open("", file, lead));
    ASSERT_TRUE(second.open("", file, lead));
    first.seek(5);
    second.seek(30);
    std::int16_t a[2], b[2];
    ASSERT_EQ(first.readShort(a, 1), 1);
    ASSERT_EQ(second.readShort(b, 1), 1);
    // After reading frame 5, first reads frame 6 (600), even though second moved the shared stream
    // to frame 31.
    ASSERT_EQ(first.readShort(a, 1), 1); // continues where it was, not where the stream is
    EXPECT_EQ(a[0], 600);
    EXPECT_EQ(b[0], 3000);
    std::fclose(file);
}

TEST_F(MEmbeddedSoundFileTest, RefusesHeadersThatDoNotDescribePlayableData)
{
    struct Case
    {
        const char* name;
        MEmbeddedSoundHeader header;
        std::size_t dataBytes;
        bool opens;
    };
    const auto make = [](std::int32_t type, std::int32_t rate, std::int32_t channels, std::int64_t frames)
    {
        MEmbeddedSoundHeader header;
        header.sampleType = type;
        header.sampleRate = rate;
        header.channels = channels;
        header.frames = frames;
        return header;
    };
    // Type 2 with 2 channels and 10 frames needs exactly 2 × 2 × 10 = 40 data bytes. Types 3 and
    // 0, channel counts other than 1 or 2, non-positive frames or rates, and a byte size that
    // cannot fit in 64 bits are refused.
    const Case cases[] = {
        {"fits exactly", make(2, 44100, 2, 10), 40, true},
        {"one byte short", make(2, 44100, 2, 10), 39, false},
        {"float fits", make(4, 44100, 1, 10), 40, true},
        {"type 3", make(3, 44100, 1, 10), 40, false},
        {"type 0", make(0, 44100, 1, 10), 40, false},
        {"no channels", make(2, 44100, 0, 10), 40, false},
        {"three channels", make(2, 44100, 3, 10), 60, false},
        {"no frames", make(2, 44100, 1, 0), 40, false},
        {"negative frames", make(2, 44100, 1, -1), 40, false},
        {"size overflows", make(4, 44100, 2, INT64_MAX / 4), 40, false},
        {"rate 0", make(2, 0, 1, 10), 40, false},
        {"negative rate", make(2, -44100, 1, 10), 40, false},
    };
    for (const auto& c : cases)
    {
        std::FILE* file = containerWith(c.header, c.dataBytes);
        ASSERT_NE(file, nullptr);
        MEmbeddedSoundFile source;
        EXPECT_EQ(source.open("", file, lead), c.opens) << c.name;
        EXPECT_EQ(source.isOpen(), c.opens) << c.name;
        std::fclose(file);
    }
    MEmbeddedSoundFile none;
    EXPECT_FALSE(none.open("", nullptr, 0));
    std::FILE* file = containerWith(make(2, 44100, 1, 1), 2);
    MEmbeddedSoundFile outside;
    // Offset 1000 lies past the end of this small file, and −1 lies before its start.
    EXPECT_FALSE(outside.open("", file, 1000));
    EXPECT_FALSE(outside.open("", file, -1));
    std::fclose(file);
}

TEST_F(MEmbeddedSoundFileTest, WritesNothingForAnUnknownTypeOrAnUnopenableSource)
{
    const auto path = folder.path("out.bin");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    MWaveFile missing;
    EXPECT_FALSE(missing.writeEmbedded(out, MSoundFile::sampleTypeShort));
    WaveShape shape;
    shape.frames = 3;
    const auto wavePath = folder.path("w.wav");
    ASSERT_TRUE(writeFileBytes(wavePath, makeWave(shape)));
    MWaveFile wave;
    ASSERT_TRUE(wave.open(wavePath, nullptr, 0));
    EXPECT_FALSE(wave.writeEmbedded(out, 3));
    // Neither a source that never opened nor an unknown sample type leaves any bytes in the
    // output.
    EXPECT_EQ(std::ftell(out), 0);
    std::fclose(out);
}
