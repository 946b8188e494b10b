#include "MDSVoice.h"
#include "InstrumentWriter.h"
#include "MGroup.h"
#include "MInstrument.h"
#include "MZone.h"
#include "TestTempFolder.h"
#include "TestZones.h"
#include "VoiceLoopFixture.h"
#include "WUDStreamingThread.h"
#include "WUDThreadClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr std::int64_t sampleFrames = 20000;
constexpr int block = 64;

// A sample with no two neighbouring frames alike and no silent frame.
float sampleValue(std::int64_t frame, int channel)
{
    return static_cast<float>((frame * 37 + channel * 11) % 2001 - 1000 + (frame % 7 == 0 ? 3 : 0)) /
               1024.0f +
           0.001f;
}

struct ZoneShape
{
    bool loop = false;
    std::uint64_t loopStart = 0;
    std::uint64_t loopEnd = 0;
    bool crossfade = false;
    std::uint64_t start = 0;
};

// Gives a made zone the shape, clamps it as the file reader does and adds it to the instrument's
// first group.
MZone* shapeZone(MInstrument& instrument, MZone* zone, const ZoneShape& shape)
{
    if (zone == nullptr)
        return nullptr;
    MZoneParams& p = zone->params;
    p.start = shape.start;
    p.playMode = shape.loop ? WUDPlayModeLoop : WUDPlayModeNormal;
    p.loopStart = shape.loop ? shape.loopStart : 0;
    p.loopEnd = shape.loop ? shape.loopEnd : p.end;
    p.loopCrossfade = shape.crossfade ? 1 : 0;
    zone->clampLoopPoints();
    instrument.getGroup(0)->addZone(zone);
    return zone;
}

// A zone of the instrument's current format, clamped as the file reader does, in a new group.
MZone* addTestZone(MInstrument& instrument, TestZoneFactory& factory, const ZoneShape& shape, int channels,
                   const std::vector<float>& data = {})
{
    return shapeZone(instrument,
                     data.empty() ? factory.make(instrument, sampleFrames, channels, sampleValue)
                                  : factory.make(instrument, data, channels),
                     shape);
}

struct Note
{
    int key;
    int at; // sample of the note-on
};

// The first output pair of notes played over samples samples, interleaved. Between blocks the
// streaming thread is given the time to finish every read, so no underrun can happen, unless
// the blocks are to follow each other as fast as they render.
std::vector<float> playNotes(MInstrument& instrument, const std::vector<Note>& notes, int samples,
                             bool waitBetweenBlocks = true)
{
    std::vector<float> out;
    for (int done = 0; done < samples; done += block)
    {
        for (const Note& note : notes)
            if (note.at >= done && note.at < done + block)
                instrument.addMidiEvent(0x90, 0, note.key, 127, note.at - done);
        const auto pair = renderTestBlock(instrument, 2, block);
        for (int i = 0; i < block; ++i)
        {
            out.push_back(pair[0][static_cast<std::size_t>(i)]);
            out.push_back(pair[1][static_cast<std::size_t>(i)]);
        }
        if (waitBetweenBlocks)
        {
            EXPECT_TRUE(waitForStreams(instrument)) << "the streaming thread did not serve";
        }
    }
    return out;
}

std::vector<float> playNote(MInstrument& instrument, int key, int samples)
{
    return playNotes(instrument, {{key, 0}}, samples);
}

std::uint64_t underruns(const MInstrument& instrument)
{
    std::uint64_t total = 0;
    for (int i = 0; i < instrument.getNumVoices(); ++i)
        if (const auto* voice = dynamic_cast<const MDSVoice*>(instrument.getVoice(i)))
            total += voice->getUnderruns();
    return total;
}

// Index of the first difference, or -1.
std::int64_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<std::int64_t>(i);
    return -1;
}
} // namespace

// Streamed voices on each voice loop, compared with the in-memory voice on the same loop.
class MDSVoiceTest : public OnEveryVoiceLoop<::testing::Test>
{
};
QRV_ON_EVERY_VOICE_LOOP(MDSVoiceTest);

TEST_P(MDSVoiceTest, ANewInstrumentStreams)
{
    MInstrument instrument;
    ASSERT_EQ(instrument.getNumVoices(), 32);
    for (int i = 0; i < instrument.getNumVoices(); ++i)
        EXPECT_NE(dynamic_cast<MDSVoice*>(instrument.getVoice(i)), nullptr) << i;
}

