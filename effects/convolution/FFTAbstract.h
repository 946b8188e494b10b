// The transform interface the convolver is written against: real blocks of a power-of-two length
// in, split complex spectra of length / 2 + 1 bins out, and back.
#pragma once

#include <cstddef>

namespace audiofft
{

class FFTAbstract
{
public:
    virtual ~FFTAbstract() = default;

    // Prepares the tables for transforms of n points (a power of two, at least 2); 0 frees them.
    virtual void init(size_t n) = 0;
    // X[k] = sum of data[j] * e^(-2 pi i jk / n) for k = 0 .. n / 2, unscaled: re[k] and im[k],
    // with im[0] = im[n / 2] = 0 and re[n / 2] the value at half the sampling rate.
    virtual void forward(const float* data, float* re, float* im) = 0;
    // The inverse of forward, scaled by 1 / n, so that inverse(forward(x)) = x. The imaginary parts
    // of bins 0 and n / 2 are ignored.
    virtual void inverse(float* data, const float* re, const float* im) = 0;
};

} // namespace audiofft
