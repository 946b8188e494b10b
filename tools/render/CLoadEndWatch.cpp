/*
 * Listens to the instance for its whole life and latches a flag when a change outside the
 * parameters arrives. waitForLoadEnd runs the message loop in 5 ms turns until the flag is set or
 * the time is up, then clears the flag, so the next wait needs a new notice.
 */
#include "CLoadEndWatch.h"

namespace
{
// How long one turn of the message loop runs before the watch looks again.
constexpr int pumpMs = 5;
} // namespace

CLoadEndWatch::CLoadEndWatch(juce::AudioPluginInstance& watched) : instance(watched)
{
    instance.addListener(this);
}

CLoadEndWatch::~CLoadEndWatch()
{
    instance.removeListener(this);
}

bool CLoadEndWatch::waitForLoadEnd(double maxSeconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + maxSeconds * 1000.0;
    while (!loadEnded && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(pumpMs);
    // The flag is read and cleared in one step.
    return std::exchange(loadEnded, false);
}

void CLoadEndWatch::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.nonParameterStateChanged)
        loadEnded = true;
}
