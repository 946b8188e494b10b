/*
 * Runs a voice's note from start to stop for in-memory playback. start either records a note as
 * pending while a take-over fades out, glides an active voice to a new key, or resets the whole
 * voice from the zone and the instrument's settings; it then sets the glide and calls updatePitch,
 * which can deactivate the voice. renderRun picks the interpolation kind, and renderRunWith
 * alternates runCourse stretches, batched or scalar, with single frames through finishFrame, which
 * steps envelope, gains, glide and pitch and then the position. stop ends the voice and starts any
 * pending note, so zone can change in the middle of a run.
 */
#include "MVoice.h"
#include "MVoiceRender.h"

#include "MGroup.h"
#include "MInstrument.h"
#include "MZone.h"
#include "WUDTables.h"

#include "WUDVoiceLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Gains glide by this much per sample (the single-precision value, widened).
constexpr double gainStep = static_cast<double>(0.01f);
} // namespace

MVoice::MVoice(MInstrument& owner) : instrument(owner) {}

bool MVoice::isPendingNote(std::uint8_t noteKey, std::uint8_t noteChannel) const
{
    // Between takeOver and the caller's start, takeOverPending is set but pendingZone is still
    // null, so no note matches yet.
    return takeOverPending && pendingZone != nullptr && pendingKey == noteKey &&
           (pendingChannel == noteChannel || pendingChannel == 0);
}

bool MVoice::start(MZone* newZone, std::uint8_t newKey, std::uint8_t velocity, std::uint8_t newChannel)
{
    if (newZone == nullptr || newZone->getSoundFile() == nullptr || newZone->getDataFrames() == 0)
        return false;
    // The note is only recorded here; stop starts it once the fade-out reaches 0. A second start
    // before then replaces the recorded note.
    if (takeOverPending)
    {
        pendingZone = newZone;
        pendingKey = newKey;
        pendingVelocity = velocity;
        pendingChannel = newChannel;
        return false;
    }
    // Other threads may change the settings meanwhile: each is read once, whole.
    const MInstrumentParams& settings = instrument.params;
    const std::int32_t voiceMode = WUDLoadField(settings.voiceMode);
    // Even a releasing voice takes the legato path: it keeps zone, position, envelope and gains,
    // and the release ends further down.
    const bool legato = active;
    if (!legato)
    {
        zone = newZone;
        mono = newZone->isMono();
        streaming = WUDLoadField(settings.diskStreaming) != 0;
        chunkFrames = WUDLoadField(settings.chunkFrames);
        sixteenBit = WUDLoadField(settings.sixteenBitSamples) != 0;
        interpolation = WUDLoadField(settings.interpolation);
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
        const float curve = lookupVelocityCurve(WUDLoadField(settings.velocityCurve), velocity);
        const std::int32_t rangeDb = WUDLoadField(settings.velocityRangeDb);
        // In 64 bits: the two fields come from a file and their sum may not fit 32.
        const auto span = std::llabs(std::int64_t{WUDLoadField(settings.velocityOffsetDb)} + rangeDb);
        // With curve 0.5, rangeDb -40 and offset 0: span is 40 and velocityDb is 0.5 × 40 − 40 =
        // −20.
        const float velocityDb = curve * static_cast<float>(span) + static_cast<float>(rangeDb);
        velocityGain = decibelsToGain(velocityDb);
        // The run compares these with its own target exactly: one formula for both.
        const MZoneDerived derived = newZone->getDerived();
        gainLeft = gainTarget(derived.zoneGain, derived.panLeft);
        gainRight = gainTarget(derived.zoneGain, derived.panRight);

        const float tune = newZone->group != nullptr ? WUDLoadField(newZone->group->params.tune) : 0.0f;
        // Group tune is in semitones and fineTune in cents: tune 1, fineTune 50, key 62 at root 60
        // give 1.5 + 2 = 3.5 semitones.
        float semitones = (tune * 100.0f + newZone->params.fineTune) / 100.0f;
        if (newZone->params.fixedPitch == 0)
            semitones += static_cast<float>(static_cast<int>(newKey) - newZone->params.rootKey);
        // A 48000 Hz sample on a 44100 Hz engine multiplies the ratio by about 1.088.
        baseRatio = static_cast<double>(semitonesToRatio(semitones)) * rateRatio;
        if (newZone->params.ignoreVelocity != 0)
            velocityGain = 1.0f;
    }

    const float rate = instrument.getSampleRate();
    glideTime = voiceMode != WUDVoiceModePoly ? WUDLoadField(settings.glideTime) : 0.0f;
    if (legato)
    {
        // Measured from startKey, whose pitch baseRatio holds, not from the previous key.
        glideTarget = semitonesToRatio(static_cast<float>(static_cast<int>(newKey) - startKey));
        key = newKey;
    }
    else
    {
        // A fresh note starts at the last key's pitch and glides to its own: last key 60 and new
        // key 64 start at −4 semitones.
        glideRatio = semitonesToRatio(static_cast<float>(instrument.getLastKey() - static_cast<int>(newKey)));
        glideTarget = 1.0f;
    }
    if (glideTime > 0.0f)
        glideStep = (glideTarget - glideRatio) / (glideTime * rate / 1000.0f);
    else
        glideRatio = glideTarget;
    if (voiceMode == WUDVoiceModePoly)
        glideRatio = glideTarget = 1.0f;
    // An engine rate of 0 with a positive glide time divides by zero; the glide is then skipped.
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
    updatePitch(instrument.getPitchBendRatio(), instrument.getLfoValue(),
                WUDLoadField(instrument.params.lfoTarget) == WUDLfoTargetPitch);
}

