// Widget to engine: every control id's formula, group masks, controllers, choices and the edits
// that the engine must never see (non-finite positions, edits during a load).
#include "CBindingFixture.h"
#include "InstrumentWriter.h"
#include "TestTempFolder.h"
#include "TestZones.h"

#include <cmath>
#include <functional>

namespace
{
using Reader = std::function<double(const MInstrument&)>;

// position is the 0 to 1 knob value passed to setControlValue, and stored reads back the field it
// should set. shownAfterRefresh is what getControlValue reports afterwards. It differs from
// position when the stored value was truncated or clamped.
struct InstrumentCase
{
    int id;
    double position;
    Reader stored;
    double expectedStored;
    double shownAfterRefresh;
};

// Two overloads, so float and int32 fields both yield a Reader that returns double.
Reader field(float MInstrumentParams::*member)
{
    return [member](const MInstrument& instrument) { return instrument.params.*member; };
}

Reader field(int32_t MInstrumentParams::*member)
{
    return [member](const MInstrument& instrument) { return instrument.params.*member; };
}

// Renders one block, so that queued events reach the engine.
void renderBlock(CQRV& processor)
{
    // The buffer has more channels than the engine needs. Only processing the queued events
    // matters here, not the audio.
    juce::AudioBuffer<float> buffer(32, 256);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}
} // namespace

using CControlBindingValues = CBindingFixture;

TEST_F(CControlBindingValues, InstrumentValuesFollowTheirFormulasBothWays)
{
    // Traced from the table: gain is −30 + 36p dB (0 → −30, 1 → +6). LFO rate is 20p + 0.02 Hz and
    // reads back as rate / 20, so 0.5 → 10.02 → 0.501. Velocity range at 0.99 gives −0.6,
    // truncated to 0, which reads back as 1. Fixed velocity at 0.5 gives 63.5, truncated to 63,
    // which shows as 63/127.
    const InstrumentCase cases[] = {
        {1, 0.25, field(&MInstrumentParams::glideTime), 250.0, 0.25},
        {2, 1.0, field(&MInstrumentParams::gain), 6.0, 1.0},
        {2, 0.0, field(&MInstrumentParams::gain), -30.0, 0.0},
        {3, 0.75, field(&MInstrumentParams::pan), 0.5, 0.75},
        {4, 0.0, field(&MInstrumentParams::lfoRate), 0.02, 0.001},
        {4, 0.5, field(&MInstrumentParams::lfoRate), 10.02, 0.501},
        {5, 0.4, field(&MInstrumentParams::lfoDepth), 0.4, 0.4},
        {6, 0.3, field(&MInstrumentParams::cc91Value), 0.3, 0.3},
        {7, 0.99, field(&MInstrumentParams::velocityRangeDb), 0.0, 1.0}, // -0.6 truncated toward zero
        {7, 0.0, field(&MInstrumentParams::velocityRangeDb), -60.0, 0.0},
        {8, 0.5, field(&MInstrumentParams::velocityOffsetDb), -15.0, 0.5},
        {9, 0.75, [](const MInstrument& i) { return i.getPitchBend(); }, 0.5, 0.75},
        {10, 0.3, field(&MInstrumentParams::filterCutoff), 0.3, 0.3},
        {11, 0.5, field(&MInstrumentParams::fixedVelocity), 63.0, 63.0 / 127.0},
        {11, 1.0, field(&MInstrumentParams::fixedVelocity), 127.0, 1.0},
    };
    CMessageThread::run(
        [&]
        {
            for (const auto& c : cases)
            {
                // Instrument ids ignore the group list, so an empty one is passed.
                binding->setControlValue({}, c.id, c.position);
                EXPECT_NEAR(c.stored(instrument()), c.expectedStored, 1e-4)
                    << "id " << c.id << " at " << c.position;
                EXPECT_NEAR(binding->getControlValue(nullptr, c.id), c.shownAfterRefresh, 1e-6)
                    << "id " << c.id;
            }
        });
}

