// The player's image fader: a thumb picture that moves along the component and stands for a value
// from 0 (bottom, or left) to 1 (top, or right). The track belongs to the background picture.
#pragma once

#include "RFaderDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

class RFader : public juce::Component, public juce::SettableTooltipClient
{
public:
    RFader();
    ~RFader() override;

    void setVertical(bool isVertical);
    bool isVertical() const { return vertical; }
    void setImage(const juce::Image& thumbImage);
    const juce::Image& getImage() const { return thumb; }
    void setDelegate(RFaderDelegate* newDelegate) { delegate = newDelegate; }
    RFaderDelegate* getDelegate() const { return delegate; }

    float getValue() const { return value; }
    float getDefaultValue() const { return defaultValue; }
    // Nothing happens when x equals the value; otherwise the value becomes x limited to 0..1, the
    // fader repaints and, with notify, the delegate is told with the flag.
    void setValue(float x, bool byJump, bool notify);

    // Pixels the thumb can move; 0 or less when the component is no larger than its thumb.
    int getTravel() const;
    // The thumb's top edge (vertical) or left edge (horizontal) for the current value.
    int valueToY() const;
    int valueToX() const;
    float yToValue(int y) const;
    float xToValue(int x) const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

private:
    int thumbPosition() const;
    int thumbLength() const;

    juce::Image thumb;
    float value = 0.0f;
    int dragOffset = 0;
    bool dragging = false;
    bool vertical = true;
    float defaultValue = 1.0f;
    RFaderDelegate* delegate = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RFader)
};
