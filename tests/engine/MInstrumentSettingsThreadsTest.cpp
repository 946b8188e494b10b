// Settings changed on other threads while the audio thread renders with voices playing and the
// LFO, the master filter and the effects on, and controllers change settings on the rendering
// thread itself: every field and every derived value crosses threads whole. Run under
// ThreadSanitizer by scripts/test; the checks on the audio thread's LFO and filter hold in any
// build.
#include "MGroup.h"
#include "MInstrument.h"
#include "MZone.h"
#include "TestZones.h"
#include "WUDSharedField.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr int shapes = 5;
constexpr int blockFrames = 128;
constexpr int channels = 32;
// Each writer makes at least this many changes, and goes on until the audio thread has rendered
// this many blocks meanwhile.
constexpr int writes = 1500;
constexpr long blocksWhileWriting = 200;

using LfoTable = std::array<float, MLFO::kTableSize + 1>;

LfoTable tableOf(int shape)
{
    float table[MLFO::kTableSize + 1];
    MLFO::buildTable(shape, table);
    LfoTable out;
    std::copy(std::begin(table), std::end(table), out.begin());
    return out;
}

// Whether the LFO's table is one shape's whole table, not a mix of two.
bool holdsOneWholeTable(const MLFO& lfo, const std::vector<LfoTable>& tables)
{
    for (const LfoTable& table : tables)
    {
        bool same = true;
        for (int k = 0; k <= MLFO::kTableSize && same; ++k)
            same = lfo.getTableEntry(k) == table[static_cast<std::size_t>(k)];
        if (same)
            return true;
    }
    return false;
}

bool sameCoefficients(const MBiquadSection& a, const MBiquadSection& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

// Everything the audio thread derives from the records, as it holds it.
struct Derived
{
    float gainTarget = 0.0f, panLeft = 0.0f, panRight = 0.0f;
    LfoTable lfoTable{};
    std::uint32_t lfoIncrement = 0;
    MBiquadSection filterLeft, filterRight;
    bool filterOn = false;
    MEffectsRack::Settings effects;
    std::vector<MZoneDerived> zones;
};

Derived derivedOf(const MInstrument& instrument)
{
    Derived d;
    d.gainTarget = instrument.getGainTarget();
    d.panLeft = instrument.getPanLeft();
    d.panRight = instrument.getPanRight();
    for (int k = 0; k <= MLFO::kTableSize; ++k)
        d.lfoTable[static_cast<std::size_t>(k)] = instrument.getLfo().getTableEntry(k);
    d.lfoIncrement = instrument.getLfo().getIncrement();
    d.filterLeft = instrument.getMasterFilter(0);
    d.filterRight = instrument.getMasterFilter(1);
    d.effects = instrument.getEffects().getSettings();
    for (int g = 0; g < instrument.getNumGroups(); ++g)
        for (int z = 0; z < instrument.getGroup(g)->getNumZones(); ++z)
            d.zones.push_back(instrument.getGroup(g)->getZone(z)->getDerived());
    return d;
}

// What the records give now: every record marked and derived again by a block.
Derived freshDerivation(MInstrument& instrument)
{
    instrument.updateParameters();
    for (int g = 0; g < instrument.getNumGroups(); ++g)
        instrument.getGroup(g)->updateZones();
    renderTestBlock(instrument, 2, 16);
    return derivedOf(instrument);
}

void expectSameDerived(const Derived& held, const Derived& fresh)
{
    EXPECT_EQ(held.gainTarget, fresh.gainTarget);
    EXPECT_EQ(held.panLeft, fresh.panLeft);
    EXPECT_EQ(held.panRight, fresh.panRight);
    EXPECT_EQ(held.lfoTable, fresh.lfoTable) << "LFO shape";
    EXPECT_EQ(held.lfoIncrement, fresh.lfoIncrement) << "LFO rate";
    EXPECT_TRUE(sameCoefficients(held.filterLeft, fresh.filterLeft)) << "master filter";
    EXPECT_TRUE(sameCoefficients(held.filterRight, fresh.filterRight));
    EXPECT_TRUE(held.effects == fresh.effects) << "effect settings";
    ASSERT_EQ(held.zones.size(), fresh.zones.size());
    for (std::size_t z = 0; z < held.zones.size(); ++z)
    {
        const MZoneDerived& a = held.zones[z];
        const MZoneDerived& b = fresh.zones[z];
        EXPECT_TRUE(a.attackCoef == b.attackCoef && a.decayCoef == b.decayCoef &&
                    a.releaseCoef == b.releaseCoef && a.sustainLevel == b.sustainLevel &&
                    a.panLeft == b.panLeft && a.panRight == b.panRight && a.zoneGain == b.zoneGain)
            << "zone " << z;
    }
}

// The seam's one interleaving: once a derivation has read the named record (the instrument's
// when group is null), another writer's change is made in full on a thread of its own.
struct Interleaving
{
    const MGroup* group = nullptr;
    std::function<void()> otherWriter;
    std::atomic<bool> done{false};
};
Interleaving* interleaving = nullptr;

void writeWhileRead(MInstrument&, const MGroup* group)
{
    if (interleaving == nullptr || group != interleaving->group || interleaving->done.exchange(true))
        return;
    std::thread(interleaving->otherWriter).join();
}

// Stops and joins the threads however the test ends.
struct Threads
{
    std::vector<std::thread> running;
    ~Threads() { join(); }
    void join()
    {
        for (std::thread& thread : running)
            if (thread.joinable())
                thread.join();
    }
};
// A field that a writer writes without atomics before it marks its record, the record whose
// derivation reads it, and what that derivation read.
int earlierWritersField = 0;
const MGroup* fieldReader = nullptr;
int fieldAsDerived = 0;

void readEarlierWritersField(MInstrument&, const MGroup* group)
{
    if (group == fieldReader)
        fieldAsDerived = earlierWritersField;
}
} // namespace

class MInstrumentSettingsThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepareTestInstrument(instrument);
        instrument.setSampleRate(48000.0f);
        for (int g = 1; g < 3; ++g)
            instrument.activateGroup(instrument.addGroup("G" + std::to_string(g)));
        for (int g = 0; g < instrument.getNumGroups(); ++g)
        {
            MGroup* group = instrument.getGroup(g);
            for (int z = 0; z < 2; ++z)
            {
                // Long looping zones, so that voices keep sounding through the whole test.
                MZone* zone = zones.make(instrument, 4000, 2,
                                         [z](std::int64_t f, int)
                                         { return static_cast<float>((f * (z + 3)) % 200) / 200.0f - 0.5f; });
                ASSERT_NE(zone, nullptr);
                zone->params.playMode = WUDPlayModeLoop;
                zone->params.loopStart = 100;
                zone->params.loopEnd = 3900;
                zone->params.release = 50.0f;
                ASSERT_TRUE(group->addZone(zone));
            }
        }
        MInstrumentParams& p = instrument.params;
        p.lfoDepth = 0.5f;
        p.lfoRate = 6.0f;
        p.lfoTarget = WUDLfoTargetPitch;
        p.lfoDepthSource = WUDLfoDepthSourceNone;
        p.filterType = WUDFilterTypeLowPass;
        p.filterCutoff = 0.4f;
        p.distortionEnable = p.delayEnable = p.chorusEnable = p.reverbEnable = 1;
        instrument.updateParameters();
    }

    MInstrument instrument;
    TestZoneFactory zones;
};

