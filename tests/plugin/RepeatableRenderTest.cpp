// One command gives the same samples on every run: whatever runs freely with the blocks (the LFO,
// the chorus's sweep) starts the render at the same point, however long the plug-in's background
// load took.
#include "CSampleDifference.h"
#include "CTwoSinesFixture.h"

using PluginRepeatableRender = CTwoSinesFixture;

namespace
{
// Settings that move with the blocks: a fast vibrato of half a semitone (the LFO on the sine
// instruments' pitch) and the chorus; a block more or less before the note moves both. The depth
// is not the parameter's default, which a host's value equal to it would leave unsent.
juce::StringArray movingSettings(const char* lfoDepth)
{
    return {"--param-text", "LFO Rate=20",     "--param-text", juce::String("LFO Depth=") + lfoDepth,
            "--param-text", "Chorus Enable=On"};
}

// Far above a render's rounding, far below the vibrato's effect on a sine of amplitude 0.5.
constexpr float vibratoHeard = 0.05f;
} // namespace

TEST_F(PluginRepeatableRender, TwoRunsOfOneCommandGiveTheSameSamples)
{
    struct Case
    {
        const char* name;
        juce::StringArray extra;
        bool values; // the moving settings set before the pre-roll; otherwise a state that holds them
    };
    // Settings that reach the plug-in before or with its load, so that blocks run with them
    // during the pre-roll: values the plug-in holds until the load has ended, and a saved state.
    render("saved", movingSettings("0.5"));
    render("savedStill", movingSettings("0"));
    const Case cases[] = {
        {"values set during the first load", {}, true},
        {"values set during a load the host asked for", {"--program", "1"}, true},
        {"a state restored", {}, false},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same command with the vibrato, and once without it.
        auto arguments = [&](const char* lfoDepth)
        {
            auto extra = c.extra;
            if (c.values)
            {
                extra.add("--params-before-preroll");
                extra.addArray(movingSettings(lfoDepth));
            }
            else
                extra.addArray(
                    {"--state-in", juce::String(lfoDepth) == "0" ? "savedStill.state" : "saved.state"});
            return extra;
        };
        const juce::String name(index++);
        render("first" + name, arguments("0.5"));
        render("second" + name, arguments("0.5"));
        render("still" + name, arguments("0"));
        const auto a = audio("first" + name);
        ASSERT_GT(a.rms(0, 0.1, 0.4), 0.05) << "the note is heard";
        EXPECT_GT(CLargestDifference(a, audio("still" + name)), vibratoHeard) << "the vibrato is heard";
        const auto difference = CFirstDifference(a, audio("second" + name));
        EXPECT_TRUE(difference.none()) << "channel " << difference.channel << ", sample " << difference.frame;
    }
}

// A pre-roll that ends while the load is still pending would start the render at another point of
// the plug-in's life on every run: the host says so and renders nothing.
TEST_F(PluginRepeatableRender, APreRollThatEndsWhileTheLoadIsPendingFailsTheRender)
{
    // C's load waits for an answer that nobody gives, however long the pre-roll.
    library.add("C.wud", makeInstrumentWithSampleNowhere("C"));

    auto arguments = CNoteRenderArguments("out.wav", "1");
    arguments.addArray({"--program", "2"});
    const auto result = host.runWithDisplay(arguments, 180000);
    EXPECT_EQ(result.exitCode, 3) << result.output;
    EXPECT_TRUE(result.output.contains("load had not ended after the pre-roll's 1 s")) << result.output;
    EXPECT_FALSE(file("out.wav").exists()) << "nothing is rendered";
}
