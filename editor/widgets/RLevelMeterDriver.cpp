#include "RLevelMeterDriver.h"

#include "RLevelMeter.h"

RLevelMeterDriver* RLevelMeterDriver::instance = nullptr;

RLevelMeterDriver& RLevelMeterDriver::getInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (instance == nullptr)
        instance = new RLevelMeterDriver();
    return *instance;
}

RLevelMeterDriver* RLevelMeterDriver::getExistingInstance()
{
    return instance;
}

RLevelMeterDriver::~RLevelMeterDriver()
{
    stopTimer();
    meters.clearQuick();
    if (instance == this)
        instance = nullptr;
}

void RLevelMeterDriver::addMeter(RLevelMeter& meter)
{
    if (meters.isEmpty())
        startTimer(tickMilliseconds);
    meters.add(&meter);
}

void RLevelMeterDriver::removeMeter(RLevelMeter& meter)
{
    meters.removeAllInstancesOf(&meter);
    meters.minimiseStorageOverheads();
    if (meters.isEmpty())
        stopTimer();
}

int RLevelMeterDriver::getNumMeters() const
{
    return meters.size();
}

void RLevelMeterDriver::timerCallback()
{
    // The count is read again after every meter: a meter never removes itself while it decays,
    // but the list must stay the truth if that ever changes.
    for (int i = 0; i < meters.size(); ++i)
        meters.getUnchecked(i)->decay();
}
