// Loads, restores and destruction in one process, with a message thread of the test's own.
#include "CMessageThread.h"
#include "CQRV.h"
#include "CQRVStateBlock.h"
#include "CQRVTestInstruments.h"
#include "CQRVTestParameters.h"
#include "InstrumentWriter.h"
#include "MGroup.h"
#include "TestTempFolder.h"

#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <string>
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
                writeWudInstrument(makeProcessorTestInstrument("I" + std::to_string(i), i + 1));
            const auto path = folder.path("I" + std::to_string(i) + ".wud");
            ASSERT_TRUE(writeFileBytes(path, bytes));
            paths.push_back(path);
        }
    }

    // The time-out only guards against a hang: sanitizers on a busy machine load slowly.
    static bool waitUntilIdle(CQRV& processor, int timeoutMs = 60000)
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

    // The state of a processor that loaded the file at path and then had its settings edited.
    static juce::MemoryBlock savedState(const std::string& path,
                                        const std::function<void(MInstrument&)>& edit)
    {
        auto source = makeProcessor();
        source->loadInstrument(-1, path, {}, false);
        EXPECT_TRUE(waitUntilIdle(*source));
        EXPECT_TRUE(source->didLoadSucceed());
        edit(source->getInstrument());
        juce::MemoryBlock state;
        source->getStateInformation(state);
        return state;
    }

    // The state of the instrument at path with an LFO depth that follows the modulation wheel,
    // which the resets of all controllers (every load asks for them) set to 0.
    static juce::MemoryBlock wheelDepthState(const std::string& path)
    {
        return savedState(path,
                          [](MInstrument& instrument)
                          {
                              instrument.params.lfoDepthSource = WUDLfoDepthSourceModWheel;
                              instrument.params.lfoDepth = 0.53f;
                          });
    }

    TestTempFolder folder;
    std::vector<std::string> paths;
};

// Keeps the message thread busy until destroyed, so that a load waiting for it (a prompt for a
// missing sample) stays pending meanwhile.
class CMessageThreadHold
{
public:
    CMessageThreadHold()
    {
        juce::MessageManager::callAsync(
            [this]
            {
                holding.signal();
                released.wait(-1);
            });
        holding.wait(-1);
    }

    ~CMessageThreadHold()
    {
        released.signal();
        CMessageThread::flush();
    }

private:
    juce::WaitableEvent holding, released;
};

// Holds the pool thread at the start of the next job it runs, until released: requests made
// meanwhile meet that job pending. Made while the processor is idle; on the way out releases the
// job and waits until the processor is idle again.
class CJobHold
{
public:
    explicit CJobHold(CQRV& owner) : processor(owner)
    {
        processor.setLoadStepObserver(
            [this](CQRV::LoadStep step, juce::uint64)
            {
                if (step == CQRV::LoadStep::jobStarted && holding.exchange(false))
                {
                    held.signal();
                    EXPECT_TRUE(released.wait(60000));
                }
            });
    }

    ~CJobHold()
    {
        release();
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        while (processor.hasPendingJobs() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep(2);
        processor.setLoadStepObserver({});
    }

    bool waitUntilHeld() { return held.wait(60000); }
    void release() { released.signal(); }

private:
    CQRV& processor;
    std::atomic<bool> holding{true};
    juce::WaitableEvent held, released;
};

// The host's audio thread, as the framework's client drives it: no processing while suspended.
// Plays notes on every eighth block and stops them four blocks later. beforeBlock, if given, sees
// the processor just before each block it processes.
class CHostAudioThread
{
public:
    explicit CHostAudioThread(CQRV& processor, std::function<void(CQRV&)> beforeBlock = {})
        : thread(
              [this, &processor, beforeBlock = std::move(beforeBlock)]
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
                      {
                          if (beforeBlock)
                              beforeBlock(processor);
                          processor.processBlock(buffer, midi);
                      }
                      ++blocks;
                  }
              })
    {
    }

    ~CHostAudioThread()
    {
        stop = true;
        thread.join();
    }

    int getBlocks() const { return blocks.load(); }

    // Waits until the thread has run the given number of blocks more than now.
    bool waitForBlocks(int count, int timeoutMs = 60000) const
    {
        const int target = blocks.load() + count;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
        while (blocks.load() < target)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep(1);
        }
        return true;
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread thread;
};

// The same state naming another path for its instrument.
juce::MemoryBlock withStatePath(const juce::MemoryBlock& state, const juce::String& path)
{
    juce::String saved;
    juce::MemoryBlock rest;
    EXPECT_TRUE(CQRVSplitState(state.getData(), (int)state.getSize(), saved, rest));
    juce::MemoryBlock renamed;
    CQRVAppendStatePath(renamed, path);
    renamed.append(rest.getData(), rest.getSize());
    return renamed;
}

