// Recursive effect states (filters, feedback lines) decay towards zero after the signal stops and
// would sit in the subnormal range for a long time, where arithmetic is many times slower when the
// host has not set flush-to-zero. The stages snap such states to zero instead.
#pragma once

#include <cmath>

// Below about -300 dB of full scale: inaudible, and far above the subnormal range, so a state
// that decays by less than this factor per sample never reaches it.
constexpr float WUDFlushThreshold = 1e-15f;

inline float WUDFlushTiny(float x)
{
    return std::fabs(x) < WUDFlushThreshold ? 0.0f : x;
}

// x limited to lo..hi, with NaN taken as fallback.
inline float WUDClampOr(float x, float lo, float hi, float fallback)
{
    if (!(x == x))
        return fallback;
    return x < lo ? lo : (x > hi ? hi : x);
}
