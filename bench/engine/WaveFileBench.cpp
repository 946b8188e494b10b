// WAV read throughput per bit depth, into 16-bit and float frames: ten seconds of stereo at
// 44100 Hz from a file in the page cache, bytes counted as file data.
#include "MWaveFile.h"
#include "TestTempFolder.h"
#include "WaveWriter.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <vector>

namespace
{
// Ten seconds at 44100 Hz; the buffer holds two channels of this many frames, and each iteration
// reads all of them.
constexpr std::int64_t benchFrames = 441000;

// Writes the file for each bit depth once and caches its path; the function-local statics keep the
// folder and files alive for the whole run, and later calls reuse them.
const std::string& wavePath(int bits)
{
    static TestTempFolder folder;
    static std::map<int, std::string> paths;
    auto found = paths.find(bits);
    if (found == paths.end())
    {
        WaveShape shape;
        shape.bits = bits;
        shape.frames = benchFrames;
        shape.value = [bits](std::int64_t frame, int channel)
        {
            const std::int64_t top = bits == 32 ? 0x7FFFFFFF : (std::int64_t{1} << (bits - 1)) - 1;
            // The value always lies between -top and top, since the remainder runs from 0 to 2 *
            // top. For 16 bits, top is 32767 and the modulus is 65535, so frame 5 on channel 0
            // gives 39595 - 32767 = 6828.
            return static_cast<std::int32_t>((frame * 7919 + channel * 104729) % (2 * top + 1) - top);
        };
        const auto path = folder.path("bench" + std::to_string(bits) + ".wav");
        writeFileBytes(path, makeWave(shape));
        found = paths.emplace(bits, path).first;
    }
    return found->second;
}

template <typename Sample> void readWave(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    MWaveFile wave;
    if (!wave.open(wavePath(bits), nullptr, 0))
    {
        state.SkipWithError("cannot open the fixture");
        return;
    }
    std::vector<Sample> frames(2 * benchFrames);
    for (auto _ : state)
    {
        // Rewinding makes every iteration read the same span from the start.
        wave.seek(0);
        std::int64_t got = 0;
        if constexpr (std::is_same_v<Sample, float>)
            got = wave.readFloat(frames.data(), benchFrames);
        else
            got = wave.readShort(frames.data(), benchFrames);
        benchmark::DoNotOptimize(got);
        benchmark::ClobberMemory();
    }
    // Counts the file's sample bytes, not the converted ones: 24 bits gives 441000 * 2 * 3 =
    // 2646000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * benchFrames * 2 * (bits / 8));
}
} // namespace

BENCHMARK_TEMPLATE(readWave, std::int16_t)->Name("WaveReadShort")->Arg(8)->Arg(16)->Arg(24)->Arg(32);
BENCHMARK_TEMPLATE(readWave, float)->Name("WaveReadFloat")->Arg(8)->Arg(16)->Arg(24)->Arg(32);
