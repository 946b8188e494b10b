// The window system's own pointer, moved and pressed as by a person at the screen, so that the
// plug-in's windows receive the events as they would from a hand: the X server's test extension
// on Linux, SendInput on Windows.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class CPointerInput
{
public:
    virtual ~CPointerInput() = default;

    // Screen coordinates in the desktop's logical pixels.
    virtual void moveTo(juce::Point<int> screen) = 0;
    virtual void pressFirstButton(bool down) = 0;
};

// The pointer of the desktop the editor shows on; nullptr and an error text when it cannot be
// driven.
std::unique_ptr<CPointerInput> COpenPointerInput(juce::String& error);
