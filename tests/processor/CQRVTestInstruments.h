// Instrument files for the in-process processor tests and benchmarks.
#pragma once

#include "InstrumentWriter.h"

#include <string>

// `groups` groups of one looped zone over the whole keyboard (a 100-frame saw at 48 kHz); the
// first group is active, and group g plays into output bus g.
WudInstrument makeProcessorTestInstrument(const std::string& name, int groups);
// `groups` groups whose one zone names a sample file that does not exist: loading it asks the
// processor, and so the message thread, where the sample is, once per zone.
WudInstrument makePromptingTestInstrument(const std::string& name, int groups);
