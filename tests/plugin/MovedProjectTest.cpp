// Projects opened where their instrument is not: the library moved, or saved on another system.
#include "CSavedBlock.h"
#include "CTestLibrary.h"

#include <gtest/gtest.h>

namespace
{
// Each test starts from a library of two sine instruments, A and B, and from `first`, the block
// saved while B (program 1) played with Gain at -6 dB. Tests compare its `rest` to check that the
// settings survive a change of instrument path.
class PluginMovedProject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library.add("A.wud", makeSineInstrument("A", 440.0, 69));
        library.add("B.wud", makeSineInstrument("B", 300.0, 60));
        // B, turned down by 6 dB.
        run("first.wav", {"--program", "1", "--param-text", "Gain=-6", "--state-out", "first.state"});
        first = CSavedBlock::read(file("first.state"));
    }

    // A failed exit is recorded with EXPECT rather than ASSERT, so the test still gets the result
    // and can go on to check the files.
    CRenderResult run(const char* wav, const juce::StringArray& extra)
    {
        auto arguments = CNoteRenderArguments(wav, "3");
        arguments.addArray(extra);
        auto result = host.run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result;
    }

    // Every file of a run lives in the host's folder, so the names given to --state-in and
    // --state-out are read back from here.
    juce::File file(const juce::String& name) const { return host.folder().getChildFile(name); }

    CRenderHost host;
    // Members are built in declaration order, so `host` exists before the library that is made
    // from it.
    CTestLibrary library{host};
    CSavedBlock first;
};
} // namespace

TEST_F(PluginMovedProject, ALibraryMovedElsewhereStillGivesTheProjectItsInstrumentAndSettings)
{
    // The whole library moves, and the plug-in is told where it went.
    const auto moved = host.folder().getChildFile("Moved Library");
    // After the move, the saved state names a path that no longer exists, so only the settings key
    // can lead to the instrument.
    ASSERT_TRUE(library.folder().moveFileTo(moved));
    auto settings = library.openSettings();
    settings->setValue(CTestLibrary::libraryKey(), moved.getFullPathName());
    // The settings must be on disk before the run, so that the run reads the new location.
    ASSERT_TRUE(settings->saveIfNeeded());

    run("moved.wav", {"--state-in", "first.state", "--state-out", "moved.state"});
    const auto again = CSavedBlock::read(file("moved.state"));
    // The path saved back is the one under the moved folder, so the plug-in stores the path it
    // found, not the one it was given.
    EXPECT_EQ(again.path, moved.getChildFile("B.wud").getFullPathName());
    EXPECT_TRUE(again.rest == first.rest) << "the settings came back with the instrument";

    const auto before = CRenderedAudio::read(file("first.wav"));
    const auto after = CRenderedAudio::read(file("moved.wav"));
    // Key 69 on B (root key 60) is 9 semitones up: 300 × 2^(9/12) ≈ 504.5 Hz, checked within 2 Hz.
    EXPECT_NEAR(after.frequency(0, 0.1, 0.3), 300.0 * std::pow(2.0, 9.0 / 12.0), 2.0)
        << "instrument B, key 69";
    // An RMS level within 1e-4 of the first render shows that the -6 dB gain was restored too.
    EXPECT_NEAR(after.rms(0, 0.1, 0.3), before.rms(0, 0.1, 0.3), 1e-4) << "the gain came back";
}

TEST_F(PluginMovedProject, AProjectSavedOnWindowsFindsItsInstrumentByName)
{
    // The state's path is replaced by a Windows path whose directory does not exist here and whose
    // file name differs in case, so only the name can lead to B.wud.
    CWriteStateWithPath(file("first.state"), "D:\\Music\\Corvala\\b.WUD", file("windows.state"));
    run("windows.wav", {"--state-in", "windows.state", "--state-out", "again.state"});
    const auto again = CSavedBlock::read(file("again.state"));
    EXPECT_EQ(again.path, library.folder().getChildFile("B.wud").getFullPathName());
    EXPECT_TRUE(again.rest == first.rest);
}

TEST_F(PluginMovedProject, AStateNamingAMissingInstrumentIsSavedBackAsItCame)
{
    // No file by this name is in the library.
    CWriteStateWithPath(file("first.state"), "/nowhere/Gone.wud", file("missing.state"));
    run("missing.wav", {"--state-in", "missing.state", "--state-out", "kept.state"});
    const auto given = CSavedBlock::read(file("missing.state"));
    const auto kept = CSavedBlock::read(file("kept.state"));
    // The block is saved back unchanged, path included, so opening and saving such a project loses
    // nothing.
    EXPECT_TRUE(kept.whole == given.whole) << "the project's block, byte for byte";
    // What played before the restore plays on: A, the library's first instrument.
    const auto audio = CRenderedAudio::read(file("missing.wav"));
    // 440 Hz is A's pitch: the failed restore left the instrument that played before it.
    EXPECT_NEAR(audio.frequency(0, 0.1, 0.3), 440.0, 2.0);

    // Another instrument chosen: the block is the new one's.
    run("chosen.wav",
        {"--state-in", "missing.state", "--steps", "program:1,wait:2", "--state-out", "chosen.state"});
    // Once program 1 is chosen after the failed restore, the kept block is replaced and the path
    // saved is B's.
    EXPECT_EQ(CSavedBlock::read(file("chosen.state")).path,
              library.folder().getChildFile("B.wud").getFullPathName());
}
