#include "WUDEffectTables.h"

#include <array>
#include <cmath>

namespace
{

// v + 0.02 sinh(v / 0.026) = x: a diode pair with 20 mA saturation current scale and a thermal
// voltage of 26 mV behind a series resistance. The left side rises monotonically, so Newton's
// method from an upper bound converges without overshoot; double precision leaves the float result
// exact.
double solveDiodeCurve(double x)
{
    constexpr double currentScale = 0.02;
    constexpr double thermalVoltage = 0.026;
    if (x == 0.0)
        return 0.0;
    const double sign = x < 0.0 ? -1.0 : 1.0;
    const double target = std::fabs(x);
    // Upper bound: v <= x, and v <= the value where the sinh term alone reaches x.
    double v = std::fmin(target, thermalVoltage * std::asinh(target / currentScale));
    for (int i = 0; i < 100; ++i)
    {
        const double f = v + currentScale * std::sinh(v / thermalVoltage) - target;
        const double slope = 1.0 + currentScale / thermalVoltage * std::cosh(v / thermalVoltage);
        const double next = v - f / slope;
        if (next == v)
            break;
        v = next;
    }
    return sign * v;
}

} // namespace

const float* WUDDriveCurve()
{
    static const std::array<float, WUDDriveCurveSize> table = []
    {
        std::array<float, WUDDriveCurveSize> t{};
        // Computed on the positive half and mirrored, so the odd symmetry is exact.
        for (int i = 0; i <= WUDDriveCurveCentre; ++i)
        {
            const float v = static_cast<float>(solveDiodeCurve(0.001 * i));
            t[WUDDriveCurveCentre + i] = v;
            t[WUDDriveCurveCentre - i] = -v;
        }
        return t;
    }();
    return table.data();
}

const float* WUDCabinetImpulse()
{
    static const std::array<float, WUDCabinetImpulseLength> table = []
    {
        std::array<float, WUDCabinetImpulseLength> t{};
        for (int i = 0; i < WUDCabinetImpulseLength; ++i)
            t[i] = static_cast<float>(WUDCabinetImpulseSteps[i]) * WUDCabinetImpulseStep;
        return t;
    }();
    return table.data();
}
