// The uniformly partitioned convolver against direct convolution, however the input is split.
#include "Convolver.h"

#include "ConvolutionFixtures.h"
#include "ConvolutionRunner.h"
#include "ReferenceConvolver.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using namespace convolutionfixtures;

// Worst difference between the output and the direct convolution, in units of
// sum |h| * max |x|, the largest value the output could take.
double relativeError(const std::vector<float>& output, const std::vector<float>& input,
                     const std::vector<float>& h)
{
    // The expected output is computed in double over the input's length only, so the convolution's
    // tail past the end of the input is never compared.
    const std::vector<double> expected = directConvolution(input, h.data(), h.size());
    double worst = 0.0, peak = 0.0;
    for (size_t t = 0; t < input.size(); ++t)
    {
        worst = std::max(worst, std::fabs(double(output[t]) - expected[t]));
        peak = std::max(peak, std::fabs(double(input[t])));
    }
    // Dividing by sum |h| times the largest |x| keeps the 1e-6 bound the same whatever the
    // impulse's length or the signal's level.
    return worst / (sumOfMagnitudes(h.data(), h.size()) * peak);
}

// Impulse lengths on both sides of the first partition boundaries.
std::set<size_t> lengthsAround(size_t part)
{
    // For a partition size of 128 this gives 1, 127, 128, 129, 255, 256, 257, 511, 512 and 513;
    // for a size of 1 the length 0 is skipped and the set drops repeats, leaving 1 to 5.
    std::set<size_t> lengths;
    for (size_t boundary : {part, 2 * part, 4 * part})
        for (size_t length : {boundary - 1, boundary, boundary + 1})
            if (length > 0)
                lengths.insert(length);
    lengths.insert(1);
    return lengths;
}

TEST(Convolver, MatchesDirectConvolutionHoweverTheInputIsSplit)
{
    for (size_t blockSize : {1, 2, 8, 100})
    {
        // A one-value impulse is enough to learn which partition size the convolver picks for this
        // block size, so the lengths can be placed around its boundaries.
        fftconvolver::Convolver probe;
        ASSERT_TRUE(probe.init(blockSize, std::vector<float>{1.0f}.data(), 1));
        const size_t part = probe.getPartSize();
        for (size_t irLength : lengthsAround(part))
        {
            const std::vector<float> h = randomSignal(irLength, uint32_t(irLength * 7 + blockSize));
            // The signal runs five partitions and 37 samples past the impulse's length, so the
            // compared output includes stretches where every partition of the impulse contributes.
            const std::vector<float> x = randomSignal(irLength + 5 * part + 37, uint32_t(irLength));
            for (Split split : allSplits)
            {
                SCOPED_TRACE("block " + std::to_string(blockSize) + ", impulse " + std::to_string(irLength) +
                             ", " + splitName(split));
                // Each split gets a newly initialised convolver, so no history from an earlier
                // split reaches it.
                fftconvolver::Convolver convolver;
                ASSERT_TRUE(convolver.init(blockSize, h.data(), h.size()));
                auto block = [&](const float* in, float* out, size_t n) { convolver.process(in, out, n); };
                auto one = [&](const float* in, float* out) { convolver.process(in, out, 1); };
                // Random blocks of up to three partitions start and end at any offset within a
                // partition.
                const std::vector<float> y = runSplit(x, split, 3 * part, uint32_t(irLength), block, one);
                EXPECT_LT(relativeError(y, x, h), 1e-6);
            }
        }
    }
}

// With block size 128 the partitions are 128 long, so 127, 128 and 129 sit around the first
// boundary and 300 needs three partitions.
TEST(Convolver, ReferenceAlgorithmMatchesDirectConvolution)
{
    for (size_t irLength : {1, 127, 128, 129, 300})
    {
        SCOPED_TRACE(irLength);
        const std::vector<float> h = randomSignal(irLength, uint32_t(irLength));
        const std::vector<float> x = randomSignal(1000, 99);
        reference::Convolver convolver;
        ASSERT_TRUE(convolver.init(128, h.data(), h.size()));
        auto block = [&](const float* in, float* out, size_t n) { convolver.process(in, out, n); };
        auto one = [&](const float* in, float* out) { convolver.process(in, out, 1); };
        EXPECT_LT(relativeError(runSplit(x, Split::randomBlocks, 300, 5, block, one), x, h), 1e-6);
    }
}

