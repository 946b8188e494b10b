// Transform and cabinet convolution costs. The cabinet convolver runs the cabinet's sizes (a
// 4,352-value impulse, head block 128, tail block 4096) one channel at a time, fed in calls of 1,
// 32 or 512 samples; the reference is the per-sample algorithm the fast one replaces, which takes
// one sample per call whatever the block. "perSample" is the figure to read.
#include "ImprovConv.h"
#include "R4Fft.h"

#include "../../tests/convolution/ConvolutionFixtures.h"
#include "../../tests/convolution/ReferenceConvolver.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace convolutionfixtures;

void fftForwardInverse(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    audiofft::R4Fft fft;
    fft.init(n);
    std::vector<float> x = randomSignal(n, 1), re(n / 2 + 1), im(n / 2 + 1);
    for (auto _ : state)
    {
        fft.forward(x.data(), re.data(), im.data());
        fft.inverse(x.data(), re.data(), im.data());
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(fftForwardInverse)->RangeMultiplier(2)->Range(128, 4096);

// The cabinet scales its input by 0.02 before the convolver.
std::vector<float> cabinetInput()
{
    return randomSignal(1 << 16, 2, 0.02f);
}

void setPerSampleCounter(benchmark::State& state, size_t block)
{
    // Seconds per sample, shown with its SI prefix (e.g. "31.2n" for 31.2 ns).
    state.counters["perSample"] = benchmark::Counter(
        double(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void cabinetConvolver(benchmark::State& state)
{
    const size_t block = size_t(state.range(0));
    const std::vector<float> h = cabinetLikeImpulse();
    fftconvolver::ImprovConv convolver;
    convolver.init(128, h.data(), h.size());
    const std::vector<float> input = cabinetInput();
    std::vector<float> buffer(block);
    size_t pos = 0;
    for (auto _ : state)
    {
        std::copy(input.begin() + long(pos), input.begin() + long(pos + block), buffer.begin());
        if (block == 1)
            convolver.process(buffer.data(), buffer.data());
        else
            convolver.process(buffer.data(), buffer.data(), block);
        benchmark::DoNotOptimize(buffer.data());
        pos = (pos + block) % input.size();
    }
    setPerSampleCounter(state, block);
}
BENCHMARK(cabinetConvolver)->Arg(1)->Arg(32)->Arg(512);

void cabinetReference(benchmark::State& state)
{
    const size_t block = size_t(state.range(0));
    const std::vector<float> h = cabinetLikeImpulse();
    reference::ImprovConv convolver;
    convolver.init(128, h.data(), h.size());
    const std::vector<float> input = cabinetInput();
    std::vector<float> buffer(block);
    size_t pos = 0;
    for (auto _ : state)
    {
        std::copy(input.begin() + long(pos), input.begin() + long(pos + block), buffer.begin());
        for (float& sample : buffer)
            convolver.process(&sample, &sample);
        benchmark::DoNotOptimize(buffer.data());
        pos = (pos + block) % input.size();
    }
    setPerSampleCounter(state, block);
}
BENCHMARK(cabinetReference)->Arg(1)->Arg(32)->Arg(512);

} // namespace
