// Vector routines of the convolver. Each picks an AVX2 version at run time when the processor
// has AVX2 and FMA, and an SSE2 version (the x86-64 baseline) otherwise.
#pragma once

#include "SpectrumBuffer.h"

#include <cstddef>

namespace fftconvolver
{

// re[k] += reA[k] * reB[k] - imA[k] * imB[k]; im[k] += reA[k] * imB[k] + imA[k] * reB[k].
void multiplyAccumulateSpectra(float* re, float* im, const float* reA, const float* imA, const float* reB,
                               const float* imB, size_t len);
// The same over result.size bins.
void multiplyAccumulateSpectra(SpectrumBuffer& result, const SpectrumBuffer& a, const SpectrumBuffer& b);

// out[k] = a[k] + b[k].
void addBuffers(float* out, const float* a, const float* b, size_t len);

// Sum of a[k] * b[k] for k < len.
float dotProduct(const float* a, const float* b, size_t len);

// re + i im = the sum over p < count of (reA[p] + i imA[p]) * (reB[p] + i imB[p]), bin by bin over
// len bins: the products of many spectrum pairs summed without storing partial sums.
void sumSpectraProducts(float* re, float* im, const float* const* reA, const float* const* imA,
                        const float* const* reB, const float* const* imB, size_t count, size_t len);

} // namespace fftconvolver
