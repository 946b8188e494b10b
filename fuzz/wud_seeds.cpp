// Writes the instrument-file reader's seed corpus into the folder given as the first argument:
// small well-formed instruments with embedded samples of both types, shared samples, external
// sample names, several groups, and broken variants of each counted field.
#include "InstrumentWriter.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Each zone's sample has 48 frames.
constexpr std::int64_t seedFrames = 48;

// The zone covers keyLow..keyHigh, with keyLow as the third key argument. The remaining numbers go
// to makeZoneParams together with the frame count.
WudZone seedZone(const std::string& name, int keyLow, int keyHigh, std::int32_t type, int channels)
{
    WudZone zone;
    zone.sampleName = name;
    zone.params = makeZoneParams(keyLow, keyHigh, 0, 127, keyLow, seedFrames, 8, 40);
    zone.params.loopCrossfade = 1;
    // The values lie in -0.5..about 0.44. For example, frame 1 of channel 1 gives (7 + 3) % 17 =
    // 10, and 10 / 17 - 0.5 is about 0.088.
    zone.sample = makeEmbeddedSample(type, 44100, channels, seedFrames,
                                     [](std::int64_t f, int c)
                                     { return static_cast<float>((f * 7 + c * 3) % 17) / 17.0f - 0.5f; });
    return zone;
}

// Group A splits the keyboard between a stereo "a" and a mono "b". Group B is triggered by key 24
// and names "a" again over every key, so two zones share one sample name. The type argument also
// sets the 16-bit request.
WudInstrument seedInstrument(std::int32_t type, bool streaming)
{
    WudInstrument file;
    file.samplesEmbedded = 1;
    file.params.sixteenBitSamplesRequested = type == MSoundFile::sampleTypeShort ? 1 : 0;
    file.params.diskStreamingRequested = streaming ? 1 : 0;
    file.params.chunkFramesRequested = 1024;
    file.params.polyphonyRequested = 4;
    file.extraText = "x";
    // Only the four opening bytes of a PNG signature, not a whole image.
    file.image = {0x89, 'P', 'N', 'G'};
    file.layout = "<player/>";
    file.strings = {"s"};
    WudGroup first;
    first.name = "A";
    first.params.active = 1;
    first.zones = {seedZone("a", 0, 63, type, 2), seedZone("b", 64, 127, type, 1)};
    WudGroup second;
    second.name = "B";
    second.params.trigger = WUDGroupTriggerNote;
    second.params.triggerKey = 24;
    second.zones = {seedZone("a", 0, 127, type, 2)};
    file.groups = {first, second};
    return file;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::pair<std::string, WudInstrument>> seeds;

    // Both sample types, each held in memory and streamed.
    seeds.emplace_back("short-memory", seedInstrument(MSoundFile::sampleTypeShort, false));
    seeds.emplace_back("short-streamed", seedInstrument(MSoundFile::sampleTypeShort, true));
    seeds.emplace_back("float-memory", seedInstrument(MSoundFile::sampleTypeFloat, false));
    seeds.emplace_back("float-streamed", seedInstrument(MSoundFile::sampleTypeFloat, true));

    // External samples: one relative name written with backslashes and one bare name.
    WudInstrument external = seedInstrument(MSoundFile::sampleTypeShort, false);
    external.samplesEmbedded = 0;
    external.groups[0].zones[0].sampleName = "..\\Samples\\a.wav";
    external.groups[0].zones[1].sampleName = "b.wav";
    seeds.emplace_back("external", external);
    // An instrument with every field left at its default.
    seeds.emplace_back("empty", WudInstrument{});

    // Each break changes one field; the declared counts and lengths stop matching what is written.
    const std::vector<std::pair<std::string, std::function<void(WudInstrument&)>>> breaks = {
        {"mixed-types", [](WudInstrument& f) { f.groups[0].zones[1].sample->header.sampleType = 4; }},
        {"bad-type", [](WudInstrument& f) { f.groups[0].zones[1].sample->header.sampleType = 3; }},
        {"bad-channels", [](WudInstrument& f) { f.groups[0].zones[0].sample->header.channels = 3; }},
        {"huge-frames",
         [](WudInstrument& f) { f.groups[0].zones[0].sample->header.frames = INT64_C(1) << 61; }},
        {"huge-image", [](WudInstrument& f) { f.declaredImageLength = 0x7FFFFFF0; }},
        {"negative-image", [](WudInstrument& f) { f.declaredImageLength = -4; }},
        {"huge-strings", [](WudInstrument& f) { f.declaredStringCount = 0x7FFFFFFF; }},
        {"huge-groups", [](WudInstrument& f) { f.declaredGroupCount = 0x10000; }},
        {"huge-zones", [](WudInstrument& f) { f.groups[1].declaredZoneCount = 0x10000; }},
        {"loop-before-start",
         [](WudInstrument& f)
         {
             // The start now lies after the loop end.
             f.groups[0].zones[0].params.start = 30;
             f.groups[0].zones[0].params.loopEnd = 20;
         }},
        {"old-version", [](WudInstrument& f) { f.version = 199; }},
    };
    for (const auto& [name, change] : breaks)
    {
        // Each break starts from a fresh streamed short-sample instrument, so no two breaks add
        // up.
        WudInstrument file = seedInstrument(MSoundFile::sampleTypeShort, true);
        change(file);
        seeds.emplace_back(name, file);
    }

    for (const auto& [name, file] : seeds)
    {
        // The first file that cannot be written ends the program with status 1.
        if (!writeFileBytes(folder + "/" + name + ".wud", writeWudInstrument(file)))
        {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