TEST_P(MDSVoiceTest, AStreamedZoneSoundsExactlyAsTheSameZoneInMemory)
{
    struct Case
    {
        const char* name;
        ZoneShape shape;
        int key; // root key 60: 72 is one octave up
        int channels;
        bool sixteenBit;
    };
    const Case cases[] = {
        {"plain unity", {}, 60, 2, false},
        {"plain octave up", {}, 72, 2, false},
        {"plain mono 16-bit", {}, 60, 1, true},
        {"plain from frame 1500", {false, 0, 0, false, 1500}, 72, 2, true},
        {"loop unity", {true, 3000, 7777}, 60, 2, false},
        {"loop octave up", {true, 3000, 7777}, 72, 2, true},
        {"loop inside the first chunk", {true, 200, 333}, 72, 1, false},
    };
    const std::int32_t chunk = MInstrument::minChunkFrames;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestZoneFactory factory; // first: the zones read its files until the instruments are gone
        MInstrument streamed;
        MInstrument inMemory;
        prepareStreamingInstrument(streamed, chunk, c.sixteenBit);
        prepareTestInstrument(inMemory, c.sixteenBit);
        ASSERT_NE(addTestZone(streamed, factory, c.shape, c.channels), nullptr);
        ASSERT_NE(addTestZone(inMemory, factory, c.shape, c.channels), nullptr);
        const int samples = 24 * chunk;
        const auto expected = playNote(inMemory, c.key, samples);
        const auto heard = playNote(streamed, c.key, samples);
        EXPECT_EQ(firstDifference(heard, expected), -1);
        EXPECT_EQ(underruns(streamed), 0u);
    }
}

namespace
{
// A tone of period 100 frames with a few partials: every frame past a loop end (and before a loop
// start) that a whole sample holds equals the frame the unrolled stream holds there, so the
// in-memory voice's interpolation across a loop's seam reads the same four frames as the
// streamed one, and a crossfade blends equal frames.
constexpr std::int64_t tonePeriod = 100;
constexpr std::int64_t toneFrames = 30000;

float toneValue(std::int64_t frame, int channel)
{
    const double phase = 2.0 * M_PI * static_cast<double>(frame % tonePeriod) / tonePeriod;
    return static_cast<float>(0.6 * std::sin(phase + channel) + 0.25 * std::sin(3.0 * phase) +
                              0.1 * std::cos(7.0 * phase + 0.5 * channel));
}

// A zone of the tone over every key, shaped as given, in the instrument's first group; its end
// leaves frames after it to interpolate toward. Frames from silentFrom on are silent.
MZone* addToneZone(MInstrument& instrument, TestZoneFactory& factory, const ZoneShape& shape, int channels,
                   int sampleRate = 44100, std::int64_t silentFrom = toneFrames)
{
    std::vector<float> tone(static_cast<std::size_t>(toneFrames * channels));
    for (std::int64_t f = 0; f < toneFrames; ++f)
        for (int c = 0; c < channels; ++c)
            tone[static_cast<std::size_t>(f * channels + c)] = f < silentFrom ? toneValue(f, c) : 0.0f;
    MZone* zone = factory.make(instrument, tone, channels, sampleRate);
    if (zone != nullptr)
        zone->params.end = toneFrames - 4;
    return shapeZone(instrument, zone, shape);
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 1.0f;
    float largest = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}
} // namespace

// At pitches whose positions single precision cannot hold (fractions that come within a hair of
// the next frame), across chunk edges, loop seams and crossfades, from a start frame inside the
// sample and from note-ons inside a block: what double against single precision explains.
TEST_P(MDSVoiceTest, AStreamedNoteEqualsTheInMemoryNoteAtEveryPitch)
{
    struct Case
    {
        const char* name;
        std::int32_t chunk;
        int key; // root key 60; the names give the semitones from it
        int channels;
        bool sixteenBit;
        ZoneShape shape;
        int sampleRate;
    };
    const Case cases[] = {
        {"plain, +1", 1024, 61, 2, false, {}, 44100},
        {"plain from 1500, -1, mono 16-bit", 1000, 59, 1, true, {false, 0, 0, false, 1500}, 44100},
        {"long loop, +1, 16-bit", 4096, 61, 2, true, {true, 5000, 25000}, 44100},
        {"short crossfaded loop, +13", 1024, 73, 2, false, {true, 5000, 5300, true}, 44100},
        {"crossfaded loop from 300, mono", 256, 66, 1, false, {true, 4100, 4400, true, 300}, 44100},
        {"48 kHz sample, -6, 16-bit", 1000, 54, 2, true, {true, 9000, 19000}, 48000},
        {"+24 over a 100-frame loop", 1024, 84, 2, true, {true, 4000, 4100}, 44100},
        {"-13 from 2500", 1024, 47, 2, false, {true, 6000, 7000, false, 2500}, 44100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestZoneFactory factory;
        MInstrument streamed;
        MInstrument inMemory;
        for (MInstrument* instrument : {&streamed, &inMemory})
            instrument->params.interpolation = WUDInterpolationHigh;
        prepareStreamingInstrument(streamed, c.chunk, c.sixteenBit);
        prepareTestInstrument(inMemory, c.sixteenBit);
        ASSERT_NE(addToneZone(streamed, factory, c.shape, c.channels, c.sampleRate), nullptr);
        ASSERT_NE(addToneZone(inMemory, factory, c.shape, c.channels, c.sampleRate), nullptr);
        // A note at the block start, and one a block later that starts 37 frames into it.
        const std::vector<Note> notes{{c.key, 0}, {c.key + 5, block + 37}};
        const int samples = 20000;
        const auto expected = playNotes(inMemory, notes, samples);
        const auto heard = playNotes(streamed, notes, samples);
        EXPECT_LE(largestDifference(heard, expected), 1e-6f);
        EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.1f);
        EXPECT_EQ(underruns(streamed), 0u);
    }
}

