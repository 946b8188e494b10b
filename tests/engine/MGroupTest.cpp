// Groups: note map, zone choice orders, activation conditions, key switches and exclusive groups.
#include "EngineFixture.h"

#include <chrono>
#include <map>

using MGroupTest = EngineTest;

namespace
{
// The keys of the voices started since the last call, as the zone values they play.
std::vector<float> zoneValues(const std::vector<MVoice*>& voices)
{
    // Constant zones play one value throughout, so the left sample of frame 0 identifies which
    // zone a voice plays.
    std::vector<float> values;
    for (MVoice* voice : voices)
    {
        float l = 0.0f, r = 0.0f;
        voice->getZone()->getFrame(0, l, r);
        values.push_back(l);
    }
    return values;
}
} // namespace

TEST_F(MGroupTest, NoteMapListsAZoneForExactlyItsKeysAndVelocities)
{
    MZone* zone = addConstantZone(0.5f, 1000, nullptr,
                                  [](MZoneParams& p)
                                  {
                                      p.keyLow = 60;
                                      p.keyHigh = 62;
                                      p.velocityLow = 1;
                                  });
    int lists = 0;
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 128; ++v)
            lists += group->zonesFor(k, v).size() == 1 && group->zonesFor(k, v)[0] == zone;
    // Keys 60 to 62 and velocities 1 to 127 give 3 × 127 = 381 lists that contain only this zone.
    EXPECT_EQ(lists, 381);
    // Velocity 0 lies below velocityLow, so key 61 lists nothing there.
    EXPECT_TRUE(group->zonesFor(61, 0).empty());
}

TEST_F(MGroupTest, ZonesWithRangesFromAFileOutsideTheMapAreHeldToIt)
{
    addConstantZone(0.5f, 1000, nullptr,
                    [](MZoneParams& p)
                    {
                        p.keyLow = -5;
                        p.keyHigh = 1000;
                        p.velocityLow = -1;
                        p.velocityHigh = 500;
                    });
    // Out-of-range bounds are clamped to 0..127, so the zone reaches both corners of the map.
    EXPECT_EQ(group->zonesFor(0, 0).size(), 1u);
    EXPECT_EQ(group->zonesFor(127, 127).size(), 1u);
}

TEST_F(MGroupTest, AddingTwoThousandZonesStaysFast)
{
    // Each zone enters only its own lists; rebuilding the whole map per zone would make this
    // take minutes.
    for (int i = 0; i < 2000; ++i)
        ASSERT_NE(addConstantZone(0.1f, 8, nullptr, [i](MZoneParams& p) { p.keyLow = p.keyHigh = i % 128; }),
                  nullptr);
    EXPECT_EQ(group->getNumZones(), 2000);
    // Key 5 is taken by i = 5, 133, …, 1925, which is 16 zones.
    EXPECT_EQ(group->zonesFor(5, 64).size(), 16u);
}

