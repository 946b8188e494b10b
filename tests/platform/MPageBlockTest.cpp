/*
 * Tests MPageBlock: allocating zero bytes fails and leaves no memory, and any other size gives at
 * least the bytes asked, 64-byte aligned and all zero. Each block is filled with a pattern before
 * the next allocate, so a block that kept the old memory uncleared would fail the zero check.
 */
#include "MPageBlock.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>

namespace
{
bool allZero(const MPageBlock& block)
{
    return std::all_of(block.data(), block.data() + block.size(), [](std::byte b) { return b == std::byte{0}; });
}
} // namespace

TEST(MPageBlock, GivesZeroedMemoryAndReplacesItWithFreshMemory)
{
    MPageBlock block;
    EXPECT_FALSE(block.allocate(0));
    EXPECT_EQ(block.data(), nullptr);
    // Sizes around the large page, where the block's start and end are rounded.
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{3} << 20, (std::size_t{4} << 20) + 5})
    {
        SCOPED_TRACE(bytes);
        ASSERT_TRUE(block.allocate(bytes));
        ASSERT_GE(block.size(), bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % 64, 0u);
        EXPECT_TRUE(allZero(block));
        std::fill(block.data(), block.data() + block.size(), std::byte{0x5a});
    }
    block.release();
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(block.size(), 0u);
}
