// The soak's state readers: a failed round trip names the setting that came back different, and
// a saved non-finite setting is found wherever it is, while integer fields are never read as
// floats.
#include "CSoakStateFields.h"
#include "CSoakTestStates.h"

#include <gtest/gtest.h>
#include <limits>

TEST(SoakStateFields, TheSameStateHasNoDifference)
{
    const CSoakTestState state;
    EXPECT_EQ(CSoakDescribeDifference(state.component(), state.component()), "");
}

TEST(SoakStateFields, ADifferenceIsNamedByRecordAndField)
{
    const CSoakTestState saved;
    struct Case
    {
        const char* what;
        void (*change)(CSoakTestState&);
        const char* expected;
    };
    const Case cases[] = {
        {"gain", [](CSoakTestState& s) { s.instrument.gain = -6.0f; },
         "instrument record: gain (offset 48): saved 0, restored -6"},
        {"reverb mix", [](CSoakTestState& s) { s.instrument.reverbMix = 0.25f; },
         "instrument record: reverbMix (offset 188): saved 0.5, restored 0.25"},
        {"an integer field", [](CSoakTestState& s) { s.instrument.delayEnable = 1; },
         "instrument record: delayEnable (offset 136): saved 0, restored 1"},
        // A restore leaves these at the loaded file's values: a reload brings the file's back.
        {"a reserved byte of the instrument record",
         [](CSoakTestState& s) { s.instrument.reserved192[8] = 7; }, ""},
        {"controller 91's value", [](CSoakTestState& s) { s.instrument.cc91Value = 0.5f; }, ""},
        {"an engine setting", [](CSoakTestState& s) { s.instrument.polyphony = 8; }, ""},
        {"the selected group", [](CSoakTestState& s) { s.selected = -1; },
         "selected group: saved 1, restored -1"},
        {"a group's tune", [](CSoakTestState& s) { s.groups[1].tune = 2.5f; },
         "group 1 record: tune (offset 92): saved 0, restored 2.5"},
        {"a group's flag", [](CSoakTestState& s) { s.groups[0].active = 1; },
         "group 0 record: active (offset 88): saved 0, restored 1"},
        {"the path", [](CSoakTestState& s) { s.path = "/library/Organ.wud"; },
         "the instrument path differs: saved \"/library/Piano.wud\", restored \"/library/Organ.wud\""},
        {"the group count", [](CSoakTestState& s) { s.groups.pop_back(); },
         "the records differ in length: saved 1760 bytes, restored 1180"},
        {"the private data", [](CSoakTestState& s) { s.privateData.back() = 9; },
         "the framework's private data differs (9 and 9 bytes)"},
    };
    for (const auto& c : cases)
    {
        CSoakTestState restored;
        c.change(restored);
        EXPECT_EQ(CSoakDescribeDifference(saved.component(), restored.component()), c.expected) << c.what;
    }
    EXPECT_NE(CSoakDescribeDifference(saved.component(), CSoakBytes{1, 2, 3}).find("not a readable state"),
              std::string::npos);
}

TEST(SoakStateFields, ABlockOfAPathAloneComesBackWithTheLoadedFilesSettings)
{
    // Saved while a program change was pending, or kept as it came when its instrument did not
    // load: a restore lays no settings, so whatever records the loaded file brings are right.
    CSoakTestState pathAlone;
    const auto saved = joinStateEnvelope({CSoakJoinBlock({pathAlone.path, {}}), pathAlone.privateData});
    CSoakTestState loaded;
    loaded.instrument.gain = -6.0f;
    EXPECT_EQ(CSoakDescribeDifference(saved, loaded.component()), "");

    CSoakTestState elsewhere = loaded;
    elsewhere.path = "/library/Organ.wud";
    EXPECT_EQ(CSoakDescribeDifference(saved, elsewhere.component()),
              "the instrument path differs: saved \"/library/Piano.wud\", restored \"/library/Organ.wud\"");
    CSoakTestState otherPrivate = loaded;
    otherPrivate.privateData.back() = 9;
    EXPECT_EQ(CSoakDescribeDifference(saved, otherPrivate.component()),
              "the framework's private data differs (9 and 9 bytes)");
}

TEST(SoakStateFields, NonFiniteSettingsAreFoundInEveryRecord)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(CSoakFindNonFinite(CSoakTestState().component()), "");

    CSoakTestState gain;
    gain.instrument.gain = nan;
    EXPECT_EQ(CSoakFindNonFinite(gain.component()), "instrument record: gain (offset 48) is nan");

    CSoakTestState pan;
    pan.groups[1].pan = -infinity;
    EXPECT_EQ(CSoakFindNonFinite(pan.component()), "group 1 record: pan (offset 84) is -inf");

    // An integer field whose bits would read as NaN holds an ordinary value.
    CSoakTestState colour;
    colour.instrument.backgroundColour = 0x7fc00000u;
    colour.groups[0].output = 0x7f800000;
    EXPECT_EQ(CSoakFindNonFinite(colour.component()), "");

    // Group records past the count the state gives are not read.
    CSoakTestState beyond;
    beyond.groups[1].tune = infinity;
    CSoakBlock block{beyond.path, beyond.rest()};
    const std::int32_t one = 1;
    std::memcpy(block.rest.data() + sizeof(MInstrumentParams), &one, sizeof(one));
    EXPECT_EQ(CSoakFindNonFinite(joinStateEnvelope({CSoakJoinBlock(block), beyond.privateData})), "");
}
