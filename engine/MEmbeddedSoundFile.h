// A sample source reading sample data stored inside an instrument file: a 24-byte header followed
// by the samples, in the one type the header names. The instrument file's stream is shared by all
// the embedded sources of one instrument and owned by the instrument-file reader.
#pragma once

#include "MByteReader.h"
#include "MSoundFile.h"

#include <bit>
#include <cstddef>
#include <type_traits>

// The header of embedded sample data, followed at once by frames x channels samples of the
// sample type's width, interleaved by frame. Little-endian.
struct MEmbeddedSoundHeader
{
    std::int32_t sampleType = 0; // MSoundFile::sampleTypeShort or MSoundFile::sampleTypeFloat
    std::int32_t sampleRate = 0; // Hz
    std::int32_t channels = 0;   // 1 or 2
    std::uint8_t padding[4] = {};
    std::int64_t frames = 0;
};

static_assert(std::endian::native == std::endian::little, "the header is stored little-endian");
static_assert(std::is_trivially_copyable_v<MEmbeddedSoundHeader> &&
              std::is_standard_layout_v<MEmbeddedSoundHeader>);
static_assert(sizeof(MEmbeddedSoundHeader) == 24);
static_assert(offsetof(MEmbeddedSoundHeader, sampleType) == 0);
static_assert(offsetof(MEmbeddedSoundHeader, sampleRate) == 4);
static_assert(offsetof(MEmbeddedSoundHeader, channels) == 8);
static_assert(offsetof(MEmbeddedSoundHeader, padding) == 12);
static_assert(offsetof(MEmbeddedSoundHeader, frames) == 16);

class MEmbeddedSoundFile : public MSoundFile
{
public:
    MEmbeddedSoundFile() = default;

    // Reads and checks the header at offset in container (path is not used). The data must lie
    // whole inside the container.
    bool open(const std::string& path, std::FILE* container, std::int64_t offset) override;
    // The container stays open between reads: nothing to do.
    void reopen() override {}
    void close() override {}
    // Each reads only its own sample type; the other gives 0.
    std::int64_t readShort(std::int16_t* destination, std::int64_t frames) override;
    std::int64_t readFloat(float* destination, std::int64_t frames) override;
    void seek(std::int64_t frame) override;
    bool isOpen() const override { return opened; }
    std::int32_t getSampleRate() const override { return header.sampleRate; }
    std::int32_t getNumChannels() const override { return header.channels; }
    std::int64_t getNumFrames() const override { return header.frames; }
    std::int64_t getStoredSize() const override;
    std::int32_t getBytesPerSample() const override { return header.sampleType; }
    const std::string& getPath() const override { return fileName; }
    bool hasSampleChunk() const override { return false; }
    bool hasLoop() const override { return false; }
    std::int64_t getLoopStart() const override { return 0; }
    std::int64_t getLoopEnd() const override { return 0; }
    std::int32_t getRootKey() const override { return 0; }

private:
    std::int64_t readFrames(void* destination, std::int64_t frames, std::int32_t sampleType);
    std::uint64_t frameBytes() const;

    std::int64_t headerOffset = 0; // container position of the header

    bool opened = false;
    MEmbeddedSoundHeader header;
    MByteReader reader; // over the container stream, which is not owned
};
