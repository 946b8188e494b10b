#include "MDSVoice.h"

#include "MVoiceRender.h"
#include "MZone.h"
#include "WUDVoiceLoop.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

MDSVoice::MDSVoice(MInstrument& owner) : MVoice(owner) {}

bool MDSVoice::allocateBuffers(std::int32_t chunkFrames, bool sixteenBit)
{
    return stream.allocate(chunkFrames, sixteenBit);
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
// Four lanes of the compiler's vector extension.
using Double4 = double __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

// Below this, a position and its frame fit 32 bits after single-precision rounding.
constexpr double largestSteadyPosition = 1073741824.0;

// A chunk's data as the render loops read sample data.
template <typename Sample> MSampleWindow chunkWindow(const void* data, std::int32_t chunkFrames, bool mono)
{
    MSampleWindow window;
    if constexpr (std::is_same_v<Sample, float>)
        window.floats = static_cast<const float*>(data);
    else
        window.shorts = static_cast<const std::int16_t*>(data);
    window.frames = static_cast<std::uint64_t>(chunkFrames);
    window.mono = mono;
    return window;
}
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
        chunkWindow<Sample>(data, stream.getChunkFrames(), mono)
            .template interpolateAt<Kind>(index, f, frameLeft, frameRight);
        return;
    }
    // At a chunk's edges, or in a chunk not filled in time.
    float l[4], r[4];
    stream.getFramesAround(index, l, r);
    frameLeft = WUDInterpolate<Kind>(f, l[0], l[1], l[2], l[3]);
    frameRight = mono ? frameLeft : WUDInterpolate<Kind>(f, r[0], r[1], r[2], r[3]);
}

// Gathers the frames that lie inside the current chunk into batches for the AVX2 loop's fetch and
// mix, each with the frame index and fraction that the scalar loop reads; every other frame (a
// whole position, a chunk's edges, a chunk not there) is mixed at once through streamFrame. A
// batch is mixed before the stream leaves its chunk, since leaving asks for the chunk's buffer to
// be filled again.
template <int Kind, typename Sample> class MDSVoice::BatchedMix
{
public:
    BatchedMix(MDSVoice& voice, float* left, float* right) : voice(voice), left(left), right(right)
    {
        batch.split = true;
    }

    QRV_ALWAYS_INLINE void add(int i, double pos, float level, double gainLeft, double gainRight)
    {
        if (append(i, pos))
        {
            const int k = batch.count - 1;
            batch.level[k] = level;
            batch.gainLeft[k] = gainLeft;
            batch.gainRight[k] = gainRight;
            return;
        }
        mixNow(i, pos, level, gainLeft, gainRight);
    }
    void hold(float level, double gainLeft, double gainRight)
    {
        batch.held = true;
        batch.level[0] = level;
        batch.gainLeft[0] = gainLeft;
        batch.gainRight[0] = gainRight;
    }
    QRV_ALWAYS_INLINE void addHeld(int i, double pos)
    {
        if (!append(i, pos))
            mixNow(i, pos, batch.level[0], batch.gainLeft[0], batch.gainRight[0]);
    }
    // Eight frames of a steady course at positions ahead, the position moving on to next: taken
    // at once, stream and all, when every one of them reads inside the current chunk and the
    // stream stays in it (the course checked that none wraps). The frames at whole positions go
    // with them: the loop's fetch plays them raw, as streamFrame does.
    QRV_ALWAYS_INLINE bool addSteadyEight(int i, const double* ahead, double next)
    {
        MChunkStream& stream = voice.stream;
        if (!(next < steadyLimit) && !beginSteady(next))
            return false;
        alignas(16) std::int32_t index[8];
        alignas(16) float fraction[8];
        for (int k = 0; k < 8; k += 4)
        {
            Double4 at;
            std::memcpy(&at, ahead + k, sizeof at);
            const auto x = __builtin_convertvector(at, Float4);
            const auto whole = __builtin_convertvector(x, Int4);
            const Float4 f = x - __builtin_convertvector(whole, Float4);
            const Int4 frame = whole + steadyOffset;
            std::memcpy(index + k, &frame, sizeof frame);
            std::memcpy(fraction + k, &f, sizeof f);
        }
        // The positions only grow, and so do their frames: the first and the last tell.
        if (index[0] < 1 || index[7] > lastWindowFrame)
            return false;
        const void* data = stream.getWindow(index[0]);
        if (data == nullptr)
            return false;
        startBatch(i, data);
        std::memcpy(batch.index + batch.count, index, sizeof index);
        std::memcpy(batch.position + batch.count, fraction, sizeof fraction);
        batch.count += 8;
        stream.advanceInChunk(next);
        return true;
    }
    // The stream follows the position. A step moves it by at most one frame more than its length.
    QRV_ALWAYS_INLINE void moved(double by)
    {
        MChunkStream& stream = voice.stream;
        if (batch.count > 0 && static_cast<double>(stream.getFrameIndex()) + by + 2.0 >= window.frames)
            mixBatch();
        stream.advanceChecked(by);
        steadyLimit = 0.0; // the step may have wrapped or left the chunk
    }
    void flush(int) { mixBatch(); }

private:
    // Adds the frame at pos to the batch when it lies inside the current chunk; says whether.
    QRV_ALWAYS_INLINE bool append(int i, double pos)
    {
        MChunkStream& stream = voice.stream;
        const float x = static_cast<float>(pos);
        const auto whole = static_cast<std::int64_t>(x);
        const float f = x - static_cast<float>(whole);
        const std::int64_t index = stream.getFrameIndex() + (whole - static_cast<std::int64_t>(pos));
        const void* data = f != 0.0f ? stream.getWindow(index) : nullptr;
        if (data == nullptr)
            return false;
        startBatch(i, data);
        const int k = batch.count++;
        batch.index[k] = static_cast<std::int32_t>(index);
        batch.position[k] = f;
        return true;
    }
    // The frame offset of the stream's position, which holds while the stream neither wraps nor
    // leaves its chunk, and the position below which it stays in the chunk; false when next is
    // not below it. Four lanes at a time with the frames in 32 bits: positions far on take the
    // frame by frame path.
    bool beginSteady(double next)
    {
        const MChunkStream& stream = voice.stream;
        const std::int64_t offset = stream.getFrameOffset();
        const std::int64_t frames = stream.getChunkFrames();
        const double inChunk = static_cast<double>(frames - offset);
        steadyLimit = inChunk < largestSteadyPosition ? inChunk : largestSteadyPosition;
        steadyOffset = static_cast<std::int32_t>(offset);
        lastWindowFrame = static_cast<std::int32_t>(frames - 3);
        return next < steadyLimit;
    }
    // A batch reads one chunk's data: a frame from another starts a new batch at output index i.
    QRV_ALWAYS_INLINE void startBatch(int i, const void* data)
    {
        if (batch.count > 0 && data == windowData)
            return;
        mixBatch();
        windowData = data;
        window = chunkWindow<Sample>(data, voice.stream.getChunkFrames(), voice.mono);
        batch.first = i;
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
    double steadyLimit = 0.0; // none yet
    std::int32_t steadyOffset = 0;
    std::int32_t lastWindowFrame = 0;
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
        finishFrame(frameLeft, frameRight, left, right, run.bendRatio[i], run.bendMoving[i] != 0,
                    run.lfoValue[i]);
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
        const MVoiceRun rest{run.bendRatio + i, run.bendMoving + i, run.lfoValue + i};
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
