/*
 * Tests MWaveFile, a reader of integer PCM WAVE files from disk or from a memory image. Each test
 * builds a byte image with WaveWriter or makeWave and writes it into a temporary folder through
 * the fixture's write helper. It then opens the file and checks the format fields, the
 * sampler-chunk loop and root key, and the frames read as 16-bit shorts or floats. Reading moves
 * the position along, so the tests seek back to frame 0 before reading the same frames again. A
 * refused open leaves the reader closed, and reads on a closed reader return 0 frames.
 */
#include "MWaveFile.h"
#include "TestTempFolder.h"
#include "WaveWriter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
class MWaveFileTest : public ::testing::Test
{
protected:
    // Writes the bytes under a name in the temp folder and returns the path; a failed write is
    // reported, the test goes on, and the open that follows then fails.
    std::string write(const FileBytes& bytes, const std::string& name = "sample.wav")
    {
        const auto path = folder.path(name);
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }

    // Owned by the fixture; every file a test writes goes in here.
    TestTempFolder folder;
};

// Full-range values for a depth. For 8 bits they are -128, 127, 0, -1, 1, -128/3 = -42, 127/7 = 18
// and 100. 32 bits uses the INT32 limits because 1 << 31 overflows int.
std::vector<std::int32_t> extremes(int bits)
{
    const std::int32_t top = bits == 32 ? INT32_MAX : (1 << (bits - 1)) - 1;
    const std::int32_t bottom = bits == 32 ? INT32_MIN : -(1 << (bits - 1));
    return {bottom, top, 0, -1, 1, bottom / 3, top / 7, 100};
}

// What each depth gives, from the signed value s stored at that depth.
std::int16_t expectedShort(int bits, std::int32_t s)
{
    switch (bits)
    {
    case 8:
        // 8-bit values move up 8 bits: 127 becomes 32512 and -128 becomes -32768.
        return static_cast<std::int16_t>(s * 256);
    case 16:
        return static_cast<std::int16_t>(s);
    case 24:
        // Integer division truncates toward zero, so -1 at 24 bits becomes 0.
        return static_cast<std::int16_t>(s / 256);
    default:
        // 32-bit keeps the top 16 bits; INT32_MIN / 65536 is -32768.
        return static_cast<std::int16_t>(s / 65536);
    }
}

double expectedFloat(int bits, std::int32_t s)
{
    // This is s / 2^(bits-1): the bottom value maps to exactly -1.0 and the top to just under 1;
    // for example, 16384 at 16 bits is 0.5.
    return std::ldexp(static_cast<double>(s), -(bits - 1));
}
} // namespace

TEST_F(MWaveFileTest, ReadsEveryDepthMonoAndStereoAs16BitAndFloat)
{
    for (const int bits : {8, 16, 24, 32})
        for (const int channels : {1, 2})
        {
            SCOPED_TRACE("bits " + std::to_string(bits) + " channels " + std::to_string(channels));
            const auto values = extremes(bits); // 8 samples: 8 frames mono, 4 stereo
            const auto path = write(WaveWriter().format(channels, bits, 48000).samples(bits, values).bytes());
            MWaveFile wave;
            ASSERT_TRUE(wave.open(path, nullptr, 0));
            EXPECT_TRUE(wave.isOpen());
            EXPECT_EQ(wave.getSampleRate(), 48000);
            EXPECT_EQ(wave.getNumChannels(), channels);
            EXPECT_EQ(wave.getBytesPerSample(), bits / 8);
            const auto frames = static_cast<std::int64_t>(values.size()) / channels;
            EXPECT_EQ(wave.getNumFrames(), frames);
            // A plain file carries no sampler chunk.
            EXPECT_FALSE(wave.hasSampleChunk());

            // Two extra slots prefilled with 777 reveal any write past the frames read.
            std::vector<std::int16_t> shorts(values.size() + 2, 777);
            // Asking for one frame more than the file holds returns only the frames present.
            EXPECT_EQ(wave.readShort(shorts.data(), frames + 1), frames);
            std::vector<float> floats(values.size() + 2, 7.0f);
            // The short read left the position at the end; seeking back lets the same frames be
            // read as floats.
            wave.seek(0);
            EXPECT_EQ(wave.readFloat(floats.data(), frames), frames);
            for (std::size_t i = 0; i < values.size(); ++i)
            {
                EXPECT_EQ(shorts[i], expectedShort(bits, values[i])) << i;
                EXPECT_NEAR(floats[i], expectedFloat(bits, values[i]), 1e-7) << i;
            }
            EXPECT_EQ(shorts[values.size()], 777); // nothing written past the frames read
        }
}

