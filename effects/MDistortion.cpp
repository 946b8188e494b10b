#include "MDistortion.h"

#include "WUDEffectTables.h"

#include <cmath>

namespace
{

constexpr int smootherSteps = 441; // 10 ms at 44.1 kHz; the units keep it at every rate
constexpr float preGain = 1.5f;
constexpr float curveLimit = 4.5f; // network outputs beyond it read the curve's end region
constexpr float wetTrim = 0.38f;
constexpr float cabinetInputGain = 0.02f;
constexpr float cabinetOutputGain = 2.7f;
constexpr int cabinetHeadBlock = 128;

} // namespace

MDistortion::MDistortion()
{
    lowPass.setup(22050.0f, 44100.0f);
    curve = WUDDriveCurve();
    driveSmoother.reset(smootherSteps);
    driveSmoother.setTarget(0.99f);
    designedDrive = 0.99f;
    setDrive(0.9f, 44100.0);
    gainSmoother.reset(smootherSteps);
    mixSmoother.reset(smootherSteps);
    gainSmoother.setTarget(1.0f);
    mixSmoother.setTarget(1.0f);
    lowPass.setup(unitSampleRate * 0.5f, oversampling * unitSampleRate);
    clearNetwork();
    cabinetLoaded = convolver.init(cabinetHeadBlock, WUDCabinetImpulse(), WUDCabinetImpulseLength);
}

void MDistortion::setDrive(float drive, double sampleRate)
{
    // Above 1.0047 the network's second resistor turns negative and the network unstable.
    drive = WUDClampOr(drive, 0.0f, 1.0f, 0.0f);
    driveSmoother.setTarget(drive);
    const float v = driveSmoother.next();
    if (v == designedDrive && static_cast<float>(sampleRate) == unitSampleRate)
        return;
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return;
    unitSampleRate = static_cast<float>(sampleRate);
    designedDrive = v;
    designNetwork(drive, sampleRate);
}

// The bilinear transform, without pre-warping, of
// H(s) = (1 + s(R1C1 + R2C1 + R2C2) + s^2 R1R2C1C2) / (1 + s(R1C1 + R2C2) + s^2 R1R2C1C2):
// unit gain at DC and at high frequencies, a plateau of about 2 (drive 0) to 204 (drive 1) between.
void MDistortion::designNetwork(float drive, double sampleRate)
{
    constexpr double c1 = 0.047e-6;                   // 47 nF
    constexpr double c2 = 10e-12;                     // 10 pF
    constexpr double r2 = 1e6;                        // 1 MOhm
    const float r1 = (1.0f - drive) * 1e6f + 4700.0f; // the drive potentiometer plus 4.7 kOhm
    const double k = 2.0 * oversampling * sampleRate;
    const double l = c1 * r1 + c2 * r2;
    const double m = (c1 * r2 + l) * k;
    const double o = c1 * c2 * r1 * r2 * k * k;
    const double a0 = 1.0 + l * k + o;
    b0 = static_cast<float>((1.0 + m + o) / a0);
    b1 = static_cast<float>((2.0 - 2.0 * o) / a0);
    b2 = static_cast<float>((1.0 - m + o) / a0);
    a1 = static_cast<float>((2.0 - 2.0 * o) / a0);
    a2 = static_cast<float>((1.0 - l * k + o) / a0);
}

void MDistortion::resetFilters()
{
    lowPass.setup(unitSampleRate * 0.5f, oversampling * unitSampleRate);
    clearNetwork();
}

void MDistortion::processDrive(float& sample)
{
    const float in = sample;
    const float step = (in - lastInput) / oversampling;
    float filtered = 0.0f;
    for (int k = 1; k <= oversampling; ++k)
    {
        const float u = gainSmoother.next() * preGain * (lastInput + static_cast<float>(k) * step);
        // The last output enters last, so the recursion's latency is one multiply and one add.
        const float y = (b0 * u + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
        x2 = x1;
        x1 = u;
        y2 = y1;
        y1 = y;

        // NaN-safe clamp: a NaN takes the lower end rather than indexing the table at INT_MIN.
        float c = y > -curveLimit ? y : -curveLimit;
        c = c < curveLimit ? c : curveLimit;
        const float p = c * WUDDriveCurveScale + WUDDriveCurveCentre;
        const int i = static_cast<int>(p); // p is 500..9500, so truncation is the floor
        const float f = p - static_cast<float>(i);
        float v;
        if (f == 0.0f)
        {
            v = curve[i];
        }
        else
        {
            // Optimal 4-point, 3rd-order interpolator for 2x oversampled data (z-form).
            const float w = curve[i - 1], a = curve[i], b = curve[i + 1], d = curve[i + 2];
            const float z = f - 0.5f;
            const float even1 = b + a, odd1 = b - a, even2 = d + w, odd2 = d - w;
            const float c0 = even1 * 0.45868972f + even2 * 0.04131402f;
            const float c1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
            const float c2 = even2 * 0.24614027f - even1 * 0.246185f;
            const float c3 = odd2 * 0.10174986f - odd1 * 0.36030924f;
            v = ((c3 * z + c2) * z + c1) * z + c0;
        }
        filtered = lowPass.process(v);
    }
    lastInput = in;

    // A history that turned non-finite (an input near the float limit) would stay so for good.
    if (!std::isfinite(y1) || !std::isfinite(y2)) [[unlikely]]
        clearNetwork();
    y1 = WUDFlushTiny(y1);
    y2 = WUDFlushTiny(y2);
    lowPass.flushTiny();

    const float m = mixSmoother.next();
    sample = (1.0f - m) * in + m * (filtered * outputGain) * wetTrim;
}

void MDistortion::processCabinet(float& sample)
{
    float x = sample * cabinetInputGain;
    convolver.process(&x, &x);
    sample = x * cabinetOutputGain;
}
