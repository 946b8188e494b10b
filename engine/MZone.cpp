/*
 * Gives a zone its sample source, its sample data and the playback values derived from its
 * settings. The constructor copies the instrument's streaming, format and chunk settings, then
 * openSoundFile creates the source, fills the record with defaults from the file and reads either
 * the whole sample or, when streaming, the first chunk. Later chunks come from readChunk, which
 * reopens the source, unrolls the loop, blends its end into the frames before its start and closes
 * the source again through doneReading unless a streamed zone keeps its file. clampLoopPoints must
 * follow any record change: it limits the frames, reads the crossfade frames and reads the first
 * chunk again when needed. updateEnvelope stores its results in separate relaxed atomics, so a
 * reader may see old and new values mixed.
 */
#include "MZone.h"

#include "MEmbeddedSoundFile.h"
#include "MGroupParams.h"
#include "MInstrument.h"
#include "MWaveFile.h"
#include "WUDKeptFiles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace
{
// Values a freshly opened sample gives its zone before the instrument file's record replaces them.
constexpr float openReleaseMs = 100.0f;
// Envelope times that would give a step are lengthened to this.
constexpr float shortestTimeMs = 1.0f;
// A group at or below this gain is silent.
constexpr float silentGroupGainDb = -30.0f;
// Decibels of sustain added per unit of the group's sustain scale above 1.
constexpr float sustainScaleDb = 30.0f;

// Zero-filled storage for count samples, or null when the size overflows or allocation fails.
template <typename Sample>
std::unique_ptr<Sample[]> allocateSamples(std::uint64_t frames, std::uint64_t channels)
{
    // The largest sample count whose byte size still fits a ptrdiff_t.
    constexpr std::uint64_t most =
        static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(Sample);
    // Comparing frames with most / channels rather than multiplying keeps frames * channels from
    // overflowing; channels() is always 1 or 2.
    if (frames == 0 || frames > most / channels)
        return nullptr;
    // The trailing () value-initializes the array, so every sample starts at zero; nothrow gives
    // null instead of throwing.
    return std::unique_ptr<Sample[]>(new (std::nothrow)
                                         Sample[static_cast<std::size_t>(frames * channels)]());
}

// Truncates toward zero into 16 bits, saturating; NaN gives 0.
std::int16_t toShort(float value)
{
    // NaN is the only value that compares unequal to itself.
    if (!(value == value))
        return 0;
    // The cast truncates after clamping: 40000.5 gives 32767, and -1.7 gives -1.
    return static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

float envelopeCoefficient(float milliseconds, float sampleRate)
{
    // One-pole coefficient 1 - e^(-1/N), where N is the time in samples; for example 1 ms at 48000
    // Hz gives N = 48 and a coefficient of about 0.0206.
    return static_cast<float>(1.0 - std::exp(-1.0 / (double{milliseconds} * sampleRate / 1000.0)));
}

float decibelsToLinear(float decibels)
{
    // Amplitude decibels: -6 dB gives about 0.501, and 0 dB gives 1.
    return static_cast<float>(std::pow(10.0, double{decibels} / 20.0));
}
} // namespace

MZone::MZone(MInstrument* owner, const std::string& path, std::FILE* container, std::int64_t offset)
    : instrument(owner)
{
    // Without an instrument there is no source and no data, and the zone stays unloaded.
    if (instrument == nullptr)
        return;
    // The settings are copied once, so later changes in the instrument do not reach this zone.
    streaming = WUDLoadField(instrument->params.diskStreaming) != 0;
    sixteenBit = WUDLoadField(instrument->params.sixteenBitSamples) != 0;
    chunkFrames = WUDLoadField(instrument->params.chunkFrames);
    openSoundFile(path, container, offset);
}

MZone::~MZone()
{
    // The source is destroyed before its kept-file slot is handed back.
    source.reset();
    if (keptOpen)
        WUDReturnKeptFile();
}

bool MZone::keepsFileOpen()
{
    // A slot is asked for only once and only for a streamed zone's own open file; when none is
    // granted, doneReading closes the file after each read.
    if (!keptOpen && streaming && ownFile && source != nullptr && source->isOpen())
        keptOpen = WUDTakeKeptFile();
    return keptOpen;
}

void MZone::doneReading()
{
    // A streamed zone's file stays open for the chunks to come, when there is room for it.
    if (!keepsFileOpen())
        source->close();
}

void MZone::discardData()
{
    floatData.reset();
    shortData.reset();
    dataFrames = 0;
}

bool MZone::allocateData(std::uint64_t frames)
{
    // Freeing the old buffer first keeps two buffers from being held at once.
    discardData();
    if (sixteenBit)
        shortData = allocateSamples<std::int16_t>(frames, channels());
    else
        floatData = allocateSamples<float>(frames, channels());
    // After discardData, only the buffer chosen by sixteenBit can be non-null.
    if (shortData == nullptr && floatData == nullptr)
    {
        // Out of memory or an impossible size: the zone stays unloaded.
        loaded = false;
        source->close();
        return false;
    }
    dataFrames = frames;
    return true;
}

bool MZone::openSoundFile(const std::string& path, std::FILE* container, std::int64_t offset)
{
    loaded = false;
    discardData();
    // A previous source that held a kept slot is destroyed and its slot returned before the new
    // source takes its place.
    if (keptOpen)
    {
        source.reset();
        WUDReturnKeptFile();
        keptOpen = false;
    }
    // An embedded sample reads from the instrument's container, so it never counts as a file of
    // its own.
    ownFile = container == nullptr;
    if (container != nullptr)
        source = std::make_unique<MEmbeddedSoundFile>();
    else
        source = std::make_unique<MWaveFile>();
    const bool opened = source->open(path, container, offset);
    // Set before the failure check, so channels() follows whatever the source reports even when
    // opening failed.
    mono = source->getNumChannels() == 1;
    if (!opened)
        return false;

    // end is the index of the last frame.
    params.end = static_cast<std::uint64_t>(source->getNumFrames()) - 1;
    params.playMode = WUDPlayModeNormal;
    params.attack = 0.0f;
    params.decay = 0.0f;
    params.sustain = 0.0f;
    params.release = openReleaseMs;
    // The smpl chunk's first loop switches the zone to loop mode.
    if (source->hasLoop())
    {
        params.playMode = WUDPlayModeLoop;
        params.loopStart = static_cast<std::uint64_t>(source->getLoopStart());
        params.loopEnd = static_cast<std::uint64_t>(source->getLoopEnd());
    }
    else
    {
        // Without a loop in the file, the loop spans the whole sample, but normal mode keeps
        // playsLoop false.
        params.loopStart = 0;
        params.loopEnd = params.end;
    }
    // Without an smpl chunk, the record keeps the root key it already had.
    if (source->hasSampleChunk())
        params.rootKey = static_cast<std::int8_t>(source->getRootKey());

    const bool read = streaming ? preloadStart() : loadWholeSample();
    // A read that produced no frames counts as a failure, the same as a failed read.
    if (!read || dataFrames == 0)
    {
        source->close();
        discardData();
        return false;
    }
    // loadWholeSample has already closed the source, so this only matters when streaming, where it
    // keeps the file open if a slot is free.
    doneReading();
    // With no group yet, the values come from the zone's record alone.
    updateEnvelope(nullptr);
    loaded = true;
    return true;
}

bool MZone::loadWholeSample()
{
    if (source == nullptr || !source->isOpen())
        return false;
    // Rewinds the source, because earlier reads may have moved its position.
    source->seek(0);
    const auto frames = static_cast<std::uint64_t>(source->getNumFrames());
    if (!allocateData(frames))
        return false;
    // A short read leaves the remaining frames of the zeroed buffer silent; the count read is not
    // checked.
    if (sixteenBit)
        source->readShort(shortData.get(), static_cast<std::int64_t>(frames));
    else
        source->readFloat(floatData.get(), static_cast<std::int64_t>(frames));
    // The whole sample is now in memory, so the file is closed and never kept open.
    source->close();
    return true;
}

bool MZone::preloadStart()
{
    if (source == nullptr)
        return false;
    // Earlier reads end with doneReading, which may have closed the source.
    source->reopen();
    if (!source->isOpen())
        return false;
    // A chunk has the same size every time: the buffer of an earlier preload is used again.
    const auto frames = static_cast<std::uint64_t>(std::max(chunkFrames, 0));
    // A new buffer is allocated only when the size changed or the buffer for the current format is
    // missing.
    if ((dataFrames != frames || (sixteenBit ? shortData == nullptr : floatData == nullptr)) &&
        !allocateData(frames))
        return false;
    // readChunk writes every frame of the chunk.
    if (sixteenBit)
        readChunk(params.start, shortData.get());
    else
        readChunk(params.start, floatData.get());
    // The chunk read closed the source, so readFrameBeforeStart opens it again.
    readFrameBeforeStart();
    // Stores the shape this chunk was read with, for clampLoopPoints to compare against.
    preloaded = preloadShape();
    return true;
}

MZone::PreloadShape MZone::preloadShape() const
{
    PreloadShape shape;
    shape.start = params.start;
    // The loop shapes the first chunk only when the chunk reaches its end.
    if (playsLoop() && params.start + static_cast<std::uint64_t>(std::max(chunkFrames, 0)) > params.loopEnd)
    {
        shape.loopStart = params.loopStart;
        shape.loopEnd = params.loopEnd;
        shape.crossfade = params.loopCrossfade != 0;
    }
    return shape;
}

void MZone::readFrameBeforeStart()
{
    beforeStart[0] = beforeStart[1] = 0.0f;
    // Frame 0 has nothing before it, and a start past the sample has no frame to read.
    if (params.start == 0 || params.start > static_cast<std::uint64_t>(source->getNumFrames()))
        return;
    source->reopen();
    source->seek(static_cast<std::int64_t>(params.start - 1));
    float frame[2] = {};
    std::int16_t shorts[2] = {};
    // In the zone's own format, so that it converts as the whole sample's frame would.
    if (sixteenBit ? readFrames(shorts, 1, 0) == 1 : readFrames(frame, 1, 0) == 1)
    {
        if (sixteenBit)
            for (int c = 0; c < 2; ++c)
                frame[c] = static_cast<float>(shorts[c]) * MSampleWindow::shortScale;
        beforeStart[0] = frame[0];
        beforeStart[1] = mono ? frame[0] : frame[1];
    }
    doneReading();
}

std::int64_t MZone::readFrames(std::int16_t* buffer, std::int64_t frames, std::int64_t offsetFrames)
{
    if (source == nullptr || buffer == nullptr || offsetFrames < 0)
        return 0;
    // The offset counts frames and the buffer is interleaved, so a stereo offset of 3 frames
    // starts at sample 6.
    return source->readShort(buffer + static_cast<std::uint64_t>(offsetFrames) * channels(), frames);
}

std::int64_t MZone::readFrames(float* buffer, std::int64_t frames, std::int64_t offsetFrames)
{
    if (source == nullptr || buffer == nullptr || offsetFrames < 0)
        return 0;
    return source->readFloat(buffer + static_cast<std::uint64_t>(offsetFrames) * channels(), frames);
}

bool MZone::playsLoop() const
{
    // Every play mode at or above loop mode wraps, but only when the loop is not empty and ends
    // after the start.
    return params.playMode >= WUDPlayModeLoop && params.loopEnd > params.start &&
           params.loopStart < params.loopEnd;
}

std::uint64_t MZone::readChunk(std::uint64_t startFrame, std::int16_t* buffer)
{
    return readChunkInto(startFrame, buffer);
}

std::uint64_t MZone::readChunk(std::uint64_t startFrame, float* buffer)
{
    return readChunkInto(startFrame, buffer);
}

template <typename Sample> std::uint64_t MZone::readChunkInto(std::uint64_t startFrame, Sample* buffer)
{
    if (source == nullptr || buffer == nullptr || chunkFrames < 1)
        return startFrame;
    source->reopen();
    const auto chunk = static_cast<std::uint64_t>(chunkFrames);
    const std::uint64_t loopStart = params.loopStart;
    const std::uint64_t loopEnd = params.loopEnd;
    const bool looping = playsLoop();
    // This value is used only when looping, and then loopStart < loopEnd makes it positive.
    const std::uint64_t loopLength = loopEnd - loopStart;
    const std::uint64_t frameSamples = channels();
    // Frames from..to of the buffer that a read fell short of: silence.
    const auto silence = [&](std::uint64_t from, std::uint64_t to)
    {
        if (from < to)
            std::fill(buffer + from * frameSamples, buffer + to * frameSamples, Sample{0});
    };
    // A stream that has run past the loop end continues where the loop would have taken it, so
    // the part before the loop end is never negative.
    if (looping && startFrame >= loopEnd)
        startFrame = loopStart + (startFrame - loopEnd) % loopLength;

    std::uint64_t next = startFrame;
    if (looping && startFrame + chunk > loopEnd)
    {
        const bool crossfade = params.loopCrossfade != 0;
        // The chunk is laid out as head frames up to the loop end, then whole passes of the loop,
        // then rest frames from the loop's start. With 1000-frame chunks, startFrame 350 and a
        // loop from 100 to 500, head is 150, passes is 2 and rest is 50, and next becomes 150.
        const std::uint64_t head = loopEnd - startFrame;
        const std::uint64_t passes = (chunk - head) / loopLength;
        const std::uint64_t rest = (chunk - head) % loopLength;

        source->seek(static_cast<std::int64_t>(startFrame));
        silence(static_cast<std::uint64_t>(readFrames(buffer, static_cast<std::int64_t>(head), 0)), head);
        // Blends the last crossfadeLength frames before the loop end, or only the head's frames
        // when the head is shorter than that.
        if (crossfade)
        {
            const auto blended = static_cast<std::uint64_t>(crossfadeLength);
            if (head >= blended)
                crossfadeInto(buffer, static_cast<std::int64_t>(head - blended), crossfadeLength);
            else
                crossfadeInto(buffer, 0, static_cast<std::int64_t>(head));
        }

        source->seek(static_cast<std::int64_t>(loopStart));
        next = loopStart;
        // With no whole pass, the rest frames stop short of the loop end, so nothing needs
        // blending.
        if (passes == 0)
        {
            const auto got = static_cast<std::uint64_t>(
                readFrames(buffer, static_cast<std::int64_t>(rest), static_cast<std::int64_t>(head)));
            next += got;
            silence(head + got, chunk);
        }
        else
        {
            // Every pass of the loop holds the same frames, blended the same way: read the first,
            // keep its opening frames for the remainder, blend it, then copy it onward.
            Sample* pass = buffer + head * frameSamples;
            const auto got =
                static_cast<std::uint64_t>(readFrames(pass, static_cast<std::int64_t>(loopLength), 0));
            silence(head + got, head + loopLength);
            const std::uint64_t kept = std::min(rest, got);
            if (kept > 0)
            {
                // The destination starts at least one loop length past the source, so the two
                // ranges never overlap.
                std::memcpy(pass + passes * loopLength * frameSamples, pass,
                            kept * frameSamples * sizeof(Sample));
                next += kept;
            }
            silence(head + passes * loopLength + kept, chunk);
            // The opening frames were copied before this blend because a loop shorter than
            // crossfadeLength is blended over its whole length, opening included.
            if (crossfade)
            {
                const std::uint64_t blended =
                    std::min(loopLength, static_cast<std::uint64_t>(crossfadeLength));
                crossfadeInto(pass, static_cast<std::int64_t>(loopLength - blended),
                              static_cast<std::int64_t>(blended));
            }
            // Doubling copies: the passes already made are the source of the next ones.
            const std::uint64_t passSamples = loopLength * frameSamples;
            // With passes 5, made goes 1, 2, 4, 5; copies never exceeds made, so source and
            // destination never overlap.
            for (std::uint64_t made = 1; made < passes;)
            {
                const std::uint64_t copies = std::min(made, passes - made);
                std::memcpy(pass + made * passSamples, pass, copies * passSamples * sizeof(Sample));
                made += copies;
            }
        }
    }
    else
    {
        source->seek(static_cast<std::int64_t>(startFrame));
        const auto got = static_cast<std::uint64_t>(readFrames(buffer, chunkFrames, 0));
        next += got;
        // Fewer frames than a chunk means the read reached the sample's end.
        if (got < chunk)
            padPastTheEnd(buffer, got);
    }
    doneReading();
    return next;
}

template <typename Sample> void MZone::padPastTheEnd(Sample* buffer, std::uint64_t got)
{
    // Past the sample's last frame a voice playing the whole sample repeats that frame; so does
    // the chunk. A chunk wholly past the end (reached only by interpolation's look-ahead) reads
    // that frame first.
    const std::uint64_t frameSamples = channels();
    const auto chunk = static_cast<std::uint64_t>(chunkFrames);
    const std::int64_t total = source->getNumFrames();
    // If the sample is empty or this read fails, got stays 0 and the chunk is filled with silence.
    if (got == 0 && total > 0)
    {
        source->seek(total - 1);
        got = static_cast<std::uint64_t>(readFrames(buffer, 1, 0));
    }
    // Example: with got 600 and chunk 1000, frames 600 through 999 repeat frame 599.
    for (std::uint64_t f = got; f < chunk; ++f)
        for (std::uint64_t c = 0; c < frameSamples; ++c)
            buffer[f * frameSamples + c] = got > 0 ? buffer[(got - 1) * frameSamples + c] : Sample{0};
}

void MZone::crossfadeLoopEnd(std::int16_t* buffer, std::int64_t offsetFrames, std::int64_t count)
{
    crossfadeInto(buffer, offsetFrames, count);
}

void MZone::crossfadeLoopEnd(float* buffer, std::int64_t offsetFrames, std::int64_t count)
{
    crossfadeInto(buffer, offsetFrames, count);
}

template <typename Sample>
void MZone::crossfadeInto(Sample* buffer, std::int64_t offsetFrames, std::int64_t count)
{
    if (buffer == nullptr || offsetFrames < 0 || count <= 0)
        return;
    // Only crossfadeLength frames before the loop start are stored.
    count = std::min(count, crossfadeLength);
    const std::uint64_t frameSamples = channels();
    Sample* frames = buffer + static_cast<std::uint64_t>(offsetFrames) * frameSamples;
    // Frame i fades into the frame count - i before the loop start.
    const float* before =
        crossfadeFrames + static_cast<std::uint64_t>(crossfadeLength - count) * frameSamples;
    const auto n = static_cast<float>(count);
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(count); ++i)
    {
        // The weight rises from 0 toward (count - 1) / count, so the last blended frame is mostly
        // the frame just before the loop start.
        const float w = static_cast<float>(i) / n;
        for (std::uint64_t c = 0; c < frameSamples; ++c)
        {
            Sample& sample = frames[i * frameSamples + c];
            const float target = before[i * frameSamples + c];
            if constexpr (std::is_same_v<Sample, float>)
            {
                sample = (1.0f - w) * sample + w * target;
            }
            else
            {
                // The 16-bit sample is faded and saturated first; the stored frame is scaled by
                // 32768, the inverse of the division readCrossfadeFrames applies to 16-bit frames.
                const float faded = static_cast<float>(toShort(static_cast<float>(sample) * (1.0f - w)));
                sample = toShort(target * 32768.0f * w + faded);
            }
        }
    }
}

