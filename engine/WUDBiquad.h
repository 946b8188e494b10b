// Biquad sections: the cookbook designer and the direct-form-I section that the instrument's
// master filter runs on the left and right samples of the first output pair.
#pragma once

#include <cmath>

struct MInstrumentParams;

// Values of the designer's type argument.
enum WUDBiquadType : int
{
    WUDBiquadLowPass = 0,
    WUDBiquadHighPass = 1,
    WUDBiquadBandPassPeakQ = 2, // peak gain Q
    WUDBiquadBandPass = 3,      // 0 dB peak
    WUDBiquadNotch = 4,
    WUDBiquadAllPass = 5,
    WUDBiquadPeaking = 6,
    WUDBiquadLowShelf = 7,
    WUDBiquadHighShelf = 8,
};

// One biquad: coefficients normalised by a0, then the direct-form-I state. All zero at first,
// which makes a section that outputs silence.
struct MBiquadSection
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;

    // One sample through the difference equation, in single precision. A state that turns
    // non-finite (a NaN or infinite input, or a section that is not stable) is cleared and the
    // sample is silent, so one bad sample cannot silence or blow up the output for good.
    float process(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        if (!std::isfinite(y)) [[unlikely]]
        {
            reset();
            return 0.0f;
        }
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Clears the state; the coefficients stay.
    void reset() { y1 = y2 = x1 = x2 = 0.0f; }

    // Takes another section's coefficients (a design made elsewhere); the state stays.
    void setCoefficients(const MBiquadSection& design)
    {
        b0 = design.b0;
        b1 = design.b1;
        b2 = design.b2;
        a1 = design.a1;
        a2 = design.a2;
    }
};

// Fills the section's five coefficients from the Audio EQ Cookbook forms, in double precision;
// the state is left untouched. Returns false, leaving the section unchanged, for a type outside
// 0 to 8, a sample rate that is not above 0, a Q that is not above 0 or a non-finite argument.
bool designBiquad(MBiquadSection& section, int type, double frequency, double sampleRate, double q,
                  double gainDb);

// The master filter's cutoff in Hz: int(cutoff * 19980 + 20) with the cutoff clamped to 0..1,
// so 0 gives 20 Hz, 0.5 gives 10010 Hz and 1 gives 20000 Hz.
int WUDMasterFilterFrequency(float cutoff);

// Designs the master filter's left and right sections from MInstrumentParams::filterType and
// MInstrumentParams::filterCutoff at the engine's sample rate: type 1 low-pass, 2 high-pass, Q 1.
// The frequency is held at or below 0.49 x the sample rate so that the design stays stable.
// Filter type 0 (off) or a sample rate not above 0 leave both sections as they were; the state
// always survives, so switching the filter off and on does not click. True when both were designed.
bool WUDDesignMasterFilter(MBiquadSection& left, MBiquadSection& right, const MInstrumentParams& params,
                           float sampleRate);