TEST_F(MGroupTest, StackStartsEveryAnsweringZoneInOrderForEachNote)
{
    addConstantZone(0.1f);
    addConstantZone(0.2f);
    addConstantZone(0.3f);
    // Each round uses a new key, so started holds only the voices of that note, in zone order.
    for (int round = 0; round < 2; ++round)
    {
        noteOn(60 + round);
        render(1);
        std::vector<float> started;
        for (MVoice* v : activeVoices())
            if (v->getKey() == 60 + round)
                started.push_back(zoneValues({v})[0]);
        EXPECT_EQ(started, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    }
}

TEST_F(MGroupTest, RoundRobinCyclesFromTheSecondZone)
{
    group->params.zoneSelection = WUDZoneSelectionRoundRobin;
    MZone* a = addConstantZone(0.1f);
    MZone* b = addConstantZone(0.2f);
    MZone* c = addConstantZone(0.3f);
    std::vector<MZone*> order;
    WUDRandom unused;
    for (int i = 0; i < 5; ++i)
        order.push_back(group->pickZone(60, 100, unused));
    EXPECT_EQ(order, (std::vector<MZone*>{b, c, a, b, c}));
}

TEST_F(MGroupTest, RandomRobinNeverRepeatsAndASingleZoneAlwaysPlays)
{
    group->params.zoneSelection = WUDZoneSelectionRandomRobin;
    // Key 40 is answered by only one zone, and key 60 by the three others.
    MZone* only = addConstantZone(0.1f, 1000, nullptr, [](MZoneParams& p) { p.keyLow = p.keyHigh = 40; });
    for (int k = 0; k < 3; ++k)
        addConstantZone(0.2f + 0.1f * k, 1000, nullptr, [](MZoneParams& p) { p.keyLow = 60; });
    WUDRandom random(12345);
    // A single answering zone plays every time, even with the last pick at 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(group->pickZone(40, 100, random), only);
    std::map<MZone*, int> counts;
    MZone* last = nullptr;
    for (int i = 0; i < 3000; ++i)
    {
        MZone* pick = group->pickZone(60, 100, random);
        // No zone is picked twice in a row, and over 3000 picks each of the three gets more than
        // 800.
        ASSERT_NE(pick, last);
        last = pick;
        ++counts[pick];
    }
    EXPECT_EQ(counts.size(), 3u);
    for (const auto& [zone, count] : counts)
        EXPECT_GT(count, 800);
    // And through MIDI: the single-zone key plays note after note.
    for (int i = 0; i < 3; ++i)
    {
        noteOn(40);
        render(1);
        // Each note on key 40 adds a voice, because the earlier ones are still sounding.
        EXPECT_EQ(activeVoices().size(), static_cast<std::size_t>(i + 1));
    }
}

TEST_F(MGroupTest, ExclusiveGroupsChokeEachOtherAndGroupZeroChokesNothing)
{
    addConstantZone(0.1f, 100000, nullptr,
                    [](MZoneParams& p)
                    {
                        p.keyLow = p.keyHigh = 42;
                        p.exclusiveGroup = 1;
                    });
    addConstantZone(0.2f, 100000, nullptr,
                    [](MZoneParams& p)
                    {
                        p.keyLow = p.keyHigh = 46;
                        p.exclusiveGroup = 1;
                    });
    addConstantZone(0.3f, 100000, nullptr, [](MZoneParams& p) { p.keyLow = p.keyHigh = 50; });
    addConstantZone(0.4f, 100000, nullptr, [](MZoneParams& p) { p.keyLow = p.keyHigh = 51; });
    noteOn(42);
    noteOn(50);
    // The voices on keys 42 and 50 start before the next notes arrive.
    render(4);
    noteOn(46);
    noteOn(51);
    // Key 46 shares exclusive group 1 with key 42, so it chokes 42. Keys 50 and 51 sit in group 0
    // and both keep playing.
    render(100);
    std::vector<int> keys;
    for (MVoice* v : activeVoices())
        keys.push_back(v->getKey());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{46, 50, 51}));
}

TEST_F(MGroupTest, KeySwitchLatchesItsGroupAndDeactivatesTheOthers)
{
    MGroup* legato = instrument.addGroup("legato");
    MGroup* staccato = instrument.addGroup("staccato");
    legato->params.trigger = WUDGroupTriggerNote;
    legato->params.triggerKey = 24;
    staccato->params.trigger = WUDGroupTriggerNote;
    staccato->params.triggerKey = 25;
    // The fixture's default group is taken out of play so that only the two switched groups answer
    // key 60.
    group->params.trigger = WUDGroupTriggerManual;
    instrument.deactivateGroup(group);
    addConstantZone(0.1f, 100000, legato, [](MZoneParams& p) { p.keyLow = 36; });
    addConstantZone(0.2f, 100000, staccato, [](MZoneParams& p) { p.keyLow = 36; });
    noteOn(25);
    // Releasing the switch key does not undo the latch.
    noteOff(25);
    noteOn(60);
    render(4);
    EXPECT_EQ(instrument.getActiveGroups(), (std::vector<MGroup*>{staccato}));
    EXPECT_EQ(zoneValues(activeVoices()), (std::vector<float>{0.2f}));
    // Key 24 switches to legato and clears staccato's active flag, as checked below.
    noteOn(24);
    noteOn(62);
    render(4);
    EXPECT_EQ(instrument.getActiveGroups(), (std::vector<MGroup*>{legato}));
    EXPECT_EQ(staccato->params.active, 0);
    EXPECT_EQ(legato->params.active, 1);
}

