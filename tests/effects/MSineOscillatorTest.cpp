// The chorus's sweep is the same in every build: each tick is the correctly rounded sine of the
// phase, where glibc's sinf is one unit off for about one phase in a thousand.
#include "MSineOscillator.h"

#include "TestCorrectRounding.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MSineOscillator, TicksAreTheCorrectlyRoundedSineOfThePhase)
{
    // The chorus's rates at the common sample rates, the fastest sweep, and a rate whose phase
    // runs through the whole period in few steps.
    struct Case
    {
        float hz;
        float rate;
    };
    for (const Case& c :
         {Case{0.7f, 44100.0f}, Case{0.84f, 48000.0f}, Case{20.0f, 96000.0f}, Case{19.3f, 2000.0f}})
    {
        MSineOscillator oscillator;
        oscillator.setSampleRate(c.rate);
        oscillator.setFrequency(c.hz);
        // The phase as the oscillator steps it: by the increment, wrapped into one period.
        float phase = 0.0f;
        int wrong = 0, undecided = 0;
        constexpr int kTicks = 200000;
        for (int n = 0; n < kTicks; ++n)
        {
            const float value = oscillator.tick();
            const auto expected = TestCorrectlyRounded(std::sin(static_cast<long double>(phase)));
            if (!expected)
                ++undecided;
            else if (value != *expected && ++wrong <= 5)
                ADD_FAILURE() << c.hz << " Hz at " << c.rate << ": tick " << n << " is " << std::hexfloat
                              << value << ", correctly rounded " << *expected;
            phase += oscillator.getIncrement();
            if (phase >= MSineOscillator::period)
                phase -= MSineOscillator::period * std::floor(phase / MSineOscillator::period);
        }
        EXPECT_EQ(wrong, 0) << c.hz << " Hz at " << c.rate;
        EXPECT_LT(undecided, 10);
    }
}
