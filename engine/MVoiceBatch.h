// Frames of a voice's run that the AVX2 loop fetches, interpolates and mixes together. The voice's
// course (position, envelope, gain and pitch glides, loop and end) is stepped frame after frame
// exactly as the scalar loop steps it, because the output must agree with that loop: the envelope
// and the position are single- and double-precision chains whose rounding a closed form over the
// run would not repeat (a float envelope stops moving short of its target; a position rounded to
// float jumps by a whole step where two chains part by an ulp). The course is a few operations a
// frame; the fetch of four frames of two channels, the interpolation and the mix are the bulk,
// and those run eight frames at once.
#pragma once

#include "MSampleWindow.h"

#include <cstdint>

struct MVoiceBatch
{
    static constexpr int capacity = 64;

    int first = 0; // output index of the first frame
    int count = 0;
    // A batch of a steady course holds one level and one pair of gains for all its frames, in
    // the first element of their arrays.
    bool held = false;
    // Added to a position's whole frames to give the frame of the window that holds it: a
    // streamed voice's positions count the zone's frames, its window holds one chunk of them.
    std::int32_t offset = 0;
    // For each frame: the position read (single precision, as the voice reads it), the envelope
    // level and the two output gains.
    alignas(32) float position[capacity];
    alignas(32) float level[capacity];
    alignas(32) double gainLeft[capacity];
    alignas(32) double gainRight[capacity];

    // The envelope level and output gains of frame k.
    void setWeights(int k, float frameLevel, double frameGainLeft, double frameGainRight)
    {
        level[k] = frameLevel;
        gainLeft[k] = frameGainLeft;
        gainRight[k] = frameGainRight;
    }
    // One level and pair of gains for every frame of the batch.
    void hold(float frameLevel, double frameGainLeft, double frameGainRight)
    {
        held = true;
        setWeights(0, frameLevel, frameGainLeft, frameGainRight);
    }
};

// One frame into the output, as every loop mixes it: the frame under the envelope level, then the
// gain in double precision.
QRV_ALWAYS_INLINE void WUDMixFrame(float frameLeft, float frameRight, float level, double gainLeft,
                                   double gainRight, float& outLeft, float& outRight)
{
    outLeft += static_cast<float>(frameLeft * level * gainLeft);
    outRight += static_cast<float>(frameRight * level * gainRight);
}

// Adds the batch's frames, read from window and interpolated by the kind, into left and right
// from index batch.first on. Built for AVX2: call it only where WUDHasVoiceLoop(WUDVoiceLoop::avx2).
template <int Kind>
[[gnu::target("avx2")]] void WUDMixBatchAvx2(const MVoiceBatch& batch, const MSampleWindow& window,
                                             float* left, float* right);