void MZone::readCrossfadeFrames()
{
    // When the loop starts fewer than crossfadeLength frames in, the frames stay zero and the loop
    // end blends toward silence.
    std::fill(std::begin(crossfadeFrames), std::end(crossfadeFrames), 0.0f);
    if (source == nullptr || params.loopStart < static_cast<std::uint64_t>(crossfadeLength))
        return;
    const auto first = static_cast<std::int64_t>(params.loopStart) - crossfadeLength;
    source->reopen();
    source->seek(first);
    if (source->readFloat(crossfadeFrames, crossfadeLength) == 0)
    {
        // A 16-bit embedded source gives only 16-bit frames.
        std::int16_t frames[2 * crossfadeLength];
        source->seek(first);
        const auto got = static_cast<std::uint64_t>(source->readShort(frames, crossfadeLength));
        // Only the samples actually read are converted; the rest stay zero.
        for (std::uint64_t i = 0; i < got * channels(); ++i)
            crossfadeFrames[i] = static_cast<float>(frames[i]) / 32768.0f;
    }
    doneReading();
}

void MZone::clampLoopPoints()
{
    if (source == nullptr || source->getNumFrames() < 1)
        return;
    const auto frames = static_cast<std::uint64_t>(source->getNumFrames());
    MZoneParams& p = params;
    // The order matters: the end and start are fixed first, so the loop can be clamped inside
    // them. Example: with 100 frames, end 200 becomes 99, and start 150 becomes 99 and then 98.
    if (p.end >= frames)
        p.end = frames - 1;
    if (p.start >= frames)
        p.start = frames - 1;
    if (p.end == 0)
        p.end = 1;
    if (p.start >= p.end)
        p.start = p.end - 1;
    if (p.loopEnd > p.end)
        p.loopEnd = p.end;
    // A loop from 5 to 200 with start 10 and end 99 becomes 10 to 99.
    if (p.loopStart < p.start)
        p.loopStart = p.start;
    if (p.loopEnd == 0)
        p.loopEnd = 1;
    if (p.loopStart >= p.loopEnd)
        p.loopStart = p.loopEnd - 1;

    // The frames are read before the preload below, so the new first chunk blends with them.
    if (p.loopCrossfade != 0)
        readCrossfadeFrames();
    // The first chunk is read again only when the record changed what it holds: a load reads it
    // once.
    if (streaming && loaded && !(preloaded == preloadShape()))
        preloadStart();
}

