/*
 * Tests MDelay at 48 kHz: how seconds become line lengths, how each repeat is scaled by feedback,
 * that mix 0 gives the dry input, how lengths are clamped, and where the wet path's filters have
 * their corners. Expected outputs come from running an ideal line output (unit impulses at the
 * delay's multiples) through a high-pass at 150 Hz and a low-pass at 12 kHz designed separately.
 * Each test therefore compares the delay against plain arithmetic plus those two filters.
 */
#include "MDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// At this rate 0.01 s is 480 samples and 0.015 s is 720.
constexpr float rate = 48000.0f;

// A delay at 48 kHz with its mix ramp landed at mix.
std::unique_ptr<MDelay> settledDelay(float secondsLeft, float secondsRight, float feedback, float mix)
{
    auto delay = std::make_unique<MDelay>();
    delay->designFilters(rate);
    // The mix ramp is 480 samples long, and the loop below runs exactly that many silent samples,
    // so the mix has landed. clear() then empties the line, and the times are set only after that.
    delay->resetMix(480);
    delay->setMix(mix);
    delay->setFeedback(feedback);
    for (int i = 0; i < 480; ++i)
        delay->processStereo(0.0f, 0.0f);
    delay->clear();
    delay->setTimeLeft(secondsLeft, rate);
    delay->setTimeRight(secondsRight, rate);
    return delay;
}

// The wet path's filters as the delay designs them, run over a line output.
std::vector<float> wetPath(const std::vector<float>& lineOut)
{
    MBiquadFilter hp, lp;
    // A Q of 0.70710677 (1/sqrt 2) gives a Butterworth response, which is 3.01 dB down at the
    // corner.
    hp.setup(MBiquadFilter::highPass, 150.0, rate, 0.70710677f);
    lp.setup(MBiquadFilter::lowPass, 12000.0, rate, 0.70710677f);
    std::vector<float> out;
    // Filter state carries from one sample to the next, so lineOut must be the whole run starting
    // from silence.
    for (float x : lineOut)
        out.push_back(hp.processSample(lp.processSample(x)));
    return out;
}

double gainDb(const MBiquadFilter& f, double frequency, double sampleRate)
{
    // The biquad's transfer function is evaluated at z^-1 = e^(-j 2 pi f / rate), with a0
    // normalised to 1, and its magnitude is returned in dB.
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * frequency / sampleRate);
    const std::complex<double> num = double(f.b0) + double(f.b1) * z + double(f.b2) * z * z;
    const std::complex<double> den = 1.0 + double(f.a1) * z + double(f.a2) * z * z;
    return 20.0 * std::log10(std::abs(num / den));
}

} // namespace

TEST(MDelay, RepeatsEveryLengthHalvedByFeedbackWithoutCrossingChannels)
{
    const struct
    {
        float feedback;
    } cases[] = {{0.0f}, {0.5f}};
    for (const auto& c : cases)
    {
        auto delay = settledDelay(0.01f, 0.015f, c.feedback, 1.0f);
        ASSERT_EQ(delay->getLengthLeft(), 480);
        ASSERT_EQ(delay->getLengthRight(), 720);
        const int samples = 4000;
        std::vector<float> left, right, lineOut(samples, 0.0f);
        for (int n = 0; n < samples; ++n)
        {
            delay->processStereo(n == 0 ? 1.0f : 0.0f, 0.0f);
            left.push_back(delay->getOutLeft());
            right.push_back(delay->getOutRight());
        }
        float repeat = 1.0f;
        // The ideal line output is 1 at sample 480, then feedback times the previous repeat every
        // 480 samples after that. With feedback 0, every repeat after the first is 0.
        for (int n = 480; n < samples; n += 480, repeat *= c.feedback)
            lineOut[n] = repeat;
        const std::vector<float> expected = wetPath(lineOut);
        for (int n = 0; n < samples; ++n)
        {
            ASSERT_NEAR(left[n], expected[n], 1e-6f) << c.feedback << " at " << n;
            // The input is on the left only, so a right output of exactly 0 shows that no signal
            // crosses channels.
            ASSERT_EQ(right[n], 0.0f) << n;
        }
    }
}

