// Loads as a host and its user see them: program changes that overlap a load, an editor that is
// open when a load ends, a chooser a load puts up with no editor open, and an editor opened after
// a load failed.
#include "CEditorPictures.h"
#include "CTestLibrary.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The largest difference of any colour channel between two pictures of the same size.
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            largest = juce::jmax(largest, std::abs(p.getRed() - q.getRed()),
                                 std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue()));
        }
    return largest;
}

// A sine instrument whose player shows its name and its selected group's name in labels on a
// plain background.
WudInstrument makeLabelledInstrument(const std::string& name, double frequency)
{
    auto instrument = makeSineInstrument(name, frequency, 69);
    instrument.layout = "<Player width='300' height='120'>"
                        "<Label 2='1' x='10' y='10' width='280' height='40' 7='30'/>"
                        "<Label 2='2' x='10' y='60' width='280' height='40' 7='30'/>"
                        "</Player>";
    return instrument;
}
} // namespace

TEST(PluginLoads, TheLastProgramAskedForWinsWhenItIsTheLoadedOne)
{
    CRenderHost host;
    CTestLibrary library(host);
    library.add("A.wud", makeSineInstrument("A", 440.0, 69));
    library.add("B.wud", makeSineInstrument("B", 300.0, 69));

    // Program 0 is loaded; the host asks for 1 and, while 1 loads, for 0 again.
    auto arguments = CNoteRenderArguments("out.wav", "2");
    arguments.addArray({"--steps", "program:1,program:0,wait:2"});
    const auto result = host.run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.reportedProgram(), 0);
    const auto audio = CRenderedAudio::read(host.folder().getChildFile("out.wav"));
    EXPECT_NEAR(audio.frequency(0, 0.1, 0.4), 440.0, 2.0) << "instrument A plays";
}

TEST(PluginLoads, AnEditorOpenWhenALoadEndsShowsTheLoadedInstrument)
{
    CRenderHost host;
    CTestLibrary library(host);
    library.add("A.wud", makeLabelledInstrument("Alpha", 440.0));
    library.add("B.wud", makeSineInstrument("B", 300.0, 69));

    // The host asks for another program, closes and reopens the editor, and asks for the first
    // one again; then a fresh editor on the same instrument, for comparison.
    const auto result = host.runWithDisplay({CRenderHost::bundlePath(), "--preroll", "2", "--steps",
                                             "editor:open,wait:1.5,program:1,wait:1.5,editor:close,editor:"
                                             "open,program:0,wait:3,snapshot:during.png,"
                                             "editor:close,editor:open,wait:2,snapshot:fresh.png"},
                                            180000);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto during = CLoadPng(host, "during.png");
    const auto fresh = CLoadPng(host, "fresh.png");
    ASSERT_TRUE(during.isValid() && fresh.isValid());
    EXPECT_EQ(during.getBounds(), juce::Rectangle<int>(0, 0, 300, 120));
    ASSERT_EQ(during.getBounds(), fresh.getBounds());
    EXPECT_LE(largestDifference(during, fresh), 8) << "the labels are filled in as in a fresh editor";
}

// The window system answers some of the framework's requests for a window with harmless errors,
// which end a process that keeps Xlib's own handler of them: the host must survive them for the
// plug-in's windows too, which it puts up with no editor open.
TEST(PluginLoads, AChooserPutUpWithNoEditorOpenLeavesTheHostStanding)
{
    CRenderHost host;
    CTestLibrary library(host);
    library.add("Asking.wud", makeInstrumentWithSampleNowhere("Asking"));

    const auto result = host.runWithDisplay({CRenderHost::bundlePath(), "--steps", "wait:1"}, 180000);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.reportedProgram(), 0) << result.output;
}

TEST(PluginLoads, AnEditorOpenedAfterTheFirstLoadFailedSaysWhy)
{
    // The editor opened once the pre-roll has let the first load end, and its picture taken.
    const auto snapshotAfterFirstLoad = [](const CRenderHost& host, const char* png)
    {
        const auto result = host.runWithDisplay({CRenderHost::bundlePath(), "--preroll", "2", "--steps",
                                                 "editor:open,wait:1.5,snapshot:" + juce::String(png)},
                                                180000);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return CLoadPng(host, png);
    };

    CRenderHost host;
    CTestLibrary library(host);
    auto refused = makeSineInstrument("Refused");
    refused.declaredGroupCount = 1 << 30;
    library.add("Refused.wud", refused);
    const auto image = snapshotAfterFirstLoad(host, "failed.png");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 600, 250));
    // Text on the panel above its button: some of it dark on the editor's grey.
    const juce::Rectangle<int> text(0, 0, 600, 190);
    EXPECT_LT(CDarkestBrightness(image, text), 0.4f) << "the editor says why it shows no player";

    // And not what the panel of an empty library says.
    CRenderHost emptyHost;
    CTestLibrary emptyLibrary(emptyHost);
    const auto empty = snapshotAfterFirstLoad(emptyHost, "empty.png");
    ASSERT_TRUE(empty.isValid());
    ASSERT_EQ(empty.getBounds(), image.getBounds());
    EXPECT_GT(CDifferingPixels(image, empty, text), 100) << "the editor only says it found no instruments";
}
