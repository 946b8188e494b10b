// The watchdog: a heartbeat timer on the message thread and a thread of its own that fails the
// run, with the stuck thread's stack, when the message thread has been silent too long, when a
// processBlock or a worker's call into the plug-in does not return, or when shutting down does
// not end. It also keeps the longest silence of the message thread for the figures.
#pragma once

#include "CSoakFigures.h"

#include <atomic>
#include <functional>
#include <juce_events/juce_events.h>
#include <pthread.h>
#include <thread>

class CSoakWatchdog : private juce::Timer
{
public:
    struct Watched
    {
        const char* name;
        std::function<double()> runningSince; // seconds of the run; 0 when not in a call
        std::function<unsigned long()> thread;
        double limitSeconds;
        const char* what;         // "processBlock has not returned", ...
        const char* stackHeading; // "the audio thread, in processBlock", ...
    };

    CSoakWatchdog(CSoakFigures& figures, double maxGapMs);
    ~CSoakWatchdog() override;

    // Call on the message thread: its heartbeat starts, and the watching thread with it.
    void start(std::vector<Watched> watched);
    void stop();
    // From now on the whole shutdown must end within `seconds`.
    void shutdownWithin(double seconds);

private:
    void timerCallback() override;
    void watch();
    // True once a fault has lasted past the grace a sanitizer build gives its own report.
    bool pastGrace(int fault, double now);

    CSoakFigures& figures;
    const double maxGapSeconds;
    std::vector<Watched> watchedThreads;
    pthread_t messageThread{};
    std::atomic<double> lastBeat{0.0};
    std::atomic<double> shutdownDeadline{0.0};
    std::atomic<bool> stopping{false};
    double faultSeenAt[8] = {};
    std::thread thread;
};
