// An answer that the loading thread waits for while the message thread works it out, possibly
// through an asynchronous dialog. The processor's destructor abandons it, which releases the
// waiter with an empty answer and stops a late message-thread step from touching the processor.
#pragma once

#include <juce_core/juce_core.h>
#include <mutex>

class CPendingAnswer
{
public:
    // Message thread: stores the answer and releases the waiter; ignored once abandoned.
    void answer(const juce::String& text)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (abandoned)
                return;
            result = text;
        }
        done.signal();
    }

    void abandon()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            abandoned = true;
            result.clear();
        }
        done.signal();
    }

    bool isAbandoned() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return abandoned;
    }

    // Waits until answered or abandoned; returns the answer (empty when abandoned).
    juce::String waitForAnswer()
    {
        done.wait(-1);
        std::lock_guard<std::mutex> lock(mutex);
        return result;
    }

private:
    mutable std::mutex mutex;
    juce::String result;
    bool abandoned = false;
    juce::WaitableEvent done{true};
};
