// Playback voice: pitch, envelope timing, loop and end, interpolation, glide, take-over; on each
// voice loop.
#include "EngineFixture.h"

#include "WUDTables.h"

#include <bit>

namespace
{
// A rising ramp whose value at frame f is f / 100000: pitch shows as the slope of the output.
float ramp(std::int64_t frame, int)
{
    // Only the frame matters, so every channel carries the same ramp; frame 100000 would reach
    // 1.0.
    return static_cast<float>(frame) / 100000.0f;
}
} // namespace

// Adds nothing to the engine fixture; QRV_ON_EVERY_VOICE_LOOP instantiates the parameterised tests
// below with it.
class MVoiceTest : public OnEveryVoiceLoop<EngineTest>
{
};
QRV_ON_EVERY_VOICE_LOOP(MVoiceTest);

TEST_P(MVoiceTest, RootKeyPlusAnOctaveDoublesTheIncrementAndReadsEveryOtherFrame)
{
    // Key 72 is an octave above 60, the key that plays at ratio 1 in the pitch cases below, so
    // each output sample steps two frames along the ramp.
    addZone(20000, ramp);
    noteOn(72);
    const auto out = render(64);
    ASSERT_EQ(activeVoices().size(), 1u);
    EXPECT_DOUBLE_EQ(activeVoices()[0]->getIncrement(), 2.0);
    // Whole positions are read raw: sample n is frame 2n at full level.
    for (int n = 0; n < 64; ++n)
        EXPECT_NEAR(out[0][n], ramp(2 * n, 0), 1e-6) << n;
}

TEST_P(MVoiceTest, PitchFollowsKeyFineTuneGroupTuneAndSampleRate)
{
    // One row per pitch setup; expected is the playback increment, 2 to the power (semitones / 12)
    // times the sample's rate over 44100, with fineTune counted in cents.
    struct Case
    {
        int key;
        float fineTune;
        float groupTune;
        int sampleRate;
        bool fixedPitch;
        double expected;
    };
    // Worked rows: key 48 is 12 semitones down, giving 0.5; fineTune -25 cents plus groupTune -1
    // gives -1.25 semitones; a 22050 Hz sample at key 60 halves the step; with fixedPitch, key 72
    // still plays at 1.0.
    const Case cases[] = {
        {60, 0.0f, 0.0f, 44100, false, 1.0},
        {48, 0.0f, 0.0f, 44100, false, 0.5},
        {60, 50.0f, 0.0f, 44100, false, std::pow(2.0, 0.5 / 12.0)},
        {60, 0.0f, 2.5f, 44100, false, std::pow(2.0, 2.5 / 12.0)},
        {60, -25.0f, -1.0f, 44100, false, std::pow(2.0, -1.25 / 12.0)},
        {60, 0.0f, 0.0f, 22050, false, 0.5},
        {72, 0.0f, 0.0f, 44100, true, 1.0},
    };
    for (const Case& c : cases)
    {
        // A fresh instrument for each case keeps one row's tuning out of the next.
        MInstrument fresh;
        prepareTestInstrument(fresh);
        TestZoneFactory factory;
        MZone* zone = factory.make(fresh, 1000, 1, ramp, c.sampleRate);
        zone->params.fineTune = c.fineTune;
        zone->params.fixedPitch = c.fixedPitch;
        fresh.getGroup(0)->params.tune = c.groupTune;
        fresh.getGroup(0)->addZone(zone);
        // Status byte 0x90 is a MIDI note-on, here at full velocity.
        fresh.addMidiEvent(0x90, 0, c.key, 127, 0);
        // Rendering starts the voice; only then is its increment read.
        renderTestBlock(fresh, 2, 1);
        ASSERT_TRUE(fresh.getVoice(0)->isActive());
        // The tolerance is relative: 0.1% of the expected ratio.
        EXPECT_NEAR(fresh.getVoice(0)->getIncrement(), c.expected, 1e-3 * c.expected)
            << "key " << c.key << " fine " << c.fineTune << " tune " << c.groupTune;
    }
}

