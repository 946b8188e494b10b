// The stereo feedback delay of the effects chain: two independent lines with their own lengths, a
// common feedback with no cross-feed, a wet path through a low-pass and a high-pass per channel
// and a smoothed dry/wet mix. The lines hold 8 s at 192 kHz and are allocated once, at
// construction, so no time or rate change allocates.
//
// Threads: the thread that processes owns it (the rack hands settings over to it).
#pragma once

#include "LinearSmoother.h"
#include "MBiquadFilter.h"

#include <memory>

class MDelay
{
public:
    // Values per line: 8 s at 192 kHz.
    static constexpr int lineLength = 1536000;
    static constexpr float maxSeconds = 8.0f;

    // Lines cleared, lengths and feedback those of a new instrument at 48 kHz (0.25 s, 0.01),
    // filters designed for 48 kHz, mix ramping from 0 to 1.
    MDelay();

    // False when the lines could not be allocated: the delay must stay off.
    bool isReady() const { return lineL != nullptr && lineR != nullptr; }

    // Length int(seconds x rate), clamped to the line. A time above 8 s or not a number leaves
    // the length as it was.
    void setTimeLeft(float seconds, float sampleRate) { setTime(lenL, seconds, sampleRate); }
    void setTimeRight(float seconds, float sampleRate) { setTime(lenR, seconds, sampleRate); }
    void setFeedback(float value) { feedback = value; }
    void setMix(float mix) { mixSmoother.setTarget(mix); }
    void resetMix(int steps) { mixSmoother.reset(steps); }

    // The wet path's filters: high-pass at 150 Hz, low-pass at 12 kHz (at most 0.45 x the rate, so
    // the design stays below Nyquist at low rates), Q 1/sqrt(2).
    void designFilters(double sampleRate);
    // Zeroes both lines, positions and outputs.
    void clear();

    // One stereo sample; the results are in getOutLeft and getOutRight.
    void processStereo(float left, float right)
    {
        const float rL = lineL[posL];
        lineL[posL] = WUDFlushTiny(rL * feedback + left);
        ++posL;
        const float rR = lineR[posR];
        lineR[posR] = WUDFlushTiny(rR * feedback + right);
        ++posR;
        const float m = mixSmoother.next();
        outL = (1.0f - m) * left + m * highPass[0].processSample(lowPass[0].processSample(rL));
        outR = (1.0f - m) * right + m * highPass[1].processSample(lowPass[1].processSample(rR));
        if (posL >= lenL)
            posL = 0;
        if (posR >= lenR)
            posR = 0;
    }

    float getOutLeft() const { return outL; }
    float getOutRight() const { return outR; }
    int getLengthLeft() const { return lenL; }
    int getLengthRight() const { return lenR; }
    float getFeedback() const { return feedback; }
    const LinearSmoother& getMixSmoother() const { return mixSmoother; }

private:
    static void setTime(int& length, float seconds, float sampleRate);

    int posL = 0;
    int posR = 0;
    int lenL = 12000;
    int lenR = 12000;
    float outL = 0.0f;
    float outR = 0.0f;
    float feedback = 0.01f;
    LinearSmoother mixSmoother;
    std::unique_ptr<float[]> lineL;
    std::unique_ptr<float[]> lineR;
    MBiquadFilter highPass[2];
    MBiquadFilter lowPass[2];
};
