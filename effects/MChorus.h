// The stereo chorus of the effects chain: each channel reads its own short line at a delay that a
// sine sweeps, each line is fed the other line's output (cross feedback) and the result is mixed
// with the dry signal.
//
// Threads: the thread that processes owns it (the rack hands settings over to it).
#pragma once

#include "LinearSmoother.h"
#include "MDelayLine.h"
#include "MSineOscillator.h"
#include "WUDFlush.h"

class MChorus
{
public:
    // The lines hold 0.1 s at up to this rate; above it they keep this size, which still holds
    // far more than the longest read (about 312 values).
    static constexpr float maxLineRate = 768000.0f;

    MChorus();

    // False when the lines could not be allocated: the chorus must stay off.
    bool isReady() const { return lineL.isAllocated() && lineR.isAllocated(); }

    // Lines of 0.1 s (at least one value), cleared; sweeps at 0.7 and 0.9 Hz at the new rate.
    void setSampleRate(float rate);
    void setFrequencies(float left, float right)
    {
        lfoL.setFrequency(left);
        lfoR.setFrequency(right);
    }
    void setDepth(float depth) { depthSmoother.setTarget(depth); }
    void setMix(float mix) { mixSmoother.setTarget(mix); }

    void processStereo(float& left, float& right)
    {
        const float d = depthSmoother.next();
        const float sL = lfoL.tick();
        const float sR = lfoR.tick();
        delayL = static_cast<float>(baseDelay * 200.0f + (double(sL) + 1.01) * d * 100.0 + 0.002);
        delayR = static_cast<float>(baseDelay * 220.0f + (double(sR) + 1.01) * d * 100.0 + 0.0015);
        const float inL = left, inR = right;
        const float rL = lineL.read(delayL);
        const float rR = lineR.read(delayR);
        lineL.write(WUDFlushTiny(feedback * rR + inL));
        lineR.write(WUDFlushTiny(feedback * rL + inR));
        const float m = mixSmoother.next();
        left = (1.0f - m) * inL + m * rL;
        right = (1.0f - m) * inR + m * rR;
    }

    const MSineOscillator& getLeftOscillator() const { return lfoL; }
    const MSineOscillator& getRightOscillator() const { return lfoR; }
    const LinearSmoother& getDepthSmoother() const { return depthSmoother; }
    const LinearSmoother& getMixSmoother() const { return mixSmoother; }
    float getDelayLeft() const { return delayL; }
    float getDelayRight() const { return delayR; }
    int getLineSize() const { return lineL.getSize(); }

private:
    LinearSmoother depthSmoother;
    LinearSmoother mixSmoother;
    float baseDelay = 0.5f;
    float feedback = 0.45f;
    float delayL = 0.0f;
    float delayR = 0.0f;
    MSineOscillator lfoL;
    MSineOscillator lfoR;
    MDelayLine lineL;
    MDelayLine lineR;
};
