/*
 * Sets up the instrument library in the render host's temporary HOME and reads rendered WAV files
 * for measuring. The constructor creates the library folder and records its path in the plug-in's
 * settings file, so instruments added later are the ones the plug-in finds. The measurements work
 * on the decoded buffer and its sample rate.
 */
#include "CTestLibrary.h"

#include "CQRVSettingsFile.h"

#include <cmath>

CTestLibrary::CTestLibrary(const CRenderHost& host)
    : home(host.folder()), root(host.folder().getChildFile("Library"))
{
    root.createDirectory();
    CQRVWriteLibrarySetting(home, root.getFullPathName());
}

std::unique_ptr<juce::PropertiesFile> CTestLibrary::openSettings() const
{
    auto options = CQRVSettingsFileOptions();
    // With -1, no save timer starts on each change. The file is written only when saved explicitly
    // or when the object is destroyed.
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
    // A relative path may name subfolders, which are created first; an existing file is
    // overwritten.
    file.getParentDirectory().createDirectory();
    file.replaceWithData(bytes.data(), bytes.size());
    return file;
}

WudInstrument makeInstrumentWithSampleNowhere(const std::string& name)
{
    auto instrument = makeSineInstrument(name);
    // The sample is neither embedded nor found in the library, so the plug-in must look for
    // nowhere.wav.
    instrument.samplesEmbedded = 0;
    auto& zone = instrument.groups[0].zones[0];
    zone.sample.reset();
    zone.sampleName = "nowhere.wav";
    return instrument;
}

CRenderedAudio CRenderedAudio::read(const juce::File& wav)
{
    CRenderedAudio audio;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(wav), true));
    // A missing or unreadable file leaves an empty buffer and a rate of 0.
    if (reader == nullptr)
        return audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio.samples, 0, (int)reader->lengthInSamples, 0, true, true);
    return audio;
}

double CRenderedAudio::frequency(int channel, double from, double to) const
{
    // Starting at 1 lets each step look back at data[i - 1].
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
    // The span from the first crossing to the last, last - first samples, holds crossings - 1
    // periods. For example, crossings at 1000 and 1200 with one between give 2 * 48000 / 200 = 480
    // Hz. Fewer than two crossings give 0.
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