TEST_F(CControlBindingValues, GainAndPanRecomputeTheEngine)
{
    CMessageThread::run(
        [&]
        {
            // What derives from the settings follows them at the next block.
            binding->setControlValue({}, 2, 1.0);
            renderTestBlock(instrument(), 2, 16);
            EXPECT_NEAR(instrument().getGainTarget(), std::pow(10.0, 6.0 / 20.0), 1e-3)
                << "the gain target follows +6 dB at the next block";
            binding->setControlValue({}, 3, 0.0);
            renderTestBlock(instrument(), 2, 16);
            EXPECT_NEAR(instrument().getPanRight(), 0.0, 1e-6) << "hard left silences the right side";
        });
}

TEST_F(CControlBindingValues, EffectValuesAreThePositionItself)
{
    CMessageThread::run(
        [&]
        {
            // Ids 403 and 404 are missing from this list; the next test shows they have no
            // formula.
            for (int id : {400, 401, 402, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414})
            {
                binding->setControlValue({}, id, 0.37);
                EXPECT_FLOAT_EQ(static_cast<float>(binding->getControlValue(nullptr, id)), 0.37f) << id;
            }
            EXPECT_FLOAT_EQ(instrument().params.delayFeedback, 0.37f);
            EXPECT_FLOAT_EQ(instrument().params.reverbMix, 0.37f);
        });
}

TEST_F(CControlBindingValues, IdsNoTableNamesWriteNothing)
{
    CMessageThread::run(
        [&]
        {
            const auto instrumentBefore = instrument().params;
            const auto groupBefore = instrument().getGroup(0)->params;
            const auto groups = binding->getTargetGroups(CGroupMask(""));
            // None of these ids has a formula, including CControlBinding::noControl. Writes must
            // change nothing, and reads must return 0.
            for (int id : {0, 12, 99, 108, 403, 404, 415, 1000, CControlBinding::noControl})
            {
                binding->setControlValue(groups, id, 0.8);
                EXPECT_EQ(binding->getControlValue(groups.getFirst(), id), 0.0) << id;
            }
            // Both parameter records are compared byte for byte with their copies, so a stray
            // write to any field fails.
            EXPECT_TRUE(sameRecord(&instrumentBefore, &instrument().params, sizeof instrumentBefore));
            EXPECT_TRUE(sameRecord(&groupBefore, &instrument().getGroup(0)->params, sizeof groupBefore));
        });
}

TEST_F(CControlBindingValues, NonFinitePositionsAreDropped)
{
    CMessageThread::run(
        [&]
        {
            const auto instrumentBefore = instrument().params;
            const auto groupBefore = instrument().getGroup(0)->params;
            const auto groups = binding->getTargetGroups(CGroupMask(""));
            // NaN and both infinities are tried on instrument, group, controller-free and effect
            // ids alike. No write may reach the records.
            for (double position : {std::nan(""), HUGE_VAL, -HUGE_VAL})
                for (int id : {1, 2, 4, 7, 10, 11, 100, 105, 107, 402})
                    binding->setControlValue(groups, id, position);
            EXPECT_TRUE(sameRecord(&instrumentBefore, &instrument().params, sizeof instrumentBefore));
            EXPECT_TRUE(sameRecord(&groupBefore, &instrument().getGroup(0)->params, sizeof groupBefore));
        });
}

