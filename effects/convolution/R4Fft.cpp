#include "R4Fft.h"

#include <bit>
#include <cmath>
#include <emmintrin.h>
#include <numbers>

namespace audiofft
{

namespace
{

// One complex value (re, im) per SSE2 register: the x86-64 baseline, so no dispatch is needed.
using Complex = __m128d;

inline Complex load(const double* p)
{
    return _mm_loadu_pd(p);
}
inline void store(double* p, Complex v)
{
    _mm_storeu_pd(p, v);
}
inline Complex swapParts(Complex v)
{
    return _mm_shuffle_pd(v, v, 1);
}
inline Complex conjugate(Complex v)
{
    return _mm_xor_pd(v, _mm_set_pd(-0.0, 0.0));
}

// v * w, with w given as (wr, wr) and (-wi, wi).
inline Complex multiply(Complex v, Complex wRe, Complex wIm)
{
    return _mm_add_pd(_mm_mul_pd(v, wRe), _mm_mul_pd(swapParts(v), wIm));
}

inline void radix2Stage(double* x, size_t count)
{
    for (size_t start = 0; start < count; start += 2)
    {
        double* p = x + 2 * start;
        const Complex a = load(p), b = load(p + 2);
        store(p, _mm_add_pd(a, b));
        store(p + 2, _mm_sub_pd(a, b));
    }
}

// One radix-4 decimation-in-frequency butterfly of the inverse transform, on four complex values
// a quarter apart. The outputs go out in bit-reversed order (sum, then the bins of twice, once and
// three times the twiddle), so that radix-4 and radix-2 stages mix freely and one bit reversal
// ends the transform. w holds w^j, w^2j, w^3j (see multiply), conjugated here by flipping the sign
// of their second pairs.
template <bool Twiddled>
inline void butterflyBackward(double* a0, double* a1, double* a2, double* a3, const double* w)
{
    const Complex x0 = load(a0), x1 = load(a1), x2 = load(a2), x3 = load(a3);
    const Complex t0 = _mm_add_pd(x0, x2), t1 = _mm_sub_pd(x0, x2);
    const Complex t2 = _mm_add_pd(x1, x3), t3 = _mm_sub_pd(x1, x3);
    const Complex rotated = _mm_xor_pd(swapParts(t3), _mm_set_pd(0.0, -0.0)); // i t3
    Complex y1 = _mm_sub_pd(t0, t2), y2 = _mm_add_pd(t1, rotated), y3 = _mm_sub_pd(t1, rotated);
    if constexpr (Twiddled)
    {
        const Complex flip = _mm_set1_pd(-0.0);
        y2 = multiply(y2, load(w), _mm_xor_pd(load(w + 2), flip));
        y1 = multiply(y1, load(w + 4), _mm_xor_pd(load(w + 6), flip));
        y3 = multiply(y3, load(w + 8), _mm_xor_pd(load(w + 10), flip));
    }
    store(a0, _mm_add_pd(t0, t2));
    store(a1, y1);
    store(a2, y2);
    store(a3, y3);
}

// The inverse transform: radix-4 stages from the whole length down, then a radix-2 stage when the
// length is an odd power of two; the output comes out in bit-reversed order. The stage tables are
// stored smallest first, so this walks them from the end.
void runStagesBackward(double* x, size_t count, const double* stageTablesEnd)
{
    const double* twiddles = stageTablesEnd;
    size_t length = count;
    for (; length >= 4; length /= 4)
    {
        const size_t quarter = length / 4;
        twiddles -= 12 * quarter;
        for (size_t start = 0; start < count; start += length)
        {
            double* p = x + 2 * start;
            butterflyBackward<false>(p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter, nullptr);
        }
        for (size_t j = 1; j < quarter; ++j)
        {
            const double* w = twiddles + 12 * j;
            for (size_t start = j; start < count; start += length)
            {
                double* p = x + 2 * start;
                butterflyBackward<true>(p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter, w);
            }
        }
    }
    if (length == 2)
        radix2Stage(x, count);
}

// The forward transform is the transpose of the stages above (the DFT matrix is symmetric): it
// takes its input in bit-reversed order, runs the stages from the smallest up with the twiddles
// applied before each butterfly, and leaves the output in natural order.
template <bool Twiddled>
inline void butterflyForward(double* a0, double* a1, double* a2, double* a3, const double* w)
{
    Complex u0 = load(a0), u1 = load(a1), u2 = load(a2), u3 = load(a3);
    if constexpr (Twiddled)
    {
        u1 = multiply(u1, load(w + 4), load(w + 6));
        u2 = multiply(u2, load(w), load(w + 2));
        u3 = multiply(u3, load(w + 8), load(w + 10));
    }
    const Complex s0 = _mm_add_pd(u0, u1), s1 = _mm_sub_pd(u0, u1);
    const Complex s2 = _mm_add_pd(u2, u3), s3 = _mm_sub_pd(u2, u3);
    const Complex rotated = conjugate(swapParts(s3)); // -i s3
    store(a0, _mm_add_pd(s0, s2));
    store(a1, _mm_add_pd(s1, rotated));
    store(a2, _mm_sub_pd(s0, s2));
    store(a3, _mm_sub_pd(s1, rotated));
}

void runStagesForward(double* x, size_t count, const double* twiddles)
{
    size_t length = 4;
    if (std::countr_zero(count) % 2 == 1)
    {
        radix2Stage(x, count);
        length = 8;
    }
    for (; length <= count; length *= 4)
    {
        const size_t quarter = length / 4;
        for (size_t start = 0; start < count; start += length)
        {
            double* p = x + 2 * start;
            butterflyForward<false>(p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter, nullptr);
        }
        for (size_t j = 1; j < quarter; ++j)
        {
            const double* w = twiddles + 12 * j;
            for (size_t start = j; start < count; start += length)
            {
                double* p = x + 2 * start;
                butterflyForward<true>(p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter, w);
            }
        }
        twiddles += 12 * quarter;
    }
}

inline void storeBin(float* re, float* im, size_t k, Complex v)
{
    re[k] = float(_mm_cvtsd_f64(v));
    im[k] = float(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
}

bool isPowerOfTwo(size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

} // namespace

void R4Fft::init(size_t n)
{
    if (!isPowerOfTwo(n) || n < 2)
        n = 0;
    if (n == size)
        return;
    size = 0;
    workIndex.clear();
    trigTable.clear();
    work.clear();
    if (n == 0)
        return;

    const size_t count = n / 2; // complex points
    constexpr double twoPi = 2.0 * std::numbers::pi;

    const int bits = std::countr_zero(count);
    workIndex.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        size_t j = 0;
        for (int b = 0; b < bits; ++b)
            j |= ((i >> b) & 1) << (bits - 1 - b);
        workIndex[i] = int32_t(j);
    }

    // Twiddles as (wr, wr, -wi, wi), the form multiply takes: for every radix-4 stage, smallest
    // first, w^j, w^2j and w^3j for j below a quarter of its length; then the split step's.
    auto addTwiddle = [this](double angle)
    {
        const double wr = std::cos(angle), wi = -std::sin(angle);
        trigTable.insert(trigTable.end(), {wr, wr, -wi, wi});
    };
    std::vector<size_t> stageLengths;
    for (size_t length = count; length >= 4; length /= 4)
        stageLengths.insert(stageLengths.begin(), length);
    for (size_t length : stageLengths)
        for (size_t j = 0; j < length / 4; ++j)
            for (size_t m = 1; m <= 3; ++m)
                addTwiddle(twoPi * double(m * j) / double(length));
    stageTableSize = trigTable.size();
    for (size_t k = 1; k <= count / 2; ++k)
        addTwiddle(twoPi * double(k) / double(n));

    work.assign(n, 0.0);
    size = n;
}

void R4Fft::forward(const float* data, float* re, float* im)
{
    if (size == 0)
        return;
    const size_t half = size / 2;
    double* x = work.data();
    // z[m] = x[2m] + i x[2m + 1], loaded in bit-reversed order for the forward stages.
    for (size_t i = 0; i < half; ++i)
    {
        const float* pair = data + 2 * size_t(workIndex[i]);
        store(x + 2 * i,
              _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)))));
    }
    runStagesForward(x, half, trigTable.data());

    // Z holds the spectra of the even samples, E, and of the odd ones, O, as Z[k] = E[k] + i O[k];
    // the real spectrum is X[k] = E[k] + e^(-2 pi i k / n) O[k]. With D = (Z[k] - conj Z[n/2 - k]) / 2
    // and Q = -i e^(-2 pi i k / n) D: X[k] = E + Q and X[n/2 - k] = conj(E) - conj(Q).
    re[0] = float(x[0] + x[1]);
    im[0] = 0.0f;
    re[half] = float(x[0] - x[1]);
    im[half] = 0.0f;
    const double* w = trigTable.data() + stageTableSize;
    const Complex halfOf = _mm_set1_pd(0.5);
    for (size_t k = 1; k <= half / 2; ++k, w += 4)
    {
        const size_t m = half - k;
        const Complex a = load(x + 2 * k), b = conjugate(load(x + 2 * m));
        const Complex e = _mm_mul_pd(halfOf, _mm_add_pd(a, b)), d = _mm_mul_pd(halfOf, _mm_sub_pd(a, b));
        const Complex q = conjugate(swapParts(multiply(d, load(w), load(w + 2))));
        storeBin(re, im, k, _mm_add_pd(e, q));
        storeBin(re, im, m, _mm_sub_pd(conjugate(e), conjugate(q)));
    }
}

