// The host parameters as a VST3 host sees them, and what a change does to the sound.
#include "CSampleDifference.h"
#include "CTestLibrary.h"

#include <gtest/gtest.h>

namespace
{
// One row per expected host parameter: its id text, display name, unit label, numeric range and
// default, and its group path joined with "/".
struct Expected
{
    const char* id;
    const char* name;
    const char* label;
    double min, max, defaultValue;
    const char* group;
};

// Group paths are joined with "/".
std::vector<Expected> expectedParameters()
{
    // Rows are in the order the host must list them, which is not the numeric order of the ids
    // ("2" comes before "1").
    std::vector<Expected> table = {
        {"2", "Gain", "dB", -60, 6, 0, "Instrument Parameters"},
        {"3", "Pan", "", -1, 1, 0, "Instrument Parameters"},
        {"1", "Glide Time", "s", 0, 1, 0, "Instrument Parameters"},
        {"10", "Filter Cutoff Frequency", "", 0, 1, 1, "Instrument Parameters"},
        {"4", "LFO Rate", "hz", 0.001, 20, 1, "Instrument Parameters"},
        {"5", "LFO Depth", "", 0, 1, 1, "Instrument Parameters"},
        {"200", "Distortion Enable", "", 0, 1, 0, "Effect Parameters/Distortion Parameters"},
        {"400", "Distortion Drive", "", 0, 1, 0, "Effect Parameters/Distortion Parameters"},
        {"401", "Distortion Gain", "", 0, 1, 0, "Effect Parameters/Distortion Parameters"},
        {"402", "Distortion Mix", "", 0, 1, 0, "Effect Parameters/Distortion Parameters"},
        {"201", "Delay Enable", "", 0, 1, 0, "Effect Parameters/Delay Parameters"},
        {"405", "Delay Time", "s", 0, 8, 0, "Effect Parameters/Delay Parameters"},
        {"406", "Delay Feedback", "", 0, 1, 0, "Effect Parameters/Delay Parameters"},
        {"407", "Delay Mix", "", 0, 1, 0, "Effect Parameters/Delay Parameters"},
        {"202", "Chorus Enable", "", 0, 1, 0, "Effect Parameters/Chorus Parameters"},
        {"409", "Chorus Mod", "", 0, 1, 0, "Effect Parameters/Chorus Parameters"},
        {"408", "Chorus Frequency", "", 0, 1, 0, "Effect Parameters/Chorus Parameters"},
        {"410", "Chorus Mix", "", 0, 1, 0, "Effect Parameters/Chorus Parameters"},
        {"203", "Reverb Enable", "", 0, 1, 0, "Effect Parameters/Reverb Parameters"},
        {"411", "Reverb Size", "", 0, 1, 0, "Effect Parameters/Reverb Parameters"},
        {"412", "Reverb Damping", "", 0, 1, 0, "Effect Parameters/Reverb Parameters"},
        {"413", "Reverb Width", "", 0, 1, 0, "Effect Parameters/Reverb Parameters"},
        {"414", "Reverb Mix", "", 0, 1, 0, "Effect Parameters/Reverb Parameters"},
    };
    // Expected holds const char*, so the generated id, name and group strings must live on after
    // the function returns. A static vector holds them.
    static std::vector<std::string> texts; // keeps the group parameters' strings alive
    texts.clear();
    // 10 groups × 7 kinds × 3 strings = 210. Reserving all of them up front keeps the vector from
    // reallocating, which would move the strings and leave the stored c_str() pointers dangling.
    texts.reserve(10 * 7 * 3);
    // One parameter kind that every group has: its numeric code, the word that follows "Group N ",
    // and its label, range and default.
    struct Kind
    {
        int kind;
        const char* word;
        const char* label;
        double min, max, defaultValue;
    };
    const Kind kinds[] = {{100, "Gain", "dB", -60, 6, 0},        {106, "Pan", "", -1, 1, 0},
                          {107, "Tune", "semitone", -12, 12, 0}, {101, "Attack", "", 0, 2, 1},
                          {102, "Decay", "", 0, 2, 1},           {103, "Sustain", "", 0, 2, 1},
                          {104, "Release", "", 0, 2, 1}};
    // 10 groups × 7 kinds = 70 group parameters, which with the 23 fixed rows above makes the 93
    // the test expects.
    for (int n = 1; n <= 10; ++n)
        for (const auto& kind : kinds)
        {
            const std::string prefix = "Group " + std::to_string(n) + " ";
            // The id text is the zero-based group index, a space, then the kind's code: Group 1
            // Tune gives "0 107".
            texts.push_back(std::to_string(n - 1) + " " + std::to_string(kind.kind));
            const char* id = texts.back().c_str();
            texts.push_back(prefix + kind.word);
            const char* name = texts.back().c_str();
            texts.push_back("Group Parameters/" + prefix + " Parameters");
            table.push_back(
                {id, name, kind.label, kind.min, kind.max, kind.defaultValue, texts.back().c_str()});
        }
    return table;
}

// Only the plug-in's own parameters are kept: those named Bypass or Program and any starting "MIDI
// CC" are dropped, since the table lists none of them. If info has no "parameters" array, the
// result is empty.
juce::Array<juce::var> ownParameters(const juce::var& info)
{
    juce::Array<juce::var> own;
    if (const auto* all = info["parameters"].getArray())
        for (const auto& p : *all)
        {
            const auto name = p["name"].toString();
            if (name != "Bypass" && name != "Program" && !name.startsWith("MIDI CC"))
                own.add(p);
        }
    return own;
}
} // namespace