TEST_F(CControlBindingValues, GroupValuesFollowTheirFormulasInEveryNamedGroup)
{
    struct GroupCase
    {
        int id;
        double position;
        float MGroupParams::*field;
        float expected;
    };
    // Group gain follows the instrument's mapping: 0.5 → −30 + 18 = −12 dB. Tune at 1.0 reaches
    // +12. Each case must read back its own position from group 2.
    const GroupCase cases[] = {
        {100, 0.5, &MGroupParams::gain, -12.0f},   {101, 0.25, &MGroupParams::attack, 0.5f},
        {102, 1.0, &MGroupParams::decay, 2.0f},    {103, 0.5, &MGroupParams::sustain, 1.0f},
        {104, 0.75, &MGroupParams::release, 1.5f}, {105, 0.2, &MGroupParams::releaseDecay, 200.0f},
        {106, 0.25, &MGroupParams::pan, -0.5f},    {107, 1.0, &MGroupParams::tune, 12.0f},
    };
    addGroupsUpTo(3);
    CMessageThread::run(
        [&]
        {
            // Mask "5" is binary 101, which names groups 0 and 2 and leaves group 1 out.
            const auto groups = binding->getTargetGroups(CGroupMask("5"));
            ASSERT_EQ(groups.size(), 2);
            for (const auto& c : cases)
            {
                const float untouched = instrument().getGroup(1)->params.*c.field;
                binding->setControlValue(groups, c.id, c.position);
                EXPECT_FLOAT_EQ(instrument().getGroup(0)->params.*c.field, c.expected) << c.id;
                EXPECT_FLOAT_EQ(instrument().getGroup(2)->params.*c.field, c.expected) << c.id;
                EXPECT_EQ(instrument().getGroup(1)->params.*c.field, untouched) << c.id;
                EXPECT_NEAR(binding->getControlValue(instrument().getGroup(2), c.id), c.position, 1e-6)
                    << c.id;
            }
            // A group id read with no group returns 0 instead of failing.
            EXPECT_EQ(binding->getControlValue(nullptr, 100), 0.0) << "a group id without a group reads 0";
        });
}

TEST_F(CControlBindingValues, MasksNameGroupsOrFallBackToTheSelectedOne)
{
    addGroupsUpTo(3);
    const std::string tooLong(CGroupMask::maxDigits + 1, '7');
    struct MaskCase
    {
        juce::String mask;
        std::vector<int> groups;
    };
    // The masks are read as decimal bit sets over the groups. An empty mask, 0, 8 (bit 3, past the
    // three groups), letters and an over-long string all fall back to the selected group 1. 13 is
    // 8 + 4 + 1, and its unknown bit is simply dropped. Leading zeros before 4 still name group 2.
    const MaskCase cases[] = {
        {"5", {0, 2}},
        {"3", {0, 1}},
        {"7", {0, 1, 2}},
        {" 6", {1, 2}},
        {"0", {1}},
        {"", {1}},
        {"8", {1}},
        {"13", {0, 2}}, // bit 3 names no group
        {"abc", {1}},
        {juce::String(tooLong), {1}},
        {"000000000000000000000000000004", {2}},
    };
    CMessageThread::run(
        [&]
        {
            instrument().selectGroup(1);
            for (const auto& c : cases)
            {
                const auto groups = binding->getTargetGroups(CGroupMask(c.mask));
                std::vector<int> indices;
                for (auto* group : groups)
                    for (int i = 0; i < instrument().getNumGroups(); ++i)
                        if (instrument().getGroup(i) == group)
                            indices.push_back(i);
                EXPECT_EQ(indices, c.groups) << "mask \"" << c.mask.substring(0, 40) << "\"";
                // getTargetGroup returns the first group the mask resolves to.
                EXPECT_EQ(binding->getTargetGroup(CGroupMask(c.mask)),
                          instrument().getGroup(c.groups.front()));
            }

            // With no group selected, the fallback yields no group, and a group write is dropped.
            instrument().selectGroup(-1);
            EXPECT_TRUE(binding->getTargetGroups(CGroupMask("0")).isEmpty());
            EXPECT_EQ(binding->getTargetGroup(CGroupMask("")), nullptr);
            const float gain = instrument().getGroup(0)->params.gain;
            binding->setControlValue(binding->getTargetGroups(CGroupMask("")), 100, 1.0);
            EXPECT_EQ(instrument().getGroup(0)->params.gain, gain) << "no target group: nothing written";
        });
}

TEST_F(CControlBindingValues, AWidgetsMaskIsParsedOnceAndKeptWithIt)
{
    addGroupsUpTo(3);
    CMessageThread::run(
        [&]
        {
            auto knob = makeKnob(100, "4");
            // CGroupMask::of caches the parsed mask with the widget. Changing property "9"
            // afterwards keeps both the same object and the old mask 4, which is group 2.
            const auto* first = &CGroupMask::of(*knob);
            knob->getProperties().set("9", "1");
            EXPECT_EQ(&CGroupMask::of(*knob), first);
            EXPECT_TRUE(CGroupMask::of(*knob).names(2));
            // Knob id 100 at 1.0 writes +6 dB into the cached mask's group, group 2.
            binding->positionChanged(*knob, 1.0);
            EXPECT_FLOAT_EQ(instrument().getGroup(2)->params.gain, 6.0f);
        });
}

