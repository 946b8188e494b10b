// The library the load race plays, written into a HOME of its own with the plug-in's settings
// file naming it: two sine instruments on different output pairs, so that the host hears which of
// them plays, each with the default player's layout.
#pragma once

#include <juce_core/juce_core.h>

class CRaceLibrary
{
public:
    static constexpr int instrumentCount = 2;

    // `home` becomes the plug-in's HOME.
    explicit CRaceLibrary(const juce::File& home);

    // Writes both instruments and the settings file; an error text, or empty.
    juce::String write();

    // Instrument `index` is program `index` and plays into output pair `index` + 1.
    juce::String pathOf(int index) const;
    juce::String nameOf(int index) const { return index == 0 ? "A" : "B"; }
    // The instrument at `path`, or -1.
    int indexOf(const juce::String& path) const;

private:
    juce::File home;
    juce::File root;
};
