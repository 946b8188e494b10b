// The loop that every voice's render runs between events, shared by the in-memory and the
// streaming voice: the voice's state stays in locals so that the per-sample chains (position,
// envelope) stay in registers, and the frames come from a source that the kind of voice supplies.
// Include it only where a render is defined.
#pragma once

#include "MInstrument.h"
#include "MVoice.h"
#include "MZone.h"
#include "WUDPlayPosition.h"
#include "WUDTables.h"

#include <cmath>

// The per-sample steps are small and called from every interpolation kind's render; -O2 would
// leave them as calls.
#define QRV_ALWAYS_INLINE [[gnu::always_inline]] inline

QRV_ALWAYS_INLINE double MVoice::advance(double from, double by) const
{
    return WUDAdvancePosition(from, by, looping, loopStartFrame, loopEndFrame);
}

// The run keeps the voice's state in locals, so that the per-sample chains (position, envelope)
// stay in registers. Every sample that changes the voice's course (a release that ends, a pitch
// without a usable increment) is left to the per-sample path, which is the reference; the end
// frame is handled here as that path does, after the sample's frame.
template <typename FrameAt, typename Moved>
int MVoice::renderFast(float* outLeft, float* outRight, int from, int count, const MVoiceRun& run,
                       FrameAt frameAt, Moved moved)
{
    const MZone& z = *zone;
    const float attackCoef = z.attackCoef;
    const float decayCoef = z.decayCoef;
    const float sustainLevel = z.sustainLevel;
    const float releaseCoef = (takeOverPending || fastReleasing) ? fastReleaseCoef : z.releaseCoef;
    const double targetLeft = static_cast<double>(z.zoneGain) * z.panLeft * velocityGain;
    const double targetRight = static_cast<double>(z.zoneGain) * z.panRight * velocityGain;
    const bool lfoPitch = instrument.params.lfoTarget == WUDLfoTargetPitch;
    const bool lfoMoves = instrument.params.lfoDepth > 0.0f;
    const auto base = static_cast<double>(static_cast<float>(baseRatio));
    const bool gliding = glideTime > 0.0f;
    if (releasing && z.releaseCoef == 0.0f)
        return from; // the release ends at once: the per-sample path

    double pos = position;
    double inc = increment;
    float level = envelopeLevel;
    bool attack = attacking;
    const bool release = releasing;
    double gainL = gainLeft, gainR = gainRight;
    float glide = glideRatio;
    int i = from;
    for (; i < count; ++i)
    {
        // Envelope step first: a release that ends here goes to the per-sample path.
        float nextLevel;
        bool nextAttack = attack;
        if (release)
        {
            nextLevel = level - (level + releaseAim) * releaseCoef;
            if (nextLevel <= 0.0f) [[unlikely]]
                break;
        }
        else if (attack)
        {
            nextLevel = level + (attackAim - level) * attackCoef;
            if (nextLevel > 1.0f)
            {
                nextLevel = 1.0f;
                nextAttack = false;
            }
        }
        else
        {
            nextLevel = decayCoef != 0.0f ? level + (sustainLevel - level) * decayCoef : level;
        }

        float glideNext = glide;
        bool pitchChanged = run.bendMoving[i] != 0 || lfoMoves;
        if (gliding && glide != glideTarget)
        {
            glideNext =
                std::abs(glideStep) >= std::abs(glideTarget - glide) ? glideTarget : glide + glideStep;
            pitchChanged = true;
        }
        double nextInc = inc;
        if (pitchChanged)
        {
            float ratio = run.bendRatio[i] * glideNext;
            if (lfoPitch)
                ratio *= semitonesToRatio(run.lfoValue[i]);
            nextInc = base * ratio;
            if (!(nextInc > 0.0) || !std::isfinite(nextInc)) [[unlikely]]
                break;
        }

        float frameLeft, frameRight;
        frameAt(pos, frameLeft, frameRight);
        level = nextLevel;
        attack = nextAttack;
        glide = glideNext;
        if (gainL != targetLeft || gainR != targetRight) [[unlikely]]
        {
            glideGain(gainL, targetLeft);
            glideGain(gainR, targetRight);
        }
        outLeft[i] += static_cast<float>(frameLeft * level * gainL);
        outRight[i] += static_cast<float>(frameRight * level * gainR);
        inc = nextInc;
        pos = advance(pos, inc);
        moved(inc);
        if (pos >= endFrame) [[unlikely]]
        {
            ++i;
            break;
        }
    }
    position = pos;
    increment = inc;
    envelopeLevel = level;
    attacking = attack;
    gainLeft = gainL;
    gainRight = gainR;
    glideRatio = glide;
    if (position >= endFrame)
        stop();
    return i;
}
