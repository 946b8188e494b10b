#include "MVoice.h"
#include "MVoiceFrame.h"

#include "MGroup.h"
#include "MInstrument.h"
#include "MZone.h"
#include "WUDTables.h"

#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace
{
constexpr float shortScale = 1.0f / 32768.0f;
} // namespace

MVoice::MVoice(MInstrument& owner) : instrument(owner) {}

bool MVoice::isPendingNote(std::uint8_t noteKey, std::uint8_t noteChannel) const
{
    return takeOverPending && pendingZone != nullptr && pendingKey == noteKey &&
           (pendingChannel == noteChannel || pendingChannel == 0);
}

bool MVoice::start(MZone* newZone, std::uint8_t newKey, std::uint8_t velocity, std::uint8_t newChannel)
{
    if (newZone == nullptr || newZone->getSoundFile() == nullptr || newZone->getDataFrames() == 0)
        return false;
    if (takeOverPending)
    {
        pendingZone = newZone;
        pendingKey = newKey;
        pendingVelocity = velocity;
        pendingChannel = newChannel;
        return false;
    }
    lastLeft = lastRight = 0.0f;
    const MInstrumentParams& settings = instrument.params;
    const bool legato = active;
    if (!legato)
    {
        zone = newZone;
        mono = newZone->isMono();
        streaming = settings.diskStreaming != 0;
        chunkFrames = settings.chunkFrames;
        sixteenBit = settings.sixteenBitSamples != 0;
        interpolation = settings.interpolation;
        position = static_cast<double>(newZone->params.start);
        looping = newZone->playsLoop();
        loopStartFrame = static_cast<double>(newZone->params.loopStart);
        loopEndFrame = static_cast<double>(newZone->params.loopEnd);
        endFrame = static_cast<double>(newZone->params.end);
        envelopeLevel = 0.0f;
        fastReleasing = false;
        increment = 1.0;
        releasing = false;
        attacking = true;
        key = startKey = newKey;
        glideRatio = 1.0f;

        const float rateRatio =
            static_cast<float>(newZone->getSoundFile()->getSampleRate()) / instrument.getSampleRate();
        const float curve = lookupVelocityCurve(settings.velocityCurve, velocity);
        // In 64 bits: the two fields come from a file and their sum may not fit 32.
        const auto span = std::llabs(std::int64_t{settings.velocityOffsetDb} + settings.velocityRangeDb);
        const float velocityDb =
            curve * static_cast<float>(span) + static_cast<float>(settings.velocityRangeDb);
        velocityGain = decibelsToGain(velocityDb);
        gainLeft = static_cast<double>(newZone->panLeft) * newZone->zoneGain * velocityGain;
        gainRight = static_cast<double>(newZone->panRight) * newZone->zoneGain * velocityGain;

        const float tune = newZone->group != nullptr ? newZone->group->params.tune : 0.0f;
        float semitones = (tune * 100.0f + newZone->params.fineTune) / 100.0f;
        if (newZone->params.fixedPitch == 0)
            semitones += static_cast<float>(static_cast<int>(newKey) - newZone->params.rootKey);
        baseRatio = static_cast<double>(semitonesToRatio(semitones)) * rateRatio;
        if (newZone->params.ignoreVelocity != 0)
            velocityGain = 1.0f;
    }

    const float rate = instrument.getSampleRate();
    glideTime = settings.voiceMode != WUDVoiceModePoly ? settings.glideTime : 0.0f;
    if (legato)
    {
        glideTarget = semitonesToRatio(static_cast<float>(static_cast<int>(newKey) - startKey));
        key = newKey;
    }
    else
    {
        glideRatio = semitonesToRatio(static_cast<float>(instrument.getLastKey() - static_cast<int>(newKey)));
        glideTarget = 1.0f;
    }
    if (glideTime > 0.0f)
        glideStep = (glideTarget - glideRatio) / (glideTime * rate / 1000.0f);
    else
        glideRatio = glideTarget;
    if (settings.voiceMode == WUDVoiceModePoly)
        glideRatio = glideTarget = 1.0f;
    if (!std::isfinite(glideStep))
    {
        glideStep = 0.0f;
        glideRatio = glideTarget;
    }

    channel = newChannel;
    active = true;
    releasing = false;
    sustained = false;
    updatePitch();
    // A pitch that gives no usable increment (a sample or engine rate of 0, say) never sounds.
    return active;
}

