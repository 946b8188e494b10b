/*
 * Turns an instrument's parameters into a Settings record, applies it to the drive units, the
 * cabinet units, the delay, the chorus and the reverb, and runs each stereo sample through them in
 * that order. settingsFor clamps the fields and resolves the delay times against the tempo and
 * beat unit. apply keeps the record, so setSampleRate can reset the units for a new rate and then
 * apply the same record again. The cabinet, delay and chorus are switched on only when their
 * memory was obtained.
 */
#include "MEffectsRack.h"

#include <cmath>

namespace
{

constexpr double initialRate = 48000.0;
constexpr double smootherSeconds = 0.01; // the delay's mix ramp: 10 ms
constexpr float chorusRightRatio = 1.2f; // the right sweep runs 1.2 times the left

// The effect fields documented as 0 to 1 are held there: a record from a file may hold anything,
// and beyond the range the feedback, the reverb and the drive network grow without bound.
float unit(float x)
{
    return WUDClampOr(x, 0.0f, 1.0f, 0.0f);
}

} // namespace

MEffectsRack::MEffectsRack()
{
    setSampleRate(initialRate);
}

double MEffectsRack::delaySeconds(int sync, float freeSeconds, float tempo, int unitOfBeat)
{
    // With beat unit 4, tempo 120 and a division value of 8: 4 x 60 / 120 / 8 = 0.25 s. A sync of
    // 0 or beyond the table, or a tempo not above 0 (NaN too), falls back to the free time.
    if (sync >= 1 && sync <= syncDivisionCount && tempo > 0.0f)
        return double(unitOfBeat) * 60.0 / double(tempo) / double(syncDivisions[sync - 1]);
    return freeSeconds;
}

MEffectsRack::Settings MEffectsRack::settingsFor(const MInstrumentParams& p) const
{
    Settings s;
    s.driveOn = p.distortionEnable != 0;
    s.cabinetOn = p.cabinetEnable != 0;
    s.delayOn = p.delayEnable != 0;
    s.chorusOn = p.chorusEnable != 0;
    s.reverbOn = p.reverbEnable != 0;
    // The fields of a disabled effect keep the defaults of Settings; apply reads them only while
    // the effect's flag is on.
    if (s.driveOn)
    {
        s.drive = unit(p.distortionDrive);
        s.driveGain = unit(p.distortionGain);
        s.driveMix = unit(p.distortionMix);
    }
    if (s.delayOn)
    {
        const float tempo = getTempo();
        const int unitOfBeat = getBeatUnit();
        s.delaySecondsLeft =
            static_cast<float>(delaySeconds(p.delaySyncLeft, p.delayTime, tempo, unitOfBeat));
        s.delaySecondsRight =
            static_cast<float>(delaySeconds(p.delaySyncRight, p.delayTime, tempo, unitOfBeat));
        s.delayFeedback = unit(p.delayFeedback);
        s.delayMix = unit(p.delayMix);
    }
    if (s.chorusOn)
    {
        s.chorusFrequency = p.chorusFrequency; // the oscillators hold it to 0..20 Hz
        s.chorusDepth = unit(p.chorusMod);
        s.chorusMix = unit(p.chorusMix);
    }
    if (s.reverbOn)
    {
        s.reverbSize = unit(p.reverbSize);
        s.reverbDamping = unit(p.reverbDamping);
        s.reverbWidth = unit(p.reverbWidth);
        s.reverbWet = unit(p.reverbMix);
        // Dry is the complement of wet: a mix of 0.3 gives 0.3 wet and 0.7 dry.
        s.reverbDry = 1.0f - s.reverbWet;
    }
    return s;
}

void MEffectsRack::applySettings(const MInstrumentParams& params)
{
    apply(settingsFor(params));
}

void MEffectsRack::setTempo(float newBpm, int newBeatUnit)
{
    bpm.store(newBpm, std::memory_order_relaxed);
    beatUnit.store(newBeatUnit, std::memory_order_relaxed);
}

void MEffectsRack::apply(const Settings& s)
{
    // Stored before any check, so setSampleRate can apply the last record again, flags refused for
    // lack of memory included.
    applied = s;
    if (s.driveOn)
    {
        for (MDistortion& unitOfDrive : drive)
        {
            // Each call moves the drive smoother by one step only, so the drive reaches a new
            // target over several applies.
            unitOfDrive.setDrive(s.drive, sampleRate);
            unitOfDrive.setGain(s.driveGain);
            unitOfDrive.setMix(s.driveMix);
        }
    }
    driveOn = s.driveOn;

    // Both cabinet units must hold their convolver, so one channel is never convolved while the
    // other is not.
    cabinetOn = s.cabinetOn && cabinet[0].hasCabinet() && cabinet[1].hasCabinet();

    const bool delayReady = s.delayOn && delay.isReady();
    if (delayReady)
    {
        const float rate = static_cast<float>(sampleRate);
        delay.setTimeLeft(s.delaySecondsLeft, rate);
        delay.setTimeRight(s.delaySecondsRight, rate);
        delay.setFeedback(s.delayFeedback);
        delay.setMix(s.delayMix);
    }
    delayOn = delayReady;

    const bool chorusReady = s.chorusOn && chorus.isReady();
    if (chorusReady)
    {
        chorus.setFrequencies(s.chorusFrequency, s.chorusFrequency * chorusRightRatio);
        chorus.setDepth(s.chorusDepth);
        chorus.setMix(s.chorusMix);
    }
    chorusOn = chorusReady;

    if (s.reverbOn)
        reverb.setParameters(s.reverbSize, s.reverbDamping, s.reverbWet, s.reverbDry, s.reverbWidth);
    reverbOn = s.reverbOn;
}

void MEffectsRack::setSampleRate(double rate)
{
    // Written negated so that NaN is refused; a rate below lowestSampleRate or an infinite one
    // leaves everything as it was.
    if (!(rate >= lowestSampleRate) || !std::isfinite(rate))
        return;
    sampleRate = rate;
    reverb.setSampleRate(rate);
    chorus.setSampleRate(static_cast<float>(rate));
    for (MDistortion& unitOfDrive : drive)
        unitOfDrive.resetFilters();
    for (MDistortion& unitOfCabinet : cabinet)
        unitOfCabinet.resetFilters();
    delay.clear();
    reverb.reset();
    // At 48 kHz the ramp is floor(480.0) = 480 steps, that is 10 ms.
    delay.resetMix(static_cast<int>(std::floor(rate * smootherSeconds)));
    delay.designFilters(rate);
    // Lengths, sweeps and the drive network follow the new rate at once.
    apply(applied);
}

void MEffectsRack::processSample(float& left, float& right)
{
    // One NaN would otherwise live in the delay line and the reverb for good.
    if (!std::isfinite(left))
        left = 0.0f;
    if (!std::isfinite(right))
        right = 0.0f;

    if (driveOn)
    {
        drive[0].processDrive(left);
        drive[1].processDrive(right);
    }
    if (cabinetOn)
    {
        cabinet[0].processCabinet(left);
        cabinet[1].processCabinet(right);
    }
    if (delayOn)
    {
        // The delay keeps its results in its own fields instead of writing the arguments, so they
        // are copied back here.
        delay.processStereo(left, right);
        left = delay.getOutLeft();
        right = delay.getOutRight();
    }
    if (chorusOn)
        chorus.processStereo(left, right);
    if (reverbOn)
        reverb.processStereo(left, right);
}
