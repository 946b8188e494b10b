// Zones built in code for engine tests and benchmarks: the sample data is written as embedded
// sample data into a temporary stream that the factory keeps open, and the zone reads it whole
// into memory as an instrument file's zone would. Never part of the plug-in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

class MInstrument;
class MZone;

class TestZoneFactory
{
public:
    TestZoneFactory() = default;
    ~TestZoneFactory();
    TestZoneFactory(const TestZoneFactory&) = delete;
    TestZoneFactory& operator=(const TestZoneFactory&) = delete;

    // A loaded zone (not yet in a group) holding interleaved samples of 1 or 2 channels, stored
    // as the instrument's sample format asks (16-bit: the values scaled by 32767). Its record
    // maps every key and velocity, root key 60, end = the last frame + 1 so every frame plays,
    // release 0 (1 ms), no loop. Null when the zone did not load.
    MZone* make(MInstrument& instrument, const std::vector<float>& interleaved, int channels,
                int sampleRate = 44100);
    // A frames-long sample from value(frame, channel).
    MZone* make(MInstrument& instrument, std::int64_t frames, int channels,
                const std::function<float(std::int64_t, int)>& value, int sampleRate = 44100);

private:
    std::vector<std::FILE*> containers;
};

// Settings for in-memory playback tests: no streaming, float samples (or 16-bit), a fresh pool.
void prepareTestInstrument(MInstrument& instrument, bool sixteenBit = false);

// Settings for streaming tests: voices stream chunks of chunkFrames frames, float samples (or
// 16-bit), a fresh pool. Zones made afterwards hold only their first chunk.
void prepareStreamingInstrument(MInstrument& instrument, std::int32_t chunkFrames, bool sixteenBit = false);

// Waits until no streaming voice of the instrument has a read outstanding, waking the streaming
// thread meanwhile; false after timeoutMs. Call it on the thread that renders.
bool waitForStreams(MInstrument& instrument, double timeoutMs = 5000.0);

// Renders a block into stereo pairs, returning channel buffers of samples each.
std::vector<std::vector<float>> renderTestBlock(MInstrument& instrument, int channels, int samples);
