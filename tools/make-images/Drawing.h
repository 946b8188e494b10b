// Drawing helpers shared by the built-in images: value noise for the wood, bevels, engraved text.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace images
{
// Smooth noise in 0..1, the same for the same coordinates and seed.
float valueNoise(float x, float y, int seed);
// Several octaves of value noise, 0..1.
float fractalNoise(float x, float y, int seed, int octaves);

// Fills the image area with wood: grain running left to right, with rings and fibres.
void paintWood(juce::Image& image, juce::Rectangle<int> area, juce::Colour dark, juce::Colour light,
               int seed);

// A raised (or sunken) edge around a rectangle: light on the top and left, dark below and right.
void drawBevel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, bool raised, float strength);
// A soft shadow that the rectangle casts.
void drawShadow(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, int radius,
                juce::Point<int> offset, float alpha);
// Text cut into the surface: a dark letter with a light edge below it.
void drawEngravedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, juce::Justification justification, juce::Colour ink,
                      float depth);

juce::Font font(const juce::String& family, float height, int styleFlags);
} // namespace images
