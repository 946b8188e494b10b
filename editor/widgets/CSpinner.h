// The loading overlay's busy indicator: a ring of twelve faint petals around which a brighter
// petal steps every 75 ms, each one fading out behind it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CSpinner : public juce::Component, private juce::Timer
{
public:
    static constexpr int stepMilliseconds = 75;

    CSpinner();
    ~CSpinner() override;

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;

    // The rotation of the petal at a position index about the ring's pivot.
    juce::AffineTransform getPetalTransform(int index) const;
    int getCurrentPetal() const { return currentPetal; }
    int getNumPositions() const { return petalPositions.size(); }
    bool isStepping() const { return isTimerRunning(); }
    int getStepInterval() const { return getTimerInterval(); }

    // One step of the moving petal (what the timer does every 75 ms).
    void step();

private:
    class ProgressPetal;

    void timerCallback() override;
    void addPetal();

    float petalWidth = 0.0f;
    float petalHeight = 0.0f;
    float petalX = 0.0f;
    float petalY = 0.0f;
    juce::Path petalPath;
    int currentPetal = 0;
    juce::Array<float> petalPositions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CSpinner)
};