TEST_P(MDSVoiceTest, ATakenOverVoiceStreamsItsPendingNoteFromTheStart)
{
    // One voice: the second note waits for the first one's fade-out, then starts on the same
    // voice in the middle of a run, with a stream of its own.
    TestZoneFactory factory;
    MInstrument streamed;
    MInstrument inMemory;
    for (MInstrument* instrument : {&streamed, &inMemory})
        instrument->params.polyphony = instrument->params.polyphonyRequested = 1;
    prepareStreamingInstrument(streamed, MInstrument::minChunkFrames);
    prepareTestInstrument(inMemory);
    const ZoneShape loop{true, 3000, 7777};
    ASSERT_NE(addTestZone(streamed, factory, loop, 2), nullptr);
    ASSERT_NE(addTestZone(inMemory, factory, loop, 2), nullptr);
    // Pitches whose positions single precision holds exactly, as the in-memory voice rounds them.
    const std::vector<Note> notes{{60, 0}, {72, 2500}, {48, 9001}};
    const int samples = 12 * MInstrument::minChunkFrames;
    EXPECT_EQ(firstDifference(playNotes(streamed, notes, samples), playNotes(inMemory, notes, samples)), -1);
    EXPECT_EQ(underruns(streamed), 0u);
}

TEST_P(MDSVoiceTest, ACrossfadedLoopStreamsTheChunksTheZoneReads)
{
    const std::int32_t chunk = MInstrument::minChunkFrames;
    const int chunks = 20;
    for (const int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        TestZoneFactory factory;
        MInstrument streamed;
        prepareStreamingInstrument(streamed, chunk);
        const ZoneShape shape{true, 6000, 6500, true};
        MZone* zone = addTestZone(streamed, factory, shape, channels);
        ASSERT_NE(zone, nullptr);
        // The stream as the zone reads it chunk by chunk, played from memory as a plain sample.
        std::vector<float> unrolled;
        std::vector<float> buffer(static_cast<std::size_t>(chunk * channels));
        std::uint64_t next = zone->params.start;
        for (int k = 0; k < chunks; ++k)
        {
            next = zone->readChunk(next, buffer.data());
            unrolled.insert(unrolled.end(), buffer.begin(), buffer.end());
        }
        MInstrument inMemory;
        prepareTestInstrument(inMemory);
        ASSERT_NE(addTestZone(inMemory, factory, ZoneShape{}, channels, unrolled), nullptr);

        const int samples = (chunks - 2) * chunk;
        const auto expected = playNote(inMemory, 60, samples);
        const auto heard = playNote(streamed, 60, samples);
        EXPECT_EQ(firstDifference(heard, expected), -1);
        EXPECT_EQ(underruns(streamed), 0u);
    }
}

TEST_P(MDSVoiceTest, AZoneHeldInMemoryPlaysOnAStreamingVoice)
{
    TestZoneFactory factory;
    MInstrument streamed;
    MInstrument inMemory;
    prepareTestInstrument(streamed);
    prepareTestInstrument(inMemory);
    addTestZone(streamed, factory, ZoneShape{}, 2); // loaded whole, before the pool streams
    addTestZone(inMemory, factory, ZoneShape{}, 2);
    streamed.params.diskStreaming = 1;
    streamed.params.chunkFrames = MInstrument::minChunkFrames;
    streamed.buildVoices();
    ASSERT_NE(dynamic_cast<MDSVoice*>(streamed.getVoice(0)), nullptr);
    EXPECT_EQ(firstDifference(playNote(streamed, 67, 4096), playNote(inMemory, 67, 4096)), -1);
}

TEST_P(MDSVoiceTest, AZoneOfAnotherChunkSizeIsRefused)
{
    TestZoneFactory factory;
    MInstrument instrument;
    prepareStreamingInstrument(instrument, 2048);
    ASSERT_NE(addTestZone(instrument, factory, ZoneShape{}, 2), nullptr);
    instrument.params.chunkFrames = 1024;
    instrument.buildVoices();
    const auto out = playNote(instrument, 60, block);
    EXPECT_EQ(instrument.getNumActiveVoices(), 0);
    for (const float x : out)
        ASSERT_EQ(x, 0.0f);
}

// --- Threaded: the instrument and the shared streaming thread ---

class MDSVoiceThreads : public OnEveryVoiceLoop<::testing::Test>
{
};
QRV_ON_EVERY_VOICE_LOOP(MDSVoiceThreads);

TEST_P(MDSVoiceThreads, TwoInstrumentsShareOneThreadThatEndsWithTheLast)
{
    ASSERT_FALSE(WUDIsStreamingThreadRunning());
    auto first = std::make_unique<MInstrument>();
    auto second = std::make_unique<MInstrument>();
    EXPECT_TRUE(WUDIsStreamingThreadRunning());
    first.reset();
    ASSERT_TRUE(WUDIsStreamingThreadRunning());

    TestZoneFactory factory; // outlives the zones: second is destroyed below
    prepareStreamingInstrument(*second, MInstrument::minChunkFrames);
    ASSERT_NE(addTestZone(*second, factory, ZoneShape{}, 2), nullptr);
    const auto out = playNote(*second, 60, 10 * MInstrument::minChunkFrames);
    EXPECT_EQ(underruns(*second), 0u) << "the second instrument is still served";
    EXPECT_NE(out[out.size() - 2], 0.0f);

    second.reset();
    EXPECT_FALSE(WUDIsStreamingThreadRunning());
}

