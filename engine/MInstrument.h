// The loaded instrument: its settings record and engine sample rate, which its zones read when
// they load and derive their playback values.
#pragma once

#include "MInstrumentParams.h"

class MInstrument
{
public:
    // A new instrument's settings (MInstrumentParams{}) at 44100 Hz.
    MInstrument() = default;
    MInstrument(const MInstrument&) = delete;
    MInstrument& operator=(const MInstrument&) = delete;

    float getSampleRate() const { return sampleRate; }

    MInstrumentParams params{};

private:
    float sampleRate = 44100.0f; // Hz
};
