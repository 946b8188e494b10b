// What the soak's threads share: the hosted plug-in, the library, the figures, the states, the
// parameters, and the host's actions that more than one thread performs (restores, saves,
// program changes, parameter values), each noted in the journal under the thread that does it.
#pragma once

#include "CSoakFigures.h"
#include "CSoakHostState.h"
#include "CSoakJournal.h"
#include "CSoakLibrary.h"
#include "CSoakOptions.h"
#include "CSoakParameters.h"
#include "CSoakStates.h"

#include <atomic>

// The quiet of a round trip: the workers stop between two steps and say so.
class CSoakQuiet
{
public:
    enum Worker
    {
        stateWorker,
        automationWorker,
        workerCount
    };

    void request(bool quiet) { requested = quiet; }
    bool isRequested() const { return requested.load(); }
    bool allIdle() const;
    // Worker side, between steps: returns once no quiet is asked for, or when stopping.
    void pauseIfAsked(Worker worker, const std::atomic<bool>& stopping);

private:
    std::atomic<bool> requested{false};
    std::atomic<bool> idle[workerCount] = {};
};

class CSoakSession
{
public:
    CSoakSession(const CSoakOptions& options, juce::AudioPluginInstance& instance, CSoakLibrary& library);

    const CSoakOptions& options;
    juce::AudioPluginInstance& instance;
    CSoakLibrary& library;
    CSoakFigures figures;
    CSoakStates states;
    CSoakComponent component;
    CSoakParameters parameters;
    CSoakQuiet quiet;

    // Through the framework's hosting (which holds the message thread while it works).
    void restoreThroughHost(const CSoakChosenState& chosen, CSoakActor actor);
    bool saveThroughHost(CSoakBytes& component, CSoakActor actor);
    // Straight to the plug-in's component, on the caller's thread.
    void restoreDirectly(const CSoakChosenState& chosen, CSoakActor actor);
    bool saveDirectly(CSoakBytes& component, CSoakActor actor);
    // Noise where the hosting expects its own XML.
    void restoreHostNoise(std::mt19937_64& random, CSoakActor actor);

    // A program of the library, or one past either end now and then.
    void changeProgram(std::mt19937_64& random, CSoakActor actor);
    // `count` values to random parameters; notifying the host's listeners or not.
    void sendValues(std::mt19937_64& random, int count, bool notifyingHost, CSoakActor actor);

private:
    std::mutex controllerLock;
    juce::String controllerState; // the hosting's controller part of the last state it saved
};