TEST(PluginParameters, NinetyThreeParametersInOrderWithTheirGroupsRangesAndIdentifiers)
{
    CRenderHost host;
    const auto info = host.info();
    ASSERT_TRUE(info.isObject());
    const auto own = ownParameters(info);
    const auto expected = expectedParameters();
    // Both counts are asserted before the loop so that indexing by i cannot run past either list.
    ASSERT_EQ(own.size(), 93);
    ASSERT_EQ(expected.size(), 93u);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& p = own.getReference((int)i);
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(p["id"].toString(), CHostParameterId(e.id)) << "identifier " << e.id;
        EXPECT_EQ(p["name"].toString(), e.name);
        EXPECT_EQ(p["label"].toString(), e.label);
        EXPECT_TRUE((bool)p["automatable"]);
        // Switches report their range as the texts "Off" and "On", so the table's numbers are not
        // checked for them. Other parameters have their text parsed as a number and compared
        // within 1e-6.
        const bool isSwitch = p["min"].toString() == "Off";
        if (isSwitch)
        {
            EXPECT_EQ(p["max"].toString(), "On");
            EXPECT_EQ(p["default"].toString(), "Off");
        }
        else
        {
            EXPECT_NEAR(p["min"].toString().getDoubleValue(), e.min, 1e-6);
            EXPECT_NEAR(p["max"].toString().getDoubleValue(), e.max, 1e-6);
            EXPECT_NEAR(p["default"].toString().getDoubleValue(), e.defaultValue, 1e-6);
        }
        // The reported group is an array of names; joined with "/", it matches the table's form.
        juce::StringArray path;
        if (const auto* group = p["group"].getArray())
            for (const auto& name : *group)
                path.add(name.toString());
        EXPECT_EQ(path.joinIntoString("/"), e.group);
    }
}

TEST(PluginParameters, AChangeReachesTheSound)
{
    CRenderHost host;
    CTestLibrary library(host);
    auto instrument = makeSineInstrument("Three Groups", 440.0, 69);
    // Two copies of the first group are added, inactive and triggered manually, so the instrument
    // has three groups but only the first one sounds.
    for (int extra = 0; extra < 2; ++extra)
    {
        auto group = instrument.groups.front();
        group.name = "Silent " + std::to_string(extra);
        group.params.active = 0;
        group.params.trigger = WUDGroupTriggerManual;
        instrument.groups.push_back(group);
    }
    library.add("Sine.wud", instrument);

    // Each parameter text becomes its own --param-text ID=VALUE pair; the lambda returns the
    // rendered audio read back from the host's folder.
    auto render = [&](const char* file, std::initializer_list<const char*> parameters)
    {
        auto arguments = CNoteRenderArguments(file, "3");
        for (const auto* p : parameters)
            arguments.addArray(juce::StringArray{"--param-text", p});
        const auto result = host.run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return CRenderedAudio::read(host.folder().getChildFile(file));
    };

    const auto plain = render("plain.wav", {});
    const auto quiet = render("quiet.wav", {"Gain=-60"});
    const auto octave = render("octave.wav", {"Group 1 Tune=12"});
    // The instrument has three groups, so a change to Group 10 has nothing to act on.
    const auto other = render("other.wav", {"Group 10 Gain=-60"});

    const double level = plain.rms(0, 0.1, 0.3);
    // A level above 0.05 makes sure the ratio below is measured against a signal that can really
    // be heard.
    ASSERT_GT(level, 0.05);
    // -60 dB is an RMS ratio of 0.001, since 20·log10(0.001) = -60; it is checked within 0.5 dB.
    EXPECT_NEAR(20.0 * std::log10(quiet.rms(0, 0.1, 0.3) / level), -60.0, 0.5);
    EXPECT_NEAR(plain.frequency(0, 0.1, 0.3), 440.0, 2.0);
    // A tune of +12 semitones doubles the pitch: 440 Hz becomes 880 Hz.
    EXPECT_NEAR(octave.frequency(0, 0.1, 0.3), 880.0, 2.0);
    // The lengths must match before the sample-by-sample comparison, so that a difference in
    // length cannot pass as "no difference".
    ASSERT_EQ(other.samples.getNumSamples(), plain.samples.getNumSamples());
    const auto difference = CFirstDifference(other, plain);
    EXPECT_TRUE(difference.none()) << "a group the instrument does not have changed the sound at "
                                   << difference.frame;
}
