// The instrument object: defaults, group list, engine settings, recomputation, rate and tempo.
#include "EngineFixture.h"

#include "WUDDefaultLayout.h"

#include <cstring>

using MInstrumentTest = EngineTest;

// A default instrument holds one group that is both active and selected, a 32-voice pool, unity
// gain and pan factors on both sides, high interpolation and 44100 chunk frames.
TEST(MInstrument, ANewInstrumentHasOneActiveSelectedDefaultGroupAnd32Voices)
{
    MInstrument instrument;
    ASSERT_EQ(instrument.getNumGroups(), 1);
    EXPECT_EQ(instrument.getGroup(0)->name, "Default Group");
    EXPECT_TRUE(instrument.isGroupActive(instrument.getGroup(0)));
    EXPECT_EQ(instrument.getGroup(0)->params.active, 1);
    EXPECT_EQ(instrument.getSelectedGroupIndex(), 0);
    EXPECT_EQ(instrument.getNumVoices(), 32);
    EXPECT_EQ(instrument.getGainTarget(), 1.0f);
    EXPECT_EQ(instrument.getPanLeft(), 1.0f);
    EXPECT_EQ(instrument.getPanRight(), 1.0f);
    EXPECT_EQ(instrument.name, "Untitled");
    EXPECT_EQ(instrument.vendor, "Tallowick");
    // The default layout text is pinned by its byte length and its number of line breaks, so any
    // edit to it shows up here.
    EXPECT_EQ(instrument.layoutXml.size(), 1036u);
    EXPECT_EQ(std::count(instrument.layoutXml.begin(), instrument.layoutXml.end(), '\n'), 12);
    EXPECT_EQ(instrument.params.interpolation, WUDInterpolationHigh);
    EXPECT_EQ(instrument.params.chunkFrames, 44100);
}

TEST(MInstrument, GroupSelectionOutOfRangeSelectsNothing)
{
    MInstrument instrument;
    // Both -1 and 1 lie outside the one-group list, so each selection leaves no group selected
    // instead of keeping the previous one.
    instrument.selectGroup(-1);
    EXPECT_EQ(instrument.getSelectedGroup(), nullptr);
    EXPECT_EQ(instrument.getSelectedGroupIndex(), -1);
    instrument.selectGroup(1);
    EXPECT_EQ(instrument.getSelectedGroup(), nullptr);
    // clear removes even the default group, after which a lookup by index returns null and the
    // active list is empty.
    instrument.clear();
    EXPECT_EQ(instrument.getNumGroups(), 0);
    EXPECT_EQ(instrument.getSelectedGroupIndex(), -1);
    EXPECT_EQ(instrument.getGroup(0), nullptr);
    EXPECT_TRUE(instrument.getActiveGroups().empty());
}

TEST(MInstrument, EngineSettingsFromAFileAreHeldToTheEngineLimitsInBothFields)
{
    struct Case
    {
        std::int32_t polyphony, chunkFrames, flag;
        std::int32_t expectedPolyphony, expectedChunk, expectedFlag;
    };
    // Each row gives the requested polyphony, chunk frames and flag, then what survives: polyphony
    // outside 1 to 256 falls back to 32 and chunk frames outside 1024 to 1048576 fall back to
    // 44100, so 257 and 1023 revert while 256 and 1048576 are kept; any nonzero flag becomes 1.
    const Case cases[] = {
        {0, 0, 5, 32, 44100, 1},  {-3, -1, -1, 32, 44100, 1},         {257, 1023, 0, 32, 44100, 0},
        {1, 1024, 1, 1, 1024, 1}, {256, 1048576, 0, 256, 1048576, 0}, {64, 1048577, 2, 64, 44100, 1},
    };
    for (const Case& c : cases)
    {
        MInstrument instrument;
        MInstrumentParams& p = instrument.params;
        p.polyphonyRequested = c.polyphony;
        p.chunkFramesRequested = c.chunkFrames;
        // One value feeds both flag requests; the sixteen-bit request is checked through its
        // applied field and the streaming request through its written-back request.
        p.sixteenBitSamplesRequested = p.diskStreamingRequested = c.flag;
        instrument.applyEngineSettings();
        // buildVoices runs after applyEngineSettings so that the pool size follows the clamped
        // polyphony.
        instrument.buildVoices();
        EXPECT_EQ(p.polyphony, c.expectedPolyphony) << c.polyphony;
        // The requested fields are written back with the clamped values rather than left as they
        // were read.
        EXPECT_EQ(p.polyphonyRequested, c.expectedPolyphony);
        EXPECT_EQ(instrument.getNumVoices(), c.expectedPolyphony);
        EXPECT_EQ(p.chunkFrames, c.expectedChunk) << c.chunkFrames;
        EXPECT_EQ(p.chunkFramesRequested, c.expectedChunk);
        EXPECT_EQ(p.sixteenBitSamples, c.expectedFlag);
        EXPECT_EQ(p.diskStreamingRequested, c.expectedFlag);
    }
}

