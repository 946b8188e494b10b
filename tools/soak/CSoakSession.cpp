/*
 * Carries out the host actions that several soak threads share; each is noted in the journal and
 * counted in the figures. A state save or restore goes either through the framework's state
 * information, which pairs the component bytes with a controller part, or straight to the
 * component. The controller part from the last hosting save is kept under a mutex and reused by
 * every hosting restore. CSoakQuiet lets a requester raise a flag and poll allIdle until each
 * worker has parked in pauseIfAsked.
 */
#include "CSoakSession.h"

#include <chrono>
#include <thread>

bool CSoakQuiet::allIdle() const
{
    // True only once every worker's idle flag is set, so a single worker still running keeps it
    // false.
    for (const auto& worker : idle)
        if (!worker.load())
            return false;
    return true;
}

void CSoakQuiet::pauseIfAsked(Worker worker, const std::atomic<bool>& stopping)
{
    if (!requested)
        return;
    CSoakJournal::note(worker == stateWorker ? CSoakActor::states : CSoakActor::automation,
                       "waiting while a round trip wants quiet");
    // The flag is up only while the worker sleeps here. A stop ends the wait even if quiet is
    // still requested, and the worker then clears its flag anyway.
    idle[worker] = true;
    while (requested && !stopping)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    idle[worker] = false;
}

CSoakSession::CSoakSession(const CSoakOptions& chosen, juce::AudioPluginInstance& hosted,
                           CSoakLibrary& written)
    : options(chosen), instance(hosted), library(written),
      states(written.instrumentPaths(), written.folder().getChildFile("Gone"), figures), component(hosted),
      parameters(hosted)
{
    // The states member was given this same Gone folder above; here the folder itself is created
    // on disk.
    written.folder().getChildFile("Gone").createDirectory();
}

void CSoakSession::restoreThroughHost(const CSoakChosenState& chosen, CSoakActor actor)
{
    // Pairs the chosen component bytes with the controller part of the last hosting save. Before
    // any save the controller part is whatever controllerState was initialised to.
    CSoakHostState host;
    host.component = chosen.component;
    {
        std::lock_guard<std::mutex> guard(controllerLock);
        host.controller = controllerState;
    }
    const auto block = CSoakWriteHostState(host);
    CSoakJournal::note(actor, "restoring a state through the hosting", chosen.description);
    CSoakStates::count(figures, chosen.kind);
    instance.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

bool CSoakSession::saveThroughHost(CSoakBytes& saved, CSoakActor actor)
{
    CSoakJournal::note(actor, "saving the state through the hosting");
    juce::MemoryBlock block;
    instance.getStateInformation(block);
    CSoakHostState host;
    // An unreadable hosting block returns false with nothing counted, and the kept controller part
    // stays as it was.
    if (!CSoakReadHostState(block, host))
        return false;
    {
        std::lock_guard<std::mutex> guard(controllerLock);
        controllerState = host.controller;
    }
    ++figures.statesSaved;
    states.remember(host.component);
    // remember runs before the move, so states sees the bytes before host.component is left
    // moved-from.
    saved = std::move(host.component);
    return true;
}

void CSoakSession::restoreDirectly(const CSoakChosenState& chosen, CSoakActor actor)
{
    CSoakJournal::note(actor, "restoring a state straight into the component", chosen.description);
    CSoakStates::count(figures, chosen.kind);
    component.setState(chosen.component);
}

bool CSoakSession::saveDirectly(CSoakBytes& saved, CSoakActor actor)
{
    CSoakJournal::note(actor, "saving the state straight from the component");
    if (!component.getState(saved))
        return false;
    ++figures.statesSaved;
    states.remember(saved);
    return true;
}

void CSoakSession::restoreHostNoise(std::mt19937_64& random, CSoakActor actor)
{
    CSoakJournal::note(actor, "restoring a state through the hosting", "noise instead of the hosting's XML");
    // The length is 0 to 2047 bytes, so an empty block comes up too.
    juce::MemoryBlock noise(random() % 2048);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>(random());
    ++figures.statesForeign;
    instance.setStateInformation(noise.getData(), static_cast<int>(noise.getSize()));
}

void CSoakSession::changeProgram(std::mt19937_64& random, CSoakActor actor)
{
    const int programs = instance.getNumPrograms();
    // Draws from -1 to programs, one past each end of 0..programs-1. With 5 programs the seven
    // values -1..5 are possible; with none, -1 or 0.
    const int program = static_cast<int>(random() % static_cast<std::uint64_t>(programs + 2)) - 1;
    CSoakJournal::note(actor, "changing the program");
    ++figures.programChanges;
    ++figures.loadsAsked;
    instance.setCurrentProgram(program);
}

void CSoakSession::sendValues(std::mt19937_64& random, int count, bool notifyingHost, CSoakActor actor)
{
    if (notifyingHost)
        CSoakJournal::note(actor, "setting parameters, notifying the host");
    else
        CSoakJournal::mark(actor, "setting parameters");
    for (int i = 0; i < count; ++i)
    {
        auto* parameter = parameters.pick(random);
        // Ends the batch early; values already sent stay counted.
        if (parameter == nullptr)
            return;
        const auto value = CSoakPickValue(random);
        ++figures.parameterValues;
        if (value.nonFinite)
            ++figures.nonFiniteValues;
        // nonFinite only feeds the figures; the drawn value is sent unchanged either way.
        if (notifyingHost)
            parameter->setValueNotifyingHost(value.value);
        else
            parameter->setValue(value.value);
    }
}
