// Every instruction set's vector routines against plain loops, over lengths that leave every
// remainder of their vector widths.
#include "SpectrumMath.h"

#include "ConvolutionFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using convolutionfixtures::randomSignal;

// The baseline set is always listed; the AVX2 set joins only when avx2Kernels() returns non-null,
// so both tests still run the baseline where AVX2 is absent.
std::vector<std::pair<const char*, const fftconvolver::SpectrumKernels*>> kernelSets()
{
    std::vector<std::pair<const char*, const fftconvolver::SpectrumKernels*>> sets = {
        {"baseline", &fftconvolver::baselineKernels()}};
    if (fftconvolver::avx2Kernels() != nullptr)
        sets.push_back({"avx2", fftconvolver::avx2Kernels()});
    return sets;
}

// Every buffer holds this many values while lengths run from 0 up to it, so each call also proves
// that entries at and past its length are left as they were.
constexpr size_t maxLength = 41;

TEST(SpectrumMath, EveryKernelSetMatchesPlainLoops)
{
    const std::vector<float> a = randomSignal(maxLength, 1), b = randomSignal(maxLength, 2);
    const std::vector<float> c = randomSignal(maxLength, 3), d = randomSignal(maxLength, 4);
    for (const auto& [name, set] : kernelSets())
        for (size_t len = 0; len <= maxLength; ++len)
        {
            SCOPED_TRACE(std::string(name) + " length " + std::to_string(len));
            // The outputs start from random values rather than zeros, so the check catches a
            // kernel that assigns instead of adding to what is there.
            std::vector<float> re = randomSignal(maxLength, 5), im = randomSignal(maxLength, 6);
            std::vector<float> expectedRe = re, expectedIm = im;
            // The reference is the complex product (a + ib)(c + id) added in place: real part ac −
            // bd, imaginary part ad + bc. Only the first len entries change.
            for (size_t k = 0; k < len; ++k)
            {
                expectedRe[k] += a[k] * c[k] - b[k] * d[k];
                expectedIm[k] += a[k] * d[k] + b[k] * c[k];
            }
            set->multiplyAccumulate(re.data(), im.data(), a.data(), b.data(), c.data(), d.data(), len);
            for (size_t k = 0; k < maxLength; ++k)
            {
                ASSERT_NEAR(re[k], expectedRe[k], 1e-6) << k;
                ASSERT_NEAR(im[k], expectedIm[k], 1e-6) << k;
            }

            // Each entry starts at the sentinel 9. add must overwrite the first len entries with a
            // + b, not add to them, and leave the rest at 9. The comparison is exact because each
            // expected value is a single float addition, as in the kernel.
            std::vector<float> sum(maxLength, 9.0f);
            set->add(sum.data(), a.data(), b.data(), len);
            for (size_t k = 0; k < maxLength; ++k)
                ASSERT_EQ(sum[k], k < len ? a[k] + b[k] : 9.0f) << k;

            // The reference sums in double. The 1e-5 tolerance allows for the kernel summing in
            // float, in its own order.
            double dot = 0.0;
            for (size_t k = 0; k < len; ++k)
                dot += double(a[k]) * double(b[k]);
            EXPECT_NEAR(set->dot(a.data(), b.data(), len), dot, 1e-5);
        }
}

TEST(SpectrumMath, EveryKernelSetSumsProductsOfManyPairs)
{
    constexpr size_t pairs = 5;
    std::vector<std::vector<float>> spectra;
    // Twenty spectra with seeds 10 to 29, read four per pair as re A, im A, re B, im B.
    for (uint32_t i = 0; i < 4 * pairs; ++i)
        spectra.push_back(randomSignal(maxLength, 10 + i));
    std::vector<const float*> reA, imA, reB, imB;
    for (size_t p = 0; p < pairs; ++p)
    {
        reA.push_back(spectra[4 * p].data());
        imA.push_back(spectra[4 * p + 1].data());
        reB.push_back(spectra[4 * p + 2].data());
        imB.push_back(spectra[4 * p + 3].data());
    }
    for (const auto& [name, set] : kernelSets())
        for (size_t count : {size_t(0), size_t(1), pairs})
            for (size_t len = 0; len <= maxLength; ++len)
            {
                SCOPED_TRACE(std::string(name) + " pairs " + std::to_string(count) + " length " +
                             std::to_string(len));
                std::vector<float> re(maxLength, 9.0f), im(maxLength, 9.0f);
                set->sumProducts(re.data(), im.data(), reA.data(), imA.data(), reB.data(), imB.data(), count,
                                 len);
                for (size_t k = 0; k < maxLength; ++k)
                {
                    // Past len the sentinel 9 must survive. Below it the expected value is the sum
                    // over count pairs of complex products, formed in double.
                    double r = 9.0, i = 9.0;
                    if (k < len)
                    {
                        r = i = 0.0;
                        for (size_t p = 0; p < count; ++p)
                        {
                            r += double(reA[p][k]) * reB[p][k] - double(imA[p][k]) * imB[p][k];
                            i += double(reA[p][k]) * imB[p][k] + double(imA[p][k]) * reB[p][k];
                        }
                    }
                    ASSERT_NEAR(re[k], r, 1e-5) << k;
                    ASSERT_NEAR(im[k], i, 1e-5) << k;
                }
            }
}

} // namespace
