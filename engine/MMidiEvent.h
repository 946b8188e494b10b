// One MIDI message queued for the instrument, due at a sample offset inside the block that
// dispatches it. Kept by value in the instrument's two event lists.
#pragma once

#include <cstdint>

struct MMidiEvent
{
    std::uint8_t status = 0; // message type in the high four bits, channel 0 to 15 in the low four
    std::uint8_t data1 = 0;  // key, controller or program number; low seven bits of a pitch bend
    std::uint8_t data2 = 0;  // velocity, controller value or pressure; high seven bits of a bend
    std::int32_t offset = 0; // sample inside the block; compared unsigned, so negatives come last

    int type() const { return status & 0xF0; }
    int channel() const { return status & 0x0F; }
    bool isNoteOn() const { return type() == 0x90 && data2 > 0; }
    // A note-on of velocity 0 is a note-off in every respect.
    bool isNoteOff() const { return type() == 0x80 || (type() == 0x90 && data2 == 0); }
};

// MIDI message types (high four bits of the status byte).
enum WUDMidiType : int
{
    WUDMidiNoteOff = 0x80,
    WUDMidiNoteOn = 0x90,
    WUDMidiPolyAftertouch = 0xA0,
    WUDMidiController = 0xB0,
    WUDMidiProgramChange = 0xC0,
    WUDMidiChannelPressure = 0xD0,
    WUDMidiPitchBend = 0xE0,
    WUDMidiSystem = 0xF0,
};
