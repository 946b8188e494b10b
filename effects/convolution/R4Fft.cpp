#include "R4Fft.h"

#include <cmath>
#include <numbers>

namespace audiofft
{

namespace
{

// One radix-4 decimation-in-frequency butterfly on four complex values a quarter apart. The
// outputs go out in bit-reversed order (sum, then the bins of twice, once and three times the
// twiddle), so that radix-4 and radix-2 stages mix freely and one bit reversal ends the transform.
template <bool Backward, bool Twiddled>
inline void butterfly(double* a0, double* a1, double* a2, double* a3, const double* w)
{
    const double t0r = a0[0] + a2[0], t0i = a0[1] + a2[1];
    const double t1r = a0[0] - a2[0], t1i = a0[1] - a2[1];
    const double t2r = a1[0] + a3[0], t2i = a1[1] + a3[1];
    const double t3r = a1[0] - a3[0], t3i = a1[1] - a3[1];

    a0[0] = t0r + t2r;
    a0[1] = t0i + t2i;
    double y1r = t0r - t2r, y1i = t0i - t2i;
    // Forward: y2 = t1 - i t3, y3 = t1 + i t3; backward the other way round.
    double y2r, y2i, y3r, y3i;
    if constexpr (Backward)
    {
        y2r = t1r - t3i, y2i = t1i + t3r;
        y3r = t1r + t3i, y3i = t1i - t3r;
    }
    else
    {
        y2r = t1r + t3i, y2i = t1i - t3r;
        y3r = t1r - t3i, y3i = t1i + t3r;
    }
    if constexpr (Twiddled)
    {
        // w holds w^j, w^2j, w^3j; the backward transform uses their conjugates.
        const double s = Backward ? -1.0 : 1.0;
        const double w1r = w[0], w1i = s * w[1], w2r = w[2], w2i = s * w[3], w3r = w[4], w3i = s * w[5];
        const double r1 = y1r * w2r - y1i * w2i, i1 = y1r * w2i + y1i * w2r;
        const double r2 = y2r * w1r - y2i * w1i, i2 = y2r * w1i + y2i * w1r;
        const double r3 = y3r * w3r - y3i * w3i, i3 = y3r * w3i + y3i * w3r;
        y1r = r1, y1i = i1, y2r = r2, y2i = i2, y3r = r3, y3i = i3;
    }
    a1[0] = y1r;
    a1[1] = y1i;
    a2[0] = y2r;
    a2[1] = y2i;
    a3[0] = y3r;
    a3[1] = y3i;
}

template <bool Backward>
void runStages(double* x, size_t count, const double* twiddles)
{
    size_t length = count;
    for (; length >= 4; length /= 4)
    {
        const size_t quarter = length / 4;
        for (size_t start = 0; start < count; start += length)
        {
            double* p = x + 2 * start;
            butterfly<Backward, false>(p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter, nullptr);
        }
        for (size_t j = 1; j < quarter; ++j)
        {
            const double* w = twiddles + 6 * j;
            for (size_t start = j; start < count; start += length)
            {
                double* p = x + 2 * start;
                butterfly<Backward, true>(p, p + 2 * quarter, p + 4 * quarter, p + 6 * quarter, w);
            }
        }
        twiddles += 6 * quarter;
    }
    if (length == 2)
    {
        for (size_t start = 0; start < count; start += 2)
        {
            double* p = x + 2 * start;
            const double ar = p[0], ai = p[1];
            p[0] = ar + p[2];
            p[1] = ai + p[3];
            p[2] = ar - p[2];
            p[3] = ai - p[3];
        }
    }
}

bool isPowerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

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

    size_t bits = 0;
    while ((size_t(1) << bits) < count)
        ++bits;
    for (size_t i = 0; i < count; ++i)
    {
        size_t j = 0;
        for (size_t b = 0; b < bits; ++b)
            j |= ((i >> b) & 1) << (bits - 1 - b);
        if (i < j)
        {
            workIndex.push_back(int32_t(i));
            workIndex.push_back(int32_t(j));
        }
    }

    for (size_t length = count; length >= 4; length /= 4)
        for (size_t j = 0; j < length / 4; ++j)
            for (size_t m = 1; m <= 3; ++m)
            {
                const double angle = twoPi * double(m * j) / double(length);
                trigTable.push_back(std::cos(angle));
                trigTable.push_back(-std::sin(angle));
            }
    for (size_t k = 1; k <= count / 2; ++k)
    {
        const double angle = twoPi * double(k) / double(n);
        trigTable.push_back(std::cos(angle));
        trigTable.push_back(std::sin(angle));
    }

