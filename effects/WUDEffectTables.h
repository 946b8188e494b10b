// Constant tables of the effects chain: the diode-clipper curve of the drive and the
// speaker-cabinet impulse response. Both are built once, off the audio thread, and never change.
#pragma once

#include <cstdint>

// The drive curve: entry i is the v that solves v + 0.02 sinh(v / 0.026) = -5 + 0.001 i, the
// static transfer curve of a diode clipper, for i = 0 to 10000. Odd-symmetric: entry 5000 is 0.
constexpr int WUDDriveCurveSize = 10001;
constexpr int WUDDriveCurveCentre = 5000;
// Table steps per unit of the curve's input.
constexpr float WUDDriveCurveScale = 1000.0f;
// The first call computes the table (thread-safe); every later call returns the same table.
const float* WUDDriveCurve();

// The cabinet impulse response in 16-bit steps (value = steps / 32768), designed by
// resources/design_cabinet_impulse.py.
constexpr int WUDCabinetImpulseLength = 4352;
constexpr float WUDCabinetImpulseStep = 1.0f / 32768.0f;
extern const int16_t WUDCabinetImpulseSteps[WUDCabinetImpulseLength];
// The same values as floats, built on the first call (thread-safe).
const float* WUDCabinetImpulse();