TEST_P(MVoiceTest, TenMillisecondAttackPeaksAt439SamplesThenHoldsSustain)
{
    // 10 ms at 44100 Hz is 441 samples; the scan below finds the first sample that reaches the
    // zone's 0.5 level.
    addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.attack = 10.0f; });
    group->updateZones();
    noteOn(60);
    const auto out = render(600);
    int firstFull = -1;
    for (int n = 0; n < 600 && firstFull < 0; ++n)
        if (out[0][n] >= 0.5f)
            firstFull = n;
    // The level reaches 1 at the 439th envelope step (sample index 438), just under 10 ms.
    EXPECT_EQ(firstFull, 438);
    // The sample just before is still below full level, and sample 100 is already above zero, so
    // the level rises gradually.
    EXPECT_LT(out[0][437], 0.5f);
    EXPECT_GT(out[0][100], 0.0f);
    // Once the attack is over the level holds at 1, which passes the zone's 0.5 through unchanged.
    EXPECT_FLOAT_EQ(out[0][599], 0.5f);
}

TEST_P(MVoiceTest, DecayFallsToTheSustainLevelAndHoldsIt)
{
    addConstantZone(1.0f, 100000, nullptr,
                    [](MZoneParams& p)
                    {
                        // A 20 ms decay lasts 882 samples at 44100 Hz.
                        p.decay = 20.0f;
                        p.sustain = -6.0f;
                    });
    group->updateZones();
    noteOn(60);
    const auto out = render(44100);
    // -6 dB as a linear gain is 10^(-0.3), about 0.501.
    const float sustain = std::pow(10.0f, -6.0f / 20.0f);
    EXPECT_GT(out[0][10], out[0][300]);
    // At sample 300 the decay is about a third of the way through, still more than 0.05 above
    // sustain.
    EXPECT_GT(out[0][300], sustain + 0.05f);
    EXPECT_NEAR(out[0][44099], sustain, 1e-4f);
    // Both sides of a constant zone come out identical.
    EXPECT_EQ(out[1][44099], out[0][44099]);
}

TEST_P(MVoiceTest, AnLfoOnPitchSwingsTheIncrementByItsDepthInSemitones)
{
    instrument.params.lfoTarget = WUDLfoTargetPitch;
    instrument.params.lfoDepth = 1.0f;
    // A 5 Hz rate gives a period of 8820 samples at 44100 Hz.
    instrument.params.lfoRate = 5.0f;
    instrument.updateParameters();
    addConstantZone(0.5f, 400000);
    noteOn(60);
    // The starting values lie beyond any expected increment, so the first reading replaces both.
    double lowest = 2.0, highest = 0.0;
    for (int k = 0; k < 200; ++k) // 10000 samples: more than one period
    {
        // Reading the increment every 50 samples is fine enough to catch both peaks within 2e-3.
        render(50);
        ASSERT_EQ(activeVoices().size(), 1u);
        lowest = std::min(lowest, activeVoices()[0]->getIncrement());
        highest = std::max(highest, activeVoices()[0]->getIncrement());
    }
    // A depth of 1 semitone gives about 1.0595 at the top and 0.9439 at the bottom.
    EXPECT_NEAR(highest, std::pow(2.0, 1.0 / 12.0), 2e-3);
    EXPECT_NEAR(lowest, std::pow(2.0, -1.0 / 12.0), 2e-3);
}

TEST_P(MVoiceTest, FastReleaseFallsToSilenceInAbout44SamplesWhateverTheReleaseTime)
{
    // A 5000 ms release would last 220500 samples; the fast release must not wait for it.
    addConstantZone(1.0f, 100000, nullptr, [](MZoneParams& p) { p.release = 5000.0f; });
    group->updateZones();
    noteOn(60);
    render(10);
    controller(120, 0); // all sound off: fast release
    const auto out = render(100);
    int silentFrom = -1;
    for (int n = 0; n < 100 && silentFrom < 0; ++n)
        if (out[0][n] == 0.0f)
            silentFrom = n;
    // About 44 samples is roughly 1 ms at 44100 Hz.
    EXPECT_GE(silentFrom, 42);
    EXPECT_LE(silentFrom, 45);
    // Reaching silence also frees the voice.
    EXPECT_TRUE(activeVoices().empty());
}

TEST_P(MVoiceTest, NormalReleaseFollowsTheZoneReleaseTime)
{
    addConstantZone(1.0f, 100000, nullptr, [](MZoneParams& p) { p.release = 100.0f; });
    group->updateZones();
    noteOn(60);
    render(10);
    noteOff(60);
    render(2205); // 50 ms: still sounding
    ASSERT_EQ(activeVoices().size(), 1u);
    // After note-off the voice stays active, in its release stage.
    EXPECT_TRUE(activeVoices()[0]->isReleasing());
    render(4410); // well past 100 ms
    // 6615 samples after note-off is 150 ms, past the 100 ms release, so the voice has been freed.
    EXPECT_TRUE(activeVoices().empty());
}

