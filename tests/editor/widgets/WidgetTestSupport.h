// Helpers for drawing widgets headless: filmstrips whose frames are solid colours that name their
// frame, snapshots of components, and mouse events aimed at a component.
#pragma once

#include "RLevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The colour of frame i: red and green carry the index, blue marks it as a frame colour.
juce::Colour frameColour(int index);
// The frame whose colour the pixel shows, or -1 when it shows none.
int frameOfPixel(juce::Colour pixel);

// Frames of frameWidth x frameHeight stacked top to bottom, or side by side when horizontal.
juce::Image makeFilmstrip(int frameWidth, int frameHeight, int frames, bool horizontal = false);
juce::Image makeSolidImage(int width, int height, juce::Colour colour);

// The component drawn into an image of its own size (transparent where it draws nothing).
juce::Image snapshotOf(juce::Component& component);
// Rows (or columns) of the image in which any pixel is not fully transparent.
int countOpaqueRows(const juce::Image& image);
int countOpaqueColumns(const juce::Image& image);
bool isFullyTransparent(const juce::Image& image);

// A meter brought to rest below its minimum by the driver's ticks (at most 1000 of them).
void bringToRest(RLevelMeter& meter);
// The meter at a given level: at rest first, then raised.
void showLevel(RLevelMeter& meter, float dB);

// A mouse event at a position in the component's coordinates, pressed at another.
juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                              juce::Point<float> pressedAt, int clicks = 1);
