// The per-sample tail of a voice's render that the in-memory and the streaming voice share:
// envelope step, gains, pitch, then the advance with loop and end. Inline, so that each voice's
// render loop has it in place; include it only where a render is defined.
#pragma once

#include "MInstrument.h"
#include "MVoice.h"
#include "MZone.h"

#include <cmath>

// The per-sample steps are small and called from every interpolation kind's render; -O2 would
// leave them as calls.
#define QRV_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace MVoiceFrame
{
// Release coefficient of a fast release and of a take-over fade-out: full level to 0 in about
// 44 samples.
constexpr float fastReleaseCoef = 0.02242f;
// The envelope aims past its range (100/63 up, -37/63 down) so that the attack reaches 1 and the
// release reaches 0 in a finite number of samples.
constexpr float attackAim = 1.5873016f;
constexpr float releaseAim = 0.5873016f;
// Gains glide by this much per sample (the single-precision value, widened).
constexpr double gainStep = static_cast<double>(0.01f);
} // namespace MVoiceFrame

QRV_ALWAYS_INLINE void MVoice::updateEnvelope()
{
    if (releasing)
    {
        if (zone->releaseCoef == 0.0f)
            envelopeLevel = 0.0f;
        const float c = (takeOverPending || fastReleasing) ? MVoiceFrame::fastReleaseCoef : zone->releaseCoef;
        envelopeLevel -= (envelopeLevel + MVoiceFrame::releaseAim) * c;
        if (envelopeLevel <= 0.0f)
        {
            envelopeLevel = 0.0f;
            stop();
        }
    }
    else if (attacking)
    {
        envelopeLevel += (MVoiceFrame::attackAim - envelopeLevel) * zone->attackCoef;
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

QRV_ALWAYS_INLINE bool MVoice::finishFrame(float frameLeft, float frameRight, float& left, float& right)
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
    if (gainLeft != targetLeft || gainRight != targetRight) [[unlikely]]
    {
        if (std::abs(gainLeft - targetLeft) < MVoiceFrame::gainStep)
            gainLeft = targetLeft;
        else
            gainLeft += gainLeft < targetLeft ? MVoiceFrame::gainStep : -MVoiceFrame::gainStep;
        if (std::abs(gainRight - targetRight) < MVoiceFrame::gainStep)
            gainRight = targetRight;
        else
            gainRight += gainRight < targetRight ? MVoiceFrame::gainStep : -MVoiceFrame::gainStep;
    }
    left = static_cast<float>(frameLeft * gainLeft);
    right = static_cast<float>(frameRight * gainRight);

    bool pitchChanged = instrument.isPitchBendMoving() || instrument.params.lfoDepth > 0.0f;
    if (glideTime > 0.0f && glideRatio != glideTarget)
    {
        const float remaining = glideTarget - glideRatio;
        if (std::abs(glideStep) >= std::abs(remaining))
            glideRatio = glideTarget;
        else
            glideRatio += glideStep;
        pitchChanged = true;
    }
    if (pitchChanged && active)
        updatePitch();

    if (!active)
        return true;
    double next = position + increment;
    if (looping && next >= loopEndFrame)
    {
        next = loopStartFrame + (next - loopEndFrame);
        // An increment longer than the loop wraps as often as it needs.
        if (next >= loopEndFrame)
            next = loopStartFrame + std::fmod(next - loopStartFrame, loopEndFrame - loopStartFrame);
    }
    position = next;
    if (position >= endFrame)
        stop();
    return true;
}
