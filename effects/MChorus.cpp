#include "MChorus.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int smootherSteps = 441;
constexpr double lineSeconds = 0.1;
constexpr float restLeftHz = 0.7f;
constexpr float restRightHz = 0.9f;

} // namespace

MChorus::MChorus()
{
    depthSmoother.setTarget(0.5f); // no ramp length yet: current and target both 0.5
    mixSmoother.setTarget(0.5f);
    const int capacity = static_cast<int>(maxLineRate * lineSeconds);
    lineL.allocate(capacity); // isReady tells whether both got their memory
    lineR.allocate(capacity);
    setSampleRate(44100.0f);
    depthSmoother.reset(smootherSteps);
    mixSmoother.reset(smootherSteps);
}

void MChorus::setSampleRate(float rate)
{
    // Truncated product; NaN and rates of 0 or less give the one-value line.
    const double values = std::clamp(double(rate) * lineSeconds, 1.0, double(maxLineRate) * lineSeconds);
    const int size = values == values ? static_cast<int>(values) : 1;
    lineL.resize(size);
    lineR.resize(size);
    lfoL.setSampleRate(rate);
    lfoR.setSampleRate(rate);
    lfoL.setFrequency(restLeftHz);
    lfoR.setFrequency(restRightHz);
    delayL = delayR = 0.0f;
}
