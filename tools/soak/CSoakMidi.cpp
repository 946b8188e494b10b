/*
 * Makes random MIDI for one block from a single seeded generator, so that a seed repeats the same
 * events. fill decides whether the block gets events and how many, picks each event's kind by
 * weight and places it at a random frame. The note helpers share the `held` bitset: note-ons with
 * a velocity set a bit, releases clear one, and the all-notes-off controllers clear them all, so
 * that most releases match a pressed key.
 */
#include "CSoakMidi.h"

#include <array>

namespace
{
constexpr int channels = 16;
constexpr int keys = 128;
// The controllers the engine answers, and a few it does not.
constexpr std::array<int, 19> controllers = {1,  7,  10, 11, 64, 64, 64, 6,   8,  72,
                                             73, 74, 75, 76, 91, 2,  20, 100, 127};
// All sound off, reset all controllers, all notes off: rare, as a panic button is.
constexpr std::array<int, 3> resets = {120, 121, 123};
constexpr std::array<int, 2> keySwitches = {24, 26};
} // namespace

int CSoakMidi::channel()
{
    // Mostly the first channel, as most hosts send; any other now and then.
    return below(3) != 0 ? 1 : 1 + below(channels);
}

juce::MidiMessage CSoakMidi::noteOn()
{
    const int chosen = below(10);
    // Key switches one time in ten, any key one in ten, and otherwise keys 36..95.
    const int key = chosen == 0   ? keySwitches[static_cast<size_t>(below(2))]
                    : chosen == 1 ? below(keys)
                                  : 36 + below(60);
    const int ch = channel();
    // A note-on of velocity 0 is a note-off.
    const int velocity = below(20) == 0 ? 0 : 1 + below(127);
    // One bit per channel and key: channel 2, key 60 is bit 128 + 60 = 188. A velocity of 0 clears
    // the bit, as the release it is.
    held.set(static_cast<size_t>((ch - 1) * keys + key), velocity > 0);
    return juce::MidiMessage::noteOn(ch, key, static_cast<juce::uint8>(velocity));
}

juce::MidiMessage CSoakMidi::noteOff()
{
    // When keys are held, seven releases in eight take one of them.
    if (held.any() && below(8) != 0)
    {
        // A held key, found from a random start.
        const int start = below(channels * keys);
        for (int i = 0; i < channels * keys; ++i)
        {
            const int index = (start + i) % (channels * keys);
            if (held.test(static_cast<size_t>(index)))
            {
                held.reset(static_cast<size_t>(index));
                // The bit index gives back channel and key: 188 is channel 2, key 60.
                return juce::MidiMessage::noteOff(1 + index / keys, index % keys,
                                                  static_cast<juce::uint8>(below(128)));
            }
        }
    }
    // A release of a key that was never pressed.
    return juce::MidiMessage::noteOff(channel(), below(keys));
}

juce::MidiMessage CSoakMidi::controller()
{
    // A reset one time in fifty, then any controller 0..119 one time in five, and otherwise one
    // from the list.
    const int number = below(50) == 0  ? resets[static_cast<size_t>(below(3))]
                       : below(5) == 0 ? below(120)
                                       : controllers[static_cast<size_t>(below(controllers.size()))];
    // Only sound off and notes off clear the held keys; resetting the controllers leaves them.
    if (number == 120 || number == 123)
        held.reset();
    return juce::MidiMessage::controllerEvent(channel(), number, below(128));
}

juce::MidiMessage CSoakMidi::other()
{
    switch (below(10))
    {
    case 0:
    case 1:
    case 2:
        return juce::MidiMessage::pitchWheel(channel(), below(16384));
    case 3:
        return juce::MidiMessage::programChange(channel(), below(128));
    case 4:
    case 5:
        return juce::MidiMessage::channelPressureChange(channel(), below(128));
    case 6:
    case 7:
        return juce::MidiMessage::aftertouchChange(channel(), below(keys), below(128));
    case 8:
    {
        const juce::uint8 data[] = {0x7e, 0x7f, 0x09, 0x01}; // general MIDI on
        return juce::MidiMessage::createSysExMessage(data, sizeof(data));
    }
    default:
        return juce::MidiMessage::pitchWheel(channel(), 8192);
    }
}

CSoakMidi::Counts CSoakMidi::fill(juce::MidiBuffer& midi, int frames)
{
    Counts counts;
    // Half the blocks have no events.
    if (below(2) == 0)
        return counts;
    // Usually 1..6 events; one block in ten gets up to 24.
    const int events = 1 + below(below(10) == 0 ? 24 : 6);
    for (int e = 0; e < events; ++e)
    {
        const int kind = below(100);
        // Weights out of 100: 38 note-ons, 27 releases, 23 controllers, 12 others.
        juce::MidiMessage message = kind < 38   ? noteOn()
                                    : kind < 65 ? noteOff()
                                    : kind < 88 ? controller()
                                                : other();
        if (message.isNoteOn())
            ++counts.notes;
        // `frames` must be at least 1 for below().
        midi.addEvent(message, below(frames));
        ++counts.events;
    }
    return counts;
}