TEST_P(MDSVoiceThreads, ALoadInProgressKeepsTheStreamingThreadAway)
{
    TestZoneFactory factory;
    MInstrument instrument;
    prepareStreamingInstrument(instrument, MInstrument::minChunkFrames);
    ASSERT_NE(addTestZone(instrument, factory, ZoneShape{}, 2), nullptr);
    instrument.beginLoad();
    instrument.addMidiEvent(0x90, 0, 60, 127, 0);
    renderTestBlock(instrument, 2, block);
    auto* voice = dynamic_cast<MDSVoice*>(instrument.getVoice(0));
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(voice->isActive());
    for (int i = 0; i < 20; ++i)
    {
        WUDWakeThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(voice->hasPendingReads()) << "served during a load";
    instrument.endLoad();
    EXPECT_TRUE(waitForStreams(instrument));
}

namespace
{
// A client of the streaming thread that makes each of its passes slow, as a busy disk would.
struct SlowPasses : WUDThreadClient
{
    explicit SlowPasses(std::chrono::microseconds pause) : pause(pause) { WUDAddThreadClient(this); }
    ~SlowPasses() { WUDRemoveThreadClient(this); }
    void service() override { std::this_thread::sleep_for(pause); }
    const std::chrono::microseconds pause;
};

// Notes on many keys at once, some starting inside a block.
std::vector<Note> chord(int notes)
{
    std::vector<Note> chord;
    for (int n = 0; n < notes; ++n)
        chord.push_back({48 + n, (n % 3) * 29});
    return chord;
}
} // namespace

TEST_P(MDSVoiceThreads, AnOfflineRenderWaitsForLateChunksAndSoundsAsInMemory)
{
    constexpr int notes = 16;
    constexpr int samples = 24 * MInstrument::minChunkFrames;
    const ZoneShape loop{true, 5000, 12000};
    TestZoneFactory factory;
    MInstrument inMemory;
    prepareTestInstrument(inMemory, true);
    ASSERT_NE(addToneZone(inMemory, factory, loop, 2), nullptr);
    const auto expected = playNotes(inMemory, chord(notes), samples);

    SlowPasses slow(std::chrono::microseconds(1500));
    std::vector<float> runs[2];
    for (auto& heard : runs)
    {
        MInstrument streamed;
        prepareStreamingInstrument(streamed, MInstrument::minChunkFrames, true);
        ASSERT_NE(addToneZone(streamed, factory, loop, 2), nullptr);
        streamed.setNonRealtime(true);
        heard = playNotes(streamed, chord(notes), samples, false);
        EXPECT_EQ(streamed.getStreamUnderruns(), 0u);
        EXPECT_EQ(underruns(streamed), 0u);
    }
    EXPECT_EQ(firstDifference(runs[0], runs[1]), -1) << "two offline renders differ";
    EXPECT_LE(largestDifference(runs[0], expected), 1e-5f);
}

namespace
{
// Holds the streaming thread between its passes, so that a test decides when chunks are read.
// Each pass serves the clients that registered before the gate (the test's instruments), then
// waits here until the test lets the next pass begin or opens the gate for good.
class ServingGate : public WUDThreadClient
{
public:
    ServingGate() { WUDAddThreadClient(this); }
    ~ServingGate()
    {
        open();
        WUDRemoveThreadClient(this);
    }
    ServingGate(const ServingGate&) = delete;
    ServingGate& operator=(const ServingGate&) = delete;

    // Lets the pass held here end and waits until the next one has served the instruments and is
    // held in turn: a first call holds the thread. False when no pass comes (no streaming thread).
    bool serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        const int next = entered + 1;
        released = entered;
        changed.notify_all();
        lock.unlock();
        WUDWakeThread(); // the pass may find no wake-up waiting: the voice asked for nothing new
        lock.lock();
        // Only a thread that never comes takes this long; the bound keeps the test from hanging.
        constexpr auto noThread = std::chrono::seconds(10);
        return changed.wait_for(lock, noThread, [&] { return entered >= next; });
    }
    // Passes go through from now on.
    void open()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        isOpen = true;
        changed.notify_all();
    }

    void service() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        const int pass = ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return isOpen || released >= pass; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;  // passes that reached the gate
    int released = 0; // passes let through
    bool isOpen = false;
};

// The first output pair of a note on key from sample 0, rendered in blocks of the given sizes,
// interleaved. Before each block after the first, between(at) is called with the output frame the
// block starts at.
std::vector<float> playInBlocks(MInstrument& instrument, int key, const std::vector<int>& blocks,
                                const std::function<void(std::int64_t)>& between = {})
{
    std::vector<float> out;
    std::int64_t done = 0;
    for (const int size : blocks)
    {
        if (done == 0)
            instrument.addMidiEvent(0x90, 0, key, 127, 0);
        else if (between)
            between(done);
        const auto pair = renderTestBlock(instrument, 2, size);
        for (int i = 0; i < size; ++i)
        {
            out.push_back(pair[0][static_cast<std::size_t>(i)]);
            out.push_back(pair[1][static_cast<std::size_t>(i)]);
        }
        done += size;
    }
    return out;
}

