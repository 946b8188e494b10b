// The X display's pointer, driven through the server's test extension.
#include "CPointerInput.h"

// After the framework's headers: Xlib's macros would break them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
// Button 1 in X's numbering, the button that pressFirstButton presses and releases.
constexpr unsigned int firstButton = 1;

// Owns the display connection that COpenPointerInput opened and closes it on destruction. Copying
// is deleted because two copies would close one connection twice.
class CXTestPointer : public CPointerInput
{
public:
    explicit CXTestPointer(Display* opened) : display(opened) {}
    ~CXTestPointer() override { XCloseDisplay(display); }
    CXTestPointer(const CXTestPointer&) = delete;
    CXTestPointer& operator=(const CXTestPointer&) = delete;

    void moveTo(juce::Point<int> screen) override
    {
        // Screen -1 means the pointer's current screen. XFlush sends the request at once rather
        // than when the output buffer next fills, so the event reaches the server before the
        // caller goes on.
        XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime);
        XFlush(display);
    }

    void pressFirstButton(bool down) override
    {
        XTestFakeButtonEvent(display, firstButton, down ? True : False, CurrentTime);
        XFlush(display);
    }

private:
    Display* display;
};
} // namespace

std::unique_ptr<CPointerInput> COpenPointerInput(juce::String& error)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        error = "no X display for editor input";
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without the test extension, events cannot be faked. The connection is closed here because no
    // object owns it yet.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay(display);
        error = "the X server has no test extension for editor input";
        return nullptr;
    }
    return std::make_unique<CXTestPointer>(display);
}
