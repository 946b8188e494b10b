#include "MChunkStream.h"
#include "MInstrument.h"
#include "MZone.h"
#include "TestTempFolder.h"
#include "WUDStreamingThread.h"
#include "WUDThreadClient.h"
#include "WaveWriter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr std::int64_t sampleFrames = 5000;

// Frame f of the fixture holds f + 1 on the left and -(f + 1) on the right (16-bit), so that no
// frame of the sample is silent and a silent frame always means an underrun.
std::int32_t frameValue(std::int64_t frame, int channel)
{
    return static_cast<std::int32_t>(channel == 0 ? frame + 1 : -(frame + 1));
}

struct Shape
{
    int channels = 2;
    bool sixteenBit = true;
    std::int32_t chunk = 64;
    std::uint64_t start = 0;
    bool loop = false;
    std::uint64_t loopStart = 0;
    std::uint64_t loopEnd = 0;
};

std::string describe(const Shape& s)
{
    return std::to_string(s.channels) + "ch " + (s.sixteenBit ? "short" : "float") + " chunk " +
           std::to_string(s.chunk) + " start " + std::to_string(s.start) +
           (s.loop ? " loop " + std::to_string(s.loopStart) + "-" + std::to_string(s.loopEnd) : "");
}

class MChunkStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const int channels : {1, 2})
        {
            WaveShape shape;
            shape.channels = channels;
            shape.frames = sampleFrames;
            shape.value = frameValue;
            ASSERT_TRUE(writeFileBytes(path(channels), makeWave(shape)));
        }
    }

    std::string path(int channels) const { return folder.path(channels == 1 ? "mono.wav" : "stereo.wav"); }

    // Buffers for a stream, as the voice pool gives them, kept as long as the fixture.
    bool giveBuffers(MChunkStream& stream, std::int32_t chunk, bool sixteenBit)
    {
        auto& memory = buffers.emplace_back(MChunkStream::bufferBytes(chunk, sixteenBit) / sizeof(float));
        return stream.useBuffers(memory.data(), chunk, sixteenBit);
    }

    std::unique_ptr<MZone> zone(const Shape& s)
    {
        instrument.params.diskStreaming = 1;
        instrument.params.sixteenBitSamples = s.sixteenBit ? 1 : 0;
        instrument.params.chunkFrames = s.chunk;
        auto made = std::make_unique<MZone>(&instrument, path(s.channels), nullptr, 0);
        EXPECT_TRUE(made->isLoaded());
        made->params.start = s.start;
        made->params.end = sampleFrames - 1;
        made->params.playMode = s.loop ? WUDPlayModeLoop : WUDPlayModeNormal;
        made->params.loopStart = s.loopStart;
        made->params.loopEnd = s.loopEnd;
        made->clampLoopPoints();
        return made;
    }

    TestTempFolder folder;
    MInstrument instrument;
    std::list<std::vector<float>> buffers;
};

// The left value heard at stream frame n: the sample from the start frame on, the loop unrolled,
// the last frame repeated past the end; before the note the frame before the start, as a voice
// playing the whole sample reads it (silence before frame 0).
float heard(const Shape& s, std::int64_t n)
{
    if (n < 0)
        return s.start > 0 ? static_cast<float>(s.start) / 32768.0f : 0.0f;
    std::uint64_t p = s.start + static_cast<std::uint64_t>(n);
    if (s.loop && p >= s.loopEnd)
        p = s.loopStart + (p - s.loopEnd) % (s.loopEnd - s.loopStart);
    p = std::min<std::uint64_t>(p, sampleFrames - 1);
    return static_cast<float>(p + 1) / 32768.0f;
}

const Shape shapes[] = {
    {},
    {1, true, 64},
    {2, false, 64},
    {1, false, 100, 17},
    {2, true, 64, 10, true, 100, 133},   // loop shorter than a chunk: several passes per chunk
    {2, true, 2, 0, true, 40, 45},       // the smallest chunk that interpolation can span
    {1, false, 257, 3, true, 300, 4000}, // loop longer than a chunk
    {2, true, 1000, 0, false},           // the stream runs past the end of the sample
};
} // namespace