TEST_F(MInstrumentSettingsThreads, SettingsChangedOnEveryThreadWhileVoicesRender)
{
    std::vector<LfoTable> tables;
    for (int shape = 0; shape < shapes; ++shape)
        tables.push_back(tableOf(shape));

    std::atomic<int> writersLeft{3};
    std::atomic<long> blocks{0};
    std::atomic<bool> tornLfo{false}, tornFilter{false};
    Threads threads;

    // The audio thread: notes, and controllers that write settings and recompute on this thread.
    threads.running.emplace_back(
        [&]
        {
            std::vector<std::vector<float>> buffers(channels, std::vector<float>(blockFrames));
            std::vector<float*> pointers;
            for (auto& buffer : buffers)
                pointers.push_back(buffer.data());
            constexpr int controllers[] = {1, 6, 7, 10, 11, 72, 73, 74, 75, 76, 91};
            for (int i = 0; writersLeft.load() > 0; ++i)
            {
                const int key = 40 + i % 40;
                instrument.addMidiEvent(0x90, i % 4, key, 30 + i % 90, 0);
                instrument.addMidiEvent(0x80, i % 4, 40 + (i + 20) % 40, 0, 64);
                const int number = controllers[i % std::size(controllers)];
                instrument.addMidiEvent(0xB0, 0, number, number == 6 ? 1 + i % 12 : i % 128, 32);
                instrument.addMidiEvent(0xA0, 0, key, i % 128, 96);
                instrument.addMidiEvent(0xE0, 0, i % 128, i % 128, 100);
                instrument.renderBlock(pointers.data(), channels, blockFrames);
                if (!holdsOneWholeTable(instrument.getLfo(), tables))
                    tornLfo = true;
                if (!sameCoefficients(instrument.getMasterFilter(0), instrument.getMasterFilter(1)))
                    tornFilter = true;
                blocks.fetch_add(1);
            }
        });

    // A host: parameter values on a thread of its own, each written and then recomputed.
    threads.running.emplace_back(
        [&]
        {
            MInstrumentParams& p = instrument.params;
            float* const fields[] = {&p.gain,
                                     &p.pan,
                                     &p.glideTime,
                                     &p.lfoRate,
                                     &p.lfoDepth,
                                     &p.filterCutoff,
                                     &p.distortionDrive,
                                     &p.distortionGain,
                                     &p.distortionMix,
                                     &p.delayTime,
                                     &p.delayFeedback,
                                     &p.delayMix,
                                     &p.chorusFrequency,
                                     &p.chorusMod,
                                     &p.chorusMix,
                                     &p.reverbSize,
                                     &p.reverbDamping,
                                     &p.reverbWidth,
                                     &p.reverbMix};
            float MGroupParams::*const groupFields[] = {
                &MGroupParams::gain,    &MGroupParams::attack, &MGroupParams::decay, &MGroupParams::sustain,
                &MGroupParams::release, &MGroupParams::pan,    &MGroupParams::tune};
            for (int i = 0; i < writes || blocks.load() < blocksWhileWriting; ++i)
            {
                const float x = static_cast<float>(i % 100) / 100.0f;
                WUDStoreField(*fields[static_cast<std::size_t>(i) % std::size(fields)], x);
                if (i % 7 == 0)
                    WUDStoreField(p.delayEnable, i % 14 == 0 ? 1 : 0);
                instrument.updateParameters();
                MGroup* group = instrument.getGroup(i % instrument.getNumGroups());
                WUDStoreField(group->params.*
                                  groupFields[static_cast<std::size_t>(i) % std::size(groupFields)],
                              2.0f * x - 0.5f);
                group->updateZones();
            }
            writersLeft.fetch_sub(1);
        });

    // An editor: choices and switches, reads for its refresh, and state saves.
    threads.running.emplace_back(
        [&]
        {
            MInstrumentParams& p = instrument.params;
            for (int i = 0; i < writes || blocks.load() < blocksWhileWriting; ++i)
            {
                // 7 names no shape: the table stays the last shape's.
                WUDStoreField(p.lfoShape, i % 6 == 5 ? 7 : i % shapes);
                WUDStoreField(p.lfoTarget, i % 4);
                WUDStoreField(p.lfoDepthSource, i % 4);
                WUDStoreField(p.filterType, 1 + i % 2);
                WUDStoreField(p.voiceMode, i % 3);
                WUDStoreField(p.interpolation, i % 3);
                WUDStoreField(p.velocityCurve, i % 3);
                WUDStoreField(p.fixedVelocity, i % 128);
                WUDStoreField(p.velocityRangeDb, -(i % 60));
                WUDStoreField(p.delaySyncLeft, i % 14);
                instrument.updateParameters();
                MGroup* group = instrument.getGroup(i % instrument.getNumGroups());
                WUDStoreField(group->params.zoneSelection, i % 5);
                WUDStoreField(group->params.output, i % 16);
                WUDStoreField(group->params.releaseTrigger, i % 9 == 0 ? 1 : 0);
                WUDStoreField(group->params.releaseDecay, static_cast<float>(i % 500));
                WUDStoreField(group->params.muted, i % 11 == 0 ? 1 : 0);
                if (i % 5 == 0)
                    instrument.deactivateGroup(group);
                else
                    instrument.activateGroup(group);
                // What a refresh and a state save read: values some writer stored whole.
                const MInstrumentParams saved = WUDLoadRecord(p);
                const MGroupParams savedGroup = WUDLoadRecord(group->params);
                EXPECT_TRUE(saved.filterType == WUDFilterTypeLowPass ||
                            saved.filterType == WUDFilterTypeHighPass);
                EXPECT_TRUE(savedGroup.output >= 0 && savedGroup.output < 16);
            }
            writersLeft.fetch_sub(1);
        });

    // The editor's pitch-bend control, which reads the bend range that controller 6 sets.
    threads.running.emplace_back(
        [&]
        {
            for (int i = 0; i < writes || blocks.load() < blocksWhileWriting; ++i)
                instrument.setPitchBend(static_cast<float>(i % 21 - 10) / 10.0f);
            writersLeft.fetch_sub(1);
        });

    threads.join();
    EXPECT_GE(blocks.load(), blocksWhileWriting);
    EXPECT_FALSE(tornLfo) << "the audio thread's LFO held a table made of two shapes";
    EXPECT_FALSE(tornFilter) << "the master filter's sections held coefficients of two designs";

    // Once the threads are done and the events they queued are dispatched (controllers change
    // settings), the last settings take effect at the next block.
    renderTestBlock(instrument, 2, blockFrames);
    renderTestBlock(instrument, 2, blockFrames);
    instrument.params.lfoShape = WUDLfoShapeSaw;
    instrument.params.lfoRate = 4.0f;
    instrument.params.filterType = WUDFilterTypeHighPass;
    instrument.params.filterCutoff = 0.3f;
    instrument.updateParameters();
    renderTestBlock(instrument, 2, blockFrames);
    EXPECT_TRUE(holdsOneWholeTable(instrument.getLfo(), {tables[WUDLfoShapeSaw]}));
    EXPECT_EQ(instrument.getLfo().getIncrement(), MLFO::incrementFor(4.0f, 48000.0f));
    MBiquadSection left, right;
    ASSERT_TRUE(WUDDesignMasterFilter(left, right, instrument.params, 48000.0f));
    EXPECT_TRUE(sameCoefficients(instrument.getMasterFilter(0), left));
    EXPECT_TRUE(sameCoefficients(instrument.getMasterFilter(1), right));
}

