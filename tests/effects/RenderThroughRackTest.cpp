// The instrument's block render runs the first output pair through the effects rack, sample by
// sample after the master filter, with the rack set from the instrument's settings; other pairs
// stay dry.
#include "../engine/EngineFixture.h"
#include "MEffectsRack.h"

#include <memory>

using RenderThroughRackTest = EngineTest;

TEST_F(RenderThroughRackTest, TheFirstPairPassesTheRackWithTheInstrumentSettings)
{
    // A ramp zone on the first pair, a constant one on the second.
    addZone(100000, [](std::int64_t frame, int channel)
            { return 0.3f * float(frame % 200) / 200.0f - 0.1f * channel; });
    MGroup* second = instrument.addGroup("second");
    ASSERT_NE(second, nullptr);
    second->params.output = 1;
    second->params.active = 1;
    addConstantZone(0.25f, 100000, second);

    instrument.setSampleRate(48000.0f);
    MInstrumentParams& p = instrument.params;
    p.clipOutput = 0;
    p.delayEnable = 1;
    p.delayTime = 0.005f;
    p.delayFeedback = 0.4f;
    p.chorusEnable = 1;
    p.reverbEnable = 1;
    p.reverbMix = 0.3f;
    p.distortionEnable = 1;
    instrument.updateParameters();

    // What the first pair would be with no effects, through a rack of its own with the same
    // settings.
    MInstrument dry;
    prepareTestInstrument(dry);
    TestZoneFactory dryZones;
    MZone* zone = dryZones.make(
        dry, 100000, 2,
        [](std::int64_t frame, int channel) { return 0.3f * float(frame % 200) / 200.0f - 0.1f * channel; },
        44100);
    ASSERT_NE(zone, nullptr);
    dry.getGroup(0)->addZone(zone);
    dry.setSampleRate(48000.0f);
    dry.params.clipOutput = 0;
    dry.updateParameters();
    auto rack = std::make_unique<MEffectsRack>();
    rack->setSampleRate(48000.0);
    rack->applySettings(p);

    noteOn(60);
    dry.addMidiEvent(0x90, 0, 60, 127, 0);
    for (int block = 0; block < 20; ++block)
    {
        const auto wet = render(256, 4);
        const auto plain = renderTestBlock(dry, 2, 256);
        for (int i = 0; i < 256; ++i)
        {
            float l = plain[0][i], r = plain[1][i];
            rack->processSample(l, r);
            ASSERT_EQ(wet[0][i], l) << block << ":" << i;
            ASSERT_EQ(wet[1][i], r) << block << ":" << i;
            if (block >= 4) // once the voice's attack has passed, the second pair is the plain zone
            {
                ASSERT_NEAR(wet[2][i], 0.25f, 1e-4f);
            }
        }
    }
    EXPECT_TRUE(instrument.getEffects().isDelayOn());
    EXPECT_TRUE(instrument.getEffects().isReverbOn());
}
