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

// The routines above for one instruction set. The public functions call the best set the
// processor has; the sets are listed here so that each can be tested on any machine that runs it.
struct SpectrumKernels
{
    void (*multiplyAccumulate)(float* re, float* im, const float* reA, const float* imA, const float* reB,
                               const float* imB, size_t len);
    void (*add)(float* out, const float* a, const float* b, size_t len);
    float (*dot)(const float* a, const float* b, size_t len);
    void (*sumProducts)(float* re, float* im, const float* const* reA, const float* const* imA,
                        const float* const* reB, const float* const* imB, size_t count, size_t len);
};

const SpectrumKernels& baselineKernels();
// Null when the processor lacks AVX2 or FMA.
const SpectrumKernels* avx2Kernels();

} // namespace fftconvolver