TEST_F(MInstrumentTest, APolyphonyWrittenByAStateRestoreCannotOutgrowThePool)
{
    addConstantZone(0.5f);
    // Writing polyphony directly skips the clamping and leaves the 32-voice pool as built, so 40
    // notes still leave only 32 voices active.
    instrument.params.polyphony = 1000;
    for (int key = 0; key < 40; ++key)
        noteOn(key);
    render(16);
    EXPECT_EQ(instrument.getNumActiveVoices(), 32);
}

TEST_F(MInstrumentTest, AnEmptyPoolStartsNoVoice)
{
    addConstantZone(0.5f);
    // With the pool emptied the note-on finds no voice and the output stays at zero.
    instrument.deleteVoices();
    noteOn(60);
    const auto out = render(16);
    EXPECT_EQ(instrument.getNumVoices(), 0);
    EXPECT_EQ(out[0][15], 0.0f);
}

// Gain and pan are derived at the next block.
TEST(MInstrument, GainRecomputationReachesZeroBelowTheSilenceThreshold)
{
    MInstrument instrument;
    // -130 dB lies below the silence threshold and gives an exact zero, while -100 dB converts to
    // 10^(-100/20) = 0.00001; each value is read only after a block has run.
    instrument.params.gain = -130.0f;
    instrument.updateParameters();
    renderTestBlock(instrument, 2, 1);
    EXPECT_EQ(instrument.getGainTarget(), 0.0f);
    instrument.params.gain = -100.0f;
    instrument.updateParameters();
    renderTestBlock(instrument, 2, 1);
    EXPECT_NEAR(instrument.getGainTarget(), 0.00001f, 1e-9f);
    // A pan of 0.5 scales the left side to 0.5 and leaves the right at full level.
    instrument.params.pan = 0.5f;
    instrument.updateParameters();
    renderTestBlock(instrument, 2, 1);
    EXPECT_FLOAT_EQ(instrument.getPanLeft(), 0.5f);
    EXPECT_FLOAT_EQ(instrument.getPanRight(), 1.0f);
}

TEST(MInstrument, TempoChangesBelowATenthOfABeatAreIgnored)
{
    MInstrument instrument;
    // 120.05 differs from the current 120 by only 0.05 beats per minute, under the tenth-of-a-beat
    // threshold, so the tempo stays 120.
    instrument.setTempo(120.05f, 4);
    EXPECT_EQ(instrument.getTempo(), 120.0f);
    // A denominator change at an unchanged tempo is still taken and passed on to the effects as
    // their beat unit.
    instrument.setTempo(120.0f, 3);
    EXPECT_EQ(instrument.getTimeSigDenominator(), 3);
    EXPECT_EQ(instrument.getEffects().getBeatUnit(), 3);
    // A change of 30 beats per minute is far above the threshold and reaches the effects.
    instrument.setTempo(90.0f, 3);
    EXPECT_EQ(instrument.getEffects().getTempo(), 90.0f);
}

