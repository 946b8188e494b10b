// Opening a project, as the host sees it: the plug-in restores its state, loads its instrument and
// shows its editor without telling the host of any change, so that the host does not ask to save
// what its user merely opened; and a project whose instrument is missing is saved back as it came.
#include "CSavedBlock.h"
#include "CTestLibrary.h"

#include <gtest/gtest.h>

namespace
{
// Editors need a display and take their time to open.
constexpr int displayTimeoutMs = 180000;

class PluginProjectOpened : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library.add("A.wud", makeSineInstrument("A", 440.0, 69));
        library.add("B.wud", makeSineInstrument("B", 300.0, 60));
        // The project: B, turned down by 6 dB.
        auto arguments = CNoteRenderArguments("saved.wav", "2");
        arguments.addArray({"--program", "1", "--param-text", "Gain=-6", "--state-out", "saved.state"});
        const auto saved = host.run(arguments);
        ASSERT_EQ(saved.exitCode, 0) << saved.output;
    }

    juce::File file(const juce::String& name) const { return host.folder().getChildFile(name); }

    struct Steps
    {
        const char* name;
        const char* list; // --steps
    };

    // Restores the state file `given`, in which the plug-in's block names an instrument that is
    // not there, takes each case's steps on a display, saves the state and expects the plug-in's
    // block back byte for byte, with A (program 0) playing.
    void expectKeptAfter(const juce::String& given, const std::vector<Steps>& cases)
    {
        const auto restored = CSavedBlock::read(file(given));
        ASSERT_FALSE(restored.path.isEmpty());
        int index = 0;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            const juce::String kept = "kept" + juce::String(index++) + ".state";
            const auto result =
                host.runWithDisplay({CRenderHost::bundlePath(), "--state-in", given, "--preroll", "2",
                                     "--steps", c.list, "--state-out", kept},
                                    displayTimeoutMs);
            ASSERT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(result.reportedProgram(), 0) << "A plays";
            const auto saved = CSavedBlock::read(file(kept));
            EXPECT_EQ(saved.path, restored.path) << "the project's instrument, as it came";
            EXPECT_TRUE(saved.whole == restored.whole) << "the project's block, byte for byte";
        }
    }

    CRenderHost host;
    CTestLibrary library{host};
};
} // namespace

TEST_F(PluginProjectOpened, OpeningAProjectMarksNothingChanged)
{
    struct Case
    {
        const char* name;
        juce::StringArray arguments; // after the bundle
        bool editor;
        int program; // what plays then: A, or the project's B
    };
    const Case cases[] = {
        {"the plug-in made, its first load", {"--preroll", "2", "--steps", "wait:1"}, false, 0},
        {"a program the host asked for", {"--program", "1", "--preroll", "2", "--steps", "wait:1"}, false, 1},
        {"the project's state restored",
         {"--state-in", "saved.state", "--preroll", "2", "--steps", "wait:1"},
         false,
         1},
        {"the project's state restored, then its editor opened",
         {"--state-in", "saved.state", "--preroll", "2", "--steps", "editor:open,wait:2"},
         true,
         1},
        // The load ends with the editor open, which the plug-in then brings up to date.
        {"the project's state restored as its editor opens",
         {"--state-in", "saved.state", "--steps", "editor:open,wait:3"},
         true,
         1},
        {"the plug-in made, then its editor opened",
         {"--preroll", "2", "--steps", "editor:open,wait:2"},
         true,
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::StringArray arguments{CRenderHost::bundlePath()};
        arguments.addArray(c.arguments);
        const auto result = c.editor ? host.runWithDisplay(arguments, displayTimeoutMs) : host.run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.reportedProgram(), c.program);
        EXPECT_EQ(result.figure("state marked changed"), 0) << result.output;
        EXPECT_EQ(result.figure("program edited by the plug-in"), 0) << result.output;
        EXPECT_EQ(result.figure("parameters edited by the plug-in"), 0) << result.output;
    }
}

TEST_F(PluginProjectOpened, OpeningTheEditorKeepsAProjectWhoseInstrumentIsMissing)
{
    // The project's instrument is gone from the library, which holds A alone now: A plays instead.
    ASSERT_TRUE(library.folder().getChildFile("B.wud").deleteFile());
    const std::vector<Steps> cases{
        {"the editor opened", "editor:open,wait:2"},
        {"the editor opened, closed and opened again",
         "editor:open,wait:1,editor:close,wait:1,editor:open,wait:2"},
    };
    expectKeptAfter("saved.state", cases);
}

TEST_F(PluginProjectOpened, AHostAskingForThePlayingProgramKeepsAProjectWhoseInstrumentIsMissing)
{
    // The project names an instrument that is nowhere, in a library of A and B: A, program 0,
    // plays instead, and the host asks for it, as a host does that restores the program parameter
    // with its project. The framework's VST3 controller passes on no request for the program in
    // force, so the plug-in never hears the host's: these rows show what such a host gets. The
    // plug-in's own rule, that asking again for what plays chooses nothing, is tested in process,
    // and here by the editor, which asks again for what plays as it opens after a failed load.
    CWriteStateWithPath(file("saved.state"), "/nowhere/Gone.wud", file("nowhere.state"));
    const std::vector<Steps> cases{
        {"the playing program asked for, which the controller keeps from the plug-in", "program:0,wait:2"},
        {"the editor opened, which asks again, then the playing program asked for",
         "editor:open,wait:1,program:0,wait:2"},
        {"the editor opened, which asks again", "editor:open,wait:2"},
    };
    expectKeptAfter("nowhere.state", cases);
}