TEST_F(MWaveFileTest, ConvertsTheNamedExtremes)
{
    // 8-bit stored bytes 128 and 0; 24-bit 0x800000 and 0x7FFFFF.
    MWaveFile eight;
    // Signed 0 and -128 at 8 bits; the file is stereo, so 4 samples make 2 frames.
    ASSERT_TRUE(eight.open(write(WaveWriter().format(2, 8, 44100).samples(8, {0, 0, -128, -128}).bytes()),
                           nullptr, 0));
    std::int16_t shorts[4];
    float floats[4];
    ASSERT_EQ(eight.readShort(shorts, 2), 2);
    eight.seek(0);
    ASSERT_EQ(eight.readFloat(floats, 2), 2);
    EXPECT_EQ(shorts[0], 0);
    EXPECT_EQ(shorts[1], 0);
    EXPECT_EQ(shorts[2], -32768);
    EXPECT_EQ(shorts[3], -32768);
    // -128 maps to exactly -1.0 as a float.
    EXPECT_EQ(floats[2], -1.0f);
    EXPECT_EQ(floats[3], -1.0f);

    MWaveFile deep;
    ASSERT_TRUE(
        deep.open(write(WaveWriter().format(1, 24, 44100).samples(24, {-8388608, 8388607}).bytes(), "24.wav"),
                  nullptr, 0));
    ASSERT_EQ(deep.readShort(shorts, 2), 2);
    deep.seek(0);
    ASSERT_EQ(deep.readFloat(floats, 2), 2);
    EXPECT_EQ(shorts[0], -32768);
    // 8388607 / 256 truncates to 32767.
    EXPECT_EQ(shorts[1], 32767);
    EXPECT_EQ(floats[0], -1.0f);
    // 8388607 / 8388608 as a float is 0.99999988.
    EXPECT_FLOAT_EQ(floats[1], 0.99999988f);
}

TEST_F(MWaveFileTest, ServesLongReadsInScratchSizedStepsAndStopsAtTheEndOfTheData)
{
    // 200000 stereo frames, many times the size of one read step, so the reader must serve the
    // request in several steps.
    constexpr std::int64_t frames = 200000;
    for (const int bits : {16, 24})
    {
        WaveShape shape;
        shape.bits = bits;
        shape.frames = frames;
        shape.value = [bits](std::int64_t frame, int channel)
        {
            // Values cycle through -16384..16383; the 24-bit case stores them times 256, so both
            // depths give the same short.
            const auto v = static_cast<std::int32_t>((frame * 7 + channel) % 32768 - 16384);
            return bits == 24 ? v * 256 : v;
        };
        shape.unityNote = 60; // an "smpl" chunk after "data" must not be read as frames
        MWaveFile wave;
        ASSERT_TRUE(wave.open(write(makeWave(shape), "long" + std::to_string(bits) + ".wav"), nullptr, 0));
        // Room for 10 frames beyond the file; only 200000 come back.
        std::vector<std::int16_t> shorts(2 * (frames + 10));
        EXPECT_EQ(wave.readShort(shorts.data(), frames + 10), frames);
        std::vector<float> floats(2 * frames);
        wave.seek(0);
        EXPECT_EQ(wave.readFloat(floats.data(), frames), frames);
        // Checks the right channel at the first and last frames and at two neighbouring frames
        // inside the run.
        for (const std::int64_t frame :
             {std::int64_t{0}, std::int64_t{66149}, std::int64_t{66150}, frames - 1})
        {
            const auto v = static_cast<std::int16_t>((frame * 7 + 1) % 32768 - 16384);
            EXPECT_EQ(shorts[2 * frame + 1], v) << frame;
            // A short v converts to the float v / 32768, at 24 bits too, because the low byte is
            // zero there.
            EXPECT_EQ(floats[2 * frame + 1], v / 32768.0f) << frame;
        }
        // Everything has been read, so a further read yields 0 frames.
        EXPECT_EQ(wave.readShort(shorts.data(), 1), 0);
    }
}

