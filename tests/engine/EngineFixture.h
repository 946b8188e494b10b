// Shared set-up of the engine tests: an instrument playing from memory, zones built in code, a
// settable clock, and short-hands for MIDI and rendering.
#pragma once

#include "MGroup.h"
#include "MInstrument.h"
#include "MVoice.h"
#include "MZone.h"
#include "TestZones.h"
#include "VoiceLoopFixture.h"
#include "WUDClock.h"
#include "WUDDelegate.h"
#include "WUDRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Milliseconds read by the installed clock source; tests move time on by setting this value.
inline double testClockMs = 0.0;
inline double testClock()
{
    return testClockMs;
}

class EngineTest : public ::testing::Test
{
protected:
    // Each test starts at 1000 ms with the settable clock installed and a prepared instrument
    // whose first group receives the zones by default.
    void SetUp() override
    {
        testClockMs = 1000.0;
        WUDSetClockSource(&testClock);
        prepareTestInstrument(instrument);
        group = instrument.getGroup(0);
    }
    // The clock source is removed after each test so that later code does not read this fixture's
    // clock.
    void TearDown() override { WUDSetClockSource(nullptr); }

    // A zone of frames frames from value(frame, channel) added to the group (default: the first).
    MZone* addZone(std::int64_t frames, const std::function<float(std::int64_t, int)>& value,
                   MGroup* into = nullptr, int channels = 2, int sampleRate = 44100,
                   const std::function<void(MZoneParams&)>& edit = {})
    {
        // When the factory cannot build the zone, nullptr is returned and no group is changed.
        MZone* zone = zones.make(instrument, frames, channels, value, sampleRate);
        if (zone == nullptr)
            return nullptr;
        // The edit runs before the zone joins its group, so the group only ever holds the edited
        // parameters.
        if (edit)
            edit(zone->params);
        (into != nullptr ? into : group)->addZone(zone);
        return zone;
    }
    // A constant-valued zone.
    MZone* addConstantZone(float value, std::int64_t frames = 100000, MGroup* into = nullptr,
                           const std::function<void(MZoneParams&)>& edit = {})
    {
        return addZone(
            frames, [value](std::int64_t, int) { return value; }, into, 2, 44100, edit);
    }

    void noteOn(int key, int velocity = 127, int offset = 0, int channel = 0)
    {
        // The MIDI helpers queue events at a sample offset; they take effect when the next block
        // is rendered.
        instrument.addMidiEvent(0x90, channel, key, velocity, offset);
    }
    void noteOff(int key, int offset = 0, int channel = 0)
    {
        instrument.addMidiEvent(0x80, channel, key, 0, offset);
    }
    void controller(int number, int value, int offset = 0, int channel = 0)
    {
        instrument.addMidiEvent(0xB0, channel, number, value, offset);
    }
    // Returns one vector of samples per output channel.
    std::vector<std::vector<float>> render(int samples, int channels = 2)
    {
        return renderTestBlock(instrument, channels, samples);
    }
    // The voices that are playing now.
    std::vector<MVoice*> activeVoices() const
    {
        std::vector<MVoice*> found;
        for (int i = 0; i < instrument.getNumVoices(); ++i)
            if (instrument.getVoice(i)->isActive())
                found.push_back(instrument.getVoice(i));
        return found;
    }

    // The fixture owns the instrument and the zone factory that builds zones for it.
    MInstrument instrument;
    TestZoneFactory zones;
    MGroup* group = nullptr;
};
