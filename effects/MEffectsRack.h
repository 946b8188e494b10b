// The master effects chain on the first output pair: drive, speaker cabinet, delay (free or
// tempo-synchronised), chorus and reverb, each behind its own switch, run one sample at a time
// after the master filter, in that fixed order.
//
// Threads: the rack is one thread's, the audio thread's: applySettings and processSample run
// there, so the stages, their smoothers and the switches are never torn and nothing is locked or
// allocated. Settings changed on other threads reach it through MInstrument, which derives them on
// the audio thread from the record as it is at a block's start. setSampleRate runs while no sample
// is processed (prepareToPlay) and may allocate; settingsFor and the tempo may be read anywhere.
#pragma once

#include "MChorus.h"
#include "MDelay.h"
#include "MDistortion.h"
#include "MInstrumentParams.h"
#include "MReverb.h"

#include <atomic>
#include <cstdint>

class MEffectsRack
{
public:
    // Tempo divisions of the delay: sync value v (1 to 13) divides a whole note by divisions[v - 1].
    static constexpr int syncDivisionCount = 13;
    static constexpr float syncDivisions[syncDivisionCount] = {1, 2, 4, 8, 16, 32, 64, 3, 6, 12, 24, 48, 96};

    // Every stage off, at 48 kHz, 120 bpm in quarter notes; the stages ready to run.
    MEffectsRack();

    // Below any rate a host runs at. Far below it the reverb's comb buffers round to no samples at
    // all and its processing divides by their length.
    static constexpr double lowestSampleRate = 8000.0;

    // Re-derives the rate-dependent state (reverb and chorus buffers, delay lines cleared, delay
    // filters, the drive low-passes) and re-applies the settings in force at the new rate. A rate
    // below lowestSampleRate, or not a number, is ignored: the previous rate stays.
    void setSampleRate(double rate);
    // Used by the next applySettings for the tempo-synchronised delay times.
    void setTempo(float bpm, int beatUnit);
    // Puts the switches and the values of the enabled stages of the record in force, from the
    // next sample. The rack's thread. The record is read plainly: a live one that other threads
    // may write is passed as a copy taken with WUDLoadRecord, as MInstrument does.
    void applySettings(const MInstrumentParams& params);
    // One stereo sample of the first pair, in place. A non-finite input sample becomes 0.
    void processSample(float& left, float& right);

    // The values applySettings puts in force: the stages that are off get nothing.
    struct Settings
    {
        bool operator==(const Settings&) const = default;
        bool driveOn = false, cabinetOn = false, delayOn = false, chorusOn = false, reverbOn = false;
        float drive = 0.0f, driveGain = 0.0f, driveMix = 0.0f;
        float delaySecondsLeft = 0.0f, delaySecondsRight = 0.0f; // above 8 s: length unchanged
        float delayFeedback = 0.0f, delayMix = 0.0f;
        float chorusFrequency = 0.0f, chorusDepth = 0.0f, chorusMix = 0.0f;
        float reverbSize = 0.0f, reverbDamping = 0.0f, reverbWidth = 0.0f, reverbWet = 0.0f, reverbDry = 0.0f;
    };
    // The values applySettings puts in force for this record at the tempo last set (any thread).
    Settings settingsFor(const MInstrumentParams& params) const;
    // A delay time in seconds for a sync value (free time when 0 or out of range, or at no tempo).
    static double delaySeconds(int sync, float freeSeconds, float bpm, int beatUnit);

    double getSampleRate() const { return sampleRate; }
    float getTempo() const { return bpm.load(std::memory_order_relaxed); }
    int getBeatUnit() const { return beatUnit.load(std::memory_order_relaxed); }
    // The switches and stages as the audio thread last applied them (for that thread and tests).
    const Settings& getSettings() const { return applied; }
    bool isDriveOn() const { return driveOn; }
    bool isCabinetOn() const { return cabinetOn; }
    bool isDelayOn() const { return delayOn; }
    bool isChorusOn() const { return chorusOn; }
    bool isReverbOn() const { return reverbOn; }
    const MDelay& getDelay() const { return delay; }
    const MChorus& getChorus() const { return chorus; }
    const MDistortion& getDrive(int channel) const { return drive[channel]; }
    const MReverb& getReverb() const { return reverb; }

private:
    void apply(const Settings& s);

    MReverb reverb;
    MDelay delay;
    MDistortion drive[2];
    MDistortion cabinet[2];
    MChorus chorus;
    double sampleRate = 48000.0;
    bool driveOn = false;
    bool delayOn = false;
    bool chorusOn = false;
    bool reverbOn = false;
    bool cabinetOn = false;
    std::atomic<float> bpm{120.0f};
    std::atomic<int32_t> beatUnit{4};
    Settings applied; // the values in force
};
