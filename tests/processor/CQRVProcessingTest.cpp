/*
 * Exercises the processor's audio path from end to end, through a fixture that writes a
 * three-group instrument into a temporary folder, points a processor at that folder, waits for the
 * load job to finish, and prepares the processor at 48 kHz with 64-sample blocks. Each test sends
 * notes and controllers through processBlock, then checks which output channels and meters carry
 * sound and how disabled or non-stereo buses are handled. Other tests check that rates no host
 * runs at are turned away, that blocks and audio-thread parameter changes neither allocate nor
 * take a blocking lock, and that offline rendering reaches the engine. Because the folder is
 * declared before the processor handle, C++ destroys the processor first, so the instrument file
 * is still there while the processor is torn down.
 */
#include "CMessageThread.h"
#include "CQRV.h"
#include "CQRVTestInstruments.h"
#include "CQRVTestParameters.h"
#include "MGroup.h"
#include "TestAllocationCounter.h"
#include "TestTempFolder.h"

#include <gtest/gtest.h>

namespace
{
// A processor playing a three-group instrument whose groups play into buses 0, 1 and 2.
class CQRVProcessing : public ::testing::Test
{
protected:
    // makeProcessorTestInstrument activates only group 0, so every group is switched on here so
    // that buses 0, 1 and 2 all receive sound.
    void SetUp() override
    {
        auto instrument = makeProcessorTestInstrument("Buses", 3);
        for (auto& group : instrument.groups)
            group.params.active = 1;
        // The file must be on disk before load() sets the folder, so that the folder's load job
        // finds it; a failed write stops the test here.
        ASSERT_TRUE(writeFileBytes(folder.path("Buses.wud"), writeWudInstrument(instrument)));
        ASSERT_NO_FATAL_FAILURE(load(processor));
    }

    // Polls the processor's job queue every 2 ms, for at most 10 seconds, then checks the load
    // result even if the deadline passed. ASSERT only leaves this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    void load(CQRV& into)
    {
        into.setInstrumentFolder(folder.root());
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (into.hasPendingJobs() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep(2);
        ASSERT_TRUE(into.didLoadSucceed());
        // 64 matches the block length of every buffer the tests pass to processBlock.
        into.prepareToPlay(48000.0, 64);
    }

    void play(juce::AudioBuffer<float>& buffer, int key) { play(processor, buffer, key); }

    // Sends one note-on at sample 3 of the block. processBlock takes the MidiBuffer by reference,
    // so the check afterwards shows that the processor leaves nothing in it.
    static void play(CQRV& into, juce::AudioBuffer<float>& buffer, int key)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8)100), 3);
        into.processBlock(buffer, midi);
        EXPECT_TRUE(midi.isEmpty()) << "the plug-in emits no MIDI";
    }

    TestTempFolder folder;
    CProcessorHandle processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
};
} // namespace

TEST_F(CQRVProcessing, EachGroupReachesItsOwnBusAndTheMetersFollowThem)
{
    // 32 channels are 16 stereo buses, and groups 0 to 2 play into buses 0 to 2, which are
    // channels 0 to 5.
    juce::AudioBuffer<float> buffer(32, 64);
    play(buffer, 60);
    // Twenty blocks let the voices settle, so the last block read below carries steady sound.
    for (int i = 0; i < 20; ++i)
        play(buffer, 62);
    for (int channel = 0; channel < 32; ++channel)
    {
        // Only the last block's 64 samples are measured, because the buffer is handed back to
        // processBlock each time.
        const float level = buffer.getMagnitude(channel, 0, 64);
        if (channel < 6)
            EXPECT_GT(level, 0.01f) << channel;
        else
            EXPECT_EQ(level, 0.0f) << channel;
        // The meters are indexed by channel, and the same split must show in them as in the audio:
        // a level on channels 0 to 5 and none from 6 on.
        EXPECT_EQ(processor.getMeterLevel(channel) > 0.0f, channel < 6) << channel;
    }
    // The two meter slots past the 32 channels must also show a level while sound plays.
    EXPECT_GT(processor.getMeterLevel(32), 0.0f);
    EXPECT_GT(processor.getMeterLevel(33), 0.0f);
    processor.clearMeters();
    EXPECT_EQ(processor.getMeterLevel(0), 0.0f);
}

TEST_F(CQRVProcessing, ADisabledBusReceivesNothingAndNoWriteLandsOutsideTheBuffer)
{
    // The layout is only changed while the processor is released, as a host does, and it is
    // prepared again afterwards.
    processor.releaseResources();
    auto layout = processor.getBusesLayout();
    layout.outputBuses.getReference(1) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE(processor.setBusesLayout(layout));
    processor.prepareToPlay(48000.0, 64);
    // Bus 1 is gone, so the host's buffer is compacted: bus 2 now holds channels 2 and 3.
    const int channels = processor.getTotalNumOutputChannels();
    // Disabling one stereo bus removes 2 of 32 channels, which leaves 30.
    ASSERT_EQ(channels, 30);
    juce::AudioBuffer<float> buffer(channels, 64);
    for (int i = 0; i < 20; ++i)
        play(buffer, 60);
    EXPECT_GT(buffer.getMagnitude(0, 0, 64), 0.01f);
    EXPECT_GT(buffer.getMagnitude(2, 0, 64), 0.01f) << "bus 2's pair";
    // Group 1 plays into the disabled bus, so its audio must land nowhere, and every channel from
    // 4 on stays silent.
    for (int channel = 4; channel < channels; ++channel)
        EXPECT_EQ(buffer.getMagnitude(channel, 0, 64), 0.0f) << channel;
}

