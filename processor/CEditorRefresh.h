// Refreshes an open editor's controls on the message thread. Engine callbacks and host parameter
// changes ask for it from any thread, the audio thread included: asking only sets a flag, which
// neither allocates nor locks (posting a message would do both), and a timer on the message thread
// hands the request to the active editor. The editor is only ever looked up there.
#pragma once

#include "CEditorHooks.h"

#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>

class CEditorRefresh : private juce::Timer
{
public:
    static constexpr int intervalMs = 50;

    explicit CEditorRefresh(juce::AudioProcessor& owner) : processor(owner) { startTimer(intervalMs); }
    ~CEditorRefresh() override { stopTimer(); }

    void request() { wanted.store(true, std::memory_order_release); }

private:
    void timerCallback() override
    {
        if (!wanted.exchange(false, std::memory_order_acq_rel))
            return;
        if (auto* hooks = dynamic_cast<CEditorHooks*>(processor.getActiveEditor()))
            hooks->refreshControls();
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> wanted{false};
};
