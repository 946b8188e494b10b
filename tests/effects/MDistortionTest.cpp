#include "MDistortion.h"
#include "WUDEffectTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// A unit with its gain and mix ramps landed at the given values.
std::unique_ptr<MDistortion> settledUnit(float drive, float gain, float mix)
{
    auto unit = std::make_unique<MDistortion>();
    unit->resetFilters();
    unit->setDrive(drive, 44100.0);
    unit->setGain(gain);
    unit->setMix(mix);
    for (int i = 0; i < 441; ++i)
    {
        float x = 0.0f;
        unit->processDrive(x);
    }
    return unit;
}

std::vector<float> driveSine(MDistortion& unit, int samples)
{
    std::vector<float> out(samples);
    for (int n = 0; n < samples; ++n)
    {
        float x = 0.5f * std::sin(2.0f * float(M_PI) * 440.0f * n / 44100.0f);
        unit.processDrive(x);
        out[n] = x;
    }
    return out;
}

} // namespace

TEST(MDistortion, SilenceGivesSilence)
{
    auto unit = settledUnit(1.0f, 1.0f, 1.0f);
    for (int n = 0; n < 1000; ++n)
    {
        float x = 0.0f;
        unit->processDrive(x);
        ASSERT_EQ(x, 0.0f);
    }
}

TEST(MDistortion, MixZeroPassesTheInputExactly)
{
    auto unit = settledUnit(0.7f, 1.0f, 0.0f);
    for (int n = 0; n < 500; ++n)
    {
        const float in = 0.9f * std::sin(0.05f * n);
        float x = in;
        unit->processDrive(x);
        ASSERT_EQ(x, in);
    }
}

TEST(MDistortion, FullSaturationReachesTheCurveEndAtTheOutputGain)
{
    // A network output beyond 4.5 reads the curve at 4.5; the low-pass passes DC unchanged.
    auto unit = settledUnit(1.0f, 1.0f, 1.0f);
    float x = 0.0f;
    for (int n = 0; n < 4000; ++n)
    {
        x = 10.0f;
        unit->processDrive(x);
    }
    EXPECT_NEAR(x, 0.15791181f * MDistortion::outputGain * 0.38f, 1e-5f);

    // Below the clamp the curve is read between entries: a constant 0.2 reaches the network as
    // 0.3 (pre-gain 1.5) and leaves it unchanged at DC, up to the float rounding of a network whose
    // poles sit close to DC.
    for (int n = 0; n < 4000; ++n)
    {
        x = 0.2f;
        unit->processDrive(x);
    }
    const float* curve = WUDDriveCurve();
    EXPECT_NEAR(x, curve[5300] * MDistortion::outputGain * 0.38f, 1e-4f);
}

TEST(MDistortion, DriveAboveOneActsAsOneAndNaNAsZero)
{
    auto limited = settledUnit(1.0f, 1.0f, 1.0f);
    auto over = settledUnit(5.0f, 1.0f, 1.0f);
    EXPECT_EQ(driveSine(*over, 2000), driveSine(*limited, 2000));

    auto none = settledUnit(0.0f, 1.0f, 1.0f);
    auto nan = settledUnit(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f);
    EXPECT_EQ(driveSine(*nan, 2000), driveSine(*none, 2000));
}

TEST(MDistortion, RecoversFromAnInputAtTheFloatLimit)
{
    auto unit = settledUnit(1.0f, 1.0f, 1.0f);
    auto reference = settledUnit(1.0f, 1.0f, 1.0f);
    float x = std::numeric_limits<float>::max();
    unit->processDrive(x);
    x = -std::numeric_limits<float>::max();
    unit->processDrive(x);
    EXPECT_TRUE(std::isfinite(x));
    // The history was cleared, so after the input returns to silence the unit settles as a fresh
    // one does.
    for (int n = 0; n < 2000; ++n)
    {
        float a = 0.0f, b = 0.0f;
        unit->processDrive(a);
        reference->processDrive(b);
        ASSERT_TRUE(std::isfinite(a));
    }
    const std::vector<float> out = driveSine(*unit, 500);
    const std::vector<float> expected = driveSine(*reference, 500);
    for (int n = 0; n < 500; ++n)
        ASSERT_NEAR(out[n], expected[n], 1e-4f) << n;
}

TEST(MDistortion, DriveRedesignsOnlyWhileItMovesOrTheRateChanges)
{
    MDistortion unit;
    EXPECT_NEAR(unit.getDesignedDrive(), 0.9f / 441.0f, 1e-7f);
    for (int i = 0; i < 441; ++i)
        unit.setDrive(0.6f, 44100.0);
    EXPECT_EQ(unit.getDesignedDrive(), 0.6f);
    EXPECT_EQ(unit.getDriveSmoother().getCountdown(), 0);
    unit.setDrive(0.6f, 44100.0);
    EXPECT_EQ(unit.getUnitSampleRate(), 44100.0f);
    // A landed drive at a new rate is designed again for that rate.
    unit.setDrive(0.6f, 96000.0);
    EXPECT_EQ(unit.getUnitSampleRate(), 96000.0f);
}

TEST(MDistortion, CabinetOnAnImpulseGivesTheScaledImpulseResponse)
{
    MDistortion unit;
    ASSERT_TRUE(unit.hasCabinet());
    const float* h = WUDCabinetImpulse();
    for (int n = 0; n < 4600; ++n)
    {
        float x = n == 0 ? 1.0f : 0.0f;
        unit.processCabinet(x);
        const float expected = n < 4274 ? 0.054f * h[n] : 0.0f;
        ASSERT_NEAR(x, expected, 2e-6f) << n;
    }
}
