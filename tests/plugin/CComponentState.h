// The plug-in's component state inside a state file the render host wrote (--state-out), taken
// apart so that a test can damage it. The file is the framework's hosting format: an XML element
// stored with AudioProcessor::copyXmlToBinary, whose "IComponent" child holds the component state
// in base 64. That block is the plug-in's own data followed by the framework's envelope: an int64
// zero, the private data (a ValueTree), the private data's size as an int64 and "JUCEPrivateData"
// (taken apart and put together by StateEnvelope, which the soak uses too).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

struct CComponentState
{
    juce::MemoryBlock pluginData;
    juce::MemoryBlock privateData;

    // Splits the component state of a state file; nothing when the file or its envelope is not
    // as the framework writes them.
    static std::optional<CComponentState> read(const juce::File& stateFile);

    // The component block as the framework writes it, or with `sizeField` in place of the
    // private data's true size.
    juce::MemoryBlock compose() const;
    juce::MemoryBlock compose(juce::uint64 sizeField) const;

    // Writes a copy of `stateFile` whose component state is `component`.
    static bool write(const juce::File& stateFile, const juce::MemoryBlock& component,
                      const juce::File& destination);
};
