// Monotonic millisecond clock for event time stamps. Tests replace the source to make note
// times and release triggers deterministic.
#pragma once

using WUDClockSource = double (*)();

// Milliseconds since an arbitrary fixed point, never going backwards.
double WUDMilliseconds();

// Replaces the clock for the whole process; nullptr restores the system clock.
void WUDSetClockSource(WUDClockSource source);

// The system's own clock, which WUDMilliseconds reads unless a source replaced it.
double WUDSystemMilliseconds();
