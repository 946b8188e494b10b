// Which loop the voices render with. The scalar loop runs on every x86-64 processor and is the
// reference; the AVX2 loop fetches, interpolates and mixes eight frames at once and gives the same
// output. The best loop the processor runs is chosen at start; tests and benchmarks switch loops
// to compare them.
#pragma once

enum class WUDVoiceLoop
{
    scalar,
    avx2,
};

// Whether this processor (and its operating system) runs the loop.
bool WUDHasVoiceLoop(WUDVoiceLoop loop);
// Process-wide, for every voice's next run. False, changing nothing, for a loop this processor
// does not run.
bool WUDSetVoiceLoop(WUDVoiceLoop loop);
WUDVoiceLoop WUDGetVoiceLoop();