std::vector<int> evenBlocks(std::int64_t samples)
{
    return std::vector<int>(static_cast<std::size_t>(samples / block), block);
}

// How far the position of a note on key of a stereo tone zone of this shape moves per output
// frame, from an in-memory voice: the note's heard frames (the loop unrolled) are output frame n
// times it. 0 when no voice plays.
double noteStep(TestZoneFactory& factory, const ZoneShape& shape, int key)
{
    MInstrument probe;
    prepareTestInstrument(probe, true);
    if (addToneZone(probe, factory, shape, 2) == nullptr)
        return 0.0;
    probe.addMidiEvent(0x90, 0, key, 127, 0);
    renderTestBlock(probe, 2, block);
    for (int i = 0; i < probe.getNumVoices(); ++i)
        if (probe.getVoice(i)->isActive())
            return probe.getVoice(i)->getIncrement();
    return 0.0;
}

// The heard frames of the late-chunk tests' note: output frame n lies in heard frame at(n), which
// single precision may move to the next frame when n's position lies within a hair of it.
struct HeardFrames
{
    double step = 0.0;
    std::int64_t at(std::int64_t n) const
    {
        return static_cast<std::int64_t>(std::floor(static_cast<double>(n) * step));
    }
    bool clearOfEdges(std::int64_t n) const
    {
        // Far beyond single precision's rounding of positions below the loop end.
        constexpr double margin = 0.01;
        const double p = static_cast<double>(n) * step;
        const double fraction = p - std::floor(p);
        return fraction > margin && fraction < 1.0 - margin;
    }
};

// The note of the late-chunk tests: key 62 (two semitones over the root, so that every frame
// interpolates) on the tone's loop, which keeps it going for all the chunks played.
constexpr int lateKey = 62;
const ZoneShape lateLoop{true, 5000, 12000};
constexpr std::int32_t lateChunkFrames = MInstrument::minChunkFrames;
constexpr std::int64_t lateSamples = 24 * lateChunkFrames;
} // namespace

