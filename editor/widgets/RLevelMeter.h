// A bar meter for the player: it reveals part of its picture in proportion to a level in dB,
// from the bottom edge (or the left edge when the picture is wider than tall), or in LED mode
// shows the whole picture with an opacity that follows the level. The level only rises when a
// new one is given; the shared driver lets it fall by 1 dB each 50 ms.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RLevelMeter : public juce::Component
{
public:
    explicit RLevelMeter(const juce::Image& image);
    ~RLevelMeter() override;

    // Sizes the meter to the picture, keeping its position.
    void setImage(const juce::Image& newImage);
    void setLedMode(bool on);
    // Raises the level; lower values are ignored (only the driver lowers it).
    void setLevel(float dB);
    // A linear peak: 0 or less is -100 dB, anything else at least -100 dB.
    void setGain(float gain);
    void setMinDb(float dB);
    // Takes effect only while the current maximum lies above the minimum.
    void setMaxDb(float dB);
    // One step of the fall: 1 dB lower while the level is at or above the minimum.
    void decay();

    float getLevel() const { return level; }
    float getMinDb() const { return minDb; }
    float getMaxDb() const { return maxDb; }
    bool isLedMode() const { return ledMode; }
    bool isHorizontal() const { return horizontal; }
    const juce::Image& getImage() const { return image; }

    // Lit width of a horizontal bar, and unlit top part of a vertical one, for a level.
    int levelToWidth(float dB) const;
    int levelToHeight(float dB) const;

    void paint(juce::Graphics& g) override;

protected:
    // The range from the minimum up to the maximum is not empty.
    bool hasRange() const { return maxDb > minDb; }
    // Where the level lies in the range, 0 at or below the minimum and 1 at or above the maximum.
    float levelFraction() const;

    juce::Image image;
    bool ledMode = false;
    float minDb = -30.0f;
    float maxDb = 0.0f;
    float level = -30.0f;
    bool horizontal = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RLevelMeter)
};
