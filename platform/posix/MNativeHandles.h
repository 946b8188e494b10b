// What the POSIX backend keeps inside the platform layer's objects.
#pragma once

#include <atomic>
#include <semaphore.h>
#include <thread>

struct MNativeSemaphore
{
    sem_t semaphore;
    // Counts posted but not yet taken; kept apart from the kernel's value so the maximum holds
    // exactly under concurrent releases.
    std::atomic<int> count;
    int maximum;
};

struct MNativeThread
{
    std::thread thread;
};