TEST_F(MGroupTest, ChannelProgramAndControllerConditionsFollowEveryEvent)
{
    MGroup* channel3 = instrument.addGroup("channel 3");
    channel3->params.trigger = WUDGroupTriggerChannel;
    channel3->params.triggerChannel = 3;
    MGroup* program5 = instrument.addGroup("program 5");
    program5->params.trigger = WUDGroupTriggerProgram;
    program5->params.triggerProgram = 5;
    MGroup* wheel = instrument.addGroup("wheel");
    wheel->params.trigger = WUDGroupTriggerController;
    wheel->params.triggerController = 1;
    wheel->params.triggerControllerLow = 64;
    wheel->params.triggerControllerHigh = 127;
    // A controller number from a file outside 0..127 names no controller.
    MGroup* broken = instrument.addGroup("broken");
    broken->params.trigger = WUDGroupTriggerController;
    broken->params.triggerController = 100000;
    broken->params.triggerControllerLow = 0;
    broken->params.triggerControllerHigh = 127;

    // The controller event arrives on channel 3, so the channel condition and the wheel range
    // 64..127 both hold after it.
    controller(1, 100, 0, 3);
    instrument.addMidiEvent(0xC0, 3, 5, 0, 0);
    render(1);
    // Conditions read the stored values before the event updates them: the program change sees
    // the wheel's value, but not its own program.
    EXPECT_TRUE(instrument.isGroupActive(channel3));
    EXPECT_TRUE(instrument.isGroupActive(wheel));
    EXPECT_FALSE(instrument.isGroupActive(program5));
    // A note on channel 0 ends the channel 3 condition, and program5 now sees the stored program
    // 5.
    noteOn(60, 100, 0, 0);
    render(1);
    EXPECT_FALSE(instrument.isGroupActive(channel3));
    EXPECT_TRUE(instrument.isGroupActive(program5));
    controller(1, 10);
    // Moving controller 1 to 10 takes the wheel out of its range. Group broken never activates,
    // whatever the controllers hold.
    controller(2, 0);
    render(1);
    EXPECT_FALSE(instrument.isGroupActive(wheel));
    EXPECT_FALSE(instrument.isGroupActive(broken));
}

TEST_F(MGroupTest, MutedGroupLeavesAtTheNextEventAndTheDelegateHearsOfIt)
{
    struct Counter : WUDDelegate
    {
        int changes = 0;
        void activeGroupsChanged() override { ++changes; }
    } counter;
    instrument.setDelegate(&counter);
    group->params.muted = 1;
    // Any event serves here: controller 20 only gives the instrument an event at which to drop the
    // muted group.
    controller(20, 1);
    render(1);
    EXPECT_FALSE(instrument.isGroupActive(group));
    EXPECT_EQ(counter.changes, 1);
    // Activating an active group, or deactivating an inactive one, reports nothing.
    instrument.deactivateGroup(group);
    EXPECT_EQ(counter.changes, 1);
    instrument.activateGroup(group);
    instrument.activateGroup(group);
    // Only the first activation is a change, so the count rises to 2 and the second call adds
    // nothing.
    EXPECT_EQ(counter.changes, 2);
    instrument.setDelegate(nullptr);
}

TEST_F(MGroupTest, FixedVelocityChoosesByTheEventButPlaysAtTheFixedValue)
{
    instrument.params.fixedVelocity = 127;
    instrument.params.velocityRangeDb = -48;
    addConstantZone(0.5f, 100000, nullptr, [](MZoneParams& p) { p.velocityHigh = 30; });
    // Velocity 20 picks the zone whose range ends at 30, yet at the fixed velocity 127 the full
    // value 0.5 is heard, with no cut from the −48 dB range.
    noteOn(60, 20);
    const auto out = render(2);
    EXPECT_FLOAT_EQ(out[0][1], 0.5f);
    noteOn(62, 100);
    render(1);
    // Velocity 100 is above that zone's range, so no new voice starts and only the first one
    // remains.
    EXPECT_EQ(activeVoices().size(), 1u);
}