// The streaming thread serves only where this test lets it, between blocks, so that every run
// hears the same chunks late: chunk 3 (and chunk 4, asked for on the way into chunk 3) until
// half-way through chunk 4; and chunk m after the interpolation at the end of chunk m - 1 has read
// its first frames, but before the voice reaches it. Every other chunk comes in time. Each sample
// is then the note as it sounds with the frames of the chunks that were not there yet silent:
// the note, or silence, or (where the window spans the edge of a late chunk) the note with those
// taps silent, never a frame of another chunk; and each late chunk counts once.
TEST_P(MDSVoiceThreads, InRealTimeALateChunkPlaysSilenceAndIsCounted)
{
    constexpr std::int32_t chunkFrames = lateChunkFrames;
    TestZoneFactory factory;
    const HeardFrames heardFrame{noteStep(factory, lateLoop, lateKey)};
    ASSERT_GT(heardFrame.step, 1.0);

    // Chunk m: the first from 7 on whose edge has an output frame whose window ends on the chunk's
    // first frame (heard frame edge - 2) and a next one still short of the chunk (edge - 1); a
    // block ends between the two. Its window stays clear of the loop end, where the in-memory
    // voice below reads the sample as written.
    std::int64_t m = 0;
    std::int64_t edgeBlockEnd = 0;
    for (std::int64_t c = 7; m == 0 && (c + 1) * chunkFrames <= static_cast<std::int64_t>(lateLoop.loopEnd);
         ++c)
    {
        const std::int64_t edge = c * chunkFrames;
        const auto near = static_cast<std::int64_t>(static_cast<double>(edge) / heardFrame.step);
        for (std::int64_t n = near - 4; n < near + 4; ++n)
            if (heardFrame.at(n) == edge - 2 && heardFrame.at(n + 1) == edge - 1 &&
                heardFrame.clearOfEdges(n) && heardFrame.clearOfEdges(n + 1))
            {
                m = c;
                edgeBlockEnd = n + 1;
                break;
            }
    }
    ASSERT_NE(m, 0) << "no chunk edge with a frame that reads only the chunk's first frame";

    std::vector<int> blocks;
    for (std::int64_t done = 0; done < lateSamples;)
    {
        std::int64_t end = std::min(lateSamples, done + block);
        if (done < edgeBlockEnd && edgeBlockEnd < end)
            end = edgeBlockEnd;
        blocks.push_back(static_cast<int>(end - done));
        done = end;
    }

    MInstrument inMemory;
    MInstrument streamed;
    prepareTestInstrument(inMemory, true);
    prepareStreamingInstrument(streamed, chunkFrames, true);
    ASSERT_NE(addToneZone(inMemory, factory, lateLoop, 2), nullptr);
    ASSERT_NE(addToneZone(streamed, factory, lateLoop, 2), nullptr);
    const auto note = playInBlocks(inMemory, lateKey, blocks);
    // The heard frames follow the step: the voice's position is the last one, wrapped into the loop.
    {
        const double last = static_cast<double>(lateSamples) * heardFrame.step;
        const double loopStart = static_cast<double>(lateLoop.loopStart);
        const double loopEnd = static_cast<double>(lateLoop.loopEnd);
        const double wrapped =
            last < loopEnd ? last : loopStart + std::fmod(last - loopEnd, loopEnd - loopStart);
        ASSERT_NE(inMemory.getVoice(0), nullptr);
        ASSERT_NEAR(inMemory.getVoice(0)->getPosition(), wrapped, 1e-6);
    }

    std::vector<std::int64_t> serves; // output frames before which the thread served
    std::vector<float> heard;
    {
        ServingGate gate;
        ASSERT_TRUE(gate.serve()) << "no streaming thread";
        bool served = true;
        heard = playInBlocks(streamed, lateKey, blocks,
                             [&](std::int64_t at)
                             {
                                 const std::int64_t frame = heardFrame.at(at);
                                 const std::int64_t chunk = frame / chunkFrames;
                                 bool serve = true;
                                 if (chunk == 2 || chunk == 3)
                                     serve = false;
                                 else if (chunk == 4)
                                     serve = frame >= 4 * chunkFrames + chunkFrames / 2;
                                 else if (chunk == m - 1)
                                     serve = at == edgeBlockEnd;
                                 if (serve)
                                 {
                                     served = gate.serve() && served;
                                     serves.push_back(at);
                                 }
                             });
        ASSERT_TRUE(served) << "the streaming thread did not serve";
    }
    ASSERT_EQ(heard.size(), note.size());

    // When each chunk came: at the first serve after the voice asked for it (chunks 1 and 2 at
    // its start, chunks k and k + 1 on its way into chunk k), or never when the voice passed it
    // first. Chunk 0 is the zone's preload.
    constexpr auto never = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> cameAt(static_cast<std::size_t>(heardFrame.at(lateSamples) / chunkFrames + 3),
                                     never);
    cameAt[0] = 0;
    for (const std::int64_t at : serves)
    {
        const std::int64_t first = std::max<std::int64_t>(1, heardFrame.at(at) / chunkFrames);
        for (std::int64_t c = first; c <= first + 1; ++c)
            cameAt[static_cast<std::size_t>(c)] = std::min(cameAt[static_cast<std::size_t>(c)], at);
    }
    const auto cameBy = [&](std::int64_t frame, std::int64_t n)
    { return frame < 0 || n >= cameAt[static_cast<std::size_t>(frame / chunkFrames)]; };

    // Where the note sounds with the frames from a chunk's first one on silent, from an in-memory
    // voice on a tone silent from there (which matches the heard frames only before the loop end).
    std::map<std::int64_t, std::vector<float>> silentFrom;
    std::set<std::int64_t> late; // chunks needed before they came
    std::size_t silent = 0;
    for (std::int64_t n = 0; n < lateSamples; ++n)
    {
        // The heard frame of n, and, within a hair of an edge, the frame single precision may name.
        std::vector<std::int64_t> frames{heardFrame.at(n)};
        if (!heardFrame.clearOfEdges(n))
            frames = {heardFrame.at(n) - 1, heardFrame.at(n), heardFrame.at(n) + 1};
        bool matched = false;
        std::string expectations;
        for (const std::int64_t w : frames)
        {
            // The interpolation's window is heard frames w - 1 to w + 2.
            std::int64_t missing = -1;
            for (std::int64_t h = w - 1; h <= w + 2; ++h)
                if (!cameBy(h, n))
                {
                    if (missing < 0)
                        missing = h;
                    if (w == heardFrame.at(n))
                        late.insert(h / chunkFrames);
                }
                else
                    ASSERT_LT(missing, 0)
                        << "frame " << n << ": a frame of the window came before one ahead of it";
            float sound[2];
            for (int c = 0; c < 2; ++c)
                sound[c] = note[static_cast<std::size_t>(2 * n + c)];
            if (missing >= 0 && missing <= w - 1)
                sound[0] = sound[1] = 0.0f;
            else if (missing >= 0)
            {
                ASSERT_LT(missing + 2, static_cast<std::int64_t>(lateLoop.loopEnd));
                auto& reference = silentFrom[missing];
                if (reference.empty())
                {
                    MInstrument cut;
                    prepareTestInstrument(cut, true);
                    ASSERT_NE(addToneZone(cut, factory, lateLoop, 2, 44100, missing), nullptr);
                    reference = playInBlocks(cut, lateKey, blocks);
                }
                for (int c = 0; c < 2; ++c)
                    sound[c] = reference[static_cast<std::size_t>(2 * n + c)];
            }
            bool same = true;
            for (int c = 0; c < 2; ++c)
                same = same && std::abs(heard[static_cast<std::size_t>(2 * n + c)] - sound[c]) <= 1e-6f;
            matched = matched || same;
            expectations += " " + std::to_string(sound[0]) + " (heard frame " + std::to_string(w) +
                            (missing < 0 ? ", all there)" : ", silent from " + std::to_string(missing) + ")");
        }
        ASSERT_TRUE(matched) << "output frame " << n << " (chunk " << heardFrame.at(n) / chunkFrames
                             << ", frame " << heardFrame.at(n) % chunkFrames << ") heard "
                             << heard[static_cast<std::size_t>(2 * n)] << ", expected" << expectations
                             << ", the note " << note[static_cast<std::size_t>(2 * n)];
        if (heard[static_cast<std::size_t>(2 * n)] == 0.0f && note[static_cast<std::size_t>(2 * n)] != 0.0f)
            ++silent;
    }
    // The frame before the block end at chunk m's edge lost its last tap, with no silent frame near.
    const auto lostTap = static_cast<std::size_t>(2 * (edgeBlockEnd - 1));
    EXPECT_GT(std::abs(heard[lostTap] - note[lostTap]), 1e-6f);
    EXPECT_NE(heard[lostTap], 0.0f);
    EXPECT_EQ(late, (std::set<std::int64_t>{3, 4, m}));
    EXPECT_GT(silent, 0u);
    EXPECT_EQ(streamed.getStreamUnderruns(), late.size());
    EXPECT_EQ(streamed.getStreamUnderruns(), underruns(streamed));
}