TEST_F(MWaveFileTest, ParsesLongFormatChunksAndRefusesNonIntegerFormats)
{
    // fmt payloads of 16, 18 and 40 bytes are all accepted; the walk steps over the extra bytes of
    // the longer forms and still finds "data".
    for (const std::uint32_t payload : {16u, 18u, 40u})
    {
        MWaveFile wave;
        const auto bytes = WaveWriter().format(2, 16, 22050, 1, payload).samples(16, {1, 2, 3, 4}).bytes();
        ASSERT_TRUE(wave.open(write(bytes), nullptr, 0)) << payload;
        EXPECT_EQ(wave.getNumFrames(), 2);
        EXPECT_EQ(wave.getSampleRate(), 22050);
    }
    // Format tag 3 (IEEE float) and 0xFFFE (extensible) are refused even at 32 bits, a depth that
    // the integer tag 1 accepts.
    for (const std::uint16_t tag : {std::uint16_t{3}, std::uint16_t{0xFFFE}})
    {
        MWaveFile wave;
        const auto bytes = WaveWriter().format(2, 32, 44100, tag).samples(32, {1, 2}).bytes();
        EXPECT_FALSE(wave.open(write(bytes), nullptr, 0)) << tag;
        EXPECT_FALSE(wave.isOpen());
    }
}

TEST_F(MWaveFileTest, TakesTheFirstLoopAndTheUnityNoteFromSamplerData)
{
    MWaveFile looped;
    // Two loop records; only the first one, 10 to 90, counts.
    const auto two = WaveWriter()
                         .format(1, 16, 44100)
                         .samples(16, std::vector<std::int32_t>(100, 5))
                         .sampler(64, {{10, 90}, {20, 30}})
                         .bytes();
    ASSERT_TRUE(looped.open(write(two), nullptr, 0));
    EXPECT_TRUE(looped.hasSampleChunk());
    EXPECT_TRUE(looped.hasLoop());
    EXPECT_EQ(looped.getLoopStart(), 10);
    EXPECT_EQ(looped.getLoopEnd(), 90);
    EXPECT_EQ(looped.getRootKey(), 64);

    MWaveFile unlooped;
    // The sampler chunk comes before "data" with an empty loop list; the unity note 200 comes back
    // as is, outside the MIDI key range.
    const auto none = WaveWriter().format(1, 16, 44100).sampler(200, {}).samples(16, {1, 2}).bytes();
    ASSERT_TRUE(unlooped.open(write(none, "none.wav"), nullptr, 0));
    EXPECT_TRUE(unlooped.hasSampleChunk());
    EXPECT_FALSE(unlooped.hasLoop());
    EXPECT_EQ(unlooped.getRootKey(), 200);
}

TEST_F(MWaveFileTest, WalksChunksBySizeWithoutPadBytesExceptShortInstChunks)
{
    // Three 8-bit mono frames make an odd "data" payload; "smpl" follows at once.
    MWaveFile odd;
    // 3 bytes of data give an odd payload size; "smpl" must be found right after it, with no pad
    // byte.
    const auto oddBytes =
        WaveWriter().format(1, 8, 44100).samples(8, {1, 2, 3}).sampler(61, {{0, 2}}).bytes();
    ASSERT_TRUE(odd.open(write(oddBytes), nullptr, 0));
    EXPECT_EQ(odd.getNumFrames(), 3);
    EXPECT_EQ(odd.getRootKey(), 61);
    EXPECT_TRUE(odd.hasLoop());

    // An "inst" chunk that says 7 bytes occupies 8.
    MWaveFile inst;
    // An 8-byte payload declared as 7: walking by the declared size alone would land one byte
    // short of "data".
    const auto instBytes = WaveWriter()
                               .format(1, 16, 44100)
                               .chunk("inst", FileBytes(8, 0x3C), 7)
                               .samples(16, {1, 2})
                               .sampler(62, {})
                               .bytes();
    ASSERT_TRUE(inst.open(write(instBytes, "inst.wav"), nullptr, 0));
    EXPECT_EQ(inst.getNumFrames(), 2);
    EXPECT_EQ(inst.getRootKey(), 62);
}