TEST_F(CControlBindingValues, ControllerIdsQueueControllersOnChannelOne)
{
    // Playback is prepared so that the rendered block delivers the queued controller events.
    processor->prepareToPlay(48000.0, 256);
    CMessageThread::run(
        [&]
        {
            // Controller ids are 200 + controller number, so 201 is controller 1, 327 is 127 and
            // 207 is 7. The value is position × 127 rounded. Reading a controller id returns 0,
            // since nothing is stored for it on this side.
            binding->setControlValue({}, 201, 0.5);    // controller 1 = 64 (63.5 rounds away from zero)
            binding->setControlValue({}, 327, 1.0);    // controller 127 = 127
            binding->setControlValue({}, 207, 0.0039); // 0.4953 rounds to 0
            EXPECT_EQ(binding->getControlValue(nullptr, 201), 0.0);
        });
    renderBlock(*processor);
    EXPECT_EQ(instrument().getControllerValue(1), 64);
    EXPECT_EQ(instrument().getControllerValue(127), 127);
    EXPECT_EQ(instrument().getControllerValue(7), 0);
}

TEST_F(CControlBindingValues, ControllerIdsPastMidisLastControllerAreIgnored)
{
    processor->prepareToPlay(48000.0, 256);
    renderBlock(*processor);
    std::vector<int> before;
    for (int c = 0; c < 128; ++c)
        before.push_back(instrument().getControllerValue(c));
    CMessageThread::run(
        [&]
        {
            // Ids 328 to 399 would name controllers 128 to 199, which MIDI does not have.
            for (int id = 328; id <= 399; ++id)
                binding->setControlValue({}, id, 1.0);
            // 1.2 × 127 is about 152, past the 127 a data byte allows, so nothing is sent.
            binding->setControlValue({}, 205, 1.2); // a value no data byte holds
        });
    renderBlock(*processor);
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ(instrument().getControllerValue(c), before[(size_t)c]) << "controller " << c;
}

