// The editor in the real bundle, opened by the render host in a window on a virtual display:
// what the display shows of it, probed at pixels that fonts do not change.
#include "CEditorPictures.h"
#include "CTestLibrary.h"
#include "QRVImages.h"
#include "WUDDefaultLayout.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::Image snapshot(const CRenderHost& host, const char* name)
{
    const auto result =
        host.runWithDisplay({CRenderHost::bundlePath(), "--editor-png", name, "--preroll", "3"}, 180000);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return CLoadPng(host, name);
}

bool near(juce::Colour a, juce::Colour b, int tolerance = 4)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

const juce::Colour editorGrey(0xffd3d3d3);
} // namespace

TEST(PluginEditor, ShowsThePlayerOfTheDefaultLayoutOverTheBuiltInBackground)
{
    CRenderHost host;
    CTestLibrary library(host);
    auto instrument = makeSineInstrument("Snapshot");
    instrument.layout = defaultPlayerLayout;
    library.add("Snapshot.wud", instrument);

    const auto image = snapshot(host, "player.png");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 593, 242));

    // Where no widget lies, the display shows the built-in background.
    const auto background =
        juce::ImageFileFormat::loadFrom(QRVImages::defaultBackgroundPng, QRVImages::defaultBackgroundPngSize);
    const juce::Point<int> uncovered[] = {{3, 3}, {300, 12}, {590, 110}, {20, 100}, {560, 60}};
    for (const auto point : uncovered)
        EXPECT_TRUE(near(image.getPixelAt(point.x, point.y), background.getPixelAt(point.x, point.y)))
            << point.toString();
    // The keyboard's white keys, low on the first C key.
    EXPECT_GT(image.getPixelAt(14, 232).getBrightness(), 0.85f);
    // The button's built-in face: red.
    const auto face = image.getPixelAt(480, 90);
    EXPECT_GT(face.getRed(), 2 * face.getGreen());
}

TEST(PluginEditor, AnEmptyLibraryShowsThePanelThatAsksForTheFolder)
{
    CRenderHost host;
    CTestLibrary library(host);

    const auto image = snapshot(host, "empty.png");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 600, 250));
    EXPECT_TRUE(near(image.getPixelAt(5, 5), editorGrey));
    EXPECT_TRUE(near(image.getPixelAt(595, 245), editorGrey));
    // The button at (225, 110, 150, 30) is drawn in its own colour.
    EXPECT_FALSE(near(image.getPixelAt(232, 125), editorGrey, 8));
    // Some of the text above it is dark.
    EXPECT_LT(CDarkestBrightness(image, {150, 85, 300, 20}), 0.4f);
}

TEST(PluginEditor, ABrokenLayoutLeavesAUsableEditor)
{
    CRenderHost host;
    CTestLibrary library(host);
    auto instrument = makeSineInstrument("Broken");
    instrument.layout = "<Player width='300' height='200'><knob";
    library.add("Broken.wud", instrument);

    const auto image = snapshot(host, "broken.png");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 600, 250));
}

// The host's window for the editor resizes when the plug-in loads an instrument whose player is
// far larger, and the host may close the editor before the resize it queued has run: the queued
// resize must then do nothing, not reach the freed window (it did, in most runs of this sequence,
// in the framework's hosting we build our hosts on).
TEST(PluginEditor, AnEditorClosedJustAfterItsWindowResizedLeavesTheHostStanding)
{
    CRenderHost host;
    CTestLibrary library(host);
    auto huge = makeSineInstrument("Huge");
    huge.layout = "<Player width='100000' height='100000'/>";
    library.add("A Huge.wud", huge);
    auto small = makeSineInstrument("Small");
    small.layout = "<Player width='300' height='200'/>";
    library.add("B Small.wud", small);

    const juce::String cycle = "program:1,wait:0.5,editor:open,wait:0.5,program:0,wait:0.2,editor:close";
    const juce::String steps = cycle + "," + cycle + "," + cycle;
    // Twice: a run reaches the freed window in most, not all, of its turns.
    for (int run = 0; run < 2; ++run)
    {
        const auto result = host.runWithDisplay(
            {CRenderHost::bundlePath(), "--steps", steps, "--out", "out.wav", "--seconds", "1"}, 180000);
        EXPECT_EQ(result.exitCode, 0) << "run " << run + 1 << ":\n" << result.output;
    }
}

// A host makes the editor's view and asks its size before it builds a window and attaches the view
// to it. A load that ends in between changes the player's size: the plug-in must resize its view on
// the host's thread, never from a thread of its own while the host is busy with the same view (the
// render host ends the run with an error when it sees that).
TEST(PluginEditor, AnEditorMadeButNotYetShownIsResizedOnlyOnTheHostsThread)
{
    CRenderHost host;
    CTestLibrary library(host);
    auto wide = makeSineInstrument("Wide");
    wide.layout = "<Player width='700' height='400'/>";
    library.add("A Wide.wud", wide);
    auto small = makeSineInstrument("Small");
    small.layout = "<Player width='300' height='200'/>";
    library.add("B Small.wud", small);

    const auto result = host.runWithDisplay(
        {CRenderHost::bundlePath(), "--steps",
         "program:1,wait:0.5,editor:create,program:0,wait:1,editor:open,wait:0.5,editor:close", "--out",
         "out.wav", "--seconds", "1"},
        180000);
    EXPECT_EQ(result.exitCode, 0) << result.output;
}
