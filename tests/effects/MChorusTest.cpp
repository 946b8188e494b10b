#include "MChorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// A chorus at 44.1 kHz with its depth and mix ramps landed, lines cleared.
std::unique_ptr<MChorus> settledChorus(float depth, float mix)
{
    auto chorus = std::make_unique<MChorus>();
    chorus->setDepth(depth);
    chorus->setMix(mix);
    for (int i = 0; i < 441; ++i)
    {
        float l = 0.0f, r = 0.0f;
        chorus->processStereo(l, r);
    }
    chorus->setSampleRate(44100.0f);
    return chorus;
}

} // namespace

TEST(MChorus, ImpulseCrossesBetweenTheLinesAtTheirDelays)
{
    // Depth 0: the left line reads 100.002 samples back, the right 110.0015. An impulse on the
    // left leaves on the left at 100, feeds the right line (x 0.45) and leaves there 110 later,
    // then comes back to the left, and so on. Each tap spreads over neighbouring samples by the
    // fractional part of the delays.
    auto chorus = settledChorus(0.0f, 1.0f);
    const int samples = 600;
    std::vector<float> left(samples), right(samples);
    for (int n = 0; n < samples; ++n)
    {
        float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
        chorus->processStereo(l, r);
        left[n] = l;
        right[n] = r;
    }
    EXPECT_FLOAT_EQ(chorus->getDelayLeft(), 100.002f);
    EXPECT_FLOAT_EQ(chorus->getDelayRight(), 110.0015f);

    const struct
    {
        const std::vector<float>* channel;
        int at;
        float size;
    } taps[] = {{&left, 100, 1.0f},
                {&right, 210, 0.45f},
                {&left, 310, 0.45f * 0.45f},
                {&right, 420, 0.45f * 0.45f * 0.45f}};
    for (const auto& tap : taps)
    {
        const std::vector<float>& ch = *tap.channel;
        EXPECT_GT(ch[tap.at], 0.99f * tap.size) << tap.at;
        EXPECT_NEAR(ch[tap.at] + ch[tap.at + 1] + ch[tap.at + 2], tap.size, 1e-5f) << tap.at;
    }
    float elsewhere = 0.0f;
    for (int n = 0; n < 520; ++n)
    {
        const bool nearLeftTap = (n >= 100 && n <= 103) || (n >= 310 && n <= 313);
        const bool nearRightTap = (n >= 210 && n <= 213) || (n >= 420 && n <= 423);
        if (!nearLeftTap)
            elsewhere = std::fmax(elsewhere, std::fabs(left[n]));
        if (!nearRightTap)
            elsewhere = std::fmax(elsewhere, std::fabs(right[n]));
    }
    EXPECT_LT(elsewhere, 1e-6f);
}

TEST(MChorus, MixZeroIsTheInputAndDepthSetsTheSweep)
{
    auto dry = settledChorus(1.0f, 0.0f);
    for (int n = 0; n < 2000; ++n)
    {
        const float in = std::sin(0.01f * n);
        float l = in, r = -in;
        dry->processStereo(l, r);
        ASSERT_EQ(l, in);
        ASSERT_EQ(r, -in);
    }

    // Depth 1: the left delay sweeps 101.002 to 301.002 samples and the right 111.0015 to
    // 311.0015 over a period of the sweeps (0.7 Hz and 0.9 Hz after a change of rate).
    auto chorus = settledChorus(1.0f, 1.0f);
    float minL = 1e9f, maxL = 0.0f, minR = 1e9f, maxR = 0.0f;
    for (int n = 0; n < 44100 * 2; ++n)
    {
        float l = 0.0f, r = 0.0f;
        chorus->processStereo(l, r);
        minL = std::fmin(minL, chorus->getDelayLeft());
        maxL = std::fmax(maxL, chorus->getDelayLeft());
        minR = std::fmin(minR, chorus->getDelayRight());
        maxR = std::fmax(maxR, chorus->getDelayRight());
    }
    EXPECT_NEAR(minL, 101.002f, 0.01f);
    EXPECT_NEAR(maxL, 301.002f, 0.01f);
    EXPECT_NEAR(minR, 111.0015f, 0.01f);
    EXPECT_NEAR(maxR, 311.0015f, 0.01f);
}

TEST(MChorus, FrequencyHeldToTwentyHertzAndLinesToOneValue)
{
    const struct
    {
        float in, held;
    } cases[] = {{1.0f, 1.0f},
                 {0.0f, 0.0f},
                 {-3.0f, 0.0f},
                 {1e9f, 20.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 20.0f}};
    for (const auto& c : cases)
    {
        MSineOscillator lfo;
        lfo.setFrequency(c.in);
        EXPECT_EQ(lfo.getFrequency(), c.held) << c.in;
    }

    // Rates that give no line at all still leave one value to read and write.
    for (float rate : {0.0f, -44100.0f, 5.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        MChorus chorus;
        chorus.setSampleRate(rate);
        EXPECT_EQ(chorus.getLineSize(), 1) << rate;
        chorus.setDepth(1.0f);
        chorus.setMix(1.0f);
        for (int n = 0; n < 1000; ++n)
        {
            float l = 0.5f, r = -0.5f;
            chorus.processStereo(l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << rate;
        }
    }
}