TEST_F(CControlBindingValues, DoubleClickDefaults)
{
    // −1 means the id has no double-click default. Both gain defaults are 30/36 ≈ 0.833, which is
    // the position of 0 dB under −30 + 36p.
    const std::pair<int, double> cases[] = {
        {1, 0.5},    {2, 1.0 - 6.0 / 36.0},
        {3, 0.5},    {4, 0.0},
        {5, 0.0},    {6, 0.0},
        {7, 0.0},    {8, 1.0},
        {9, 0.5},    {10, 1.0},
        {11, -1.0},  {100, 1.0 - 6.0 / 36.0},
        {101, 0.5},  {102, 0.5},
        {103, 0.5},  {104, 0.5},
        {105, 0.0},  {106, 0.5},
        {107, 0.5},  {200, -1.0},
        {201, -1.0}, {400, 0.5},
        {401, 0.5},  {402, 0.5},
        {403, -1.0}, {404, -1.0},
        {405, 0.25}, {406, 0.3},
        {407, 0.5},  {414, 0.5},
        {0, -1.0},   {999, -1.0},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_NEAR(CControlBinding::getDefaultControlValue(id), expected, 1e-6) << id;
    // Equality is exact, so the default must be computed in float and then widened, not computed
    // in double.
    EXPECT_EQ(CControlBinding::getDefaultControlValue(2), static_cast<double>(1.0f - 6.0f / 36.0f))
        << "the gain knob's default is 0 dB's position in single precision";
}

TEST_F(CControlBindingValues, ChoicesStoreTheSelectedIndex)
{
    struct ChoiceCase
    {
        int id;
        int index;
        std::function<int(MInstrument&)> stored;
        int expected;
    };
    auto inst = [](int32_t MInstrumentParams::*f)
    { return [f](MInstrument& i) { return (int)(i.params.*f); }; };
    auto grp = [](int32_t MGroupParams::*f)
    { return [f](MInstrument& i) { return (int)(i.getGroup(0)->params.*f); }; };
    // Choices store the index as it is. The output bus is clamped at 15. Index −1 stores nothing,
    // so the 15 from the case before it remains.
    const ChoiceCase cases[] = {
        {1, 0, inst(&MInstrumentParams::interpolation), 0},
        {2, 2, inst(&MInstrumentParams::velocityCurve), 2},
        {3, 1, inst(&MInstrumentParams::voiceMode), 1},
        {4, 4, inst(&MInstrumentParams::lfoShape), 4},
        {5, 3, inst(&MInstrumentParams::lfoTarget), 3},
        {6, 2, inst(&MInstrumentParams::lfoDepthSource), 2},
        {7, 1, inst(&MInstrumentParams::filterType), 1},
        {200, 5, inst(&MInstrumentParams::delaySyncLeft), 5},
        {201, 13, inst(&MInstrumentParams::delaySyncRight), 13},
        {100, 5, grp(&MGroupParams::trigger), 5},
        {101, 3, grp(&MGroupParams::zoneSelection), 3},
        {102, 9, grp(&MGroupParams::output), 9},
        {102, 40, grp(&MGroupParams::output), 15}, // never past the last bus
        {102, -1, grp(&MGroupParams::output), 15}, // nothing selected: nothing stored
    };
    CMessageThread::run(
        [&]
        {
            const auto groups = binding->getTargetGroups(CGroupMask(""));
            for (const auto& c : cases)
            {
                binding->setChoice(groups, c.id, c.index);
                EXPECT_EQ(c.stored(instrument()), c.expected) << "combo " << c.id << " index " << c.index;
                EXPECT_EQ(binding->getChoice(groups.getFirst(), c.id), c.expected);
            }
        });
}

TEST_F(CControlBindingValues, NothingIsReadOrWrittenWhileALoadIsPending)
{
    // An instrument whose sample is missing: its load waits for the message thread to answer where
    // the sample is, so it stays pending for as long as this test holds the message thread.
    TestTempFolder folder;
    WudInstrument file;
    WudZone zone;
    zone.sampleName = "missing.wav";
    zone.params = makeZoneParams(0, 127, 0, 127, 60, 100);
    file.groups.push_back({"Only", {}, {zone}, {}});
    const auto path = folder.path("waits.wud");
    ASSERT_TRUE(writeFileBytes(path, writeWudInstrument(file)));

    // The whole block holds the message thread, so the load cannot finish while the edits below
    // are attempted.
    CMessageThread::run(
        [&]
        {
            auto knob = makeKnob(100);
            auto gainKnob = makeKnob(2);
            juce::ComboBox box;
            setProperties(box, 102);
            auto* hostGain = hostParameter("2");
            const float hostGainBefore = hostGain->getValue();
            // Once the load is queued, the binding must report the engine as busy, and every edit,
            // refresh and fader read below must be dropped.
            processor->loadInstrument(-1, path, {}, false);
            ASSERT_TRUE(processor->hasPendingJobs());
            EXPECT_TRUE(binding->isEngineBusy());
            binding->positionChanged(*knob, 1.0);
            binding->positionChanged(*gainKnob, 1.0);
            binding->choiceChanged(box);
            binding->refreshKnob(*gainKnob);
            // makeKnob leaves the knob at 0, so 0 here means the refresh did not run.
            EXPECT_EQ(gainKnob->getValue(), 0.0) << "no refresh while the groups may be rebuilt";
            EXPECT_FALSE(binding->getFaderPosition(*knob).has_value());
            EXPECT_EQ(hostGain->getValue(), hostGainBefore) << "the gain edit went nowhere";
        });
    // After the message thread is released, the test waits up to 10 seconds for the load to
    // finish, so teardown does not race it.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (processor->hasPendingJobs() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep(2);
    EXPECT_FALSE(processor->hasPendingJobs());
}
