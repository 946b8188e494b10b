// Command line of qrv-soak.
#pragma once

#include <cstdint>
#include <juce_core/juce_core.h>

// The limits beyond which a run fails. A sanitizer build runs several times slower than a Release
// build (ThreadSanitizer up to fifteen times on a loaded machine): its defaults are wider.
#if QRV_SOAK_SANITIZED
inline constexpr double soakDefaultMaxBlockMs = 1000.0;
inline constexpr double soakDefaultMaxGapMs = 4000.0;
#else
inline constexpr double soakDefaultMaxBlockMs = 200.0;
inline constexpr double soakDefaultMaxGapMs = 2000.0;
#endif

struct CSoakOptions
{
    juce::String bundle;
    double seconds = 60.0;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    double maxBlockMs = soakDefaultMaxBlockMs;
    double maxGapMs = soakDefaultMaxGapMs;
    // Where the run writes its HOME and library; empty: a new temporary folder, removed after a
    // run that passed.
    juce::String folder;
    // Figures every this many seconds during the run; 0: only at the end.
    double reportSeconds = 60.0;

    static juce::String usage();
    // Fills the options from the arguments (without the program name); an error text or empty.
    juce::String parse(const juce::StringArray& arguments);
};
