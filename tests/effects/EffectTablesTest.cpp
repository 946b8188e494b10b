// The drive curve against its rule and the cabinet impulse against the properties it was designed
// to: 16-bit steps, lead-in and peak, range, zero tail, energy concentration, sum and response.
#include "WUDEffectTables.h"

#include "TestCorrectRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{

double cabinetGainDb(double frequency)
{
    std::complex<double> sum = 0.0;
    const float* h = WUDCabinetImpulse();
    for (int n = 0; n < WUDCabinetImpulseLength; ++n)
        sum += double(h[n]) * std::polar(1.0, -2.0 * M_PI * frequency / 44100.0 * n);
    return 20.0 * std::log10(std::abs(sum));
}

} // namespace

TEST(WUDDriveCurve, EntriesSolveTheDiodeEquation)
{
    const float* curve = WUDDriveCurve();
    EXPECT_EQ(curve[5000], 0.0f);
    EXPECT_FLOAT_EQ(curve[0], -0.16073039f);
    EXPECT_FLOAT_EQ(curve[10000], 0.16073039f);
    EXPECT_FLOAT_EQ(curve[5500], 0.096174285f);
    EXPECT_FLOAT_EQ(curve[9500], 0.15791181f);
    for (int i = 0; i < WUDDriveCurveSize; ++i)
    {
        ASSERT_EQ(curve[i], -curve[10000 - i]) << i;
        const double v = curve[i];
        const double x = -5.0 + 0.001 * i;
        // The float value is the root rounded: the residual is within one float step's worth.
        const double slope = 1.0 + 0.02 / 0.026 * std::cosh(v / 0.026);
        ASSERT_NEAR(v + 0.02 * std::sinh(v / 0.026), x, slope * std::fabs(v) * 1.2e-7 + 1e-12) << i;
        if (i > 0)
        {
            ASSERT_GT(curve[i], curve[i - 1]) << i;
        }
    }
}

// The curve is built in double precision with the C library's sinh and cosh, which differ between
// glibc and mingw-w64 in the last bit for some arguments; its entries must still be the same in
// both builds, so each must be the root correctly rounded, against a long double solution.
TEST(WUDDriveCurve, EntriesAreTheCorrectlyRoundedRoots)
{
    const float* curve = WUDDriveCurve();
    const long double currentScale = 0.02, thermalVoltage = 0.026; // the curve's double constants
    int undecided = 0;
    for (int i = 1; i <= WUDDriveCurveCentre; ++i)
    {
        const long double x = 0.001 * i; // the curve's own double input
        long double v = std::fmin(x, thermalVoltage * std::asinh(x / currentScale));
        for (int step = 0; step < 200; ++step)
        {
            const long double f = v + currentScale * std::sinh(v / thermalVoltage) - x;
            const long double next =
                v - f / (1.0L + currentScale / thermalVoltage * std::cosh(v / thermalVoltage));
            if (next == v)
                break;
            v = next;
        }
        const auto expected = TestCorrectlyRounded(v);
        if (!expected)
        {
            ++undecided;
            continue;
        }
        ASSERT_EQ(curve[WUDDriveCurveCentre + i], *expected) << "entry " << WUDDriveCurveCentre + i;
    }
    EXPECT_LT(undecided, 3);
}

TEST(WUDCabinetImpulse, ShapeLevelsAndTail)
{
    const int16_t* steps = WUDCabinetImpulseSteps;
    const float* h = WUDCabinetImpulse();
    EXPECT_NEAR(h[0], -0.0042f, 5e-5f);
    EXPECT_NEAR(h[1], -0.0064f, 5e-5f);
    EXPECT_NEAR(h[2], -0.0097f, 5e-5f);

    int peakIndex = 0;
    long sum = 0;
    for (int n = 0; n < WUDCabinetImpulseLength; ++n)
    {
        EXPECT_EQ(h[n], steps[n] / 32768.0f);
        EXPECT_GE(h[n], -0.535f) << n;
        if (steps[n] > steps[peakIndex])
            peakIndex = n;
        sum += steps[n];
    }
    EXPECT_EQ(peakIndex, 16);
    EXPECT_NEAR(h[16], 0.98767f, 2e-5f);
    EXPECT_NEAR(sum / 32768.0, 0.19876, 2e-5);

    // 78 zeros at the end, so the convolver keeps 4274 values.
    for (int n = 4274; n < WUDCabinetImpulseLength; ++n)
        EXPECT_EQ(steps[n], 0) << n;
    EXPECT_NE(steps[4273], 0);
    float tailPeak = 0.0f;
    for (int n = 4096; n < WUDCabinetImpulseLength; ++n)
        tailPeak = std::fmax(tailPeak, std::fabs(h[n]));
    EXPECT_NEAR(tailPeak, 9.2e-5f, 1e-6f);

    double total = 0.0;
    for (int n = 0; n < WUDCabinetImpulseLength; ++n)
        total += double(h[n]) * h[n];
    double running = 0.0;
    int count = 0;
    while (running < 0.99 * total)
    {
        running += double(h[count]) * h[count];
        ++count;
    }
    EXPECT_EQ(count, 449);
}

TEST(WUDCabinetImpulse, BandPassResponseAt44100)
{
    const struct
    {
        double frequency, gainDb;
    } points[] = {{200.0, 27.0}, {1000.0, 20.0}, {10000.0, -17.0}, {15000.0, -36.0}};
    for (const auto& point : points)
        EXPECT_NEAR(cabinetGainDb(point.frequency), point.gainDb, 1.0) << point.frequency;

    // A broad maximum near 200 Hz, and a steep fall above 5 kHz.
    double best = -100.0, bestFrequency = 0.0;
    for (double f = 40.0; f <= 5000.0; f *= 1.02)
    {
        const double g = cabinetGainDb(f);
        if (g > best)
        {
            best = g;
            bestFrequency = f;
        }
    }
    EXPECT_GT(bestFrequency, 150.0);
    EXPECT_LT(bestFrequency, 300.0);
    EXPECT_NEAR(best, 27.0, 1.5);
    EXPECT_GT(cabinetGainDb(5000.0) - cabinetGainDb(10000.0), 15.0);
}
