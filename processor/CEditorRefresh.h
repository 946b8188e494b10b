// Refreshes an open editor's controls on the message thread. Engine callbacks and host parameter
// changes trigger it from any thread, the audio thread included, without ever touching the
// editor there: only the handler, on the message thread, asks for the active editor.
#pragma once

#include "CEditorHooks.h"

#include <juce_audio_processors/juce_audio_processors.h>

class CEditorRefresh : public juce::AsyncUpdater
{
public:
    explicit CEditorRefresh(juce::AudioProcessor& owner) : processor(owner) {}
    ~CEditorRefresh() override { cancelPendingUpdate(); }

    void handleAsyncUpdate() override
    {
        if (auto* hooks = dynamic_cast<CEditorHooks*>(processor.getActiveEditor()))
            hooks->refreshControls();
    }

private:
    juce::AudioProcessor& processor;
};
