/*
 * Builds test zones by writing a sample header and then the samples into a temporary stream that
 * the factory keeps open, constructing an MZone on that stream and widening its record to every
 * key and velocity. The instrument's sample format decides whether floats or rounded 16-bit values
 * are written, so one of the prepare functions, which set that format and rebuild the voices,
 * should run before make. waitForStreams polls the streaming voices until their reads finish.
 * renderTestBlock hands the instrument one zeroed buffer per channel.
 */
#include "TestZones.h"

#include "MDSVoice.h"
#include "MEmbeddedSoundFile.h"
#include "MInstrument.h"
#include "MZone.h"
#include "WUDStreamingThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

TestZoneFactory::~TestZoneFactory()
{
    // Streams close only here, with the factory, since each zone was built on one; tmpfile streams
    // are deleted by the system once closed.
    for (std::FILE* file : containers)
        std::fclose(file);
}

MZone* TestZoneFactory::make(MInstrument& instrument, const std::vector<float>& interleaved, int channels,
                             int sampleRate)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return nullptr;
    // Recorded before anything is written, so the stream is still closed if the zone fails to
    // load.
    containers.push_back(file);
    const bool sixteenBit = instrument.params.sixteenBitSamples != 0;
    MEmbeddedSoundHeader header;
    header.sampleType = sixteenBit ? MSoundFile::sampleTypeShort : MSoundFile::sampleTypeFloat;
    header.sampleRate = sampleRate;
    header.channels = channels;
    // Integer division: 5 values over 2 channels give 2 frames, and the fifth value is written but
    // lies past the last frame.
    header.frames = static_cast<std::int64_t>(interleaved.size()) / channels;
    std::fwrite(&header, sizeof header, 1, file);
    if (sixteenBit)
    {
        std::vector<std::int16_t> shorts(interleaved.size());
        // Values are clamped first; 0.5 scales to 16383.5, which lround rounds away from zero to
        // 16384.
        std::transform(
            interleaved.begin(), interleaved.end(), shorts.begin(),
            [](float x)
            { return static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f)); });
        std::fwrite(shorts.data(), sizeof(std::int16_t), shorts.size(), file);
    }
    else
    {
        std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), file);
    }
    // Flushed so the zone's reads see every byte written above.
    std::fflush(file);
    auto* zone = new MZone(&instrument, "", file, 0);
    if (!zone->isLoaded())
    {
        delete zone;
        return nullptr;
    }
    MZoneParams& p = zone->params;
    p.keyLow = 0;
    p.keyHigh = 127;
    p.velocityLow = 0;
    p.velocityHigh = 127;
    p.rootKey = 60;
    p.start = 0;
    // 100 frames give end 100, and the loop spans the same range.
    p.end = static_cast<std::uint64_t>(header.frames);
    p.loopStart = 0;
    p.loopEnd = p.end;
    p.playMode = WUDPlayModeNormal;
    p.release = 0.0f;
    return zone;
}

MZone* TestZoneFactory::make(MInstrument& instrument, std::int64_t frames, int channels,
                             const std::function<float(std::int64_t, int)>& value, int sampleRate)
{
    std::vector<float> data(static_cast<std::size_t>(frames * channels));
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            data[static_cast<std::size_t>(f * channels + c)] = value(f, c);
    return make(instrument, data, channels, sampleRate);
}

void prepareTestInstrument(MInstrument& instrument, bool sixteenBit)
{
    MInstrumentParams& p = instrument.params;
    p.diskStreaming = p.diskStreamingRequested = 0;
    p.sixteenBitSamples = p.sixteenBitSamplesRequested = sixteenBit ? 1 : 0;
    instrument.buildVoices();
}

void prepareStreamingInstrument(MInstrument& instrument, std::int32_t chunkFrames, bool sixteenBit)
{
    MInstrumentParams& p = instrument.params;
    p.diskStreaming = p.diskStreamingRequested = 1;
    p.sixteenBitSamples = p.sixteenBitSamplesRequested = sixteenBit ? 1 : 0;
    p.chunkFrames = p.chunkFramesRequested = chunkFrames;
    instrument.buildVoices();
}

bool waitForStreams(MInstrument& instrument, double timeoutMs)
{
    // One deadline covers all voices together; 5000 ms becomes 5,000,000 microseconds.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::microseconds(static_cast<std::int64_t>(timeoutMs * 1000));
    for (int i = 0; i < instrument.getNumVoices(); ++i)
    {
        // Voices that are not MDSVoice cast to null and are skipped.
        const auto* voice = dynamic_cast<const MDSVoice*>(instrument.getVoice(i));
        while (voice != nullptr && voice->hasPendingReads())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            WUDWakeThread();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    return true;
}

std::vector<std::vector<float>> renderTestBlock(MInstrument& instrument, int channels, int samples)
{
    std::vector<std::vector<float>> out(static_cast<std::size_t>(channels),
                                        std::vector<float>(static_cast<std::size_t>(samples)));
    std::vector<float*> pointers;
    for (auto& channel : out)
        pointers.push_back(channel.data());
    // The buffers start at zero, with one pointer per channel in channel order.
    instrument.renderBlock(pointers.data(), channels, samples);
    return out;
}
