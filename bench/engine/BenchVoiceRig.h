// What the voice benchmarks share: the test tone, the looping zone they play and the
// nanoseconds-per-frame counter.
#pragma once

#include "MGroup.h"
#include "MInstrument.h"
#include "MZone.h"
#include "TestZones.h"
#include "WUDVoiceLoop.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>

inline constexpr std::int64_t benchSampleFrames = 1 << 18;
inline constexpr int framesPerIteration = 4096;

inline float benchTone(std::int64_t frame, int channel)
{
    return 0.5f * std::sin(0.01f * static_cast<float>(frame) + static_cast<float>(channel));
}

// A looping 16-bit stereo zone with an envelope and pan, added to the instrument's first group.
inline MZone* addBenchZone(MInstrument& instrument, TestZoneFactory& factory)
{
    MZone* zone = factory.make(instrument, benchSampleFrames, 2, benchTone);
    zone->params.playMode = WUDPlayModeLoop;
    zone->params.loopStart = 1000;
    zone->params.loopEnd = benchSampleFrames - 1000;
    zone->params.attack = 5.0f;
    zone->params.decay = 200.0f;
    zone->params.sustain = -6.0f;
    zone->params.release = 300.0f;
    zone->params.pan = 0.3f;
    zone->clampLoopPoints();
    instrument.getGroup(0)->addZone(zone);
    return zone;
}

// Reports "ns_per_frame" for the frames rendered per iteration.
inline void setFrameCounter(benchmark::State& state, double frames)
{
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * static_cast<double>(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Renders with the voice loop of a benchmark argument (0 scalar, 1 AVX2) while it lives, so that
// one run compares the loops; the default loop comes back afterwards. A loop this processor
// cannot run skips the benchmark.
class BenchVoiceLoop
{
public:
    BenchVoiceLoop(benchmark::State& state, std::int64_t loop)
    {
        if (!WUDSetVoiceLoop(loop != 0 ? WUDVoiceLoop::avx2 : WUDVoiceLoop::scalar))
            state.SkipWithError("this processor cannot run the loop");
    }
    ~BenchVoiceLoop() { WUDSetVoiceLoop(previous); }
    BenchVoiceLoop(const BenchVoiceLoop&) = delete;
    BenchVoiceLoop& operator=(const BenchVoiceLoop&) = delete;

private:
    WUDVoiceLoop previous = WUDGetVoiceLoop();
};