TEST(MInstrument, ANewSampleRateRetunesTheLfoAndRedesignsTheMasterFilter)
{
    MInstrument instrument;
    instrument.params.filterType = WUDFilterTypeLowPass;
    instrument.params.filterCutoff = 0.25f;
    instrument.params.lfoRate = 5.0f;
    instrument.updateParameters();
    // The LFO increment and the filter coefficients are compared with a fresh LFO and a fresh
    // design at 48000, so the rate change must recompute both from the current parameters.
    instrument.setSampleRate(48000.0f);

    MLFO expectedLfo;
    expectedLfo.setSampleRate(48000.0f);
    expectedLfo.setRate(5.0f);
    EXPECT_EQ(instrument.getLfo().getIncrement(), expectedLfo.getIncrement());
    MBiquadSection expectedLeft, expectedRight;
    WUDDesignMasterFilter(expectedLeft, expectedRight, instrument.params, 48000.0f);
    EXPECT_EQ(instrument.getMasterFilter(0).b0, expectedLeft.b0);
    EXPECT_EQ(instrument.getMasterFilter(1).a1, expectedRight.a1);

    // A rate of zero is stored as given on the instrument, while the LFO applies its own fallback
    // of 44100.
    instrument.setSampleRate(0.0f);
    EXPECT_EQ(instrument.getSampleRate(), 0.0f);
    EXPECT_EQ(instrument.getLfo().getSampleRate(), 44100.0f);
}

// The LFO and the master filter belong to the audio thread: a change reaches them whole at the
// start of the next block, whichever thread made it.
TEST_F(MInstrumentTest, TheLfoAndTheFilterTakeAChangeAtTheNextBlock)
{
    MInstrumentParams& p = instrument.params;
    p.lfoShape = WUDLfoShapeSquare;
    p.lfoRate = 5.0f;
    p.filterType = WUDFilterTypeLowPass;
    p.filterCutoff = 0.25f;
    instrument.updateParameters();
    MLFO expected;
    expected.setShape(WUDLfoShapeSquare);
    expected.setRate(5.0f);
    // Before any block the LFO still holds its earlier table, whose entry 200 differs from the
    // square's.
    EXPECT_NE(instrument.getLfo().getTableEntry(200), expected.getTableEntry(200)) << "not before a block";

    render(1);
    // The whole table, guard entry included, must match after a single block.
    for (int k = 0; k <= MLFO::kTableSize; ++k)
        ASSERT_EQ(instrument.getLfo().getTableEntry(k), expected.getTableEntry(k)) << k;
    EXPECT_EQ(instrument.getLfo().getIncrement(), expected.getIncrement());
    MBiquadSection left, right;
    WUDDesignMasterFilter(left, right, p, instrument.getSampleRate());
    EXPECT_EQ(instrument.getMasterFilter(0).b0, left.b0);
    EXPECT_EQ(instrument.getMasterFilter(1).a2, right.a2);

    // Filter type 0 stops the filter at the next block and keeps its design.
    p.filterType = WUDFilterTypeNone;
    p.filterCutoff = 0.75f;
    // The cutoff also moves to 0.75 so that a redesign would change b0; the unchanged b0 shows the
    // design was kept.
    instrument.updateParameters();
    addConstantZone(0.5f);
    noteOn(60);
    const auto out = render(64);
    // A constant 0.5 zone comes out at exactly 0.5 only if no filter touches it.
    EXPECT_EQ(out[0][63], 0.5f) << "unfiltered";
    EXPECT_EQ(instrument.getMasterFilter(0).b0, left.b0);
}

