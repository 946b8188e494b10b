#include "MVoice.h"
#include "MVoiceRender.h"

#include "MGroup.h"
#include "MInstrument.h"
#include "MZone.h"
#include "WUDTables.h"

#include <cmath>
#include <cstdlib>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Gains glide by this much per sample (the single-precision value, widened).
constexpr double gainStep = static_cast<double>(0.01f);
constexpr float shortScale = 1.0f / 32768.0f;
} // namespace

// Four floats in one register (the compiler's vector extension, which SSE2 carries).
using WUDFloat4 = float __attribute__((vector_size(16)));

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
    updatePitch(instrument.getPitchBendRatio(), instrument.getLfoValue());
}

void MVoice::updatePitch(float bendRatio, float lfoValue)
{
    float ratio = bendRatio * glideRatio;
    if (instrument.params.lfoTarget == WUDLfoTargetPitch)
        ratio *= semitonesToRatio(lfoValue);
    increment = static_cast<double>(static_cast<float>(baseRatio)) * ratio;
    if (!(increment > 0.0) || !std::isfinite(increment)) [[unlikely]]
    {
        active = false;
        releasing = fastReleasing = false;
    }
}

void MVoice::updateEnvelope()
{
    if (releasing)
    {
        if (zone->releaseCoef == 0.0f)
            envelopeLevel = 0.0f;
        const float c = (takeOverPending || fastReleasing) ? fastReleaseCoef : zone->releaseCoef;
        envelopeLevel -= (envelopeLevel + releaseAim) * c;
        if (envelopeLevel <= 0.0f)
        {
            envelopeLevel = 0.0f;
            stop();
        }
    }
    else if (attacking)
    {
        envelopeLevel += (attackAim - envelopeLevel) * zone->attackCoef;
        if (envelopeLevel > 1.0f)
        {
            envelopeLevel = 1.0f;
            attacking = false;
        }
    }
    else if (zone->decayCoef != 0.0f)
    {
        envelopeLevel += (zone->sustainLevel - envelopeLevel) * zone->decayCoef;
    }
}

void MVoice::finishFrame(float frameLeft, float frameRight, float& left, float& right, float bendRatio,
                         bool bendMoving, float lfoValue)
{
    MZone* const playing = zone;
    updateEnvelope();
    // The level never goes below 0 into the output, even on the sample where the release ends.
    const float level = envelopeLevel > 0.0f ? envelopeLevel : 0.0f;
    frameLeft *= level;
    frameRight *= level;

    // After a stop that started a pending note the gains and pitch are the new note's.
    const MZone* gainZone = zone != nullptr ? zone : playing;
    const double targetLeft = static_cast<double>(gainZone->zoneGain) * gainZone->panLeft * velocityGain;
    const double targetRight = static_cast<double>(gainZone->zoneGain) * gainZone->panRight * velocityGain;
    glideGain(gainLeft, targetLeft);
    glideGain(gainRight, targetRight);
    left = static_cast<float>(frameLeft * gainLeft);
    right = static_cast<float>(frameRight * gainRight);

    bool pitchChanged = bendMoving || instrument.params.lfoDepth > 0.0f;
    if (glideTime > 0.0f && glideRatio != glideTarget)
    {
        stepGlide();
        pitchChanged = true;
    }
    if (pitchChanged && active)
        updatePitch(bendRatio, lfoValue);

    if (!active)
        return;
    position = advance(position, increment);
    if (position >= endFrame)
        stop();
}

void MVoice::glideGain(double& gain, double target)
{
    if (std::abs(gain - target) < gainStep)
        gain = target;
    else
        gain += gain < target ? gainStep : -gainStep;
}

void MVoice::stepGlide()
{
    if (std::abs(glideStep) >= std::abs(glideTarget - glideRatio))
        glideRatio = glideTarget;
    else
        glideRatio += glideStep;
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
#if defined(__SSE2__)
        if (!mono)
        {
            // Stereo: left and right side by side in the lanes of one vector, one formula for both.
            __m128 a, b;
            if (const std::int16_t* shorts = z.getShortData())
            {
                const __m128i frames = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shorts + 2 * first));
                const __m128 scale = _mm_set1_ps(shortScale);
                a = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(frames, frames), 16)),
                               scale);
                b = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(frames, frames), 16)),
                               scale);
            }
            else
            {
                const float* floats = z.getFloatData() + 2 * first;
                a = _mm_loadu_ps(floats);
                b = _mm_loadu_ps(floats + 4);
            }
            // a holds frames i - 1 and i, b frames i + 1 and i + 2 (left, right each).
            const WUDFloat4 result = WUDInterpolate<Kind, WUDFloat4>(
                WUDFloat4{f, f, f, f}, WUDFloat4(a), WUDFloat4(_mm_movehl_ps(a, a)), WUDFloat4(b),
                WUDFloat4(_mm_movehl_ps(b, b)));
            left = result[0];
            right = result[1];
            return;
        }
#endif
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
    left = WUDInterpolate<Kind>(f, n.ym1l, n.y0l, n.y1l, n.y2l);
    right = mono ? left : WUDInterpolate<Kind>(f, n.ym1r, n.y0r, n.y1r, n.y2r);
}

template <int Kind>
void MVoice::renderRunWith(float* outLeft, float* outRight, int count, const MVoiceRun& run)
{
    int i = 0;
    while (i < count && active)
    {
        i = renderFast(
            outLeft, outRight, i, count, run,
            [this](double pos, float& left, float& right)
            { interpolateZoneFrame<Kind>(static_cast<float>(pos), left, right); },
            [](double) {});
        if (i >= count || !active)
            break;
        // One sample on the reference path, then back to the run.
        float frameLeft = 0.0f, frameRight = 0.0f;
        interpolateZoneFrame<Kind>(static_cast<float>(position), frameLeft, frameRight);
        float left, right;
        finishFrame(frameLeft, frameRight, left, right, run.bendRatio[i], run.bendMoving[i] != 0,
                    run.lfoValue[i]);
        outLeft[i] += left;
        outRight[i] += right;
        ++i;
    }
}

void MVoice::renderRun(float* left, float* right, int count, const MVoiceRun& run)
{
    if (!active || count < 1)
        return;
    WUDDispatchInterpolation(interpolation, [&](auto kind)
                             { renderRunWith<decltype(kind)::value>(left, right, count, run); });
}

bool MVoice::render(float& left, float& right)
{
    if (!active)
        return false;
    const float bendRatio = instrument.getPitchBendRatio();
    const std::uint8_t bendMoving = instrument.isPitchBendMoving() ? 1 : 0;
    const float lfoValue = instrument.getLfoValue();
    const MVoiceRun run{&bendRatio, &bendMoving, &lfoValue};
    left = right = 0.0f;
    renderRun(&left, &right, 1, run);
    return true;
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
