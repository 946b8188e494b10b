/*
 * Tests the tables built by WUDBuildTables and the functions that read them. centsTable holds
 * powers of two, one entry per cent, with zero cents at entry 2400. decibelTable holds powers of
 * ten, one entry per hundredth of a decibel, with 0 dB at entry 6000. semitonesToRatio and
 * decibelsToGain read an entry inside those ranges and compute the power outside them, and both
 * paths are checked against a correctly rounded long double power. The velocity curves are checked
 * for values, clamping and order, and the build is checked from several threads.
 */
#include "WUDTables.h"

#include "TestCorrectRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
class WUDTablesTest : public ::testing::Test
{
protected:
    // Each fixture test rebuilds the tables first, so it reads built tables whatever order the
    // tests run in.
    void SetUp() override { WUDBuildTables(); }
};
} // namespace

TEST_F(WUDTablesTest, CentsAndDecibelEntries)
{
    // Each 1200 entries is an octave: 3600 is one octave up and gives 2, and 0 is two octaves down
    // and gives 0.25.
    EXPECT_EQ(centsTable[2400], 1.0f);
    EXPECT_EQ(centsTable[3600], 2.0f);
    EXPECT_EQ(centsTable[1200], 0.5f);
    EXPECT_EQ(centsTable[0], 0.25f);
    EXPECT_EQ(centsTable[4800], 4.0f);
    EXPECT_FLOAT_EQ(centsTable[2500], std::pow(2.0f, 1.0f / 12.0f));
    // 2000 entries span 20 dB, a factor of ten: entry 4000 is 2000 hundredths below 0 dB, a gain
    // of 0.1, and entry 0 is -60 dB, 0.001.
    EXPECT_EQ(decibelTable[6000], 1.0f);
    EXPECT_FLOAT_EQ(decibelTable[0], 0.001f);
    EXPECT_FLOAT_EQ(decibelTable[4000], 0.1f);                   // -20 dB
    EXPECT_FLOAT_EQ(decibelTable[5400], std::pow(10.0f, -0.3f)); // -6 dB
}

// Every entry is the correctly rounded power of its single-precision exponent, so that every
// build renders the same: glibc's powf gives cents entry 2311 (-89 cents) and decibel entries
// 1010, 1289, 3379 and 4781 one unit off, mingw-w64's does not.
TEST_F(WUDTablesTest, EveryEntryIsTheCorrectlyRoundedPower)
{
    // Entry i holds base raised to (i - zero) / steps; for cents entry 2500 that is 2 to the
    // 100/1200.
    struct Table
    {
        const char* name;
        const float* entries;
        int size;
        int zero;
        float steps;
        long double base;
    };
    for (const Table& t :
         {Table{"cents", centsTable.data(), kCentsTableSize, kCentsTableZero, 1200.0f, 2.0L},
          Table{"decibel", decibelTable.data(), kDecibelTableSize, kDecibelTableZero, 2000.0f, 10.0L}})
    {
        int wrong = 0;
        for (int i = 0; i < t.size; ++i)
        {
            // The exponent is formed in single precision, so the expected value is the power of
            // that float, not of the exact fraction.
            const float exponent = static_cast<float>(i - t.zero) / t.steps;
            // TestCorrectlyRounded gives no value when the long double power lies too near a
            // rounding boundary to decide; such an entry stops the test rather than passing
            // unchecked.
            const auto expected = TestCorrectlyRounded(std::pow(t.base, static_cast<long double>(exponent)));
            ASSERT_TRUE(expected.has_value())
                << t.name << " entry " << i << " is too near a rounding boundary";
            // Only the first ten wrong entries are reported one by one; the count below covers the
            // rest.
            if (t.entries[i] != *expected && ++wrong <= 10)
                ADD_FAILURE() << t.name << " entry " << i << " is " << std::hexfloat << t.entries[i]
                              << ", correctly rounded " << *expected;
        }
        EXPECT_EQ(wrong, 0) << t.name << " entries are not correctly rounded";
    }
}

// Outside the tables the power is computed, correctly rounded too: a sweep over bends and
// transpositions beyond two octaves and levels beyond the decibel table meets many arguments for
// which glibc's powf is one unit off.
TEST_F(WUDTablesTest, ComputedPowersAreCorrectlyRounded)
{
    struct Sweep
    {
        const char* name;
        float (*function)(float);
        float from, to;
        float divisor;
        long double base;
    };
    // Each range starts just past a table's end (above 24 or below -24 semitones, above 0 or below
    // -60 dB), so every sample takes the computed path.
    for (const Sweep& s : {Sweep{"semitones", semitonesToRatio, 24.0001f, 130.0f, 12.0f, 2.0L},
                           Sweep{"semitones", semitonesToRatio, -130.0f, -24.0001f, 12.0f, 2.0L},
                           Sweep{"decibels", decibelsToGain, 0.0001f, 40.0f, 20.0f, 10.0L},
                           Sweep{"decibels", decibelsToGain, -140.0f, -60.0001f, 20.0f, 10.0L}})
    {
        // 200001 evenly spaced arguments per range, both ends included.
        constexpr int kSteps = 200000;
        int wrong = 0, undecided = 0;
        for (int n = 0; n <= kSteps; ++n)
        {
            const float x = s.from + (s.to - s.from) * static_cast<float>(n) / static_cast<float>(kSteps);
            const auto expected =
                TestCorrectlyRounded(std::pow(s.base, static_cast<long double>(x / s.divisor)));
            // Undecidable arguments are counted, not checked; fewer than ten per range are
            // allowed.
            if (!expected)
                ++undecided;
            else if (s.function(x) != *expected && ++wrong <= 10)
                ADD_FAILURE() << s.name << " " << x << " give " << std::hexfloat << s.function(x)
                              << ", correctly rounded " << *expected;
        }
        EXPECT_EQ(wrong, 0) << s.name << " from " << s.from << " to " << s.to;
        EXPECT_LT(undecided, 10) << s.name;
    }
}

