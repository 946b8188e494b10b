// Loading a 2,000-zone instrument whose zones name external WAV files (100 files of 3 s, 16-bit
// stereo, looped with a crossfade), all in the page cache after the first run. With streaming on
// each zone reads only its first chunk (44,100 frames) and its 4,000 crossfade frames; with it
// off each reads its whole sample. The figure per iteration is one whole load.
#include "InstrumentWriter.h"
#include "MInstrument.h"
#include "TestTempFolder.h"
#include "WaveWriter.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
constexpr int zoneCount = 2000;
constexpr int waveCount = 100;
constexpr int groupCount = 10;
constexpr std::int64_t waveFrames = 3 * 44100;
constexpr std::uint64_t loopStart = 60000;
constexpr std::uint64_t loopEnd = 120000;

// The instrument file for a streaming setting; the WAV files are shared by both.
const std::string& instrumentPath(bool streaming)
{
    static TestTempFolder folder;
    static const bool waves = []
    {
        WaveShape shape;
        shape.frames = waveFrames;
        shape.loops = {{static_cast<std::uint32_t>(loopStart), static_cast<std::uint32_t>(loopEnd)}};
        for (int w = 0; w < waveCount; ++w)
        {
            shape.value = [w](std::int64_t frame, int channel)
            { return static_cast<std::int32_t>((frame * (w + 3) + channel * 101) % 60000 - 30000); };
            if (!writeFileBytes(folder.path("w" + std::to_string(w) + ".wav"), makeWave(shape)))
                return false;
        }
        return true;
    }();
    static std::string paths[2];
    std::string& path = paths[streaming ? 1 : 0];
    if (waves && path.empty())
    {
        WudInstrument file;
        file.params.diskStreamingRequested = streaming ? 1 : 0;
        for (int g = 0; g < groupCount; ++g)
        {
            WudGroup group;
            group.name = "Group " + std::to_string(g);
            group.params.active = 1;
            for (int z = 0; z < zoneCount / groupCount; ++z)
            {
                const int key = z % 128;
                WudZone zone;
                zone.sampleName = "w" + std::to_string((g * zoneCount / groupCount + z) % waveCount) + ".wav";
                zone.params = makeZoneParams(key, key, 1, 127, key, waveFrames, loopStart, loopEnd);
                zone.params.loopCrossfade = 1;
                group.zones.push_back(zone);
            }
            file.groups.push_back(group);
        }
        const std::string made = folder.path(streaming ? "streamed.wud" : "memory.wud");
        if (writeFileBytes(made, writeWudInstrument(file)))
            path = made;
    }
    return path;
}

void loadInstrument(benchmark::State& state)
{
    const bool streaming = state.range(0) != 0;
    const std::string& path = instrumentPath(streaming);
    MInstrument instrument;
    if (path.empty() || !instrument.loadFile(path))
    {
        state.SkipWithError("cannot write or load the fixture");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(instrument.loadFile(path));
    state.SetItemsProcessed(state.iterations() * zoneCount);
}
} // namespace

BENCHMARK(loadInstrument)
    ->Name("InstrumentLoad2000Zones")
    ->ArgName("streaming")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
