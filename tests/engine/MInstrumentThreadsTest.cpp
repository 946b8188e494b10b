// The instrument under concurrent use: the audio thread renders while other threads queue MIDI,
// (de)activate and select groups and ask for all voices to be released.
#include "MGroup.h"
#include "MInstrument.h"
#include "MVoice.h"
#include "TestZones.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Four manually triggered groups each get a two-channel, 4000-frame ramp zone, and then three
// threads run at once: one renders, one queues notes and sustain changes, and one toggles groups,
// selections and releases.
TEST(MInstrumentThreads, RenderingWhileOtherThreadsQueueEventsAndSwitchGroups)
{
    MInstrument instrument;
    prepareTestInstrument(instrument);
    TestZoneFactory factory;
    std::vector<MGroup*> groups{instrument.getGroup(0)};
    for (int g = 1; g < 4; ++g)
        groups.push_back(instrument.addGroup("group"));
    for (MGroup* group : groups)
    {
        group->params.trigger = WUDGroupTriggerManual;
        MZone* zone =
            factory.make(instrument, 4000, 2, [](std::int64_t f, int) { return (f % 100) / 100.0f; });
        ASSERT_NE(zone, nullptr);
        group->addZone(zone);
    }

    std::atomic<bool> running{true};
    std::atomic<long> blocks{0};
    // The audio thread renders 32 channels of 128 frames until it is told to stop, counting each
    // block.
    std::thread audio(
        [&]
        {
            std::vector<std::vector<float>> buffers(32, std::vector<float>(128));
            std::vector<float*> channels;
            for (auto& buffer : buffers)
                channels.push_back(buffer.data());
            while (running.load())
            {
                instrument.renderBlock(channels.data(), 32, 128);
                blocks.fetch_add(1);
            }
        });
    std::thread midi(
        [&]
        {
            for (int i = 0; i < 4000; ++i)
            {
                // Note-ons spread over 16 channels and keys 36 to 83, and each note-off targets
                // the key 24 steps further round the same range; every hundredth step the sustain
                // controller 64 alternates between 127 and 0.
                instrument.addMidiEvent(0x90, i % 16, 36 + i % 48, 1 + i % 127, i % 128);
                instrument.addMidiEvent(0x80, i % 16, 36 + (i + 24) % 48, 0, -1);
                if (i % 100 == 0)
                    instrument.addMidiEvent(0xB0, 0, 64, i % 200 < 100 ? 127 : 0, 0);
            }
        });
    std::thread editor(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                MGroup* group = groups[static_cast<std::size_t>(i) % groups.size()];
                // Every third step deactivates a group and the other steps activate one;
                // selectGroup(i % 5) also reaches index 4, one past the four groups.
                if (i % 3 == 0)
                    instrument.deactivateGroup(group);
                else
                    instrument.activateGroup(group);
                instrument.selectGroup(i % 5);
                (void)instrument.isGroupActive(group);
                (void)instrument.getActiveGroups();
                // Every 250 steps all voices are released, with the second argument true on every
                // other such call.
                if (i % 250 == 0)
                    instrument.releaseAllVoices(false, i % 500 == 0);
            }
        });
    midi.join();
    editor.join();
    // Let the audio thread take the last events.
    const long seen = blocks.load();
    // The loop waits for ten blocks beyond the count taken after both joins, yielding to the audio
    // thread while it waits.
    while (blocks.load() < seen + 10)
        std::this_thread::yield();
    running.store(false);
    audio.join();
    EXPECT_GT(blocks.load(), 10);
}

TEST(MInstrumentThreads, ARebuildOfThePoolAndGroupsDuringRenderingIsSafe)
{
    MInstrument instrument;
    prepareTestInstrument(instrument);
    TestZoneFactory factory;
    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            std::vector<std::vector<float>> buffers(2, std::vector<float>(64));
            float* channels[] = {buffers[0].data(), buffers[1].data()};
            while (running.load())
            {
                // A note-on is queued before every block, so voices keep starting while the pool
                // and groups are rebuilt.
                instrument.addMidiEvent(0x90, 0, 60, 100, 0);
                instrument.renderBlock(channels, 2, 64);
            }
        });
    // A loader's steps: clear, groups and zones, a new pool.
    for (int load = 0; load < 50; ++load)
    {
        instrument.clear();
        MGroup* group = instrument.addGroup("loaded");
        for (int z = 0; z < 4; ++z)
            group->addZone(factory.make(instrument, 500, 1, [](std::int64_t, int) { return 0.25f; }));
        instrument.activateGroup(group);
        // Polyphony cycles through 4 to 11; the last load, 49, asks for 4 + 1 = 5 voices, which
        // the final check expects.
        instrument.params.polyphonyRequested = 4 + load % 8;
        instrument.applyEngineSettings();
        instrument.buildVoices();
    }
    running.store(false);
    audio.join();
    EXPECT_EQ(instrument.getNumVoices(), 4 + 49 % 8);
}
