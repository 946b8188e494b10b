// A text that one thread replaces while others read it: readers get the old or the new text
// whole, never a torn one. Never used on the audio thread.
#pragma once

#include <juce_core/juce_core.h>
#include <mutex>

class CSharedText
{
public:
    juce::String get() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return text;
    }

    // Stores the new text and returns the one it replaced.
    juce::String exchange(const juce::String& replacement)
    {
        std::lock_guard<std::mutex> lock(mutex);
        juce::String previous = text;
        text = replacement;
        return previous;
    }

private:
    mutable std::mutex mutex;
    juce::String text;
};
