// Builds ".wud" instrument files for tests, benchmarks, fuzz seeds and tools: every field of the
// format, external or embedded samples, and deliberately broken variants (wrong magic or version,
// counts and lengths that overstate what follows, sample headers of any content). The system
// itself writes no instrument files. Never part of the plug-in.
#pragma once

#include "MEmbeddedSoundFile.h"
#include "MGroupParams.h"
#include "MInstrumentParams.h"
#include "MZoneParams.h"
#include "WaveWriter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Sample data stored inside an instrument file: the header written exactly as given, then the
// data bytes.
struct WudEmbeddedSample
{
    MEmbeddedSoundHeader header;
    FileBytes data;
};

// Embedded data of sampleType (MSoundFile::sampleTypeShort or sampleTypeFloat) whose samples are
// value(frame, channel) in -1 to 1, stored as 16-bit integers (x 32767) or floats.
WudEmbeddedSample makeEmbeddedSample(std::int32_t sampleType, std::int32_t sampleRate, std::int32_t channels,
                                     std::int64_t frames,
                                     const std::function<float(std::int64_t frame, int channel)>& value);

struct WudZone
{
    std::string sampleName;
    MZoneParams params{};
    // Written after the name when the file embeds its samples and this name occurs for the first
    // time (or always, with writeSampleAgain); a first occurrence without one writes no data.
    std::optional<WudEmbeddedSample> sample;
    bool writeSampleAgain = false;
};

struct WudGroup
{
    std::string name;
    MGroupParams params{};
    std::vector<WudZone> zones;
    std::optional<std::int32_t> declaredZoneCount; // written instead of the true count
};

struct WudInstrument
{
    std::string magic = "WUD "; // the first four bytes, padded with zeros
    std::int32_t version = 200;
    std::uint8_t samplesEmbedded = 0;
    std::string name = "Test Instrument";
    std::string vendor = "Test Vendor";
    MInstrumentParams params{};
    std::string extraText;
    FileBytes image;
    std::optional<std::int32_t> declaredImageLength; // written instead of the image's size
    std::string layout;
    std::vector<std::string> strings; // the string list, which readers skip
    std::optional<std::int32_t> declaredStringCount;
    std::vector<WudGroup> groups;
    std::optional<std::int32_t> declaredGroupCount;
};

// The file's bytes. Strings are written whole with their terminator, even past a field's room.
FileBytes writeWudInstrument(const WudInstrument& instrument);

// A zone record that maps keys keyLow to keyHigh and velocities velocityLow to velocityHigh onto
// a sample of frames frames played whole from its root key, looping over [loopStart, loopEnd)
// when loopEnd is above loopStart, with a 100 ms release.
MZoneParams makeZoneParams(int keyLow, int keyHigh, int velocityLow, int velocityHigh, int rootKey,
                           std::uint64_t frames, std::uint64_t loopStart = 0, std::uint64_t loopEnd = 0);
