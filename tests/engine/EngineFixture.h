// Shared set-up of the engine tests: an instrument playing from memory, zones built in code, a
// settable clock, and short-hands for MIDI and rendering.
#pragma once

#include "MGroup.h"
#include "MInstrument.h"
#include "MVoice.h"
#include "MZone.h"
#include "TestZones.h"
#include "WUDClock.h"
#include "WUDDelegate.h"
#include "WUDRandom.h"
#include "WUDVoiceLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

inline double testClockMs = 0.0;
inline double testClock()
{
    return testClockMs;
}

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testClockMs = 1000.0;
        WUDSetClockSource(&testClock);
        prepareTestInstrument(instrument);
        group = instrument.getGroup(0);
    }
    void TearDown() override { WUDSetClockSource(nullptr); }

    // A zone of frames frames from value(frame, channel) added to the group (default: the first).
    MZone* addZone(std::int64_t frames, const std::function<float(std::int64_t, int)>& value,
                   MGroup* into = nullptr, int channels = 2, int sampleRate = 44100,
                   const std::function<void(MZoneParams&)>& edit = {})
    {
        MZone* zone = zones.make(instrument, frames, channels, value, sampleRate);
        if (zone == nullptr)
            return nullptr;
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

    MInstrument instrument;
    TestZoneFactory zones;
    MGroup* group = nullptr;
};

// Renders with one voice loop while it lives; the loop in force before comes back afterwards.
class ScopedVoiceLoop
{
public:
    explicit ScopedVoiceLoop(WUDVoiceLoop loop) : available(WUDSetVoiceLoop(loop)) {}
    ~ScopedVoiceLoop() { WUDSetVoiceLoop(previous); }
    ScopedVoiceLoop(const ScopedVoiceLoop&) = delete;
    ScopedVoiceLoop& operator=(const ScopedVoiceLoop&) = delete;
    // Whether this processor runs the loop (else the one before stays in force).
    bool isAvailable() const { return available; }

private:
    WUDVoiceLoop previous = WUDGetVoiceLoop();
    bool available;
};

// The engine tests run once on each voice loop; a loop this processor cannot run is skipped.
class EngineLoopTest : public EngineTest, public ::testing::WithParamInterface<WUDVoiceLoop>
{
protected:
    void SetUp() override
    {
        if (!loop.isAvailable())
            GTEST_SKIP() << "this processor cannot run the loop";
        EngineTest::SetUp();
    }

private:
    ScopedVoiceLoop loop{GetParam()};
};

inline void PrintTo(WUDVoiceLoop loop, std::ostream* os)
{
    *os << (loop == WUDVoiceLoop::avx2 ? "AVX2 loop" : "scalar loop");
}

inline std::string voiceLoopName(const ::testing::TestParamInfo<WUDVoiceLoop>& info)
{
    return info.param == WUDVoiceLoop::avx2 ? "Avx2" : "Scalar";
}

#define QRV_ON_EVERY_VOICE_LOOP(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Loops, suite, ::testing::Values(WUDVoiceLoop::scalar, WUDVoiceLoop::avx2),      \
                             voiceLoopName)
