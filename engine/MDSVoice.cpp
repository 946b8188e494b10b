#include "MDSVoice.h"

#include "MVoiceRender.h"
#include "MZone.h"
#include "WUDVoiceLoop.h"

#include <algorithm>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr float shortScale = 1.0f / 32768.0f;

// Four floats in one register (the compiler's vector extension, which SSE2 carries).
using StereoPair = float __attribute__((vector_size(16)));

QRV_ALWAYS_INLINE float toFloat(std::int16_t x)
{
    return static_cast<float>(x) * shortScale;
}
QRV_ALWAYS_INLINE float toFloat(float x)
{
    return x;
}

// Interpolates at fraction f between frames first + 1 and first + 2 of a chunk.
template <int Kind, typename Sample>
QRV_ALWAYS_INLINE void interpolateWindow(const Sample* data, std::int64_t first, bool mono, float f,
                                         float& left, float& right)
{
    const auto i = static_cast<std::size_t>(first);
    if (mono)
    {
        const Sample* p = data + i;
        left = right = WUDInterpolate<Kind>(f, toFloat(p[0]), toFloat(p[1]), toFloat(p[2]), toFloat(p[3]));
        return;
    }
    const Sample* p = data + 2 * i;
#if defined(__SSE2__)
    // Left and right side by side in the lanes of one vector, one formula for both.
    __m128 a, b;
    if constexpr (std::is_same_v<Sample, std::int16_t>)
    {
        const __m128i frames = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128 scale = _mm_set1_ps(shortScale);
        a = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(frames, frames), 16)), scale);
        b = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(frames, frames), 16)), scale);
    }
    else
    {
        a = _mm_loadu_ps(p);
        b = _mm_loadu_ps(p + 4);
    }
    // a holds frames first and first + 1, b the two after them (left, right each).
    const StereoPair result = WUDInterpolate<Kind, StereoPair>(StereoPair{f, f, f, f}, StereoPair(a),
                                                               StereoPair(_mm_movehl_ps(a, a)), StereoPair(b),
                                                               StereoPair(_mm_movehl_ps(b, b)));
    left = result[0];
    right = result[1];
#else
    left = WUDInterpolate<Kind>(f, toFloat(p[0]), toFloat(p[2]), toFloat(p[4]), toFloat(p[6]));
    right = WUDInterpolate<Kind>(f, toFloat(p[1]), toFloat(p[3]), toFloat(p[5]), toFloat(p[7]));
#endif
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
    if (const void* window = stream.getWindow(index)) [[likely]]
    {
        interpolateWindow<Kind>(static_cast<const Sample*>(window), index - 1, mono, f, frameLeft,
                                frameRight);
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
        window.mono = voice.mono;
        window.frames = static_cast<std::uint64_t>(voice.stream.getChunkFrames());
    }

    QRV_ALWAYS_INLINE void add(int i, double pos, float level, double gainLeft, double gainRight)
    {
        MChunkStream& stream = voice.stream;
        const float x = static_cast<float>(pos);
        const auto whole = static_cast<std::int64_t>(x);
        const float f = x - static_cast<float>(whole);
        const std::int64_t index = stream.getFrameIndex() + (whole - static_cast<std::int64_t>(pos));
        const auto* data = static_cast<const Sample*>(f != 0.0f ? stream.getWindow(index) : nullptr);
        if (data == nullptr)
        {
            mixBatch();
            float frameLeft, frameRight;
            voice.streamFrame<Kind, Sample>(pos, frameLeft, frameRight);
            WUDMixFrame(frameLeft, frameRight, level, gainLeft, gainRight, left[i], right[i]);
            return;
        }
        if (batch.count == 0 || data != windowData())
        {
            mixBatch();
            setWindowData(data);
            batch.first = i;
        }
        const int k = batch.count++;
        batch.index[k] = static_cast<std::int32_t>(index);
        batch.position[k] = f;
        batch.level[k] = level;
        batch.gainLeft[k] = gainLeft;
        batch.gainRight[k] = gainRight;
    }
    void hold(float level, double gainLeft, double gainRight)
    {
        heldLevel = level;
        heldLeft = gainLeft;
        heldRight = gainRight;
    }
    QRV_ALWAYS_INLINE void addHeld(int i, double pos) { add(i, pos, heldLevel, heldLeft, heldRight); }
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
    const Sample* windowData() const
    {
        if constexpr (std::is_same_v<Sample, float>)
            return window.floats;
        else
            return window.shorts;
    }
    void setWindowData(const Sample* data)
    {
        if constexpr (std::is_same_v<Sample, float>)
            window.floats = data;
        else
            window.shorts = data;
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
    MSampleWindow window;
    MVoiceBatch batch; // left uninitialised: filled frame by frame
    float heldLevel = 0.0f;
    double heldLeft = 0.0, heldRight = 0.0;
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
