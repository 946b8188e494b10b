// The instrument library as a host sees it: programs, background loads, routing and failures.
#include "CTestLibrary.h"

#include <gtest/gtest.h>

namespace
{
// Reads the names under info["programs"]["names"]; when that entry is missing or not an array, the
// list comes back empty rather than failing.
juce::StringArray programNames(const juce::var& info)
{
    juce::StringArray names;
    if (const auto* array = info["programs"]["names"].getArray())
        for (const auto& name : *array)
            names.add(name.toString());
    return names;
}

// Every render runs the bundle at 48000 Hz in 256-frame blocks, writing to `output`; the test's
// own arguments follow in the order given, so a later flag sits after these fixed ones.
juce::StringArray renderArguments(const juce::String& output, std::initializer_list<const char*> extra)
{
    juce::StringArray arguments{
        CRenderHost::bundlePath(), "--out", output, "--rate", "48000", "--block", "256"};
    for (const auto* argument : extra)
        arguments.add(argument);
    return arguments;
}
} // namespace

// Program order follows the instruments' own names, not their file names: Piano 2 before Piano 10
// by number value, and Bass before cello whatever the case.
TEST(PluginLibrary, ProgramsAreTheInstrumentsInNaturalOrderNamedFromTheirHeaders)
{
    CRenderHost host;
    CTestLibrary library(host);
    library.add("b/Piano 10.wud", makeSineInstrument("Piano Ten"));
    library.add("b/Piano 2.wud", makeSineInstrument("Piano Two"));
    library.add("a/cello.wud", makeSineInstrument("Cello"));
    library.add("a/Bass.wud", makeSineInstrument("Bass"));
    // Four bytes with a .wud name and a .txt file: neither may become a program, so the expected
    // list has exactly the four real instruments.
    library.addBytes("a/not an instrument.wud", {'R', 'I', 'F', 'F'});
    library.addBytes("a/readme.txt", {'x'});

    const auto info = host.info();
    ASSERT_TRUE(info.isObject());
    EXPECT_EQ(programNames(info).joinIntoString("|"), "Bass|Cello|Piano Two|Piano Ten");

    // The settings file is written by the host's process, so it is re-read here before the stored
    // folder is checked.
    auto settings = library.openSettings();
    settings->reload();
    // The scan stores the folder under the vendor of the last file it read.
    EXPECT_EQ(settings->getValue("Test Vendor:Corvala.instruments"), library.folder().getFullPathName());
}

TEST(PluginLibrary, AnEmptyLibraryGivesNoPrograms)
{
    CRenderHost host;
    CTestLibrary library(host);
    const auto info = host.info();
    ASSERT_TRUE(info.isObject());
    // A library with no files still yields a valid info object, with a count of zero.
    EXPECT_EQ((int)info["programs"]["count"], 0);
}

TEST(PluginLibrary, AChosenProgramLoadsInTheBackgroundAndPlaysAtItsPitch)
{
    CRenderHost host;
    CTestLibrary library(host);
    library.add("A.wud", makeSineInstrument("A", 440.0, 69));
    library.add("B.wud", makeSineInstrument("B", 300.0, 60));

    // Key 81 is an octave above A's root: 880 Hz. Program 1 is B, whose root 60 plays 300 Hz.
    const auto first = host.run(renderArguments(
        "a.wav", {"--program", "0", "--preroll", "3", "--seconds", "1", "--note", "81:100:0.1:0.8"}));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const auto a = CRenderedAudio::read(host.folder().getChildFile("a.wav"));
    EXPECT_NEAR(a.frequency(0, 0.3, 0.8), 880.0, 2.0) << "streamed well past the first chunk";

    const auto second = host.run(renderArguments("b.wav", {"--program", "1", "--preroll", "3", "--seconds",
                                                           "1", "--note", "60:100:0.1:0.8", "--pairs", "1"}));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const auto b = CRenderedAudio::read(host.folder().getChildFile("b.wav"));
    EXPECT_NEAR(b.frequency(0, 0.3, 0.8), 300.0, 2.0);
    // With one output pair, the first 0.09 s, which ends before the note's start, must be silent;
    // a note starting early or left over from the last run would show here.
    EXPECT_LT(b.rms(0, 0.0, 0.09), 1.0e-6) << "nothing sounds before the note";
}

