// Random MIDI for one block, as a careless keyboard, sequencer and controller set would send it:
// notes (key switches included) with their releases, controllers (sustain, volume, pan, the
// modulation wheel, the envelope and filter controllers, the all-notes-off family), pitch bend,
// program changes, pressure and now and then a system-exclusive message, on any channel.
#pragma once

#include <bitset>
#include <juce_audio_basics/juce_audio_basics.h>
#include <random>

class CSoakMidi
{
public:
    explicit CSoakMidi(std::uint64_t seed) : random(seed) {}

    struct Counts
    {
        int events = 0;
        int notes = 0;
    };

    // Adds the block's events to `midi` at positions below `frames`.
    Counts fill(juce::MidiBuffer& midi, int frames);

private:
    int below(int limit) { return static_cast<int>(random() % static_cast<std::uint64_t>(limit)); }
    int channel();
    juce::MidiMessage noteOn();
    juce::MidiMessage noteOff();
    juce::MidiMessage controller();
    juce::MidiMessage other();

    std::mt19937_64 random;
    // Keys held per channel, so that most notes are released as they were played.
    std::bitset<16 * 128> held;
};
