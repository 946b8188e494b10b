/*
 * Compares two decoded renders channel by channel and frame by frame. One function stops at the
 * first mismatch and the other keeps the largest absolute difference. Both treat renders of
 * different shapes, or empty ones, as failing to match.
 */
#include "CSampleDifference.h"

#include <cmath>
#include <limits>

CSampleDifference CFirstDifference(const CRenderedAudio& a, const CRenderedAudio& b)
{
    // A failed render reads as empty, so two failed renders must not pass as equal.
    if (a.samples.getNumChannels() != b.samples.getNumChannels() ||
        a.samples.getNumSamples() != b.samples.getNumSamples() || a.samples.getNumSamples() == 0)
        return {0, 0};
    for (int channel = 0; channel < a.samples.getNumChannels(); ++channel)
        for (int frame = 0; frame < a.samples.getNumSamples(); ++frame)
            if (a.samples.getSample(channel, frame) != b.samples.getSample(channel, frame))
                return {channel, frame};
    // The default fields are -1, which none() reads as no difference.
    return {};
}

float CLargestDifference(const CRenderedAudio& a, const CRenderedAudio& b)
{
    if (a.samples.getNumChannels() != b.samples.getNumChannels() ||
        a.samples.getNumSamples() != b.samples.getNumSamples() || a.samples.getNumSamples() == 0)
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (int channel = 0; channel < a.samples.getNumChannels(); ++channel)
        for (int frame = 0; frame < a.samples.getNumSamples(); ++frame)
            largest = juce::jmax(
                largest, std::abs(a.samples.getSample(channel, frame) - b.samples.getSample(channel, frame)));
    return largest;
}
