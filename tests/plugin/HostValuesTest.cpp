// Parameter values a faulty host sends, through a real host: values that are not numbers change
// nothing, and values far out of range are clamped before they become MIDI or a program number.
#include "CSampleDifference.h"
#include "CTwoSinesFixture.h"

#include <gtest/gtest.h>

using PluginHostValues = CTwoSinesFixture;

TEST_F(PluginHostValues, ValuesThatAreNotNumbersLeaveTheParameterAndTheSoundAsTheyWere)
{
    // Two saved instances, turned down by 6 dB with a loud distortion that is switched on in one
    // and off in the other: whichever way a bad value would flip the switch, it shows.
    const juce::StringArray distortion{"--param", CHostParameterId("400") + "=1",
                                       "--param", CHostParameterId("401") + "=1",
                                       "--param", CHostParameterId("402") + "=1"};
    for (const char* enable : {"1", "0"})
    {
        auto extra = distortion;
        extra.addArray({"--param-text", "Gain=-6", "--param", CHostParameterId("200") + "=" + enable});
        render(juce::String("saved") + enable, extra);
        // The restored instance as it plays when nothing else arrives.
        render(juce::String("reference") + enable, {"--state-in", juce::String("saved") + enable + ".state"});
    }
    ASSERT_FALSE(CFirstDifference(audio("reference1"), audio("reference0")).none())
        << "the switch is not heard";

    struct Case
    {
        const char* parameter;
        const char* value;
        const char* saved;
    };
    const Case cases[] = {
        {"2", "nan", "1"},   {"2", "inf", "1"},   {"2", "-inf", "1"},
        {"200", "nan", "1"}, {"200", "inf", "1"}, {"200", "-inf", "1"},
        {"200", "nan", "0"}, {"200", "inf", "0"}, {"200", "-inf", "0"},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String("parameter ") + c.parameter + " = " + c.value + ", switch saved " +
                     c.saved);
        const juce::String name = "case" + juce::String(index++);
        render(name, {"--state-in", juce::String("saved") + c.saved + ".state", "--param-raw",
                      CHostParameterId(c.parameter) + "=" + c.value});
        EXPECT_TRUE(CFirstDifference(audio(name), audio(juce::String("reference") + c.saved)).none())
            << "the sound changed";
        EXPECT_TRUE(sameState(name, juce::String("reference") + c.saved)) << "the parameter changed";
    }
}

TEST_F(PluginHostValues, ControllerValuesFarOutOfRangeAreClampedBeforeTheyBecomeMidi)
{
    // The wrapper's controller parameters of MIDI channel 1: 7 is volume, 129 the pitch bend.
    struct Case
    {
        const char* parameter;
        const char* value;
    };
    const Case cases[] = {{"MIDI CC 0|7", "1e10"}, {"MIDI CC 0|129", "1e10"}};
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.parameter) + " = " + c.value);
        const juce::String name = "controller" + juce::String(index++);
        render(name + "top", {"--param", juce::String(c.parameter) + "=1"});
        render(name + "bottom", {"--param", juce::String(c.parameter) + "=0"});
        render(name, {"--param-raw", juce::String(c.parameter) + "=" + c.value});
        const auto top = audio(name + "top");
        const auto bottom = audio(name + "bottom");
        const auto far = audio(name);
        ASSERT_FALSE(CFirstDifference(top, bottom).none()) << "the controller is not heard";
        EXPECT_TRUE(CFirstDifference(far, top).none()) << "not played as the controller's top value";
    }
}

TEST_F(PluginHostValues, AProgramValueFarOutOfRangePicksTheLastProgram)
{
    // Sent before the pre-roll, so that the program's instrument is loaded when the render starts.
    render("far", {"--params-before-preroll", "--param-raw", "Program=1e10"});
    EXPECT_NEAR(audio("far").frequency(0, 0.1, 0.4), frequencyB, 2.0)
        << "instrument B, the last program, at key 69";
}

TEST_F(PluginHostValues, TheTextOfAValueThatIsNoNumberIsTheTextOfTheValueInForce)
{
    // A host that keeps the value it sent asks the plug-in for its text.
    for (const auto& parameter : {CHostParameterId("2"), CHostParameterId("200"), juce::String("Program"),
                                  juce::String("MIDI CC 0|7")})
    {
        SCOPED_TRACE(parameter);
        const auto result = render("text", {"--param-text", "Gain=-6", "--param-raw", parameter + "=nan"});
        juce::String found;
        for (const auto& candidate : juce::StringArray::fromLines(result.output))
            if (candidate.startsWith("raw " + parameter + " = "))
                found = candidate;
        ASSERT_TRUE(found.isNotEmpty()) << result.output;
        const auto text =
            found.fromFirstOccurrenceOf("text \"", false, false).upToFirstOccurrenceOf("\"", false, false);
        const auto before =
            found.fromFirstOccurrenceOf("before \"", false, false).upToFirstOccurrenceOf("\"", false, false);
        // Such a value changes nothing, so its text is that of the value in force before it.
        EXPECT_EQ(text, before) << found;
    }
}
