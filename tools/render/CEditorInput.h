// Real pointer input for the plug-in's editor: the window system's pointer moves and presses its
// first button (CPointerInput.h), so the plug-in receives the events as from a person at the screen.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A press at `from` (pixels from the editor's top left corner), a drag to `to` and a release; a
// click where both are the same.
struct CEditorGesture
{
    juce::Point<int> from;
    juce::Point<int> to;

    // "X,Y" for a click, "X,Y,DX,DY" for a drag by (DX, DY); false for any other text.
    static bool parse(const juce::String& text, bool drag, CEditorGesture& gesture);
};

// Performs the gestures in order on the editor, which must be showing on the desktop, running
// the message loop between events so the plug-in handles each in turn. Returns an error text, or
// empty.
juce::String CPerformEditorGestures(juce::Component& editor, const juce::Array<CEditorGesture>& gestures);
