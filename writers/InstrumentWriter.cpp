/*
 * Serialises a WudInstrument into the .wud byte layout and builds embedded sample data and zone
 * records for it. writeWudInstrument walks the instrument, its groups and their zones in a fixed
 * order, appending raw parameter structs, zero-terminated strings and 32-bit counts through the
 * local put helpers. Counts come from the containers unless a declared override replaces them. One
 * set of sample names, shared across all groups, decides where embedded sample data is written.
 */
#include "InstrumentWriter.h"

#include "WUDInstrumentFile.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
constexpr float zoneReleaseMs = 100.0f;

template <typename Value> void putValue(FileBytes& out, const Value& value)
{
    // Copies the object's bytes in host byte order, including any padding inside a struct.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void putString(FileBytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void putBytes(FileBytes& out, const FileBytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::int32_t countOf(std::size_t size, const std::optional<std::int32_t>& declared)
{
    // A declared value, when set, replaces the real size even when it disagrees with what follows.
    return declared.value_or(static_cast<std::int32_t>(size));
}
} // namespace

WudEmbeddedSample makeEmbeddedSample(std::int32_t sampleType, std::int32_t sampleRate, std::int32_t channels,
                                     std::int64_t frames,
                                     const std::function<float(std::int64_t frame, int channel)>& value)
{
    WudEmbeddedSample sample;
    sample.header.sampleType = sampleType;
    sample.header.sampleRate = sampleRate;
    sample.header.channels = channels;
    sample.header.frames = frames;
    for (std::int64_t f = 0; f < frames; ++f)
    {
        for (int c = 0; c < channels; ++c)
        {
            // Out-of-range values are clamped first; as 16-bit data, 0.5 becomes lround(16383.5) =
            // 16384 and -1 becomes -32767.
            const float x = std::clamp(value(f, c), -1.0f, 1.0f);
            // Any type other than float is stored as 16-bit integers; samples are interleaved,
            // each frame's channels in order.
            if (sampleType == MSoundFile::sampleTypeFloat)
                putValue(sample.data, x);
            else
                putValue(sample.data, static_cast<std::int16_t>(std::lround(x * 32767.0f)));
        }
    }
    return sample;
}

FileBytes writeWudInstrument(const WudInstrument& instrument)
{
    FileBytes out;
    std::string magic = instrument.magic;
    // Pads with zeros or truncates to the magic's size.
    magic.resize(sizeof WUDFileMagic, '\0');
    out.insert(out.end(), magic.begin(), magic.end());
    putValue(out, instrument.version);
    putValue(out, instrument.samplesEmbedded);
    putString(out, instrument.name);
    putString(out, instrument.vendor);
    putValue(out, instrument.params);
    putString(out, instrument.extraText);
    putValue(out, countOf(instrument.image.size(), instrument.declaredImageLength));
    putBytes(out, instrument.image);
    putString(out, instrument.layout);
    putValue(out, countOf(instrument.strings.size(), instrument.declaredStringCount));
    for (const std::string& text : instrument.strings)
        putString(out, text);

    putValue(out, countOf(instrument.groups.size(), instrument.declaredGroupCount));
    std::set<std::string> written;
    for (const WudGroup& group : instrument.groups)
    {
        putString(out, group.name);
        putValue(out, group.params);
        putValue(out, countOf(group.zones.size(), group.declaredZoneCount));
        for (const WudZone& zone : group.zones)
        {
            putString(out, zone.sampleName);
            // The set spans all groups, so a name repeated in a later group writes no data; a
            // first occurrence counts even when it has no sample or the file isn't embedded.
            const bool first = written.insert(zone.sampleName).second;
            if (instrument.samplesEmbedded != 0 && zone.sample.has_value() &&
                (first || zone.writeSampleAgain))
            {
                putValue(out, zone.sample->header);
                putBytes(out, zone.sample->data);
            }
            putValue(out, zone.params);
        }
    }
    return out;
}

MZoneParams makeZoneParams(int keyLow, int keyHigh, int velocityLow, int velocityHigh, int rootKey,
                           std::uint64_t frames, std::uint64_t loopStart, std::uint64_t loopEnd)
{
    MZoneParams params;
    params.rootKey = rootKey;
    params.keyLow = keyLow;
    params.keyHigh = keyHigh;
    params.velocityLow = velocityLow;
    params.velocityHigh = velocityHigh;
    params.start = 0;
    // end is the last frame, inclusive: 100 frames give 99, and zero frames give 0.
    params.end = frames > 0 ? frames - 1 : 0;
    params.release = zoneReleaseMs;
    if (loopEnd > loopStart)
    {
        params.playMode = WUDPlayModeLoop;
        params.loopStart = loopStart;
        params.loopEnd = loopEnd;
    }
    else
    {
        params.playMode = WUDPlayModeNormal;
        // Without a loop, loopEnd mirrors end and loopStart keeps its default.
        params.loopEnd = params.end;
    }
    return params;
}