// A host may set the rate (prepareToPlay, no block rendering) while its parameters change on
// another thread: the LFO follows the last rate set, whichever thread changed a setting last.
TEST_F(MInstrumentSettingsThreads, ARateSetWhileAnotherThreadChangesSettings)
{
    std::atomic<bool> rateDone{false};
    Threads threads;
    threads.running.emplace_back(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                instrument.setSampleRate(i % 2 == 0 ? 44100.0f : 96000.0f);
            instrument.setSampleRate(44100.0f);
            rateDone = true;
        });
    threads.running.emplace_back(
        [&]
        {
            for (int i = 0; i < writes || !rateDone.load(); ++i)
            {
                WUDStoreField(instrument.params.lfoRate, static_cast<float>(1 + i % 9));
                instrument.updateParameters();
                MGroup* group = instrument.getGroup(i % instrument.getNumGroups());
                WUDStoreField(group->params.attack, static_cast<float>(i % 3));
                group->updateZones();
            }
        });
    threads.join();
    renderTestBlock(instrument, 2, blockFrames);
    EXPECT_EQ(instrument.getLfo().getIncrement(), MLFO::incrementFor(instrument.params.lfoRate, 44100.0f));
    instrument.params.lfoRate = 2.0f;
    instrument.updateParameters();
    renderTestBlock(instrument, 2, blockFrames);
    EXPECT_EQ(instrument.getLfo().getIncrement(), MLFO::incrementFor(2.0f, 44100.0f));
}

