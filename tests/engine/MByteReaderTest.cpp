#include "MByteReader.h"
#include "TestTempFolder.h"
#include "TestWaveWriter.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace
{
// Runs the same checks on a memory reader and on a file reader over the same bytes.
template <typename Check> void onBoth(const TestBytes& bytes, Check check)
{
    MByteReader memory(bytes.data(), bytes.size());
    check(memory);
    TestTempFolder folder;
    const auto path = folder.path("bytes.bin");
    ASSERT_TRUE(writeTestFile(path, bytes));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    MByteReader stream(file);
    check(stream);
    std::fclose(file);
}
} // namespace

TEST(MByteReader, ReadsLittleEndianValuesAndNeverPastTheEnd)
{
    const TestBytes bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    onBoth(bytes,
           [](MByteReader& reader)
           {
               EXPECT_EQ(reader.size(), 7u);
               std::uint32_t word = 0;
               ASSERT_TRUE(reader.readU32(word));
               EXPECT_EQ(word, 0x04030201u);
               // Four bytes asked, three left: nothing is consumed.
               EXPECT_FALSE(reader.readU32(word));
               EXPECT_EQ(reader.position(), 4u);
               std::uint8_t rest[8] = {};
               EXPECT_EQ(reader.read(rest, sizeof rest), 3u);
               EXPECT_EQ(rest[2], 0x07);
               EXPECT_EQ(reader.remaining(), 0u);
               EXPECT_EQ(reader.read(rest, 1), 0u);
           });
}

TEST(MByteReader, SeeksAndSkipsOnlyInsideTheInput)
{
    const TestBytes bytes(100, 0xAB);
    onBoth(bytes,
           [](MByteReader& reader)
           {
               EXPECT_TRUE(reader.seek(100));
               EXPECT_FALSE(reader.seek(101));
               EXPECT_EQ(reader.position(), 100u);
               ASSERT_TRUE(reader.seek(90));
               EXPECT_FALSE(reader.skip(11));
               EXPECT_TRUE(reader.skip(10));
               EXPECT_FALSE(reader.skip(UINT64_MAX));
           });
}

TEST(MByteReader, FitsChecksCountsWithoutOverflow)
{
    const TestBytes bytes(48, 0);
    MByteReader reader(bytes.data(), bytes.size());
    EXPECT_TRUE(reader.fits(2, 24));
    EXPECT_FALSE(reader.fits(3, 24));
    EXPECT_FALSE(reader.fits(UINT64_MAX / 2 + 1, 2)); // would wrap to 0 if multiplied
    EXPECT_FALSE(reader.fits(UINT64_MAX, UINT64_MAX));
    EXPECT_TRUE(reader.fits(0, UINT64_MAX));
}

TEST(MByteReader, StartsAtTheStreamsPositionAndEmptyReadersReadNothing)
{
    TestTempFolder folder;
    const auto path = folder.path("bytes.bin");
    ASSERT_TRUE(writeTestFile(path, {1, 2, 3, 4, 5}));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 3, SEEK_SET);
    MByteReader reader(file);
    EXPECT_EQ(reader.position(), 3u);
    std::uint8_t value = 0;
    ASSERT_TRUE(reader.readU8(value));
    EXPECT_EQ(value, 4);
    std::fclose(file);

    MByteReader empty;
    EXPECT_FALSE(empty.readU8(value));
    MByteReader none(static_cast<std::FILE*>(nullptr));
    EXPECT_EQ(none.size(), 0u);
}