    work.assign(n, 0.0);
    size = n;
}

void R4Fft::bitReverse()
{
    double* x = work.data();
    for (size_t p = 0; p < workIndex.size(); p += 2)
    {
        double* a = x + 2 * size_t(workIndex[p]);
        double* b = x + 2 * size_t(workIndex[p + 1]);
        const double r = a[0], i = a[1];
        a[0] = b[0];
        a[1] = b[1];
        b[0] = r;
        b[1] = i;
    }
}

void R4Fft::complexTransform(bool backward)
{
    if (backward)
        runStages<true>(work.data(), size / 2, trigTable.data());
    else
        runStages<false>(work.data(), size / 2, trigTable.data());
    bitReverse();
}

void R4Fft::forward(const float* data, float* re, float* im)
{
    if (size == 0)
        return;
    const size_t n = size, half = n / 2;
    double* x = work.data();
    for (size_t j = 0; j < n; ++j)
        x[j] = double(data[j]);

    // Z = DFT of z[m] = x[2m] + i x[2m + 1].
    complexTransform(false);

    // Split Z into the spectra E of the even and O of the odd samples and join them:
    // X[k] = E[k] + e^(-2 pi i k / n) O[k]. Bins k and n/2 - k are done together, in place.
    const double* cs = trigTable.data() + (trigTable.size() - 2 * (half / 2));
    for (size_t k = 1; k <= half / 2; ++k)
    {
        const size_t m = half - k;
        const double c = cs[2 * (k - 1)], s = cs[2 * (k - 1) + 1];
        const double ar = x[2 * k], ai = x[2 * k + 1], br = x[2 * m], bi = x[2 * m + 1];
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
        const double dr = 0.5 * (ar - br), di = 0.5 * (ai + bi);
        const double u = c * di - s * dr, v = c * dr + s * di;
        // Packed: the imaginary slots hold I[k] = -Im X[k].
        x[2 * k] = er + u;
        x[2 * k + 1] = -(ei - v);
        x[2 * m] = er - u;
        x[2 * m + 1] = ei + v;
    }
    const double z0r = x[0], z0i = x[1];
    x[0] = z0r + z0i;
    x[1] = z0r - z0i;

    for (size_t k = 0; k < half; ++k)
    {
        re[k] = float(x[2 * k]);
        im[k] = float(-x[2 * k + 1]);
    }
    re[half] = float(x[1]);
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void R4Fft::inverse(float* data, const float* re, const float* im)
{
    if (size == 0)
        return;
    const size_t n = size, half = n / 2;
    double* x = work.data();
    for (size_t k = 0; k < half; ++k)
    {
        x[2 * k] = double(re[k]);
        x[2 * k + 1] = -double(im[k]);
    }
    x[1] = double(re[half]);

    // Undo the split step: Z[k] = E[k] + i O[k] with E[k] = (X[k] + conj X[n/2 - k]) / 2 and
    // O[k] = (X[k] - conj X[n/2 - k]) / 2 * e^(2 pi i k / n).
    const double x0 = x[0], xh = x[1];
    x[0] = 0.5 * (x0 + xh);
    x[1] = 0.5 * (x0 - xh);
    const double* cs = trigTable.data() + (trigTable.size() - 2 * (half / 2));
    for (size_t k = 1; k <= half / 2; ++k)
    {
        const size_t m = half - k;
        const double c = cs[2 * (k - 1)], s = cs[2 * (k - 1) + 1];
        const double xr = x[2 * k], xi = -x[2 * k + 1], yr = x[2 * m], yi = -x[2 * m + 1];
        const double er = 0.5 * (xr + yr), ei = 0.5 * (xi - yi);
        const double dr = 0.5 * (xr - yr), di = 0.5 * (xi + yi);
        const double oRe = c * dr - s * di, oIm = c * di + s * dr;
        x[2 * k] = er - oIm;
        x[2 * k + 1] = ei + oRe;
        x[2 * m] = er + oIm;
        x[2 * m + 1] = oRe - ei;
    }

    // The unscaled inverse complex transform gives n/2 times the samples; 2 / n normalises.
    complexTransform(true);
    const double scale = 2.0 / double(n);
    for (size_t j = 0; j < n; ++j)
        data[j] = float(x[j] * scale);
}

} // namespace audiofft
