/*
 * Tests MZone against two generated 32-bit wave fixtures, mono and stereo, whose frame f reads as
 * f on the left and -f on the right, so any frame a zone returns can be checked by its value. Each
 * test first sets the shared instrument's streaming, sample-width and chunk-size parameters with
 * settings(), then builds zones from the fixture. The tests cover unrolled and crossfaded loops in
 * streamed chunks, the clamp rules for start, end and loop points, and values read from a sample's
 * sampler data. They also cover bounds on getFrame, zones that fail to load, envelope, gain and
 * pan derivation, and how streamed zones keep their files open.
 */
#include "MZone.h"
#include "MEmbeddedSoundFile.h"
#include "MGroup.h"
#include "MGroupParams.h"
#include "MInstrument.h"
#include "MWaveFile.h"
#include "TestTempFolder.h"
#include "WUDKeptFiles.h"
#include "WaveWriter.h"

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{
// Every frame number stays below 32767, so a frame's 16-bit value equals its index and the tests
// can compare int16 buffers with frame numbers directly.
constexpr std::int64_t sampleFrames = 20000;

// Frame f of the fixture reads as f on the left and -f on the right (16-bit), f / 32768 as float.
std::int32_t frameValue(std::int64_t frame, int channel)
{
    // Multiplying by 65536 puts f in the upper 16 bits of the 32-bit sample. A 16-bit read then
    // gives f, and a float read gives f * 65536 / 2^31 = f / 32768; frame 100, for example, is
    // stored as 6553600.
    return static_cast<std::int32_t>((channel == 0 ? frame : -frame) * 65536);
}

class MZoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both fixtures are written for every test, so each test starts from unchanged files even
        // when an earlier test rewrote a path in the shared folder.
        for (const int channels : {1, 2})
        {
            WaveShape shape;
            shape.channels = channels;
            shape.bits = 32;
            shape.frames = sampleFrames;
            shape.value = frameValue;
            ASSERT_TRUE(writeFileBytes(wavePath(channels), makeWave(shape)));
        }
    }

    std::string wavePath(int channels) const
    {
        return folder.path(channels == 1 ? "mono.wav" : "stereo.wav");
    }

    void settings(bool streaming, bool sixteenBit, std::int32_t chunkFrames = 44100)
    {
        instrument.params.diskStreaming = streaming ? 1 : 0;
        instrument.params.sixteenBitSamples = sixteenBit ? 1 : 0;
        instrument.params.chunkFrames = chunkFrames;
    }

    // A zone of the stereo fixture given a stored record's frames, clamped as the file reader does.
    std::unique_ptr<MZone> zone(std::uint64_t start, std::uint64_t loopStart, std::uint64_t loopEnd,
                                bool crossfade, int channels = 2)
    {
        // No container and offset 0, so the zone reads the fixture file by path.
        auto made = std::make_unique<MZone>(&instrument, wavePath(channels), nullptr, 0);
        EXPECT_TRUE(made->isLoaded());
        made->params.start = start;
        // The end is forced to the last frame before clamping, so the loop points are checked
        // against the whole sample.
        made->params.end = sampleFrames - 1;
        made->params.loopStart = loopStart;
        made->params.loopEnd = loopEnd;
        made->params.playMode = WUDPlayModeLoop;
        made->params.loopCrossfade = crossfade ? 1 : 0;
        made->clampLoopPoints();
        return made;
    }

    TestTempFolder folder;
    MInstrument instrument;
};

// The frame heard at stream index k of a zone looping [loopStart, loopEnd) from start.
std::uint64_t heard(std::uint64_t start, std::uint64_t loopStart, std::uint64_t loopEnd, std::uint64_t k)
{
    // Worked example: start 0, loop 100-133, k = 150 gives p = 150, which is past the loop end, so
    // the frame heard is 100 + (17 % 33) = 117.
    const std::uint64_t p = start + k;
    return p < loopEnd ? p : loopStart + (p - loopEnd) % (loopEnd - loopStart);
}

