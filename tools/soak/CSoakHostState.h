// The two ways the soak reaches the plug-in's state: through the framework's VST3 hosting, whose
// state wraps the component's and the controller's in XML, and straight through the plug-in's
// VST3 component, as a host does that calls it from any thread it likes.
#pragma once

#include "CSoakStateBlocks.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The hosting's state: binary XML "VST3PluginState" whose children "IComponent" and
// "IEditController" hold base-64 blocks.
struct CSoakHostState
{
    CSoakBytes component;
    juce::String controller; // as stored, base 64; empty when absent
};

// False when the block is not the hosting's state or holds no component state.
bool CSoakReadHostState(const juce::MemoryBlock& block, CSoakHostState& state);
juce::MemoryBlock CSoakWriteHostState(const CSoakHostState& state);

// The hosted plug-in's VST3 component, called directly: getState and setState on the caller's
// thread, with no lock of the hosting's.
class CSoakComponent
{
public:
    explicit CSoakComponent(juce::AudioPluginInstance& instance);

    bool getState(CSoakBytes& state);
    bool setState(const CSoakBytes& state);

private:
    void* component = nullptr; // Steinberg::Vst::IComponent, owned by the hosting
};
