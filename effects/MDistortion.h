// One channel of the first two stages of the effects chain. The drive models an overdrive pedal
// at eight times the sample rate: a pre-gain, an RC network whose mid gain rises with the drive
// setting, a diode-clipper curve read from a table and a one-pole low-pass, then a dry/wet mix.
// The cabinet convolves with a fixed speaker-cabinet impulse response between fixed gains. The
// rack runs only the drive of two units and only the cabinet of two others.
//
// Threads: every method but the constructor runs on the thread that processes (the rack hands
// settings over to it); processDrive and processCabinet allocate nothing.
#pragma once

#include "ImprovConv.h"
#include "LinearSmoother.h"
#include "MOnePoleFilter.h"

class MDistortion
{
public:
    MDistortion();

    // One step of the drive smoother toward drive (clamped to 0..1; NaN as 0); while it moves,
    // or when the rate is not the one of the last design, the network is designed for drive at
    // eight times sampleRate.
    void setDrive(float drive, double sampleRate);
    void setGain(float gain) { gainSmoother.setTarget(gain); }
    void setMix(float mix) { mixSmoother.setTarget(mix); }

    void processDrive(float& sample);
    void processCabinet(float& sample);

    // Redesigns the low-pass and clears the network's history.
    void resetFilters();

    // False when the convolver could not get its memory: the cabinet must stay off.
    bool hasCabinet() const { return cabinetLoaded; }

    float getDesignedDrive() const { return designedDrive; }
    float getUnitSampleRate() const { return unitSampleRate; }
    const LinearSmoother& getDriveSmoother() const { return driveSmoother; }
    const LinearSmoother& getGainSmoother() const { return gainSmoother; }
    const LinearSmoother& getMixSmoother() const { return mixSmoother; }

    // Sub-samples per input sample.
    static constexpr int oversampling = 8;
    // The reciprocal of the curve's end value 0.16073039, so full saturation reaches 1.
    static constexpr float outputGain = 6.2215986f;

private:
    void designNetwork(float drive, double sampleRate);
    void clearNetwork() { x1 = x2 = y1 = y2 = 0.0f; }

    float lastInput = 0.0f;
    // The network, normalised by a0 at design time (in double, before rounding to float).
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    MOnePoleFilter lowPass;
    const float* curve = nullptr;
    float designedDrive = 0.99f;
    LinearSmoother driveSmoother;
    LinearSmoother gainSmoother;
    LinearSmoother mixSmoother;
    float unitSampleRate = 44100.0f;
    fftconvolver::ImprovConv convolver;
    bool cabinetLoaded = false;
};