TEST_F(MChunkStreamTest, EveryFrameAndInterpolationWindowFollowsTheSampleAcrossChunks)
{
    for (const Shape& s : shapes)
    {
        SCOPED_TRACE(describe(s));
        const auto made = zone(s);
        MChunkStream stream;
        ASSERT_TRUE(giveBuffers(stream, s.chunk, s.sixteenBit));
        ASSERT_TRUE(stream.begin(made.get()));
        EXPECT_EQ(stream.serve(), 2) << "a note start asks for both buffers";
        const std::int64_t frames = 8 * std::int64_t{s.chunk} + 7000;
        for (std::int64_t n = 0; n < frames; ++n)
        {
            ASSERT_EQ(stream.getPosition(), n);
            float left[4], right[4];
            stream.getFrames(left, right);
            for (int k = 0; k < 4; ++k)
            {
                ASSERT_EQ(left[k], heard(s, n - 1 + k)) << "frame " << n << " offset " << k - 1;
                const float side = s.channels == 1 ? 1.0f : -1.0f;
                ASSERT_EQ(right[k], side * heard(s, n - 1 + k)) << "frame " << n << " offset " << k - 1;
            }
            stream.advance(1.0);
            stream.serve();
        }
        EXPECT_EQ(stream.getUnderruns(), 0u);
    }
}

TEST_F(MChunkStreamTest, FractionalStepsKeepTheFractionAndCrossChunksInOrder)
{
    const Shape s{2, false, 50};
    const auto made = zone(s);
    MChunkStream stream;
    ASSERT_TRUE(giveBuffers(stream, s.chunk, s.sixteenBit));
    ASSERT_TRUE(stream.begin(made.get()));
    stream.serve();
    double position = 0.0;
    for (const double step : {0.75, 2.5, 49.0, 0.25, 120.5, 1.0})
    {
        stream.advance(step);
        stream.serve();
        position += step;
        ASSERT_EQ(stream.getPosition(), static_cast<std::int64_t>(position));
        ASSERT_EQ(stream.getFraction(), position - static_cast<std::int64_t>(position));
        float left = 0, right = 0;
        stream.getFrame(0, left, right);
        EXPECT_EQ(left, heard(s, stream.getPosition()));
    }
}

TEST_F(MChunkStreamTest, AnUnderrunPlaysSilenceThenTheStreamResumesInOrder)
{
    const Shape s{2, true, 64};
    const auto made = zone(s);
    MChunkStream stream;
    ASSERT_TRUE(giveBuffers(stream, s.chunk, s.sixteenBit));
    ASSERT_TRUE(stream.begin(made.get()));
    // Nothing served: the preload plays, then chunks 1 and 2 are silent, each counted once.
    for (std::int64_t n = 0; n < 3 * s.chunk; ++n)
    {
        float left = 0, right = 0;
        stream.getFrame(0, left, right);
        ASSERT_EQ(left, n < s.chunk ? heard(s, n) : 0.0f) << n;
        stream.advance(1.0);
    }
    EXPECT_EQ(stream.getUnderruns(), 2u);
    // Now in chunk 3, with requests for chunks 3 and 4 outstanding: one pass serves both and the
    // voice hears chunk 3, not a chunk it has left.
    EXPECT_EQ(stream.serve(), 2);
    for (std::int64_t n = 3 * s.chunk; n < 6 * s.chunk; ++n)
    {
        float left = 0, right = 0;
        stream.getFrame(0, left, right);
        ASSERT_EQ(left, heard(s, n)) << n;
        stream.advance(1.0);
        stream.serve();
    }
    EXPECT_EQ(stream.getUnderruns(), 2u);
}

// An interpolation window across the edge of two missing chunks reads the earlier one again after
// the later one, and so does the step into the later chunk: still one underrun per chunk.
TEST_F(MChunkStreamTest, AnUnderrunAcrossAChunkEdgeCountsEachChunkOnce)
{
    const Shape s{2, true, 64};
    const auto made = zone(s);
    MChunkStream stream;
    ASSERT_TRUE(giveBuffers(stream, s.chunk, s.sixteenBit));
    ASSERT_TRUE(stream.begin(made.get()));
    // Nothing served: every window of chunks 1 and 2 is silent, and the last reads no further.
    for (std::int64_t n = 0; n + 2 < 3 * s.chunk; ++n)
    {
        float left[4], right[4];
        stream.getFrames(left, right);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(left[k], n - 1 + k < s.chunk ? heard(s, n - 1 + k) : 0.0f) << n << " offset " << k - 1;
        stream.advance(1.0);
    }
    EXPECT_EQ(stream.getUnderruns(), 2u);
    EXPECT_EQ(stream.serve(), 2);
    float left[4], right[4];
    stream.getFrames(left, right);
    EXPECT_EQ(stream.getUnderruns(), 2u);
}

