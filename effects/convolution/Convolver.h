// Uniformly partitioned convolution without latency. The impulse is cut into partitions of
// partSize values; every partition but the first meets the spectra of earlier input blocks in a
// frequency-domain delay line, summed once per block, and the first partition meets the block
// being filled directly in the time domain, so every output sample is ready as soon as its input
// sample arrives. A call that brings a whole block at once takes the cheaper all-spectral route.
#pragma once

#include "Buffer.h"
#include "R4Fft.h"
#include "SpectrumBuffer.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace fftconvolver
{

class Convolver
{
public:
    Convolver() = default;
    virtual ~Convolver() { reset(); }

    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    // Partitions of the smallest power of two not below blockSize. Trailing impulse values below
    // 1e-6 in magnitude are dropped; when none remain the convolver stays empty and outputs
    // silence. Returns false for a block size of 0 or when memory runs out (then empty too).
    bool init(size_t blockSize, const float* ir, size_t irLen);
    // Any number of samples; input and output may be the same array. Never allocates.
    void process(const float* input, float* output, size_t len);
    // One sample: the same as process with len 1, without the loop.
    float processSample(float x);
    void reset();

    size_t getPartSize() const { return partSize; }
    size_t getPartCount() const { return partCount; }

private:
    void processWholeBlock(const float* input, float* output);
    float headProduct(size_t pos) const;
    void startBlock();
    void finishBlock();
    void transformInputBlock(const float* block);
    void spectrumWithSpill(const SpectrumBuffer& sum);
    void advanceRing();

    size_t partSize = 0;  // partition length, a power of two; 0 when empty
    size_t fftSize = 0;   // 2 * partSize
    size_t partCount = 0; // impulse partitions; 0 when empty
    size_t binCount = 0;  // fftSize / 2 + 1

    // Spectra of the last partCount input blocks, run backwards: inputSpectra[(ringPos + i) mod
    // partCount] holds the block that ended i blocks ago and meets impulse partition i.
    std::vector<std::unique_ptr<SpectrumBuffer>> inputSpectra;
    std::vector<std::unique_ptr<SpectrumBuffer>> irSpectra;
    // Bin arrays of the spectra above for the summing kernel. The ring's are listed twice over so
    // that a run of partitions starting anywhere in the ring needs no wrap-around.
    std::vector<const float*> ringRe, ringIm, irRe, irIm;

    Buffer<float> timeBuffer; // fftSize values
    audiofft::R4Fft fft;
    // Products of partitions 1 .. partCount - 1 with the blocks before the current one; once the
    // current block is complete, also that block times partition 0.
    SpectrumBuffer olderSum;
    // All products of the last complete block. The second half of its inverse transform spills
    // into the current block; multiplying bin k by (-1)^k moves that half to the front, so the
    // spill joins the current block's sums without a transform of its own.
    SpectrumBuffer lastBlockSum;
    SpectrumBuffer outputSpectrum;
    // Output of the older partitions and the spill for the block being filled.
    Buffer<float> blockOutput;
    Buffer<float> headTaps;   // partition 0, reversed, for the time-domain products
    Buffer<float> inputBlock; // partSize zeros, then the block being filled
    size_t ringPos = 0;       // index in inputSpectra of the block being filled
    size_t inputFill = 0;     // values already in the block
};

} // namespace fftconvolver
