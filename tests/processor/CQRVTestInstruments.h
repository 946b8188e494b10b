// Instrument files for the in-process processor tests and benchmarks.
#pragma once

#include "TestInstrumentWriter.h"

#include <string>

// `groups` groups of one looped zone over the whole keyboard (a 100-frame saw at 48 kHz); the
// first group is active, and group g plays into output bus g.
TestWudInstrument makeProcessorTestInstrument(const std::string& name, int groups);
