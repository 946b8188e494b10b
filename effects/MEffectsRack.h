// The master effects chain on the first output pair: drive, speaker cabinet, delay, chorus and
// reverb, each behind its own switch, run one sample at a time after the master filter. This is
// the chain's interface with every stage passing the signal through unchanged; the stages come
// with their own units.
#pragma once

#include "MInstrumentParams.h"

class MEffectsRack
{
public:
    MEffectsRack() = default;

    // The rate of the samples processSample will get. Allocates nothing on the audio thread.
    void setSampleRate(double rate);
    // The host's tempo and time-signature denominator, for the tempo-synchronised delay.
    void setTempo(float bpm, int denominator);
    // Takes the switches and values of the effect fields. Runs on the audio, message and loading
    // threads; allocates nothing.
    void applySettings(const MInstrumentParams& params);
    // One stereo sample of pair 0, in place.
    void processSample(float& left, float& right);
    // Clears the stages' state (delay lines, reverb tails).
    void reset();

    double getSampleRate() const { return sampleRate; }
    float getTempo() const { return bpm; }
    int getBeatUnit() const { return beatUnit; }
    bool isDriveOn() const { return driveOn; }
    bool isCabinetOn() const { return cabinetOn; }
    bool isDelayOn() const { return delayOn; }
    bool isChorusOn() const { return chorusOn; }
    bool isReverbOn() const { return reverbOn; }

private:
    double sampleRate = 48000.0;
    bool driveOn = false;
    bool delayOn = false;
    bool chorusOn = false;
    bool reverbOn = false;
    bool cabinetOn = false;
    float bpm = 120.0f;
    int beatUnit = 4;
};
