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

    const auto untouchedRun = run("untouched", untouched);
    const auto draggedRun = run("dragged", dragged);
    // The drag's values reach the host as the plug-in's own edits; no knob touched, none.
    EXPECT_EQ(untouchedRun.figure("parameters edited by the plug-in"), 0);
    EXPECT_GT(draggedRun.figure("parameters edited by the plug-in"), 0);
    EXPECT_EQ(draggedRun.figure("program edited by the plug-in"), 0);
    const double before = untouchedRun.rms(1);
    const double after = draggedRun.rms(1);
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

TEST(PluginEditorProgram, AnInstrumentChosenInTheEditorIsTheHostsProgramChange)
{
    CRenderHost host;
    CTestLibrary library(host);
    // Each player has a button that asks for the library's next instrument.
    const char* layout = "<player width='300' height='120'>"
                         "<button x='10' y='10' width='100' height='40' 2='5' 1='0'/></player>";
    for (const auto& [name, frequency] : {std::pair{"A", 440.0}, std::pair{"B", 300.0}})
    {
        auto instrument = makeSineInstrument(name, frequency, 69);
        instrument.layout = layout;
        library.add(juce::String(name) + ".wud", instrument);
    }

    // A's button clicked: the editor settles while B loads, then B plays.
    const auto result = host.runWithDisplay(
        {CRenderHost::bundlePath(), "--editor-png", "chosen.png", "--preroll", "2", "--editor-click", "60,30",
         "--out", "chosen.wav", "--note", "69:100:0:0.5", "--seconds", "0.5", "--pairs", "1"},
        180000);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto audio = CRenderedAudio::read(host.folder().getChildFile("chosen.wav"));
    EXPECT_NEAR(audio.frequency(0, 0.1, 0.4), 300.0, 2.0) << "B plays";
    // The host's program follows, by an edit of its program parameter: a change of the project, as
    // the user made it. Nothing else is marked changed.
    EXPECT_EQ(result.figure("program edited by the plug-in"), 1) << result.output;
    EXPECT_EQ(result.figure("state marked changed"), 0) << result.output;
}
