// Counting semaphore with a maximum count. The audio thread releases it to wake the streaming
// thread, so release never blocks and never allocates: a release beyond the maximum is dropped.
#pragma once

#include "MNativeHandles.h"

class MSemaphore
{
public:
    explicit MSemaphore(int maximumCount, int initialCount = 0);
    ~MSemaphore();
    MSemaphore(const MSemaphore&) = delete;
    MSemaphore& operator=(const MSemaphore&) = delete;

    // Adds one count; false when the maximum was already reached (the release is dropped).
    bool release();
    // Waits until a count is available and takes it.
    void acquire();
    // Takes a count if one is available, without waiting.
    bool tryAcquire();
    // Waits at most the given milliseconds for a count; true when one was taken.
    bool acquireFor(double milliseconds);

private:
    MNativeSemaphore native;
};
