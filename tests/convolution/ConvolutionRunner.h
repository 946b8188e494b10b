// Feeds a signal through a convolver in one of the ways a caller may split it into calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace convolutionfixtures
{

enum class Split
{
    singleSamples,
    singleSamplesInPlace,
    randomBlocks,
    randomBlocksInPlace,
    wholeSignal,
};

inline const Split allSplits[] = {Split::singleSamples, Split::singleSamplesInPlace, Split::randomBlocks,
                                  Split::randomBlocksInPlace, Split::wholeSignal};

inline std::string splitName(Split split)
{
    switch (split)
    {
    case Split::singleSamples:
        return "single samples";
    case Split::singleSamplesInPlace:
        return "single samples in place";
    case Split::randomBlocks:
        return "random blocks";
    case Split::randomBlocksInPlace:
        return "random blocks in place";
    case Split::wholeSignal:
        return "whole signal";
    }
    return {};
}

// processBlock(in, out, n) runs n samples; processOne(in, out) one sample. Random blocks run from
// 1 to maxBlock samples, so they start and end anywhere, and sometimes span several partitions.
template <typename ProcessBlock, typename ProcessOne>
std::vector<float> runSplit(const std::vector<float>& input, Split split, size_t maxBlock, uint32_t seed,
                            ProcessBlock processBlock, ProcessOne processOne)
{
    std::vector<float> output(input.size(), 1234.0f);
    const bool inPlace = split == Split::singleSamplesInPlace || split == Split::randomBlocksInPlace;
    if (inPlace)
        output = input;
    const float* source = inPlace ? output.data() : input.data();
    std::mt19937 generator(seed);
    std::uniform_int_distribution<size_t> blockLength(1, maxBlock);
    size_t done = 0;
    while (done < input.size())
    {
        size_t n = 1;
        if (split == Split::randomBlocks || split == Split::randomBlocksInPlace)
            n = std::min(blockLength(generator), input.size() - done);
        else if (split == Split::wholeSignal)
            n = input.size();
        if (n == 1)
            processOne(source + done, output.data() + done);
        else
            processBlock(source + done, output.data() + done, n);
        done += n;
    }
    return output;
}

} // namespace convolutionfixtures
