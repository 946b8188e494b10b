// Which library entry a path names: on Linux, where file names keep their case, only the entry
// spelt exactly so; a path spelt in another case names another file.
#include "CMessageThread.h"
#include "CQRV.h"
#include "CQRVStateBlock.h"
#include "CQRVTestInstruments.h"
#include "InstrumentWriter.h"
#include "TestTempFolder.h"
#include "WaveWriter.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// The time-out only guards against a hang: sanitizers on a busy machine load slowly.
bool waitUntilIdle(CQRV& processor)
{
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (processor.hasPendingJobs() || processor.isLoadingInstrument())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep(2);
    }
    return true;
}

bool writeInstrument(const std::string& path, const std::string& name)
{
    juce::File(juce::String::fromUTF8(path.c_str())).getParentDirectory().createDirectory();
    return writeFileBytes(path, writeWudInstrument(makeProcessorTestInstrument(name, 1)));
}

// A state naming path, with the settings of the instrument the processor plays.
juce::MemoryBlock stateNaming(CQRV& processor, const std::string& path)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    juce::String saved;
    juce::MemoryBlock rest;
    EXPECT_TRUE(CQRVSplitState(state.getData(), (int)state.getSize(), saved, rest));
    juce::MemoryBlock renamed;
    CQRVAppendStatePath(renamed, juce::String::fromUTF8(path.c_str()));
    renamed.append(rest.getData(), rest.getSize());
    return renamed;
}
} // namespace

// A library with two entries whose names differ only in case, and a file outside it in a folder
// whose name differs from the library's only in case. Each path, chosen as a file or restored
// with a project, loads the file it names, as the entry it is or as no entry at all: the editor
// steps to the previous and next program from there.
TEST(CQRVLibraryEntry, APathSpeltInAnotherCaseIsAnotherFile)
{
    const TestTempFolder folder;
    const std::string upper = folder.path("Lib/A.wud");
    const std::string lower = folder.path("Lib/a.wud");
    const std::string outside = folder.path("lib/Piano.wud");
    ASSERT_TRUE(writeInstrument(upper, "Upper"));
    ASSERT_TRUE(writeInstrument(lower, "Lower"));
    ASSERT_TRUE(writeInstrument(folder.path("Lib/Piano.wud"), "Piano"));
    ASSERT_TRUE(writeInstrument(outside, "Outside"));

    struct Case
    {
        std::string path;
        std::string name;
        int loadedProgram; // -1: no entry of the library
        int currentProgram;
    };
    const Case cases[] = {{lower, "Lower", 1, 1}, {outside, "Outside", -1, 0}, {upper, "Upper", 0, 0}};
    for (const bool restore : {false, true})
        for (const Case& c : cases)
        {
            auto handle = makeProcessor();
            CQRV& processor = *handle;
            processor.setInstrumentFolder(juce::String::fromUTF8(folder.path("Lib").c_str()));
            ASSERT_TRUE(waitUntilIdle(processor));
            ASSERT_EQ(processor.getNumPrograms(), 3);
            ASSERT_EQ(processor.getProgramName(0), "Upper");
            ASSERT_EQ(processor.getProgramName(1), "Lower");
            // Another entry plays first, so that each request loads.
            constexpr int played = 2;
            processor.setCurrentProgram(played);
            ASSERT_TRUE(waitUntilIdle(processor));
            if (restore)
            {
                const auto state = stateNaming(processor, c.path);
                processor.setStateInformation(state.getData(), (int)state.getSize());
            }
            else
                processor.loadInstrument(-1, juce::String::fromUTF8(c.path.c_str()), {}, false);
            ASSERT_TRUE(waitUntilIdle(processor));
            EXPECT_EQ(processor.getLoadedPath(), juce::String::fromUTF8(c.path.c_str()));
            EXPECT_EQ(processor.getInstrument().name, c.name);
            EXPECT_EQ(processor.getLoadedProgram(), c.loadedProgram)
                << c.path << (restore ? " restored" : "");
            // A project of a file in no library keeps the program that played when it was asked for.
            EXPECT_EQ(processor.getCurrentProgram(),
                      restore && c.loadedProgram < 0 ? played : c.currentProgram)
                << c.path << (restore ? " restored" : "");
        }
}
