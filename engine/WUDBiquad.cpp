/*
 * Turns filter settings into normalised biquad coefficients. designBiquad computes the cookbook
 * terms in double precision and divides them by a0 into the section's five floats.
 * WUDDesignMasterFilter maps the instrument's filter type and cutoff onto that designer: it
 * designs the left section and copies its coefficients to the right. Neither function touches a
 * section's state, so a redesign mid-stream keeps each channel's history.
 */
#include "WUDBiquad.h"

#include "MInstrumentParams.h"

#include <algorithm>
#include <numbers>

bool designBiquad(MBiquadSection& section, int type, double frequency, double sampleRate, double q,
                  double gainDb)
{
    if (type < WUDBiquadLowPass || type > WUDBiquadHighShelf)
        return false;
    if (!std::isfinite(frequency) || !std::isfinite(sampleRate) || !std::isfinite(q) ||
        !std::isfinite(gainDb))
        return false;
    // A Q of zero would divide by zero in alpha. The frequency itself is only checked for being
    // finite, so a value at or above Nyquist still produces coefficients.
    if (sampleRate <= 0.0 || q <= 0.0)
        return false;

    // Example: 1000 Hz at 48000 Hz gives w0 ≈ 0.1309 rad, cos ≈ 0.9914 and sin ≈ 0.1305. With Q 1,
    // alpha ≈ 0.0653.
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    const double alpha = s / (2.0 * q);

    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    switch (type)
    {
    case WUDBiquadLowPass:
        b0 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
        b2 = (1.0 - c) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case WUDBiquadHighPass:
        b0 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
        b2 = (1.0 + c) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case WUDBiquadBandPassPeakQ:
        b0 = s / 2.0;
        b1 = 0.0;
        b2 = -s / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case WUDBiquadBandPass:
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case WUDBiquadNotch:
        b0 = 1.0;
        b1 = -2.0 * c;
        b2 = 1.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case WUDBiquadAllPass:
        b0 = 1.0 - alpha;
        b1 = -2.0 * c;
        b2 = 1.0 + alpha;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    default:
    {
        // Peaking and shelves: the terms are rounded to single precision before the division.
        const double A = std::pow(10.0, gainDb / 40.0);
        const double beta = std::sqrt(A) * s / q;
        // Only the peaking and shelf branches go through this float rounding. The other types keep
        // full double terms until the final division.
        const auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
        if (type == WUDBiquadPeaking)
        {
            b0 = f(1.0 + alpha * A);
            b1 = f(-2.0 * c);
            b2 = f(1.0 - alpha * A);
            a0 = f(1.0 + alpha / A);
            a1 = f(-2.0 * c);
            a2 = f(1.0 - alpha / A);
        }
        else if (type == WUDBiquadLowShelf)
        {
            b0 = f(A * ((A + 1.0) - (A - 1.0) * c + beta));
            b1 = f(2.0 * A * ((A - 1.0) - (A + 1.0) * c));
            b2 = f(A * ((A + 1.0) - (A - 1.0) * c - beta));
            a0 = f((A + 1.0) + (A - 1.0) * c + beta);
            a1 = f(-2.0 * ((A - 1.0) + (A + 1.0) * c));
            a2 = f((A + 1.0) + (A - 1.0) * c - beta);
        }
        else
        {
            b0 = f(A * ((A + 1.0) + (A - 1.0) * c + beta));
            b1 = f(-2.0 * A * ((A - 1.0) + (A + 1.0) * c));
            b2 = f(A * ((A + 1.0) + (A - 1.0) * c - beta));
            a0 = f((A + 1.0) - (A - 1.0) * c + beta);
            a1 = f(2.0 * ((A - 1.0) - (A + 1.0) * c));
            a2 = f((A + 1.0) - (A - 1.0) * c - beta);
        }
        break;
    }
    }

    // Dividing by a0 normalises the section so that process() needs no a0 term. Each quotient is
    // then rounded to float.
    section.b0 = static_cast<float>(b0 / a0);
    section.b1 = static_cast<float>(b1 / a0);
    section.b2 = static_cast<float>(b2 / a0);
    section.a1 = static_cast<float>(a1 / a0);
    section.a2 = static_cast<float>(a2 / a0);
    return true;
}

int WUDMasterFilterFrequency(float cutoff)
{
    // The cutoff field maps 0..1 onto 20 Hz..20000 Hz in whole Hz.
    constexpr float kLowestHz = 20.0f;
    constexpr float kSpanHz = 19980.0f;
    const float x = cutoff >= 0.0f ? std::min(cutoff, 1.0f) : 0.0f; // NaN counts as 0
    // The conversion to int truncates: 0.25 gives 0.25 × 19980 + 20 = 5015 Hz.
    return static_cast<int>(x * kSpanHz + kLowestHz);
}

bool WUDDesignMasterFilter(MBiquadSection& left, MBiquadSection& right, const MInstrumentParams& params,
                           float sampleRate)
{
    // A NaN sample rate fails the greater-than test and is rejected like zero.
    if (params.filterType <= WUDFilterTypeNone || !(sampleRate > 0.0f))
        return false;
    // Near the Nyquist frequency the low-pass design loses stability (a 20 kHz cutoff at
    // 32 kHz puts a pole outside the unit circle), so the design stops just below it.
    constexpr double kHighestFraction = 0.49;
    // Example: a cutoff of 1 at 32000 Hz asks for 20000 Hz and is held to 15680 Hz.
    const double frequency = std::min(static_cast<double>(WUDMasterFilterFrequency(params.filterCutoff)),
                                      kHighestFraction * sampleRate);
    constexpr double kQ = 1.0;
    const int type = params.filterType - 1; // 1 "Low Pass" designs type 0, 2 "High Pass" type 1
    // Right is only changed after left's design succeeds, so a failure leaves both sections as
    // they were.
    if (!designBiquad(left, type, frequency, sampleRate, kQ, 0.0))
        return false;
    // Copying instead of designing twice gives both channels identical coefficients, while each
    // keeps its own state.
    right.setCoefficients(left);
    return true;
}