TEST_F(MChunkStreamTest, AChunkFilledPartWayThroughAnUnderrunPlaysFromThere)
{
    const Shape s{1, true, 64};
    const auto made = zone(s);
    MChunkStream stream;
    ASSERT_TRUE(giveBuffers(stream, s.chunk, s.sixteenBit));
    ASSERT_TRUE(stream.begin(made.get()));
    stream.advance(static_cast<double>(s.chunk + 10));
    float left = 0, right = 0;
    stream.getFrame(0, left, right);
    EXPECT_EQ(left, 0.0f);
    stream.serve();
    stream.getFrame(0, left, right);
    EXPECT_EQ(left, heard(s, s.chunk + 10));
    EXPECT_EQ(stream.getUnderruns(), 1u);
}

TEST_F(MChunkStreamTest, ANewNoteDropsTheRequestsOfTheOldOne)
{
    const Shape first{2, true, 64, 0};
    const Shape second{2, true, 64, 1000};
    const auto a = zone(first);
    const auto b = zone(second);
    MChunkStream stream;
    ASSERT_TRUE(giveBuffers(stream, 64, true));
    ASSERT_TRUE(stream.begin(a.get()));
    stream.advance(200.0); // chunk 3 of the first note asked for, never served
    ASSERT_TRUE(stream.begin(b.get()));
    EXPECT_EQ(stream.serve(), 2);
    for (std::int64_t n = 0; n < 4 * 64; ++n)
    {
        float left = 0, right = 0;
        stream.getFrame(0, left, right);
        ASSERT_EQ(left, heard(second, n)) << n;
        stream.advance(1.0);
        stream.serve();
    }
    stream.end();
    EXPECT_EQ(stream.serve(), 0) << "an ended note asks for nothing";
    float left = 1, right = 1;
    stream.getFrame(0, left, right);
    EXPECT_EQ(left, 0.0f);
}

TEST_F(MChunkStreamTest, RefusesZonesItCannotStream)
{
    const auto made = zone(Shape{2, true, 64});
    MChunkStream unallocated;
    EXPECT_FALSE(unallocated.begin(made.get()));
    EXPECT_FALSE(unallocated.useBuffers(nullptr, 64, true));
    EXPECT_FALSE(unallocated.begin(made.get()));
    MChunkStream other;
    ASSERT_TRUE(giveBuffers(other, 65, true));
    EXPECT_FALSE(other.begin(made.get())) << "chunks of another size would overrun the buffers";
    EXPECT_FALSE(other.begin(nullptr));
    EXPECT_FALSE(giveBuffers(other, 0, true));
    instrument.params.diskStreaming = 0;
    MZone whole(&instrument, path(2), nullptr, 0);
    ASSERT_TRUE(whole.isLoaded());
    MChunkStream stream;
    ASSERT_TRUE(giveBuffers(stream, 64, true));
    EXPECT_FALSE(stream.begin(&whole)) << "a zone held whole has no first chunk to start from";
}

namespace
{
struct StreamClient : WUDThreadClient
{
    void service() override { stream->serve(); }
    MChunkStream* stream = nullptr;
};

class MChunkStreamThreads : public MChunkStreamTest
{
};
} // namespace

// The streaming thread fills while this thread plays: every frame is the right one or silence,
// never a frame of another chunk or another note.
TEST_F(MChunkStreamThreads, PlaysAgainstTheStreamingThreadWithoutStaleFrames)
{
    const Shape notes[] = {{2, true, 16, 0}, {2, true, 16, 700, true, 800, 830}, {2, true, 16, 2000}};
    std::unique_ptr<MZone> zones[3];
    for (int i = 0; i < 3; ++i)
        zones[i] = zone(notes[i]);
    MChunkStream stream;
    ASSERT_TRUE(giveBuffers(stream, 16, true));
    StreamClient client;
    client.stream = &stream;
    WUDStartEngine();
    ASSERT_TRUE(WUDAddThreadClient(&client));
    std::mt19937 random(7);
    std::int64_t heardRight = 0;
    for (int note = 0; note < 300; ++note)
    {
        const Shape& s = notes[note % 3];
        ASSERT_TRUE(stream.begin(zones[note % 3].get()));
        const int length = 50 + static_cast<int>(random() % 400);
        for (int n = 0; n < length; ++n)
        {
            float left = 0, right = 0;
            stream.getFrame(0, left, right);
            if (left != 0.0f)
            {
                ASSERT_EQ(left, heard(s, n)) << "note " << note << " frame " << n;
                ASSERT_EQ(right, -left);
                ++heardRight;
            }
            stream.advance(1.0);
            if (random() % 8 == 0)
                std::this_thread::yield();
        }
    }
    WUDRemoveThreadClient(&client);
    WUDStopEngine();
    EXPECT_GT(heardRight, 0) << "the thread never filled a chunk in time";
}
