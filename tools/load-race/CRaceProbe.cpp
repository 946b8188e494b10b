#include "CRaceProbe.h"

#include "CSoakHostState.h"
#include "MInstrumentParams.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int noteKey = 69;
constexpr juce::uint8 noteVelocity = 100;
// Past the zone's attack and the gain's glide: the last of them is the one measured.
constexpr int turnsPerObservation = 4;
// Below this a pair is silent: a hundred times quieter than the quietest gain the race sets.
constexpr double silentRms = 1.0e-5;

double rmsOf(const juce::AudioBuffer<float>& bus)
{
    double sum = 0.0;
    for (int channel = 0; channel < bus.getNumChannels(); ++channel)
        for (int s = 0; s < bus.getNumSamples(); ++s)
            sum += static_cast<double>(bus.getSample(channel, s)) * bus.getSample(channel, s);
    const int count = bus.getNumChannels() * bus.getNumSamples();
    return count > 0 ? std::sqrt(sum / count) : 0.0;
}
} // namespace

CRaceProbe::CRaceProbe(juce::AudioPluginInstance& hosted, int blockSize)
    : instance(hosted), block(juce::jmax(1, hosted.getTotalNumOutputChannels()), blockSize)
{
}

void CRaceProbe::turn()
{
    block.clear();
    midi.clear();
    // Off first: the key is still down for the plug-in when a load ended its voice.
    if (!sounding)
    {
        midi.addEvent(juce::MidiMessage::noteOff(1, noteKey), 0);
        midi.addEvent(juce::MidiMessage::noteOn(1, noteKey, noteVelocity), 1);
    }
    sounding = true;
    instance.processBlock(block, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

CRaceObservation CRaceProbe::observe()
{
    for (int i = 0; i < turnsPerObservation; ++i)
        turn();

    CRaceObservation seen;
    double loudest = silentRms;
    for (int pair = 0; pair < instance.getBusCount(false); ++pair)
    {
        const double rms = rmsOf(instance.getBusBuffer(block, false, pair));
        if (rms > loudest)
        {
            loudest = rms;
            seen.playing = pair;
            seen.levelDb = 20.0 * std::log10(rms);
        }
    }
    // A load ends the voices of the instrument it replaces: the note starts again on the next.
    sounding = seen.playing >= 0;

    juce::MemoryBlock saved;
    instance.getStateInformation(saved);
    CSoakHostState state;
    StateEnvelope envelope;
    CSoakBlock split;
    if (CSoakReadHostState(saved, state) && splitStateEnvelope(state.component, envelope) &&
        CSoakSplitBlock(envelope.block, split))
    {
        seen.statePath = juce::String::fromUTF8(split.path.c_str());
        MInstrumentParams settings;
        seen.stateHasSettings = split.rest.size() >= sizeof settings;
        if (seen.stateHasSettings)
        {
            std::memcpy(&settings, split.rest.data(), sizeof settings);
            seen.stateGainDb = settings.gain;
        }
    }
    return seen;
}
