// The instrument that the state fuzz target and its seeds name: one file at a fixed place in the
// temporary folder, written by both, so that seeded states restore onto a real load.
#pragma once

#include "InstrumentWriter.h"

#include <filesystem>
#include <string>

inline std::string writeStateFuzzInstrument()
{
    const auto folder = std::filesystem::temp_directory_path() / "qrv-state-fuzz";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    WudInstrument instrument;
    instrument.samplesEmbedded = 1;
    instrument.params.diskStreaming = instrument.params.diskStreamingRequested = 0;
    for (int g = 0; g < 2; ++g)
    {
        WudGroup group;
        group.name = "G" + std::to_string(g);
        group.params.active = g == 0;
        WudZone zone;
        zone.sampleName = "s" + std::to_string(g);
        zone.params = makeZoneParams(0, 127, 0, 127, 60, 64);
        zone.sample = makeEmbeddedSample(2, 48000, 1, 64, [](std::int64_t f, int) { return f / 64.0f; });
        group.zones.push_back(zone);
        instrument.groups.push_back(group);
    }
    const auto path = (folder / "Fuzz.wud").string();
    writeFileBytes(path, writeWudInstrument(instrument));
    return path;
}
