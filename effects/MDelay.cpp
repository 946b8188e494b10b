/*
 * Sets up the delay's lines, lengths and wet-path filters. The lines are allocated once, in the
 * constructor, and every later call only writes into them.
 */
#include "MDelay.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

constexpr int smootherSteps = 441;
constexpr double highPassHz = 150.0;
constexpr double lowPassHz = 12000.0;
constexpr double maxCornerOfRate = 0.45; // keeps a corner below Nyquist with room to spare
constexpr double butterworthQ = static_cast<float>(0.70710678118654752); // 1/sqrt(2), as float

} // namespace

MDelay::MDelay()
{
    mixSmoother.reset(smootherSteps);
    mixSmoother.setTarget(1.0f);
    // With nothrow a failed allocation gives null; both lines are then dropped together, so
    // isReady stays false and clear skips the fill.
    lineL.reset(new (std::nothrow) float[lineLength]);
    lineR.reset(new (std::nothrow) float[lineLength]);
    if (!isReady())
    {
        lineL.reset();
        lineR.reset();
    }
    clear();
    designFilters(48000.0);
}

void MDelay::setTime(int& length, float seconds, float sampleRate)
{
    // Written negated so that NaN is refused along with times above 8 s; a negative time passes
    // and clamps to length 0.
    if (!(seconds <= maxSeconds))
        return;
    // The product truncated toward zero, held inside the line (rates above 192 kHz).
    const float samples = seconds * sampleRate;
    if (!(samples == samples))
        return;
    // 0.25 s at 48 kHz gives 12000 values; 8 s at 384 kHz gives 3072000, clamped to 1536000.
    length = static_cast<int>(std::clamp(samples, 0.0f, static_cast<float>(lineLength)));
}

void MDelay::designFilters(double sampleRate)
{
    // At 22.05 kHz the low-pass corner becomes 0.45 x 22050 = 9922.5 Hz; the high-pass corner
    // stays at 150 Hz for rates above about 333 Hz.
    const double lowPassCorner = std::min(lowPassHz, maxCornerOfRate * sampleRate);
    const double highPassCorner = std::min(highPassHz, maxCornerOfRate * sampleRate);
    for (int i = 0; i < 2; ++i)
    {
        highPass[i].setup(MBiquadFilter::highPass, highPassCorner, sampleRate, butterworthQ);
        lowPass[i].setup(MBiquadFilter::lowPass, lowPassCorner, sampleRate, butterworthQ);
    }
}

void MDelay::clear()
{
    if (isReady())
    {
        std::fill_n(lineL.get(), lineLength, 0.0f);
        std::fill_n(lineR.get(), lineLength, 0.0f);
    }
    posL = posR = 0;
    outL = outR = 0.0f;
}
