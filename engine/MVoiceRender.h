// The loop that every voice's render runs between events, shared by the in-memory and the
// streaming voice: the voice's state stays in locals so that the per-sample chains (position,
// envelope) stay in registers, and the frames come from a source that the kind of voice supplies.
// Include it only where a render is defined.
#pragma once

#include "MInstrument.h"
#include "MVoice.h"
#include "MVoiceBatch.h"
#include "MZone.h"
#include "WUDPlayPosition.h"
#include "WUDTables.h"

#include <cmath>
#include <cstdint>
#include <cstring>

QRV_ALWAYS_INLINE double MVoice::advance(double from, double by) const
{
    return WUDAdvancePosition(from, by, looping, loopStartFrame, loopEndFrame);
}

QRV_ALWAYS_INLINE double MVoice::gainTarget(float zoneGain, float panGain) const
{
    return static_cast<double>(zoneGain) * panGain * velocityGain;
}

// Mixes each frame as soon as the course gives it: the scalar loop.
template <typename FrameAt> struct MVoiceMixNow
{
    float* left;
    float* right;
    FrameAt frameAt;

    float heldLevel = 0.0f;
    double heldLeft = 0.0, heldRight = 0.0;

    QRV_ALWAYS_INLINE void add(int i, double position, float level, double gainLeft, double gainRight)
    {
        float frameLeft, frameRight;
        frameAt(position, frameLeft, frameRight);
        WUDMixFrame(frameLeft, frameRight, level, gainLeft, gainRight, left[i], right[i]);
    }
    void hold(float level, double gainLeft, double gainRight)
    {
        heldLevel = level;
        heldLeft = gainLeft;
        heldRight = gainRight;
    }
    QRV_ALWAYS_INLINE void addHeld(int i, double position)
    {
        add(i, position, heldLevel, heldLeft, heldRight);
    }
    void flush(int) {}
};

// Gathers the frames of up to MVoiceBatch::capacity output frames from first on for the AVX2
// loop's fetch and mix (MVoiceBatch.h).
template <int Kind> struct MVoiceMixBatched
{
    MVoiceMixBatched(float* l, float* r, const MSampleWindow& w, int first) : left(l), right(r), window(w)
    {
        batch.first = first;
    }

    QRV_ALWAYS_INLINE void add(int i, double position, float level, double gainLeft, double gainRight)
    {
        const int k = i - batch.first;
        batch.position[k] = static_cast<float>(position);
        batch.setWeights(k, level, gainLeft, gainRight);
    }
    // The level and gains of every frame added with addHeld.
    void hold(float level, double gainLeft, double gainRight) { batch.hold(level, gainLeft, gainRight); }
    QRV_ALWAYS_INLINE void addHeld(int i, double position)
    {
        batch.position[i - batch.first] = static_cast<float>(position);
    }
    // A steady course's frames go eight at a time (addEight) up to its limit.
    double beginSpan(int, double, double limit) const { return limit; }
    QRV_ALWAYS_INLINE void addEight(int i, const float* ahead)
    {
        std::memcpy(batch.position + (i - batch.first), ahead, 8 * sizeof(float));
    }
    void endSpan(double) {}
    // end: the output index after the last frame added.
    void flush(int end)
    {
        batch.count = end - batch.first;
        if (batch.count > 0)
            WUDMixBatchAvx2<Kind>(batch, window, left, right);
    }

    float* left;
    float* right;
    MSampleWindow window;
    MVoiceBatch batch; // left uninitialised: filled frame by frame
};

// Whether the course from frame from to count is steady: the envelope level and the gains stay as
// they are, and so does the increment. In such a run only the position moves.
QRV_ALWAYS_INLINE bool MVoice::isSteady(int from, int count, const MVoiceRun& run,
                                        const MZoneDerived& z) const
{
    if (releasing || attacking || gainLeft != gainTarget(z.zoneGain, z.panLeft) ||
        gainRight != gainTarget(z.zoneGain, z.panRight))
        return false;
    // A decay that no longer moves the level in single precision never will again.
    if (z.decayCoef != 0.0f &&
        envelopeLevel + (z.sustainLevel - envelopeLevel) * z.decayCoef != envelopeLevel)
        return false;
    if (run.lfoMoves || (glideTime > 0.0f && glideRatio != glideTarget))
        return false;
    // Eight flags at a time.
    std::uint64_t moving = 0;
    int k = from;
    for (; k + 8 <= count; k += 8)
    {
        std::uint64_t eight;
        std::memcpy(&eight, run.bendMoving + k, sizeof eight);
        moving |= eight;
    }
    for (; k < count; ++k)
        moving |= run.bendMoving[k];
    return moving == 0;
}

