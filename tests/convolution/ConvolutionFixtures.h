// Signals, impulses and the direct convolution that the convolution tests and benchmarks share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace convolutionfixtures
{

inline std::vector<float> randomSignal(size_t length, uint32_t seed, float amplitude = 1.0f)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-amplitude, amplitude);
    std::vector<float> signal(length);
    for (float& x : signal)
        x = value(generator);
    return signal;
}

// A stand-in for the speaker cabinet's response with its shape: 4,352 values on a 16-bit grid, a
// short negative lead-in, a peak of 0.98767 at index 16, most energy in the first few hundred
// values, a faint tail up to index 4,273 and 78 zeros at the end.
inline std::vector<float> cabinetLikeImpulse()
{
    constexpr size_t length = 4352, kept = 4274, peak = 16;
    constexpr double step = 1.0 / 32768.0;
    std::mt19937 generator(4352);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<float> h(length, 0.0f);
    for (size_t n = 0; n < kept; ++n)
    {
        double v;
        if (n < peak)
            v = -0.0042 - 0.004 * std::sin(double(n) * 0.2);
        else
            v = 0.98767 * std::exp(-double(n - peak) / 60.0) * std::cos(double(n - peak) * 0.07) +
                0.05 * std::exp(-double(n) / 200.0) * noise(generator) +
                0.002 * std::exp(-double(n) / 1700.0) * noise(generator);
        h[n] = float(std::round(v / step) * step);
    }
    h[peak] = float(std::round(0.98767 / step) * step);
    h[kept - 1] = float(3 * step); // the faint tail reaches the last kept value
    return h;
}

// y[t] = sum of h[k] x[t - k] over the input's length, in double.
inline std::vector<double> directConvolution(const std::vector<float>& x, const float* h, size_t hLength)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t t = 0; t < x.size(); ++t)
    {
        double sum = 0.0;
        const size_t taps = std::min(hLength, t + 1);
        for (size_t k = 0; k < taps; ++k)
            sum += double(h[k]) * double(x[t - k]);
        y[t] = sum;
    }
    return y;
}

inline double sumOfMagnitudes(const float* h, size_t length)
{
    double sum = 0.0;
    for (size_t k = 0; k < length; ++k)
        sum += std::fabs(double(h[k]));
    return sum;
}

} // namespace convolutionfixtures
