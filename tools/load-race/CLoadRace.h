// The load race: a host that asks the plug-in for two loads at the same moment from two threads,
// round after round, and checks after each round that the plug-in is still one whole: its
// message thread asks for a program (setCurrentProgram through the hosting) while a worker thread
// hands the plug-in's VST3 component a state saved for the other program (IComponent::setState,
// called straight, as hosts do from threads of their own), with the editor open. Once both calls
// have returned the host sets the gain, and then the plug-in must play the instrument its saved
// state names at that gain. A plug-in that drops a load, keeps one pending for ever or runs them
// out of order never gets there.
#pragma once

#include "CRaceLibrary.h"
#include "CRaceProbe.h"
#include "CSoakHostState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <random>

struct CLoadRaceOptions
{
    int rounds = 300;
    std::uint64_t seed = 1;
    // How long a round may take to come right before it counts as failed: a load of the race's
    // instruments takes milliseconds, a plug-in that is wedged never comes right.
    double roundLimitSeconds = 60.0;
};

class CLoadRace
{
public:
    CLoadRace(juce::AudioPluginInstance& instance, const CRaceLibrary& library,
              const CLoadRaceOptions& options);

    // The saved states and the levels every round compares with; an error text, or empty.
    juce::String prepare();
    // Round `round`; an error text that names the round and the check that failed, or empty.
    juce::String runRound(int round);

private:
    // What the host waits for: the saved state names the instrument that plays, holds `gainDb`
    // and the instrument plays at it; with no reference level yet, any steady level.
    bool isSettled(const CRaceObservation& seen, float gainDb) const;
    // Observes until settled or the round's limit passes; the last observation.
    bool waitUntilSettled(float gainDb, CRaceObservation& seen);
    juce::String describeFailure(const CRaceObservation& seen, float gainDb, const juce::String& what) const;
    void setGain(float gainDb);

    juce::AudioPluginInstance& instance;
    const CRaceLibrary& library;
    CLoadRaceOptions options;
    CRaceProbe probe;
    CSoakComponent component;
    juce::AudioProcessorParameter* gain = nullptr;
    std::mt19937_64 random;
    // Per instrument: its level at a gain of 0 dB, and a state saved while it played.
    double referenceDb[CRaceLibrary::instrumentCount] = {};
    bool referenced[CRaceLibrary::instrumentCount] = {};
    CSoakBytes states[CRaceLibrary::instrumentCount];
};
