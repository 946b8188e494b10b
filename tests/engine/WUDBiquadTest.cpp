/*
 * Checks the biquad designer against exact frequency responses, and the section against its
 * difference equation. Also checks the master filter, which maps the instrument's cutoff onto 20
 * Hz to 20 kHz and caps its design at 0.49 of the rate. The helpers evaluate a section's transfer
 * function on the unit circle, test the stability triangle and compare coefficients bit for bit.
 * Further tests pin down that a new design keeps a section's running state and that refused
 * arguments leave the coefficients as they were. They also show that non-finite state is cleared
 * so the section recovers.
 */
#include "WUDBiquad.h"
#include "MInstrumentParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>

namespace
{
// |H(e^jw)| of a section's coefficients at a frequency.
double magnitude(const MBiquadSection& s, double frequency, double sampleRate)
{
    // z1 is e^(-jω) with ω = 2π·f/rate, and z2 is its square. At f = 0 both are 1, so the response
    // is (b0+b1+b2)/(1+a1+a2).
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((double(s.b0) + double(s.b1) * z1 + double(s.b2) * z2) /
                    (1.0 + double(s.a1) * z1 + double(s.a2) * z2));
}

// Both poles inside the unit circle (the stability triangle of a second-order section).
bool isStable(const MBiquadSection& s)
{
    // Both bounds are strict. For a1 = -0.5 and a2 = 0.25 it holds, since 0.5 < 1.25.
    return std::abs(s.a2) < 1.0f && std::abs(s.a1) < 1.0f + s.a2;
}

bool sameCoefficients(const MBiquadSection& a, const MBiquadSection& b)
{
    // Exact float equality, because a master-filter design must reproduce the designBiquad call
    // exactly.
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

MInstrumentParams filterParams(int type, float cutoff)
{
    // Starts from a new record's defaults, with only the filter fields changed.
    MInstrumentParams p{};
    p.filterType = type;
    p.filterCutoff = cutoff;
    return p;
}
} // namespace

TEST(WUDBiquad, DesignsMatchTheirResponses)
{
    struct Case
    {
        int type;
        double frequency;
        double gainDb;
        double at; // frequency where the response is checked
        double expected;
    };
    const double rate = 48000.0;
    const double q = 1.0;
    // +6 dB as an amplitude ratio, about 1.995.
    const double sixDb = std::pow(10.0, 6.0 / 20.0);
    for (const Case& c : {
             Case{0, 1000.0, 0.0, 0.0, 1.0},     // low-pass passes DC
             Case{0, 1000.0, 0.0, 24000.0, 0.0}, // and stops Nyquist
             Case{0, 1000.0, 0.0, 1000.0, q},    // gain Q at the cutoff
             Case{1, 1000.0, 0.0, 0.0, 0.0},     // high-pass stops DC
             Case{1, 1000.0, 0.0, 24000.0, 1.0}, // and passes Nyquist
             Case{2, 2000.0, 0.0, 2000.0, q},    // band-pass with peak gain Q
             Case{3, 2000.0, 0.0, 2000.0, 1.0},  // band-pass with 0 dB peak
             Case{3, 2000.0, 0.0, 0.0, 0.0},
             Case{4, 3000.0, 0.0, 3000.0, 0.0}, // notch
             Case{4, 3000.0, 0.0, 0.0, 1.0},
             Case{5, 3000.0, 0.0, 777.0, 1.0},    // all-pass
             Case{6, 3000.0, 6.0, 3000.0, sixDb}, // peaking
             Case{6, 3000.0, 6.0, 0.0, 1.0},
             Case{7, 500.0, 6.0, 0.0, sixDb}, // low shelf
             Case{7, 500.0, 6.0, 24000.0, 1.0},
             Case{8, 5000.0, -6.0, 24000.0, 1.0 / sixDb}, // high shelf
             Case{8, 5000.0, -6.0, 0.0, 1.0},
         })
    {
        MBiquadSection s;
        // designBiquad reports whether it accepted the arguments. The response is then read from
        // the coefficients alone, to within 1e-4.
        ASSERT_TRUE(designBiquad(s, c.type, c.frequency, rate, q, c.gainDb));
        EXPECT_NEAR(magnitude(s, c.at, rate), c.expected, 1e-4) << "type " << c.type << " at " << c.at;
    }
}

TEST(WUDBiquad, DesignLeavesTheStateAndRefusesBadArguments)
{
    MBiquadSection s;
    ASSERT_TRUE(designBiquad(s, 0, 1000.0, 44100.0, 1.0, 0.0));
    // Two samples give the section non-zero history, which the second design, a high-pass, must
    // keep.
    s.process(0.5f);
    s.process(-0.25f);
    const MBiquadSection before = s;
    ASSERT_TRUE(designBiquad(s, 1, 3000.0, 44100.0, 1.0, 0.0));
    EXPECT_EQ(s.x1, before.x1);
    EXPECT_EQ(s.x2, before.x2);
    EXPECT_EQ(s.y1, before.y1);
    EXPECT_EQ(s.y2, before.y2);

    const MBiquadSection designed = s;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Bad
    {
        int type;
        double frequency, rate, q, gain;
    };
    // Types outside 0..8, a zero or negative rate, zero Q, and a NaN frequency, gain or rate are
    // each refused. The last accepted design stays in place.
    for (const Bad& b : {Bad{-1, 1000, 44100, 1, 0}, Bad{9, 1000, 44100, 1, 0}, Bad{0, 1000, 0, 1, 0},
                         Bad{0, 1000, -44100, 1, 0}, Bad{0, 1000, 44100, 0, 0}, Bad{0, nan, 44100, 1, 0},
                         Bad{6, 1000, 44100, 1, nan}, Bad{0, 1000, nan, 1, 0}})
    {
        EXPECT_FALSE(designBiquad(s, b.type, b.frequency, b.rate, b.q, b.gain)) << b.type << " " << b.rate;
        EXPECT_TRUE(sameCoefficients(s, designed));
    }
}

TEST(WUDBiquad, SectionRunsTheDifferenceEquation)
{
    MBiquadSection s;
    s.b0 = 0.5f;
    s.b1 = 0.25f;
    s.b2 = 0.125f;
    s.a1 = -0.5f;
    s.a2 = 0.25f;
    // Feedback enters as -a1·y and -a2·y. An impulse gives y0 = 0.5, y1 = 0.25 + 0.5·0.5 = 0.5 and
    // y2 = 0.125 + 0.25 - 0.125 = 0.25.
    const float y0 = s.process(1.0f);
    const float y1 = s.process(0.0f);
    const float y2 = s.process(0.0f);
    EXPECT_EQ(y0, 0.5f);
    EXPECT_EQ(y1, 0.25f + 0.5f * y0);
    EXPECT_EQ(y2, 0.125f + 0.5f * y1 - 0.25f * y0);
}

TEST(WUDBiquad, NonFiniteStateIsClearedAndTheSectionRecovers)
{
    MBiquadSection s;
    ASSERT_TRUE(designBiquad(s, 0, 1000.0, 44100.0, 1.0, 0.0));
    for (int i = 0; i < 100; ++i)
        s.process(1.0f);
    // A NaN input yields 0 and clears the history, so later samples are not all NaN.
    EXPECT_EQ(s.process(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(s.y1, 0.0f);
    EXPECT_EQ(s.x1, 0.0f);
    float y = 0.0f;
    for (int i = 0; i < 5000; ++i)
        y = s.process(1.0f);
    EXPECT_NEAR(y, 1.0f, 1e-3f) << "the low-pass settles on DC again";

    // An unstable section grows until it overflows, then starts over instead of staying stuck.
    MBiquadSection unstable;
    unstable.b0 = 1.0f;
    // With a2 = -4, the poles are at ±2, outside the unit circle, so the output keeps growing.
    // Every value must still be finite.
    unstable.a2 = -4.0f;
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(std::isfinite(unstable.process(1.0f))) << i;
}

TEST(WUDBiquad, MasterFilterFrequencyMapsTheClampedCutoff)
{
    struct Case
    {
        float cutoff;
        int hz;
    };
    // The cases fit 20 + c·19980 Hz, so 0.5 gives 10010. Values below 0 and NaN give 20 Hz; values
    // above 1 and infinity give 20000 Hz.
    for (const Case& c : {Case{0.0f, 20}, Case{1.0f, 20000}, Case{0.5f, 10010}, Case{-0.5f, 20},
                          Case{2.0f, 20000}, Case{std::numeric_limits<float>::quiet_NaN(), 20},
                          Case{std::numeric_limits<float>::infinity(), 20000}})
        EXPECT_EQ(WUDMasterFilterFrequency(c.cutoff), c.hz) << c.cutoff;
}

TEST(WUDBiquad, MasterFilterDesignsBothSections)
{
    MBiquadSection left, right, expected;
    // Master filterType 1 designs as designBiquad type 0, a low-pass at Q 1. The master types sit
    // one above the designer's, and 0 means off.
    WUDDesignMasterFilter(left, right, filterParams(1, 0.5f), 44100.0f);
    ASSERT_TRUE(designBiquad(expected, 0, 10010.0, 44100.0, 1.0, 0.0));
    EXPECT_TRUE(sameCoefficients(left, expected));
    EXPECT_TRUE(sameCoefficients(right, expected));

    WUDDesignMasterFilter(left, right, filterParams(2, 1.0f), 44100.0f);
    ASSERT_TRUE(designBiquad(expected, 1, 20000.0, 44100.0, 1.0, 0.0));
    EXPECT_TRUE(sameCoefficients(left, expected)) << "20 kHz is below 0.49 x 44100 and designs as asked";
    EXPECT_TRUE(isStable(left));
}

TEST(WUDBiquad, MasterFilterOffOrWithoutARateKeepsTheSections)
{
    MBiquadSection left, right;
    WUDDesignMasterFilter(left, right, filterParams(1, 0.3f), 44100.0f);
    const MBiquadSection designed = left;
    left.process(0.5f);
    const MBiquadSection running = left;
    // A zero, negative or NaN rate leaves the coefficients as they were.
    for (float rate : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        WUDDesignMasterFilter(left, right, filterParams(2, 0.9f), rate);
        EXPECT_TRUE(sameCoefficients(left, designed)) << rate;
    }
    // Type 0 is off: the coefficients and the history from the earlier process call both stay.
    WUDDesignMasterFilter(left, right, filterParams(0, 0.9f), 44100.0f);
    EXPECT_TRUE(sameCoefficients(left, designed));
    EXPECT_TRUE(sameCoefficients(right, designed));
    EXPECT_EQ(left.x1, running.x1);
    EXPECT_EQ(left.y1, running.y1);
}

// At 32 kHz a 20 kHz cutoff lies above Nyquist; designed as asked, the low-pass has a pole
// outside the unit circle. The master filter holds the design at 0.49 x the rate instead.
TEST(WUDBiquad, MasterFilterStaysStableAboveNyquist)
{
    MBiquadSection raw;
    ASSERT_TRUE(designBiquad(raw, 0, 20000.0, 32000.0, 1.0, 0.0));
    EXPECT_FALSE(isStable(raw));

    MBiquadSection left, right, expected;
    WUDDesignMasterFilter(left, right, filterParams(1, 1.0f), 32000.0f);
    // 15680 is 0.49 × 32000, which stands in for the 20 kHz asked for.
    ASSERT_TRUE(designBiquad(expected, 0, 15680.0, 32000.0, 1.0, 0.0));
    EXPECT_TRUE(sameCoefficients(left, expected));
    EXPECT_TRUE(isStable(left));

    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    float peak = 0.0f;
    // 100000 samples of uniform noise in ±1 from a fixed seed. A peak below 4 shows the capped
    // design does not grow without bound.
    for (int i = 0; i < 100000; ++i)
        peak = std::max(peak, std::abs(left.process(noise(random))));
    EXPECT_LT(peak, 4.0f);

    // Every rate from 8 kHz to 96 kHz, both filter types and cutoffs across the whole 0..1 range
    // must give a design inside the stability triangle.
    for (float rate : {8000.0f, 22050.0f, 32000.0f, 44100.0f, 96000.0f})
        for (int type : {1, 2})
            for (float cutoff : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            {
                WUDDesignMasterFilter(left, right, filterParams(type, cutoff), rate);
                EXPECT_TRUE(isStable(left)) << rate << " " << type << " " << cutoff;
            }
}
