#include "MLFO.h"

#include "MInstrumentParams.h"
#include "WUDRoundedMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr float kDefaultSampleRate = 44100.0f;
constexpr float kDefaultRateHz = 3.0f;
} // namespace

MLFO::MLFO() : sampleRate(kDefaultSampleRate), increment(0)
{
    setShape(WUDLfoShapeTriangle);
    setRate(kDefaultRateHz);
}

void MLFO::setShape(int newShape)
{
    // A setting change hands every setting over, mostly with the shape unchanged.
    if (newShape != shape && buildTable(newShape, table))
        shape = newShape;
}

bool MLFO::buildTable(int shape, float (&out)[kTableSize + 1])
{
    constexpr int kQuarter = kTableSize / 4;
    constexpr int kHalf = kTableSize / 2;
    switch (shape)
    {
    case WUDLfoShapeTriangle:
        for (int k = 0; k < kTableSize; ++k)
        {
            const float q = static_cast<float>(kQuarter);
            if (k < kQuarter)
                out[k] = static_cast<float>(k) / q;
            else if (k < 3 * kQuarter)
                out[k] = static_cast<float>(kHalf - k) / q;
            else
                out[k] = static_cast<float>(k - kTableSize) / q;
        }
        out[kTableSize] = 0.0f;
        break;
    case WUDLfoShapeSin:
    {
        // Pi in single precision, so the guard entry is sin of the float 2 pi, a hair above 0.
        // The sine is rounded from double precision: glibc's sinf misrounds entries 12 and 23.
        constexpr float kPi = 3.1415927f;
        for (int k = 0; k <= kTableSize; ++k)
            out[k] = WUDSin(2.0f * kPi * static_cast<float>(k) / static_cast<float>(kTableSize));
        break;
    }
    case WUDLfoShapeSaw:
        // Rises from -1 to exactly 1 at the last entry, then drops back to -1.
        for (int k = 0; k < kTableSize; ++k)
            out[k] = static_cast<float>(k) / static_cast<float>(kTableSize - 1) * 2.0f - 1.0f;
        out[kTableSize] = -1.0f;
        break;
    case WUDLfoShapeSquare:
        for (int k = 0; k < kTableSize; ++k)
            out[k] = k < kHalf ? 1.0f : -1.0f;
        out[kTableSize] = 1.0f;
        break;
    case WUDLfoShapeExponent:
    {
        // Rises exponentially from -1 to 1 over the first half and falls back over the second.
        const float e = WUDExp(1.0f);
        for (int k = 0; k < kTableSize; ++k)
        {
            const int steps = k < kHalf ? k : kTableSize - k;
            const float x = static_cast<float>(steps) / static_cast<float>(kHalf);
            out[k] = (WUDExp(x) - 1.0f) / (e - 1.0f) * 2.0f - 1.0f;
        }
        out[kTableSize] = -1.0f;
        break;
    }
    default:
        return false;
    }
    return true;
}

void MLFO::setSampleRate(float rate)
{
    sampleRate = rate > 0.0f ? rate : kDefaultSampleRate;
}

void MLFO::setRate(float hz)
{
    increment = incrementFor(hz, sampleRate);
}

uint32_t MLFO::incrementFor(float hz, float rate)
{
    // Phase units per second over the rate: one period is 2^32 units, 256 entries of 2^24.
    constexpr float kEntryUnits = 16777216.0f; // 2^24
    const float units = hz * static_cast<float>(kTableSize) / rate * kEntryUnits;
    // A float-to-integer conversion out of range is undefined, so go through a saturated 64-bit
    // value (NaN gives 0) and keep its low 32 bits: negative rates then run the phase backwards.
    constexpr float kInt64Limit = 9223372036854775808.0f; // 2^63
    int64_t whole = 0;
    if (units >= kInt64Limit)
        whole = std::numeric_limits<int64_t>::max();
    else if (units < -kInt64Limit)
        whole = std::numeric_limits<int64_t>::min();
    else if (!std::isnan(units))
        whole = static_cast<int64_t>(units);
    return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}