// The entry is 2400 plus the cents truncated toward zero: 0.999 semitones is 99.9 cents, entry
// 2499; -0.999 is entry 2301; 0.004 is 0.4 cents, entry 2400.
TEST_F(WUDTablesTest, SemitonesReadWholeCentsTruncatedTowardZero)
{
    struct Case
    {
        float semitones;
        int entry;
    };
    for (const Case& c : {Case{0.0f, 2400}, Case{12.0f, 3600}, Case{0.999f, 2499}, Case{-0.999f, 2301},
                          Case{0.29f, 2429}, // single-precision product: 29 cents, not 28
                          Case{-0.29f, 2371}, Case{24.0f, 4800}, Case{-24.0f, 0}, Case{0.004f, 2400}})
        EXPECT_EQ(semitonesToRatio(c.semitones), centsTable[c.entry]) << c.semitones;
    EXPECT_EQ(semitonesToRatio(0.0f), 1.0f);
}

// 24.001 semitones lies just outside the table, so it is computed, not read from entry 4800.
TEST_F(WUDTablesTest, SemitonesOutsideTwoOctavesAreComputed)
{
    EXPECT_FLOAT_EQ(semitonesToRatio(24.5f), std::pow(2.0f, 24.5f / 12.0f));
    EXPECT_FLOAT_EQ(semitonesToRatio(-36.0f), 0.125f);
    EXPECT_FLOAT_EQ(semitonesToRatio(24.001f), std::pow(2.0f, 24.001f / 12.0f));
}

// Hundredths are truncated toward zero: -0.005 dB is half a hundredth, entry 6000; -59.999 dB is
// -5999.9 hundredths, entry 1.
TEST_F(WUDTablesTest, DecibelsReadHundredthsTruncatedTowardZero)
{
    struct Case
    {
        float decibels;
        int entry;
    };
    for (const Case& c : {Case{0.0f, 6000}, Case{-60.0f, 0}, Case{-0.005f, 6000}, Case{-0.29f, 5971},
                          Case{-20.0f, 4000}, Case{-59.999f, 1}})
        EXPECT_EQ(decibelsToGain(c.decibels), decibelTable[c.entry]) << c.decibels;
    EXPECT_EQ(decibelsToGain(0.0f), 1.0f);
}

// -60.5 dB is below the table's lowest entry, so it is computed.
TEST_F(WUDTablesTest, DecibelsOutsideTheTableAreComputed)
{
    EXPECT_FLOAT_EQ(decibelsToGain(3.0f), std::pow(10.0f, 3.0f / 20.0f));
    EXPECT_FLOAT_EQ(decibelsToGain(-80.0f), 0.0001f);
    EXPECT_FLOAT_EQ(decibelsToGain(-60.5f), std::pow(10.0f, -60.5f / 20.0f));
}

// Curve 0 starts at 0.01 and curves 1 and 2 start at 0; all three reach 1 at velocity 127.
TEST(WUDVelocityCurves, Values)
{
    struct Case
    {
        int curve;
        int velocity;
        float value;
    };
    for (const Case& c : {
             Case{0, 0, 0.01f},
             Case{0, 1, 0.0233333f},
             Case{0, 64, 0.753333f},
             Case{0, 127, 1.0f},
             Case{1, 0, 0.0f},
             Case{1, 1, 4.0f / 32768.0f},
             Case{1, 64, 0.1385324f},
             Case{1, 126, 0.87524438f},
             Case{1, 127, 1.0f},
             Case{2, 0, 0.0f},
             Case{2, 64, 0.503937f},
             Case{2, 127, 1.0f},
             Case{7, 1, 4.0f / 32768.0f}, // any other curve reads "Weak"
             Case{-1, 127, 1.0f},
             Case{0, -5, 0.01f}, // velocities are clamped to 0..127
             Case{0, 300, 1.0f},
             Case{1, 128, 1.0f},
             Case{2, -1000, 0.0f},
         })
        EXPECT_EQ(lookupVelocityCurve(c.curve, c.velocity), c.value) << c.curve << "/" << c.velocity;
}

TEST(WUDVelocityCurves, NeverDecrease)
{
    for (int curve = 0; curve < 3; ++curve)
        for (int v = 1; v < 128; ++v)
            EXPECT_GE(lookupVelocityCurve(curve, v), lookupVelocityCurve(curve, v - 1)) << curve << "/" << v;
    // Curve 0 is flat between 109 and 110 and between 125 and 126, which is why the check above
    // allows equal neighbours.
    EXPECT_EQ(lookupVelocityCurve(0, 109), lookupVelocityCurve(0, 110));
    EXPECT_EQ(lookupVelocityCurve(0, 125), lookupVelocityCurve(0, 126));
}

// Every engine start calls the build; concurrent starts must not race on the tables.
TEST(WUDTablesThreads, BuildIsSafeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    std::vector<float> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [t, &seen]
            {
                WUDBuildTables();
                // 12 semitones gives 2 and -60 dB gives 0.001, so every thread should see 2.001
                // once its build returns.
                seen[t] = semitonesToRatio(12.0f) + decibelsToGain(-60.0f);
            });
    for (auto& thread : threads)
        thread.join();
    for (float value : seen)
        EXPECT_FLOAT_EQ(value, 2.001f);
}