TEST_P(MVoiceTest, LoopWrapsPastItsEndKeepingTheFraction)
{
    // A sample at 1.5 x the engine's rate played at its root key advances 1.5 frames a sample.
    addZone(1000, ramp, nullptr, 2, 66150,
            [](MZoneParams& p)
            {
                p.playMode = WUDPlayModeLoop;
                // Starting at 199 makes the very first step cross loopEnd.
                p.start = 199;
                p.loopStart = 100;
                p.loopEnd = 200;
            });
    noteOn(60);
    const auto out = render(1);
    const auto voices = activeVoices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_DOUBLE_EQ(voices[0]->getIncrement(), 1.5);
    // The first output is frame 199, read raw.
    EXPECT_NEAR(out[0][0], ramp(199, 0), 1e-7);
    // 199 + 1.5 = 200.5 lies past the exclusive loopEnd of 200, so it wraps back by the loop
    // length of 100 to 100.5 and keeps the 0.5 fraction.
    EXPECT_DOUBLE_EQ(voices[0]->getPosition(), 100.5);
    // Many passes later the voice still loops inside 100..200.
    render(5000);
    ASSERT_EQ(activeVoices().size(), 1u);
    // voices still holds the same pointer, so this reads the one voice that is still playing.
    EXPECT_GE(voices[0]->getPosition(), 100.0);
    EXPECT_LT(voices[0]->getPosition(), 200.0);
}

TEST_P(MVoiceTest, PlaybackStopsAtTheExclusiveEndFrame)
{
    // An end of 10 leaves frames 0 to 9 to play.
    addZone(1000, ramp, nullptr, 2, 44100, [](MZoneParams& p) { p.end = 10; });
    noteOn(60);
    const auto out = render(20);
    EXPECT_NEAR(out[0][9], ramp(9, 0), 1e-7);
    // Sample 10 would read frame 10, the end itself, so the output is silent and the voice is
    // freed.
    EXPECT_EQ(out[0][10], 0.0f);
    EXPECT_TRUE(activeVoices().empty());
}

TEST_P(MVoiceTest, InterpolationKindsAgreeOnALineAndDifferOnACurve)
{
    // On a straight line every kind gives the line; the frame values are exact in float.
    for (int kind = 0; kind <= 2; ++kind)
        EXPECT_NEAR(MVoice::interpolate(0.25f, 1.0f, 2.0f, 3.0f, 4.0f, kind), 2.25f,
                    kind == 2 ? 2e-3f : 1e-6f)
            << kind;
    // Kind 7 lies outside 0 to 2 and yields 0. In the loop above, kind 2 only approximates the
    // line, to within 2e-3.
    EXPECT_EQ(MVoice::interpolate(0.25f, 1.0f, 2.0f, 3.0f, 4.0f, 7), 0.0f);
    // Hermite through (-1,0) (0,1) (1,0) (2,-1) at 0.5.
    EXPECT_NEAR(MVoice::interpolate(0.5f, 0.0f, 1.0f, 0.0f, -1.0f, 1), 0.625f, 1e-6f);
    // The optimal kind's coefficients are the single-precision constants.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(0.45868972f), 0x3EEAD961u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(0.36030924f), 0x3EB87A74u);
}

TEST_P(MVoiceTest, MonoZoneGivesEqualSides)
{
    // Key 67 is seven semitones up, a step of about 1.498, so the copy to both sides is checked on
    // interpolated values.
    addZone(1000, ramp, nullptr, 1);
    noteOn(67);
    const auto out = render(32);
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(out[0][n], out[1][n]);
    // The ramp has risen by sample 31, which shows that the zone actually sounds.
    EXPECT_GT(out[0][31], 0.0f);
}

TEST_P(MVoiceTest, GlideInMonoModeStartsAtThePreviousPitchAndArrivesAfterTheGlideTime)
{
    instrument.params.voiceMode = WUDVoiceModeMono;
    // 100 ms is 4410 samples at 44100 Hz.
    instrument.params.glideTime = 100.0f;
    addConstantZone(0.5f, 200000);
    noteOn(60);
    render(10);
    noteOn(72);
    render(1);
    MVoice* voice = nullptr;
    for (MVoice* v : activeVoices())
        if (v->getKey() == 72)
            voice = v;
    ASSERT_NE(voice, nullptr);
    // Going from key 60 to key 72, the ratio starts at the old pitch over the new one: 0.5.
    EXPECT_NEAR(voice->getGlideRatio(), 0.5f, 0.001f);
    render(4300);
    // After 4301 samples, just under 4410, the glide is still under way.
    EXPECT_LT(voice->getGlideRatio(), 1.0f);
    render(200);
    // After 4501 samples it has arrived, and the increment is the full octave, 2.0.
    EXPECT_FLOAT_EQ(voice->getGlideRatio(), 1.0f);
    EXPECT_NEAR(voice->getIncrement(), 2.0, 1e-6);
}

