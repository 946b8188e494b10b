/*
 * Implements the zero-latency partitioned convolver. init cuts the impulse into power-of-two
 * partitions, transforms each one, and lists the bin arrays for the summing kernel. Each block of
 * input either arrives whole and takes the spectral route, or arrives piecemeal. In the piecemeal
 * case startBlock first precomputes the older partitions' output plus the previous block's spill
 * into blockOutput. Each sample then adds its direct product with partition 0. Once the block is
 * full, finishBlock transforms it, folds in partition 0, and steps the ring backwards.
 */
#include "Convolver.h"

#include "SpectrumMath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace fftconvolver
{

namespace
{

// Largest partition the convolver accepts: far beyond any use, and it keeps the arithmetic on
// sizes clear of overflow.
constexpr size_t maxPartSize = size_t(1) << 24;

constexpr float silenceThreshold = 1e-6f;

} // namespace

bool Convolver::init(size_t blockSize, const float* ir, size_t irLen)
{
    reset();
    // Rejects the sizes before anything is computed; reset has already left the convolver empty.
    if (blockSize == 0 || blockSize > maxPartSize)
        return false;
    // An impulse that is all near-silence ends up with irLen 0 and returns true with partCount 0,
    // so process outputs zeros.
    while (irLen > 0 && std::fabs(ir[irLen - 1]) < silenceThreshold)
        --irLen;
    if (irLen == 0)
        return true;

    try
    {
        // Example: blockSize 100 gives partSize 128, fftSize 256 and binCount 129; an irLen of 300
        // then gives partCount 3.
        partSize = 1;
        while (partSize < blockSize)
            partSize *= 2;
        fftSize = 2 * partSize;
        partCount = (irLen + partSize - 1) / partSize;
        binCount = fftSize / 2 + 1;

        fft.init(fftSize);
        timeBuffer.resize(fftSize);
        for (size_t i = 0; i < partCount; ++i)
            inputSpectra.push_back(std::make_unique<SpectrumBuffer>(binCount));
        for (size_t i = 0; i < partCount; ++i)
        {
            // Only the last partition can be short. In the example, i = 2 gives n = min(128, 44) =
            // 44, and the zeroed timeBuffer pads the remaining 84 values.
            const size_t n = std::min(partSize, irLen - i * partSize);
            timeBuffer.zero();
            std::copy(ir + i * partSize, ir + i * partSize + n, timeBuffer.get());
            auto spectrum = std::make_unique<SpectrumBuffer>(binCount);
            fft.forward(timeBuffer.get(), spectrum->re.get(), spectrum->im.get());
            irSpectra.push_back(std::move(spectrum));
        }
        for (size_t j = 0; j < 2 * partCount; ++j)
        {
            ringRe.push_back(inputSpectra[j % partCount]->re.get());
            ringIm.push_back(inputSpectra[j % partCount]->im.get());
        }
        for (size_t i = 0; i < partCount; ++i)
        {
            irRe.push_back(irSpectra[i]->re.get());
            irIm.push_back(irSpectra[i]->im.get());
        }

        olderSum.resize(binCount);
        lastBlockSum.resize(binCount);
        outputSpectrum.resize(binCount);
        blockOutput.resize(partSize);
        headTaps.resize(partSize);
        // Taps beyond the impulse keep the zeros from resize, so a short impulse still yields
        // full-length products.
        for (size_t j = 0; j < std::min(partSize, irLen); ++j)
            headTaps[partSize - 1 - j] = ir[j];
        // The first partSize values are never written, so they stay zero; headProduct reads them
        // as the input before the block.
        inputBlock.resize(2 * partSize);
    }
    catch (const std::bad_alloc&)
    {
        // Frees whatever was allocated before the failure, leaving the empty state described in
        // the header.
        reset();
        return false;
    }
    inputFill = 0;
    ringPos = 0;
    return true;
}

void Convolver::reset()
{
    inputSpectra.clear();
    irSpectra.clear();
    ringRe.clear();
    ringIm.clear();
    irRe.clear();
    irIm.clear();
    partSize = fftSize = partCount = binCount = 0;
    ringPos = inputFill = 0;
    timeBuffer.clear();
    olderSum.clear();
    lastBlockSum.clear();
    outputSpectrum.clear();
    blockOutput.clear();
    headTaps.clear();
    inputBlock.clear();
    fft.init(0);
}

void Convolver::process(const float* input, float* output, size_t len)
{
    if (partCount == 0)
    {
        std::fill(output, output + len, 0.0f);
        return;
    }
    size_t processed = 0;
    while (processed < len)
    {
        const size_t n = std::min(len - processed, partSize - inputFill);
        // A whole block aligned on a block start skips the per-sample path.
        if (inputFill == 0 && n == partSize)
        {
            processWholeBlock(input + processed, output + processed);
            processed += n;
            continue;
        }
        if (inputFill == 0)
            startBlock();

        // All input first: the caller may pass the same array for output.
        std::copy(input + processed, input + processed + n, inputBlock.get() + partSize + inputFill);
        for (size_t k = 0; k < n; ++k)
            output[processed + k] = blockOutput[inputFill + k] + headProduct(inputFill + k);
        inputFill += n;
        processed += n;
        if (inputFill == partSize)
            finishBlock();
    }
}

float Convolver::processSample(float x)
{
    if (partCount == 0)
        return 0.0f;
    if (inputFill == 0)
        startBlock();
    inputBlock[partSize + inputFill] = x;
    const float y = blockOutput[inputFill] + headProduct(inputFill);
    if (++inputFill == partSize)
        finishBlock();
    return y;
}

// Partition 0 times the block up to position pos. Taps before the block's start meet the zeros in
// front of it, which lets the product start on a multiple of 8 taps.
float Convolver::headProduct(size_t pos) const
{
    // Example: partSize 128 and pos 5 give first = 122 & ~7 = 120, so eight taps are summed. Taps
    // 120 and 121 meet inputBlock[126] and [127], which are zeros. Tap 122 (ir[5]) meets the
    // block's first sample, and tap 127 (ir[0]) meets sample 5.
    const size_t first = (partSize - 1 - pos) & ~size_t(7);
    return dotProduct(headTaps.get() + first, inputBlock.get() + first + pos + 1, partSize - first);
}

void Convolver::transformInputBlock(const float* block)
{
    float* time = timeBuffer.get();
    std::copy(block, block + partSize, time);
    // Zero-padding to twice the partition length makes each product a linear convolution; its
    // second half is the spill.
    std::fill(time + partSize, time + fftSize, 0.0f);
    SpectrumBuffer& spectrum = *inputSpectra[ringPos];
    fft.forward(time, spectrum.re.get(), spectrum.im.get());
}

void Convolver::spectrumWithSpill(const SpectrumBuffer& sum)
{
    const float *sumRe = sum.re.get(), *sumIm = sum.im.get();
    const float *lastRe = lastBlockSum.re.get(), *lastIm = lastBlockSum.im.get();
    float *outRe = outputSpectrum.re.get(), *outIm = outputSpectrum.im.get();
    // Even bins add the last block's sums and odd bins subtract them, applying the (-1)^k shift.
    for (size_t k = 0; k < binCount; k += 2)
    {
        outRe[k] = sumRe[k] + lastRe[k];
        outIm[k] = sumIm[k] + lastIm[k];
    }
    for (size_t k = 1; k < binCount; k += 2)
    {
        outRe[k] = sumRe[k] - lastRe[k];
        outIm[k] = sumIm[k] - lastIm[k];
    }
    fft.inverse(timeBuffer.get(), outRe, outIm);
}

void Convolver::processWholeBlock(const float* input, float* output)
{
    transformInputBlock(input);
    // Sums all partCount partitions, including partition 0 with the block just transformed at
    // ringPos, so the whole block's output comes from one inverse transform.
    sumSpectraProducts(olderSum.re.get(), olderSum.im.get(), irRe.data(), irIm.data(),
                       ringRe.data() + ringPos, ringIm.data() + ringPos, partCount, binCount);
    spectrumWithSpill(olderSum);
    std::copy(timeBuffer.get(), timeBuffer.get() + partSize, output);
    // The swap lets lastBlockSum hold this block's full sums for the next block's spill.
    swap(olderSum.re, lastBlockSum.re);
    swap(olderSum.im, lastBlockSum.im);
    advanceRing();
}

void Convolver::startBlock()
{
    // Starting one past ringPos pairs partition i with the block that ended i blocks ago.
    // Partition 0 waits until the block is complete.
    sumSpectraProducts(olderSum.re.get(), olderSum.im.get(), irRe.data() + 1, irIm.data() + 1,
                       ringRe.data() + ringPos + 1, ringIm.data() + ringPos + 1, partCount - 1, binCount);
    spectrumWithSpill(olderSum);
    std::copy(timeBuffer.get(), timeBuffer.get() + partSize, blockOutput.get());
}

void Convolver::finishBlock()
{
    transformInputBlock(inputBlock.get() + partSize);
    // Adding the completed block times partition 0 makes olderSum the full sum for this block
    // before it becomes lastBlockSum.
    multiplyAccumulateSpectra(olderSum, *inputSpectra[ringPos], *irSpectra[0]);
    swap(olderSum.re, lastBlockSum.re);
    swap(olderSum.im, lastBlockSum.im);
    inputFill = 0;
    advanceRing();
}

void Convolver::advanceRing()
{
    // Stepping backwards puts the next block at ringPos - 1, so the block just finished sits at
    // offset 1. The index wraps from 0 to partCount - 1.
    ringPos = ringPos == 0 ? partCount - 1 : ringPos - 1;
}

} // namespace fftconvolver
