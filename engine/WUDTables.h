// Lookup tables that replace power functions in the per-sample paths (pitch bend, voice pitch,
// gains), and the three velocity curves. The two power tables are process-wide and built once by
// the engine start; after that they are read-only, so any thread may read them without a lock.
#pragma once

#include "WUDRoundedMath.h"

#include <array>

// One entry per cent from -2400 to +2400.
constexpr int kCentsTableSize = 4801;
constexpr int kCentsTableZero = 2400;
// One entry per hundredth of a decibel from -60 dB to 0 dB.
constexpr int kDecibelTableSize = 6001;
constexpr int kDecibelTableZero = 6000;

// Entry i holds 2^x, correctly rounded, for the single-precision quotient x = (i - 2400) / 1200.
extern const std::array<float, kCentsTableSize>& centsTable;
// Entry i holds 10^x, correctly rounded, for the single-precision quotient x = (i - 6000) / 2000.
extern const std::array<float, kDecibelTableSize>& decibelTable;

// Builds both tables once per process; safe to call any number of times from any threads (later
// calls return at once). The engine start calls it before any instrument renders.
void WUDBuildTables();

// Frequency ratio of a pitch offset in semitones. Within two octaves it reads the cents table,
// truncating toward zero to whole cents; outside, it computes 2^(s / 12).
inline float semitonesToRatio(float semitones)
{
    constexpr float kTableSemitones = 24.0f;
    if (semitones >= -kTableSemitones && semitones <= kTableSemitones)
        // The product stays in single precision like the field it comes from, so that 0.29
        // semitones reads 29 cents rather than 28.
        return centsTable[kCentsTableZero + static_cast<int>(100.0f * semitones)];
    return WUDPow(2.0f, semitones / 12.0f);
}

// Gain of a level in decibels. From -60 dB to 0 dB it reads the decibel table, truncating toward
// zero to hundredths of a decibel; outside, it computes 10^(dB / 20).
inline float decibelsToGain(float decibels)
{
    constexpr float kTableFloorDb = -60.0f;
    if (decibels >= kTableFloorDb && decibels <= 0.0f)
        return decibelTable[kDecibelTableZero + static_cast<int>(100.0f * decibels)];
    return WUDPow(10.0f, decibels / 20.0f);
}

// The gain factor of a velocity on one of the curves of MInstrumentParams::velocityCurve:
// 0 "Normal", 2 "Strong", any other value "Weak". Velocities outside 0 to 127 are clamped.
float lookupVelocityCurve(int curve, int velocity);