TEST(MDelay, MixZeroIsTheInputAndShortLengthsDelayOneSample)
{
    auto dry = settledDelay(0.1f, 0.1f, 0.5f, 0.0f);
    for (int n = 0; n < 1000; ++n)
    {
        const float in = std::sin(0.1f * n);
        dry->processStereo(in, -in);
        ASSERT_EQ(dry->getOutLeft(), in);
        ASSERT_EQ(dry->getOutRight(), -in);
    }

    for (float seconds : {0.0f, 1.0f / rate})
    {
        auto delay = settledDelay(seconds, seconds, 0.0f, 1.0f);
        std::vector<float> lineOut, out;
        for (int n = 0; n < 50; ++n)
        {
            delay->processStereo(n == 0 ? 1.0f : 0.0f, 0.0f);
            out.push_back(delay->getOutLeft());
            // Both 0 s and one sample's time delay by one sample, so the ideal line output is the
            // impulse moved to index 1.
            lineOut.push_back(n == 1 ? 1.0f : 0.0f);
        }
        const std::vector<float> expected = wetPath(lineOut);
        for (int n = 0; n < 50; ++n)
            ASSERT_NEAR(out[n], expected[n], 1e-7f) << seconds << " at " << n;
    }
}

TEST(MDelay, TimesAboveEightSecondsOrNotANumberLeaveTheLength)
{
    MDelay delay;
    delay.setTimeLeft(8.0f, 48000.0f);
    // 8 s x 48000 = 384000 samples.
    EXPECT_EQ(delay.getLengthLeft(), 384000);
    for (float seconds :
         {8.5f, 8.01f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        delay.setTimeLeft(seconds, 48000.0f);
        // Each of these times leaves the last valid length, 384000, in place.
        EXPECT_EQ(delay.getLengthLeft(), 384000);
    }
    // Held inside the line at rates above 192 kHz, and at 0 for negative times.
    delay.setTimeRight(8.0f, 384000.0f);
    // 8 x 384000 = 3072000 samples is more than the line holds, so the length is held at
    // lineLength.
    EXPECT_EQ(delay.getLengthRight(), MDelay::lineLength);
    delay.setTimeRight(-1.0f, 48000.0f);
    EXPECT_EQ(delay.getLengthRight(), 0);
}

TEST(MDelay, FiltersAreThreeDecibelsDownAtTheirCornersAndStayBelowNyquist)
{
    MBiquadFilter hp, lp;
    ASSERT_TRUE(hp.setup(MBiquadFilter::highPass, 150.0, 48000.0, 0.70710677f));
    ASSERT_TRUE(lp.setup(MBiquadFilter::lowPass, 12000.0, 48000.0, 0.70710677f));
    EXPECT_NEAR(gainDb(hp, 150.0, 48000.0), -3.01, 0.02);
    EXPECT_NEAR(gainDb(lp, 12000.0, 48000.0), -3.01, 0.02);

    // At 22.05 kHz a 12 kHz corner lies above Nyquist: the delay designs it at 0.45 x the rate.
    auto delay = std::make_unique<MDelay>();
    delay->designFilters(22050.0);
    delay->setTimeLeft(0.0f, 22050.0f);
    delay->setTimeRight(0.0f, 22050.0f);
    float peak = 0.0f;
    for (int n = 0; n < 20000; ++n)
    {
        // The input is (n x 7919 mod 200) / 100 - 1, which lies in [-1, 0.99] and jumps widely
        // from one sample to the next, so it excites the whole band. A peak below 4 shows that the
        // filters designed at 9922.5 Hz (0.45 x 22050) keep the output bounded.
        const float in = (n * 7919 % 200) / 100.0f - 1.0f;
        delay->processStereo(in, in);
        peak = std::fmax(peak, std::fabs(delay->getOutLeft()));
    }
    EXPECT_LT(peak, 4.0f);
}
