// Incoming note, controller and pitch-bend messages on their way from the audio thread to an
// open editor, which shows them on its keyboard, note buttons and knobs. The processor owns it,
// so the audio thread never holds a pointer to an editor that may be deleted; the editor drains
// it on the message thread. The audio thread touches nothing but the queue: the keyboard state
// calls its listeners, the editor among them, and its listener list is not safe across threads.
#pragma once

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

class CMidiMirror
{
public:
    static constexpr int capacity = 512;

    // Set by an editor while it is visible; nothing is mirrored otherwise.
    void setEnabled(bool shouldMirror) { enabled.store(shouldMirror, std::memory_order_release); }
    bool isEnabled() const { return enabled.load(std::memory_order_acquire); }

    // Audio thread: takes note-on, note-off, controller and pitch-bend messages; drops the rest,
    // and drops messages while the editor has not caught up. Never allocates.
    void push(const juce::MidiMessage& message);

    // Message thread: moves up to `maximum` queued messages into `into`; returns the count.
    int pop(juce::MidiMessage* into, int maximum);

    // The note state of the player's keyboards, which outlives any one editor. Message thread only.
    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; }

    static bool isMirrored(const juce::MidiMessage& message);

private:
    std::atomic<bool> enabled{false};
    juce::AbstractFifo fifo{capacity};
    std::array<std::array<juce::uint8, 3>, capacity> messages{};
    juce::MidiKeyboardState keyboardState;
};
