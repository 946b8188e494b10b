/*
 * Detects stalls with two parts: a timer on the message thread stamps lastBeat every 50 ms and
 * keeps the longest gap between stamps, while a thread of its own looks every 20 ms at that stamp,
 * at the shutdown deadline and at each watched thread's call start. When any of these has gone on
 * too long, it fails the run with the stacks involved. start must be called on the message thread,
 * since it records that thread's handle for printing stacks. faultSeenAt is touched only by the
 * watching thread; it holds when each fault was first seen, with 0 meaning not seen.
 */
#include "CSoakWatchdog.h"

#include "CSoakJournal.h"

#include <chrono>
#include <cstdio>

namespace
{
constexpr int beatMs = 50;
constexpr int lookMs = 20;
constexpr double reportedGapSeconds = 0.5;
// Naming the frames runs addr2line once per module.
constexpr int stackWaitMs = 15000;
constexpr int stackLooks = 3;
constexpr int stackLookApartMs = 150;
// A sanitizer symbolizes a report before it prints a word of it, which takes seconds on the thread
// it caught: in a sanitizer build a stuck thread is given this long to turn out to be a report.
#if QRV_SOAK_SANITIZED
constexpr double sanitizerGraceSeconds = 45.0;
#else
constexpr double sanitizerGraceSeconds = 0.0;
#endif
enum Fault
{
    shutdownFault,
    silenceFault,
    firstWatchedFault
};

// Two decimals, so 1.5 gives "1.50 s".
std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f s", seconds);
    return text;
}
} // namespace

CSoakWatchdog::CSoakWatchdog(CSoakFigures& counts, double maxGapMs)
    : figures(counts), maxGapSeconds(maxGapMs / 1000.0)
{
}

CSoakWatchdog::~CSoakWatchdog()
{
    stop();
}

void CSoakWatchdog::start(std::vector<Watched> watched)
{
    watchedThreads = std::move(watched);
    messageThread = pthread_self();
    lastBeat = CSoakJournal::seconds();
    startTimer(beatMs);
    thread = std::thread([this] { watch(); });
}

void CSoakWatchdog::stop()
{
    stopTimer();
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void CSoakWatchdog::shutdownWithin(double seconds)
{
    shutdownDeadline = CSoakJournal::seconds() + seconds;
}

void CSoakWatchdog::timerCallback()
{
    const double now = CSoakJournal::seconds();
    // exchange stores now and returns the previous beat in one step, so a 700 ms gap raises
    // longestGapMs to 700 and counts as over half a second.
    const double gap = now - lastBeat.exchange(now);
    CSoakFigures::raise(figures.longestGapMs, 1000.0 * gap);
    if (gap > reportedGapSeconds)
        ++figures.gapsOverHalfSecond;
}

bool CSoakWatchdog::pastGrace(int fault, double now)
{
    // The first sighting of a fault stamps it. Without a sanitizer the grace is 0, so now minus
    // now >= 0 passes on that same look.
    if (faultSeenAt[fault] == 0.0)
    {
        faultSeenAt[fault] = now;
        if (sanitizerGraceSeconds > 0.0)
            CSoakJournal::note(CSoakActor::watchdog,
                               "a thread looks stuck: waiting in case a sanitizer reports");
    }
    return now - faultSeenAt[fault] >= sanitizerGraceSeconds;
}

void CSoakWatchdog::watch()
{
    CSoakJournal::prepareThread();
    juce::Thread::setCurrentThreadName("soak watchdog");
    while (!stopping)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(lookMs));
        // While the journal is ending nothing is checked, but the loop keeps running until stop.
        if (CSoakJournal::isEnding())
            continue;
        const double now = CSoakJournal::seconds();
        const double deadline = shutdownDeadline.load();
        // shutdownDeadline stays 0 until shutdownWithin is called, so this check fires only during
        // shutdown.
        if (deadline > 0.0 && now > deadline && pastGrace(shutdownFault, now))
        {
            CSoakJournal::note(CSoakActor::watchdog, "shutting down did not end");
            CSoakJournal::printStackOf(static_cast<unsigned long>(messageThread), stackWaitMs,
                                       "the message thread");
            CSoakJournal::fail(
                "shutting down has not ended in time: the message thread is stuck (stack above)");
        }
        // While shutting down, the message thread may wait on the plug-in's own threads.
        const double silent = now - lastBeat.load();
        if (deadline == 0.0 && silent > maxGapSeconds && pastGrace(silenceFault, now))
        {
            CSoakJournal::note(CSoakActor::watchdog, "the message thread is silent");
            const double silentSince = lastBeat.load();
            // A thread that loops shows a different place each time: three looks, apart.
            bool printed = false;
            for (int look = 0; look < stackLooks; ++look)
            {
                if (look > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(stackLookApartMs));
                // The call comes before the OR, so all three looks are taken even after one
                // succeeds; printed ends true if any look got a stack.
                printed = CSoakJournal::printStackOf(static_cast<unsigned long>(messageThread), stackWaitMs,
                                                     "the message thread") ||
                          printed;
            }
            // A thread in a call may hold the message thread (the hosting locks it for its calls).
            for (const auto& watched : watchedThreads)
                if (watched.runningSince() > 0.0)
                    CSoakJournal::printStackOf(watched.thread(), stackWaitMs, watched.stackHeading);
            CSoakJournal::fail(
                "the message thread has been silent for " + secondsText(now - silentSince) + " (limit " +
                secondsText(maxGapSeconds) + "), since " + secondsText(silentSince) +
                (printed ? "; its stack, looked at three times, and those of threads in a call "
                           "into the plug-in are above"
                         : "; it did not answer for its stack"));
        }
        // Clearing the stamp once the beat returns gives a later silence a fresh grace.
        if (silent <= maxGapSeconds)
            faultSeenAt[silenceFault] = 0.0;
        for (size_t index = 0; index < watchedThreads.size(); ++index)
        {
            const auto& watched = watchedThreads[index];
            // Watched thread i uses slot 2 + i, after the shutdown and silence slots.
            const int fault = firstWatchedFault + static_cast<int>(index);
            const double since = watched.runningSince();
            // A thread that is not in a call, or is still within its limit, clears its slot. With
            // a 10 s limit, a call that began at 100 s is flagged at the first look after 110 s.
            if (since <= 0.0 || now - since <= watched.limitSeconds)
            {
                faultSeenAt[fault] = 0.0;
                continue;
            }
            if (!pastGrace(fault, now))
                continue;
            CSoakJournal::note(CSoakActor::watchdog, watched.what);
            const bool printed =
                CSoakJournal::printStackOf(watched.thread(), stackWaitMs, watched.stackHeading);
            CSoakJournal::fail(std::string(watched.what) + " after " + secondsText(now - since) + " (limit " +
                               secondsText(watched.limitSeconds) + "), called at " + secondsText(since) +
                               " on the " + watched.name +
                               (printed ? "; its stack is above" : "; it did not answer for its stack"));
        }
    }
}
