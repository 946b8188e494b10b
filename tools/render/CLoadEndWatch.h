// The end of the plug-in's background loads, as a VST3 host learns of it: once nothing is left to
// load, the plug-in marks its state changed (IComponentHandler2::setDirty), which the framework's
// hosting hands to its listeners as a change of state outside the parameters. A host that waits
// for it rather than for a time on its clock starts its blocks at the same point of the plug-in's
// life on every run, however long the load took.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CLoadEndWatch : private juce::AudioProcessorListener
{
public:
    explicit CLoadEndWatch(juce::AudioPluginInstance& watched);
    ~CLoadEndWatch() override;

    // Runs the message loop, and no blocks, until the plug-in has said that its loads ended since
    // the watch began or the last wait returned, or for `maxSeconds` when it does not say so (a
    // plug-in with nothing to load). True when it said so.
    bool waitForLoadEnd(double maxSeconds);

private:
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}

    juce::AudioPluginInstance& instance;
    // Set on the message thread, where the hosting delivers the plug-in's notices.
    bool loadEnded = false;
};