void MZone::updateEnvelope(const MGroupParams* group)
{
    // Without an instrument the rate is 0.
    const float sampleRate = instrument != nullptr ? instrument->getSampleRate() : 0.0f;
    const float attackScale = group != nullptr ? WUDLoadField(group->attack) : 1.0f;
    const float decayScale = group != nullptr ? WUDLoadField(group->decay) : 1.0f;
    const float sustainScale = group != nullptr ? WUDLoadField(group->sustain) : 1.0f;
    const float releaseScale = group != nullptr ? WUDLoadField(group->release) : 1.0f;
    const float groupGain = group != nullptr ? WUDLoadField(group->gain) : 0.0f;
    const float groupPan = group != nullptr ? WUDLoadField(group->pan) : 0.0f;

    const float attack = attackScale * params.attack;
    float decay = decayScale * params.decay;
    float release = releaseScale * params.release;
    // Example: sustain -12 dB with a scale of 1.2 gives -6 dB; a scale of 2 would give +18 dB,
    // which is capped at 0.
    const float sustainDb = std::min(0.0f, params.sustain + (sustainScale - 1.0f) * sustainScaleDb);
    if (sustainDb < 0.0f && decay == 0.0f)
        decay = shortestTimeMs;
    // A one-shot zone may keep a zero release; every other mode is lengthened to 1 ms.
    if (release <= 0.0f && params.playMode != WUDPlayModeOneShot)
        release = shortestTimeMs;

    constexpr auto relaxed = std::memory_order_relaxed;
    // A zero time gives an attack coefficient of 1 and a decay or release coefficient of 0.
    attackCoef.store(attack > 0.0f ? envelopeCoefficient(attack, sampleRate) : 1.0f, relaxed);
    decayCoef.store(decay > 0.0f ? envelopeCoefficient(decay, sampleRate) : 0.0f, relaxed);
    releaseCoef.store(release > 0.0f ? envelopeCoefficient(release, sampleRate) : 0.0f, relaxed);
    sustainLevel.store(decibelsToLinear(sustainDb), relaxed);

    if (group == nullptr)
        zoneGain.store(decibelsToLinear(params.gain), relaxed);
    else
        zoneGain.store(groupGain <= silentGroupGainDb ? 0.0f : decibelsToLinear(groupGain + params.gain),
                       relaxed);

    const float pan = std::clamp(params.pan + groupPan, -1.0f, 1.0f);
    // The near side stays at 1 and the far side falls linearly: pan 0.25 gives left 0.75 and right
    // 1, and pan -0.5 gives left 1 and right 0.5.
    panLeft.store(pan <= 0.0f ? 1.0f : std::fabs(1.0f - pan), relaxed);
    panRight.store(pan <= 0.0f ? std::fabs(pan + 1.0f) : 1.0f, relaxed);
}
