// One command gives the same samples on every run: whatever runs freely with the blocks (the LFO,
// the chorus's sweep) starts the render at the same point, however long the plug-in's background
// load took.
#include "CSampleDifference.h"
#include "CTwoSinesFixture.h"

using PluginRepeatableRender = CTwoSinesFixture;

TEST_F(PluginRepeatableRender, TwoRunsOfOneCommandGiveTheSameSamples)
{
    // A fast, deep vibrato and the chorus: a block more or less before the note moves both.
    const juce::StringArray moving{"--param-text", "LFO Rate=20",  "--param-text",
                                   "LFO Depth=1",  "--param-text", "Chorus Enable=On"};
    struct Case
    {
        const char* name;
        juce::StringArray extra;
        bool values; // the moving values set before the pre-roll
    };
    // Settings that reach the plug-in before or with its load, so that blocks run with them
    // during the pre-roll: values the plug-in holds until the load has ended, and a saved state.
    render("saved", moving);
    const Case cases[] = {
        {"values set during the first load", {}, true},
        {"values set during a load the host asked for", {"--program", "1"}, true},
        {"a state restored", {"--state-in", "saved.state"}, false},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto extra = c.extra;
        if (c.values)
        {
            extra.add("--params-before-preroll");
            extra.addArray(moving);
        }
        const juce::String first = "first" + juce::String(index), second = "second" + juce::String(index);
        ++index;
        render(first, extra);
        render(second, extra);
        const auto a = audio(first);
        ASSERT_GT(a.rms(0, 0.1, 0.4), 0.05) << "the note is heard";
        const auto difference = CFirstDifference(a, audio(second));
        EXPECT_TRUE(difference.none()) << "channel " << difference.channel << ", sample " << difference.frame;
    }
}
