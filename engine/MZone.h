// One sample mapped onto a key and velocity range: its settings record, the playback values
// derived from it, its sample source and the sample data held in memory. Without streaming the
// zone holds the whole sample; with streaming it holds the first chunk and reads the following
// ones on request, with the loop unrolled and its end crossfaded into the frames before its start.
#pragma once

#include "MSampleWindow.h"
#include "MSoundFile.h"
#include "MZoneParams.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class MInstrument;
class MGroup;
struct MGroupParams;

// The playback values derived from a zone's and its group's records.
struct MZoneDerived
{
    float attackCoef = 0.0f; // per sample
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustainLevel = 0.0f; // linear
    float panLeft = 0.0f;
    float panRight = 0.0f;
    float zoneGain = 0.0f; // linear, zone and group
};

class MZone
{
public:
    // Frames before the loop start that a loop end is crossfaded into, at most.
    static constexpr std::int64_t crossfadeLength = 4000;

    // Takes the streaming, sample-format and chunk settings in force in the instrument, then
    // opens the sample: embedded at offset in container when a container is given, else the WAV
    // file at path. isLoaded tells whether it worked.
    MZone(MInstrument* instrument, const std::string& path, std::FILE* container, std::int64_t offset);
    ~MZone();
    MZone(const MZone&) = delete;
    MZone& operator=(const MZone&) = delete;

    // Creates the source, fills the record from the sample (end, loop, root key, envelope
    // defaults) and reads the data. False leaves the zone unloaded, without data.
    bool openSoundFile(const std::string& path, std::FILE* container, std::int64_t offset);
    // Recomputes the envelope coefficients, sustain level, gain and pan gains from the record,
    // the owning group's record (null while the zone has no group) and the instrument's rate.
    // Any thread: the group's fields are read whole, as other threads may be writing them.
    void updateEnvelope(const MGroupParams* groupParams);
    // Brings start, end and loop frames inside the sample, pre-reads the crossfade frames and,
    // when streaming, reads the first chunk again from the new start.
    void clampLoopPoints();
    // Fill the in-memory data: the whole sample, or one chunk from the start frame. False when
    // there is no source to read; an allocation that fails leaves the zone unloaded.
    bool loadWholeSample();
    bool preloadStart();
    // Reads frames from the source's current position into buffer from frame offsetFrames on;
    // the result is the frames read.
    std::int64_t readFrames(std::int16_t* buffer, std::int64_t frames, std::int64_t offsetFrames);
    std::int64_t readFrames(float* buffer, std::int64_t frames, std::int64_t offsetFrames);
    // Fills a chunk buffer (room for chunk frames of the zone's channel count) with the sample as
    // heard from startFrame on, the loop unrolled and crossfaded; returns where the next chunk
    // starts.
    std::uint64_t readChunk(std::uint64_t startFrame, std::int16_t* buffer);
    std::uint64_t readChunk(std::uint64_t startFrame, float* buffer);
    // Blends count (at most crossfadeLength) frames of a chunk buffer, from offsetFrames on,
    // toward the count frames that precede the loop start.
    void crossfadeLoopEnd(std::int16_t* buffer, std::int64_t offsetFrames, std::int64_t count);
    void crossfadeLoopEnd(float* buffer, std::int64_t offsetFrames, std::int64_t count);
    // Whether playback wraps at the loop: loop mode, with a loop that ends after the start frame.
    // A stored loop that ends at or before the start is played as no loop.
    bool playsLoop() const;
    // One frame of the in-memory data, the index limited to the data held; a mono zone gives its
    // sample on both sides. Silence when there is no data.
    void getFrame(std::int64_t index, float& left, float& right) const;

    // The frame before the start frame, which a streamed note interpolates from as a voice
    // playing the whole sample does; silence at frame 0 and until a preload has read it.
    void getFrameBeforeStart(float& left, float& right) const
    {
        left = beforeStart[0];
        right = beforeStart[1];
    }

