// The plug-in's messages keep running while its editors come and go, whatever the host's frames
// offer: a load the host asks for ends, and the open editor shows the new instrument's player.
// On Linux the plug-in's messages run through the run loop a host's frame offers, on a thread of
// the plug-in's own before any view is made, and on the host's thread from the view's making on.
// Many hosts hand every view the same run loop (the framework's hosting does, which the render
// host is made with); some offer none.
#include "CEditorPictures.h"
#include "CTestLibrary.h"
#include "PngWriter.h"

#include <gtest/gtest.h>

namespace
{
// Editors need a display and take their time to open.
constexpr int displayTimeoutMs = 180000;

// Long enough for any load of these small instruments; a load that cannot end (nothing serves the
// plug-in's messages) fails the run after it.
const juce::String loaded = "loaded:10";
// Long enough for the open editor to build the loaded instrument's player and show it.
const juce::String shown = "wait:1";

struct Painted
{
    juce::Colour colour;
    int width;
    int height;
};

// A and B: players of their own sizes on plain backgrounds of their own colours.
const Painted paintedA{juce::Colour(0xffc03020), 320, 180};
const Painted paintedB{juce::Colour(0xff2040c0), 420, 230};

WudInstrument makePaintedInstrument(const std::string& name, const Painted& painted)
{
    auto instrument = makeSineInstrument(name);
    RgbImage image;
    image.width = painted.width;
    image.height = painted.height;
    image.pixels.resize(static_cast<size_t>(painted.width * painted.height * 3));
    for (int y = 0; y < painted.height; ++y)
        for (int x = 0; x < painted.width; ++x)
            image.set(x, y, painted.colour.getRed(), painted.colour.getGreen(), painted.colour.getBlue());
    instrument.image = encodePng(image);
    instrument.layout = "<Player width='" + std::to_string(painted.width) + "' height='" +
                        std::to_string(painted.height) + "'/>";
    return instrument;
}

bool near(juce::Colour a, juce::Colour b)
{
    constexpr int tolerance = 4;
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

class PluginEditorMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library.add("A.wud", makePaintedInstrument("A", paintedA));
        library.add("B.wud", makePaintedInstrument("B", paintedB));
    }

    // Runs `steps` on `instances` instances of the plug-in, each starting on A, the last of them
    // asked for B (program 1) at the end, and its editor's picture taken in shown.png.
    void expectBShownAfter(int instances, const juce::String& steps)
    {
        const auto result = host.runWithDisplay(
            {CRenderHost::bundlePath(), "--instances", juce::String(instances), "--preroll", "2", "--steps",
             steps + ",program:1," + loaded + "," + shown + ",snapshot:shown.png"},
            displayTimeoutMs);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(
            result.figure(instances == 1 ? "program" : "program of instance " + juce::String(instances)), 1)
            << result.output;
        const auto image = CLoadPng(host, "shown.png");
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, paintedB.width, paintedB.height))
            << "B's player";
        EXPECT_TRUE(near(image.getPixelAt(paintedB.width / 2, paintedB.height / 2), paintedB.colour))
            << "B's background: " << image.getPixelAt(paintedB.width / 2, paintedB.height / 2).toString();
    }

    CRenderHost host;
    CTestLibrary library{host};
};
} // namespace

// The framework's hosting gives both views the one run loop it has; the other editor still needs
// it once the first is closed.
TEST_F(PluginEditorMessages, ClosingOneOfTwoEditorsLeavesTheOtherLoadingAndShowingWhatItLoads)
{
    expectBShownAfter(
        2, "instance:1,editor:open,instance:2,editor:open,wait:1,instance:1,editor:close,instance:2");
}

TEST_F(PluginEditorMessages, AnEditorInAFrameWithoutARunLoopLoadsAndShowsWhatItLoads)
{
    struct Case
    {
        const char* name;
        int instances;
        juce::String steps; // before B is asked for, of the last instance
    };
    const Case cases[] = {
        {"the only editor", 1, "frame:without-run-loop,editor:open,wait:1"},
        {"its run loop gone with the other editor, whose frame offered one", 2,
         "instance:1,editor:open,instance:2,frame:without-run-loop,editor:open,wait:1,instance:1,editor:"
         "close,"
         "instance:2"},
        {"after another editor was made and closed without being shown", 2,
         "instance:2,frame:without-run-loop,editor:open,wait:1,instance:1,editor:create,wait:0.5,editor:"
         "close,"
         "instance:2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectBShownAfter(c.instances, c.steps);
    }
}
