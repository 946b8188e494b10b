// The chorus's sweep: a sine from a phase that steps by a fixed increment per sample.
#pragma once

#include "WUDRoundedMath.h"

#include <cmath>

class MSineOscillator
{
public:
    static constexpr float period = 6.2831855f; // 2 pi as float
    // Chorus rates above this are no longer a sweep; non-finite rates count as 0.
    static constexpr float maxFrequency = 20.0f;

    // Frequency clamped to 0..20 Hz.
    void setFrequency(float f)
    {
        frequency = !(f >= 0.0f) ? 0.0f : (f > maxFrequency ? maxFrequency : f);
        updateIncrement();
    }
    void setSampleRate(float rate)
    {
        sampleRate = rate;
        updateIncrement();
    }

    // The sine of the phase before the step, the same in every build (glibc's sinf misrounds
    // about one phase in a thousand).
    float tick()
    {
        const float s = WUDSin(phase);
        phase += increment;
        if (phase >= period)
            phase -= period * std::floor(phase / period);
        return s;
    }

    float getFrequency() const { return frequency; }
    float getIncrement() const { return increment; }

private:
    void updateIncrement() { increment = sampleRate > 0.0f ? frequency * period / sampleRate : 0.0f; }

    float frequency = 440.0f;
    float phase = 0.0f;
    float sampleRate = 44100.0f;
    float increment = 440.0f * period / 44100.0f;
};
