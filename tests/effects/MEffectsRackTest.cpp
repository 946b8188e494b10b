/*
 * Tests MEffectsRack, which runs a stereo pair sample by sample through distortion, cabinet,
 * delay, chorus and reverb stages set from an MInstrumentParams record. Settings go in through
 * applySettings and samples through processSample, and the stages are read back through the rack's
 * getters or compared with the same stage classes driven by hand. The tests cover a bit-exact
 * bypass, the order of the stages, free and tempo-synced delay times, settings held back while a
 * switch is off, non-finite input and settings, and sample-rate changes, including rates the rack
 * refuses.
 */
#include "MEffectsRack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{

// The rack runs at this rate until a rate is set, so the expected lengths below use it: 0.1 s is
// 4800 samples and 0.5 s is 24000.
constexpr double rate = 48000.0;

// A record with every stage switched off, the starting point that single tests switch stages on
// from.
MInstrumentParams allOff()
{
    MInstrumentParams p{};
    // All five switches are cleared explicitly rather than relying on the defaults of the
    // value-initialised record.
    p.distortionEnable = p.cabinetEnable = p.delayEnable = p.chorusEnable = p.reverbEnable = 0;
    return p;
}

// Silent samples through the rack (applySettings puts its values in force at once).
void settle(MEffectsRack& rack, int samples = 1)
{
    // The default of one sample is enough for the checks that follow each applySettings call.
    for (int i = 0; i < samples; ++i)
    {
        float l = 0.0f, r = 0.0f;
        rack.processSample(l, r);
    }
}

// Two sines with a peak of at most 0.6; the channel shifts the slow sine's phase by one radian, so
// left and right differ.
float signal(int n, int channel)
{
    return 0.4f * std::sin(0.013f * n + channel) + 0.2f * std::sin(0.21f * n);
}

} // namespace

TEST(MEffectsRack, AllSwitchesOffIsBitExactPassThrough)
{
    auto rack = std::make_unique<MEffectsRack>();
    rack->applySettings(allOff());
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> bits;
    for (int n = 0; n < 20000; ++n)
    {
        // Any finite pattern, subnormals and signed zeros included.
        uint32_t a = bits(random), b = bits(random);
        // An exponent field of all ones means infinity or NaN; the mask clears bit 30 so that the
        // exponent becomes 0x7f and the pattern is finite.
        if ((a >> 23 & 0xff) == 0xff)
            a &= 0xbf7fffff;
        if ((b >> 23 & 0xff) == 0xff)
            b &= 0xbf7fffff;
        float l, r;
        std::memcpy(&l, &a, 4);
        std::memcpy(&r, &b, 4);
        // With every switch off, each bit pattern must come back unchanged, including the sign of
        // zero and every subnormal.
        rack->processSample(l, r);
        uint32_t outA, outB;
        std::memcpy(&outA, &l, 4);
        std::memcpy(&outB, &r, 4);
        ASSERT_EQ(outA, a);
        ASSERT_EQ(outB, b);
    }
}