// Left channel of frame i of a chunk buffer, in units of the fixture's frame numbers.
double leftFrame(const std::vector<float>& buffer, std::uint64_t i)
{
    // Stereo buffers are interleaved, so the left sample of frame i sits at index 2i, and 32768
    // turns the float back into a frame number; this only fits two-channel buffers.
    return buffer[2 * i] * 32768.0;
}
} // namespace

TEST_F(MZoneTest, StreamedLoopIsUnrolledAndEachPassCrossfadedIntoTheFramesBeforeTheLoop)
{
    // start 0, loop 10000-10100, crossfade on, 44100-frame chunks; float and 16-bit data, and a
    // 16-bit embedded source, whose crossfade frames are read as 16-bit and scaled.
    const std::string embeddedPath = folder.path("embedded.bin");
    {
        // Writes the stereo fixture into a separate file as 16-bit samples, so kind 2 can load it
        // through a container handle instead of a path.
        std::FILE* out = std::fopen(embeddedPath.c_str(), "wb");
        MWaveFile wave;
        ASSERT_TRUE(wave.open(wavePath(2), nullptr, 0));
        ASSERT_TRUE(wave.writeEmbedded(out, MSoundFile::sampleTypeShort));
        std::fclose(out);
    }
    // Kind 0 streams floats from the wave, kind 1 streams 16-bit data from the wave, and kind 2
    // streams the 16-bit embedded copy.
    for (const int kind : {0, 1, 2})
    {
        SCOPED_TRACE(kind);
        settings(true, kind != 0);
        std::FILE* container = kind == 2 ? std::fopen(embeddedPath.c_str(), "rb") : nullptr;
        // For the embedded kind the path is empty and the data comes from the open container at
        // offset 0.
        MZone made(&instrument, kind == 2 ? "" : wavePath(2), container, 0);
        ASSERT_TRUE(made.isLoaded());
        made.params.loopStart = 10000;
        made.params.loopEnd = 10100;
        made.params.playMode = WUDPlayModeLoop;
        made.params.loopCrossfade = 1;
        made.clampLoopPoints();
        const double tolerance = kind == 0 ? 1e-2 : 2.0; // in frame units: 16-bit truncates twice

        for (std::int64_t i = 0; i < 44100; ++i)
        {
            double expected = static_cast<double>(i);
            // Before the loop end, frames 6100-10099 blend toward the frame one loop length (100)
            // earlier, over 4000 frames. At i = 8100, w = 0.5, so the expected value is 0.5 * 8100
            // + 0.5 * 8000 = 8050.
            if (i >= 6100 && i < 10100)
            {
                // The weight is formed in float before widening, so the expected values follow
                // float rounding of the ratio.
                const double w = static_cast<float>(i - 6100) / 4000.0f;
                expected = (1 - w) * i + w * (i - 100); // toward frames 6000-9999
            }
            else if (i >= 10100)
            {
                // After the loop end each 100-frame pass blends loop frame 10000+j toward 9900+j.
                // At i = 10150, j = 50 and w = 0.5, which gives 10000.
                const std::int64_t j = (i - 10100) % 100;
                const double w = static_cast<float>(j) / 100.0f;
                expected = (1 - w) * (10000 + j) + w * (9900 + j);
            }
            float left = 0, right = 0;
            made.getFrame(i, left, right);
            ASSERT_NEAR(left * 32768.0, expected, tolerance) << i;
            ASSERT_NEAR(right * 32768.0, -expected, tolerance) << i;
        }
        // The next chunk starts at the loop start: 340 whole passes filled the rest.
        std::vector<float> floats(2 * 44100);
        std::vector<std::int16_t> shorts(2 * 44100);
        // Frames 10100-44099 are 34000 loop frames, exactly 340 passes of 100, so the returned
        // next position is the loop start, 10000.
        EXPECT_EQ(kind == 0 ? made.readChunk(0, floats.data()) : made.readChunk(0, shorts.data()), 10000u);
        if (container != nullptr)
            std::fclose(container);
    }
}

