// Loads a VST3 bundle through the framework's VST3 hosting.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

struct CLoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Returns an error text, or empty with the plug-in in `loaded`.
juce::String CLoadPlugin(const juce::String& bundlePath, double sampleRate, int blockSize, CLoadedPlugin& loaded);
