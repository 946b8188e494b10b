#include "CTestLibrary.h"

#include "CQRVSettingsFile.h"

#include <cmath>

namespace
{
constexpr int sineRate = 48000;
}

CTestLibrary::CTestLibrary(const CRenderHost& host)
    : home(host.folder()), root(host.folder().getChildFile("Library"))
{
    root.createDirectory();
    auto settings = openSettings();
    settings->setValue(libraryKey(), root.getFullPathName());
    settings->saveIfNeeded();
}

std::unique_ptr<juce::PropertiesFile> CTestLibrary::openSettings() const
{
    auto options = CQRVSettingsFileOptions();
    options.millisecondsBeforeSaving = -1;
    const auto file = CQRVSettingsFileUnder(home);
    file.getParentDirectory().createDirectory();
    return std::make_unique<juce::PropertiesFile>(file, options);
}

juce::File CTestLibrary::add(const juce::String& relativePath, const WudInstrument& instrument) const
{
    return addBytes(relativePath, writeWudInstrument(instrument));
}

juce::File CTestLibrary::addBytes(const juce::String& relativePath, const FileBytes& bytes) const
{
    auto file = root.getChildFile(relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithData(bytes.data(), bytes.size());
    return file;
}

WudInstrument makeSineInstrument(const std::string& name, double frequency, int rootKey, int bus)
{
    // A whole number of cycles, so that the loop over all of it is seamless.
    const auto cycles = static_cast<std::int64_t>(frequency);
    const auto frames = static_cast<std::int64_t>(std::llround(cycles * sineRate / frequency));
    WudInstrument instrument;
    instrument.name = name;
    instrument.vendor = "Test Vendor";
    instrument.samplesEmbedded = 1;
    WudGroup group;
    group.name = "Sine";
    group.params.output = bus;
    group.params.active = 1;
    WudZone zone;
    zone.sampleName = name + ".wav";
    zone.params = makeZoneParams(0, 127, 0, 127, rootKey, (std::uint64_t)frames, 0, (std::uint64_t)frames);
    zone.sample = makeEmbeddedSample(
        2, sineRate, 2, frames,
        [&](std::int64_t frame, int)
        {
            return 0.5f * static_cast<float>(
                              std::sin(2.0 * juce::MathConstants<double>::pi * frequency * frame / sineRate));
        });
    group.zones.push_back(zone);
    instrument.groups.push_back(group);
    return instrument;
}

CRenderedAudio CRenderedAudio::read(const juce::File& wav)
{
    CRenderedAudio audio;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(wav), true));
    if (reader == nullptr)
        return audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio.samples, 0, (int)reader->lengthInSamples, 0, true, true);
    return audio;
}

double CRenderedAudio::frequency(int channel, double from, double to) const
{
    const int start = juce::jlimit(1, samples.getNumSamples(), (int)(from * sampleRate));
    const int end = juce::jlimit(start, samples.getNumSamples(), (int)(to * sampleRate));
    const float* data = samples.getReadPointer(channel);
    int first = -1, last = -1, crossings = 0;
    for (int i = start; i < end; ++i)
        if (data[i - 1] <= 0.0f && data[i] > 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

double CRenderedAudio::rms(int channel, double from, double to) const
{
    const int start = juce::jlimit(0, samples.getNumSamples(), (int)(from * sampleRate));
    const int end = juce::jlimit(start, samples.getNumSamples(), (int)(to * sampleRate));
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double)samples.getSample(channel, i) * samples.getSample(channel, i);
    return end > start ? std::sqrt(sum / (end - start)) : 0.0;
}
