// MIDI queue and dispatch: sample-accurate offsets, message checks, sustain pedal, pitch bend,
// release triggers and controllers.
#include "EngineFixture.h"

#include "TestCorrectRounding.h"
#include "WUDTables.h"

using MidiDispatchTest = EngineTest;

namespace
{
// The first sample of a channel that is not silent, or -1.
int firstSound(const std::vector<float>& channel)
{
    for (std::size_t i = 0; i < channel.size(); ++i)
        if (channel[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}
} // namespace

TEST_F(MidiDispatchTest, EventsPlayAtTheirSampleOffsetWithinTheBlock)
{
    addConstantZone(0.5f);
    struct Case
    {
        int offset;
        int expected;
    };
    // Offsets past the block, and negative ones (compared unsigned), play at its last sample; -1
    // asks for the start of the next block.
    for (const Case c : {Case{5, 5}, Case{0, 0}, Case{63, 63}, Case{100, 63}, Case{-7, 63}, Case{-1, 0}})
    {
        noteOn(60, 127, c.offset);
        EXPECT_EQ(firstSound(render(64)[0]), c.expected) << c.offset;
        controller(120, 0);
        render(200);
    }
}

TEST_F(MidiDispatchTest, AnEventNotYetDueHoldsBackTheEventsQueuedAfterIt)
{
    addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.keyHigh = 60; });
    addConstantZone(0.25f, 100000, nullptr, [](MZoneParams& p) { p.keyLow = 61; });
    noteOn(60, 127, 10);
    noteOn(61, 127, 3);
    const auto out = render(32);
    EXPECT_EQ(firstSound(out[0]), 10);
    EXPECT_FLOAT_EQ(out[0][10], 0.75f);
}

TEST_F(MidiDispatchTest, TheRenderingThreadsEventsPlayAtTheirOffsetsAmongTheOtherThreads)
{
    addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.keyHigh = 60; });
    addConstantZone(0.25f, 100000, nullptr, [](MZoneParams& p) { p.keyLow = 61; });
    // The host's note at 7 and another thread's at 20, queued first: each at its own sample.
    noteOn(60, 127, 20);
    ASSERT_TRUE(instrument.addBlockMidiEvent(WUDMidiNoteOn, 0, 61, 127, 7));
    const auto out = render(32);
    EXPECT_EQ(firstSound(out[0]), 7);
    EXPECT_NEAR(out[0][19], 0.25f, 1e-5f);
    EXPECT_NEAR(out[0][20], 0.75f, 1e-5f);
    EXPECT_FALSE(instrument.addBlockMidiEvent(0xF0, 0, 0, 0, 0)) << "system messages are dropped here too";
}

TEST_F(MidiDispatchTest, ResetsAskedForInABlockComeBeforeTheNextBlocksEvents)
{
    addConstantZone(0.5f);
    controller(121, 0);
    render(1);
    // The resets silence every note (controllers 120 and 123 among them) before this one plays.
    noteOn(60, 127, -1);
    EXPECT_EQ(firstSound(render(32)[0]), 0);
}

TEST_F(MidiDispatchTest, MalformedAndSystemMessagesAreDroppedAndTheChannelIsMasked)
{
    addConstantZone(0.5f);
    EXPECT_FALSE(instrument.addMidiEvent(0x90, 0, 128, 100, 0));
    EXPECT_FALSE(instrument.addMidiEvent(0x90, 0, 60, 200, 0));
    EXPECT_FALSE(instrument.addMidiEvent(0xF0, 0, 60, 100, 0));
    EXPECT_FALSE(instrument.addMidiEvent(0xF8, 0, 0, 0, 0));
    const std::uint8_t sysex[3] = {0xF0, 0x43, 0x12};
    EXPECT_FALSE(instrument.addMidiMessage(sysex, 3, 0));
    EXPECT_TRUE(firstSound(render(16)[0]) < 0);
    EXPECT_TRUE(activeVoices().empty());

    // Channel bits above 15 must not turn a note-on into another message type (0x90 | 0x20 would
    // be a controller).
    ASSERT_TRUE(instrument.addMidiEvent(0x90, 0x20 | 3, 60, 100, 0));
    render(4);
    ASSERT_EQ(activeVoices().size(), 1u);
    EXPECT_EQ(activeVoices()[0]->getKey(), 60);
    EXPECT_EQ(instrument.getControllerValue(60), 0);
}

