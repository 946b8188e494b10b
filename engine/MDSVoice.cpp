#include "MDSVoice.h"

#include "MVoiceRender.h"
#include "MZone.h"
#include "WUDVoiceLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MDSVoice::MDSVoice(MInstrument& owner) : MVoice(owner) {}

bool MDSVoice::useBuffers(void* memory, std::int32_t chunkFrames, bool sixteenBit)
{
    return stream.useBuffers(memory, chunkFrames, sixteenBit);
}

bool MDSVoice::start(MZone* newZone, std::uint8_t newKey, std::uint8_t velocity, std::uint8_t newChannel)
{
    const bool fresh = !active && !takeOverPending;
    if (!MVoice::start(newZone, newKey, velocity, newChannel))
    {
        if (fresh)
            stream.end();
        return false;
    }
    if (!fresh)
        return true;
    ++freshStarts;
    fromMemory = !newZone->isStreaming();
    if (!fromMemory && !stream.begin(newZone, looping, loopStartFrame, loopEndFrame))
    {
        // Its chunks would not fit this voice's buffers; the note cannot play.
        active = false;
        return false;
    }
    return true;
}

namespace
{
// Below this, a position and its frame fit 32 bits after single-precision rounding.
constexpr double largestSteadyPosition = 1073741824.0;
} // namespace

template <int Kind, typename Sample>
QRV_ALWAYS_INLINE void MDSVoice::streamFrame(double pos, float& frameLeft, float& frameRight)
{
    // The position splits into frame and fraction as the in-memory voice splits it: in single
    // precision, which may round it onto the next frame (or, far into a sample, further). The
    // stream's frame is the one that holds the position itself.
    const float x = static_cast<float>(pos);
    const auto whole = static_cast<std::int64_t>(x);
    const float f = x - static_cast<float>(whole);
    const std::int64_t index = stream.getFrameIndex() + (whole - static_cast<std::int64_t>(pos));
    if (f == 0.0f)
    {
        stream.getFrameAt(index, frameLeft, frameRight);
        return;
    }
    if (const void* data = stream.getWindow(index)) [[likely]]
    {
        stream.template windowOf<Sample>(data).template interpolateAt<Kind>(index, f, frameLeft, frameRight);
        return;
    }
    // At a chunk's edges, or in a chunk not filled in time.
    float l[4], r[4];
    stream.getFramesAround(index, l, r);
    frameLeft = WUDInterpolate<Kind>(f, l[0], l[1], l[2], l[3]);
    frameRight = mono ? frameLeft : WUDInterpolate<Kind>(f, r[0], r[1], r[2], r[3]);
}

// Gathers the frames that lie inside the current chunk into batches for the AVX2 loop's fetch and
// mix. A batch holds the positions as the in-memory voice's does, with the offset from a
// position's whole frames to the frame of the chunk that holds it; that offset holds while the
// stream neither wraps nor leaves its chunk, and a new one starts a new batch. Every other frame
// (a chunk's edges, a chunk not there, a position too far on for single precision to name its
// frame in 32 bits) is mixed at once through streamFrame. A batch is mixed before the stream
// leaves its chunk, since leaving asks for the chunk's buffer to be filled again.
template <int Kind, typename Sample> class MDSVoice::BatchedMix
{
public:
    BatchedMix(MDSVoice& voice, float* left, float* right) : voice(voice), left(left), right(right) {}

    QRV_ALWAYS_INLINE void add(int i, double pos, float level, double gainLeft, double gainRight)
    {
        if (append(i, pos))
            batch.setWeights(batch.count - 1, level, gainLeft, gainRight);
        else
            mixNow(i, pos, level, gainLeft, gainRight);
    }
    void hold(float level, double gainLeft, double gainRight) { batch.hold(level, gainLeft, gainRight); }
    QRV_ALWAYS_INLINE void addHeld(int i, double pos)
    {
        if (!append(i, pos))
            mixNow(i, pos, batch.level[0], batch.gainLeft[0], batch.gainRight[0]);
    }
    // The start of a span of a steady course that the loop fills eight frames at a time (addEight):
    // the position below which every frame from pos on reads inside the current chunk, the stream
    // staying in it, at most limit; none (0) when the frame at pos does not.
    double beginSpan(int i, double pos, double limit)
    {
        MChunkStream& stream = voice.stream;
        if (!(pos < largestSteadyPosition))
            return 0.0;
        const void* data = stream.getWindow(1);
        const std::int64_t offset = stream.getFrameOffset();
        if (data == nullptr || static_cast<std::int64_t>(static_cast<float>(pos)) + offset < 1)
            return 0.0;
        // The positions only grow, and so do their frames. A position below the last whole frame
        // whose four frames lie in the chunk, as a float, rounds to at most that float.
        const auto last = static_cast<double>(stream.getChunkFrames() - 3 - offset);
        float end = static_cast<float>(last < largestSteadyPosition ? last : largestSteadyPosition);
        if (static_cast<double>(end) > last)
            end = std::nextafter(end, 0.0f);
        startBatch(i, data, static_cast<std::int32_t>(offset));
        return static_cast<double>(end) < limit ? static_cast<double>(end) : limit;
    }
    QRV_ALWAYS_INLINE void addEight(int, const float* ahead)
    {
        std::memcpy(batch.position + batch.count, ahead, 8 * sizeof(float));
        batch.count += 8;
    }
    // The stream moves to where the span left the position: at once, since within a chunk its
    // frame offset stays as it is.
    void endSpan(double pos) { voice.stream.advanceInChunk(pos); }
    // The stream follows the position. A step moves it by at most one frame more than its length.
    QRV_ALWAYS_INLINE void moved(double by)
    {
        MChunkStream& stream = voice.stream;
        if (batch.count > 0 && static_cast<double>(stream.getFrameIndex()) + by + 2.0 >= window.frames)
            mixBatch();
        stream.advanceChecked(by);
    }
    void flush(int) { mixBatch(); }

private:
    // Adds the frame at pos to the batch when it lies inside the current chunk; says whether.
    QRV_ALWAYS_INLINE bool append(int i, double pos)
    {
        if (!(pos < largestSteadyPosition))
            return false;
        MChunkStream& stream = voice.stream;
        const float x = static_cast<float>(pos);
        const std::int64_t offset = stream.getFrameOffset();
        const std::int64_t index = static_cast<std::int64_t>(x) + offset;
        const void* data = stream.getWindow(index);
        if (data == nullptr)
            return false;
        startBatch(i, data, static_cast<std::int32_t>(offset));
        batch.position[batch.count++] = x;
        return true;
    }
    // A batch reads one chunk's data at one offset: a frame with another starts a new batch at
    // output index i.
    QRV_ALWAYS_INLINE void startBatch(int i, const void* data, std::int32_t offset)
    {
        if (batch.count > 0 && data == windowData && offset == batch.offset)
            return;
        mixBatch();
        windowData = data;
        window = voice.stream.template windowOf<Sample>(data);
        batch.first = i;
        batch.offset = offset;
    }
    void mixNow(int i, double pos, float level, double gainLeft, double gainRight)
    {
        mixBatch();
        float frameLeft, frameRight;
        voice.streamFrame<Kind, Sample>(pos, frameLeft, frameRight);
        WUDMixFrame(frameLeft, frameRight, level, gainLeft, gainRight, left[i], right[i]);
    }
    void mixBatch()
    {
        if (batch.count > 0)
            WUDMixBatchAvx2<Kind>(batch, window, left, right);
        batch.count = 0;
    }

    MDSVoice& voice;
    float* left;
    float* right;
    const void* windowData = nullptr;
    MSampleWindow window;
    MVoiceBatch batch; // left uninitialised: filled frame by frame
};

