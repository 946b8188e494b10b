// The host's transport as the plug-in sees it through its play head: playing or stopped (the
// framework's VST3 client applies host values on the audio thread while playing, on the message
// thread while stopped), and a tempo and time signature that are now and then nonsense (0,
// negative, NaN, infinite), as hosts pass them through unchecked.
#pragma once

#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>
#include <random>

class CSoakPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    // Audio thread, after each block.
    void advance(int frames) { samples.fetch_add(frames, std::memory_order_relaxed); }
    // Message thread: a new transport state, tempo and signature.
    void change(std::mt19937_64& random);

private:
    std::atomic<bool> playing{false};
    std::atomic<double> bpm{120.0};
    std::atomic<int> numerator{4};
    std::atomic<int> denominator{4};
    std::atomic<juce::int64> samples{0};
};
