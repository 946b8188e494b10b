// What the tests read in the render host's pictures of the editor (--editor-png, snapshot:FILE).
#pragma once

#include "CRenderHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The PNG file `name` in the host's folder; an invalid image when it is not there.
juce::Image CLoadPng(const CRenderHost& host, const juce::String& name);

// The brightness (0..1) of the darkest pixel in `area`: text shows as a dark pixel on the editor's grey.
float CDarkestBrightness(const juce::Image& image, juce::Rectangle<int> area);

// How many pixels of `area` differ at all between two pictures.
int CDifferingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);