TEST(MEffectsRack, RunsTheStagesInOrderWithTheirSettings)
{
    MInstrumentParams p{};
    p.distortionEnable = p.cabinetEnable = p.delayEnable = p.chorusEnable = p.reverbEnable = 1;
    p.distortionDrive = 0.8f;
    p.distortionGain = 0.6f;
    p.distortionMix = 0.7f;
    p.delayTime = 0.02f;
    p.delayFeedback = 0.3f;
    p.delayMix = 0.4f;
    p.chorusFrequency = 1.5f;
    p.chorusMod = 0.3f;
    p.chorusMix = 0.6f;
    p.reverbSize = 0.5f;
    p.reverbDamping = 0.4f;
    p.reverbWidth = 0.9f;
    p.reverbMix = 0.3f;
    auto rack = std::make_unique<MEffectsRack>();
    // Every stage is on, so each sample crosses all five, and each setting is distinct enough to
    // show if it reaches the wrong stage.
    rack->applySettings(p);

    // The same stages by hand, prepared as the rack prepares them at 48 kHz.
    auto drive = std::make_unique<MDistortion[]>(2);
    auto cabinet = std::make_unique<MDistortion[]>(2);
    auto delay = std::make_unique<MDelay>();
    auto chorus = std::make_unique<MChorus>();
    MReverb reverb;
    reverb.setSampleRate(rate);
    chorus->setSampleRate(float(rate));
    for (int i = 0; i < 2; ++i)
    {
        drive[i].resetFilters();
        cabinet[i].resetFilters();
        drive[i].setDrive(0.8f, rate);
        drive[i].setGain(0.6f);
        drive[i].setMix(0.7f);
    }
    // The reference stages are reset and set up in the same order as the rack, so that exact
    // equality holds from the first sample.
    delay->resetMix(480);
    delay->designFilters(rate);
    delay->setTimeLeft(0.02f, float(rate));
    delay->setTimeRight(0.02f, float(rate));
    delay->setFeedback(0.3f);
    delay->setMix(0.4f);
    // The right chorus oscillator runs 1.2 times faster than the left, here 1.5 Hz and 1.8 Hz.
    chorus->setFrequencies(1.5f, 1.5f * 1.2f);
    chorus->setDepth(0.3f);
    chorus->setMix(0.6f);
    // Arguments are size 0.5, damping 0.4, wet 0.3, dry 0.7 (one minus the mix) and width 0.9; the
    // dry level is derived the same way as in the wet/dry check further down.
    reverb.setParameters(0.5f, 0.4f, 0.3f, 0.7f, 0.9f);

    for (int n = 0; n < 6000; ++n)
    {
        float l = signal(n, 0), r = signal(n, 1);
        float el = l, er = r;
        rack->processSample(l, r);
        drive[0].processDrive(el);
        drive[1].processDrive(er);
        cabinet[0].processCabinet(el);
        cabinet[1].processCabinet(er);
        // The delay writes its result to its own outputs, so the next stage takes getOutLeft and
        // getOutRight instead of the arguments.
        delay->processStereo(el, er);
        el = delay->getOutLeft();
        er = delay->getOutRight();
        chorus->processStereo(el, er);
        reverb.processStereo(el, er);
        // ASSERT_EQ rather than a tolerance: the rack must do exactly the same float operations in
        // the same order.
        ASSERT_EQ(l, el) << n;
        ASSERT_EQ(r, er) << n;
    }
}

TEST(MEffectsRack, DelayTimesFreeAndSynchronised)
{
    const struct
    {
        float bpm;
        int beatUnit, syncLeft, syncRight;
        float freeTime;
        int lengthLeft, lengthRight;
    } cases[] = {
        {120.0f, 4, 3, 0, 0.25f, 24000, 12000}, // quarter note at 120: 0.5 s
        {120.0f, 8, 3, 3, 0.25f, 48000, 48000}, // denominator 8: 1.0 s
        {120.0f, 4, 8, 1, 0.25f, int(48000.0f * float(4.0 * 60 / 120 / 3)), 96000},
        {120.0f, 4, 14, 0, 0.1f, 4800, 4800},    // out of range: free time
        {0.0f, 4, 3, 3, 0.1f, 4800, 4800},       // no tempo: free time
        {120.0f, 4, 0, 0, 8.0f, 384000, 384000}, // 8 s exactly is accepted
    };
    for (const auto& c : cases)
    {
        auto rack = std::make_unique<MEffectsRack>();
        rack->setTempo(c.bpm, c.beatUnit);
        MInstrumentParams p = allOff();
        p.delayEnable = 1;
        p.delaySyncLeft = c.syncLeft;
        p.delaySyncRight = c.syncRight;
        p.delayTime = c.freeTime;
        rack->applySettings(p);
        // A rack made with no setSampleRate call runs at 48 kHz, which the expected lengths
        // assume.
        settle(*rack);
        EXPECT_TRUE(rack->isDelayOn());
        EXPECT_EQ(rack->getDelay().getLengthLeft(), c.lengthLeft) << c.syncLeft;
        EXPECT_EQ(rack->getDelay().getLengthRight(), c.lengthRight) << c.syncRight;
    }
}

