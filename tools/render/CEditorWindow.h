// The window the render host shows a hosted plug-in's editor in: borderless, at the screen's top
// left corner, following the editor's size.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CEditorWindow : public juce::Component, private juce::ComponentListener
{
public:
    explicit CEditorWindow(juce::AudioProcessorEditor& shown);
    ~CEditorWindow() override;

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override;

    juce::AudioProcessorEditor& editor;
};

// Writes the window system's picture of the shown editor to a PNG file; an error text, or empty.
juce::String CWriteEditorPng(juce::Component& shown, const juce::File& png);