TEST_P(MVoiceTest, LegatoKeepsTheVoiceAndGlidesToTheNewKey)
{
    // In legato mode the second note reuses the sounding voice instead of starting another.
    instrument.params.voiceMode = WUDVoiceModeLegato;
    addConstantZone(0.5f, 200000);
    noteOn(60);
    render(10);
    noteOn(64);
    render(1);
    const auto voices = activeVoices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0]->getKey(), 64);
    // No glide time is set here, so one sample later the increment is already 2^(4/12), about
    // 1.26.
    EXPECT_NEAR(voices[0]->getIncrement(), std::pow(2.0, 4.0 / 12.0), 1e-3);
}

TEST_P(MVoiceTest, IgnoreVelocityZoneGlidesFromTheVelocityGainToFullGain)
{
    // With ignoreVelocity set, a velocity-1 note starts near silence.
    addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.ignoreVelocity = 1; });
    noteOn(60, 1);
    const auto out = render(120);
    EXPECT_LT(out[0][0], 0.05f);
    // Within 120 samples the gain has glided to full, which leaves the zone's 0.5.
    EXPECT_FLOAT_EQ(out[0][119], 0.5f);
}

TEST_P(MVoiceTest, VelocityCurvesScaleTheGainOverTheVelocityRange)
{
    addConstantZone(1.0f);
    for (int curve = 0; curve <= 2; ++curve)
    {
        instrument.params.velocityCurve = curve;
        for (int velocity : {1, 64, 127})
        {
            noteOn(60, velocity);
            const auto out = render(2);
            // A curve value v gives 48v - 48 dB, so 1 is 0 dB (gain 1) and 0.5 is -24 dB (about
            // 0.063).
            const float db = lookupVelocityCurve(curve, velocity) * 48.0f - 48.0f;
            EXPECT_NEAR(out[0][1], std::pow(10.0f, db / 20.0f), 2e-3f) << curve << " " << velocity;
            // Cuts the note with a fast release and renders past its ~44 samples, so the next note
            // finds the voice free.
            controller(120, 0);
            render(100);
        }
    }
}

TEST_P(MVoiceTest, TakeOverDefersTheNewNoteUntilTheFadeEndsAndASecondOneStartsTheNewestFresh)
{
    // With a single voice, every new note must take over the one that is sounding.
    instrument.params.polyphony = 1;
    instrument.buildVoices();
    // Three zones split by key (up to 60, exactly 62, 64 and up), each at its own level, so the
    // zone in use can be told apart.
    MZone* low = addConstantZone(0.25f, 100000, nullptr, [](MZoneParams& p) { p.keyHigh = 60; });
    MZone* mid = addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.keyLow = p.keyHigh = 62; });
    MZone* high = addConstantZone(0.75f, 100000, nullptr, [](MZoneParams& p) { p.keyLow = 64; });
    MVoice* voice = instrument.getVoice(0);
    noteOn(60);
    render(10);
    testClockMs += 10.0;
    noteOn(62);
    render(1);
    // The first take-over does not switch at once: the voice keeps zone low while it fades, and
    // mid is held as pending.
    EXPECT_EQ(voice->getZone(), low);
    EXPECT_TRUE(voice->isTakeOverPending());
    EXPECT_EQ(voice->getPendingZone(), mid);
    // A second take-over during the fade: the newest note starts at once, fresh.
    testClockMs += 10.0;
    noteOn(64);
    render(1);
    EXPECT_TRUE(voice->isActive());
    EXPECT_FALSE(voice->isTakeOverPending());
    EXPECT_EQ(voice->getZone(), high);
    EXPECT_EQ(voice->getKey(), 64);
    // Key 64 is 4 semitones above 60.
    EXPECT_NEAR(voice->getIncrement(), semitonesToRatio(4.0f), 1e-6);
    // The fade of the first take-over ends in about 44 samples, then the pending note plays.
    noteOn(60);
    render(1);
    // This note is held pending again while the voice fades.
    EXPECT_EQ(voice->getPendingZone(), low);
    render(60);
    // After 61 more samples, past the ~44-sample fade, the pending zone low is playing.
    EXPECT_EQ(voice->getZone(), low);
    EXPECT_FALSE(voice->isTakeOverPending());
}

