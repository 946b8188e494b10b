// The per-sample numeric kernels of the render: one LFO tick and one master-filter section.
#include "MInstrumentParams.h"
#include "MLFO.h"
#include "WUDBiquad.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int kBlock = 512;

// Times 512 consecutive ticks per iteration, with the shape taken from the benchmark argument.
void BM_LfoTick(benchmark::State& state)
{
    MLFO lfo;
    lfo.setShape(static_cast<int>(state.range(0)));
    lfo.setRate(5.3f);
    std::vector<float> out(kBlock);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
            out[i] = lfo.tick();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Items are ticks, so the reported rate is iterations times 512 ticks per second.
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_LfoTick)->Arg(0)->Arg(1);

void BM_MasterFilterSection(benchmark::State& state)
{
    MBiquadSection left, right;
    MInstrumentParams params{};
    params.filterType = WUDFilterTypeLowPass;
    params.filterCutoff = 0.3f;
    // Designs both sections from the low-pass params at 48 kHz, though only the left one is timed
    // below.
    WUDDesignMasterFilter(left, right, params, 48000.0f);
    std::vector<float> buffer(kBlock);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (float& x : buffer)
        x = noise(random);
    // The loop overwrites buffer, so this fixed copy keeps every iteration filtering the same 512
    // noise values from seed 1.
    const std::vector<float> input = buffer;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
            buffer[i] = left.process(input[i]);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    // Items are filtered samples: 512 per iteration through one section.
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_MasterFilterSection);
} // namespace
