// The engine's mutex. Threads that must never wait (the audio thread, the streaming thread's
// visit of a busy instrument) use tryLock; MScopedLock serves the others.
#pragma once

#include <mutex>

class MMutex
{
public:
    void lock() { mutex.lock(); }
    bool tryLock() { return mutex.try_lock(); }
    void unlock() { mutex.unlock(); }

    // Lockable names, so std::lock_guard and std::unique_lock work too.
    bool try_lock() { return mutex.try_lock(); }

private:
    std::mutex mutex;
};

using MScopedLock = std::lock_guard<MMutex>;