TEST_F(CQRVProcessing, BusesThatAreNotStereoAreSilencedAndTheStereoOnesSoundAsBefore)
{
    // Output 3, where the third group plays, becomes mono and Output 4 5.1; the host's buffer
    // holds stale audio everywhere, and one channel more than the buses have.
    processor.releaseResources();
    auto layout = processor.getBusesLayout();
    // Bus index 2 is Output 3, where the third group plays.
    layout.outputBuses.getReference(2) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference(3) = juce::AudioChannelSet::create5point1();
    ASSERT_TRUE(processor.setBusesLayout(layout));
    processor.prepareToPlay(48000.0, 64);
    const int channels = processor.getTotalNumOutputChannels();
    // 32 − 2 − 2 + 1 + 6 gives 35: the two stereo pairs are replaced by one mono channel and six
    // 5.1 channels.
    ASSERT_EQ(channels, 35);
    // The mono bus takes channel 4 and the 5.1 bus takes channels 5 to 10, which gives the
    // silenced range 4 to 10. From channel 11 on, each channel matches the default layout's
    // channel 8 onward, because four stereo buses (8 channels) precede it there.
    constexpr int unfilledFirst = 4, unfilledEnd = 11, renderedBuses = 4 * 2;

    // The second processor keeps the default all-stereo layout and serves as the sample-exact
    // reference.
    auto referenceHandle = makeProcessor();
    ASSERT_NO_FATAL_FAILURE(load(*referenceHandle));
    // The buffer has one channel more than the buses, and that extra channel must be zeroed as
    // well.
    juce::AudioBuffer<float> reference(32, 64), buffer(channels + 1, 64);
    for (int block = 0; block < 20; ++block)
    {
        // Filling every channel with 0.25 before each block means that any channel the processor
        // leaves untouched fails the zero checks.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 0.25f, 64);
        // Both processors get the same note in every block, so their outputs stay in step.
        play(*referenceHandle, reference, 60);
        play(buffer, 60);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            if (channel >= unfilledFirst && channel < unfilledEnd)
            {
                EXPECT_EQ(buffer.getMagnitude(channel, 0, 64), 0.0f) << block << " " << channel;
                continue;
            }
            // For example, channel 2 maps to source 2 and channel 11 maps to source 11 − 11 + 8 =
            // 8. The extra channel 35 maps to 32, which has no counterpart.
            const int source = channel < unfilledFirst ? channel : channel - unfilledEnd + renderedBuses;
            if (source >= 32)
            {
                EXPECT_EQ(buffer.getMagnitude(channel, 0, 64), 0.0f) << "past the buses";
                continue;
            }
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(buffer.getSample(channel, i), reference.getSample(source, i))
                    << block << " " << channel;
        }
    }
    EXPECT_GT(buffer.getMagnitude(0, 0, 64), 0.01f);
    EXPECT_GT(buffer.getMagnitude(2, 0, 64), 0.01f);
}

TEST_F(CQRVProcessing, RatesNoHostRunsAtAreRefusedAndTheReverbPlaysOn)
{
    // The reverb is switched on at half mix so that the effects stage runs through every rate
    // tried below.
    processor.getInstrument().params.reverbEnable = 1;
    processor.getInstrument().params.reverbMix = 0.5f;
    processor.getInstrument().updateParameters();
    juce::AudioBuffer<float> buffer(32, 64);
    // None of these rates is accepted, and each one must leave both the engine and its effects at
    // the 48 kHz set by load().
    for (double rate : {100.0, 1.0, 195.0, 0.0, -48000.0})
    {
        processor.prepareToPlay(rate, 64);
        EXPECT_EQ(processor.getInstrument().getSampleRate(), 48000.0f) << rate;
        EXPECT_EQ(processor.getInstrument().getEffects().getSampleRate(), 48000.0) << rate;
        for (int block = 0; block < 20; ++block)
            play(buffer, 60);
        // Sound must still come out after each refused rate.
        EXPECT_GT(buffer.getMagnitude(0, 0, 64), 0.01f) << rate;
    }
}