// The same note with the streaming thread running free after the first chunks (kept back, so that
// the note certainly starts late), every pass of it slow: chunks come while blocks render, even
// between the reads of one frame's taps. Every sample is the note's or silence, or, within the
// interpolation's reach of a silent frame or of a chunk edge, the note with some taps silent.
TEST_P(MDSVoiceThreads, InRealTimeChunksComingWhileBlocksRenderPlayTheNoteOrSilence)
{
    constexpr std::int32_t chunkFrames = lateChunkFrames;
    TestZoneFactory factory;
    const HeardFrames heardFrame{noteStep(factory, lateLoop, lateKey)};
    ASSERT_GT(heardFrame.step, 1.0);
    MInstrument inMemory;
    MInstrument streamed;
    prepareTestInstrument(inMemory, true);
    prepareStreamingInstrument(streamed, chunkFrames, true);
    ASSERT_NE(addToneZone(inMemory, factory, lateLoop, 2), nullptr);
    ASSERT_NE(addToneZone(streamed, factory, lateLoop, 2), nullptr);
    const auto expected = playInBlocks(inMemory, lateKey, evenBlocks(lateSamples));
    std::vector<float> heard;
    {
        SlowPasses slow(std::chrono::milliseconds(20));
        ServingGate gate;
        ASSERT_TRUE(gate.serve()) << "no streaming thread";
        heard = playInBlocks(streamed, lateKey, evenBlocks(lateSamples),
                             [&](std::int64_t at)
                             {
                                 if (heardFrame.at(at) >= 3 * chunkFrames)
                                     gate.open();
                             });
    }
    ASSERT_EQ(heard.size(), expected.size());
    std::vector<std::size_t> silentAt;
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (heard[i] == 0.0f && expected[i] != 0.0f)
            silentAt.push_back(i);
    constexpr std::size_t reach = 2 * 3; // three stereo frames
    for (std::size_t i = 0; i < heard.size(); ++i)
    {
        if (std::abs(heard[i] - expected[i]) <= 1e-6f || heard[i] == 0.0f)
            continue;
        const auto next = std::lower_bound(silentAt.begin(), silentAt.end(), i > reach ? i - reach : 0);
        const bool nearSilence = next != silentAt.end() && *next <= i + reach;
        // The window is heard frames w - 1 to w + 2, widened by a frame for single precision.
        const std::int64_t w = heardFrame.at(static_cast<std::int64_t>(i / 2));
        const bool acrossEdge = (w - 2) / chunkFrames != (w + 3) / chunkFrames;
        ASSERT_TRUE(nearSilence || acrossEdge)
            << "sample " << i << " is stale: heard " << heard[i] << ", the note " << expected[i] << " (chunk "
            << w / chunkFrames << ", frame " << w % chunkFrames << ")";
    }
    EXPECT_GT(silentAt.size(), 0u);
    // Chunks 1 to 3 were kept back; no chunk counts twice.
    EXPECT_GE(streamed.getStreamUnderruns(), 3u);
    EXPECT_LE(streamed.getStreamUnderruns(),
              static_cast<std::uint64_t>(heardFrame.at(lateSamples) / chunkFrames + 1));
    EXPECT_EQ(streamed.getStreamUnderruns(), underruns(streamed));
}

