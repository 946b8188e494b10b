// Where two renders the tests compare sample for sample part.
#pragma once

#include "CTestLibrary.h"

struct CSampleDifference
{
    int channel = -1;
    int frame = -1;

    bool none() const { return frame < 0; }
};

// The first channel and frame at which `a` and `b` differ, or none when they hold the same samples.
// Renders of different shapes, or empty ones (a render that failed), differ at channel 0, frame 0.
CSampleDifference CFirstDifference(const CRenderedAudio& a, const CRenderedAudio& b);

// The largest difference of any sample of `a` and `b`; infinite for renders of different shapes or
// empty ones.
float CLargestDifference(const CRenderedAudio& a, const CRenderedAudio& b);
