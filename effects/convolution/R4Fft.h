// Real-input FFT in double precision: an n-point real transform computed as an n/2-point complex
// radix-4 transform of the interleaved even and odd samples plus a real split step. Floats are
// converted at the edges only; tables are built by init, so transforms never allocate.
#pragma once

#include "FFTAbstract.h"

#include <cstdint>
#include <vector>

namespace audiofft
{

class R4Fft final : public FFTAbstract
{
public:
    R4Fft() = default;
    ~R4Fft() override = default;

    // Sizes that are not a power of two of at least 2 leave the transform empty (size 0), and an
    // empty transform outputs nothing. May throw std::bad_alloc when the size changes.
    void init(size_t n) override;
    void forward(const float* data, float* re, float* im) override;
    void inverse(float* data, const float* re, const float* im) override;

    size_t getSize() const { return size; }

private:
    void complexTransform(bool backward);
    void bitReverse();

    size_t size = 0;
    // Pairs (i, j), i < j, of complex positions that the bit-reversal permutation exchanges.
    std::vector<int32_t> workIndex;
    // For every radix-4 stage of length L, for j < L/4: w^j, w^2j, w^3j (re, im) with
    // w = e^(-2 pi i / L); then cos and sin of 2 pi k / n for k = 1 .. n/4 for the split step.
    std::vector<double> trigTable;
    // n doubles transformed in place. Between the steps it holds the packed real spectrum:
    // [0] = R[0], [1] = R[n/2], [2k] = R[k], [2k + 1] = I[k] for 0 < k < n/2, where
    // R[k] = sum x[j] cos(2 pi jk / n) and I[k] = sum x[j] sin(2 pi jk / n).
    std::vector<double> work;
};

} // namespace audiofft
