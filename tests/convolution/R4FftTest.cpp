// The real FFT against a plain DFT, its sign convention and bin layout, and the round trip.
#include "R4Fft.h"

#include "ConvolutionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{

using convolutionfixtures::randomSignal;

// Holds bins 0 to n/2 of a real transform of n points; both parts start at 7.0 so any bin the
// transform leaves unwritten stands out.
struct Spectrum
{
    explicit Spectrum(size_t n) : re(n / 2 + 1, 7.0f), im(n / 2 + 1, 7.0f) {}
    std::vector<float> re, im;
};

Spectrum forward(audiofft::R4Fft& fft, const std::vector<float>& x)
{
    Spectrum s(x.size());
    fft.forward(x.data(), s.re.data(), s.im.data());
    return s;
}

TEST(R4Fft, MatchesPlainDftFrom2To8192Points)
{
    for (size_t n = 2; n <= 8192; n *= 2)
    {
        SCOPED_TRACE(n);
        const std::vector<float> x = randomSignal(n, uint32_t(n));
        // The angles are tabulated once per size and indexed by j*k reduced mod n, keeping the
        // arguments of cos and sin within one turn.
        std::vector<double> cosTable(n), sinTable(n);
        for (size_t j = 0; j < n; ++j)
        {
            cosTable[j] = std::cos(2.0 * std::numbers::pi * double(j) / double(n));
            sinTable[j] = std::sin(2.0 * std::numbers::pi * double(j) / double(n));
        }
        audiofft::R4Fft fft;
        fft.init(n);
        const Spectrum s = forward(fft, x);
        double worst = 0.0, largest = 0.0;
        for (size_t k = 0; k <= n / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (size_t j = 0; j < n; ++j)
            {
                const size_t t = (j * k) % n;
                re += double(x[j]) * cosTable[t];
                // Subtracting the sine term fixes the sign convention under test: bin k is the sum
                // of x[j] e^(-2πi jk/n).
                im -= double(x[j]) * sinTable[t];
            }
            worst = std::max({worst, std::fabs(re - s.re[k]), std::fabs(im - s.im[k])});
            largest = std::max({largest, std::fabs(re), std::fabs(im)});
        }
        // A few float roundings of the largest bin.
        EXPECT_LT(worst, 3e-7 * largest);
        // For a real input the imaginary parts of bin 0 and bin n/2 must come out exactly zero,
        // not merely small.
        EXPECT_EQ(s.im[0], 0.0f);
        EXPECT_EQ(s.im[n / 2], 0.0f);
    }
}

// Input j -> expected (re, im) of every bin k.
struct KnownCase
{
    const char* name;
    double (*input)(size_t j, size_t n);
    double (*re)(size_t k, size_t n);
    double (*im)(size_t k, size_t n);
};

// For n = 8, a one-period cosine puts 4 in the real part of bin 1 and a sine puts -4 in its
// imaginary part, which pins the exponent's sign; the alternating signal lands wholly in bin n/2.
const KnownCase knownCases[] = {
    {"impulse", [](size_t j, size_t) { return j == 0 ? 1.0 : 0.0; }, [](size_t, size_t) { return 1.0; },
     [](size_t, size_t) { return 0.0; }},
    {"constant", [](size_t, size_t) { return 1.0; },
     [](size_t k, size_t n) { return k == 0 ? double(n) : 0.0; }, [](size_t, size_t) { return 0.0; }},
    {"cosine", [](size_t j, size_t n) { return std::cos(2.0 * std::numbers::pi * double(j) / double(n)); },
     [](size_t k, size_t n) { return k == 1 ? double(n) / 2 : 0.0; }, [](size_t, size_t) { return 0.0; }},
    {"sine", [](size_t j, size_t n) { return std::sin(2.0 * std::numbers::pi * double(j) / double(n)); },
     [](size_t, size_t) { return 0.0; }, [](size_t k, size_t n) { return k == 1 ? -double(n) / 2 : 0.0; }},
    {"alternating", [](size_t j, size_t) { return j % 2 == 0 ? 1.0 : -1.0; },
     [](size_t k, size_t n) { return k == n / 2 ? double(n) : 0.0; }, [](size_t, size_t) { return 0.0; }},
};

TEST(R4Fft, KnownSignalsLandInTheirBinsWithTheirSigns)
{
    for (const KnownCase& c : knownCases)
        for (size_t n : {4, 8, 16, 64, 256, 2048})
        {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(n));
            std::vector<float> x(n);
            for (size_t j = 0; j < n; ++j)
                x[j] = float(c.input(j, n));
            audiofft::R4Fft fft;
            fft.init(n);
            const Spectrum s = forward(fft, x);
            for (size_t k = 0; k <= n / 2; ++k)
            {
                // The tolerance grows with n because bin values do: a constant of ones gives n in
                // bin 0.
                EXPECT_NEAR(s.re[k], c.re(k, n), 1e-5 * double(n)) << "bin " << k;
                EXPECT_NEAR(s.im[k], c.im(k, n), 1e-5 * double(n)) << "bin " << k;
            }
        }
}

TEST(R4Fft, InverseOfForwardGivesTheInputBack)
{
    for (size_t n = 2; n <= 8192; n *= 2)
    {
        SCOPED_TRACE(n);
        const std::vector<float> x = randomSignal(n, uint32_t(3 * n));
        audiofft::R4Fft fft;
        fft.init(n);
        Spectrum s = forward(fft, x);
        // The imaginary parts of bins 0 and n/2 are zero for a real signal and take no part.
        s.im[0] = 5.0f;
        s.im[n / 2] = -3.0f;
        // The output starts at 9.0 and is compared with the input directly, so inverse must write
        // every sample and apply the 1/n scaling itself.
        std::vector<float> y(n, 9.0f);
        fft.inverse(y.data(), s.re.data(), s.im.data());
        for (size_t j = 0; j < n; ++j)
            ASSERT_NEAR(y[j], x[j], 2e-6) << "sample " << j;
    }
}

TEST(R4Fft, ChangingTheSizeRebuildsTheTables)
{
    audiofft::R4Fft fft;
    const std::vector<float> small = randomSignal(64, 1), large = randomSignal(128, 2);
    fft.init(64);
    const Spectrum first = forward(fft, small);
    // Going from 64 to 128 and back, each result must equal the one computed at that size before,
    // so tables left from the other size would show; the repeated init(128) checks that asking for
    // the current size again changes nothing.
    fft.init(128);
    const Spectrum wide = forward(fft, large);
    fft.init(128);
    EXPECT_EQ(forward(fft, large).re, wide.re);
    fft.init(64);
    const Spectrum again = forward(fft, small);
    EXPECT_EQ(again.re, first.re);
    EXPECT_EQ(again.im, first.im);
}

TEST(R4Fft, SizesThatAreNotPowersOfTwoLeaveItEmpty)
{
    audiofft::R4Fft fft;
    for (size_t n : {0, 1, 12, 100})
    {
        fft.init(n);
        EXPECT_EQ(fft.getSize(), 0u) << n;
        // The input is one longer than n so that n = 0 still has a valid pointer; re[0] keeping
        // its 7.0 shows forward on an empty transform writes nothing.
        std::vector<float> x(n + 1, 1.0f), re(n / 2 + 2, 7.0f), im(n / 2 + 2, 7.0f);
        fft.forward(x.data(), re.data(), im.data());
        EXPECT_EQ(re[0], 7.0f) << n;
    }
}

} // namespace