void R4Fft::inverse(float* data, const float* re, const float* im)
{
    if (size == 0)
        return;
    const size_t half = size / 2;
    double* x = work.data();

    // Undo the split: E = (X[k] + conj X[n/2 - k]) / 2, O = (X[k] - conj X[n/2 - k]) / 2 *
    // e^(2 pi i k / n), Z[k] = E + i O and Z[n/2 - k] = conj(E) + i conj(O). The imaginary parts of
    // bins 0 and n/2 are not read.
    x[0] = 0.5 * (double(re[0]) + double(re[half]));
    x[1] = 0.5 * (double(re[0]) - double(re[half]));
    const double* w = trigTable.data() + stageTableSize;
    const Complex halfOf = _mm_set1_pd(0.5), flip = _mm_set1_pd(-0.0);
    for (size_t k = 1; k <= half / 2; ++k, w += 4)
    {
        const size_t m = half - k;
        const Complex a = _mm_set_pd(double(im[k]), double(re[k]));
        const Complex b = _mm_set_pd(-double(im[m]), double(re[m]));
        const Complex e = _mm_mul_pd(halfOf, _mm_add_pd(a, b)), d = _mm_mul_pd(halfOf, _mm_sub_pd(a, b));
        const Complex o = multiply(d, load(w), _mm_xor_pd(load(w + 2), flip));
        store(x + 2 * k, _mm_add_pd(e, _mm_xor_pd(swapParts(o), _mm_set_pd(0.0, -0.0)))); // E + i O
        store(x + 2 * m, _mm_add_pd(conjugate(e), swapParts(o))); // conj(E) + i conj(O)
    }

    // The unscaled inverse complex transform gives n/2 times the samples; 2 / n normalises. Its
    // output is in bit-reversed order, undone on the way out.
    runStagesBackward(x, half, trigTable.data() + stageTableSize);
    const Complex scale = _mm_set1_pd(2.0 / double(size));
    for (size_t i = 0; i < half; ++i)
    {
        float* pair = data + 2 * size_t(workIndex[i]);
        _mm_storel_pi(reinterpret_cast<__m64*>(pair), _mm_cvtpd_ps(_mm_mul_pd(load(x + 2 * i), scale)));
    }
}

} // namespace audiofft
