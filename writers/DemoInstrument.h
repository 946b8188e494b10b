// The demo instrument, synthesised entirely by our own code: looped additive tones sampled every
// octave from C2 to C6 in two velocity layers, a sustained group and a staccato group chosen by
// key switches (C1 and D1), 16-bit samples embedded in the file or as WAV files beside it, a
// generated background image and a player layout. Never part of the plug-in.
#pragma once

#include "InstrumentWriter.h"

#include <string>

// Key switches of the demo's two groups.
inline constexpr int demoSustainKeySwitch = 24;
inline constexpr int demoStaccatoKeySwitch = 26;
// File names the writers use.
inline constexpr const char* demoFileName = "Demo.wud";
inline constexpr const char* demoExternalFileName = "Demo External.wud";
inline constexpr const char* demoSampleFolder = "Demo Samples";
// The instruments' names, which a library lists as its programs' names: each variant has its own.
inline constexpr const char* demoName = "Demo";
inline constexpr const char* demoExternalName = "Demo External";

// The instrument; with embedded false its zones name "Demo Samples/<sample>.wav".
WudInstrument makeDemoInstrument(bool embedded);

// Writes Demo.wud, its samples embedded, into an existing folder. False on failure.
bool writeDemoInstrument(const std::string& folder);
// Writes "Demo External.wud" and the "Demo Samples" folder of WAV files it names. False on
// failure.
bool writeDemoInstrumentExternal(const std::string& folder);
