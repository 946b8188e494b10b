// The reverb stage: the framework's juce::Reverb, held inside this wrapper so that only one source
// file of the engine sees the framework's headers. The reverb is stored in place (no allocation of
// its own); its comb and all-pass buffers are allocated by setSampleRate.
#pragma once

#include <cstddef>

class MReverb
{
public:
    MReverb();
    ~MReverb();
    MReverb(const MReverb&) = delete;
    MReverb& operator=(const MReverb&) = delete;

    // The reverb's own scaling applies: its dry gain is 2 x dryLevel, its wet gain 3 x wetLevel.
    void setParameters(float roomSize, float damping, float wetLevel, float dryLevel, float width);
    // Reallocates the buffers for the rate (above 0).
    void setSampleRate(double rate);
    void reset();
    void processStereo(float& left, float& right);

    struct Parameters
    {
        float roomSize, damping, wetLevel, dryLevel, width, freezeMode;
    };
    Parameters getParameters() const;

private:
    static constexpr size_t storageSize = 1024;
    alignas(16) unsigned char storage[storageSize];
};
