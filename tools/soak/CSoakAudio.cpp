/*
 * Runs the hosted plug-in's processBlock on a thread of its own. run loops until stopping is set:
 * it parks when asked, draws a block size, fills random MIDI unless quiet, and hands the block to
 * processOne, which times processBlock and then has checkOutput scan every sample. Any fault goes
 * to CSoakJournal::fail. The message thread reaches this thread only through the atomics: format,
 * park, quiet, stopping and blockStartedAt. start installs the play head before the thread runs,
 * and stop joins the thread before removing it.
 */
#include "CSoakAudio.h"

#include "CSoakJournal.h"

#include <chrono>
#include <cmath>

namespace
{
// Sixteen buses of up to six channels (5.1).
constexpr int maxChannels = 16 * 6;
// A run that falls this far behind real time (a slow sanitizer build) catches up no further.
constexpr double maxLagSeconds = 0.5;

using Clock = std::chrono::steady_clock;
} // namespace

// The MIDI maker's seed is the run's seed mixed with a fixed constant, so its stream differs from
// the block-size stream yet still follows from the one seed.
CSoakAudio::CSoakAudio(juce::AudioPluginInstance& hosted, CSoakFigures& counts, std::uint64_t seed,
                       double longestBlockMs)
    : instance(hosted), figures(counts), midiMaker(seed ^ 0x6d696469u), random(seed),
      maxBlockMs(longestBlockMs), buffer(maxChannels, maxBlock)
{
    // Reserves 8192 bytes of event storage before the thread starts.
    midi.ensureSize(8192);
}

CSoakAudio::~CSoakAudio()
{
    stop();
}

void CSoakAudio::setFormat(double rate, int channelCount)
{
    sampleRate = rate;
    // Clamped to the buffer's allocation of 96 channels: a layout of 0 channels gives 1, and one
    // of 200 gives 96.
    channels = juce::jlimit(1, maxChannels, channelCount);
}

void CSoakAudio::start()
{
    // Cleared so that a stopped object can start again; the play head is in place before the first
    // processBlock can ask for it.
    stopping = false;
    instance.setPlayHead(&playHead);
    thread = std::thread([this] { run(); });
}

void CSoakAudio::stop()
{
    stopping = true;
    if (!thread.joinable())
        return;
    // Joined before the play head is removed, so no running processBlock sees it vanish; a second
    // stop, as from the destructor, returns at the joinable check.
    thread.join();
    instance.setPlayHead(nullptr);
}

void CSoakAudio::run()
{
    CSoakJournal::prepareThread();
    juce::Thread::setCurrentThreadName("soak audio");
    auto deadline = Clock::now();
    while (!stopping)
    {
        // Parked polls every millisecond; the deadline restarts afterwards so the time spent
        // parked is not caught up as a burst of blocks.
        if (parkRequested)
        {
            CSoakJournal::note(CSoakActor::audio, "parked while the host re-prepares the plug-in");
            parked = true;
            while (parkRequested && !stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            parked = false;
            deadline = Clock::now();
            continue;
        }
        const int frames = [&]
        {
            // 8 in 100 blocks get 1 to 16 frames, 62 get 32 to 1024, 18 get 1025 to 4096, and 12
            // get a power of two, with exponents 6 to 12 giving 64 to 4096.
            const int kind = static_cast<int>(random() % 100);
            if (kind < 8)
                return 1 + static_cast<int>(random() % 16);
            if (kind < 70)
                return 32 + static_cast<int>(random() % (1024 - 32 + 1));
            if (kind < 88)
                return 1025 + static_cast<int>(random() % (maxBlock - 1025 + 1));
            return 1 << (6 + static_cast<int>(random() % 7)); // 64 to 4096
        }();
        // Reuses the storage allocated in the constructor (96 channels by maxBlock), which every
        // drawn size fits.
        buffer.setSize(channels.load(), frames, false, false, true);
        buffer.clear();
        midi.clear();
        if (!withoutMidi)
        {
            const auto counts = midiMaker.fill(midi, frames);
            figures.midiEvents += counts.events;
            figures.notes += counts.notes;
        }
        processOne();
        playHead.advance(frames);

        const double rate = sampleRate.load();
        // The pace comes from the block's duration, for example 512 frames at 48000 Hz adds 10.67
        // ms; a run more than 0.5 s behind resets the deadline to now instead of rushing.
        deadline += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frames / rate));
        const auto now = Clock::now();
        if (now - deadline > std::chrono::duration<double>(maxLagSeconds))
            deadline = now;
        std::this_thread::sleep_until(deadline);
    }
}

void CSoakAudio::processOne()
{
    const int frames = buffer.getNumSamples();
    ++blockNumber;
    CSoakJournal::mark(CSoakActor::audio, "processBlock");
    const double started = CSoakJournal::seconds();
    // Lets the message thread see, through blockRunningSince, how long the current call has run; 0
    // marks that no call is running.
    blockStartedAt = started;
    instance.processBlock(buffer, midi);
    const double finished = CSoakJournal::seconds();
    blockStartedAt = 0.0;
    const double ms = 1000.0 * (finished - started);
    CSoakFigures::raise(figures.longestBlockMs, ms);
    ++figures.blocks;
    figures.frames += frames;
    // A call over the limit fails the run, with the block's number, size, rate and channel count.
    if (ms > maxBlockMs)
        CSoakJournal::fail("processBlock took " + juce::String(ms, 1).toStdString() + " ms (limit " +
                           juce::String(maxBlockMs, 0).toStdString() + " ms): block " +
                           std::to_string(blockNumber) + " of " + std::to_string(frames) + " frames at " +
                           juce::String(sampleRate.load(), 0).toStdString() + " Hz, " +
                           std::to_string(buffer.getNumChannels()) + " channels, began at " +
                           juce::String(started, 3).toStdString() + " s");
    checkOutput(frames);
}

// Every channel of the block is checked, and each NaN or infinite sample fails the run with its
// channel and frame.
void CSoakAudio::checkOutput(int frames)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float* samples = buffer.getReadPointer(channel);
        for (int frame = 0; frame < frames; ++frame)
            if (!std::isfinite(samples[frame]))
                CSoakJournal::fail("a non-finite output sample (" + std::to_string(samples[frame]) +
                                   ") on channel " + std::to_string(channel) + " at frame " +
                                   std::to_string(frame) + " of block " + std::to_string(blockNumber) + " (" +
                                   std::to_string(frames) + " frames at " +
                                   juce::String(sampleRate.load(), 0).toStdString() + " Hz)");
    }
}
