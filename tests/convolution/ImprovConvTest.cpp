// The two-stage convolver against direct convolution around its stage boundaries, and against the
// per-sample reference algorithm with the cabinet's sizes.
#include "ImprovConv.h"

#include "ConvolutionFixtures.h"
#include "ConvolutionRunner.h"
#include "ReferenceConvolver.h"

#include <gtest/gtest.h>

namespace
{

using namespace convolutionfixtures;

std::vector<float> runImprov(fftconvolver::ImprovConv& convolver, const std::vector<float>& x, Split split,
                             size_t maxBlock, uint32_t seed)
{
    auto block = [&](const float* in, float* out, size_t n) { convolver.process(in, out, n); };
    auto one = [&](const float* in, float* out) { convolver.process(in, out); };
    return runSplit(x, split, maxBlock, seed, block, one);
}

TEST(ImprovConv, BlockSizesFollowTheRequest)
{
    const std::vector<float> h = randomSignal(100, 1);
    const struct
    {
        size_t blockSize, head, tail;
    } cases[] = {{0, 1, 4096},     {1, 1, 4096},       {100, 128, 4096},
                 {128, 128, 4096}, {4096, 4096, 4096}, {5000, 4096, 8192}};
    fftconvolver::ImprovConv convolver;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(convolver.init(c.blockSize, h.data(), h.size()));
        EXPECT_EQ(convolver.getHeadSize(), c.head) << c.blockSize;
        EXPECT_EQ(convolver.getTailSize(), c.tail) << c.blockSize;
    }
}

TEST(ImprovConv, MatchesDirectConvolutionAroundTheStageBoundaries)
{
    constexpr size_t tail = 4096;
    const std::vector<float> x = randomSignal(3 * tail + 1500, 11);
    for (size_t irLength :
         {size_t(100), tail - 1, tail, tail + 1, 2 * tail - 1, 2 * tail, 2 * tail + 1, 2 * tail + 700})
    {
        const std::vector<float> h = randomSignal(irLength, uint32_t(irLength));
        const std::vector<double> expected = directConvolution(x, h.data(), h.size());
        const double tolerance = 1e-6 * sumOfMagnitudes(h.data(), h.size());
        for (Split split : allSplits)
        {
            SCOPED_TRACE("impulse " + std::to_string(irLength) + ", " + splitName(split));
            fftconvolver::ImprovConv convolver;
            ASSERT_TRUE(convolver.init(64, h.data(), h.size()));
            const std::vector<float> y = runImprov(convolver, x, split, 700, uint32_t(irLength));
            double worst = 0.0;
            for (size_t t = 0; t < x.size(); ++t)
                worst = std::max(worst, std::fabs(double(y[t]) - expected[t]));
            EXPECT_LT(worst, tolerance);
        }
    }
}

TEST(ImprovConv, UnitImpulsePassesTheInputThroughWithoutDelay)
{
    const std::vector<float> x = randomSignal(9000, 12);
    fftconvolver::ImprovConv convolver;
    ASSERT_TRUE(convolver.init(128, std::vector<float>{1.0f}.data(), 1));
    const std::vector<float> y = runImprov(convolver, x, Split::singleSamplesInPlace, 1, 0);
    for (size_t t = 0; t < x.size(); ++t)
        ASSERT_NEAR(y[t], x[t], 1e-6) << t;
}

TEST(ImprovConv, ImpulseBelowTheThresholdGivesSilence)
{
    std::vector<float> h(10000, 0.0f);
    h[0] = 9e-7f;
    h[5000] = -9e-7f;
    h[9999] = 1e-7f;
    const std::vector<float> x = randomSignal(9000, 13);
    fftconvolver::ImprovConv convolver;
    ASSERT_TRUE(convolver.init(128, h.data(), h.size()));
    EXPECT_EQ(runImprov(convolver, x, Split::singleSamplesInPlace, 1, 0), std::vector<float>(x.size(), 0.0f));
}

// The cabinet's sizes: the fast convolver against the per-sample reference, called the way the
// cabinet calls it (one sample in place) and in blocks. The cabinet feeds the convolver its input
// times 0.02; a level of 0.1 is five times a full-scale signal, and there the outputs must agree
// within 1e-6. At a level of 1 the outputs reach about 8, where one float step is about 1e-6 and
// the reference itself is that far from the exact result, so two steps are allowed.
TEST(ImprovConv, CabinetMatchesTheReferenceAlgorithm)
{
    const std::vector<float> h = cabinetLikeImpulse();
    for (const auto& [level, tolerance] : {std::pair{0.1f, 1e-6}, std::pair{1.0f, 2e-6}})
    {
        const std::vector<float> x = randomSignal(3 * 4096 + 1000, 14, level);
        reference::ImprovConv slow;
        ASSERT_TRUE(slow.init(128, h.data(), h.size()));
        std::vector<float> expected(x.size());
        for (size_t t = 0; t < x.size(); ++t)
            slow.process(&x[t], &expected[t]);

        for (Split split : {Split::singleSamplesInPlace, Split::randomBlocks, Split::randomBlocksInPlace})
            for (size_t maxBlock : {32, 512})
            {
                SCOPED_TRACE("level " + std::to_string(level) + ", " + splitName(split) + " up to " +
                             std::to_string(maxBlock));
                fftconvolver::ImprovConv fast;
                ASSERT_TRUE(fast.init(128, h.data(), h.size()));
                const std::vector<float> y = runImprov(fast, x, split, maxBlock, uint32_t(maxBlock));
                double worst = 0.0;
                for (size_t t = 0; t < x.size(); ++t)
                    worst = std::max(worst, std::fabs(double(y[t]) - double(expected[t])));
                EXPECT_LT(worst, tolerance);
            }
    }
}

} // namespace
