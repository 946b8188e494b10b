// The one timer of the process that lets every level meter fall by 1 dB each 50 ms, so that
// an editor full of meters costs one timer, and none at all while no meter exists.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RLevelMeter;

// Message thread only: meters register from their constructor and leave from their destructor,
// and the timer ticks on the message thread, so the list needs no lock.
class RLevelMeterDriver : public juce::Timer, public juce::DeletedAtShutdown
{
public:
    static constexpr int tickMilliseconds = 50;

    // The driver of the process, made on first use.
    static RLevelMeterDriver& getInstance();
    // The driver when one exists; meters leaving after the framework's shutdown must not make
    // a new one.
    static RLevelMeterDriver* getExistingInstance();

    ~RLevelMeterDriver() override;

    void addMeter(RLevelMeter& meter);
    void removeMeter(RLevelMeter& meter);
    int getNumMeters() const;

    void timerCallback() override;

private:
    RLevelMeterDriver() = default;

    static RLevelMeterDriver* instance;
    juce::Array<RLevelMeter*> meters;
};
