// The engine's mutex, on an unnamed Win32 mutex object. Threads that must never wait (the audio
// thread, the streaming thread's visit of a busy instrument) use tryLock; MScopedLock serves the
// others.
#pragma once

#include <mutex>

class MMutex
{
public:
    MMutex();
    ~MMutex();
    MMutex(const MMutex&) = delete;
    MMutex& operator=(const MMutex&) = delete;

    void lock();
    bool tryLock();
    void unlock();

    // Lockable names, so std::lock_guard and std::unique_lock work too.
    bool try_lock() { return tryLock(); }

private:
    void* handle; // the mutex object's HANDLE
};

using MScopedLock = std::lock_guard<MMutex>;