template <typename Mix, typename Moved>
QRV_ALWAYS_INLINE int MVoice::runCourse(int from, int count, const MVoiceRun& run, Mix& mix, Moved moved)
{
    const MZoneDerived z = zone->getDerived();
    if (isSteady(from, count, run, z))
        return stepCourse<true>(from, count, run, z, mix, moved);
    return stepCourse<false>(from, count, run, z, mix, moved);
}

// The run keeps the voice's state in locals, so that the per-sample chains (position, envelope)
// stay in registers. Every sample that changes the voice's course (a release that ends, a pitch
// without a usable increment) is left to the per-sample path, which is the reference; the end
// frame is handled here as that path does, after the sample's frame. A steady run leaves out the
// steps that would change nothing.
template <bool Steady, typename Mix, typename Moved>
int MVoice::stepCourse(int from, int count, const MVoiceRun& run, const MZoneDerived& z, Mix& mix,
                       Moved moved)
{
    const float attackCoef = z.attackCoef;
    const float decayCoef = z.decayCoef;
    const float sustainLevel = z.sustainLevel;
    const float releaseCoef = (takeOverPending || fastReleasing) ? fastReleaseCoef : z.releaseCoef;
    const double targetLeft = gainTarget(z.zoneGain, z.panLeft);
    const double targetRight = gainTarget(z.zoneGain, z.panRight);
    const bool lfoPitch = run.lfoPitch;
    const bool lfoMoves = run.lfoMoves;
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
    if constexpr (Steady)
    {
        mix.hold(level, gainL, gainR);
        // Eight frames at a time while none of them reaches the loop end or the end frame, so
        // that no step needs its checks: the positions only grow, so the last one tells.
        const double limit = looping && loopEndFrame < endFrame ? loopEndFrame : endFrame;
        while (i + 8 <= count)
        {
            // A mix that reads the frames as they come (a batch over the sample, or over a
            // streamed voice's chunk) takes them eight at a time while the positions stay below
            // where it says, with no checks or bookkeeping per frame.
            if constexpr (requires { mix.beginSpan(i, pos, limit); })
            {
                const double spanEnd = mix.beginSpan(i, pos, limit);
                while (i + 8 <= count)
                {
                    float ahead[8];
                    double next = pos;
#pragma GCC unroll 8
                    for (int k = 0; k < 8; ++k)
                    {
                        ahead[k] = static_cast<float>(next);
                        next += inc;
                    }
                    if (!(next < spanEnd))
                        break;
                    mix.addEight(i, ahead);
                    pos = next;
                    i += 8;
                }
                mix.endSpan(pos);
                if (i + 8 > count)
                    break;
            }
            // Eight frames frame by frame, none of them reaching the loop end or the end frame.
            double ahead[8];
            double next = pos;
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
            {
                ahead[k] = next;
                next += inc;
            }
            if (!(next < limit))
                break;
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
            {
                mix.addHeld(i + k, ahead[k]);
                moved(inc);
            }
            pos = next;
            i += 8;
        }
    }
    for (; i < count; ++i)
    {
        if constexpr (!Steady)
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

            level = nextLevel;
            attack = nextAttack;
            glide = glideNext;
            if (gainL != targetLeft || gainR != targetRight) [[unlikely]]
            {
                glideGain(gainL, targetLeft);
                glideGain(gainR, targetRight);
            }
            inc = nextInc;
        }
        if constexpr (Steady)
            mix.addHeld(i, pos);
        else
            mix.add(i, pos, level, gainL, gainR);
        pos = advance(pos, inc);
        moved(inc);
        if (pos >= endFrame) [[unlikely]]
        {
            ++i;
            break;
        }
    }
    // Before a stop can hand the voice to another zone.
    mix.flush(i);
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

template <typename FrameAt, typename Moved>
int MVoice::renderFast(float* left, float* right, int from, int count, const MVoiceRun& run, FrameAt frameAt,
                       Moved moved)
{
    MVoiceMixNow<FrameAt> mix{left, right, frameAt};
    return runCourse(from, count, run, mix, moved);
}