TEST_F(CQRVProcessing, ProcessBlockAllocatesNothing)
{
    // A sanitizer build owns the allocation functions, so the counters cannot be installed there.
    if (!testAllocationCountingAvailable())
        GTEST_SKIP() << "allocation functions belong to the sanitizer here";
    juce::AudioBuffer<float> buffer(32, 64);
    juce::MidiBuffer midi;
    // Reserves room for the events in advance.
    midi.ensureSize(4096);
    // The first block runs outside any counting scope, so any first-block setup is not counted.
    processor.processBlock(buffer, midi); // the host's warm-up block
    long allocations = 0;
    for (int block = 0; block < 50; ++block)
    {
        midi.clear();
        // Eight note-ons land on samples 0 to 7, and their keys shift with block % 12, covering
        // keys 40 to 58. In block 0 the keys are 40 to 47.
        for (int key = 40; key < 48; ++key)
            midi.addEvent(juce::MidiMessage::noteOn(1, key + block % 12, (juce::uint8)90), key - 40);
        // Controller 7 falls from 100 to 51 over the 50 blocks, and the pitch wheel rises from
        // 8192 to 10642, inside its 14-bit range.
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100 - block), 20);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, 8192 + block * 50), 30);
        // In block 0 this releases key 46, one of the notes that block starts, so voices are both
        // started and ended.
        midi.addEvent(juce::MidiMessage::noteOff(1, 40 + (block + 6) % 12), 40);
        // The scope opens only after the events are added, so it counts only processBlock's own
        // allocations.
        TestAllocationScope scope;
        processor.processBlock(buffer, midi);
        allocations += scope.count();
    }
    EXPECT_EQ(allocations, 0);
}

// The VST3 wrapper hands a block's parameter changes over on the audio thread.
TEST_F(CQRVProcessing, HostValuesSetOnTheAudioThreadAllocateNothing)
{
    if (!testAllocationCountingAvailable())
        GTEST_SKIP() << "allocation functions belong to the sanitizer here";
    juce::AudioBuffer<float> buffer(32, 64);
    play(buffer, 60);
    // The ids cover the instrument gain, group 0's gain, group 1's pan and the "200" switch.
    for (const char* id : {"2", "0 100", "1 106", "200"})
    {
        auto* parameter = findParameter(processor, id);
        ASSERT_NE(parameter, nullptr) << id;
        // One scope spans both values of a parameter, so the value store and the listener call are
        // counted together.
        TestAllocationScope scope;
        for (float value : {0.25f, 0.75f})
        {
            // setValue followed by the listener call does what the wrapper does, and neither step
            // goes back to the host.
            parameter->setValue(value);
            parameter->sendValueChangedMessageToListeners(value);
        }
        EXPECT_EQ(scope.count(), 0) << id;
    }
    // The last value sent to "1 106" was 0.75, which must arrive in group 1's pan as 0.5.
    EXPECT_EQ(processor.getInstrument().getGroup(1)->params.pan, 0.5f) << "the last value reached the engine";
}

// The wrapper sets a block's host values on the audio thread just before the block (and then
// tells the parameters' listeners, which takes the framework's own listener lock: not ours). Neither
// the values nor the block may wait on a lock that the editor, a state save or prepareToPlay holds.
TEST_F(CQRVProcessing, BlocksWithHostValuesTakeNoBlockingLock)
{
    // A sanitizer build owns the lock functions, so this check runs only where counting is
    // available.
    if (!testAllocationCountingAvailable())
        GTEST_SKIP() << "lock functions belong to the sanitizer here";
    juce::AudioBuffer<float> buffer(32, 64);
    play(buffer, 60);
    juce::MidiBuffer midi;
    // Reserves room for the events in advance.
    midi.ensureSize(4096);
    // An instrument setting, two group settings of different groups, a switch; with the host's
    // notes and controllers, a reset of all controllers among them.
    for (const char* id : {"2", "0 100", "1 106", "200"})
    {
        auto* parameter = findParameter(processor, id);
        ASSERT_NE(parameter, nullptr) << id;
        for (float value : {0.25f, 0.75f})
        {
            midi.clear();
            midi.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8)90), 3);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, 40), 10);
            // Controller 121 resets all controllers, and it falls between the note and its
            // release.
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 121, 0), 20);
            midi.addEvent(juce::MidiMessage::noteOff(1, 64), 30);
            TestAllocationScope scope;
            // The value is stored just before the blocks, as the wrapper does. Two blocks follow,
            // so the value is taken up both in the block right after the change and in a later
            // one.
            parameter->setValue(value);
            processor.processBlock(buffer, midi);
            processor.processBlock(buffer, midi);
            // The check counts locks, not allocations, and it runs per id and value, so the error
            // message names the case that took one.
            EXPECT_EQ(scope.locks(), 0) << id << " " << value;
        }
    }
    // The final 0.75 for group 1's pan must still reach the engine as 0.5, even with blocks
    // running between the changes.
    EXPECT_EQ(processor.getInstrument().getGroup(1)->params.pan, 0.5f) << "the last value reached the engine";
}

TEST_F(CQRVProcessing, TheHostsOfflineRenderingReachesTheEngine)
{
    juce::AudioBuffer<float> buffer(32, 64);
    // The flag is set on the processor, and the block that follows must pass it on to the
    // instrument.
    processor.setNonRealtime(true);
    play(buffer, 60);
    EXPECT_TRUE(processor.getInstrument().isNonRealtime()) << "streamed voices would drop out offline";
    // Clearing the flag must reach the engine as well, which the next block checks.
    processor.setNonRealtime(false);
    play(buffer, 62);
    EXPECT_FALSE(processor.getInstrument().isNonRealtime());
}