TEST_F(MInstrumentTest, AShapeThatNamesNoTableKeepsTheLastShapesEvenBeforeABlockTookIt)
{
    instrument.params.lfoShape = WUDLfoShapeSquare;
    instrument.updateParameters();
    // Shape 9 names no table, and it must not discard the square that is queued but not yet taken
    // by a block.
    instrument.params.lfoShape = 9;
    instrument.updateParameters();
    render(1);
    // Entries 0 and 200 read 1 and -1, the square's values.
    EXPECT_EQ(instrument.getLfo().getTableEntry(0), 1.0f);
    EXPECT_EQ(instrument.getLfo().getTableEntry(200), -1.0f);
}

TEST(MInstrument, AnswerOfTheSampleLocatorIsTerminatedInsideItsBuffer)
{
    struct FullAnswer : WUDDelegate
    {
        void locateSampleFolder(const char*, char* answer) override
        {
            // The delegate fills the whole answer buffer without a terminator, so the helper must
            // end the string inside the buffer itself; the expected length is 511 characters.
            std::memset(answer, 'a', WUDDelegate::answerSize);
        }
    } full;
    EXPECT_EQ(WUDAskSampleLocation(&full, "missing.wav").size(), 511u);
    struct Silent : WUDDelegate
    {
    } silent;
    // A delegate that does not override the locator and a null delegate both give an empty answer.
    EXPECT_TRUE(WUDAskSampleLocation(&silent, "missing.wav").empty());
    EXPECT_TRUE(WUDAskSampleLocation(nullptr, "missing.wav").empty());
}

TEST_F(MInstrumentTest, ReleaseAllVoicesIsCarriedOutAtTheNextBlock)
{
    addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.release = 1000.0f; });
    group->updateZones();
    noteOn(60);
    noteOn(64);
    render(8);
    // The call only queues the release: right after it the first voice is not yet releasing, and
    // one block later every active voice is.
    instrument.releaseAllVoices(false, true);
    EXPECT_FALSE(activeVoices()[0]->isReleasing());
    render(1);
    for (MVoice* voice : activeVoices())
        EXPECT_TRUE(voice->isReleasing());
    // Within 100 more frames both voices have finished and left the active list.
    render(100);
    EXPECT_TRUE(activeVoices().empty());
}

TEST_F(MInstrumentTest, PolyModeTakesOverTheOldestVoiceWhenThePoolIsFull)
{
    // Shrinking the pool to 4 voices lets four notes fill it.
    instrument.params.polyphony = 4;
    instrument.buildVoices();
    addConstantZone(0.5f);
    for (int key = 60; key < 64; ++key)
    {
        noteOn(key);
        render(1);
        // The clock advances 1 ms between notes so that each voice has its own start time and key
        // 60 is the oldest.
        testClockMs += 1.0;
    }
    noteOn(70);
    render(1);
    // Key 70 finds no free voice and marks voice 0, which holds the oldest note 60, for take-over;
    // the voice keeps key 60 until the take-over finishes, which it has done within 60 frames.
    EXPECT_TRUE(instrument.getVoice(0)->isTakeOverPending());
    EXPECT_EQ(instrument.getVoice(0)->getKey(), 60);
    render(60);
    EXPECT_EQ(instrument.getVoice(0)->getKey(), 70);
    // A note-off for a note still waiting on a take-over cancels it.
    noteOn(71);
    render(1);
    noteOff(71);
    render(60);
    // No voice may end up on key 71 once its note-off has cancelled the pending take-over.
    for (MVoice* voice : activeVoices())
        EXPECT_NE(voice->getKey(), 71);
}

TEST_F(MInstrumentTest, OneShotZonesIgnoreNoteOff)
{
    addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.playMode = WUDPlayModeOneShot; });
    noteOn(60);
    render(4);
    // A one-shot zone plays on after the note-off: its single voice is still active and not
    // releasing.
    noteOff(60);
    render(4);
    ASSERT_EQ(activeVoices().size(), 1u);
    EXPECT_FALSE(activeVoices()[0]->isReleasing());
}
