// One MIDI message on its way to the editor, which shows it on its note buttons and knobs. Note
// buttons post their own notes this way; the framework's queue owns the message once posted and
// drops it when the editor is gone.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

class CNoteButtonMessage : public juce::Message
{
public:
    explicit CNoteButtonMessage(const juce::MidiMessage& message) : midiMessage(message) {}

    const juce::MidiMessage midiMessage;
};