juce::String statePath(CQRV& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    juce::String path;
    juce::MemoryBlock rest;
    EXPECT_TRUE(CQRVSplitState(state.getData(), (int)state.getSize(), path, rest));
    return path;
}

juce::MemoryBlock savedNow(CQRV& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

void setHostValue(CQRV& processor, const juce::String& id, float value)
{
    auto* parameter = findParameter(processor, id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}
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

TEST_F(CQRVLoading, HostValuesSentWhileAStateLoadsWinOverTheState)
{
    const auto path = folder.path("Prompting.wud");
    ASSERT_TRUE(writeFileBytes(path, writeWudInstrument(makePromptingTestInstrument("P", 2))));
    const auto state = savedState(path,
                                  [](MInstrument& instrument)
                                  {
                                      ASSERT_EQ(instrument.getNumGroups(), 2);
                                      instrument.params.gain = -7.0f;
                                      instrument.getGroup(0)->params.tune = 3.0f;
                                      instrument.getGroup(1)->params.pan = -0.5f;
                                  });

    auto targetHandle = makeProcessor();
    CQRV& target = *targetHandle;
    {
        // The load's prompts for the missing samples wait for the message thread.
        CMessageThreadHold hold;
        target.setStateInformation(state.getData(), (int)state.getSize());
        setHostValue(target, "2", -20.0f);
        // The host sends the same state again: a value sent before it gives way to it.
        target.setStateInformation(state.getData(), (int)state.getSize());
        setHostValue(target, "0 107", 12.0f);
        setHostValue(target, "1 106", 0.25f);
        setHostValue(target, "3", 0.5f);
        ASSERT_TRUE(target.hasPendingJobs());
    }
    ASSERT_TRUE(waitUntilIdle(target));
    // What derives from the settings follows them at the next block.
    target.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(32, 64);
    juce::MidiBuffer midi;
    target.processBlock(buffer, midi);

    const auto& instrument = target.getInstrument();
    ASSERT_EQ(instrument.getNumGroups(), 2);
    EXPECT_FLOAT_EQ(instrument.getGroup(0)->params.tune, 12.0f) << "Group 1 Tune sent during the load";
    EXPECT_FLOAT_EQ(instrument.getGroup(1)->params.pan, 0.25f) << "Group 2 Pan sent during the load";
    EXPECT_FLOAT_EQ(instrument.params.pan, 0.5f) << "Pan sent during the load";
    EXPECT_FLOAT_EQ(instrument.getPanLeft(), 0.5f) << "the engine recomputed with the host's pan";
    EXPECT_FLOAT_EQ(instrument.params.gain, -7.0f) << "the later state";
}

TEST_F(CQRVLoading, AStateNamingAnInstrumentWhoseLoadFailedLoadsItOnceMended)
{
    const auto path = folder.path("Mended.wud");
    const auto good = writeWudInstrument(makeProcessorTestInstrument("Mended", 2));
    ASSERT_TRUE(writeFileBytes(path, good));
    const auto state = savedState(path, [](MInstrument& instrument) { instrument.params.gain = -7.0f; });

    auto targetHandle = makeProcessor();
    CQRV& target = *targetHandle;
    target.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(target));
    ASSERT_EQ(target.getLoadedPath(), juce::String(paths[0]));
    ASSERT_TRUE(writeFileBytes(path, {'b', 'r', 'o', 'k', 'e', 'n'}));
    target.loadInstrument(-1, path, {}, false);
    ASSERT_TRUE(waitUntilIdle(target));
    ASSERT_FALSE(target.didLoadSucceed());
    target.loadInstrument(-1, path, {}, false);
    EXPECT_FALSE(target.hasPendingJobs()) << "choosing the failed instrument again does nothing";

    ASSERT_TRUE(writeFileBytes(path, good));
    target.setStateInformation(state.getData(), (int)state.getSize());
    ASSERT_TRUE(waitUntilIdle(target));
    EXPECT_TRUE(target.didLoadSucceed());
    EXPECT_EQ(target.getLoadedPath(), juce::String(path));
    EXPECT_EQ(target.getInstrument().getNumGroups(), 2);
    EXPECT_EQ(target.getInstrument().params.gain, -7.0f);
    juce::MemoryBlock saved;
    target.getStateInformation(saved);
    EXPECT_TRUE(saved == state);
}

TEST_F(CQRVLoading, TheProgramAskedForIsTheCurrentOneWhileItLoadsAndAFailedOneFallsBack)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    ASSERT_EQ(processor.getCurrentProgram(), 0);
    {
        // The jobs wait to suspend processing until the lock is let go.
        const juce::ScopedLock hold(processor.getCallbackLock());
        processor.setCurrentProgram(1);
        EXPECT_EQ(processor.getCurrentProgram(), 1) << "hosts skip asking for the program this answers";
        processor.setCurrentProgram(0);
        EXPECT_EQ(processor.getCurrentProgram(), 0);
    }
    ASSERT_TRUE(waitUntilIdle(processor));
    EXPECT_EQ(processor.getLoadedPath(), juce::String(paths[0])) << "the last program asked for wins";
    EXPECT_EQ(processor.getCurrentProgram(), 0);

    auto refused = makeProcessorTestInstrument("I2", 3);
    refused.declaredGroupCount = 1 << 30;
    ASSERT_TRUE(writeFileBytes(paths[2], writeWudInstrument(refused)));
    {
        const juce::ScopedLock hold(processor.getCallbackLock());
        processor.setCurrentProgram(2);
        EXPECT_EQ(processor.getCurrentProgram(), 2);
    }
    ASSERT_TRUE(waitUntilIdle(processor));
    ASSERT_FALSE(processor.didLoadSucceed());
    EXPECT_EQ(processor.getCurrentProgram(), 0) << "the loaded program, once the load failed";
}

