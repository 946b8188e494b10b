// One voice end to end (16-bit stereo in memory, envelope and pan, each interpolation kind) next
// to a bare interpolate-and-mix loop over the same data, and a 64-voice block render at 48 kHz,
// each on the scalar loop (loop:0) and on the AVX2 loop (loop:1). Figures are nanoseconds per
// output frame ("ns_per_frame"; per sounding voice and frame for the block render).
#include "BenchVoiceRig.h"
#include "MGroup.h"
#include "MInstrument.h"
#include "MVoice.h"
#include "MZone.h"
#include "TestZones.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// An instrument with one looping 16-bit stereo zone with an envelope and pan.
struct VoiceRig
{
    explicit VoiceRig(int interpolation, int voices = 1)
    {
        prepareTestInstrument(instrument, true);
        instrument.params.polyphony = voices;
        instrument.buildVoices();
        instrument.params.interpolation = interpolation;
        addBenchZone(instrument, factory);
    }
    MInstrument instrument;
    TestZoneFactory factory;
};

// The floor: the same 16-bit stereo data read at a fractional increment, optimal 4-point
// interpolation and a gain per side, mixed into a stereo buffer. No envelope, no glides.
void BM_BareInterpolateAndMix(benchmark::State& state)
{
    std::vector<std::int16_t> data(2 * benchSampleFrames);
    for (std::int64_t f = 0; f < benchSampleFrames; ++f)
        for (int c = 0; c < 2; ++c)
            data[2 * f + c] = static_cast<std::int16_t>(32767.0f * benchTone(f, c));
    std::vector<float> left(framesPerIteration), right(framesPerIteration);
    const double increment = std::pow(2.0, 1.0 / 12.0);
    const float gainLeft = 0.7f, gainRight = 1.0f;
    constexpr float scale = 1.0f / 32768.0f;
    double position = 1.0;
    for (auto _ : state)
    {
        for (int n = 0; n < framesPerIteration; ++n)
        {
            const auto i = static_cast<std::int64_t>(position);
            const float f = static_cast<float>(position - static_cast<double>(i));
            const std::int16_t* p = data.data() + 2 * (i - 1);
            float y[2];
            for (int c = 0; c < 2; ++c)
            {
                y[c] = MVoice::interpolate(f, p[c] * scale, p[2 + c] * scale, p[4 + c] * scale,
                                           p[6 + c] * scale, WUDInterpolationHigh);
            }
            left[n] += y[0] * gainLeft;
            right[n] += y[1] * gainRight;
            position += increment;
            if (position >= static_cast<double>(benchSampleFrames - 4))
                position -= static_cast<double>(benchSampleFrames - 8);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    setFrameCounter(state, framesPerIteration);
}
BENCHMARK(BM_BareInterpolateAndMix);

// One voice as the block render drives it: runs of 256 frames mixed into a stereo buffer, with
// the instrument's per-frame values (no bend, no LFO) beside them.
void BM_VoiceEndToEnd(benchmark::State& state)
{
    constexpr int run = MInstrument::runFrames;
    const BenchVoiceLoop loop(state, state.range(1));
    VoiceRig rig(static_cast<int>(state.range(0)));
    rig.instrument.addMidiEvent(0x90, 0, 61, 100, 0); // a semitone up: fractional positions
    std::vector<float> left(framesPerIteration), right(framesPerIteration);
    float* channels[] = {left.data(), right.data()};
    rig.instrument.renderBlock(channels, 2, 1);
    MVoice* voice = rig.instrument.getVoice(0);
    std::vector<float> bendRatio(run, 1.0f), lfoValue(run, 0.0f);
    std::vector<std::uint8_t> bendMoving(run, 0);
    const MVoiceRun values{bendRatio.data(), bendMoving.data(), lfoValue.data()};
    for (auto _ : state)
    {
        for (int n = 0; n < framesPerIteration; n += run)
            voice->renderRun(left.data() + n, right.data() + n, run, values);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    if (!voice->isActive())
        state.SkipWithError("the voice stopped");
    setFrameCounter(state, framesPerIteration);
}
BENCHMARK(BM_VoiceEndToEnd)->ArgNames({"interpolation", "loop"})->ArgsProduct({{0, 1, 2}, {0, 1}});

// The whole block render at 48 kHz: 64 sounding voices into 16 stereo pairs, 512-frame blocks.
void BM_RenderBlock64Voices(benchmark::State& state)
{
    constexpr int voices = 64;
    constexpr int blockFrames = 512;
    constexpr int channelCount = 32;
    const BenchVoiceLoop loop(state, state.range(1));
    VoiceRig rig(static_cast<int>(state.range(0)), voices);
    rig.instrument.setSampleRate(48000.0f);
    for (int v = 0; v < voices; ++v)
        rig.instrument.addMidiEvent(0x90, 0, 30 + v, 100, 0);
    std::vector<std::vector<float>> buffers(channelCount, std::vector<float>(blockFrames));
    std::vector<float*> channels;
    for (auto& buffer : buffers)
        channels.push_back(buffer.data());
    rig.instrument.renderBlock(channels.data(), channelCount, blockFrames);
    for (auto _ : state)
    {
        rig.instrument.renderBlock(channels.data(), channelCount, blockFrames);
        benchmark::DoNotOptimize(channels.data());
        benchmark::ClobberMemory();
    }
    const int sounding = rig.instrument.getNumActiveVoices();
    if (sounding != voices)
        state.SkipWithError("not every voice sounds");
    setFrameCounter(state, static_cast<double>(blockFrames) * voices);
    state.counters["ns_per_block_frame"] =
        benchmark::Counter(blockFrames * static_cast<double>(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderBlock64Voices)->ArgNames({"interpolation", "loop"})->ArgsProduct({{0, 1, 2}, {0, 1}});
} // namespace
