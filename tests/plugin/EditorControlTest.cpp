// The editor's controls in the real bundle, in a real host on a virtual display: a knob dragged
// with the pointer changes the rendered sound, and a host parameter change moves its knob.
#include "CEditorPictures.h"
#include "CTestLibrary.h"
#include "WUDDefaultLayout.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Knobs of the default layout: 40 x 40 at these top left corners.
const juce::Rectangle<int> attackKnob(75, 123, 40, 40);
const juce::Rectangle<int> volumeKnob(393, 124, 40, 40);
const juce::Rectangle<int> panKnob(477, 124, 40, 40);

class PluginEditorControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto instrument = makeSineInstrument("Controls");
        instrument.layout = defaultPlayerLayout;
        library.add("Controls.wud", instrument);
    }

    CRenderResult run(const juce::String& name, const juce::StringArray& extra) const
    {
        // A pre-roll long enough for the instrument's background load on a busy machine.
        juce::StringArray arguments{CRenderHost::bundlePath(), "--editor-png", name + ".png", "--preroll",
                                    "2"};
        arguments.addArray(extra);
        auto result = host.runWithDisplay(arguments, 180000);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result;
    }

    juce::Image snapshot(const juce::String& name) const { return CLoadPng(host, name + ".png"); }

    CRenderHost host;
    CTestLibrary library{host};
};
} // namespace

TEST_F(PluginEditorControls, DraggingTheVolumeKnobDownQuietensTheSound)
{
    const juce::StringArray render{"--note", "69:100:0:1", "--seconds", "1", "--pairs", "1"};
    auto untouched = render;
    untouched.addArray({"--out", "untouched.wav"});
    auto dragged = render;
    // From 0 dB (five sixths of the knob's travel) down by 150 of its 250 pixels: about -21.6 dB.
    dragged.addArray({"--out", "dragged.wav", "--editor-drag", "413,144,0,150"});

    const double before = run("untouched", untouched).rms(1);
    const double after = run("dragged", dragged).rms(1);
    ASSERT_GT(before, 0.01);
    ASSERT_GT(after, 0.0);
    const double changeDb = 20.0 * std::log10(after / before);
    EXPECT_NEAR(changeDb, -21.6, 3.0);

    const auto unmoved = snapshot("untouched");
    const auto moved = snapshot("dragged");
    ASSERT_TRUE(unmoved.isValid() && moved.isValid());
    EXPECT_GT(CDifferingPixels(unmoved, moved, volumeKnob), 20) << "the knob shows where it was dragged to";
    EXPECT_EQ(CDifferingPixels(unmoved, moved, attackKnob), 0);
}

TEST_F(PluginEditorControls, AHostParameterChangeMovesItsKnob)
{
    run("default", {});
    run("panned", {"--param", "Pan=0"}); // pan hard left: the knob at the start of its travel
    const auto before = snapshot("default");
    const auto after = snapshot("panned");
    ASSERT_TRUE(before.isValid() && after.isValid());
    EXPECT_GT(CDifferingPixels(before, after, panKnob), 20);
    EXPECT_EQ(CDifferingPixels(before, after, volumeKnob), 0);
    EXPECT_EQ(CDifferingPixels(before, after, attackKnob), 0);
}