TEST_F(CQRVLoading, ALoadQueuedBehindARunningOneIsUnderWayUntilItEnds)
{
    const auto prompting = folder.path("Prompting.wud");
    ASSERT_TRUE(writeFileBytes(prompting, writeWudInstrument(makePromptingTestInstrument("P", 2))));
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    juce::WaitableEvent started;
    processor.setLoadStepObserver(
        [&](CQRV::LoadStep step, juce::uint64)
        {
            if (step == CQRV::LoadStep::jobStarted)
                started.signal();
        });
    {
        // The second load's prompts for its missing samples wait for the message thread.
        CMessageThreadHold hold;
        {
            // The first load waits to suspend processing until the second is queued behind it;
            // a load still queued would give way to the second.
            const juce::ScopedLock lock(processor.getCallbackLock());
            processor.loadInstrument(-1, paths[1], {}, false);
            ASSERT_TRUE(started.wait(60000)) << "the first load never started";
            processor.loadInstrument(-1, prompting, {}, false);
        }
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        while (processor.getLoadedPath() != juce::String(paths[1]) &&
               juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep(2);
        ASSERT_EQ(processor.getLoadedPath(), juce::String(paths[1])) << "the first load had not started";
        EXPECT_TRUE(processor.isLoadingInstrument()) << "an open editor would show no loading overlay";
    }
    ASSERT_TRUE(waitUntilIdle(processor));
    processor.setLoadStepObserver({});
    EXPECT_FALSE(processor.isLoadingInstrument());
    EXPECT_EQ(processor.getLoadedPath(), juce::String(prompting));
}

TEST_F(CQRVLoading, SettingsRestoredOverALoadOutlastTheControllerResetsOfThatLoad)
{
    const auto state = wheelDepthState(paths[1]);
    auto targetHandle = makeProcessor();
    CQRV& target = *targetHandle;
    target.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(target));
    target.prepareToPlay(48000.0, 256);
    target.setStateInformation(state.getData(), (int)state.getSize());
    ASSERT_TRUE(waitUntilIdle(target));
    juce::AudioBuffer<float> buffer(32, 256);
    juce::MidiBuffer midi;
    target.processBlock(buffer, midi);
    EXPECT_FLOAT_EQ(target.getInstrument().params.lfoDepth, 0.53f);
    juce::MemoryBlock saved;
    target.getStateInformation(saved);
    EXPECT_TRUE(saved == state) << "the state comes back as it was saved";
}

TEST_F(CQRVLoading, AStateWhoseInstrumentIsNotWhereItWasSavedFindsItInTheLibraryByName)
{
    const auto state = savedState(paths[1], [](MInstrument& instrument) { instrument.params.gain = -7.5f; });
    // Moved elsewhere, or saved on Windows: the library holds one file of that name.
    for (const juce::String moved : {"/moved/away/I1.wud", "C:\\Users\\Someone\\Corvala\\i1.WUD"})
    {
        auto handle = makeProcessor();
        CQRV& processor = *handle;
        processor.setInstrumentFolder(folder.root());
        ASSERT_TRUE(waitUntilIdle(processor));
        const auto block = withStatePath(state, moved);
        processor.setStateInformation(block.getData(), (int)block.getSize());
        ASSERT_TRUE(waitUntilIdle(processor));
        EXPECT_TRUE(processor.didLoadSucceed()) << moved;
        EXPECT_EQ(processor.getLoadedPath(), juce::String(paths[1])) << moved;
        EXPECT_EQ(processor.getCurrentProgram(), 1) << moved;
        EXPECT_FLOAT_EQ(processor.getInstrument().params.gain, -7.5f) << "the saved settings, from " << moved;
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        EXPECT_TRUE(saved == state) << "the state names the instrument found, with its settings";
    }
}