TEST_F(MWaveFileTest, BoundsSamplerCuesAndTheWalkByTheirSizes)
{
    const auto pcm = std::vector<std::int32_t>{1, 2, 3, 4};
    // Each case names an unusual layout, with the loop flag and frame count it must still yield.
    struct Case
    {
        const char* name;
        FileBytes bytes;
        bool loop;
        std::int64_t frames;
    };
    // Worked sizes: 4 + 24 + 8 + 8 = 44 covers "WAVE", the fmt header with its 16-byte payload,
    // and the data header with 4 samples of 2 bytes, so the walk stops before "smpl". With a zero
    // block align, 2 channels of 2 bytes make 4-byte frames, so 4 samples give 2 frames.
    const Case cases[] = {
        // A loop count far beyond the records the chunk holds: the one record is read.
        {"many loops declared",
         WaveWriter().format(1, 16, 8000).samples(16, pcm).sampler(60, {{1, 3}}, 1000000).bytes(), true, 4},
        // A loop count with no room for a record: no loop.
        {"no room for a loop", WaveWriter().format(1, 16, 8000).samples(16, pcm).sampler(60, {}, 1).bytes(),
         false, 4},
        // A cue chunk whose count claims far more points than it holds is skipped whole.
        {"lying cue",
         WaveWriter()
             .format(1, 16, 8000)
             .chunk("cue ", {0xFF, 0xFF, 0xFF, 0x0F})
             .samples(16, pcm)
             .sampler(60, {{0, 2}})
             .bytes(),
         true, 4},
        {"real cue", WaveWriter().format(1, 16, 8000).cue(3).samples(16, pcm).bytes(), false, 4},
        // A RIFF size beyond the file: the walk ends with the file.
        {"riff size too big", WaveWriter().format(1, 16, 8000).samples(16, pcm).bytes(0x7FFFFFF0), false, 4},
        // A RIFF size that ends before the sampler chunk: the chunk is outside the walk.
        {"riff size ends early",
         WaveWriter().format(1, 16, 8000).samples(16, pcm).sampler(60, {{0, 2}}).bytes(4 + 24 + 8 + 8), false,
         4},
        // Trailing bytes too few for a chunk header.
        {"torn chunk header", WaveWriter().format(1, 16, 8000).samples(16, pcm).raw({'s', 'm', 'p'}).bytes(),
         false, 4},
        // A "data" size beyond the file: the frames present.
        {"truncated data",
         WaveWriter().format(1, 16, 8000).chunk("data", encodeWaveSamples(16, pcm), 1000).bytes(), false, 4},
        // "data" before "fmt ".
        {"data first", WaveWriter().samples(16, pcm).format(2, 16, 8000).bytes(), false, 2},
        // A zero block align means the frame size.
        {"zero block align", WaveWriter().format(2, 16, 8000, 1, 16, 0).samples(16, pcm).bytes(), false, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MWaveFile wave;
        // Every case still opens, and the first sample is always 1.
        ASSERT_TRUE(wave.open(write(c.bytes), nullptr, 0));
        EXPECT_EQ(wave.hasLoop(), c.loop);
        EXPECT_EQ(wave.getNumFrames(), c.frames);
        std::vector<std::int16_t> out(16, 0);
        // Asking for 8 frames returns exactly the frames present.
        EXPECT_EQ(wave.readShort(out.data(), 8), c.frames);
        EXPECT_EQ(out[0], 1);
    }
}

TEST_F(MWaveFileTest, RefusesFilesItCannotPlay)
{
    const auto pcm = std::vector<std::int32_t>{1, 2, 3, 4};
    struct Case
    {
        const char* name;
        FileBytes bytes;
    };
    // Byte 0 is the first letter of "RIFF".
    FileBytes notRiff = WaveWriter().format(1, 16, 8000).samples(16, pcm).bytes();
    notRiff[0] = 'X';
    FileBytes notWave = WaveWriter().format(1, 16, 8000).samples(16, pcm).bytes();
    // Bytes 8 to 11 hold "WAVE", and byte 11 is its last letter.
    notWave[11] = 'X';
    // Block align 4 is too big for mono 16-bit frames of 2 bytes, and 2 is too small for stereo
    // frames of 4. A rate of -5 becomes a 32-bit value above 2^31. The short fmt payload has 14
    // bytes, under the 16 that hold the basic fields.
    const Case cases[] = {
        {"not RIFF", notRiff},
        {"not WAVE", notWave},
        {"empty", {}},
        {"header only", WaveWriter().bytes()},
        {"no fmt", WaveWriter().samples(16, pcm).bytes()},
        {"no data", WaveWriter().format(1, 16, 8000).bytes()},
        {"no frames", WaveWriter().format(1, 16, 8000).samples(16, {}).bytes()},
        {"less than a frame", WaveWriter().format(2, 16, 8000).chunk("data", {1, 2, 3}).bytes()},
        {"no channels", WaveWriter().format(0, 16, 8000).samples(16, pcm).bytes()},
        {"three channels", WaveWriter().format(3, 16, 8000).samples(16, pcm).bytes()},
        {"12 bits", WaveWriter().format(1, 12, 8000, 1, 16, 2).samples(16, pcm).bytes()},
        {"40 bits", WaveWriter().format(1, 40, 8000).samples(8, pcm).bytes()},
        {"no bits", WaveWriter().format(1, 0, 8000, 1, 16, 2).samples(16, pcm).bytes()},
        {"block align too big", WaveWriter().format(1, 16, 8000, 1, 16, 4).samples(16, pcm).bytes()},
        {"block align too small", WaveWriter().format(2, 16, 8000, 1, 16, 2).samples(16, pcm).bytes()},
        {"rate 0", WaveWriter().format(1, 16, 0).samples(16, pcm).bytes()},
        {"rate above 2^31", WaveWriter().format(1, 16, -5).samples(16, pcm).bytes()},
        {"short fmt", WaveWriter().format(1, 16, 8000, 1, 14).samples(16, pcm).bytes()},
    };
    for (const auto& c : cases)
    {
        MWaveFile wave;
        EXPECT_FALSE(wave.open(write(c.bytes), nullptr, 0)) << c.name;
        EXPECT_FALSE(wave.isOpen()) << c.name;
        std::int16_t out[8];
        // A refused open leaves nothing to read.
        EXPECT_EQ(wave.readShort(out, 1), 0) << c.name;
        MWaveFile memory;
        // The memory path refuses the same images.
        EXPECT_FALSE(memory.openMemory(c.bytes.data(), c.bytes.size())) << c.name;
    }
    MWaveFile missing;
    EXPECT_FALSE(missing.open(folder.path("missing.wav"), nullptr, 0));
    // A folder path is refused just like a missing file.
    EXPECT_FALSE(missing.open(folder.root(), nullptr, 0));
}

TEST_F(MWaveFileTest, ClosesReopensAndSeeksByFrame)
{
    // Stereo frames (0,0), (1,-1), (2,-2), (3,-3).
    const auto path =
        write(WaveWriter().format(2, 16, 44100).samples(16, {0, 0, 1, -1, 2, -2, 3, -3}).bytes());
    MWaveFile wave;
    ASSERT_TRUE(wave.open(path, nullptr, 0));
    std::int16_t out[4] = {};
    wave.seek(2);
    // From frame 2, the two frames read are 2, -2, 3, -3.
    ASSERT_EQ(wave.readShort(out, 2), 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[3], -3);

    wave.close();
    EXPECT_FALSE(wave.isOpen());
    EXPECT_EQ(wave.readShort(out, 1), 0);
    wave.seek(1); // ignored while closed
    // Reopens from the path kept at open.
    wave.reopen();
    ASSERT_TRUE(wave.isOpen());
    EXPECT_EQ(wave.getPath(), path);
    wave.seek(1);
    ASSERT_EQ(wave.readShort(out, 1), 1);
    EXPECT_EQ(out[0], 1);
    wave.seek(4); // the end: nothing more to read
    EXPECT_EQ(wave.readShort(out, 1), 0);
    // A negative frame also reads nothing.
    wave.seek(-1);
    EXPECT_EQ(wave.readShort(out, 1), 0);

    // A memory image reopens from memory and reads the same frames.
    const auto bytes = WaveWriter().format(2, 16, 44100).samples(16, {0, 0, 1, -1, 2, -2, 3, -3}).bytes();
    MWaveFile memory;
    ASSERT_TRUE(memory.openMemory(bytes.data(), bytes.size()));
    memory.close();
    memory.reopen();
    memory.seek(3);
    // Frame 3 is (3, -3), so out[1] holds -3.
    ASSERT_EQ(memory.readShort(out, 1), 1);
    EXPECT_EQ(out[1], -3);
}

TEST_F(MWaveFileTest, FileNameIsThePartAfterTheLastSeparator)
{
    const auto bytes = WaveWriter().format(1, 16, 44100).samples(16, {1}).bytes();
    MWaveFile wave;
    // A non-ASCII name; everything after the last separator comes back unchanged.
    ASSERT_TRUE(wave.open(write(bytes, "Flügel.wav"), nullptr, 0));
    EXPECT_EQ(wave.getFileName(), "Flügel.wav");
    MWaveFile memory;
    ASSERT_TRUE(memory.openMemory(bytes.data(), bytes.size()));
    // An image opened from memory has no file name.
    EXPECT_EQ(memory.getFileName(), "");
}

TEST_F(MWaveFileTest, OpensPathsLongerThan255Characters)
{
    std::string nested = folder.root();
    for (int level = 0; level < 4; ++level)
    {
        // Each level adds 81 characters, so the four levels plus "/long.wav" add 333 to the root.
        nested += "/" + std::string(80, static_cast<char>('a' + level));
        // mkdir returns 0 on success; mode 0700 gives the owner full access.
        ASSERT_EQ(::mkdir(nested.c_str(), 0700), 0);
    }
    const std::string path = nested + "/long.wav";
    ASSERT_GT(path.size(), 330u);
    ASSERT_TRUE(writeFileBytes(path, WaveWriter().format(1, 16, 44100).samples(16, {1, 2}).bytes()));
    MWaveFile wave;
    EXPECT_TRUE(wave.open(path, nullptr, 0));
}