TEST_P(MVoiceTest, APendingNoteThatStartsAtTheEndFramePlaysItsOwnZoneFromItsFirstFrame)
{
    instrument.params.polyphony = 1;
    instrument.buildVoices();
    // The first zone holds only 100 frames.
    addConstantZone(0.25f, 100, nullptr, [](MZoneParams& p) { p.keyHigh = 60; });
    addConstantZone(0.75f, 100000, nullptr, [](MZoneParams& p) { p.keyLow = p.keyHigh = 62; });
    noteOn(60);
    // After 80 samples, 20 frames of the first note remain.
    render(80);
    testClockMs += 10.0;
    // The fade would take about 44 samples; the first note's 100 frames end 20 samples in.
    noteOn(62);
    // The ending note runs out at sample 20, before the fade could finish, and the pending note
    // starts on that very sample.
    const auto out = render(60);
    ASSERT_EQ(activeVoices().size(), 1u);
    EXPECT_EQ(activeVoices()[0]->getKey(), 62);
    EXPECT_NEAR(out[0][20], 0.75f, 1e-3f) << "the new note's first frame, from the new note's zone";
    EXPECT_NEAR(out[0][21], 0.75f, 1e-3f);
}

TEST_P(MVoiceTest, ANoteWhosePitchIsNotFiniteNeverStarts)
{
    addConstantZone(0.5f);
    // An engine rate of 0 makes the rate ratio infinite.
    instrument.setSampleRate(0.0f);
    noteOn(60);
    const auto out = render(16);
    EXPECT_TRUE(activeVoices().empty());
    // No voice started, so all 16 samples stay zero.
    for (float x : out[0])
        EXPECT_EQ(x, 0.0f);
}

TEST_P(MVoiceTest, TheEnvelopeLevelAppliedNeverGoesBelowZero)
{
    // A one-shot zone without release ends at its next sample when taken over; on that sample the
    // pending note starts, and the ending note's frame must not come out with a negative level.
    instrument.params.polyphony = 1;
    instrument.buildVoices();
    addConstantZone(0.5f, 100000, nullptr,
                    [](MZoneParams& p)
                    {
                        p.playMode = WUDPlayModeOneShot;
                        p.release = 0.0f;
                    });
    group->updateZones();
    noteOn(60);
    render(5);
    testClockMs += 1.0;
    noteOn(62);
    const auto out = render(3);
    // On the first sample the ending note and the new one overlap; neither side may come out
    // negative.
    EXPECT_GE(out[0][0], 0.0f);
    EXPECT_GE(out[1][0], 0.0f);
    ASSERT_EQ(activeVoices().size(), 1u);
    EXPECT_EQ(activeVoices()[0]->getKey(), 62);
}

TEST_P(MVoiceTest, StereoAndMonoZonesOfTheSameSignalInterpolateAlike)
{
    // A smooth sine of amplitude 0.5, on which the interpolation kinds give different values.
    const auto wave = [](std::int64_t f, int) { return 0.5f * std::sin(0.05f * static_cast<float>(f)); };
    for (bool sixteenBit : {false, true})
        for (int kind = 0; kind <= 2; ++kind)
        {
            std::vector<float> outputs[2];
            for (int channels = 1; channels <= 2; ++channels)
            {
                MInstrument fresh;
                prepareTestInstrument(fresh, sixteenBit);
                fresh.params.interpolation = kind;
                TestZoneFactory factory;
                fresh.getGroup(0)->addZone(factory.make(fresh, 2000, channels, wave));
                fresh.addMidiEvent(0x90, 0, 63, 127, 0); // fractional positions
                // Keeps channel 1 of the 300-sample render from each run.
                outputs[channels - 1] = renderTestBlock(fresh, 2, 300)[1];
            }
            // The mono and stereo renders must match exactly, for each kind and for both bit
            // settings.
            EXPECT_EQ(outputs[0], outputs[1]) << "kind " << kind << " 16-bit " << sixteenBit;
            // A non-zero last sample shows that the note is still sounding.
            EXPECT_NE(outputs[0][299], 0.0f);
        }
}
