// A needle meter for the player: one frame of a filmstrip whose frames are stacked top to bottom,
// frame 0 the quietest position and the last frame the loudest.
#pragma once

#include "RLevelMeter.h"

class RVUMeter : public RLevelMeter
{
public:
    // The filmstrip's frames are square unless a frame count says otherwise.
    explicit RVUMeter(const juce::Image& filmstrip);

    // Counts below 2 are ignored; counts above the strip's height are limited to it.
    void setFrameCount(int count);
    int getFrameCount() const { return numFrames; }
    // The frame that the current level shows, or -1 when the meter has nothing to show.
    int getFrameIndex() const;

    void paint(juce::Graphics& g) override;

private:
    int numFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RVUMeter)
};
