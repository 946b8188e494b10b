// What the desktop shows of a component on screen, read back from the window system. The hosted
// plug-in draws into a native window of its own inside the host's, so only the window system
// holds the picture: the host's component snapshot would show only its own background.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Readies the window system before the editor opens; an error text when there is no desktop to
// open it on.
juce::String CPrepareScreenReading();

// The pixels of `shown`'s screen area as the window system shows them; an invalid image when they
// cannot be read.
juce::Image CReadScreenPixels(juce::Component& shown);