// A load that starts while an offline block waits for a chunk (the streaming thread is stuck)
// ends the wait: the load needs the block to end, and the thread will not serve the instrument
// while the load holds it.
TEST_P(MDSVoiceThreads, AnOfflineWaitGivesWayToALoad)
{
    TestZoneFactory factory;
    MInstrument streamed;
    prepareStreamingInstrument(streamed, MInstrument::minChunkFrames, true);
    ASSERT_NE(addToneZone(streamed, factory, ZoneShape{}, 2), nullptr);
    streamed.setNonRealtime(true);
    streamed.addMidiEvent(0x90, 0, 60, 100, 0);
    renderTestBlock(streamed, 2, block);
    ASSERT_TRUE(waitForStreams(streamed)); // chunks 1 and 2

    std::atomic<bool> stuck{true};
    std::atomic<bool> entered{false};
    struct StuckPass : WUDThreadClient
    {
        std::atomic<bool>* stuck = nullptr;
        std::atomic<bool>* entered = nullptr;
        void service() override
        {
            *entered = true;
            while (stuck->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } stuckPass;
    stuckPass.stuck = &stuck;
    stuckPass.entered = &entered;
    WUDAddThreadClient(&stuckPass);
    WUDWakeThread();
    // The pass that gets stuck has served the instrument already: what the voice asks for from
    // now on waits.
    while (!entered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> rendered{false};
    std::thread loader(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            streamed.beginLoad();
            while (!rendered.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stuck = false;
            streamed.endLoad();
        });
    const auto begun = std::chrono::steady_clock::now();
    // Past chunk 2: chunk 3 was asked for after the thread got stuck.
    for (int done = block; done < 4 * MInstrument::minChunkFrames; done += block)
        renderTestBlock(streamed, 2, block);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    rendered = true;
    loader.join();
    WUDRemoveThreadClient(&stuckPass);
    EXPECT_LT(seconds, 5.0) << "the block waited for a chunk that the load kept from being read";
    EXPECT_GT(streamed.getStreamUnderruns(), 0u);
}

// Many streaming voices with tiny chunks render on this thread while another thread rebuilds the
// instrument as a load does, and creates, plays and destroys instruments of its own.
TEST_P(MDSVoiceThreads, ManyTinyChunkVoicesWhileAnotherThreadLoadsAndDestroys)
{
    constexpr std::int32_t tinyChunk = 16;
    constexpr int voices = 64;
    TestZoneFactory factory;
    TestZoneFactory loaderZones;
    MInstrument instrument;
    instrument.params.polyphony = instrument.params.polyphonyRequested = voices;
    prepareStreamingInstrument(instrument, tinyChunk, true);
    const ZoneShape looped{true, 300, 420};
    ASSERT_NE(addTestZone(instrument, factory, looped, 2), nullptr);

    // An instrument file of the same shape, for the rounds that load through the file reader.
    TestTempFolder folder;
    WudInstrument file;
    file.samplesEmbedded = 1;
    file.params = instrument.params;
    WudGroup fileGroup;
    fileGroup.name = "Loaded";
    fileGroup.params.active = 1;
    WudZone fileZone;
    fileZone.sampleName = "loop";
    fileZone.params = makeZoneParams(0, 127, 0, 127, 60, 4800, 300, 420);
    fileZone.sample = makeEmbeddedSample(instrument.params.sixteenBitSamples ? 2 : 4, 44100, 2, 4800,
                                         [](std::int64_t f, int) { return (f % 50) / 50.0f; });
    fileGroup.zones.push_back(fileZone);
    file.groups.push_back(fileGroup);
    const std::string path = folder.path("Reloaded.wud");
    ASSERT_TRUE(writeFileBytes(path, writeWudInstrument(file)));

    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            std::mt19937 random(11);
            for (int round = 0; round < 100; ++round)
            {
                // A reload by hand: the thread stays away from clear() until the new pool and
                // zones exist.
                instrument.beginLoad();
                instrument.clear();
                instrument.buildVoices();
                instrument.activateGroup(instrument.addGroup("Reloaded"));
                addTestZone(instrument, loaderZones, random() % 2 ? looped : ZoneShape{}, 1 + round % 2);
                instrument.endLoad();

                auto other = std::make_unique<MInstrument>();
                prepareStreamingInstrument(*other, tinyChunk, round % 2 == 0);
                addTestZone(*other, loaderZones, looped, 2);
                for (int note = 0; note < 8; ++note)
                    other->addMidiEvent(0x90, 0, 48 + note * 3, 100, note);
                for (int b = 0; b < 4; ++b)
                    renderTestBlock(*other, 2, block);
                // The file reader replaces the streaming voices while their reads are outstanding;
                // this thread is the other instrument's audio thread, so nothing renders meanwhile.
                if (round % 2 == 1)
                {
                    EXPECT_TRUE(other->loadFile(path));
                    other->addMidiEvent(0x90, 0, 60, 100, 0);
                    for (int b = 0; b < 4; ++b)
                        renderTestBlock(*other, 2, block);
                }
                other.reset(); // with reads outstanding
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
            }
            done = true;
        });

    std::mt19937 random(5);
    bool finite = true;
    bool sounded = false;
    while (!done.load())
    {
        for (int n = 0; n < 4; ++n)
            instrument.addMidiEvent(0x90, 0, 36 + static_cast<int>(random() % 48), 100, n);
        if (random() % 4 == 0)
            instrument.addMidiEvent(0x80, 0, 36 + static_cast<int>(random() % 48), 0, 0);
        const auto out = renderTestBlock(instrument, 2, block);
        for (const auto& channel : out)
            for (const float x : channel)
            {
                finite = finite && std::isfinite(x);
                sounded = sounded || x != 0.0f;
            }
        // Several times faster than real time, but with the gaps between blocks that let a
        // host's other threads take the locks.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    loader.join();
    EXPECT_TRUE(finite);
    EXPECT_TRUE(sounded);
    EXPECT_TRUE(waitForStreams(instrument));
}
