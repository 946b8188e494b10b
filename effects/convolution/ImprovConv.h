// Two-stage convolution without latency for long impulses: a head convolver with short blocks
// takes the first tailSize impulse values, and two tail convolvers with more time to spare take
// the rest. The first tail stage runs in head blocks and is heard one tail block later; the
// second runs in tail blocks and is heard two tail blocks later, matching the offsets of their
// impulse parts.
//
// Use: init(128, impulse, length) once, off the audio thread (it allocates); then, on the audio
// thread, process(&x, &y) for one sample or process(in, out, n) for a block, in place or not.
// Both give the same output for the same input, however the samples are split into calls.
#pragma once

#include "Buffer.h"
#include "Convolver.h"

#include <cstddef>

namespace fftconvolver
{

class ImprovConv
{
public:
    ImprovConv() = default;
    virtual ~ImprovConv() { reset(); }

    ImprovConv(const ImprovConv&) = delete;
    ImprovConv& operator=(const ImprovConv&) = delete;

    // Head block: the smallest power of two not below min(blockSize, 4096); tail block: the
    // smallest not below max(blockSize, 4096). Trailing values below 1e-6 are dropped; with none
    // left every stage is empty and the output silent. False when memory runs out.
    bool init(size_t blockSize, const float* ir, size_t irLen);
    // One sample; input and output may point to the same sample.
    void process(const float* input, float* output);
    // len samples; input and output may be the same array.
    void process(const float* input, float* output, size_t len);
    void reset();

    size_t getHeadSize() const { return headSize; }
    size_t getTailSize() const { return tailSize; }

protected:
    // Runs the second tail stage on secondTailInput into secondTailOut. It runs at once on the
    // calling thread; a subclass may hand it to another thread and wait for it in waitForTail.
    virtual void processTail();
    virtual void waitForTail() {}

    void endHeadBlock();

    size_t headSize = 0;      // block of the head and first tail stage
    size_t tailSize = 0;      // block of the second tail stage and length of the tail buffers
    Convolver headStage;      // impulse values 0 .. tailSize - 1
    Convolver firstTailStage; // values tailSize .. 2 tailSize - 1, in head blocks
    Buffer<float> firstTailOut;
    Buffer<float> firstTailReady; // first tail output of the previous tail block, being played
    Convolver secondTailStage;    // values from 2 tailSize on, in tail blocks
    Buffer<float> secondTailOut;
    Buffer<float> secondTailReady;
    Buffer<float> tailBlockInput; // empty when there is no tail stage
    size_t tailBlockFill = 0;
    size_t readyPos = 0;
    Buffer<float> secondTailInput;
};

} // namespace fftconvolver