TEST(MEffectsRack, DelayTimesOutOfReachLeaveTheirSideAndTempoWaitsForSettings)
{
    auto rack = std::make_unique<MEffectsRack>();
    MInstrumentParams p = allOff();
    p.delayEnable = 1;
    p.delayTime = 0.1f;
    rack->applySettings(p);
    settle(*rack);
    ASSERT_EQ(rack->getDelay().getLengthLeft(), 4800);

    // 8.01 s lies beyond the 8 s that the last case above accepts, so both lengths keep their
    // previous 4800 samples instead of being clamped.
    p.delayTime = 8.01f; // both sides free: both stay
    rack->applySettings(p);
    settle(*rack);
    EXPECT_EQ(rack->getDelay().getLengthLeft(), 4800);
    EXPECT_EQ(rack->getDelay().getLengthRight(), 4800);

    p.delayTime = std::numeric_limits<float>::quiet_NaN();
    rack->applySettings(p);
    settle(*rack);
    EXPECT_EQ(rack->getDelay().getLengthLeft(), 4800);

    // A whole note at 20 bpm is 12 s: the left side stays, the right takes its free time.
    rack->setTempo(20.0f, 4);
    p.delaySyncLeft = 1;
    p.delayTime = 0.2f;
    rack->applySettings(p);
    settle(*rack);
    EXPECT_EQ(rack->getDelay().getLengthLeft(), 4800);
    EXPECT_EQ(rack->getDelay().getLengthRight(), 9600);

    // The tempo alone changes nothing; the next settings do.
    rack->setTempo(120.0f, 4);
    settle(*rack);
    EXPECT_EQ(rack->getDelay().getLengthLeft(), 4800);
    // At 120 bpm the same whole note is 2 s, which is 96000 samples, and that is in reach.
    rack->applySettings(p);
    settle(*rack);
    EXPECT_EQ(rack->getDelay().getLengthLeft(), 96000);
}

TEST(MEffectsRack, StageSettingsArriveOnlyWithTheirSwitch)
{
    auto rack = std::make_unique<MEffectsRack>();
    MInstrumentParams p = allOff();
    p.distortionDrive = 0.3f;
    p.distortionGain = 0.2f;
    p.distortionMix = 0.1f;
    // The distortion values are sent with the switch off, so the stage's smoothers must keep their
    // targets of 1.0.
    rack->applySettings(p);
    settle(*rack);
    const MDistortion& unit = rack->getDrive(0);
    EXPECT_FALSE(rack->isDriveOn());
    EXPECT_EQ(unit.getGainSmoother().getTarget(), 1.0f);
    EXPECT_EQ(unit.getMixSmoother().getTarget(), 1.0f);

    p.distortionEnable = 1;
    p.chorusEnable = 1;
    p.chorusFrequency = 0.5f;
    p.reverbEnable = 1;
    p.reverbMix = 0.25f;
    rack->applySettings(p);
    settle(*rack);
    EXPECT_TRUE(rack->isDriveOn());
    EXPECT_EQ(unit.getDriveSmoother().getTarget(), 0.3f);
    EXPECT_EQ(unit.getGainSmoother().getTarget(), 0.2f);
    EXPECT_EQ(unit.getMixSmoother().getTarget(), 0.1f);
    EXPECT_EQ(rack->getChorus().getLeftOscillator().getFrequency(), 0.5f);
    EXPECT_EQ(rack->getChorus().getRightOscillator().getFrequency(), 0.5f * 1.2f);
    EXPECT_EQ(rack->getReverb().getParameters().wetLevel, 0.25f);
    // The dry level is one minus the 0.25 mix.
    EXPECT_EQ(rack->getReverb().getParameters().dryLevel, 0.75f);
}

