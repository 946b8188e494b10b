#include "MDSVoice.h"

#include "MVoiceFrame.h"
#include "MZone.h"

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
    fromMemory = !newZone->isStreaming();
    if (!fromMemory && !stream.begin(newZone))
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

QRV_ALWAYS_INLINE float toFloat(std::int16_t x)
{
    return static_cast<float>(x) * shortScale;
}
QRV_ALWAYS_INLINE float toFloat(float x)
{
    return x;
}

// Interpolates at fraction f between the frames first + 1 and first + 2 of a chunk.
template <int Kind, typename Sample>
QRV_ALWAYS_INLINE void interpolateWindow(const Sample* data, std::int64_t first, bool mono, float f,
                                         float& left, float& right)
{
    const auto i = static_cast<std::size_t>(first);
    if (mono)
    {
        const Sample* p = data + i;
        left = right =
            MVoice::interpolate(f, toFloat(p[0]), toFloat(p[1]), toFloat(p[2]), toFloat(p[3]), Kind);
        return;
    }
    const Sample* p = data + 2 * i;
    left = MVoice::interpolate(f, toFloat(p[0]), toFloat(p[2]), toFloat(p[4]), toFloat(p[6]), Kind);
    right = MVoice::interpolate(f, toFloat(p[1]), toFloat(p[3]), toFloat(p[5]), toFloat(p[7]), Kind);
}
} // namespace

template <int Kind> bool MDSVoice::renderWith(float& left, float& right)
{
    float frameLeft = 0.0f, frameRight = 0.0f;
    const auto f = static_cast<float>(stream.getFraction());
    const void* window = f != 0.0f ? stream.getWindow() : nullptr;
    if (window != nullptr) [[likely]]
    {
        const std::int64_t first = stream.getFrameIndex() - 1;
        if (stream.isSixteenBit())
            interpolateWindow<Kind>(static_cast<const std::int16_t*>(window), first, mono, f, frameLeft,
                                    frameRight);
        else
            interpolateWindow<Kind>(static_cast<const float*>(window), first, mono, f, frameLeft, frameRight);
    }
    else if (f == 0.0f)
    {
        stream.getFrame(0, frameLeft, frameRight);
    }
    else
    {
        // At a chunk's edges, or in a chunk not filled in time.
        float l[4], r[4];
        stream.getFrames(l, r);
        frameLeft = interpolate(f, l[0], l[1], l[2], l[3], Kind);
        frameRight = mono ? frameLeft : interpolate(f, r[0], r[1], r[2], r[3], Kind);
    }
    // The stream moves by the increment that this frame was played at; the position that decides
    // loop and end moves in finishFrame.
    stream.advance(increment);
    const bool produced = finishFrame(frameLeft, frameRight, left, right);
    if (!active)
        stream.end();
    return produced;
}

bool MDSVoice::render(float& left, float& right)
{
    if (!active)
        return false;
    if (fromMemory)
        return MVoice::render(left, right);
    switch (interpolation)
    {
    case WUDInterpolationLow:
        return renderWith<WUDInterpolationLow>(left, right);
    case WUDInterpolationMid:
        return renderWith<WUDInterpolationMid>(left, right);
    case WUDInterpolationHigh:
        return renderWith<WUDInterpolationHigh>(left, right);
    default:
        return renderWith<-1>(left, right);
    }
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
