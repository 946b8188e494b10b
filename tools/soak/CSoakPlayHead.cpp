/*
 * Builds the position the plug-in asks for from five atomics. change on the message thread
 * rewrites them, and advance on the audio thread moves the sample count. Each field is loaded on
 * its own with relaxed order, so one position may pair an old tempo with a new signature.
 */
#include "CSoakPlayHead.h"

#include <limits>

juce::Optional<juce::AudioPlayHead::PositionInfo> CSoakPlayHead::getPosition() const
{
    PositionInfo position;
    const auto time = samples.load(std::memory_order_relaxed);
    position.setTimeInSamples(time);
    position.setIsPlaying(playing.load(std::memory_order_relaxed));
    position.setBpm(bpm.load(std::memory_order_relaxed));
    position.setTimeSignature(TimeSignature{numerator.load(std::memory_order_relaxed),
                                            denominator.load(std::memory_order_relaxed)});
    return position;
}

void CSoakPlayHead::change(std::mt19937_64& random)
{
    playing = random() % 2 == 0;
    static const double oddTempos[] = {
        0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        1e9, 1e-9};
    // Four draws in five give a tempo from 40.0 to 239.9 in steps of 0.1. The fifth takes one of
    // the odd tempos.
    bpm = random() % 5 != 0 ? 40.0 + static_cast<double>(random() % 2000) / 10.0
                            : oddTempos[random() % (sizeof(oddTempos) / sizeof(oddTempos[0]))];
    static const int denominators[] = {4, 4, 8, 2, 16, 1, 0, -4, 7, 1 << 30};
    denominator = denominators[random() % (sizeof(denominators) / sizeof(denominators[0]))];
    // The numerator runs from -1 to 15, so 0 and -1 come up as well.
    numerator = static_cast<int>(random() % 17) - 1;
}
