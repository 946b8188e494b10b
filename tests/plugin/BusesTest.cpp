// Output buses that a host re-shapes while the plug-in plays, through a real VST3 host.
#include "CSampleDifference.h"
#include "CTestLibrary.h"

#include <gtest/gtest.h>

namespace
{
// One active sine group on each of the 0-based output buses given.
WudInstrument makeSineOnBuses(const std::vector<int>& buses)
{
    auto instrument = makeSineInstrument("Buses", 440.0, 69, buses.front());
    for (size_t i = 1; i < buses.size(); ++i)
        instrument.groups.push_back(
            makeSineInstrument("Buses" + std::to_string(i), 440.0, 69, buses[i]).groups[0]);
    return instrument;
}
} // namespace

TEST(PluginBuses, OutputsMadeMonoOr5Point1WhilePlayingFallSilentAndTheStereoOnesPlayOn)
{
    CRenderHost host;
    CTestLibrary library(host);
    library.add("Buses.wud", makeSineOnBuses({0, 2, 3}));

    // A note that sounds on Outputs 1, 3 and 4 when the host re-shapes the buses, and one after.
    // The two renders are compared sample by sample, so both must start with the instrument loaded:
    // a long pre-roll, for a busy machine.
    auto run = [&](const juce::String& out, const juce::StringArray& layouts)
    {
        juce::StringArray arguments{CRenderHost::bundlePath(),
                                    "--out",
                                    out,
                                    "--rate",
                                    "48000",
                                    "--preroll",
                                    "3",
                                    "--seconds",
                                    "0.8",
                                    "--note",
                                    "69:100:0.05:0.4",
                                    "--note",
                                    "69:100:0.5:0.2",
                                    "--pairs",
                                    "1",
                                    "--bus-change-at",
                                    "0.3"};
        for (const auto& layout : layouts)
            arguments.addArray({"--bus", layout});
        const auto result = host.run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result;
    };

    // The host releases and prepares the plug-in around a change; the reference keeps stereo.
    const auto reference = run("reference.wav", {"3=stereo"});
    // Output 3 becomes mono and Output 4 5.1; three mono buses at the end keep the channel count,
    // so that the framework's client keeps its channel buffers and whatever they last held.
    const auto reshaped = run("reshaped.wav", {"3=mono", "4=5.1", "13=mono", "14=mono", "15=mono"});

    EXPECT_GT(reference.busPeak(3), 0.1) << reference.output;
    EXPECT_EQ(reshaped.busPeak(3), 0.0) << reshaped.output;
    EXPECT_EQ(reshaped.busPeak(4), 0.0) << reshaped.output;
    EXPECT_GT(reshaped.busPeak(1), 0.1) << reshaped.output;

    const auto expected = CRenderedAudio::read(host.folder().getChildFile("reference.wav"));
    const auto actual = CRenderedAudio::read(host.folder().getChildFile("reshaped.wav"));
    ASSERT_EQ(actual.samples.getNumSamples(), expected.samples.getNumSamples());
    const auto difference = CFirstDifference(actual, expected);
    EXPECT_TRUE(difference.none()) << "Output 1, channel " << difference.channel << ", sample "
                                   << difference.frame;
}
