// A borderless window at the screen's top left corner that shows a hosted plug-in's editor and
// follows its size, as a host's plug-in window does.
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