TEST_F(CQRVLoading, AStateWhoseInstrumentIsNowhereIsKeptAsItCameUntilAnotherIsChosen)
{
    const auto state = savedState(paths[1], [](MInstrument& instrument) { instrument.params.gain = -7.5f; });
    // Two files of the name it saved are as good as none: neither is known to be the one.
    const auto twin = folder.path("Twin/I1.wud");
    ASSERT_TRUE(juce::File(twin).getParentDirectory().createDirectory());
    ASSERT_TRUE(juce::File(paths[1]).copyFileTo(juce::File(twin)));
    for (const juce::String missing : {"/moved/away/Nowhere.wud", "/moved/away/I1.wud"})
    {
        auto handle = makeProcessor();
        CQRV& processor = *handle;
        processor.setInstrumentFolder(folder.root());
        ASSERT_TRUE(waitUntilIdle(processor));
        const auto loaded = processor.getLoadedPath();
        const auto block = withStatePath(state, missing);
        processor.setStateInformation(block.getData(), (int)block.getSize());
        ASSERT_TRUE(waitUntilIdle(processor));
        EXPECT_FALSE(processor.didLoadSucceed()) << missing;
        EXPECT_EQ(processor.getFailedPath(), missing) << "said as a failed load says it";
        EXPECT_EQ(processor.getLoadedPath(), loaded) << "what played plays on";
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        EXPECT_TRUE(saved == block) << "the project's block comes back unchanged, from " << missing;

        processor.setCurrentProgram(2);
        ASSERT_TRUE(waitUntilIdle(processor));
        EXPECT_EQ(statePath(processor), juce::String(paths[2])) << "the instrument chosen afterwards";
    }
}

// The failed restore's project stays what a save gives while the instrument that plays is asked
// for again: by an editor opened after the failure, or by a host asking for the current program.
TEST_F(CQRVLoading, AskingAgainForWhatPlaysKeepsAProjectWhoseInstrumentIsNowhere)
{
    const auto state = savedState(paths[1], [](MInstrument& instrument) { instrument.params.gain = -7.5f; });
    const auto block = withStatePath(state, "/moved/away/Nowhere.wud");
    const std::pair<const char*, std::function<void(CQRV&)>> asks[] = {
        {"the instrument that loaded last, asked for again",
         [](CQRV& processor) { processor.loadInstrument(-1, processor.getLoadedPath(), {}, false); }},
        {"the current program, asked for again",
         [](CQRV& processor) { processor.setCurrentProgram(processor.getCurrentProgram()); }},
    };
    for (const auto& [name, ask] : asks)
    {
        SCOPED_TRACE(name);
        auto handle = makeProcessor();
        CQRV& processor = *handle;
        processor.setInstrumentFolder(folder.root());
        processor.setCurrentProgram(2);
        ASSERT_TRUE(waitUntilIdle(processor));
        processor.setStateInformation(block.getData(), (int)block.getSize());
        ASSERT_TRUE(waitUntilIdle(processor));
        ASSERT_FALSE(processor.didLoadSucceed());
        ASSERT_TRUE(savedNow(processor) == block);
        {
            CJobHold hold(processor);
            ask(processor);
            ASSERT_TRUE(hold.waitUntilHeld()) << "what plays is loaded again";
            EXPECT_TRUE(savedNow(processor) == block) << "saved while it loads";
        }
        ASSERT_TRUE(waitUntilIdle(processor));
        EXPECT_TRUE(processor.didLoadSucceed());
        EXPECT_EQ(processor.getLoadedPath(), juce::String(paths[2]));
        EXPECT_TRUE(savedNow(processor) == block) << "saved once it has loaded";

        processor.setCurrentProgram(1);
        ASSERT_TRUE(waitUntilIdle(processor));
        EXPECT_EQ(statePath(processor), juce::String(paths[1])) << "another program chosen ends the project";
    }
}

// A state saved while a program change was pending holds the path and nothing else; restored
// where that path does not open, it is looked for in the library and kept like any other state.
TEST_F(CQRVLoading, AStateSavedWhileAProgramChangeWasPendingIsLookedUpAndKept)
{
    juce::MemoryBlock pending;
    {
        auto source = makeProcessor();
        source->setInstrumentFolder(folder.root());
        ASSERT_TRUE(waitUntilIdle(*source));
        CJobHold hold(*source);
        source->setCurrentProgram(1);
        ASSERT_TRUE(hold.waitUntilHeld());
        pending = savedNow(*source);
    }
    ASSERT_EQ(pending.getSize(), paths[1].size() + 1) << "the path and its zero byte";

    struct Case
    {
        juce::String path;
        bool found;
    };
    for (const Case& c : {Case{"/moved/away/I1.wud", true}, Case{"/moved/away/Nowhere.wud", false}})
    {
        SCOPED_TRACE(c.path);
        auto handle = makeProcessor();
        CQRV& processor = *handle;
        processor.setInstrumentFolder(folder.root());
        ASSERT_TRUE(waitUntilIdle(processor));
        const auto block = withStatePath(pending, c.path);
        processor.setStateInformation(block.getData(), (int)block.getSize());
        ASSERT_TRUE(waitUntilIdle(processor));
        EXPECT_EQ(processor.didLoadSucceed(), c.found);
        if (c.found)
        {
            EXPECT_EQ(processor.getLoadedPath(), juce::String(paths[1]));
            EXPECT_EQ(processor.getCurrentProgram(), 1);
        }
        else
            EXPECT_TRUE(savedNow(processor) == block) << "the project's block comes back unchanged";
    }
}

