// The plug-in state through a real host: saved by one instance, restored by another.
#include "CTestLibrary.h"

#include <gtest/gtest.h>

TEST(PluginState, AStateSavedByOneInstanceRestoresExactlyInAnother)
{
    CRenderHost host;
    CTestLibrary library(host);
    library.add("A.wud", makeSineInstrument("A", 440.0, 69));
    library.add("B.wud", makeSineInstrument("B", 300.0, 60));

    auto run = [&](const char* wav, const juce::StringArray& extra)
    {
        auto arguments = CNoteRenderArguments(wav, "3");
        arguments.addArray(extra);
        const auto result = host.run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result;
    };

    // The first instance loads B (program 1) and is turned down by 6 dB.
    run("first.wav", {"--program", "1", "--param-text", "Gain=-6", "--state-out", "first.state"});
    // A second instance starts on A, the library's first instrument, and restores the state.
    run("second.wav", {"--state-in", "first.state", "--state-out", "second.state"});

    juce::MemoryBlock first, second;
    ASSERT_TRUE(host.folder().getChildFile("first.state").loadFileAsData(first));
    ASSERT_TRUE(host.folder().getChildFile("second.state").loadFileAsData(second));
    EXPECT_GT(first.getSize(), 600u);
    EXPECT_TRUE(first == second) << "the restored instance saves a different state";

    const auto a = CRenderedAudio::read(host.folder().getChildFile("first.wav"));
    const auto b = CRenderedAudio::read(host.folder().getChildFile("second.wav"));
    EXPECT_NEAR(b.frequency(0, 0.1, 0.3), 300.0 * std::pow(2.0, 9.0 / 12.0), 2.0) << "instrument B, key 69";
    EXPECT_NEAR(b.rms(0, 0.1, 0.3), a.rms(0, 0.1, 0.3), 1e-4) << "the gain came back with the state";
}

TEST(PluginState, HostValuesSentWhileAStateLoadsTakeEffect)
{
    CRenderHost host;
    CTestLibrary library(host);
    library.add("A.wud", makeSineInstrument("A", 300.0, 69));
    // P reads its sine from a WAV file and names a second one that is missing: its load waits for
    // the answer of the host's message thread, which turns only once the pre-roll has begun.
    auto prompting = makeSineInstrument("P", 440.0, 69);
    prompting.samplesEmbedded = 0;
    auto& zone = prompting.groups[0].zones[0];
    WaveShape wave;
    wave.sampleRate = zone.sample->header.sampleRate;
    wave.frames = zone.sample->header.frames;
    wave.value = [&](std::int64_t frame, int)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * 440.0 * frame / wave.sampleRate;
        return (std::int32_t)std::lround(0.5 * 32767.0 * std::sin(phase));
    };
    library.addBytes("P.wav", makeWave(wave));
    zone.sampleName = "P.wav";
    zone.sample.reset();
    auto missing = prompting.groups[0];
    missing.params.active = 0;
    missing.zones[0].sampleName = "missing.wav";
    prompting.groups.push_back(missing);
    library.add("P.wud", prompting);

    const auto first =
        host.run({CRenderHost::bundlePath(), "--rate", "48000", "--preroll", "2", "--pairs", "1", "--out",
                  "first.wav", "--seconds", "0.1", "--program", "1", "--state-out", "p.state"});
    EXPECT_EQ(first.exitCode, 0) << first.output;
    // A project reopened: the state, then at once the host's value for Group 1 Tune.
    auto reopened = CNoteRenderArguments("second.wav", "2");
    reopened.addArray(
        {"--state-in", "p.state", "--params-before-preroll", "--param-text", "Group 1 Tune=12"});
    const auto second = host.run(reopened);
    EXPECT_EQ(second.exitCode, 0) << second.output;

    const auto audio = CRenderedAudio::read(host.folder().getChildFile("second.wav"));
    EXPECT_NEAR(audio.frequency(0, 0.1, 0.4), 880.0, 2.0) << "instrument P an octave up";
}
