// Hands requests for an open editor to it on the message thread: control refreshes, asked for by
// engine callbacks and host parameter changes from any thread, the audio thread included; and,
// from loads started off the message thread and from the loading thread, the loading overlay and
// the load's progress. Asking only sets atomics, which neither allocates nor locks (posting a
// message would do both), and a timer on the message thread hands the requests to the active
// editor. The editor is only ever looked up there: one found on another thread may be deleted
// while it is used.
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
    // The overlay for a load that started, in the instrument's colour, shown after the delay.
    void requestOverlay(juce::Colour colour, int delayMs)
    {
        overlayColour.store(colour.getARGB(), std::memory_order_relaxed);
        overlayDelayMs.store(delayMs, std::memory_order_relaxed);
        overlayWanted.store(true, std::memory_order_release);
    }
    void postProgress(float fraction)
    {
        progress.store(fraction, std::memory_order_relaxed);
        progressWanted.store(true, std::memory_order_release);
    }
    // Message thread, as an editor is made: a report still waiting belongs to a load that the new
    // editor never saw (a load that goes on reports again).
    void dropProgress() { progressWanted.store(false, std::memory_order_release); }

private:
    void timerCallback() override
    {
        const bool refresh = wanted.exchange(false, std::memory_order_acq_rel);
        const bool overlay = overlayWanted.exchange(false, std::memory_order_acq_rel);
        const bool progressed = progressWanted.exchange(false, std::memory_order_acq_rel);
        auto* hooks = dynamic_cast<CEditorHooks*>(processor.getActiveEditor());
        if (hooks == nullptr)
            return;
        if (overlay)
        {
            hooks->setLoadingColour(juce::Colour(overlayColour.load(std::memory_order_relaxed)));
            hooks->showLoadingOverlay(overlayDelayMs.load(std::memory_order_relaxed));
        }
        if (progressed)
            hooks->postLoadingProgress(progress.load(std::memory_order_relaxed));
        if (refresh)
            hooks->refreshControls();
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> wanted{false};
    std::atomic<bool> overlayWanted{false};
    std::atomic<juce::uint32> overlayColour{0};
    std::atomic<int> overlayDelayMs{0};
    std::atomic<bool> progressWanted{false};
    std::atomic<float> progress{0.0f};
};
