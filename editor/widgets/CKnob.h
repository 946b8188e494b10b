// A rotary knob drawn from a filmstrip: all frames in one picture, side by side or stacked top to
// bottom. Everything but the drawing is the slider's own: vertical drag, range 0 to 1, no text box.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CKnob : public juce::Slider
{
public:
    CKnob();
    ~CKnob() override;

    // Derives square frames from the strip's shape and sizes the knob to one frame, keeping its
    // position. A null strip leaves the knob without one: it then paints plain grey.
    void setImage(const juce::Image& strip);
    // Replaces the frame count (counts below 1 are ignored, counts above the strip's length are
    // limited to it) and sizes the knob to one frame.
    void setFrameCount(int count);

    const juce::Image& getImage() const { return filmstrip; }
    int getNumFrames() const { return numFrames; }
    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }
    bool isVerticalStrip() const { return verticalStrip; }
    // The frame that the current value shows.
    int getFrameIndex();

    void paint(juce::Graphics& g) override;

private:
    juce::Image filmstrip;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool verticalStrip = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CKnob)
};
