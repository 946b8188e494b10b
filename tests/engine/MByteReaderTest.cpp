/*
 * Runs the same MByteReader checks over a buffer in memory, over a file stream and over a stream
 * opened on memory. They confirm little-endian reads, failed reads that consume nothing, seeks and
 * skips bounded by the input size, and overflow-free size checks. The stream tests also show that
 * a reader starts at the stream's current position and keeps its own offset without moving the
 * shared stream.
 */
#include "MByteReader.h"
#include "TestTempFolder.h"
#include "WaveWriter.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <utility>

namespace
{
// Runs the same checks on a memory reader, a file reader and a reader of a stream over memory
// (which has no file to read at an offset) over the same bytes.
template <typename Check> void onEach(const FileBytes& bytes, Check check)
{
    MByteReader memory(bytes.data(), bytes.size());
    check(memory);
    TestTempFolder folder;
    const auto path = folder.path("bytes.bin");
    ASSERT_TRUE(writeFileBytes(path, bytes));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    MByteReader stream(file);
    check(stream);
    std::fclose(file);
    // fmemopen takes a non-const buffer, so the stream reads from a copy.
    FileBytes copy = bytes;
    std::FILE* overMemory = fmemopen(copy.data(), copy.size(), "rb");
    ASSERT_NE(overMemory, nullptr);
    MByteReader memoryStream(overMemory);
    check(memoryStream);
    std::fclose(overMemory);
}
} // namespace

TEST(MByteReader, ReadsLittleEndianValuesAndNeverPastTheEnd)
{
    const FileBytes bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    onEach(bytes,
           [](MByteReader& reader)
           {
               EXPECT_EQ(reader.size(), 7u);
               std::uint32_t word = 0;
               ASSERT_TRUE(reader.readU32(word));
               // Bytes 01 02 03 04 read little-endian give 0x04030201.
               EXPECT_EQ(word, 0x04030201u);
               // Four bytes asked, three left: nothing is consumed.
               EXPECT_FALSE(reader.readU32(word));
               EXPECT_EQ(reader.position(), 4u);
               std::uint8_t rest[8] = {};
               // A plain read returns the number of bytes it got: three of the eight asked for,
               // the last of them 0x07.
               EXPECT_EQ(reader.read(rest, sizeof rest), 3u);
               EXPECT_EQ(rest[2], 0x07);
               EXPECT_EQ(reader.remaining(), 0u);
               EXPECT_EQ(reader.read(rest, 1), 0u);
           });
}

TEST(MByteReader, SeeksAndSkipsOnlyInsideTheInput)
{
    const FileBytes bytes(100, 0xAB);
    onEach(bytes,
           [](MByteReader& reader)
           {
               // Seeking to exactly the size is allowed; one byte further fails and leaves the
               // position at 100.
               EXPECT_TRUE(reader.seek(100));
               EXPECT_FALSE(reader.seek(101));
               EXPECT_EQ(reader.position(), 100u);
               ASSERT_TRUE(reader.seek(90));
               // From 90 in 100 bytes, 11 would pass the end and is refused, while 10 lands
               // exactly on it; the maximum count is refused too.
               EXPECT_FALSE(reader.skip(11));
               EXPECT_TRUE(reader.skip(10));
               EXPECT_FALSE(reader.skip(UINT64_MAX));
           });
}

TEST(MByteReader, FitsChecksCountsWithoutOverflow)
{
    const FileBytes bytes(48, 0);
    MByteReader reader(bytes.data(), bytes.size());
    // fits takes a count and an element size: 2 × 24 fills the 48 bytes exactly, and 3 × 24 is too
    // many.
    EXPECT_TRUE(reader.fits(2, 24));
    EXPECT_FALSE(reader.fits(3, 24));
    // (UINT64_MAX / 2 + 1) × 2 is 2^64, which wraps to zero in 64 bits, so the check must not
    // multiply.
    EXPECT_FALSE(reader.fits(UINT64_MAX / 2 + 1, 2)); // would wrap to 0 if multiplied
    EXPECT_FALSE(reader.fits(UINT64_MAX, UINT64_MAX));
    // Zero elements need no bytes, whatever their size.
    EXPECT_TRUE(reader.fits(0, UINT64_MAX));
}

TEST(MByteReader, StartsAtTheStreamsPositionAndEmptyReadersReadNothing)
{
    TestTempFolder folder;
    const auto path = folder.path("bytes.bin");
    ASSERT_TRUE(writeFileBytes(path, {1, 2, 3, 4, 5}));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 3, SEEK_SET);
    // The stream was moved to offset 3 first, so the reader starts there and its first byte is 4.
    MByteReader reader(file);
    EXPECT_EQ(reader.position(), 3u);
    std::uint8_t value = 0;
    ASSERT_TRUE(reader.readU8(value));
    EXPECT_EQ(value, 4);
    std::fclose(file);

    MByteReader empty;
    EXPECT_FALSE(empty.readU8(value));
    // A reader built on a null stream reports a size of zero.
    MByteReader none(static_cast<std::FILE*>(nullptr));
    EXPECT_EQ(none.size(), 0u);
}

TEST(MByteReader, ReadersSharingAStreamEachReadAtTheirOwnOffset)
{
    TestTempFolder folder;
    const auto path = folder.path("bytes.bin");
    ASSERT_TRUE(writeFileBytes(path, {1, 2, 3, 4, 5, 6}));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    MByteReader first(file);
    MByteReader second(file);
    ASSERT_TRUE(first.seek(1));
    ASSERT_TRUE(second.seek(3));
    std::uint8_t a = 0, b = 0;
    for (const auto& [wantedA, wantedB] : {std::pair{2, 4}, std::pair{3, 5}})
    {
        ASSERT_TRUE(first.readU8(a));
        ASSERT_TRUE(second.readU8(b));
        EXPECT_EQ(a, wantedA);
        EXPECT_EQ(b, wantedB);
    }
    // Both readers were made with the stream at offset 0, and their reads leave it there.
    EXPECT_EQ(std::ftell(file), 0) << "reading does not move the shared stream";
    std::fclose(file);
}
