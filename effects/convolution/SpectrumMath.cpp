/*
 * Provides vector kernels for split complex spectra and float arrays: multiply-accumulate of two
 * spectra, element-wise addition, dot product, and a sum of products over many spectrum pairs.
 * Each comes in an SSE2 version and an AVX2 with FMA version, gathered into a SpectrumKernels set.
 * kernels picks the AVX2 set once, on first use, when the processor supports it, and otherwise the
 * SSE2 set. The public functions at the end only forward to the chosen set, so callers never see
 * which one runs.
 */
#include "SpectrumMath.h"

#include <immintrin.h>

namespace fftconvolver
{

namespace
{

// ---- SSE2 (x86-64 baseline) ----

void macSse(float* re, float* im, const float* reA, const float* imA, const float* reB, const float* imB,
            size_t len)
{
    // Four bins go through each vector pass and the scalar loop takes the rest; for example, len
    // 10 runs 8 bins vectorised and 2 scalar.
    size_t k = 0;
    for (; k + 4 <= len; k += 4)
    {
        const __m128 ar = _mm_loadu_ps(reA + k), ai = _mm_loadu_ps(imA + k);
        const __m128 br = _mm_loadu_ps(reB + k), bi = _mm_loadu_ps(imB + k);
        // (ar + i ai)(br + i bi) = (ar br - ai bi) + i (ar bi + ai br). The product is added to
        // what re and im already hold, so repeated calls accumulate.
        const __m128 r = _mm_sub_ps(_mm_mul_ps(ar, br), _mm_mul_ps(ai, bi));
        const __m128 i = _mm_add_ps(_mm_mul_ps(ar, bi), _mm_mul_ps(ai, br));
        _mm_storeu_ps(re + k, _mm_add_ps(_mm_loadu_ps(re + k), r));
        _mm_storeu_ps(im + k, _mm_add_ps(_mm_loadu_ps(im + k), i));
    }
    for (; k < len; ++k)
    {
        re[k] += reA[k] * reB[k] - imA[k] * imB[k];
        im[k] += reA[k] * imB[k] + imA[k] * reB[k];
    }
}

// Each group is loaded before it is stored at the same index, so out may be the same array as a or
// b.
void addSse(float* out, const float* a, const float* b, size_t len)
{
    size_t k = 0;
    for (; k + 4 <= len; k += 4)
        _mm_storeu_ps(out + k, _mm_add_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)));
    for (; k < len; ++k)
        out[k] = a[k] + b[k];
}

// movehl adds lanes 2 and 3 onto 0 and 1, then the shuffle adds lane 1 onto lane 0; for example,
// (1, 2, 3, 4) gives pairs (4, 6) and then 10.
float horizontalSum(__m128 v)
{
    const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

// Four accumulators cover 16 floats per pass, then a 4-wide loop and a scalar loop finish; for
// example, len 37 runs 32, 4 and 1. The summation order differs from a plain loop, so the last
// bits can differ from a scalar sum.
float dotSse(const float* a, const float* b, size_t len)
{
    __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
    size_t k = 0;
    for (; k + 16 <= len; k += 16)
    {
        s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)));
        s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(a + k + 4), _mm_loadu_ps(b + k + 4)));
        s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(a + k + 8), _mm_loadu_ps(b + k + 8)));
        s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(a + k + 12), _mm_loadu_ps(b + k + 12)));
    }
    for (; k + 4 <= len; k += 4)
        s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)));
    float sum = horizontalSum(_mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3)));
    for (; k < len; ++k)
        sum += a[k] * b[k];
    return sum;
}

// Bins from..len - 1 of sumSpectraProducts, left over by the vector loops.
void sumProductsScalar(float* re, float* im, const float* const* reA, const float* const* imA,
                       const float* const* reB, const float* const* imB, size_t count, size_t from,
                       size_t len)
{
    // Unlike macSse this overwrites re[k] and im[k] rather than adding to them; with count 0 the
    // bins become zero.
    for (size_t k = from; k < len; ++k)
    {
        float r = 0.0f, i = 0.0f;
        for (size_t p = 0; p < count; ++p)
        {
            r += reA[p][k] * reB[p][k] - imA[p][k] * imB[p][k];
            i += reA[p][k] * imB[p][k] + imA[p][k] * reB[p][k];
        }
        re[k] = r;
        im[k] = i;
    }
}