void MVoice::updatePitch()
{
    float ratio = instrument.getPitchBendRatio() * glideRatio;
    if (instrument.params.lfoTarget == WUDLfoTargetPitch)
        ratio *= semitonesToRatio(instrument.getLfoValue());
    increment = static_cast<double>(static_cast<float>(baseRatio)) * ratio;
    if (!(increment > 0.0) || !std::isfinite(increment)) [[unlikely]]
    {
        active = false;
        releasing = fastReleasing = false;
    }
}

namespace
{
// Four neighbouring frames (left and right) around a position, converted to float.
struct Neighbours
{
    float ym1l, ym1r, y0l, y0r, y1l, y1r, y2l, y2r;
};

template <typename Sample> float toFloat(Sample x)
{
    if constexpr (std::is_same_v<Sample, float>)
        return x;
    else
        return static_cast<float>(x) * shortScale;
}

// The four frames from frame first on, all inside the data.
template <typename Sample>
QRV_ALWAYS_INLINE Neighbours readNeighbours(const Sample* data, std::size_t first, bool mono)
{
    Neighbours n;
    if (mono)
    {
        const Sample* p = data + first;
        n.ym1l = n.ym1r = toFloat(p[0]);
        n.y0l = n.y0r = toFloat(p[1]);
        n.y1l = n.y1r = toFloat(p[2]);
        n.y2l = n.y2r = toFloat(p[3]);
    }
    else
    {
        const Sample* p = data + 2 * first;
        n.ym1l = toFloat(p[0]), n.ym1r = toFloat(p[1]);
        n.y0l = toFloat(p[2]), n.y0r = toFloat(p[3]);
        n.y1l = toFloat(p[4]), n.y1r = toFloat(p[5]);
        n.y2l = toFloat(p[6]), n.y2r = toFloat(p[7]);
    }
    return n;
}
} // namespace

template <int Kind>
QRV_ALWAYS_INLINE void MVoice::interpolateZoneFrame(float x, float& left, float& right) const
{
    // Positions are never negative, so the conversion truncates as the integer part must.
    const auto i = static_cast<std::int64_t>(x);
    const float f = x - static_cast<float>(i);
    const MZone& z = *zone;
    if (f == 0.0f)
    {
        z.getFrame(i, left, right);
        return;
    }
    Neighbours n;
    if (i >= 1 && static_cast<std::uint64_t>(i) + 2 < z.getDataFrames()) [[likely]]
    {
        const auto first = static_cast<std::size_t>(i - 1);
        if (const std::int16_t* shorts = z.getShortData())
            n = readNeighbours(shorts, first, mono);
        else
            n = readNeighbours(z.getFloatData(), first, mono);
    }
    else
    {
        // At the edges of the data: the frame before the first is silence, frames past the last
        // repeat it (the zone limits the index).
        n.ym1l = n.ym1r = 0.0f;
        if (i >= 1)
            z.getFrame(i - 1, n.ym1l, n.ym1r);
        z.getFrame(i, n.y0l, n.y0r);
        z.getFrame(i + 1, n.y1l, n.y1r);
        z.getFrame(i + 2, n.y2l, n.y2r);
    }
    left = interpolate(f, n.ym1l, n.y0l, n.y1l, n.y2l, Kind);
    right = mono ? left : interpolate(f, n.ym1r, n.y0r, n.y1r, n.y2r, Kind);
}

template <int Kind> bool MVoice::renderWith(float& left, float& right)
{
    float frameLeft = 0.0f, frameRight = 0.0f;
    // The position reaches the interpolation in single precision.
    interpolateZoneFrame<Kind>(static_cast<float>(position), frameLeft, frameRight);
    return finishFrame(frameLeft, frameRight, left, right);
}

bool MVoice::render(float& left, float& right)
{
    if (!active)
        return false;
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

void MVoice::release()
{
    if (active)
        releasing = true;
}

void MVoice::fastRelease()
{
    if (active)
        fastReleasing = releasing = true;
}

void MVoice::stop()
{
    active = false;
    fastReleasing = false;
    if (takeOverPending)
    {
        takeOverPending = false;
        MZone* next = pendingZone;
        pendingZone = nullptr;
        if (next != nullptr)
            start(next, pendingKey, pendingVelocity, pendingChannel);
    }
}

void MVoice::takeOver()
{
    if (takeOverPending)
    {
        // A second take-over during the fade-out: the voice stops now and the older pending note,
        // which never sounded, gives way to the caller's newest one.
        active = false;
        takeOverPending = fastReleasing = false;
        pendingZone = nullptr;
        return;
    }
    takeOverPending = true;
    release();
    if (!active)
        takeOverPending = false;
}

void MVoice::clearPending()
{
    takeOverPending = false;
    pendingZone = nullptr;
}
