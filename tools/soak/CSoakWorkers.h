// The two threads a host that breaks VST3's threading rules runs beside its message and audio
// threads: one that restores and saves states and changes programs, and one that automates
// parameters. Both stop between steps while a round trip wants quiet.
#pragma once

#include "CSoakSession.h"

#include <atomic>
#include <random>
#include <thread>

class CSoakWorker
{
public:
    CSoakWorker(CSoakSession& session, CSoakQuiet::Worker role, CSoakActor actor, std::uint64_t seed);
    virtual ~CSoakWorker();

    void start();
    void stop();

    // Seconds since the start of the run at which the current call into the plug-in began; 0
    // between calls.
    double callRunningSince() const { return callStartedAt.load(); }
    std::thread::native_handle_type nativeHandle() { return thread.native_handle(); }

protected:
    // One step; returns the pause in milliseconds before the next.
    virtual int step() = 0;
    // Marks a call into the plug-in for the watchdog.
    template <typename Call> void call(Call&& body)
    {
        callStartedAt = CSoakJournal::seconds();
        body();
        callStartedAt = 0.0;
    }

    CSoakSession& session;
    const CSoakActor actor;
    std::mt19937_64 random;

private:
    void run();

    const CSoakQuiet::Worker role;
    std::atomic<bool> stopping{false};
    std::atomic<double> callStartedAt{0.0};
    std::thread thread;
};

// States (valid, damaged, foreign) straight into the component or through the hosting, saves,
// program changes and sample files taken away, all off the message thread.
class CSoakStateWorker : public CSoakWorker
{
public:
    CSoakStateWorker(CSoakSession& session, std::uint64_t seed);
    ~CSoakStateWorker() override;

private:
    int step() override;
};

// Parameter values at automation pace.
class CSoakAutomationWorker : public CSoakWorker
{
public:
    CSoakAutomationWorker(CSoakSession& session, std::uint64_t seed);
    ~CSoakAutomationWorker() override;

private:
    int step() override;
};