TEST_F(MZoneTest, AChunkStartingNearTheLoopEndBlendsOnlyTheFramesBeforeIt)
{
    settings(true, false);
    const auto made = zone(0, 10000, 10100, true);
    std::vector<float> buffer(2 * 44100);
    made->readChunk(9100, buffer.data());
    for (std::uint64_t i = 0; i < 1000; ++i)
    {
        const double w = static_cast<float>(i) / 1000.0f;
        // Only the 1000 frames from 9100 up to the loop end are blended, each toward the frame 100
        // earlier. At i = 500, w = 0.5, so the expected value is 0.5 * 9600 + 0.5 * 9500 = 9550.
        ASSERT_NEAR(leftFrame(buffer, i), (1 - w) * (9100 + i) + w * (9000 + i), 1e-2) << i;
    }
}

TEST_F(MZoneTest, ALoopStartingBeforeTheCrossfadeLengthFadesIntoSilence)
{
    settings(true, false);
    const auto made = zone(0, 1000, 1100, true);
    std::vector<float> buffer(2 * 44100);
    made->readChunk(0, buffer.data());
    // Frames 0-1099 are only scaled by 1 - i/1100, with no partner frame added. At i = 550 that
    // gives 0.5 * 550 = 275.
    for (const std::uint64_t i : {0u, 550u, 1099u})
        EXPECT_NEAR(leftFrame(buffer, i), (1 - static_cast<float>(i) / 1100.0f) * i, 1e-2) << i;
    // The eighth loop pass, starting at 1100 + 700, fades frame 1000+j by 1 - j/100 with no
    // partner term, just as the first pass does.
    for (const std::uint64_t j : {0u, 50u, 99u})
        EXPECT_NEAR(leftFrame(buffer, 1100 + 100 * 7 + j), (1 - static_cast<float>(j) / 100.0f) * (1000 + j),
                    1e-3);
}

TEST_F(MZoneTest, SuccessiveChunksFollowTheLoopWithoutAGap)
{
    struct Case
    {
        int channels;
        std::uint64_t start, loopStart, loopEnd;
        std::int32_t chunk;
    };
    const Case cases[] = {
        {2, 0, 100, 133, 1000},     // passes with a remainder
        {1, 0, 100, 133, 1000},     // mono
        {2, 50, 500, 5000, 1000},   // chunks before and across the loop end
        {2, 0, 10, 11, 257},        // a one-frame loop
        {2, 5000, 4000, 6000, 700}, // a loop that begins before the start: from the start on
        {2, 0, 0, 19999, 4096},     // the whole sample looped
        {2, 10, 100, 200, 64},      // chunks shorter than the loop
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.channels) + " " + std::to_string(c.loopStart) + "-" +
                     std::to_string(c.loopEnd));
        settings(true, true, c.chunk);
        const auto made = zone(c.start, c.loopStart, c.loopEnd, false, c.channels);
        ASSERT_TRUE(made->playsLoop());
        // The loop start is read back after clamping, because the case whose loop begins before
        // its start has it raised to 5000.
        const std::uint64_t loopStart = made->params.loopStart;
        std::vector<std::int16_t> buffer(static_cast<std::size_t>(c.chunk) * c.channels);
        std::uint64_t next = c.start;
        std::uint64_t k = 0;
        for (int chunk = 0; chunk < 6; ++chunk)
        {
            // readChunk returns the stream position the next chunk begins at, and that position is
            // fed straight back, so a gap or repeat between chunks shows up in the frames.
            next = made->readChunk(next, buffer.data());
            for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(c.chunk); ++i, ++k)
            {
                // The cast is exact because every fixture frame number fits in 16 bits.
                const auto expected = static_cast<std::int16_t>(heard(c.start, loopStart, c.loopEnd, k));
                ASSERT_EQ(buffer[i * c.channels], expected) << "chunk " << chunk << " frame " << i;
                if (c.channels == 2)
                {
                    ASSERT_EQ(buffer[i * 2 + 1], -expected);
                }
            }
            // Whether or not the stream has wrapped yet, the position handed back always stays
            // below the loop end.
            ASSERT_LT(next, c.loopEnd);
        }
    }
}

