// The built-in images of the player, each drawn at exactly the size the player expects.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace images
{
// 593 x 242, opaque, laid out for the default player layout.
juce::Image drawDefaultBackground();
// 100 x 6000: 60 frames of 100 x 100 stacked top to bottom, needle from the left stop to the right.
juce::Image drawVuFilmstrip();
// 2 x 14.
juce::Image drawMeterBar();
// 31 x 34.
juce::Image drawFaderThumb();
// 34 x 17: the normal face on the left, the pressed face on the right.
juce::Image drawButtonFaces();
} // namespace images
