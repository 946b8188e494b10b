// What the processor asks of an open editor. The editor implements it; the processor reaches it
// only on the message thread or through the framework's editor lock, never from the audio thread.
#pragma once

#include <juce_graphics/juce_graphics.h>

class CEditorHooks
{
public:
    virtual ~CEditorHooks() = default;

    // Re-reads every control from the engine.
    virtual void refreshControls() = 0;
    // Load progress from 0 to 1, which the loading thread reported.
    virtual void postLoadingProgress(float fraction) = 0;
    virtual void setLoadingColour(juce::Colour colour) = 0;
    // Shows the loading overlay if the load still runs after the given time.
    virtual void showLoadingOverlay(int delayMs) = 0;
    virtual void hideLoadingOverlay() = 0;
    // Rebuilds the player for the instrument that just loaded.
    virtual void applyInstrumentLayout() = 0;
    // The load of the file at path failed.
    virtual void instrumentFailedToLoad(const juce::String& path) = 0;
};