// Eight bins are handled per outer pass, summed over every pair p, and the result overwrites re
// and im. Bins past the last whole group of eight go to sumProductsScalar; for example, len 20
// runs 16 vectorised and 4 scalar.
void sumProductsSse(float* re, float* im, const float* const* reA, const float* const* imA,
                    const float* const* reB, const float* const* imB, size_t count, size_t len)
{
    size_t k = 0;
    for (; k + 8 <= len; k += 8)
    {
        // Separate sums for the four partial products keep the dependency chains short.
        __m128 rr0 = _mm_setzero_ps(), ii0 = _mm_setzero_ps(), ri0 = _mm_setzero_ps(), ir0 = _mm_setzero_ps();
        __m128 rr1 = _mm_setzero_ps(), ii1 = _mm_setzero_ps(), ri1 = _mm_setzero_ps(), ir1 = _mm_setzero_ps();
        for (size_t p = 0; p < count; ++p)
        {
            const __m128 ar0 = _mm_loadu_ps(reA[p] + k), ai0 = _mm_loadu_ps(imA[p] + k);
            const __m128 br0 = _mm_loadu_ps(reB[p] + k), bi0 = _mm_loadu_ps(imB[p] + k);
            const __m128 ar1 = _mm_loadu_ps(reA[p] + k + 4), ai1 = _mm_loadu_ps(imA[p] + k + 4);
            const __m128 br1 = _mm_loadu_ps(reB[p] + k + 4), bi1 = _mm_loadu_ps(imB[p] + k + 4);
            rr0 = _mm_add_ps(rr0, _mm_mul_ps(ar0, br0));
            ii0 = _mm_add_ps(ii0, _mm_mul_ps(ai0, bi0));
            ri0 = _mm_add_ps(ri0, _mm_mul_ps(ar0, bi0));
            ir0 = _mm_add_ps(ir0, _mm_mul_ps(ai0, br0));
            rr1 = _mm_add_ps(rr1, _mm_mul_ps(ar1, br1));
            ii1 = _mm_add_ps(ii1, _mm_mul_ps(ai1, bi1));
            ri1 = _mm_add_ps(ri1, _mm_mul_ps(ar1, bi1));
            ir1 = _mm_add_ps(ir1, _mm_mul_ps(ai1, br1));
        }
        // The real part is the sum of ar br minus the sum of ai bi, and the imaginary part the sum
        // of both cross products, as in macSse.
        _mm_storeu_ps(re + k, _mm_sub_ps(rr0, ii0));
        _mm_storeu_ps(im + k, _mm_add_ps(ri0, ir0));
        _mm_storeu_ps(re + k + 4, _mm_sub_ps(rr1, ii1));
        _mm_storeu_ps(im + k + 4, _mm_add_ps(ri1, ir1));
    }
    sumProductsScalar(re, im, reA, imA, reB, imB, count, k, len);
}

// ---- AVX2 with FMA, chosen at run time ----

#define QRV_AVX2 __attribute__((target("avx2,fma")))

// fmadd gives a b + c and fnmadd gives c - a b, so r = re + ar br - ai bi. Fused rounding means
// results can differ slightly from the SSE2 path.
QRV_AVX2 void macAvx2(float* re, float* im, const float* reA, const float* imA, const float* reB,
                      const float* imB, size_t len)
{
    size_t k = 0;
    for (; k + 8 <= len; k += 8)
    {
        const __m256 ar = _mm256_loadu_ps(reA + k), ai = _mm256_loadu_ps(imA + k);
        const __m256 br = _mm256_loadu_ps(reB + k), bi = _mm256_loadu_ps(imB + k);
        const __m256 r = _mm256_fnmadd_ps(ai, bi, _mm256_fmadd_ps(ar, br, _mm256_loadu_ps(re + k)));
        const __m256 i = _mm256_fmadd_ps(ai, br, _mm256_fmadd_ps(ar, bi, _mm256_loadu_ps(im + k)));
        _mm256_storeu_ps(re + k, r);
        _mm256_storeu_ps(im + k, i);
    }
    // Clean upper register halves before any SSE code runs, or every SSE instruction after this
    // pays for merging them.
    _mm256_zeroupper();
    // The fewer than eight bins left go through macSse, which takes one more group of four and
    // then single bins; for example, len 13 runs 8, 4 and 1.
    macSse(re + k, im + k, reA + k, imA + k, reB + k, imB + k, len - k);
}

// Eight floats go through each pass and the rest are added one at a time; out may be a or b, as in
// addSse.
QRV_AVX2 void addAvx2(float* out, const float* a, const float* b, size_t len)
{
    size_t k = 0;
    for (; k + 8 <= len; k += 8)
        _mm256_storeu_ps(out + k, _mm256_add_ps(_mm256_loadu_ps(a + k), _mm256_loadu_ps(b + k)));
    for (; k < len; ++k)
        out[k] = a[k] + b[k];
}

// Four 8-wide accumulators take 32 floats per pass, then an 8-wide loop and single values finish.
QRV_AVX2 float dotAvx2(const float* a, const float* b, size_t len)
{
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(),
           s3 = _mm256_setzero_ps();
    size_t k = 0;
    for (; k + 32 <= len; k += 32)
    {
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + k), _mm256_loadu_ps(b + k), s0);
        s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + k + 8), _mm256_loadu_ps(b + k + 8), s1);
        s2 = _mm256_fmadd_ps(_mm256_loadu_ps(a + k + 16), _mm256_loadu_ps(b + k + 16), s2);
        s3 = _mm256_fmadd_ps(_mm256_loadu_ps(a + k + 24), _mm256_loadu_ps(b + k + 24), s3);
    }
    for (; k + 8 <= len; k += 8)
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + k), _mm256_loadu_ps(b + k), s0);
    const __m256 s = _mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3));
    // The upper 128-bit half is added onto the lower one so the SSE2 horizontalSum can finish the
    // reduction.
    float sum = horizontalSum(_mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1)));
    for (; k < len; ++k)
        sum += a[k] * b[k];
    return sum;
}

