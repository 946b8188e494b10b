#include "CEditorSnapshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <iostream>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Xvfb answers some of the framework's requests with errors that do no harm; Xlib's default
// handler would end the process on them.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// A borderless window at the screen's top left corner that follows the editor's size.
class CEditorWindow : public juce::Component, private juce::ComponentListener
{
public:
    explicit CEditorWindow(juce::AudioProcessorEditor& shown) : editor(shown)
    {
        addAndMakeVisible(editor);
        editor.addComponentListener(this);
        setBounds(0, 0, juce::jmax(1, editor.getWidth()), juce::jmax(1, editor.getHeight()));
        addToDesktop(0);
        setVisible(true);
        toFront(false);
    }

    ~CEditorWindow() override
    {
        editor.removeComponentListener(this);
        removeChildComponent(&editor);
    }

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override
    {
        editor.setTopLeftPosition(0, 0);
        setSize(juce::jmax(1, editor.getWidth()), juce::jmax(1, editor.getHeight()));
    }

    juce::AudioProcessorEditor& editor;
};

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

juce::uint8 channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const unsigned long value = (pixel & mask) >> shiftOf(mask);
    const unsigned long maximum = mask >> shiftOf(mask);
    return static_cast<juce::uint8>(value * 255 / maximum);
}

// What the server shows in the area, read from the root window.
juce::Image readScreen(juce::Rectangle<int> area)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    XSync(display, False);
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                               static_cast<unsigned>(area.getWidth()),
                               static_cast<unsigned>(area.getHeight()), AllPlanes, ZPixmap);
    juce::Image image;
    if (pixels != nullptr)
    {
        image = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const unsigned long pixel = XGetPixel(pixels, x, y);
                image.setPixelAt(x, y,
                                 juce::Colour(channel(pixel, pixels->red_mask),
                                              channel(pixel, pixels->green_mask),
                                              channel(pixel, pixels->blue_mask)));
            }
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return image;
}
} // namespace

juce::String CSnapshotEditor(juce::AudioPluginInstance& instance, const juce::File& png, int settleMs,
                             const std::function<void()>& turn,
                             const std::function<juce::String(juce::Component& editor)>& act)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "no display to open the editor on (run under xvfb-run)";
    XSetErrorHandler(ignoreXError);

    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    if (editor == nullptr)
        return "the plug-in has no editor";
    auto settle = [&]
    {
        const double end = juce::Time::getMillisecondCounterHiRes() + settleMs;
        while (juce::Time::getMillisecondCounterHiRes() < end)
            turn();
    };
    juce::Image image;
    {
        CEditorWindow window(*editor);
        settle();
        if (act)
        {
            if (auto error = act(*editor); error.isNotEmpty())
                return error;
            settle();
        }
        // The framework may have put its own handler in place while its windows opened.
        XSetErrorHandler(ignoreXError);
        image = readScreen(editor->getScreenBounds());
    }
    editor.reset();
    if (!image.isValid())
        return "cannot read the editor's pixels from the display";

    png.deleteFile();
    juce::FileOutputStream stream(png);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
        return "cannot write " + png.getFullPathName();
    std::cout << "wrote " << png.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight()
              << ")" << std::endl;
    return {};
}
