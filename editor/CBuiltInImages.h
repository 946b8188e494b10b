// The player's built-in pictures as images, decoded once and shared through the framework's
// image cache.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace CBuiltInImages
{
juce::Image background();
juce::Image vuFilmstrip();
juce::Image meterBar();
juce::Image faderThumb();
juce::Image buttonFaces();
} // namespace CBuiltInImages
