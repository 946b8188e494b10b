// The instrument's low-frequency oscillator: a 256-entry wave table read by an 8.24 fixed-point
// phase with linear interpolation, ticked once per sample by the render. The phase runs freely
// from construction; there is no tempo sync.
//
// An MLFO belongs to one thread. The instrument's LFO is the audio thread's: a setting change on
// another thread hands the settings over (MInstrument), and the audio thread applies them.
#pragma once

#include <cstdint>

class MLFO
{
public:
    // Number of table entries in one period; the table holds one more, the guard entry.
    static constexpr int kTableSize = 256;

    // 44100 Hz, triangle, 3 Hz.
    MLFO();
    virtual ~MLFO() = default;

    // Rebuilds the table for a shape of MInstrumentParams::lfoShape (0 to 4) other than the one it
    // holds; any other value leaves the table as it was. Phase and increment are unchanged.
    void setShape(int newShape);
    // Fills out with the shape's period and guard entry; false, leaving it alone, for a value
    // that names no shape.
    static bool buildTable(int shape, float (&out)[kTableSize + 1]);
    // The rate at which the LFO is ticked; rates that are not above 0 give 44100. The increment
    // is not recomputed: call setRate after it.
    void setSampleRate(float rate);
    // The phase increment for a frequency in Hz at the current sample rate. Negative rates run
    // backwards.
    void setRate(float hz);
    // The increment that setRate sets for a frequency at a sample rate (one setSampleRate took).
    static uint32_t incrementFor(float hz, float rate);

    // The value at the current phase; the phase then advances. The value is kept as the output.
    float tick()
    {
        constexpr int kFractionBits = 24;
        constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;
        constexpr float kFractionScale = 1.0f / static_cast<float>(1u << kFractionBits);
        const uint32_t i = phase >> kFractionBits;
        const float f = static_cast<float>(phase & kFractionMask) * kFractionScale;
        phase += increment; // wraps modulo 2^32: one period
        output = (1.0f - f) * table[i] + f * table[i + 1];
        return output;
    }

    // The value of the last tick (0 before the first).
    float getOutput() const { return output; }
    float getSampleRate() const { return sampleRate; }
    uint32_t getIncrement() const { return increment; }
    uint32_t getPhase() const { return phase; }
    void setPhase(uint32_t newPhase) { phase = newPhase; }
    float getTableEntry(int index) const { return table[index]; }

private:
    float sampleRate;
    int shape = -1;     // none until the constructor builds the first table
    uint32_t phase = 0; // 8.24 fixed point: the top 8 bits index the table
    uint32_t increment;
    float table[kTableSize + 1]; // one period and a guard entry equal to the next period's start
    float output = 0.0f;
};