// The library's file names are matched to a project's ignoring case, the same way under the "C"
// locale that hosts leave in place as under any other.
TEST_F(CQRVLoading, AProjectsFileNameMatchesTheLibraryIgnoringCaseWhateverTheLocale)
{
    const auto eclair = folder.path("éclair.wud");
    ASSERT_TRUE(juce::File(paths[1]).copyFileTo(juce::File(juce::String::fromUTF8(eclair.c_str()))));
    const auto state = savedState(paths[1], [](MInstrument& instrument) { instrument.params.gain = -7.5f; });
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    auto handle = makeProcessor();
    CQRV& processor = *handle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    const auto block = withStatePath(state, juce::String::fromUTF8("C:\\Musique\\ÉCLAIR.WUD"));
    processor.setStateInformation(block.getData(), (int)block.getSize());
    ASSERT_TRUE(waitUntilIdle(processor));
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(processor.getLoadedPath(), juce::String::fromUTF8(eclair.c_str()));
    EXPECT_FLOAT_EQ(processor.getInstrument().params.gain, -7.5f);
}

// Threaded: ThreadSanitizer runs these.
using CQRVLoadingThreads = CQRVLoading;

// A program change on one thread and a state from the host's own thread at the same moment. The
// step observer stops the program change at one of its steps and lets the state's request in
// there: it must wait for the program change to be queued, and be queued after it. Meanwhile the
// pool thread is kept busy, so that neither job starts before both requests are through.
class CQRVRequestRacesThreads : public CQRVLoading, public ::testing::WithParamInterface<CQRV::LoadStep>
{
};

TEST_P(CQRVRequestRacesThreads, AStateAskedForDuringAProgramChangeIsQueuedAfterIt)
{
    const auto state = savedState(paths[2], [](MInstrument& instrument) { instrument.params.gain = -9.0f; });
    auto handle = makeProcessor();
    CQRV& processor = *handle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    juce::MemoryBlock loaded;
    processor.getStateInformation(loaded);

    const auto first = std::this_thread::get_id();
    std::atomic<bool> holdingPool{true}, racing{false};
    juce::WaitableEvent poolHeld, poolReleased, secondWaitsOrReturned;
    std::thread second;
    processor.setLoadStepObserver(
        [&](CQRV::LoadStep step, juce::uint64)
        {
            const bool onFirst = std::this_thread::get_id() == first;
            if (step == CQRV::LoadStep::jobStarted && holdingPool.exchange(false))
            {
                poolHeld.signal();
                EXPECT_TRUE(poolReleased.wait(60000));
            }
            if (step == CQRV::LoadStep::waitingForRequest && !onFirst)
                secondWaitsOrReturned.signal();
            if (step != GetParam() || !onFirst || !racing.exchange(false))
                return;
            second = std::thread(
                [&]
                {
                    processor.setStateInformation(state.getData(), (int)state.getSize());
                    secondWaitsOrReturned.signal();
                });
            EXPECT_TRUE(secondWaitsOrReturned.wait(60000));
        });
    // The loaded instrument restored again: a job that holds the pool thread until released.
    processor.setStateInformation(loaded.getData(), (int)loaded.getSize());
    ASSERT_TRUE(poolHeld.wait(60000));
    racing = true;
    processor.setCurrentProgram(1);
    poolReleased.signal();
    ASSERT_FALSE(racing.load()) << "the program change never reached the step";
    second.join();

    ASSERT_TRUE(waitUntilIdle(processor, 20000)) << "a job that never ends holds every host value";
    // A last request runs after every job queued before it.
    processor.setStateInformation(state.getData(), (int)state.getSize());
    ASSERT_TRUE(waitUntilIdle(processor, 20000));
    EXPECT_EQ(processor.getLoadedPath(), juce::String(paths[2])) << "the state came last";
    EXPECT_EQ(processor.getInstrument().getNumGroups(), 3);
    EXPECT_EQ(statePath(processor), processor.getLoadedPath()) << "the state names what plays";
    setHostValue(processor, "2", -4.0f);
    EXPECT_FLOAT_EQ(processor.getInstrument().params.gain, -4.0f) << "a host value after both takes effect";
    processor.setLoadStepObserver({});
}

