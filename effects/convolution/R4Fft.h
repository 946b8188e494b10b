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
    size_t size = 0;
    // Bit reversal of the n/2 complex positions: the forward stages read their input in that
    // order and the backward stages write their output in it.
    std::vector<int32_t> workIndex;
    // Twiddles of the radix-4 stages, then of the real split step (see R4Fft.cpp for the layout).
    std::vector<double> trigTable;
    size_t stageTableSize = 0; // doubles of trigTable that belong to the stages
    // n doubles: the n/2 complex values z[m] = x[2m] + i x[2m + 1] transformed in place.
    std::vector<double> work;
};

} // namespace audiofft
