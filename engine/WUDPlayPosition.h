// Where a voice's position goes when it moves on by some frames. The in-memory voice and the
// chunk stream of a streaming voice both move by this one function, so that the stream's copy of
// the position stays bit for bit the voice's own.
#pragma once

#include <cmath>

// The position after moving by frames; past a loop's end (exclusive) it wraps into the loop, as
// often as a step longer than the loop needs.
[[gnu::always_inline]] inline double WUDAdvancePosition(double from, double by, bool looping,
                                                        double loopStart, double loopEnd)
{
    double next = from + by;
    if (looping && next >= loopEnd)
    {
        next = loopStart + (next - loopEnd);
        if (next >= loopEnd)
            next = loopStart + std::fmod(next - loopStart, loopEnd - loopStart);
    }
    return next;
}
