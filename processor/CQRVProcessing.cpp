// The real-time face of the processor: MIDI into the engine, the host's tempo, the render into the
// enabled output buses, and the peak levels for the meters.
#include "CQRV.h"

namespace
{
constexpr float defaultTempo = 120.0f;
constexpr int defaultDenominator = 4;
constexpr int renderChannels = 2 * CQRV::outputPairs;
} // namespace

void CQRV::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    renderBuffer.setSize(renderChannels, juce::jmax(samplesPerBlock, renderBuffer.getNumSamples()), false,
                         true, true);
    // No host runs this low; the engine and the effects keep the rate they have.
    if (!(sampleRate >= MEffectsRack::lowestSampleRate))
        return;
    std::lock_guard<std::mutex> lock(requestLock);
    hostSampleRate = sampleRate;
    // A job that is changing the instrument applies the rate once its instrument exists.
    if (!rebuilding)
        instrument.setSampleRate(static_cast<float>(sampleRate));
}

void CQRV::releaseResources() {}

void CQRV::reset()
{
    if (!hasPendingJobs())
        instrument.releaseAllVoices(false, false);
}

void CQRV::followHostTempo()
{
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return;
    const double bpm = position->getBpm().orFallback(defaultTempo);
    const auto signature = position->getTimeSignature();
    const int denominator = signature.hasValue() ? signature->denominator : defaultDenominator;
    // Hosts pass 0, negative or NaN tempos through unchecked.
    if (!std::isfinite(bpm) || bpm <= 0.0 || denominator < 1)
        return;
    instrument.setTempo(static_cast<float>(bpm), denominator);
}

void CQRV::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Offline, streamed voices wait for late chunks rather than drop out.
    instrument.setNonRealtime(isNonRealtime());
    followHostTempo();
    renderIntoBuses(buffer, midi);
    midi.clear();
}

// Only stereo buses get a pair. The host's buffer for the others, and any channel past the buses,
// keeps whatever the host or its wrapper left there, which would otherwise play as a loop of
// stale audio.
void CQRV::clearUnfilledChannels(juce::AudioBuffer<float>& buffer)
{
    for (int bus = 0; bus < getBusCount(false); ++bus)
    {
        auto busBuffer = getBusBuffer(buffer, false, bus);
        if (bus >= outputPairs || busBuffer.getNumChannels() != 2)
            busBuffer.clear();
    }
    for (int channel = getTotalNumOutputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear(channel, 0, buffer.getNumSamples());
}

void CQRV::renderIntoBuses(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    clearUnfilledChannels(buffer);

    const bool realtime = !isNonRealtime();
    const int total = buffer.getNumSamples();
    const int partLength = renderBuffer.getNumSamples();
    auto nextEvent = midi.cbegin();

    float levels[renderChannels] = {};
    for (int start = 0; start < total; start += partLength)
    {
        const int length = juce::jmin(partLength, total - start);
        for (; nextEvent != midi.cend() && (*nextEvent).samplePosition < start + length; ++nextEvent)
        {
            const auto event = *nextEvent;
            if (event.numBytes > 3 || event.numBytes < 1)
                continue;
            const auto* bytes = event.data;
            if (realtime)
                midiMirror.push(juce::MidiMessage(bytes, event.numBytes));
            instrument.addBlockMidiEvent(bytes[0] & 0xf0, bytes[0] & 0x0f, event.numBytes > 1 ? bytes[1] : 0,
                                         event.numBytes > 2 ? bytes[2] : 0,
                                         juce::jmax(0, event.samplePosition - start));
        }

        renderBuffer.clear(0, length);
        instrument.renderBlock(renderBuffer.getArrayOfWritePointers(), renderChannels, length);

        // The host may disable or re-shape any bus but the first, which compacts its buffer: copy
        // each enabled stereo bus from its own pair.
        for (int bus = 0; bus < outputPairs && bus < getBusCount(false); ++bus)
        {
            auto busBuffer = getBusBuffer(buffer, false, bus);
            if (busBuffer.getNumChannels() != 2)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                const int channel = 2 * bus + side;
                busBuffer.copyFrom(side, start, renderBuffer, channel, 0, length);
                levels[channel] = juce::jmax(levels[channel], renderBuffer.getMagnitude(channel, 0, length));
            }
        }
    }

    if (!realtime)
        return;
    float evenPeak = 0.0f, oddPeak = 0.0f;
    for (int channel = 0; channel < renderChannels; ++channel)
    {
        auto& level = meterLevels[channel];
        if (levels[channel] > level.load(std::memory_order_relaxed))
            level.store(levels[channel], std::memory_order_relaxed);
        (channel % 2 == 0 ? evenPeak : oddPeak) =
            juce::jmax(channel % 2 == 0 ? evenPeak : oddPeak, levels[channel]);
    }
    if (evenPeak > meterLevels[renderChannels].load(std::memory_order_relaxed))
        meterLevels[renderChannels].store(evenPeak, std::memory_order_relaxed);
    if (oddPeak > meterLevels[renderChannels + 1].load(std::memory_order_relaxed))
        meterLevels[renderChannels + 1].store(oddPeak, std::memory_order_relaxed);
}

float CQRV::getMeterLevel(int index) const
{
    return index >= 0 && index < meterCount ? meterLevels[index].load(std::memory_order_relaxed) : 0.0f;
}

void CQRV::clearMeters()
{
    for (auto& level : meterLevels)
        level.store(0.0f, std::memory_order_relaxed);
}