// Two writers change different fields of one record: the first reads the record for its
// derivation, the second writes and marks meanwhile, then the first derivation completes. Once
// both are done, one more block puts what the final record gives in force, every derived value.
TEST_F(MInstrumentSettingsThreads, AChangeMadeWhileAnotherIsDerivedIsNotLost)
{
    struct Case
    {
        const char* name;
        int group; // -1: the instrument's record
        // The second runs where the block holds structureMutex: it is handed the group.
        std::function<void(MInstrument&, MGroup*)> first, second;
    };
    const Case cases[] = {
        {"instrument", -1,
         [](MInstrument& instrument, MGroup*)
         {
             MInstrumentParams& p = instrument.params;
             WUDStoreField(p.gain, -6.0f);
             WUDStoreField(p.lfoRate, 3.0f);
             WUDStoreField(p.delayMix, 0.3f);
             instrument.updateParameters();
         },
         [](MInstrument& instrument, MGroup*)
         {
             MInstrumentParams& p = instrument.params;
             WUDStoreField(p.pan, 0.5f);
             WUDStoreField(p.lfoShape, WUDLfoShapeSquare);
             WUDStoreField(p.filterCutoff, 0.7f);
             WUDStoreField(p.reverbMix, 0.6f);
             instrument.updateParameters();
         }},
        {"group", 1,
         [](MInstrument&, MGroup* group)
         {
             WUDStoreField(group->params.gain, -6.0f);
             group->updateZones();
         },
         [](MInstrument&, MGroup* group)
         {
             WUDStoreField(group->params.pan, 0.5f);
             WUDStoreField(group->params.attack, 2.0f);
             group->updateZones();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderTestBlock(instrument, 2, blockFrames);
        MGroup* group = c.group < 0 ? nullptr : instrument.getGroup(c.group);
        Interleaving between;
        between.group = group;
        between.otherWriter = [&] { c.second(instrument, group); };
        interleaving = &between;
        instrument.setSettingsReadHook(writeWhileRead);
        c.first(instrument, group);
        renderTestBlock(instrument, 2, blockFrames);
        EXPECT_TRUE(between.done) << "the second writer wrote while the first's reading was derived";
        instrument.setSettingsReadHook(nullptr);
        interleaving = nullptr;
        renderTestBlock(instrument, 2, blockFrames);
        expectSameDerived(derivedOf(instrument), freshDerivation(instrument));
    }
}

// Automation on one thread and a person's knob on another write different fields of the
// instrument's and the groups' records while a third thread renders: once they stop, one more
// block puts what the final records give in force.
TEST_F(MInstrumentSettingsThreads, WhatDerivesFollowsTheFinalRecordsOfTwoWriters)
{
    std::atomic<bool> rendering{true};
    std::atomic<long> blocks{0};
    Threads renderer;
    renderer.running.emplace_back(
        [&]
        {
            for (int i = 0; rendering.load(); ++i)
            {
                instrument.addMidiEvent(0x90, 0, 40 + i % 40, 100, 0);
                renderTestBlock(instrument, 2, blockFrames);
                blocks.fetch_add(1);
            }
        });
    Threads writers;
    writers.running.emplace_back(
        [&]
        {
            MInstrumentParams& p = instrument.params;
            for (int i = 0; i < writes || blocks.load() < blocksWhileWriting; ++i)
            {
                const float x = static_cast<float>(i % 100) / 100.0f;
                WUDStoreField(p.gain, -20.0f * x);
                WUDStoreField(p.lfoRate, 1.0f + 8.0f * x);
                WUDStoreField(p.filterCutoff, 0.1f + 0.8f * x);
                WUDStoreField(p.delayMix, x);
                WUDStoreField(p.chorusMod, x);
                instrument.updateParameters();
                MGroup* group = instrument.getGroup(i % instrument.getNumGroups());
                WUDStoreField(group->params.gain, -12.0f * x);
                WUDStoreField(group->params.attack, 2.0f * x);
                group->updateZones();
            }
        });
    writers.running.emplace_back(
        [&]
        {
            MInstrumentParams& p = instrument.params;
            for (int i = 0; i < writes || blocks.load() < blocksWhileWriting; ++i)
            {
                const float x = static_cast<float>(i % 100) / 100.0f;
                WUDStoreField(p.pan, 2.0f * x - 1.0f);
                WUDStoreField(p.lfoShape, i % shapes);
                WUDStoreField(p.filterType, 1 + i % 2);
                WUDStoreField(p.reverbMix, x);
                WUDStoreField(p.distortionDrive, x);
                instrument.updateParameters();
                MGroup* group = instrument.getGroup(i % instrument.getNumGroups());
                WUDStoreField(group->params.pan, 2.0f * x - 1.0f);
                WUDStoreField(group->params.release, 2.0f * x);
                group->updateZones();
            }
        });
    writers.join();
    rendering = false;
    renderer.join();
    EXPECT_GE(blocks.load(), blocksWhileWriting);

    renderTestBlock(instrument, 2, blockFrames);
    expectSameDerived(derivedOf(instrument), freshDerivation(instrument));
}

// Two writers that nothing orders mark one record, the second after the first, and the audio
// thread takes the second's mark. The first writer's fields reach it all the same: each mark
// carries the writes of every writer before it, not only the last one's. ThreadSanitizer reports
// the first writer's field as raced where the second's mark ends the first's release sequence (a
// plain store does; a read-modify-write continues it).
TEST_F(MInstrumentSettingsThreads, AMarkTakenAfterTwoWritersCarriesTheFirstWritersFields)
{
    for (const int groupIndex : {-1, 1})
    {
        SCOPED_TRACE(groupIndex < 0 ? "instrument" : "group");
        renderTestBlock(instrument, 2, blockFrames);
        MGroup* group = groupIndex < 0 ? nullptr : instrument.getGroup(groupIndex);
        auto mark = [&]
        {
            if (group != nullptr)
                group->updateZones();
            else
                instrument.updateParameters();
        };
        earlierWritersField = 0;
        fieldAsDerived = 0;
        fieldReader = group;
        // Relaxed only: the writers take turns through it without synchronising with each other.
        std::atomic<int> marks{0};
        std::thread first(
            [&]
            {
                earlierWritersField = 7;
                mark();
                marks.store(1, std::memory_order_relaxed);
            });
        std::thread second(
            [&]
            {
                while (marks.load(std::memory_order_relaxed) != 1)
                    std::this_thread::yield();
                mark();
                marks.store(2, std::memory_order_relaxed);
            });
        while (marks.load(std::memory_order_relaxed) != 2)
            std::this_thread::yield();
        instrument.setSettingsReadHook(readEarlierWritersField);
        renderTestBlock(instrument, 2, blockFrames);
        instrument.setSettingsReadHook(nullptr);
        first.join();
        second.join();
        EXPECT_EQ(fieldAsDerived, 7);
    }
}
