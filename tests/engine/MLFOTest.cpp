/*
 * Checks the fixed-point LFO: a 32-bit phase whose top 8 bits pick a table entry and whose low 24
 * bits interpolate towards the next entry, advanced on each tick by an increment that setRate
 * derives from the rate and the sample rate. The tests cover the default triangle at 3 Hz and
 * 44100, the increment for ordinary and non-finite rates, the fallback sample rate, wrapping of
 * the phase, the five shape tables with their guard entry, and that an unknown shape keeps the
 * current table.
 */
#include "MLFO.h"

#include "TestCorrectRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MLFO, StartsAtTriangleThreeHertzAt44100)
{
    MLFO lfo;
    EXPECT_EQ(lfo.getSampleRate(), 44100.0f);
    // 292174 is 3 × 2^32 / 44100 = 292174.6 with the fraction dropped.
    EXPECT_EQ(lfo.getIncrement(), 292174u);
    EXPECT_EQ(lfo.getTableEntry(64), 1.0f);
    EXPECT_EQ(lfo.getOutput(), 0.0f);
}

TEST(MLFO, RateGivesTheIncrement)
{
    struct Case
    {
        float hz;
        float sampleRate;
        uint32_t increment;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The increment is hz × 2^32 / sampleRate taken as an integer: 1 Hz at 48000 gives 89478.5,
    // kept as 89478, and -3 Hz wraps to 2^32 - 292174. NaN gives 0, infinity and 1e30 saturate
    // with all low bits set, and -infinity keeps none.
    for (const Case& c : {
             Case{3.0f, 44100.0f, 292174u},
             Case{1.0f, 48000.0f, 89478u},
             Case{0.0f, 44100.0f, 0u},
             Case{-3.0f, 44100.0f, 4294675122u},     // runs backwards at 3 Hz
             Case{100000.0f, 44100.0f, 1149219840u}, // beyond 32 bits: the low 32 bits are kept
             Case{nan, 44100.0f, 0u},
             Case{inf, 44100.0f, 0xFFFFFFFFu}, // saturated to 2^63 - 1
             Case{-inf, 44100.0f, 0u},
             Case{1e30f, 44100.0f, 0xFFFFFFFFu},
         })
    {
        MLFO lfo;
        lfo.setSampleRate(c.sampleRate);
        lfo.setRate(c.hz);
        EXPECT_EQ(lfo.getIncrement(), c.increment) << c.hz << " Hz at " << c.sampleRate;
    }
}

TEST(MLFO, SampleRateNotAboveZeroGives44100AndKeepsTheIncrement)
{
    for (float rate : {0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        MLFO lfo;
        lfo.setSampleRate(48000.0f);
        lfo.setSampleRate(rate);
        EXPECT_EQ(lfo.getSampleRate(), 44100.0f);
    }
    MLFO lfo;
    lfo.setSampleRate(48000.0f);
    // At 48000, 3 Hz gives 3 × 2^32 / 48000 = 268435.5, kept as 268435, but only once setRate is
    // called again.
    EXPECT_EQ(lfo.getIncrement(), 292174u) << "only setRate recomputes the increment";
    lfo.setRate(3.0f);
    EXPECT_EQ(lfo.getIncrement(), 268435u);
}

TEST(MLFO, OneHertzTriangleReturnsToItsStartAfterOneSecond)
{
    MLFO lfo;
    lfo.setSampleRate(48000.0f);
    lfo.setRate(1.0f);
    // 89478 × 48000 = 4294944000 falls 23296 short of 2^32, so after 48000 ticks the triangle sits
    // about 2e-5 from zero, inside the 1e-4 tolerance.
    lfo.setPhase(0);
    EXPECT_EQ(lfo.tick(), 0.0f);
    float peak = 0.0f;
    for (int i = 1; i < 48000; ++i)
        peak = std::max(peak, lfo.tick());
    EXPECT_NEAR(peak, 1.0f, 1e-4f);
    EXPECT_NEAR(lfo.tick(), 0.0f, 1e-4f) << "one period later, within the fixed-point error";
}

TEST(MLFO, TickInterpolatesAndAdvancesWithWrap)
{
    MLFO lfo;
    lfo.setShape(2); // saw
    lfo.setPhase((255u << 24) | 0x800000u);
    // Halfway between entry 255 (1) and the guard entry (-1).
    EXPECT_EQ(lfo.tick(), 0.0f);
    EXPECT_EQ(lfo.getOutput(), 0.0f);
    // tick returns the value at the old phase and only then adds the increment.
    EXPECT_EQ(lfo.getPhase(), ((255u << 24) | 0x800000u) + 292174u);
    // 0xFFFFFFFF + 292174 wraps modulo 2^32 to 292173.
    lfo.setPhase(0xFFFFFFFFu);
    lfo.tick();
    EXPECT_EQ(lfo.getPhase(), 292173u);
    // 0x400000 is a quarter of 2^24, the span of the low 24 bits, so entry 64 weighs 0.75 and
    // entry 65 weighs 0.25.
    lfo.setPhase(64u << 24 | 0x400000u); // a quarter past entry 64
    EXPECT_FLOAT_EQ(lfo.tick(), 0.75f * lfo.getTableEntry(64) + 0.25f * lfo.getTableEntry(65));
}

TEST(MLFO, ShapeTables)
{
    struct Case
    {
        int shape;
        int entry;
        float value;
    };
    const float e = std::exp(1.0f);
    for (const Case& c : {
             // Shapes 0 to 4 are triangle, sine, saw, square and a rising-then-falling
             // exponential; entry 256 is a guard computed like the start of the next period, so
             // interpolating past entry 255 needs no wrap.
             Case{0, 0, 0.0f},
             Case{0, 32, 0.5f},
             Case{0, 64, 1.0f},
             Case{0, 128, 0.0f},
             Case{0, 192, -1.0f},
             Case{0, 255, -1.0f / 64.0f},
             Case{0, 256, 0.0f},
             Case{1, 0, 0.0f},
             Case{1, 64, 1.0f},
             Case{1, 192, -1.0f},
             Case{1, 256, std::sin(2.0f * 3.1415927f)}, // a hair above 0, by the same formula
             Case{2, 0, -1.0f},
             Case{2, 255, 1.0f},
             Case{2, 256, -1.0f},
             Case{3, 0, 1.0f},
             Case{3, 127, 1.0f},
             Case{3, 128, -1.0f},
             Case{3, 255, -1.0f},
             Case{3, 256, 1.0f},
             Case{4, 0, -1.0f},
             Case{4, 64, (std::exp(0.5f) - 1.0f) / (e - 1.0f) * 2.0f - 1.0f},
             Case{4, 128, 1.0f},
             Case{4, 192, (std::exp(0.5f) - 1.0f) / (e - 1.0f) * 2.0f - 1.0f},
             Case{4, 256, -1.0f},
         })
    {
        MLFO lfo;
        lfo.setShape(c.shape);
        EXPECT_NEAR(lfo.getTableEntry(c.entry), c.value, 1e-6f)
            << "shape " << c.shape << " entry " << c.entry;
    }
    MLFO saw;
    saw.setShape(2);
    EXPECT_EQ(saw.getTableEntry(255), 1.0f) << "the saw reaches exactly 1";
    EXPECT_NE(MLFO().getTableEntry(256), 1.0f);
}

// The sine and exponent tables hold the correctly rounded sine and exponential of each entry's
// single-precision argument, the same in every build: glibc's sinf gives entries 12 and 23 one
// unit off, mingw-w64's does not.
TEST(MLFO, SineAndExponentTablesAreCorrectlyRounded)
{
    MLFO sine;
    sine.setShape(1);
    for (int k = 0; k <= MLFO::kTableSize; ++k)
    {
        const float angle = 2.0f * 3.1415927f * static_cast<float>(k) / static_cast<float>(MLFO::kTableSize);
        const auto expected = TestCorrectlyRounded(std::sin(static_cast<long double>(angle)));
        ASSERT_TRUE(expected.has_value()) << k;
        EXPECT_EQ(sine.getTableEntry(k), *expected) << "sine entry " << k;
    }

    MLFO exponent;
    exponent.setShape(4);
    const float e = *TestCorrectlyRounded(std::exp(1.0L));
    for (int k = 0; k < MLFO::kTableSize; ++k)
    {
        // Steps rise to 128 and fall back, so entries 64 and 192 both use e^0.5.
        const int steps = k < 128 ? k : MLFO::kTableSize - k;
        const auto rise =
            TestCorrectlyRounded(std::exp(static_cast<long double>(static_cast<float>(steps) / 128.0f)));
        ASSERT_TRUE(rise.has_value()) << k;
        EXPECT_EQ(exponent.getTableEntry(k), (*rise - 1.0f) / (e - 1.0f) * 2.0f - 1.0f)
            << "exponent entry " << k;
    }
}

TEST(MLFO, UnknownShapeLeavesTheTable)
{
    MLFO lfo;
    lfo.setShape(3);
    // Shapes 5 and -1 fall outside 0 to 4, so the square from shape 3 stays.
    lfo.setShape(5);
    lfo.setShape(-1);
    EXPECT_EQ(lfo.getTableEntry(0), 1.0f);
    EXPECT_EQ(lfo.getTableEntry(200), -1.0f);
}
