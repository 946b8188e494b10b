// The X display's side of the editor snapshot: the pixels come from the server's root window.
#include "CScreenPixels.h"

// After the framework's headers: Xlib's macros would break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Xvfb answers some of the framework's requests with errors that do no harm; Xlib's default
// handler would end the process on them.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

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
} // namespace

void CIgnoreHarmlessWindowErrors()
{
    XSetErrorHandler(ignoreXError);
}

juce::String CPrepareScreenReading()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "no display to open the editor on (run under xvfb-run)";
    XSetErrorHandler(ignoreXError);
    return {};
}

juce::Image CReadScreenPixels(juce::Component& shown)
{
    // The framework may have put its own handler in place while its windows opened.
    XSetErrorHandler(ignoreXError);
    const auto area = shown.getScreenBounds();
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
