// What the Windows backend keeps inside the platform layer's objects: Win32 handles, held without
// the Win32 headers so that the engine's code never sees them.
#pragma once

struct MNativeSemaphore
{
    void* handle; // the semaphore object, which keeps the count and its maximum
};

struct MNativeThread
{
    void* handle = nullptr; // the thread until it has been joined
    unsigned long threadId = 0;
};
