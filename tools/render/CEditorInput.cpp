#include "CEditorInput.h"

// After the framework's headers: Xlib's macros would break them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
// A drag moves in this many steps, as a hand would, so a widget sees a run of drag events.
constexpr int dragSteps = 12;
// Message-loop time after each event, for the plug-in's own event handling to run.
constexpr int settleMs = 40;
constexpr unsigned int firstButton = 1;

void runMessageLoop(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

void movePointer(Display* display, juce::Point<int> screen)
{
    XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime);
    XFlush(display);
    runMessageLoop(settleMs);
}

void pressButton(Display* display, bool down)
{
    XTestFakeButtonEvent(display, firstButton, down ? True : False, CurrentTime);
    XFlush(display);
    runMessageLoop(settleMs);
}
} // namespace

juce::String CPerformEditorGestures(juce::Component& editor, const juce::Array<CEditorGesture>& gestures)
{
    if (gestures.isEmpty())
        return {};
    if (!editor.isShowing())
        return "the editor is not showing";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return "no X display for editor input";
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay(display);
        return "the X server has no test extension for editor input";
    }

    const auto origin = editor.getScreenPosition();
    for (const auto& gesture : gestures)
    {
        movePointer(display, origin + gesture.from);
        pressButton(display, true);
        for (int step = 1; step <= dragSteps && gesture.to != gesture.from; ++step)
            movePointer(display, origin + gesture.from + (gesture.to - gesture.from) * step / dragSteps);
        pressButton(display, false);
    }
    XCloseDisplay(display);
    // The editor's edits reach the engine at once; its refresh follows on the plug-in's timer.
    runMessageLoop(4 * settleMs);
    return {};
}
