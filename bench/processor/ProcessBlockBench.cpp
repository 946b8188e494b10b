// The processor's whole block: MIDI in, 32 voices of a sixteen-group instrument, one group on each
// of the sixteen buses.
#include "CQRV.h"
#include "CQRVTestInstruments.h"
#include "TestTempFolder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace
{
constexpr int blockSize = 64;
constexpr int pairs = 16;
constexpr int keys = 2;

void BM_ProcessBlock(benchmark::State& state)
{
    TestTempFolder folder;
    ::setenv("HOME", folder.root().c_str(), 1);
    juce::ScopedJuceInitialiser_GUI framework;
    auto instrument = makeProcessorTestInstrument("Bench", pairs);
    for (auto& group : instrument.groups)
        group.params.active = 1;
    instrument.params.polyphony = instrument.params.polyphonyRequested = pairs * keys;
    writeFileBytes(folder.path("Bench.wud"), writeWudInstrument(instrument));
    CQRV processor;
    processor.setInstrumentFolder(folder.root());
    while (processor.hasPendingJobs())
        juce::Thread::sleep(1);
    processor.prepareToPlay(48000.0, blockSize);

    juce::AudioBuffer<float> buffer(32, blockSize);
    juce::MidiBuffer midi;
    // Each key sounds in every group: 32 voices, two on each bus.
    for (int key = 0; key < keys; ++key)
        midi.addEvent(juce::MidiMessage::noteOn(1, 40 + key, (juce::uint8)100), 0);
    processor.processBlock(buffer, midi);
    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["voices"] = processor.getInstrument().getNumActiveVoices();
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_ProcessBlock)->Unit(benchmark::kMicrosecond);
} // namespace