TEST(Convolver, UnitImpulsePassesTheInputThroughWithoutDelay)
{
    const std::vector<float> x = randomSignal(1000, 3);
    for (size_t blockSize : {1, 64})
    {
        fftconvolver::Convolver convolver;
        // The test expects the trailing 1e-7 to be trimmed, leaving one value and one partition
        // even at block size 1, where three values would need three partitions.
        ASSERT_TRUE(convolver.init(blockSize, std::vector<float>{1.0f, 0.0f, 1e-7f}.data(), 3));
        EXPECT_EQ(convolver.getPartCount(), 1u);
        std::vector<float> y(x.size());
        // Each sample is fed alone and must come out of the same call, so any latency would fail.
        for (size_t t = 0; t < x.size(); ++t)
            convolver.process(&x[t], &y[t], 1);
        for (size_t t = 0; t < x.size(); ++t)
            ASSERT_NEAR(y[t], x[t], 1e-6) << "block " << blockSize << ", sample " << t;
    }
}

TEST(Convolver, ImpulseBelowTheThresholdGivesSilence)
{
    // Every value, the largest being 9.9e-7, is below 1e-6 in magnitude.
    const std::vector<float> h = {5e-7f, -9e-7f, 0.0f, 9.9e-7f};
    const std::vector<float> x = randomSignal(500, 4);
    fftconvolver::Convolver convolver;
    ASSERT_TRUE(convolver.init(16, h.data(), h.size()));
    EXPECT_EQ(convolver.getPartCount(), 0u);
    // Filling with 1.0 first shows that a convolver with no partitions writes zeros rather than
    // leaving the buffer as it was.
    std::vector<float> y(x.size(), 1.0f);
    convolver.process(x.data(), y.data(), x.size());
    EXPECT_EQ(y, std::vector<float>(x.size(), 0.0f));
}

TEST(Convolver, PartitionsAreThePowerOfTwoAtOrAboveTheBlockSize)
{
    const std::vector<float> h = randomSignal(1000, 5);
    fftconvolver::Convolver convolver;
    const struct
    {
        size_t blockSize, partSize, partCount;
    } cases[] = {{1, 1, 1000}, {100, 128, 8}, {128, 128, 8}, {129, 256, 4}, {5000, 8192, 1}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(convolver.init(c.blockSize, h.data(), h.size()));
        EXPECT_EQ(convolver.getPartSize(), c.partSize) << c.blockSize;
        EXPECT_EQ(convolver.getPartCount(), c.partCount) << c.blockSize;
    }
    // The same object, already initialised, must fail for block size 0 and be left with no
    // partitions.
    EXPECT_FALSE(convolver.init(0, h.data(), h.size()));
    EXPECT_EQ(convolver.getPartCount(), 0u);
}

TEST(Convolver, InitAgainForgetsTheOldImpulseAndItsHistory)
{
    const std::vector<float> first = randomSignal(300, 6), second = randomSignal(200, 7);
    const std::vector<float> x = randomSignal(700, 8);
    fftconvolver::Convolver reused, fresh;
    ASSERT_TRUE(reused.init(32, first.data(), first.size()));
    std::vector<float> scratch(333);
    // 333 is not a multiple of the 32-sample partition, so the reused convolver holds a partly
    // filled block and input history when it is initialised again.
    reused.process(x.data(), scratch.data(), scratch.size());

    ASSERT_TRUE(reused.init(32, second.data(), second.size()));
    ASSERT_TRUE(fresh.init(32, second.data(), second.size()));
    std::vector<float> a(x.size()), b(x.size());
    reused.process(x.data(), a.data(), x.size());
    fresh.process(x.data(), b.data(), x.size());
    EXPECT_EQ(a, b);
}

} // namespace