    MSoundFile* getSoundFile() const { return source.get(); }
    bool isLoaded() const { return loaded; }
    bool isMono() const { return mono; }
    // As copied from the instrument at construction: whether the in-memory data is the first
    // chunk only, and the chunk size that every readChunk fills.
    bool isStreaming() const { return streaming; }
    std::int32_t getChunkFrames() const { return chunkFrames; }
    // The in-memory data for the voices' direct reads: dataFrames frames interleaved by channel,
    // 16-bit (getShortData) or float (getFloatData), the other null; both null without data.
    const std::int16_t* getShortData() const { return shortData.get(); }
    const float* getFloatData() const { return floatData.get(); }
    std::uint64_t getDataFrames() const { return dataFrames; }
    // The same data as the voices read it.
    MSampleWindow getWindow() const;

    // The values as updateEnvelope last stored them. A group's settings change recomputes them on
    // the audio thread at a block's start (MGroup::updateZones), or while no block renders; a
    // voice reads them afresh for each stretch it renders.
    MZoneDerived getDerived() const
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        return MZoneDerived{attackCoef.load(relaxed),   decayCoef.load(relaxed), releaseCoef.load(relaxed),
                            sustainLevel.load(relaxed), panLeft.load(relaxed),   panRight.load(relaxed),
                            zoneGain.load(relaxed)};
    }

    MZoneParams params{};
    MInstrument* instrument = nullptr; // not owned
    MGroup* group = nullptr;           // the owning group, set when it adds the zone

private:
    template <typename Sample> std::uint64_t readChunkInto(std::uint64_t startFrame, Sample* buffer);
    template <typename Sample>
    void crossfadeInto(Sample* buffer, std::int64_t offsetFrames, std::int64_t count);
    void readCrossfadeFrames();
    void readFrameBeforeStart();
    template <typename Sample> void padPastTheEnd(Sample* buffer, std::uint64_t got);
    // Closes the source after a read, unless it is a streamed zone's own file kept open.
    void doneReading();
    bool keepsFileOpen();
    // What the first chunk was read from: the start frame and, when the chunk reaches the loop's
    // end, the loop and its crossfade.
    struct PreloadShape
    {
        std::uint64_t start = ~std::uint64_t{0};
        std::uint64_t loopStart = 0;
        std::uint64_t loopEnd = 0;
        bool crossfade = false;
        bool operator==(const PreloadShape&) const = default;
    };
    PreloadShape preloadShape() const;
    // Replaces the sample data by a zeroed area of the given frames; false, with the zone unloaded
    // and its source closed, when it cannot be had.
    bool allocateData(std::uint64_t frames);
    void discardData();
    std::uint64_t channels() const { return mono ? 1 : 2; }

    // Written by updateEnvelope (see getDerived); read by the voices.
    std::atomic<float> attackCoef{0.0f};
    std::atomic<float> decayCoef{0.0f};
    std::atomic<float> releaseCoef{0.0f};
    std::atomic<float> sustainLevel{0.0f};
    std::atomic<float> panLeft{0.0f};
    std::atomic<float> panRight{0.0f};
    std::atomic<float> zoneGain{0.0f};
    bool loaded = false;
    std::unique_ptr<MSoundFile> source;
    bool ownFile = false;  // the source is a file of its own, not the instrument file
    bool keptOpen = false; // it holds one of the kept files (WUDTakeKeptFile)
    PreloadShape preloaded;
    bool mono = false;
    bool streaming = false;
    bool sixteenBit = false;
    std::int32_t chunkFrames = 0;
    std::unique_ptr<float[]> floatData;
    std::unique_ptr<std::int16_t[]> shortData;
    std::uint64_t dataFrames = 0; // frames the in-memory data holds
    float crossfadeFrames[2 * crossfadeLength] = {};
    float beforeStart[2] = {}; // left, right (a mono zone's sample on both)
};

inline MSampleWindow MZone::getWindow() const
{
    return MSampleWindow{shortData.get(), floatData.get(), dataFrames, mono};
}

inline void MZone::getFrame(std::int64_t index, float& left, float& right) const
{
    getWindow().getFrame(index, left, right);
}
