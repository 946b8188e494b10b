/*
 * Runs each worker on its own thread. run loops on the subclass's step, pauses whenever the
 * session's quiet asks, and sleeps the returned pause in short slices. call stamps callStartedAt
 * around each call into the plug-in so the watchdog can time it.
 */
#include "CSoakWorkers.h"

#include <chrono>

CSoakWorker::CSoakWorker(CSoakSession& shared, CSoakQuiet::Worker worker, CSoakActor noted,
                         std::uint64_t seed)
    : session(shared), actor(noted), random(seed), role(worker)
{
}

CSoakWorker::~CSoakWorker()
{
    stop();
}

void CSoakWorker::start()
{
    stopping = false;
    thread = std::thread([this] { run(); });
}

void CSoakWorker::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void CSoakWorker::run()
{
    CSoakJournal::prepareThread();
    juce::Thread::setCurrentThreadName(role == CSoakQuiet::stateWorker ? "soak states" : "soak automation");
    while (!stopping)
    {
        // The check after the pause stops a stop that arrived during it from running one more
        // step.
        session.quiet.pauseIfAsked(role, stopping);
        if (stopping)
            break;
        const int pauseMs = step();
        // Short sleeps, so that a quiet or the end is answered at once.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs);
        // A 300 ms pause is slept in 5 ms slices, so a quiet or a stop is seen within about 5 ms;
        // a 3 ms pause is a single sleep.
        while (!stopping && !session.quiet.isRequested() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pauseMs, 5)));
    }
}

CSoakStateWorker::CSoakStateWorker(CSoakSession& shared, std::uint64_t seed)
    : CSoakWorker(shared, CSoakQuiet::stateWorker, CSoakActor::states, seed)
{
}

CSoakStateWorker::~CSoakStateWorker()
{
    // Stopping here joins the thread before this derived part is destroyed, while run could still
    // be calling step.
    stop();
}

int CSoakStateWorker::step()
{
    // Out of 100: direct restore 40, restore through the host 12, host noise 4, direct save 18,
    // save through the host 8, program change 10. For the last 8, files that are away are put
    // back; otherwise 4 take them away and 4 do nothing.
    const int kind = static_cast<int>(random() % 100);
    CSoakBytes saved;
    if (kind < 40)
    {
        const auto chosen = session.states.choose(random);
        call([&] { session.restoreDirectly(chosen, actor); });
    }
    else if (kind < 52)
    {
        const auto chosen = session.states.choose(random);
        call([&] { session.restoreThroughHost(chosen, actor); });
    }
    else if (kind < 56)
        call([&] { session.restoreHostNoise(random, actor); });
    else if (kind < 74)
        call([&] { session.saveDirectly(saved, actor); });
    else if (kind < 82)
        call([&] { session.saveThroughHost(saved, actor); });
    else if (kind < 92)
        call([&] { session.changeProgram(random, actor); });
    else if (session.library.samplesAway())
    {
        CSoakJournal::note(actor, "putting the volatile instrument's sample files back");
        session.library.putSamplesBack();
    }
    else if (kind < 96)
    {
        const bool truncate = random() % 2 == 0;
        CSoakJournal::note(actor, "taking the volatile instrument's sample files away",
                           truncate ? "truncated" : "deleted");
        if (session.library.takeSamplesAway(truncate, random))
            ++session.figures.sampleOutages;
    }
    return 20 + static_cast<int>(random() % 400);
}

CSoakAutomationWorker::CSoakAutomationWorker(CSoakSession& shared, std::uint64_t seed)
    : CSoakWorker(shared, CSoakQuiet::automationWorker, CSoakActor::automation, seed)
{
}

CSoakAutomationWorker::~CSoakAutomationWorker()
{
    stop();
}

int CSoakAutomationWorker::step()
{
    call([&] { session.sendValues(random, 1 + static_cast<int>(random() % 4), false, actor); });
    return 2 + static_cast<int>(random() % 14);
}
