// The simplest instrument that sounds: for hosts and tests that need to hear which instrument
// plays, and at what level.
#pragma once

#include "InstrumentWriter.h"

#include <string>

// One group of one zone over the whole keyboard: a sine of `frequency` Hz at half scale, recorded
// at 48 kHz and looped over whole cycles, with its root key at `rootKey`; the group plays into
// output bus `bus`.
WudInstrument makeSineInstrument(const std::string& name, double frequency = 440.0, int rootKey = 69,
                                 int bus = 0);