template <int Kind, typename Sample>
void MDSVoice::renderRunWith(float* outLeft, float* outRight, int count, const MVoiceRun& run)
{
    const bool batched = WUDGetVoiceLoop() == WUDVoiceLoop::avx2;
    const std::uint32_t note = freshStarts;
    int i = 0;
    while (i < count && active && freshStarts == note)
    {
        // The stream moves with the position, by the increment each frame leaves with.
        int end = count;
        if (batched)
        {
            end = std::min(count, i + MVoiceBatch::capacity);
            BatchedMix<Kind, Sample> mix(*this, outLeft, outRight);
            i = runCourse(i, end, run, mix, [&mix](double by) { mix.moved(by); });
        }
        else
        {
            i = renderFast(
                outLeft, outRight, i, count, run,
                [this](double pos, float& left, float& right)
                { streamFrame<Kind, Sample>(pos, left, right); },
                [this](double by) { stream.advanceChecked(by); });
        }
        if (i >= count || !active || freshStarts != note)
            break;
        if (i == end)
            continue; // a full batch: on to the next
        // One sample on the reference path, then back to the run.
        float frameLeft = 0.0f, frameRight = 0.0f;
        streamFrame<Kind, Sample>(position, frameLeft, frameRight);
        float left, right;
        finishFrame(frameLeft, frameRight, left, right, run, i);
        // finishFrame has moved the position on, even that of a pending note it started: the
        // stream, old or new, follows.
        if (active)
            stream.advance(increment);
        outLeft[i] += left;
        outRight[i] += right;
        ++i;
    }
    if (active && freshStarts != note && i < count)
    {
        // The voice went on with its pending note, from memory or on a fresh stream: the rest of
        // the run is that note's.
        const MVoiceRun rest{run.bendRatio + i, run.bendMoving + i, run.lfoValue + i, run.lfoPitch,
                             run.lfoMoves};
        renderRun(outLeft + i, outRight + i, count - i, rest);
    }
}

void MDSVoice::renderRun(float* left, float* right, int count, const MVoiceRun& run)
{
    if (!active || count < 1)
        return;
    if (fromMemory)
    {
        MVoice::renderRun(left, right, count, run);
        return;
    }
    // The kind of interpolation and the chunks' sample format are fixed for the run.
    WUDDispatchInterpolation(interpolation,
                             [&](auto kind)
                             {
                                 constexpr int Kind = decltype(kind)::value;
                                 if (stream.isSixteenBit())
                                     renderRunWith<Kind, std::int16_t>(left, right, count, run);
                                 else
                                     renderRunWith<Kind, float>(left, right, count, run);
                             });
}

void MDSVoice::stop()
{
    stream.end();
    // May start the pending note, which begins a stream of its own.
    MVoice::stop();
}

void MDSVoice::endStream()
{
    if (!active)
        stream.end();
}

void MDSVoice::serviceRequests()
{
    stream.serve();
}
