#include "CRaceLibrary.h"

#include "CQRVSettingsFile.h"
#include "InstrumentWriter.h"

#include <cmath>

namespace
{
constexpr int sineRate = 48000;
constexpr double sineAmplitude = 0.5;

// One group of one zone over the whole keyboard: a sine looped over whole cycles, rooted at key
// 69, playing into output bus `bus`.
FileBytes sineInstrument(const std::string& name, double frequency, int bus)
{
    const auto cycles = static_cast<std::int64_t>(frequency);
    const auto frames = static_cast<std::int64_t>(std::llround(cycles * sineRate / frequency));
    WudInstrument instrument;
    instrument.name = name;
    instrument.samplesEmbedded = 1;
    WudGroup group;
    group.name = "Sine";
    group.params.output = bus;
    group.params.active = 1;
    WudZone zone;
    zone.sampleName = name + ".wav";
    zone.params = makeZoneParams(0, 127, 0, 127, 69, (std::uint64_t)frames, 0, (std::uint64_t)frames);
    zone.sample = makeEmbeddedSample(
        2, sineRate, 2, frames,
        [&](std::int64_t frame, int)
        {
            return static_cast<float>(sineAmplitude * std::sin(2.0 * juce::MathConstants<double>::pi *
                                                               frequency * frame / sineRate));
        });
    group.zones.push_back(zone);
    instrument.groups.push_back(group);
    return writeWudInstrument(instrument);
}
} // namespace

CRaceLibrary::CRaceLibrary(const juce::File& homeFolder)
    : home(homeFolder), root(homeFolder.getChildFile("Race Library"))
{
}

juce::String CRaceLibrary::write()
{
    if (!root.createDirectory())
        return "cannot make " + root.getFullPathName();
    const double frequencies[instrumentCount] = {440.0, 300.0};
    for (int i = 0; i < instrumentCount; ++i)
    {
        const auto bytes = sineInstrument(nameOf(i).toStdString(), frequencies[i], i);
        if (!juce::File(pathOf(i)).replaceWithData(bytes.data(), bytes.size()))
            return "cannot write " + pathOf(i);
    }
    auto options = CQRVSettingsFileOptions();
    options.millisecondsBeforeSaving = -1;
    const auto file = CQRVSettingsFileUnder(home);
    if (!file.getParentDirectory().createDirectory())
        return "cannot make " + file.getParentDirectory().getFullPathName();
    juce::PropertiesFile settings(file, options);
    settings.setValue("Vollmarch:Corvala.instruments", root.getFullPathName());
    if (!settings.saveIfNeeded())
        return "cannot write the plug-in's settings file " + file.getFullPathName();
    return {};
}

juce::String CRaceLibrary::pathOf(int index) const
{
    return root.getChildFile(nameOf(index) + ".wud").getFullPathName();
}

int CRaceLibrary::indexOf(const juce::String& path) const
{
    for (int i = 0; i < instrumentCount; ++i)
        if (path == pathOf(i))
            return i;
    return -1;
}
