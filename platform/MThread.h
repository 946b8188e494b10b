// A joinable thread that runs one function. The engine's streaming thread is the only user: it ends
// by a quit flag and a wake-up and is then joined, never ended by force, so there is no cancel here.
#pragma once

#include "MNativeHandles.h"

#include <functional>

class MThread
{
public:
    MThread() = default;
    ~MThread();
    MThread(const MThread&) = delete;
    MThread& operator=(const MThread&) = delete;

    // False when a thread is already running or the system could not create one.
    bool start(std::function<void()> body);
    // Waits for the body to return; does nothing when no thread runs.
    void join();
    bool isRunning() const;

private:
    MNativeThread native;
};
