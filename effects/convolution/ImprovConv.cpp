/*
 * Splits the impulse across three convolvers by offset and mixes their outputs sample by sample.
 * Input collects in tailBlockInput. At each head block boundary, endHeadBlock feeds that block to
 * the first tail stage. At the end of each tail block it swaps finished tail outputs into the
 * ready buffers and starts the second tail stage on the whole block. Ready outputs are read at
 * readyPos, which advances and resets together with tailBlockFill, so both process overloads stay
 * in step however the input is split.
 */
#include "ImprovConv.h"

#include "SpectrumMath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace fftconvolver
{

namespace
{

// The tail block is never shorter than this, so long impulses pay for few large transforms.
constexpr size_t minTailSize = 4096;
// Beyond any real use; keeps the arithmetic on sizes clear of overflow.
constexpr size_t maxBlockSize = size_t(1) << 24;

// Returns the smallest power of two not below n, for example 8192 for 5000. init keeps n at most
// 2^24, so p cannot overflow.
size_t nextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

} // namespace

bool ImprovConv::init(size_t blockSize, const float* ir, size_t irLen)
{
    reset();
    while (irLen > 0 && std::fabs(ir[irLen - 1]) < 1e-6f)
        --irLen;
    if (irLen == 0)
        return true;
    blockSize = std::max(blockSize, size_t(1));
    if (blockSize > maxBlockSize)
        return false;
    // Both sizes are powers of two and headSize is at most tailSize, so a tail block is a whole
    // number of head blocks and tailBlockFill lands exactly on tailSize. For example, blockSize
    // 128 gives a head of 128 and a tail of 4096; blockSize 5000 gives 4096 and 8192.
    headSize = nextPowerOfTwo(std::min(blockSize, minTailSize));
    tailSize = nextPowerOfTwo(std::max(blockSize, minTailSize));

    bool ok = headStage.init(headSize, ir, std::min(irLen, tailSize));
    try
    {
        if (ok && irLen > tailSize)
        {
            ok = firstTailStage.init(headSize, ir + tailSize, std::min(irLen - tailSize, tailSize));
            firstTailOut.resize(tailSize);
            firstTailReady.resize(tailSize);
        }
        if (ok && irLen > 2 * tailSize)
        {
            ok = secondTailStage.init(tailSize, ir + 2 * tailSize, irLen - 2 * tailSize);
            secondTailOut.resize(tailSize);
            secondTailReady.resize(tailSize);
            secondTailInput.resize(tailSize);
        }
        if (!firstTailReady.isEmpty() || !secondTailReady.isEmpty())
            tailBlockInput.resize(tailSize);
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    // A failure partway leaves some stages built, so everything is cleared and the object is left
    // empty rather than half set up.
    if (!ok)
    {
        reset();
        return false;
    }
    tailBlockFill = 0;
    readyPos = 0;
    return true;
}

void ImprovConv::process(const float* input, float* output)
{
    // x is read before output is written, since both may point to the same sample.
    const float x = input[0];
    float y = headStage.processSample(x);
    if (tailBlockInput.isEmpty())
    {
        output[0] = y;
        return;
    }
    if (!firstTailReady.isEmpty())
        y += firstTailReady[readyPos];
    if (!secondTailReady.isEmpty())
        y += secondTailReady[readyPos];
    output[0] = y;
    ++readyPos;
    tailBlockInput[tailBlockFill++] = x;
    if (tailBlockFill % headSize == 0)
        endHeadBlock();
}

void ImprovConv::process(const float* input, float* output, size_t len)
{
    if (tailBlockInput.isEmpty())
    {
        headStage.process(input, output, len);
        return;
    }
    size_t done = 0;
    while (done < len)
    {
        // Up to the next head block boundary, where the first tail stage takes its input.
        const size_t n = std::min(len - done, headSize - tailBlockFill % headSize);
        // The input is copied before the head stage writes out, which may be the same memory. For
        // example, with head 128, fill 100 and len 200, the chunks are 28, 128 and 44, and the
        // first ends a head block.
        std::copy(input + done, input + done + n, tailBlockInput.get() + tailBlockFill);
        float* out = output + done;
        headStage.process(input + done, out, n);
        if (!firstTailReady.isEmpty())
            addBuffers(out, out, firstTailReady.get() + readyPos, n);
        if (!secondTailReady.isEmpty())
            addBuffers(out, out, secondTailReady.get() + readyPos, n);
        readyPos += n;
        tailBlockFill += n;
        done += n;

        if (tailBlockFill % headSize == 0)
            endHeadBlock();
    }
}

// Feeds the head block just completed to the tail stages, and at the end of a tail block hands
// their outputs over to be played.
void ImprovConv::endHeadBlock()
{
    if (!firstTailReady.isEmpty())
    {
        // This is the head block just completed. Its first tail output goes to the same offset and
        // is played only after the swap at tail end, one tail block later.
        const size_t start = tailBlockFill - headSize;
        firstTailStage.process(tailBlockInput.get() + start, firstTailOut.get() + start, headSize);
        if (tailBlockFill == tailSize)
            swap(firstTailReady, firstTailOut);
    }
    if (!secondTailReady.isEmpty() && tailBlockFill == tailSize && secondTailInput.getSize() == tailSize &&
        secondTailOut.getSize() == tailSize)
    {
        // The wait must come first, since processTail from the previous tail block may still be
        // using secondTailInput and secondTailOut. After the swap, that result plays during the
        // next tail block, two blocks after its input arrived.
        waitForTail();
        swap(secondTailReady, secondTailOut);
        secondTailInput.assign(tailBlockInput);
        processTail();
    }
    if (tailBlockFill == tailSize)
    {
        tailBlockFill = 0;
        readyPos = 0;
    }
}

void ImprovConv::processTail()
{
    secondTailStage.process(secondTailInput.get(), secondTailOut.get(), tailSize);
}

void ImprovConv::reset()
{
    headSize = tailSize = 0;
    headStage.reset();
    firstTailStage.reset();
    secondTailStage.reset();
    firstTailOut.clear();
    firstTailReady.clear();
    secondTailOut.clear();
    secondTailReady.clear();
    tailBlockInput.clear();
    secondTailInput.clear();
    tailBlockFill = readyPos = 0;
}

} // namespace fftconvolver
