// The second-order filter of the delay's wet path: cookbook low-pass or high-pass coefficients,
// direct form I in single precision, with a history that never settles into subnormal values.
#pragma once

#include "WUDFlush.h"

class MBiquadFilter
{
public:
    enum Type
    {
        lowPass = 0,
        highPass = 1,
    };

    // Designs the filter in double precision and keeps the history. Returns false, leaving the
    // filter as it was, for a rate not above 0, a Q not above 0 or a non-finite argument.
    bool setup(int type, double frequency, double sampleRate, double q);

    float processSample(float x)
    {
        const float y = WUDFlushTiny(b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() { x1 = x2 = y1 = y2 = 0.0f; }

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
