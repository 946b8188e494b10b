// The plug-in's own block of a state file the render host wrote: the path of its instrument, then
// its records. Tests of projects whose instrument is not where it was compare these.
#pragma once

#include <juce_core/juce_core.h>

struct CSavedBlock
{
    juce::String path;
    juce::MemoryBlock rest;
    juce::MemoryBlock whole;

    // Expects a state file as the render host writes it; an empty block otherwise.
    static CSavedBlock read(const juce::File& stateFile);
};

// A copy of a state file whose plug-in block names `path` for its instrument.
void CWriteStateWithPath(const juce::File& stateFile, const juce::String& path,
                         const juce::File& destination);
