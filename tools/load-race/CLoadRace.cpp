#include "CLoadRace.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// The plug-in's gain parameter: its identifier as the hosting sees it (the framework's hash).
const juce::String gainParameterId = juce::String(juce::String("2").hashCode() & 0x7fffffff);
// The gains the saved states hold, one per instrument, and the ones the rounds set in turn: the
// rounds' differ from the others, and from the 0 dB an instrument file brings, by 10 dB or more,
// so that a value that was lost or applied to the wrong load is heard as another one. The
// hosting passes on only a value that differs from the one it sent last (a load does not change
// what it holds), so no two values sent one after the other are the same.
constexpr float savedGainsDb[] = {-20.0f, -25.0f};
constexpr float roundGainsDb[] = {-40.0f, -10.0f};
// Within these the saved gain and the heard level are the gain sent (the parameter's text is
// rounded; a block's level of a sine that is not a whole number of cycles long wobbles).
constexpr float savedGainToleranceDb = 0.05f;
constexpr double levelToleranceDb = 1.5;

// How far apart the two calls may start, in turns of an empty loop (some tens of microseconds at
// most): the calls take different ways into the plug-in, and the rounds sweep their overlap.
constexpr unsigned maxStaggerTurns = 30000;

void spin(unsigned turns)
{
    volatile unsigned counted = 0;
    for (unsigned i = 0; i < turns; ++i)
        counted = counted + 1;
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace

CLoadRace::CLoadRace(juce::AudioPluginInstance& hosted, const CRaceLibrary& races,
                     const CLoadRaceOptions& chosen)
    : instance(hosted), library(races), options(chosen), probe(hosted, 512), component(hosted),
      random(chosen.seed)
{
    for (auto* parameter : instance.getParameters())
        if (auto* hostedParameter = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            if (hostedParameter->getParameterID() == gainParameterId)
                gain = parameter;
}

juce::String CLoadRace::prepare()
{
    if (gain == nullptr)
        return "the plug-in has no gain parameter";
    if (instance.getNumPrograms() != CRaceLibrary::instrumentCount)
        return "the plug-in offers " + juce::String(instance.getNumPrograms()) +
               " programs, not the library's " + juce::String(CRaceLibrary::instrumentCount);
    for (int i = 0; i < CRaceLibrary::instrumentCount; ++i)
    {
        if (i > 0)
            instance.setCurrentProgram(i);
        CRaceObservation seen;
        // The instrument as its file brings it, then the same a turn later: its level at 0 dB.
        if (!waitUntilSettled(0.0f, seen) || seen.playing != i)
            return describeFailure(seen, 0.0f, "loading " + library.nameOf(i) + " alone");
        seen = probe.observe();
        if (seen.playing != i)
            return describeFailure(seen, 0.0f, "measuring " + library.nameOf(i));
        referenceDb[i] = seen.levelDb;
        referenced[i] = true;
        setGain(savedGainsDb[i]);
        if (!waitUntilSettled(savedGainsDb[i], seen))
            return describeFailure(seen, savedGainsDb[i], "turning " + library.nameOf(i) + " down");
        if (!component.getState(states[i]))
            return "the component gave no state for " + library.nameOf(i);
    }
    return {};
}

juce::String CLoadRace::runRound(int round)
{
    const int program = static_cast<int>(random() % CRaceLibrary::instrumentCount);
    const int restored = (program + 1) % CRaceLibrary::instrumentCount;
    const float gainDb = roundGainsDb[round % 2];
    const unsigned stagger = static_cast<unsigned>(random() % maxStaggerTurns);
    const bool workerWaits = random() % 2 == 0;
    const juce::String what = "round " + juce::String(round + 1) + " (program " + library.nameOf(program) +
                              " asked for on the message thread while a worker thread restored a state of " +
                              library.nameOf(restored) + ", then the gain set to " + juce::String(gainDb) +
                              " dB)";

    // Both threads wait at the line, so that the two calls start together.
    enum Phase
    {
        starting,
        waiting,
        released,
        returned
    };
    std::atomic<int> phase{starting};
    std::atomic<bool> accepted{false};
    std::thread worker(
        [&]
        {
            phase = waiting;
            while (phase.load() != released)
                std::this_thread::yield();
            spin(workerWaits ? stagger : 0);
            accepted = component.setState(states[restored]);
            phase = returned;
        });
    while (phase.load() != waiting)
        std::this_thread::yield();
    phase = released;
    spin(workerWaits ? 0 : stagger);
    instance.setCurrentProgram(program);
    // The message loop runs meanwhile: the plug-in may reach for this thread while it restores.
    const double limit = now() + options.roundLimitSeconds;
    while (phase.load() != returned && now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    if (phase.load() != returned)
    {
        worker.detach();
        return what + ": IComponent::setState did not return";
    }
    worker.join();
    if (!accepted)
        return what + ": IComponent::setState refused the saved state";

    // The hosting hands a program change to the processor in the next block too; the gain comes
    // after it, as from a host that keeps playing.
    probe.turn();
    setGain(gainDb);
    CRaceObservation seen;
    if (!waitUntilSettled(gainDb, seen))
        return describeFailure(seen, gainDb, what);
    return {};
}

bool CLoadRace::isSettled(const CRaceObservation& seen, float gainDb) const
{
    if (seen.playing < 0 || library.indexOf(seen.statePath) != seen.playing || !seen.stateHasSettings)
        return false;
    if (std::abs(seen.stateGainDb - gainDb) > savedGainToleranceDb)
        return false;
    return !referenced[seen.playing] ||
           std::abs(seen.levelDb - referenceDb[seen.playing] - gainDb) < levelToleranceDb;
}

bool CLoadRace::waitUntilSettled(float gainDb, CRaceObservation& seen)
{
    const double limit = now() + options.roundLimitSeconds;
    do
    {
        seen = probe.observe();
        if (isSettled(seen, gainDb))
            return true;
    } while (now() < limit);
    return false;
}

juce::String CLoadRace::describeFailure(const CRaceObservation& seen, float gainDb,
                                        const juce::String& what) const
{
    juce::String why;
    const int named = library.indexOf(seen.statePath);
    const juce::String namedText = named >= 0 ? library.nameOf(named) : "\"" + seen.statePath + "\"";
    if (seen.playing < 0)
        why = "nothing plays";
    else if (named != seen.playing)
        why = "the saved state names " + namedText + " while " + library.nameOf(seen.playing) + " plays";
    else if (!seen.stateHasSettings)
        why = "the saved state names " + namedText +
              " and holds no settings: it is still what a pending load will bring, and that load never ends";
    else if (std::abs(seen.stateGainDb - gainDb) > savedGainToleranceDb)
        why = "the saved state holds a gain of " + juce::String(seen.stateGainDb) + " dB, not the " +
              juce::String(gainDb) + " dB set last";
    else
        why = library.nameOf(seen.playing) + " plays at " +
              juce::String(seen.levelDb - referenceDb[seen.playing], 1) + " dB, not at the " +
              juce::String(gainDb) + " dB set last";
    const juce::String saved =
        seen.stateHasSettings ? ", gain " + juce::String(seen.stateGainDb) + " dB" : ", no settings";
    return what + ": after " + juce::String(options.roundLimitSeconds) + " s, " + why +
           " (saved state: " + namedText + saved + ")";
}

void CLoadRace::setGain(float gainDb)
{
    gain->setValueNotifyingHost(gain->getValueForText(juce::String(gainDb)));
}
