/*
 * Checks what the render host reports about the built plug-in: its identity, sixteen stereo output
 * buses and no inputs, and that a one-second render writes 32 channels at 48 kHz. It also checks
 * the host's own exit codes and messages for bad invocations. Each test makes its own CRenderHost,
 * and the info tests assert that info() returned an object before they read any field.
 */
#include "CRenderHost.h"

#include <gtest/gtest.h>

TEST(PluginShell, IdentityAsHostsSeeIt)
{
    CRenderHost host;
    const auto info = host.info();
    ASSERT_TRUE(info.isObject());
    EXPECT_EQ(info["name"].toString(), "Corvala");
    EXPECT_EQ(info["vendor"].toString(), "Vollmarch");
    EXPECT_EQ(info["version"].toString(), "2.9.3");
    EXPECT_EQ(info["category"].toString(), "Instrument");
    EXPECT_TRUE((bool)info["isInstrument"]);
    EXPECT_TRUE((bool)info["acceptsMidi"]);
    EXPECT_FALSE((bool)info["producesMidi"]);
    // No latency and no tail are reported.
    EXPECT_EQ((int)info["latency"], 0);
    EXPECT_EQ((double)info["tail"], 0.0);
}

TEST(PluginShell, SixteenActiveStereoOutputsAndNoInputs)
{
    CRenderHost host;
    const auto info = host.info();
    ASSERT_TRUE(info.isObject());
    const auto* outputs = info["outputs"].getArray();
    ASSERT_NE(outputs, nullptr);
    // The count is asserted before the loop, which indexes 0 to 15.
    ASSERT_EQ(outputs->size(), 16);
    for (int i = 0; i < 16; ++i)
    {
        const auto& bus = outputs->getReference(i);
        // Bus names count from 1: "Output 1" to "Output 16".
        EXPECT_EQ(bus["name"].toString(), "Output " + juce::String(i + 1));
        EXPECT_EQ((int)bus["channels"], 2);
        EXPECT_TRUE((bool)bus["activeByDefault"]);
    }
    const auto* inputs = info["inputs"].getArray();
    // No inputs passes either when the array is absent or when it is empty.
    EXPECT_TRUE(inputs == nullptr || inputs->isEmpty());
}

TEST(PluginShell, OneSecondRenderWritesThirtyTwoChannels)
{
    CRenderHost host;
    // No notes are given: only the file's shape and the levels line are checked, not its sound.
    const auto result =
        host.run({CRenderHost::bundlePath(), "--out", "out.wav", "--seconds", "1", "--rate", "48000"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(host.folder().getChildFile("out.wav")), true));
    ASSERT_NE(reader, nullptr);
    // 16 stereo pairs × 2 = 32 channels; 1 s × 48000 Hz = 48000 samples.
    EXPECT_EQ(reader->numChannels, 32u);
    EXPECT_EQ(reader->lengthInSamples, 48000);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    for (int pair = 1; pair <= 16; ++pair)
        EXPECT_GE(result.peak(pair), 0.0) << "levels line lacks pair " << pair << ":\n" << result.output;
}

// One bad invocation: a label for failure messages, the arguments, the exit code expected, and
// text the output must contain.
struct HostError
{
    const char* what;
    juce::StringArray arguments;
    int exitCode;
    const char* message;
};

TEST(RenderHost, ReportsErrorsWithAClearMessage)
{
    CRenderHost host;
    host.folder().getChildFile("Empty.vst3").createDirectory();
    host.folder().getChildFile("bad.mid").replaceWithText("not a MIDI file");
    // In these cases a bundle that cannot be loaded exits with 2, an unreadable or missing MIDI
    // file with 3, and a malformed argument with 1. 1e39 is beyond the largest float (about
    // 3.4e38), and a wait of 601 seconds is refused.
    const HostError cases[] = {
        {"missing bundle", {"/nonexistent/QRVWin.vst3", "--out", "x.wav"}, 2, "no VST3 bundle"},
        {"not a plug-in", {"Empty.vst3", "--out", "x.wav"}, 2, "Empty.vst3"},
        {"unreadable MIDI",
         {CRenderHost::bundlePath(), "--out", "x.wav", "--midi", "bad.mid"},
         3,
         "cannot read MIDI file"},
        {"missing MIDI",
         {CRenderHost::bundlePath(), "--out", "x.wav", "--midi", "none.mid"},
         3,
         "cannot read MIDI file"},
        {"no output", {CRenderHost::bundlePath()}, 1, "no output file"},
        {"bad note",
         {CRenderHost::bundlePath(), "--out", "x.wav", "--note", "60:100"},
         1,
         "KEY:VELOCITY:START:LENGTH"},
        {"raw value not a number",
         {CRenderHost::bundlePath(), "--out", "x.wav", "--param-raw", "Gain=loud"},
         1,
         "a raw parameter is ID=VALUE"},
        {"raw value beyond a float",
         {CRenderHost::bundlePath(), "--out", "x.wav", "--param-raw", "Gain=1e39"},
         1,
         "a raw parameter is ID=VALUE"},
        {"wait not a number",
         {CRenderHost::bundlePath(), "--steps", "wait:abc"},
         1,
         "a wait is wait:SECONDS"},
        {"wait with a unit", {CRenderHost::bundlePath(), "--steps", "wait:2s"}, 1, "a wait is wait:SECONDS"},
        {"wait too long", {CRenderHost::bundlePath(), "--steps", "wait:601"}, 1, "a wait is wait:SECONDS"},
    };
    for (const auto& c : cases)
    {
        const auto result = host.run(c.arguments);
        // Each check names its case and shows the whole output, so a failure points to the row
        // that caused it.
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << "\n" << result.output;
        EXPECT_TRUE(result.output.contains(c.message)) << c.what << "\n" << result.output;
    }
}
