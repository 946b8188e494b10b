// What the desktop shows of a component on screen, read back from the window system. The hosted
// plug-in draws into a native window of its own inside the host's, so only the window system
// holds the picture: the host's component snapshot would show only its own background.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the process running through the harmless errors the window system answers some of the
// framework's requests with: the plug-in may put up windows of its own (a box, a file chooser)
// with no editor open. Before the plug-in is loaded.
void CIgnoreHarmlessWindowErrors();

// Readies the window system before the editor opens; an error text when there is no desktop to
// open it on.
juce::String CPrepareScreenReading();

// The pixels of `shown`'s screen area as the window system shows them; an invalid image when they
// cannot be read.
juce::Image CReadScreenPixels(juce::Component& shown);