// This has the same layout as sumProductsSse, but with 16 bins per outer pass and fused
// multiply-adds.
QRV_AVX2 void sumProductsAvx2(float* re, float* im, const float* const* reA, const float* const* imA,
                              const float* const* reB, const float* const* imB, size_t count, size_t len)
{
    size_t k = 0;
    for (; k + 16 <= len; k += 16)
    {
        __m256 rr0 = _mm256_setzero_ps(), ii0 = _mm256_setzero_ps(), ri0 = _mm256_setzero_ps(),
               ir0 = _mm256_setzero_ps();
        __m256 rr1 = _mm256_setzero_ps(), ii1 = _mm256_setzero_ps(), ri1 = _mm256_setzero_ps(),
               ir1 = _mm256_setzero_ps();
        for (size_t p = 0; p < count; ++p)
        {
            const __m256 ar0 = _mm256_loadu_ps(reA[p] + k), ai0 = _mm256_loadu_ps(imA[p] + k);
            const __m256 br0 = _mm256_loadu_ps(reB[p] + k), bi0 = _mm256_loadu_ps(imB[p] + k);
            const __m256 ar1 = _mm256_loadu_ps(reA[p] + k + 8), ai1 = _mm256_loadu_ps(imA[p] + k + 8);
            const __m256 br1 = _mm256_loadu_ps(reB[p] + k + 8), bi1 = _mm256_loadu_ps(imB[p] + k + 8);
            rr0 = _mm256_fmadd_ps(ar0, br0, rr0);
            ii0 = _mm256_fmadd_ps(ai0, bi0, ii0);
            ri0 = _mm256_fmadd_ps(ar0, bi0, ri0);
            ir0 = _mm256_fmadd_ps(ai0, br0, ir0);
            rr1 = _mm256_fmadd_ps(ar1, br1, rr1);
            ii1 = _mm256_fmadd_ps(ai1, bi1, ii1);
            ri1 = _mm256_fmadd_ps(ar1, bi1, ri1);
            ir1 = _mm256_fmadd_ps(ai1, br1, ir1);
        }
        _mm256_storeu_ps(re + k, _mm256_sub_ps(rr0, ii0));
        _mm256_storeu_ps(im + k, _mm256_add_ps(ri0, ir0));
        _mm256_storeu_ps(re + k + 8, _mm256_sub_ps(rr1, ii1));
        _mm256_storeu_ps(im + k + 8, _mm256_add_ps(ri1, ir1));
    }
    _mm256_zeroupper();
    // The bins left after the last whole group of 16 are summed by the scalar code, after the
    // upper halves are cleared as in macAvx2.
    sumProductsScalar(re, im, reA, imA, reB, imB, count, k, len);
}

// The choice is made once: the function-local static is initialised on the first call, and every
// later call returns the same set.
const SpectrumKernels& kernels()
{
    static const SpectrumKernels& chosen = avx2Kernels() != nullptr ? *avx2Kernels() : baselineKernels();
    return chosen;
}

} // namespace

// This SSE2 set needs no processor check, since SSE2 is part of the x86-64 baseline.
const SpectrumKernels& baselineKernels()
{
    static const SpectrumKernels set{macSse, addSse, dotSse, sumProductsSse};
    return set;
}

// Both AVX2 and FMA must be present because the kernels use fmadd and fnmadd. __builtin_cpu_init
// runs before the feature queries, and the lambda runs only once.
const SpectrumKernels* avx2Kernels()
{
    static const SpectrumKernels set{macAvx2, addAvx2, dotAvx2, sumProductsAvx2};
    static const bool available = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return available ? &set : nullptr;
}

void multiplyAccumulateSpectra(float* re, float* im, const float* reA, const float* imA, const float* reB,
                               const float* imB, size_t len)
{
    kernels().multiplyAccumulate(re, im, reA, imA, reB, imB, len);
}

// result.size gives the bin count, so a and b must hold at least that many bins.
void multiplyAccumulateSpectra(SpectrumBuffer& result, const SpectrumBuffer& a, const SpectrumBuffer& b)
{
    kernels().multiplyAccumulate(result.re.get(), result.im.get(), a.re.get(), a.im.get(), b.re.get(),
                                 b.im.get(), result.size);
}

void addBuffers(float* out, const float* a, const float* b, size_t len)
{
    kernels().add(out, a, b, len);
}

float dotProduct(const float* a, const float* b, size_t len)
{
    return kernels().dot(a, b, len);
}

// The result overwrites re and im rather than accumulating into them: for each bin k, it is the
// sum over p of (reA[p] + i imA[p])(reB[p] + i imB[p]).
void sumSpectraProducts(float* re, float* im, const float* const* reA, const float* const* imA,
                        const float* const* reB, const float* const* imB, size_t count, size_t len)
{
    kernels().sumProducts(re, im, reA, imA, reB, imB, count, len);
}

} // namespace fftconvolver