void MVoice::updatePitch(float bendRatio, float lfoValue, bool lfoPitch)
{
    float ratio = bendRatio * glideRatio;
    if (lfoPitch)
        ratio *= semitonesToRatio(lfoValue);
    increment = static_cast<double>(static_cast<float>(baseRatio)) * ratio;
    // The negated test also catches NaN, which fails every comparison.
    if (!(increment > 0.0) || !std::isfinite(increment)) [[unlikely]]
    {
        active = false;
        releasing = fastReleasing = false;
    }
}

void MVoice::updateEnvelope()
{
    const MZoneDerived z = zone->getDerived();
    if (releasing)
    {
        // With no release time the voice stops on this step, whichever coefficient applies.
        if (z.releaseCoef == 0.0f)
            envelopeLevel = 0.0f;
        const float c = (takeOverPending || fastReleasing) ? fastReleaseCoef : z.releaseCoef;
        // Aiming below 0 makes the level cross 0 in a finite number of steps: from 1, a fast
        // release first removes 1.587 × 0.02242 ≈ 0.036.
        envelopeLevel -= (envelopeLevel + releaseAim) * c;
        if (envelopeLevel <= 0.0f)
        {
            envelopeLevel = 0.0f;
            stop();
        }
    }
    else if (attacking)
    {
        // The attack ends on the step where the level passes 1, clamped to exactly 1.
        envelopeLevel += (attackAim - envelopeLevel) * z.attackCoef;
        if (envelopeLevel > 1.0f)
        {
            envelopeLevel = 1.0f;
            attacking = false;
        }
    }
    else if (z.decayCoef != 0.0f)
    {
        // The decay approaches sustainLevel and does not end on its own.
        envelopeLevel += (z.sustainLevel - envelopeLevel) * z.decayCoef;
    }
}

