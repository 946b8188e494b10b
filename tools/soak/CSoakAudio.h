// The host's audio thread: processBlock at real-time pace (sleeping for each block's duration)
// with random block sizes from 1 to the prepared maximum and random MIDI, checking every output
// sample and timing every call. The message thread parks it while it re-prepares the plug-in,
// as a host stops its audio callback before a change of sample rate or bus layout.
#pragma once

#include "CSoakFigures.h"
#include "CSoakMidi.h"
#include "CSoakPlayHead.h"

#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>
#include <thread>

class CSoakAudio
{
public:
    static constexpr int maxBlock = 4096;

    CSoakAudio(juce::AudioPluginInstance& instance, CSoakFigures& figures, std::uint64_t seed,
               double maxBlockMs);
    ~CSoakAudio();

    // The format the plug-in was prepared with; set while parked (or before start).
    void setFormat(double sampleRate, int channels);
    void start();
    void stop();

    // Parking: asked for by the message thread, which then waits (without blocking) until parked.
    void requestPark() { parkRequested = true; }
    bool isParked() const { return parked.load(); }
    void resume() { parkRequested = false; }

    // Quiet: blocks without MIDI, for a round trip whose state MIDI must not change.
    void setQuiet(bool quiet) { withoutMidi = quiet; }

    // Seconds since the start of the run at which the current processBlock began; 0 between calls.
    double blockRunningSince() const { return blockStartedAt.load(); }
    std::thread::native_handle_type nativeHandle() { return thread.native_handle(); }
    CSoakPlayHead& transport() { return playHead; }

private:
    void run();
    void processOne();
    void checkOutput(int frames);

    juce::AudioPluginInstance& instance;
    CSoakFigures& figures;
    CSoakMidi midiMaker;
    std::mt19937_64 random;
    const double maxBlockMs;

    std::atomic<double> sampleRate{48000.0};
    std::atomic<int> channels{2};
    std::atomic<bool> parkRequested{false};
    std::atomic<bool> parked{false};
    std::atomic<bool> withoutMidi{false};
    std::atomic<bool> stopping{false};
    std::atomic<double> blockStartedAt{0.0};

    CSoakPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long long blockNumber = 0;
    std::thread thread;
};