TEST_F(MZoneTest, AStreamPositionPastTheLoopEndContinuesInsideTheLoop)
{
    settings(true, true, 100);
    const auto made = zone(0, 1000, 1010, false);
    std::vector<std::int16_t> buffer(2 * 100);
    // The position is folded into the loop: 1000 + (1025 - 1010) % 10 = 1005.
    const std::uint64_t next = made->readChunk(1025, buffer.data()); // = frame 1005 of the loop
    EXPECT_EQ(buffer[0], 1005);
    // Frame 5 of the chunk would be 1010, the loop end, so it wraps back to 1000.
    EXPECT_EQ(buffer[2 * 5], 1000);
    EXPECT_GE(next, 1000u);
    EXPECT_LT(next, 1010u);
}

TEST_F(MZoneTest, ClampRulesApplyInOrder)
{
    struct Case
    {
        const char* name;
        std::uint64_t start, end, loopStart, loopEnd;
        std::uint64_t wantStart, wantEnd, wantLoopStart, wantLoopEnd;
    };
    // The fixture's last frame is 19999; the clamps never let the end pass it.
    constexpr std::uint64_t last = sampleFrames - 1;
    const Case cases[] = {
        {"inside", 10, 500, 100, 200, 10, 500, 100, 200},
        {"end past the sample", 0, 90000, 100, 200, 0, last, 100, 200},
        {"start past the sample", 90000, 90000, 5, 6, last - 1, last, 5, 6},
        {"end 0", 0, 0, 0, 0, 0, 1, 0, 1},
        {"start past end 0", 50, 0, 0, 0, 0, 1, 0, 1},
        {"start at end", 300, 300, 0, 0, 299, 300, 0, 1},
        {"loop beyond the end", 0, 3000, 5000, 6000, 0, 3000, 2999, 3000},
        {"loop starts before start", 100, 3000, 50, 2000, 100, 3000, 100, 2000},
        {"loop end 0", 0, 3000, 0, 0, 0, 3000, 0, 1},
        {"loop reversed", 0, 3000, 2000, 1000, 0, 3000, 999, 1000},
        {"loop ends before start", 500, 3000, 100, 200, 500, 3000, 199, 200},
        {"loop ends at start", 500, 3000, 100, 500, 500, 3000, 499, 500},
        {"huge values", UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, last - 1, last, last - 1, last},
    };
    // One zone is reused for every case; each case overwrites all four fields before clamping, so
    // earlier cases leave no trace.
    settings(false, true);
    MZone made(&instrument, wavePath(2), nullptr, 0);
    ASSERT_TRUE(made.isLoaded());
    // The expectations show the rules in order. The end is clamped to the last frame and kept at
    // least 1, and the start is kept below the end. The loop end is kept within (start, end] where
    // possible, and the loop start is set to loopEnd - 1 when it is not below it. In "loop ends
    // before start", for example, the loop becomes 199-200 instead of being raised to the start.
    for (const auto& c : cases)
    {
        made.params.start = c.start;
        made.params.end = c.end;
        made.params.loopStart = c.loopStart;
        made.params.loopEnd = c.loopEnd;
        made.clampLoopPoints();
        EXPECT_EQ(made.params.start, c.wantStart) << c.name;
        EXPECT_EQ(made.params.end, c.wantEnd) << c.name;
        EXPECT_EQ(made.params.loopStart, c.wantLoopStart) << c.name;
        EXPECT_EQ(made.params.loopEnd, c.wantLoopEnd) << c.name;
    }
}