TEST(MEffectsRack, ReverbWithNoWetLevelDoublesTheDrySignal)
{
    // The reverb's own scaling: dry gain 2 x dryLevel (and wet 3 x wetLevel), after its 10 ms ramp.
    auto rack = std::make_unique<MEffectsRack>();
    MInstrumentParams p = allOff();
    p.reverbEnable = 1;
    p.reverbMix = 0.0f;
    rack->applySettings(p);
    settle(*rack, 1000);
    for (int n = 0; n < 100; ++n)
    {
        float l = signal(n, 0), r = signal(n, 1);
        const float inL = l, inR = r;
        rack->processSample(l, r);
        ASSERT_FLOAT_EQ(l, 2.0f * inL);
        ASSERT_FLOAT_EQ(r, 2.0f * inR);
    }
}

TEST(MEffectsRack, NonFiniteInputAndSettingsCannotPoisonTheChain)
{
    auto rack = std::make_unique<MEffectsRack>();
    MInstrumentParams p{};
    p.distortionEnable = p.cabinetEnable = p.delayEnable = p.chorusEnable = p.reverbEnable = 1;
    p.delayTime = 0.01f;
    // NaN feedback, a reverb size of 40, an infinite chorus mix and a gain of minus infinity must
    // all be filtered out or limited by the stages.
    p.delayFeedback = std::numeric_limits<float>::quiet_NaN();
    p.reverbSize = 40.0f;
    p.chorusMix = std::numeric_limits<float>::infinity();
    p.distortionGain = -std::numeric_limits<float>::infinity();
    rack->applySettings(p);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (int n = 0; n < 48000; ++n)
    {
        // The first three samples are NaN, +inf and -inf on the left and the same in reverse order
        // on the right; after them comes ordinary signal, which must stay finite and bounded for a
        // full second.
        float l = n < 3 ? bad[n] : signal(n, 0), r = n < 3 ? bad[2 - n] : signal(n, 1);
        rack->processSample(l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << n;
        ASSERT_LT(std::fabs(l), 100.0f) << n;
    }
}

TEST(MEffectsRack, RateChangeReappliesTheSettingsAtTheNewRate)
{
    auto rack = std::make_unique<MEffectsRack>();
    MInstrumentParams p = allOff();
    p.delayEnable = 1;
    p.delayTime = 0.5f;
    p.chorusEnable = 1;
    p.chorusFrequency = 2.0f;
    rack->applySettings(p);
    settle(*rack);
    rack->setSampleRate(96000.0);
    // The 0.5 s delay is applied again at the new rate, giving 48000 samples at 96 kHz, and the
    // chorus line becomes 9600 samples.
    EXPECT_EQ(rack->getDelay().getLengthLeft(), 48000);
    EXPECT_EQ(rack->getChorus().getLeftOscillator().getFrequency(), 2.0f);
    EXPECT_EQ(rack->getChorus().getLineSize(), 9600);
    // Zero, negative and NaN rates are refused and the 96 kHz rate stays.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
    {
        rack->setSampleRate(bad);
        EXPECT_EQ(rack->getSampleRate(), 96000.0);
    }
}

TEST(MEffectsRack, ARateFarBelowAnyHostsKeepsThePreviousRateAndTheReverbRuns)
{
    auto rack = std::make_unique<MEffectsRack>();
    MInstrumentParams p = allOff();
    p.reverbEnable = 1;
    p.reverbSize = 0.8f;
    p.reverbMix = 0.5f;
    rack->applySettings(p);
    settle(*rack);
    // Every rate below 8000 is refused: the rack stays at 48 kHz and the reverb must still make
    // output above 0.1.
    for (double low : {1.0, 100.0, 195.0, 7999.0})
    {
        rack->setSampleRate(low);
        EXPECT_EQ(rack->getSampleRate(), rate) << low;
        float peak = 0.0f;
        for (int n = 0; n < 4000; ++n)
        {
            float l = signal(n, 0), r = signal(n, 1);
            rack->processSample(l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << low;
            peak = std::max(peak, std::fabs(l));
        }
        EXPECT_GT(peak, 0.1f) << low;
    }
    rack->setSampleRate(8000.0);
    EXPECT_EQ(rack->getSampleRate(), 8000.0) << "the lowest rate a host uses";
}
