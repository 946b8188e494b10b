// Loads, restores and destruction in one process, with a message thread of the test's own.
#include "CMessageThread.h"
#include "CQRV.h"
#include "CQRVTestInstruments.h"
#include "MGroup.h"
#include "TestInstrumentWriter.h"
#include "TestTempFolder.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
class CQRVLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
        {
            const auto bytes =
                writeTestInstrument(makeProcessorTestInstrument("I" + std::to_string(i), i + 1));
            const auto path = folder.path("I" + std::to_string(i) + ".wud");
            ASSERT_TRUE(writeTestFile(path, bytes));
            paths.push_back(path);
        }
    }

    static bool waitUntilIdle(CQRV& processor, int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
        while (processor.hasPendingJobs() || processor.isLoadingInstrument())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep(2);
        }
        return true;
    }

    TestTempFolder folder;
    std::vector<std::string> paths;
};
} // namespace

TEST_F(CQRVLoading, ProgramsOfAScannedFolderLoadInTheBackground)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_EQ(processor.getNumPrograms(), 3);
    ASSERT_TRUE(waitUntilIdle(processor));
    EXPECT_EQ(processor.getLoadedPath(), juce::String(paths[0]));
    processor.setCurrentProgram(2);
    ASSERT_TRUE(waitUntilIdle(processor));
    EXPECT_TRUE(processor.didLoadSucceed());
    EXPECT_EQ(processor.getCurrentProgram(), 2);
    EXPECT_EQ(processor.getInstrument().getNumGroups(), 3);
    processor.setCurrentProgram(7); // out of range: nothing happens
    EXPECT_FALSE(processor.hasPendingJobs());
    EXPECT_EQ(processor.getCurrentProgram(), 2);
}

TEST_F(CQRVLoading, SetStateThenGetStateRoundTripsBeforeAndAfterTheLoad)
{
    auto sourceHandle = makeProcessor();
    CQRV& source = *sourceHandle;
    source.setInstrumentFolder(folder.root());
    source.setCurrentProgram(1);
    ASSERT_TRUE(waitUntilIdle(source));
    source.getInstrument().params.gain = -7.5f;
    source.getInstrument().selectGroup(1);
    juce::MemoryBlock saved;
    source.getStateInformation(saved);

    auto targetHandle = makeProcessor();
    CQRV& target = *targetHandle;
    target.setStateInformation(saved.getData(), (int)saved.getSize());
    juce::MemoryBlock atOnce;
    target.getStateInformation(atOnce);
    EXPECT_TRUE(atOnce == saved) << "a state saved while the restore is pending must be the one restored";
    ASSERT_TRUE(waitUntilIdle(target));
    juce::MemoryBlock afterwards;
    target.getStateInformation(afterwards);
    EXPECT_TRUE(afterwards == saved);
    EXPECT_EQ(target.getInstrument().params.gain, -7.5f);
    EXPECT_EQ(target.getInstrument().getSelectedGroupIndex(), 1);
}

TEST_F(CQRVLoading, RestoringTheLoadedPathReloadsNoSamples)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    auto* groupBefore = processor.getInstrument().getGroup(0);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    processor.getInstrument().params.pan = 0.5f;
    processor.setStateInformation(state.getData(), (int)state.getSize());
    ASSERT_TRUE(waitUntilIdle(processor));
    EXPECT_EQ(processor.getInstrument().getGroup(0), groupBefore) << "the instrument was loaded again";
    EXPECT_EQ(processor.getInstrument().params.pan, 0.0f) << "the saved settings came back";
}

TEST_F(CQRVLoading, MalformedStateBlocksRestoreNothing)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    const auto loaded = processor.getLoadedPath();
    const juce::String relative = "I1.wud";
    const std::string unterminated = paths[1];
    const std::vector<std::string> blocks = {relative.toStdString() + std::string(1, '\0'), unterminated,
                                             std::string(1, '\0') + "rest"};
    for (const auto& block : blocks)
    {
        processor.setStateInformation(block.data(), (int)block.size());
        EXPECT_FALSE(processor.hasPendingJobs());
    }
    EXPECT_EQ(processor.getLoadedPath(), loaded);
}

// Threaded: ThreadSanitizer runs these.
using CQRVLoadingThreads = CQRVLoading;

TEST_F(CQRVLoadingThreads, DestructionWhileALoadRunsNeitherCrashesNorHangs)
{
    for (int round = 0; round < 20; ++round)
    {
        auto processor = makeProcessor();
        processor->setInstrumentFolder(folder.root());
        processor->setCurrentProgram(round % 3);
        if (round % 2 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor.reset();
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
    }
}

TEST_F(CQRVLoadingThreads, ProgramChangesWhileAudioRuns)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    processor.setInstrumentFolder(folder.root());
    processor.prepareToPlay(48000.0, 256);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // The host's audio thread, as the framework's client drives it: no processing while suspended.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(32, 256);
            juce::MidiBuffer midi;
            for (int i = 0; !stop.load(); ++i)
            {
                midi.clear();
                if (i % 8 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + i % 24, (juce::uint8)100), i % 256);
                if (i % 8 == 4)
                    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                const juce::ScopedLock lock(processor.getCallbackLock());
                if (processor.isSuspended())
                    buffer.clear();
                else
                    processor.processBlock(buffer, midi);
                ++blocks;
            }
        });
    for (int round = 0; round < 30; ++round)
    {
        processor.setCurrentProgram(round % 3);
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        EXPECT_GE(state.getSize(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_TRUE(waitUntilIdle(processor));
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}