TEST_F(MZoneTest, ALoopEndingAtOrBeforeTheStartPlaysAsNoLoop)
{
    settings(true, true, 1000);
    for (const std::uint64_t loopEnd : {200u, 500u})
    {
        const auto made = zone(500, 100, loopEnd, true);
        EXPECT_FALSE(made->playsLoop());
        EXPECT_EQ(made->params.playMode, WUDPlayModeLoop); // the record is left as stored
        EXPECT_EQ(made->params.loopEnd, loopEnd);
        std::vector<std::int16_t> buffer(2 * 1000);
        // With no loop in play, a 1000-frame chunk from 500 reads straight through, so the next
        // position is 1500.
        EXPECT_EQ(made->readChunk(500, buffer.data()), 1500u);
        EXPECT_EQ(buffer[0], 500);
        EXPECT_EQ(buffer[2 * 999], 1499);
        float left = 0, right = 0;
        // Index 0 of the held data is the start frame 500, not file frame 0.
        made->getFrame(0, left, right); // the preload starts at the start frame
        EXPECT_EQ(left, 500 / 32768.0f);
    }
}

TEST_F(MZoneTest, OpeningTakesLoopRootKeyAndEndFromTheSample)
{
    struct Case
    {
        int unityNote;
        std::vector<WaveLoop> loops;
        std::int32_t rootKey;
        std::int32_t playMode;
        std::uint64_t loopStart, loopEnd;
    };
    const Case cases[] = {
        {64, {{1000, 2000}}, 64, WUDPlayModeLoop, 1000, 2000},
        {200, {}, -56, WUDPlayModeNormal, 0, 2999}, // the unity note is taken as a signed byte
        {-1, {}, 0, WUDPlayModeNormal, 0, 2999},    // no sampler data
    };
    settings(false, true);
    for (const auto& c : cases)
    {
        WaveShape shape;
        shape.frames = 3000;
        shape.unityNote = c.unityNote;
        shape.loops = c.loops;
        // The same path is rewritten for each case, and each zone is built after its own file is
        // written.
        const auto path = folder.path("smpl.wav");
        ASSERT_TRUE(writeFileBytes(path, makeWave(shape)));
        MZone made(&instrument, path, nullptr, 0);
        ASSERT_TRUE(made.isLoaded());
        EXPECT_EQ(made.params.rootKey, c.rootKey);
        EXPECT_EQ(made.params.playMode, c.playMode);
        EXPECT_EQ(made.params.end, 2999u);
        EXPECT_EQ(made.params.loopStart, c.loopStart);
        EXPECT_EQ(made.params.loopEnd, c.loopEnd);
        EXPECT_EQ(made.params.release, 100.0f);
        EXPECT_EQ(made.params.sustain, 0.0f);
        // This passes when the sound file is closed, or when it is open and is an MWaveFile.
        EXPECT_FALSE(made.getSoundFile()->isOpen() &&
                     dynamic_cast<MWaveFile*>(made.getSoundFile()) == nullptr);
    }
}

TEST_F(MZoneTest, GetFrameIsLimitedToTheDataHeld)
{
    struct Case
    {
        bool streaming, sixteenBit;
        int channels;
        std::int64_t held;
    };
    const Case cases[] = {{false, true, 2, sampleFrames},
                          {false, false, 1, sampleFrames},
                          {true, true, 1, 1000},
                          {true, false, 2, 1000}};
    for (const auto& c : cases)
    {
        settings(c.streaming, c.sixteenBit, 1000);
        MZone made(&instrument, wavePath(c.channels), nullptr, 0);
        ASSERT_TRUE(made.isLoaded());
        EXPECT_EQ(made.isMono(), c.channels == 1);
        for (const std::int64_t index :
             {std::int64_t{0}, std::int64_t{777}, c.held - 1, c.held, c.held + 5, std::int64_t{-1}})
        {
            // Indices outside the held range, including -1, read the last held frame. For a
            // streamed zone holding 1000 frames, index 1005 reads frame 999.
            const std::int64_t frame = index >= 0 && index < c.held ? index : c.held - 1;
            float left = 0, right = 0;
            made.getFrame(index, left, right);
            EXPECT_EQ(left, frame / 32768.0f) << index;
            EXPECT_EQ(right, c.channels == 1 ? left : -left) << index;
        }
    }
}