void MVoice::finishFrame(float frameLeft, float frameRight, float& left, float& right, const MVoiceRun& run,
                         int i)
{
    // updateEnvelope may end in stop, which may start the pending note and replace zone; this
    // keeps the zone of the current frame.
    MZone* const playing = zone;
    updateEnvelope();
    // The level never goes below 0 into the output, even on the sample where the release ends.
    const float level = envelopeLevel > 0.0f ? envelopeLevel : 0.0f;
    frameLeft *= level;
    frameRight *= level;

    // After a stop that started a pending note the gains and pitch are the new note's.
    const MZoneDerived gains = (zone != nullptr ? zone : playing)->getDerived();
    glideGain(gainLeft, gainTarget(gains.zoneGain, gains.panLeft));
    glideGain(gainRight, gainTarget(gains.zoneGain, gains.panRight));
    left = static_cast<float>(frameLeft * gainLeft);
    right = static_cast<float>(frameRight * gainRight);

    // Pitch is recomputed only on samples where the bend glides, the LFO moves or the note glide
    // steps.
    bool pitchChanged = run.bendMoving[i] != 0 || run.lfoMoves;
    if (glideTime > 0.0f && glideRatio != glideTarget)
    {
        stepGlide();
        pitchChanged = true;
    }
    if (pitchChanged && active)
        updatePitch(run.bendRatio[i], run.lfoValue[i], run.lfoPitch);

    if (!active)
        return;
    // A stop here may start the pending note, which resets position for the new note.
    position = advance(position, increment);
    if (position >= endFrame)
        stop();
}

void MVoice::glideGain(double& gain, double target)
{
    // Gains move linearly and snap once within one step, so going from 0 to 0.5 takes about 50
    // samples.
    if (std::abs(gain - target) < gainStep)
        gain = target;
    else
        gain += gain < target ? gainStep : -gainStep;
}

void MVoice::stepGlide()
{
    // Snapping ends the glide exactly on glideTarget, so the inequality test in finishFrame stops
    // calling this.
    if (std::abs(glideStep) >= std::abs(glideTarget - glideRatio))
        glideRatio = glideTarget;
    else
        glideRatio += glideStep;
}

template <int Kind>
void MVoice::renderRunWith(float* outLeft, float* outRight, int count, const MVoiceRun& run)
{
    // The batched loop takes at most MVoiceBatch::capacity frames a pass; the scalar loop may run
    // on to count.
    const bool batched = WUDGetVoiceLoop() == WUDVoiceLoop::avx2;
    int i = 0;
    while (i < count && active)
    {
        // Read again after every stop: a pending note may have taken the voice over.
        const MSampleWindow window = zone->getWindow();
        int end = count;
        if (batched)
        {
            end = std::min(count, i + MVoiceBatch::capacity);
            MVoiceMixBatched<Kind> mix(outLeft, outRight, window, i);
            i = runCourse(i, end, run, mix, [](double) {});
        }
        else
        {
            i = renderFast(
                outLeft, outRight, i, count, run,
                [&window](double pos, float& left, float& right)
                { window.interpolate<Kind>(static_cast<float>(pos), left, right); },
                [](double) {});
        }
        if (i >= count || !active)
            break;
        if (i == end)
            continue; // a full batch: on to the next
        // One sample on the reference path, then back to the run. The course may have ended in
        // a stop that started a pending note in another zone, so the window is read afresh.
        float frameLeft = 0.0f, frameRight = 0.0f;
        zone->getWindow().interpolate<Kind>(static_cast<float>(position), frameLeft, frameRight);
        float left, right;
        // The result is added into the output, never written over it, as renderRun adds each
        // voice.
        finishFrame(frameLeft, frameRight, left, right, run, i);
        outLeft[i] += left;
        outRight[i] += right;
        ++i;
    }
}

void MVoice::renderRun(float* left, float* right, int count, const MVoiceRun& run)
{
    if (!active || count < 1)
        return;
    // Turns the runtime interpolation setting into the template argument Kind.
    WUDDispatchInterpolation(interpolation, [&](auto kind)
                             { renderRunWith<decltype(kind)::value>(left, right, count, run); });
}

void MVoice::release()
{
    // Does nothing for a voice that is not playing.
    if (active)
        releasing = true;
}

void MVoice::fastRelease()
{
    // Both flags are set so that updateEnvelope picks fastReleaseCoef.
    if (active)
        fastReleasing = releasing = true;
}

void MVoice::stop()
{
    active = false;
    fastReleasing = false;
    // takeOverPending is cleared before start, which would otherwise only record the note again.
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
    // Taking over a silent voice keeps no pending state, so the caller's start plays at once.
    if (!active)
        takeOverPending = false;
}

void MVoice::clearPending()
{
    takeOverPending = false;
    pendingZone = nullptr;
}
