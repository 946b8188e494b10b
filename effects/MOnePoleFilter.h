// First-order low-pass by the bilinear transform with pre-warping: the drive's smoothing filter
// at its oversampled rate.
#pragma once

#include "WUDFlush.h"

#include <cmath>

class MOnePoleFilter
{
public:
    // Designs 1 / (1 + s / wc) at the cutoff and clears the history.
    void setup(float cutoff, float rate)
    {
        const double c = 1.0 / std::tan(M_PI * double(cutoff) / double(rate));
        b0 = b1 = static_cast<float>(1.0 / (1.0 + c));
        a1 = static_cast<float>((1.0 - c) / (1.0 + c));
        x1 = y1 = 0.0f;
    }

    float process(float x)
    {
        const float y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    // Ends a decay that would otherwise run on into subnormal values.
    void flushTiny() { y1 = WUDFlushTiny(y1); }

    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;
};