TEST_F(MZoneTest, AZoneThatCannotLoadHoldsNothing)
{
    // The output starts at 1 so the check proves getFrame writes zeros, and the byte compare
    // requires every parameter field to be zero.
    const auto nothing = [](const MZone& made)
    {
        EXPECT_FALSE(made.isLoaded());
        float left = 1, right = 1;
        made.getFrame(0, left, right);
        EXPECT_EQ(left, 0.0f);
        EXPECT_EQ(right, 0.0f);
        const MZoneParams zeroed{};
        EXPECT_EQ(std::memcmp(&made.params, &zeroed, sizeof zeroed), 0);
    };
    settings(true, true);
    nothing(MZone(&instrument, folder.path("missing.wav"), nullptr, 0));
    // A null instrument fails the load too.
    nothing(MZone(nullptr, wavePath(2), nullptr, 0));
    // A chunk size of zero or below makes the load fail, yet clampLoopPoints and readChunk still
    // have to be callable, and readChunk returns 0.
    for (const std::int32_t chunk : {0, -5})
    {
        settings(true, true, chunk);
        MZone made(&instrument, wavePath(2), nullptr, 0);
        EXPECT_FALSE(made.isLoaded());
        made.clampLoopPoints();
        std::vector<std::int16_t> buffer(16);
        EXPECT_EQ(made.readChunk(0, buffer.data()), 0u);
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Marks builds under address or thread sanitizers, which skip the address-space test below.
#define QRV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QRV_SANITIZED 1
#endif
#endif

#ifndef QRV_SANITIZED
// Sanitizers reserve more address space than the limit allows, so this runs in plain builds only.
TEST_F(MZoneTest, AFailedAllocationLeavesTheZoneUnloadedWithoutThrowing)
{
    // INT32_MAX frames * 2 channels * 4 bytes is about 16 GiB, far above the 2 GiB cap set below.
    settings(true, false, INT32_MAX); // a chunk of 16 GiB
    const std::string path = wavePath(2);
    const auto loadUnderLimit = [&]
    {
        // EXPECT_EXIT runs the lambda in a child process, so this limit and the exit code affect
        // only that child, and exit code 0 means the zone reported not loaded.
        const rlimit limit{1ull << 31, 1ull << 31};
        ::setrlimit(RLIMIT_AS, &limit);
        MZone made(&instrument, path, nullptr, 0);
        std::exit(made.isLoaded() ? 1 : 0);
    };
    EXPECT_EXIT(loadUnderLimit(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(MZoneTest, EnvelopeGainAndPanFollowZoneAndGroup)
{
    const float at44k = 44100.0f / 1000.0f; // samples per millisecond
    // A one-pole coefficient at 44.1 samples per millisecond. For 100 ms that is 1 - exp(-1 /
    // 4410).
    const auto coef = [&](float ms) { return static_cast<float>(1.0 - std::exp(-1.0 / (ms * at44k))); };
    settings(false, true);
    MZone made(&instrument, wavePath(2), nullptr, 0);
    ASSERT_TRUE(made.isLoaded());

    // Opening leaves attack 0, decay 0, sustain 0 dB, release 100 ms, no gain, centre.
    EXPECT_EQ(made.getDerived().attackCoef, 1.0f);
    EXPECT_EQ(made.getDerived().decayCoef, 0.0f);
    EXPECT_FLOAT_EQ(made.getDerived().releaseCoef, coef(100));
    EXPECT_EQ(made.getDerived().sustainLevel, 1.0f);
    EXPECT_EQ(made.getDerived().zoneGain, 1.0f);
    EXPECT_EQ(made.getDerived().panLeft, 1.0f);
    EXPECT_EQ(made.getDerived().panRight, 1.0f);

    MGroupParams group;
    made.params.pan = 0.5f;
    group.pan = 0.7f;
    made.updateEnvelope(&group);
    // Zone and group pans add: 0.5 + 0.7 = 1.2 goes past full right, giving left 0 and right 1.
    EXPECT_EQ(made.getDerived().panLeft, 0.0f);
    EXPECT_EQ(made.getDerived().panRight, 1.0f);
    made.params.pan = -0.25f;
    group.pan = 0.0f;
    made.updateEnvelope(&group);
    // -0.25 pans left, so the left side stays at 1 and the right drops to 0.75.
    EXPECT_EQ(made.getDerived().panLeft, 1.0f);
    EXPECT_EQ(made.getDerived().panRight, 0.75f);

    made.params.gain = 12.0f;
    group.gain = -30.0f;
    made.updateEnvelope(&group);
    // A group gain of -30 gives exactly zero gain even with the zone's +12 dB.
    EXPECT_EQ(made.getDerived().zoneGain, 0.0f);
    group.gain = -6.0f;
    made.updateEnvelope(&group);
    // 12 - 6 = 6 dB, so the gain is 10^(6/20), about 1.995.
    EXPECT_NEAR(made.getDerived().zoneGain, std::pow(10.0, 6.0 / 20.0), 1e-6);

    made.params.release = 0.0f;
    made.params.playMode = WUDPlayModeOneShot;
    made.updateEnvelope(&group);
    // In one-shot mode a release of 0 gives a zero coefficient, while in normal mode the same 0
    // acts as 1 ms.
    EXPECT_EQ(made.getDerived().releaseCoef, 0.0f);
    made.params.playMode = WUDPlayModeNormal;
    made.updateEnvelope(&group);
    EXPECT_FLOAT_EQ(made.getDerived().releaseCoef, coef(1));

    made.params.sustain = -6.0f;
    made.params.decay = 0.0f;
    made.updateEnvelope(nullptr);
    // A decay of 0 also acts as 1 ms, and a null group is accepted.
    EXPECT_FLOAT_EQ(made.getDerived().decayCoef, coef(1));
    EXPECT_NEAR(made.getDerived().sustainLevel, std::pow(10.0, -6.0 / 20.0), 1e-6);

    // Group scales multiply the times and raise sustain by 30 dB per unit, never above 0 dB.
    made.params.attack = 10.0f;
    made.params.decay = 20.0f;
    group.attack = 2.0f;
    group.decay = 0.5f;
    group.sustain = 1.3f; // -6 dB + 9 dB
    made.updateEnvelope(&group);
    // The attack is 10 ms * 2 = 20 and the decay 20 ms * 0.5 = 10; the sustain works out to +3 dB
    // and is held at 0 dB, that is 1.0.
    EXPECT_FLOAT_EQ(made.getDerived().attackCoef, coef(20));
    EXPECT_FLOAT_EQ(made.getDerived().decayCoef, coef(10));
    EXPECT_EQ(made.getDerived().sustainLevel, 1.0f);
}

namespace
{
// Counts this process's open descriptors from /proc/self/fd, skipping the dot entries, so it needs
// Linux.
int openDescriptors()
{
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd"))
    {
        while (const dirent* entry = ::readdir(folder))
            count += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir(folder);
    }
    // The open directory stream holds one descriptor of its own while it is listed.
    return count - 1; // the listing's own
}
} // namespace

TEST_F(MZoneTest, AStreamedZoneKeepsItsFileOpenUntilTheInstrumentIsCleared)
{
    const int before = openDescriptors();
    const int keptBefore = WUDKeptFileCount();
    settings(false, false);
    // A zone built without streaming, even one that loops, leaves the descriptor count unchanged.
    instrument.getGroup(0)->addZone(zone(0, 5000, 15000, false));
    EXPECT_EQ(openDescriptors(), before) << "a zone held whole needs its file no more";

    settings(true, false, 1024);
    for (int i = 0; i < 3; ++i)
        instrument.getGroup(0)->addZone(zone(0, 5000, 15000, true));
    EXPECT_EQ(openDescriptors(), before + 3);
    EXPECT_EQ(WUDKeptFileCount(), keptBefore + 3);
    // Chunks come from the open file: nothing more is opened, and the frames are the right ones.
    MZone* streamed = instrument.getGroup(0)->getZone(1);
    ASSERT_NE(streamed, nullptr);
    std::vector<float> buffer(2 * 1024);
    // The starts come out of order, and 14000 lies inside the loop, so each read has to seek
    // within the already open file.
    for (const std::uint64_t start : {1024u, 14000u, 7000u})
    {
        streamed->readChunk(start, buffer.data());
        EXPECT_NEAR(leftFrame(buffer, 0), static_cast<double>(start), 1e-3) << start;
        EXPECT_EQ(openDescriptors(), before + 3);
    }
    instrument.clear();
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(WUDKeptFileCount(), keptBefore);
}

TEST_F(MZoneTest, StreamedZonesKeepAtMostHalfTheOpenFileLimitOpenAndStillStream)
{
    settings(true, false, 1024);
    const auto manyZones = [&]
    {
        // The soft limit is only 40 above the current count, so 60 streamed zones cannot all keep
        // a file open.
        const rlimit limit{static_cast<rlim_t>(openDescriptors() + 40), static_cast<rlim_t>(4096)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<std::unique_ptr<MZone>> zones;
        bool right = true;
        for (int i = 0; i < 60; ++i)
            zones.push_back(zone(0, 5000, 15000, false));
        std::vector<float> buffer(2 * 1024);
        for (const auto& made : zones)
        {
            made->readChunk(3000, buffer.data());
            right = right && made->isLoaded() && std::abs(leftFrame(buffer, 0) - 3000.0) < 1e-3;
        }
        // Exactly half the soft limit must be kept; with 10 descriptors already open the limit is
        // 50, so 25 files are kept, while all 60 zones still return frame 3000.
        const bool withinLimit = WUDKeptFileCount() == static_cast<int>(limit.rlim_cur / 2) &&
                                 openDescriptors() <= static_cast<int>(limit.rlim_cur);
        std::exit(right && withinLimit ? 0 : 1);
    };
    EXPECT_EXIT(manyZones(), ::testing::ExitedWithCode(0), "");
}

TEST_F(MZoneTest, ALoadReadsTheFirstChunkOnceUnlessTheRecordChangesWhatItHolds)
{
    settings(true, false, 1024);
    const auto path = folder.path("changing.wav");
    const auto writeFrames = [&](std::int64_t offset)
    {
        WaveShape shape;
        shape.bits = 32;
        shape.frames = sampleFrames;
        shape.value = [offset](std::int64_t frame, int channel)
        { return frameValue(frame + offset, channel); };
        return writeFileBytes(path, makeWave(shape));
    };
    ASSERT_TRUE(writeFrames(0));
    MZone made(&instrument, path, nullptr, 0);
    ASSERT_TRUE(made.isLoaded());
    // From here on the file reads 5000 higher: a chunk read again shows it.
    ASSERT_TRUE(writeFrames(5000));
    const auto left = [&](std::int64_t index)
    {
        float l = 0, r = 0;
        made.getFrame(index, l, r);
        return static_cast<double>(l) * 32768.0;
    };
    // The stored record as the file reader applies it: the same start, a loop past the chunk.
    made.params.end = sampleFrames - 1;
    made.params.playMode = WUDPlayModeLoop;
    made.params.loopStart = 5000;
    made.params.loopEnd = 15000;
    made.clampLoopPoints();
    // The start is unchanged and the loop starts at 5000, past the 1024-frame chunk, so the first
    // chunk is kept.
    EXPECT_NEAR(left(10), 10.0, 1e-3) << "the first chunk was read again for nothing";
    // A record that starts elsewhere, or loops inside the first chunk, changes it.
    made.params.start = 100;
    made.clampLoopPoints();
    // A new start reloads the chunk from the rewritten file: frame 100 now reads 5100.
    EXPECT_NEAR(left(0), 5100.0, 1e-3);
    ASSERT_TRUE(writeFrames(0));
    made.params.loopStart = 200;
    made.params.loopEnd = 600;
    made.clampLoopPoints();
    // With the loop 200-600 inside the first chunk, index 499 is frame 599, and index 500 reaches
    // the loop end and wraps to 200.
    EXPECT_NEAR(left(499), 599.0, 1e-3);
    EXPECT_NEAR(left(500), 200.0, 1e-3);
}