INSTANTIATE_TEST_SUITE_P(Steps, CQRVRequestRacesThreads,
                         ::testing::Values(CQRV::LoadStep::numbered, CQRV::LoadStep::dropped),
                         [](const auto& info)
                         { return info.param == CQRV::LoadStep::numbered ? "Numbered" : "Dropped"; });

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
    CHostAudioThread audio(processor);
    for (int round = 0; round < 30; ++round)
    {
        processor.setCurrentProgram(round % 3);
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        EXPECT_GE(state.getSize(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_TRUE(waitUntilIdle(processor));
    EXPECT_GT(audio.getBlocks(), 0);
}

TEST_F(CQRVLoadingThreads, RestoringTheLoadedInstrumentKeepsTheAudioThreadOut)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    processor.setInstrumentFolder(folder.root());
    processor.setCurrentProgram(2);
    ASSERT_TRUE(waitUntilIdle(processor));
    processor.prepareToPlay(48000.0, 256);
    for (int g = 0; g < processor.getInstrument().getNumGroups(); ++g)
        processor.getInstrument().activateGroup(processor.getInstrument().getGroup(g));
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    auto* before = processor.getInstrument().getGroup(0);

    CHostAudioThread audio(processor);
    // The group records and their zones are rewritten by each restore while notes sound.
    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE(audio.waitForBlocks(3));
        processor.setStateInformation(state.getData(), (int)state.getSize());
        ASSERT_TRUE(waitUntilIdle(processor));
    }
    EXPECT_EQ(processor.getInstrument().getGroup(0), before) << "only restored, not loaded again";
}

TEST_F(CQRVLoadingThreads, HostValuesHeldDuringALoadAreInPlaceBeforeAudioResumes)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    processor.prepareToPlay(48000.0, 256);
    // What the first block that plays the loaded instrument plays with. A suspension can come and
    // go between two blocks unseen, so the instrument is known by its number of groups.
    std::atomic<int> awaitedGroups{0};
    std::atomic<bool> seen{false};
    std::atomic<float> firstGain{0.0f}, firstGroupGain{0.0f};
    CHostAudioThread audio(processor,
                           [&](CQRV& playing)
                           {
                               const auto& instrument = playing.getInstrument();
                               if (seen.load() || instrument.getNumGroups() != awaitedGroups.load())
                                   return;
                               firstGain = instrument.params.gain;
                               firstGroupGain = instrument.getGroup(0)->params.gain;
                               seen = true;
                           });
    for (int round = 0; round < 10; ++round)
    {
        ASSERT_TRUE(audio.waitForBlocks(2));
        {
            // The load waits to suspend processing; the values sent meanwhile are held for it.
            const juce::ScopedLock hold(processor.getCallbackLock());
            const int program = 1 + round % 2;
            seen = false;
            awaitedGroups = program + 1;
            processor.setCurrentProgram(program);
            setHostValue(processor, "2", -20.0f - (float)round);
            setHostValue(processor, "0 100", -3.0f - (float)round);
            ASSERT_TRUE(processor.hasPendingJobs());
        }
        ASSERT_TRUE(waitUntilIdle(processor));
        ASSERT_TRUE(audio.waitForBlocks(2));
        EXPECT_FLOAT_EQ(processor.getInstrument().params.gain, -20.0f - (float)round);
        EXPECT_FLOAT_EQ(processor.getInstrument().getGroup(0)->params.gain, -3.0f - (float)round);
        ASSERT_TRUE(seen.load()) << "no block played the loaded instrument";
        EXPECT_FLOAT_EQ(firstGain.load(), -20.0f - (float)round) << "the first block after the load";
        EXPECT_FLOAT_EQ(firstGroupGain.load(), -3.0f - (float)round) << "the first block after the load";
    }
}

// The last pending load ends and looks for the values held while it ran just as the host asks for
// another program and sends values with it: they are the new program's, not the one that ended.
TEST_F(CQRVLoadingThreads, ValuesSentWithAProgramAskedForAsALoadEndsReachTheNewProgram)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    std::atomic<bool> armed{false};
    std::atomic<bool> reached{false};
    std::atomic<bool> sent{false};
    processor.setLoadStepObserver(
        [&](CQRV::LoadStep step, juce::uint64)
        {
            if (step != CQRV::LoadStep::applyingHeldValues || !armed.exchange(false))
                return;
            reached = true;
            // Held until the request below is made, or for as long as it must wait for this.
            const auto end = juce::Time::getMillisecondCounter() + 1000;
            while (!sent.load() && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep(1);
        });
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    armed = true;
    processor.setCurrentProgram(1);
    const auto limit = juce::Time::getMillisecondCounter() + 60000;
    while (!reached.load() && juce::Time::getMillisecondCounter() < limit)
        juce::Thread::sleep(1);
    ASSERT_TRUE(reached.load()) << "the load of program 1 never ended";

    processor.setCurrentProgram(2);
    setHostValue(processor, "2", -25.0f);
    setHostValue(processor, "0 100", -8.0f);
    sent = true;
    ASSERT_TRUE(waitUntilIdle(processor));
    ASSERT_EQ(processor.getInstrument().getNumGroups(), 3) << "program 2 plays";
    EXPECT_FLOAT_EQ(processor.getInstrument().params.gain, -25.0f);
    EXPECT_FLOAT_EQ(processor.getInstrument().getGroup(0)->params.gain, -8.0f);
}