TEST(PluginLibrary, AGroupPlaysIntoItsOutputPair)
{
    CRenderHost host;
    CTestLibrary library(host);
    library.add("Routed.wud", makeSineInstrument("Routed", 440.0, 69, 3));
    const auto result = host.run(
        renderArguments("routed.wav", {"--preroll", "3", "--seconds", "0.5", "--note", "69:100:0.05:0.4"}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_GT(result.peak(4), 0.1) << result.output;
    // Only pair 4 may carry sound; its neighbours 3 and 5, the first pair and pair 16 must be
    // exactly silent.
    for (int pair : {1, 2, 3, 5, 16})
        EXPECT_EQ(result.peak(pair), 0.0) << "pair " << pair << "\n" << result.output;
}

TEST(PluginLibrary, AFileThatFailsToLoadLeavesThePluginWorking)
{
    CRenderHost host;
    CTestLibrary library(host);
    auto broken = makeSineInstrument("Broken");
    broken.declaredGroupCount = 1000000; // far more groups than the file holds
    // The 1 and 2 prefixes fix the programs in natural order: Broken is program 0, Good program 1.
    library.add("1 Broken.wud", broken);
    library.add("2 Good.wud", makeSineInstrument("Good"));

    // Only the exit code is checked for the failed load; its audio is not required to hold
    // anything.
    const auto failed = host.run(renderArguments(
        "broken.wav", {"--program", "0", "--preroll", "3", "--seconds", "0.5", "--note", "69:100:0:0.4"}));
    ASSERT_EQ(failed.exitCode, 0) << failed.output;

    // A separate run on program 1 shows the good file still loads and sounds after the broken one
    // is in the library.
    const auto good = host.run(renderArguments(
        "good.wav", {"--program", "1", "--preroll", "3", "--seconds", "0.5", "--note", "69:100:0:0.4"}));
    ASSERT_EQ(good.exitCode, 0) << good.output;
    EXPECT_GT(good.peak(1), 0.1) << good.output;
}

TEST(PluginLibrary, AMissingSampleWithNoDisplayIsSkippedWithoutHanging)
{
    CRenderHost host;
    CTestLibrary library(host);
    WudInstrument instrument;
    instrument.name = "External";
    instrument.vendor = "Test Vendor";
    WudGroup group;
    group.name = "Notes";
    group.params.active = 1;
    WudZone missing;
    missing.sampleName = "Samples/missing.wav";
    missing.params = makeZoneParams(0, 63, 0, 127, 60, 4800);
    WudZone present;
    present.sampleName = "Samples/present.wav";
    present.params = makeZoneParams(64, 127, 0, 127, 69, 48000, 0, 48000);
    // One group holding two zones: one names a sample file that is never written, the other one
    // that is.
    group.zones = {missing, present};
    instrument.groups.push_back(group);
    library.add("External.wud", instrument);
    WaveShape sine;
    sine.sampleRate = 48000;
    sine.frames = 48000;
    // A one-second 440 Hz sine: the phase grows by 440 cycles per 48000 frames, so frame 12000
    // lies 110 cycles in.
    sine.value = [](std::int64_t frame, int)
    {
        return (std::int32_t)(16000.0 *
                              std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * frame / 48000.0));
    };
    library.addBytes("Samples/present.wav", makeWave(sine));

    // Both notes are played; only pair 1's sound is required, and the 60 s limit, shorter than the
    // display runs' 180 s, fails a run that hangs on the missing file.
    const auto result =
        host.run(renderArguments("external.wav", {"--preroll", "2", "--seconds", "0.5", "--note",
                                                  "69:100:0:0.4", "--note", "40:100:0:0.4"}),
                 60000);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_GT(result.peak(1), 0.1) << result.output;
}
