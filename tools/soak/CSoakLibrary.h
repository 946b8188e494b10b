// The instrument library the soak plays, written by the soak itself into a HOME of its own, with
// the plug-in's settings file naming it: instruments held in memory and streamed, with embedded
// samples and with WAV files, the demo's player with its key switches, ten groups on ten outputs,
// and one instrument whose WAV files the soak takes away (deletes or truncates) while it plays
// and later puts back.
#pragma once

#include "WaveWriter.h"

#include <juce_core/juce_core.h>
#include <mutex>
#include <random>
#include <vector>

class CSoakLibrary
{
public:
    // `home` becomes the plug-in's HOME: its settings file and the library live below it.
    explicit CSoakLibrary(const juce::File& home);

    // Writes every instrument and the settings file; an error text, or empty.
    juce::String write();

    const juce::File& folder() const { return root; }
    juce::StringArray instrumentPaths() const;

    // The volatile instrument's WAV files: deleted or cut short (true when something was taken),
    // then written back as they were. Any thread; one at a time.
    bool takeSamplesAway(bool truncate, std::mt19937_64& random);
    void putSamplesBack();
    bool samplesAway() const;

private:
    juce::String addInstrument(const juce::String& name, const FileBytes& bytes);
    juce::String addWave(const juce::String& relativePath, const FileBytes& bytes, bool isVolatile);

    juce::File home;
    juce::File root;
    juce::StringArray instruments;

    struct VolatileFile
    {
        juce::File file;
        FileBytes bytes;
    };
    std::vector<VolatileFile> volatileFiles;
    mutable std::mutex volatileLock;
    bool away = false;
};