TEST_F(MidiDispatchTest, NoteOnWithVelocityZoneIsANoteOff)
{
    addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.release = 10.0f; });
    group->updateZones();
    noteOn(60);
    render(10);
    instrument.addMidiEvent(0x90, 0, 60, 0, 0);
    render(1);
    ASSERT_EQ(activeVoices().size(), 1u);
    EXPECT_TRUE(activeVoices()[0]->isReleasing());
}

TEST_F(MidiDispatchTest, SustainPedalHoldsNotesUntilItIsReleased)
{
    addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.release = 1.0f; });
    group->updateZones();
    controller(64, 127);
    noteOn(60);
    render(10);
    noteOff(60);
    render(500);
    ASSERT_EQ(activeVoices().size(), 1u);
    EXPECT_TRUE(activeVoices()[0]->isSustained());
    EXPECT_FALSE(activeVoices()[0]->isReleasing());
    controller(64, 0);
    render(500);
    EXPECT_TRUE(activeVoices().empty());
}

TEST_F(MidiDispatchTest, PitchBendTargetsFollowTheRangeAndTheRatioGlides)
{
    addConstantZone(0.5f, 200000);
    noteOn(60);
    render(1);
    // Centre gives exactly 1; full up with range 2 is 199 cents from the table.
    instrument.addMidiEvent(0xE0, 0, 0x7F, 0x7F, 0);
    render(1);
    EXPECT_FLOAT_EQ(instrument.getPitchBendTarget(), centsTable[kCentsTableZero + 199]);
    render(200);
    EXPECT_FLOAT_EQ(instrument.getPitchBendRatio(), instrument.getPitchBendTarget());
    EXPECT_NEAR(activeVoices()[0]->getIncrement(), instrument.getPitchBendTarget(), 1e-6);
    instrument.addMidiEvent(0xE0, 0, 0x00, 0x40, 0);
    render(1);
    EXPECT_EQ(instrument.getPitchBendTarget(), 1.0f);

    // Range 30 by data entry; full down computes 2^(-2.5) without the table. Value 0 is ignored.
    controller(6, 30);
    controller(6, 0);
    instrument.addMidiEvent(0xE0, 0, 0x00, 0x00, 0);
    render(1);
    EXPECT_EQ(instrument.getPitchBendRange(), 30);
    EXPECT_NEAR(instrument.getPitchBendTarget(), std::pow(2.0f, -2.5f), 1e-6f);
}

TEST_F(MidiDispatchTest, ReleaseTriggerVelocityDecaysWithTimeHeldAndStaysInRange)
{
    MGroup* releases = instrument.addGroup("release");
    releases->params.releaseTrigger = 1;
    releases->params.releaseDecay = 1000.0f;
    instrument.activateGroup(releases);
    addConstantZone(0.5f, 100000, releases);
    struct Case
    {
        int velocity;
        double heldMs;
        int expected;
    };
    // A clock that went backwards counts as no time held (else 127 would grow past 127).
    for (const Case c : {Case{100, 250.0, 75}, Case{100, 1000.0, 0}, Case{127, -1000.0, 127}})
    {
        noteOn(60, c.velocity);
        render(1);
        testClockMs += c.heldMs;
        noteOff(60);
        render(1);
        MVoice* released = nullptr;
        for (MVoice* voice : activeVoices())
            if (voice->getZone()->group == releases)
                released = voice;
        ASSERT_NE(released, nullptr) << c.heldMs;
        const float db = lookupVelocityCurve(0, c.expected) * 48.0f - 48.0f;
        EXPECT_NEAR(released->getGainLeft(), decibelsToGain(db), 1e-6) << c.heldMs;
        controller(120, 0);
        render(200);
        testClockMs += 1000.0;
    }
    // Without decay, a key that never had a note-on releases at velocity 127.
    releases->params.releaseDecay = 0.0f;
    noteOff(61);
    render(1);
    ASSERT_EQ(activeVoices().size(), 1u);
    EXPECT_NEAR(activeVoices()[0]->getGainLeft(), 1.0, 1e-6);
}

