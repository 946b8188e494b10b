// Block render: output buses, channel counts, clipping, the LFO pan target, gain glide and
// non-finite samples.
#include "EngineFixture.h"

#include <limits>

using RenderTest = EngineTest;

TEST_F(RenderTest, GroupsPlayIntoTheirBusOrIntoTheFirstPairWhenItHasNone)
{
    addConstantZone(0.5f);
    struct Case
    {
        int bus;
        int channels;
        int expectedPair;
    };
    // Pair p means channels 2p and 2p+1. Bus 15 fits in 32 channels and bus 1 fits in 4. Bus 3
    // needs eight channels but only two are given, so it falls back to pair 0, as do the negative
    // and extreme values.
    const Case cases[] = {{15, 32, 15},
                          {3, 2, 0},
                          {1, 4, 1},
                          {-1, 32, 0},
                          {std::numeric_limits<std::int32_t>::max(), 32, 0},
                          {std::numeric_limits<std::int32_t>::min(), 32, 0}};
    for (const Case& c : cases)
    {
        group->params.output = c.bus;
        noteOn(60);
        const auto out = render(4, c.channels);
        // channel / 2 is the pair. Both sides of the expected pair carry the zone's 0.5, and every
        // other channel must be exactly silent.
        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_EQ(out[channel][3], channel / 2 == c.expectedPair ? 0.5f : 0.0f)
                << "bus " << c.bus << " channel " << channel;
        // cc120 stops the note, and the 100-sample render runs it out before the next case.
        controller(120, 0);
        render(100, c.channels);
    }
}

TEST_F(RenderTest, OnlyTheChannelsGivenAreWritten)
{
    addConstantZone(0.5f);
    noteOn(60);
    // One channel: a single buffer, which gets the left side of the first pair.
    std::vector<float> mono(8, 9.0f);
    float* one[] = {mono.data()};
    instrument.renderBlock(one, 1, 8);
    EXPECT_EQ(mono[7], 0.5f);
    // Three channels: one pair; the third stays silent.
    const auto out = render(8, 3);
    EXPECT_EQ(out[1][7], 0.5f);
    EXPECT_EQ(out[2][7], 0.0f);
}

TEST_F(RenderTest, ClipHoldsTheSumWithinFullScaleOnlyWhenAsked)
{
    addConstantZone(1.0f);
    addConstantZone(1.0f);
    // Two constant zones of 1.0 both play the note, so the sum is 2.0. With clipping on, the
    // output holds at full scale, 1.0.
    for (int clip : {1, 0})
    {
        instrument.params.clipOutput = clip;
        noteOn(60);
        const auto out = render(4);
        EXPECT_EQ(out[0][3], clip ? 1.0f : 2.0f);
        controller(120, 0);
        render(100);
    }
}

TEST_F(RenderTest, NoSampleThatIsNotFiniteLeavesTheEngine)
{
    // Each bad value gets its own round with clipping off, so clipping cannot be what hides it.
    // The zone is limited to key 60 and deleted at the end of the round.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float value : bad)
    {
        instrument.params.clipOutput = 0;
        addConstantZone(value, 1000, nullptr, [](MZoneParams& p) { p.keyLow = p.keyHigh = 60; });
        noteOn(60);
        const auto out = render(16);
        for (const auto& channel : out)
            for (float x : channel)
                EXPECT_EQ(x, 0.0f);
        controller(120, 0);
        render(100);
        group->deleteZones();
    }
}

TEST_F(RenderTest, LfoPanMovesTheSidesWithoutChangingTheStoredPan)
{
    instrument.params.lfoTarget = WUDLfoTargetPan;
    instrument.params.lfoDepth = 1.0f;
    instrument.params.lfoShape = WUDLfoShapeSquare;
    instrument.params.pan = 0.25f;
    instrument.updateParameters();
    addConstantZone(0.5f);
    noteOn(60);
    // Across the whole second, each side must somewhere fall below 0.1. The pan LFO swings the
    // sound fully to both sides while the stored pan of 0.25 stays untouched.
    const auto out = render(44100);
    EXPECT_EQ(instrument.params.pan, 0.25f);
    float lowestLeft = 1.0f, lowestRight = 1.0f;
    for (int i = 0; i < 44100; ++i)
    {
        lowestLeft = std::min(lowestLeft, out[0][i]);
        lowestRight = std::min(lowestRight, out[1][i]);
    }
    EXPECT_LT(lowestLeft, 0.1f);
    EXPECT_LT(lowestRight, 0.1f);
}

TEST_F(RenderTest, AGainChangeGlidesToItsTargetInAboutAHundredSamples)
{
    addConstantZone(1.0f);
    noteOn(60);
    render(8);
    // -60 dB is a factor of 0.001. The glide from 1.0 is still above 0.4 at sample 50 and still
    // above its target at 98, and it sits at 0.001 by sample 119.
    controller(7, 0); // -60 dB
    const auto out = render(120);
    EXPECT_GT(out[0][50], 0.4f);
    EXPECT_GT(out[0][98], 0.001f);
    EXPECT_NEAR(out[0][119], 0.001f, 1e-6f);
}

TEST_F(RenderTest, SuspendedOrEmptyBlocksKeepTheirEvents)
{
    addConstantZone(0.5f);
    noteOn(60);
    // A zero-length block renders nothing and must not use up the queued note-on. The next block
    // starts the voice and plays 0.5 from its first sample.
    render(0);
    EXPECT_TRUE(activeVoices().empty());
    const auto out = render(4);
    EXPECT_EQ(out[0][0], 0.5f);
}