TEST_F(CQRVLoadingThreads, HostValuesNeverReachGroupsThatALoadRebuilds)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    std::atomic<bool> stop{false};
    auto* gain = findParameter(processor, "1 100");
    auto* pan = findParameter(processor, "0 106");
    // As a host that is stopped applies its values on its own thread while loads come and go.
    std::thread host(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                gain->setValueNotifyingHost((float)(i % 100) / 100.0f);
                pan->setValueNotifyingHost((float)(i % 50) / 50.0f);
            }
        });
    for (int round = 0; round < 60; ++round)
    {
        processor.setCurrentProgram(1 + round % 2);
        ASSERT_TRUE(waitUntilIdle(processor));
    }
    stop = true;
    host.join();
    // The host's last values, sent after the last load, are what the groups hold.
    const auto& instrument = processor.getInstrument();
    ASSERT_EQ(instrument.getNumGroups(), 3);
    EXPECT_FLOAT_EQ(WUDLoadField(instrument.getGroup(1)->params.gain),
                    gain->convertFrom0to1(gain->getValue()));
    EXPECT_FLOAT_EQ(WUDLoadField(instrument.getGroup(0)->params.pan), pan->convertFrom0to1(pan->getValue()));
}

// A project whose instrument was found in the library by name is that entry from the moment it is
// asked for: its program is the entry's while it loads and after, and asking for that program
// loads nothing again (the framework's controller asks for the program it has just read if a
// second reading differs).
TEST_F(CQRVLoadingThreads, AProjectFoundInTheLibraryIsThatEntryWhileItLoadsAndAfter)
{
    const auto state = savedState(paths[1], [](MInstrument& instrument) { instrument.params.gain = -7.5f; });
    const auto block = withStatePath(state, "/moved/away/I1.wud");
    auto handle = makeProcessor();
    CQRV& processor = *handle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    {
        CJobHold hold(processor);
        processor.setStateInformation(block.getData(), (int)block.getSize());
        ASSERT_TRUE(hold.waitUntilHeld());
        EXPECT_EQ(processor.getCurrentProgram(), 1) << "while it loads";
        EXPECT_TRUE(savedNow(processor) == state) << "saved while it loads, the state names the entry";
        processor.setCurrentProgram(processor.getCurrentProgram());
    }
    ASSERT_TRUE(waitUntilIdle(processor));
    EXPECT_EQ(processor.getCurrentProgram(), 1);
    processor.setCurrentProgram(1);
    EXPECT_FALSE(processor.hasPendingJobs()) << "the program that plays, asked for again";
    EXPECT_FLOAT_EQ(processor.getInstrument().params.gain, -7.5f) << "the project's settings stay";
    EXPECT_TRUE(savedNow(processor) == state);
}

// While a project whose instrument is nowhere loads, the program is the one that plays and goes on
// playing, as it is once the load has failed; a host asking for it meanwhile keeps the project.
TEST_F(CQRVLoadingThreads, WhileAProjectWhoseInstrumentIsNowhereLoadsItsProgramIsWhatPlays)
{
    const auto state = savedState(paths[1], [](MInstrument& instrument) { instrument.params.gain = -7.5f; });
    const auto block = withStatePath(state, "/moved/away/Nowhere.wud");
    auto handle = makeProcessor();
    CQRV& processor = *handle;
    processor.setInstrumentFolder(folder.root());
    processor.setCurrentProgram(2);
    ASSERT_TRUE(waitUntilIdle(processor));
    {
        CJobHold hold(processor);
        processor.setStateInformation(block.getData(), (int)block.getSize());
        ASSERT_TRUE(hold.waitUntilHeld());
        EXPECT_EQ(processor.getCurrentProgram(), 2) << "while it loads";
        processor.setCurrentProgram(processor.getCurrentProgram());
    }
    ASSERT_TRUE(waitUntilIdle(processor));
    EXPECT_EQ(processor.getCurrentProgram(), 2) << "once it has failed";
    EXPECT_EQ(processor.getLoadedPath(), juce::String(paths[2]));
    EXPECT_TRUE(savedNow(processor) == block) << "the project's block comes back unchanged";
}