TEST_F(MidiDispatchTest, ControllersSetGainPanEnvelopeScalesAndFilter)
{
    addConstantZone(0.5f);
    controller(7, 0);
    controller(10, 0);
    controller(73, 127);
    controller(74, 127);
    render(1);
    EXPECT_FLOAT_EQ(instrument.params.gain, -60.0f);
    EXPECT_FLOAT_EQ(instrument.params.pan, -1.0f);
    EXPECT_FLOAT_EQ(instrument.getPanRight(), 0.0f);
    EXPECT_FLOAT_EQ(group->params.attack, 127.0f / 63.5f);
    EXPECT_FLOAT_EQ(instrument.params.filterCutoff, 1.0f);
    EXPECT_EQ(instrument.getControllerValue(7), 0);
    // Expression replaces the gain target until the next recomputation.
    controller(11, 0);
    render(1);
    EXPECT_NEAR(instrument.getGainTarget(), std::pow(10.0f, -1.5f), 1e-6f);
}

TEST_F(MidiDispatchTest, ABrightnessControllerRedesignsTheFilterWithinItsBlock)
{
    instrument.params.filterType = WUDFilterTypeLowPass;
    instrument.updateParameters();
    render(64);
    controller(74, 40, 10);
    render(64);
    MBiquadSection left, right;
    WUDDesignMasterFilter(left, right, instrument.params, instrument.getSampleRate());
    EXPECT_EQ(instrument.getMasterFilter(0).b0, left.b0) << "the cutoff of the controller's own block";
    EXPECT_EQ(instrument.getMasterFilter(1).a1, right.a1);
}

// Brightness, volume and expression set correctly rounded powers of the controller value, the
// same in every build: glibc's powf gives brightness 53 and 106 one unit off.
TEST_F(MidiDispatchTest, ControllerCurvesAreCorrectlyRoundedPowers)
{
    constexpr float full = 127.0f;
    auto correctly = [](long double base, float exponent)
    { return TestCorrectlyRounded(std::pow(base, static_cast<long double>(exponent))); };
    for (int value = 1; value <= 127; ++value)
    {
        const float v = static_cast<float>(value);
        controller(74, value);
        controller(7, value);
        render(1);
        const auto cutoff = TestCorrectlyRounded(std::pow(static_cast<long double>(v / full), 5.0L));
        const auto volume = correctly(10.0L, -60.0f * (full - v) / full / 20.0f);
        ASSERT_TRUE(cutoff && volume) << value;
        EXPECT_EQ(instrument.params.filterCutoff, *cutoff) << "brightness " << value;
        EXPECT_EQ(instrument.getGainTarget(), *volume) << "volume " << value;
        // Expression replaces the gain target until the next recomputation.
        controller(11, value);
        render(1);
        const auto expression = correctly(10.0L, (-30.0f * (full - v) / full) / 20.0f);
        ASSERT_TRUE(expression) << value;
        EXPECT_EQ(instrument.getGainTarget(), *expression) << "expression " << value;
    }
}

TEST_F(MidiDispatchTest, ResetControllersQueuesZerosForTheControllersWithoutASetting)
{
    controller(1, 100);
    controller(7, 100);
    render(1);
    controller(121, 0);
    render(1); // the resets are queued now and play in the next block
    EXPECT_EQ(instrument.getControllerValue(1), 100);
    render(1);
    EXPECT_EQ(instrument.getControllerValue(1), 0);
    EXPECT_EQ(instrument.getControllerValue(7), 100);
}
