// readChunk of a streamed zone: a 44100-frame chunk over a short crossfaded loop (100 frames,
// 441 passes each blended), beside a chunk with no loop inside it as the baseline of plain reading.
#include "MInstrument.h"
#include "MZone.h"
#include "TestTempFolder.h"
#include "WaveWriter.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Set as the instrument's chunk size, and also used to size the buffer and count items.
constexpr std::int32_t chunkFrames = 44100;

// Writes the 100000-frame fixture once; the lambda runs only on the first call, and the static
// folder keeps the file for the whole run.
const std::string& fixturePath()
{
    static TestTempFolder folder;
    static const std::string path = []
    {
        WaveShape shape;
        shape.frames = 100000;
        shape.value = [](std::int64_t frame, int channel)
        { return static_cast<std::int32_t>((frame * 31 + channel * 7) % 65536 - 32768); };
        const auto made = folder.path("zone.wav");
        writeFileBytes(made, makeWave(shape));
        return made;
    }();
    return path;
}

template <typename Sample> void readChunk(benchmark::State& state)
{
    const bool shortLoop = state.range(0) != 0;
    MInstrument instrument;
    instrument.params.diskStreaming = 1;
    // Matches the template's Sample: 16-bit zones read into std::int16_t buffers and float zones
    // into float buffers.
    instrument.params.sixteenBitSamples = std::is_same_v<Sample, std::int16_t> ? 1 : 0;
    instrument.params.chunkFrames = chunkFrames;
    MZone zone(&instrument, fixturePath(), nullptr, 0);
    if (!zone.isLoaded())
    {
        state.SkipWithError("cannot open the fixture");
        return;
    }
    zone.params.playMode = WUDPlayModeLoop;
    // With shortLoop, the loop spans frames 10000 to 10100; without it, the loop spans 0 to 99998,
    // nearly the whole 100000-frame file.
    zone.params.loopStart = shortLoop ? 10000 : 0;
    zone.params.loopEnd = shortLoop ? 10100 : 99998;
    zone.params.loopCrossfade = 1;
    // Runs after both points and the crossfade are set, so it sees the final values before any
    // read.
    zone.clampLoopPoints();
    std::vector<Sample> buffer(2 * chunkFrames);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(zone.readChunk(10000, buffer.data()));
        benchmark::ClobberMemory();
    }
    // Items are output frames: each iteration counts 44100, whatever the loop does.
    state.SetItemsProcessed(state.iterations() * chunkFrames);
}
} // namespace

BENCHMARK_TEMPLATE(readChunk, std::int16_t)->Name("ZoneReadChunkShort")->ArgName("shortLoop")->Arg(1)->Arg(0);
BENCHMARK_TEMPLATE(readChunk, float)->Name("ZoneReadChunkFloat")->ArgName("shortLoop")->Arg(1)->Arg(0);
