// The convolver as first designed, kept as the yardstick for the fast one in tests and benchmarks:
// every call transforms the partly filled block forward and the output spectrum back, so each
// sample costs two transforms. It shares the transform, buffers and vector routines with the
// library, so a fault there shows in both; the tests compare both with direct convolution too.
#pragma once

#include "Buffer.h"
#include "R4Fft.h"
#include "SpectrumBuffer.h"
#include "SpectrumMath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace reference
{

using fftconvolver::Buffer;
using fftconvolver::SpectrumBuffer;

// Uniformly partitioned overlap-add: the impulse is cut into partSize pieces, each zero-padded to
// 2 * partSize and transformed once in init, while a ring holds one spectrum per recent input
// block.
class Convolver
{
public:
    bool init(size_t blockSize, const float* ir, size_t irLen)
    {
        reset();
        if (blockSize == 0)
            return false;
        // Trailing values below 1e-6 in magnitude are dropped; an impulse made only of such values
        // leaves zero partitions, and init still succeeds.
        while (irLen > 0 && std::fabs(ir[irLen - 1]) < 1e-6f)
            --irLen;
        if (irLen == 0)
            return true;
        partSize = 1;
        while (partSize < blockSize)
            partSize *= 2;
        fftSize = 2 * partSize;
        // For irLen 300 and blockSize 128: partSize 128, fftSize 256, three partitions, the last
        // holding 44 values, and 129 bins.
        partCount = (irLen + partSize - 1) / partSize;
        binCount = fftSize / 2 + 1;
        fft.init(fftSize);
        timeBuffer.resize(fftSize);
        for (size_t i = 0; i < partCount; ++i)
            inputSpectra.push_back(std::make_unique<SpectrumBuffer>(binCount));
        for (size_t i = 0; i < partCount; ++i)
        {
            const size_t n = std::min(partSize, irLen - i * partSize);
            timeBuffer.zero();
            std::copy(ir + i * partSize, ir + i * partSize + n, timeBuffer.get());
            auto spectrum = std::make_unique<SpectrumBuffer>(binCount);
            fft.forward(timeBuffer.get(), spectrum->re.get(), spectrum->im.get());
            irSpectra.push_back(std::move(spectrum));
        }
        olderSum.resize(binCount);
        outputSpectrum.resize(binCount);
        overlap.resize(partSize);
        inputBlock.resize(partSize);
        inputFill = 0;
        ringPos = 0;
        return true;
    }

    void process(const float* input, float* output, size_t len)
    {
        if (partCount == 0)
        {
            std::fill(output, output + len, 0.0f);
            return;
        }
        size_t processed = 0;
        while (processed < len)
        {
            // Taken before the copy: the older partitions' sum needs computing only when a new
            // block begins.
            const bool wasEmpty = inputFill == 0;
            const size_t n = std::min(len - processed, partSize - inputFill);
            const size_t pos = inputFill;
            std::copy(input + processed, input + processed + n, inputBlock.get() + pos);

            // The block is transformed as filled so far; the unfilled samples must be zero, which
            // zero() after each full block keeps.
            std::copy(inputBlock.get(), inputBlock.get() + partSize, timeBuffer.get());
            std::fill(timeBuffer.get() + partSize, timeBuffer.get() + fftSize, 0.0f);
            SpectrumBuffer& current = *inputSpectra[ringPos];
            fft.forward(timeBuffer.get(), current.re.get(), current.im.get());

            // Spectra of earlier blocks do not change until this block completes, so their
            // products with partitions 1 onward are summed once per block; (ringPos + i) %
            // partCount is the block i blocks old.
            if (wasEmpty)
            {
                olderSum.zero();
                for (size_t i = 1; i < partCount; ++i)
                    fftconvolver::multiplyAccumulateSpectra(olderSum, *irSpectra[i],
                                                            *inputSpectra[(ringPos + i) % partCount]);
            }
            outputSpectrum.assign(olderSum);
            fftconvolver::multiplyAccumulateSpectra(outputSpectrum, current, *irSpectra[0]);
            fft.inverse(timeBuffer.get(), outputSpectrum.re.get(), outputSpectrum.im.get());
            // Only the n new positions of the inverse are used, with the previous block's overlap
            // at the same positions added.
            fftconvolver::addBuffers(output + processed, timeBuffer.get() + pos, overlap.get() + pos, n);

            inputFill += n;
            if (inputFill == partSize)
            {
                inputBlock.zero();
                inputFill = 0;
                // The second half of the last inverse, taken with the block full, is what this
                // block adds to the next one; 2 * partSize points hold it without wrapping round.
                std::copy(timeBuffer.get() + partSize, timeBuffer.get() + fftSize, overlap.get());
                // The ring index moves backward, so with three partitions it runs 0, 2, 1, 0, and
                // the previous block always sits one step ahead.
                ringPos = ringPos == 0 ? partCount - 1 : ringPos - 1;
            }
            processed += n;
        }
    }

    void reset()
    {
        inputSpectra.clear();
        irSpectra.clear();
        partSize = fftSize = partCount = binCount = ringPos = inputFill = 0;
        timeBuffer.clear();
        olderSum.clear();
        outputSpectrum.clear();
        overlap.clear();
        inputBlock.clear();
        fft.init(0);
    }

private:
    size_t partSize = 0, fftSize = 0, partCount = 0, binCount = 0;
    std::vector<std::unique_ptr<SpectrumBuffer>> inputSpectra, irSpectra;
    Buffer<float> timeBuffer;
    audiofft::R4Fft fft;
    SpectrumBuffer olderSum, outputSpectrum;
    Buffer<float> overlap;
    size_t ringPos = 0;
    Buffer<float> inputBlock;
    size_t inputFill = 0;
};

// The impulse's first tailSize samples go to a head stage with small partitions, the next tailSize
// to a first tail stage, the rest to a second tail stage with tailSize partitions; the tail
// outputs are played one and two tail blocks late, matching their offsets in the impulse.
class ImprovConv
{
public:
    bool init(size_t blockSize, const float* ir, size_t irLen)
    {
        reset();
        while (irLen > 0 && std::fabs(ir[irLen - 1]) < 1e-6f)
            --irLen;
        if (irLen == 0)
            return true;
        blockSize = std::max(blockSize, size_t(1));
        // Block 128 gives head 128 and tail 4096; block 5000 gives head 4096 and tail 8192, so
        // headSize always divides tailSize.
        headSize = powerOfTwoAtLeast(std::min(blockSize, size_t(4096)));
        tailSize = powerOfTwoAtLeast(std::max(blockSize, size_t(4096)));
        headStage.init(headSize, ir, std::min(irLen, tailSize));
        if (irLen > tailSize)
        {
            firstTailStage.init(headSize, ir + tailSize, std::min(irLen - tailSize, tailSize));
            firstTailOut.resize(tailSize);
            firstTailReady.resize(tailSize);
        }
        if (irLen > 2 * tailSize)
        {
            secondTailStage.init(tailSize, ir + 2 * tailSize, irLen - 2 * tailSize);
            secondTailOut.resize(tailSize);
            secondTailReady.resize(tailSize);
            secondTailInput.resize(tailSize);
        }
        if (!firstTailReady.isEmpty() || !secondTailReady.isEmpty())
            tailBlockInput.resize(tailSize);
        tailBlockFill = readyPos = 0;
        return true;
    }

    void process(const float* input, float* output)
    {
        // Read before the head stage runs, since input and output may be the same sample.
        const float x = input[0];
        headStage.process(input, output, 1);
        if (tailBlockInput.isEmpty())
            return;
        if (!firstTailReady.isEmpty())
            output[0] += firstTailReady[readyPos];
        if (!secondTailReady.isEmpty())
            output[0] += secondTailReady[readyPos];
        ++readyPos;
        tailBlockInput[tailBlockFill++] = x;
        // The first tail stage runs each time another headSize samples arrive, spreading its work;
        // at the block's end its whole output becomes what plays over the next tail block, a delay
        // of exactly tailSize.
        if (!firstTailReady.isEmpty() && tailBlockFill % headSize == 0)
        {
            const size_t start = tailBlockFill - headSize;
            firstTailStage.process(tailBlockInput.get() + start, firstTailOut.get() + start, headSize);
            if (tailBlockFill == tailSize)
                swap(firstTailReady, firstTailOut);
        }
        if (!secondTailReady.isEmpty() && tailBlockFill == tailSize &&
            secondTailInput.getSize() == tailSize && secondTailOut.getSize() == tailSize)
        {
            // Swapping before processing plays, over the next block, what was computed one block
            // earlier, giving the 2 * tailSize delay that matches this stage's offset; processing
            // first would play it a block early.
            swap(secondTailReady, secondTailOut);
            secondTailInput.assign(tailBlockInput);
            secondTailStage.process(secondTailInput.get(), secondTailOut.get(), tailSize);
        }
        if (tailBlockFill == tailSize)
            tailBlockFill = readyPos = 0;
    }

    void reset()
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

private:
    // Returns 1 for both 0 and 1.
    static size_t powerOfTwoAtLeast(size_t n)
    {
        size_t p = 1;
        while (p < n)
            p *= 2;
        return p;
    }

    size_t headSize = 0, tailSize = 0;
    Convolver headStage, firstTailStage, secondTailStage;
    Buffer<float> firstTailOut, firstTailReady, secondTailOut, secondTailReady, tailBlockInput,
        secondTailInput;
    size_t tailBlockFill = 0, readyPos = 0;
};

} // namespace reference