// A host may restore a state again before its first load has ended. Two restores end as one does:
// when the instrument is nowhere, the block is kept and the instrument that plays keeps its
// settings; when the library has it, the state's settings are laid over it.
TEST_F(CQRVLoadingThreads, AStateRestoredTwiceWhileItsInstrumentLoadsEndsAsOneRestoreDoes)
{
    const auto state = savedState(paths[1], [](MInstrument& instrument) { instrument.params.gain = -7.5f; });
    for (const juce::String missing : {"/moved/away/Nowhere.wud", "/moved/away/I1.wud"})
    {
        SCOPED_TRACE(missing);
        const bool found = missing.endsWith("I1.wud");
        auto handle = makeProcessor();
        CQRV& processor = *handle;
        processor.setInstrumentFolder(folder.root());
        ASSERT_TRUE(waitUntilIdle(processor));
        setHostValue(processor, "2", -3.0f);
        const auto block = withStatePath(state, missing);
        {
            CJobHold hold(processor);
            processor.setStateInformation(block.getData(), (int)block.getSize());
            ASSERT_TRUE(hold.waitUntilHeld());
            processor.setStateInformation(block.getData(), (int)block.getSize());
        }
        ASSERT_TRUE(waitUntilIdle(processor));
        EXPECT_EQ(processor.didLoadSucceed(), found);
        EXPECT_EQ(processor.getLoadedPath(), juce::String(paths[found ? 1 : 0]));
        EXPECT_FLOAT_EQ(processor.getInstrument().params.gain, found ? -7.5f : -3.0f);
        EXPECT_TRUE(savedNow(processor) == (found ? state : block));
    }
}

// A block that meets a pending restore keeps what a controller asked for until the next block
// (here the resets of all controllers, the modulation wheel among them). It acts before the
// restored settings are laid, never after: the restored depth that follows the wheel stands.
TEST_F(CQRVLoadingThreads, ControllersKeptByABlockBeforeARestoreActBeforeItsSettings)
{
    const auto state = wheelDepthState(paths[0]);
    auto handle = makeProcessor();
    CQRV& processor = *handle;
    processor.setInstrumentFolder(folder.root());
    ASSERT_TRUE(waitUntilIdle(processor));
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(32, 256);
    juce::MidiBuffer midi;
    {
        CJobHold hold(processor);
        processor.setStateInformation(state.getData(), (int)state.getSize());
        ASSERT_TRUE(hold.waitUntilHeld());
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 121, 0), 0);
        processor.processBlock(buffer, midi);
    }
    ASSERT_TRUE(waitUntilIdle(processor));
    for (int block = 0; block < 2; ++block)
    {
        midi.clear();
        processor.processBlock(buffer, midi);
    }
    EXPECT_FLOAT_EQ(processor.getInstrument().params.lfoDepth, 0.53f);
    EXPECT_TRUE(savedNow(processor) == state);
}

// A file in no library has no program of its own. While a project whose instrument is such a file
// loads, and after its load has succeeded or failed, the program is the one that played when the
// project was opened: the framework reads it before and after the load may have ended, and asks
// for the program it read first when the second reading differs, which would drop the project.
// A file in no library loaded otherwise (the editor's file chooser) has program 0.
TEST_F(CQRVLoadingThreads, AProjectOfAFileInNoLibraryKeepsTheProgramThatPlayedWhetherItLoadsOrNot)
{
    const auto state = savedState(paths[1], [](MInstrument& instrument) { instrument.params.gain = -7.5f; });
    TestTempFolder outside;
    const auto loads = outside.path("Loads.wud");
    const auto fails = outside.path("Fails.wud");
    ASSERT_TRUE(juce::File(paths[1]).copyFileTo(juce::File(loads)));
    ASSERT_TRUE(writeFileBytes(fails, {'b', 'r', 'o', 'k', 'e', 'n'}));
    struct Case
    {
        std::string path;
        bool restore;
        int program;
    };
    for (const Case& c : {Case{fails, true, 2}, Case{loads, true, 2}, Case{loads, false, 0}})
    {
        SCOPED_TRACE(c.path + (c.restore ? " restored" : " loaded"));
        auto handle = makeProcessor();
        CQRV& processor = *handle;
        processor.setInstrumentFolder(folder.root());
        processor.setCurrentProgram(2);
        ASSERT_TRUE(waitUntilIdle(processor));
        const auto block = withStatePath(state, c.path);
        int first = -1;
        {
            CJobHold hold(processor);
            if (c.restore)
                processor.setStateInformation(block.getData(), (int)block.getSize());
            else
                processor.loadInstrument(-1, c.path, {}, false);
            ASSERT_TRUE(hold.waitUntilHeld());
            first = processor.getCurrentProgram();
        }
        ASSERT_TRUE(waitUntilIdle(processor));
        const int second = processor.getCurrentProgram();
        EXPECT_EQ(first, c.program) << "while it loads";
        EXPECT_EQ(second, first) << "once it has ended";
        if (second != first)
        {
            processor.setCurrentProgram(first);
            ASSERT_TRUE(waitUntilIdle(processor));
        }
        if (c.restore)
        {
            EXPECT_TRUE(savedNow(processor) == block) << "the project comes back as it was saved";
        }

        processor.setCurrentProgram(1);
        ASSERT_TRUE(waitUntilIdle(processor));
        EXPECT_EQ(processor.getCurrentProgram(), 1) << "another program chosen afterwards";
    }
}
