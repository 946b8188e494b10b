// Cost per stereo sample of each effect stage and of the whole chain, with and without
// flush-to-zero, on a signal and in the silence after it (when recursive states decay towards the
// subnormal range). Each benchmark feeds a second of signal before timing; the silence runs start
// right after it.
#include "MEffectsRack.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr double rate = 48000.0;
constexpr int block = 256;

enum Stage
{
    stageDrive,
    stageCabinet,
    stageDelay,
    stageChorus,
    stageReverb,
    stageAll,
};

MInstrumentParams settingsFor(int stage)
{
    MInstrumentParams p{};
    p.distortionEnable = stage == stageDrive || stage == stageAll;
    p.cabinetEnable = stage == stageCabinet || stage == stageAll;
    p.delayEnable = stage == stageDelay || stage == stageAll;
    p.chorusEnable = stage == stageChorus || stage == stageAll;
    p.reverbEnable = stage == stageReverb || stage == stageAll;
    p.delayFeedback = 0.5f;
    return p;
}

// Sets flush-to-zero and denormals-are-zero for the benchmark's life, restoring them after.
struct FlushToZero
{
    unsigned int saved = _mm_getcsr();
    explicit FlushToZero(bool on)
    {
        const unsigned int bits = 0x8040; // FTZ | DAZ
        _mm_setcsr(on ? (saved | bits) : (saved & ~bits));
    }
    ~FlushToZero() { _mm_setcsr(saved); }
};

void runBlock(MEffectsRack& rack, const float* in, float* out)
{
    for (int i = 0; i < block; ++i)
    {
        float l = in[i], r = in[i] * 0.7f;
        rack.processSample(l, r);
        out[i] = l + r;
    }
}

// Args: stage, flush-to-zero on, silence after the signal.
void effectStage(benchmark::State& state)
{
    const int stage = int(state.range(0));
    FlushToZero ftz(state.range(1) != 0);
    const bool silence = state.range(2) != 0;
    auto rack = std::make_unique<MEffectsRack>();
    rack->setSampleRate(rate);
    rack->applySettings(settingsFor(stage));

    std::vector<float> signal(block), zeros(block, 0.0f), out(block);
    int n = 0;
    for (int b = 0; b < int(rate) / block; ++b)
    {
        for (float& x : signal)
        {
            x = 0.5f * std::sin(0.031f * float(n)) * std::exp(-0.00003f * float(n % 48000));
            ++n;
        }
        runBlock(*rack, signal.data(), out.data());
    }
    const float* in = silence ? zeros.data() : signal.data();
    for (auto _ : state)
    {
        runBlock(*rack, in, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["perSample"] = benchmark::Counter(
        double(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void stageArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"stage", "ftz", "silence"});
    for (int stage = stageDrive; stage <= stageAll; ++stage)
        for (int ftz = 0; ftz < 2; ++ftz)
            for (int silence = 0; silence < 2; ++silence)
                b->Args({stage, ftz, silence});
}

// Every stage off: the cost of the hand-over check and the input guard alone.
void effectsBypass(benchmark::State& state)
{
    auto rack = std::make_unique<MEffectsRack>();
    rack->applySettings(MInstrumentParams{});
    std::vector<float> in(block, 0.25f), out(block);
    for (auto _ : state)
    {
        runBlock(*rack, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["perSample"] = benchmark::Counter(
        double(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The audio thread's side of a settings change: taking the snapshot and applying it.
void effectsApplySettings(benchmark::State& state)
{
    auto rack = std::make_unique<MEffectsRack>();
    MInstrumentParams p = settingsFor(stageAll);
    for (auto _ : state)
    {
        p.delayMix = p.delayMix == 0.5f ? 0.4f : 0.5f;
        rack->applySettings(p);
        float l = 0.1f, r = 0.1f;
        rack->processSample(l, r);
        benchmark::DoNotOptimize(l);
    }
}

} // namespace

BENCHMARK(effectStage)->Apply(stageArguments);
BENCHMARK(effectsBypass);
BENCHMARK(effectsApplySettings);
