// Reads the bytes of a loader's input, from a FILE* or from a memory buffer, never past its end.
// Every count and length a file declares can be checked against what remains (fits) before the
// loader allocates or reads on it, and the same loader code runs on a file on disk or on a buffer
// handed over by a fuzzer or a test. Multi-byte values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class MByteReader
{
public:
    // An empty reader: every read fails.
    MByteReader() = default;
    // Reads the stream from its current position, bounded by the file's size now. The stream
    // is not owned. Several readers may share one stream: each reads at its own offset without
    // moving the stream (a stream over memory, which cannot, is sought before every read). A
    // stream whose size cannot be found gives an empty reader.
    explicit MByteReader(std::FILE* stream);
    // Reads a buffer that must outlive the reader.
    MByteReader(const void* data, std::size_t size);

    std::uint64_t size() const { return total; }
    std::uint64_t position() const { return offset; }
    std::uint64_t remaining() const { return total - offset; }
    // True when count elements of elementSize bytes remain, computed without overflow.
    bool fits(std::uint64_t count, std::uint64_t elementSize) const;

    // Moves to an absolute offset; false, with the position unchanged, past the end.
    bool seek(std::uint64_t newOffset);
    // Moves forward; false, with the position unchanged, past the end.
    bool skip(std::uint64_t count);

    // Reads up to count bytes, fewer at the end; returns the number read.
    std::size_t read(void* destination, std::size_t count);
    // Reads exactly count bytes; false when fewer remain (then nothing is consumed) or the
    // stream fails part-way.
    bool readExact(void* destination, std::size_t count);

    bool readU8(std::uint8_t& value) { return readExact(&value, sizeof value); }
    bool readU16(std::uint16_t& value) { return readExact(&value, sizeof value); }
    bool readU32(std::uint32_t& value) { return readExact(&value, sizeof value); }
    bool readI32(std::int32_t& value) { return readExact(&value, sizeof value); }
    bool readU64(std::uint64_t& value) { return readExact(&value, sizeof value); }
    bool readI64(std::int64_t& value) { return readExact(&value, sizeof value); }
    bool readF32(float& value) { return readExact(&value, sizeof value); }

private:
    std::size_t readStream(void* destination, std::size_t count);

    std::FILE* stream = nullptr;
    const std::uint8_t* memory = nullptr;
    std::uint64_t total = 0;
    std::uint64_t offset = 0;
};
