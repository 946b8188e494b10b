// Every parameter the hosted plug-in shows the host (its own and those the framework adds: the
// program, the bypass and the MIDI controllers), and the values a hostile host sends them:
// ordinary ones, the range's ends, values outside it, NaN and both infinities.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <random>

struct CSoakValue
{
    float value = 0.0f;
    bool nonFinite = false;
};

CSoakValue CSoakPickValue(std::mt19937_64& random);

class CSoakParameters
{
public:
    explicit CSoakParameters(juce::AudioPluginInstance& instance);

    // Mostly the plug-in's own, then the controllers; the program and the bypass rarely, as each
    // program change loads an instrument.
    juce::AudioProcessorParameter* pick(std::mt19937_64& random) const;
    juce::String describe() const;

private:
    juce::Array<juce::AudioProcessorParameter*> own;
    juce::Array<juce::AudioProcessorParameter*> controllers;
    juce::Array<juce::AudioProcessorParameter*> rare;
};
