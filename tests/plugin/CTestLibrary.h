// An instrument library for the plug-in under test: a folder in the render host's temporary
// HOME, named to the plug-in through its settings file, filled with instruments written by the
// test writer.
#pragma once

#include "CRenderHost.h"
#include "InstrumentWriter.h"
#include "SineInstrument.h"
#include <juce_data_structures/juce_data_structures.h>

class CTestLibrary
{
public:
    explicit CTestLibrary(const CRenderHost& host);

    const juce::File& folder() const { return root; }
    juce::File add(const juce::String& relativePath, const WudInstrument& instrument) const;
    juce::File addBytes(const juce::String& relativePath, const FileBytes& bytes) const;
    // The plug-in's settings file, as the plug-in itself opens it.
    std::unique_ptr<juce::PropertiesFile> openSettings() const;

    static juce::String libraryKey() { return "Vollmarch:Corvala.instruments"; }

private:
    juce::File home;
    juce::File root;
};

// A sine instrument whose one sample is a WAV file that is nowhere: on a display the plug-in puts
// up a chooser for its folder, with or without its editor open, and the load waits for an answer
// that no test gives.
WudInstrument makeInstrumentWithSampleNowhere(const std::string& name);

// The rendered file and what the tests measure in it.
struct CRenderedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;

    static CRenderedAudio read(const juce::File& wav);
    // The frequency of one channel between two times, from its upward zero crossings.
    double frequency(int channel, double from, double to) const;
    double rms(int channel, double from, double to) const;
};
