// A sample source reading a RIFF/WAVE file of integer PCM (8, 16, 24 or 32 bits, mono or
// stereo) with its sampler data: the first loop and the unity note of an "smpl" chunk.
#pragma once

#include "MByteReader.h"
#include "MSoundFile.h"

#include <cstddef>

class MWaveFile : public MSoundFile
{
public:
    // Most bytes of file data converted per step, the size of each thread's scratch area.
    static constexpr std::size_t scratchBytes = 264600;

    MWaveFile() = default;
    ~MWaveFile() override;

    // Opens the file at path (container and offset are not used).
    bool open(const std::string& path, std::FILE* container, std::int64_t offset) override;
    // Opens a WAV image held in memory, which must outlive the source; reopen reads it again.
    bool openMemory(const void* data, std::size_t size);
    void reopen() override;
    void close() override;
    std::int64_t readShort(std::int16_t* destination, std::int64_t frames) override;
    std::int64_t readFloat(float* destination, std::int64_t frames) override;
    void seek(std::int64_t frame) override;
    bool isOpen() const override { return opened; }
    std::int32_t getSampleRate() const override { return sampleRate; }
    std::int32_t getNumChannels() const override { return numChannels; }
    std::int64_t getNumFrames() const override { return static_cast<std::int64_t>(numFrames); }
    std::int64_t getStoredSize() const override { return static_cast<std::int64_t>(riffSize); }
    std::int32_t getBytesPerSample() const override { return bytesPerSample; }
    const std::string& getPath() const override { return path; }
    bool hasSampleChunk() const override { return sampleChunkFound; }
    bool hasLoop() const override { return loopFound; }
    std::int64_t getLoopStart() const override { return loopStart; }
    std::int64_t getLoopEnd() const override { return loopEnd; }
    std::int32_t getRootKey() const override { return rootKey; }

private:
    bool parse();
    void release();
    template <typename Sample> std::int64_t readFrames(Sample* destination, std::int64_t frames);

    std::FILE* stream = nullptr;
    std::int64_t dataOffset = 0; // file offset of the first byte of the "data" payload
    std::int32_t sampleRate = 44100;
    std::int32_t numChannels = 2;
    bool opened = false;
    bool sampleChunkFound = false;
    bool loopFound = false;
    std::int32_t bytesPerSample = 0;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    std::uint64_t blockAlign = 0; // bytes per frame
    std::uint64_t riffSize = 0;
    std::uint64_t numFrames = 0; // whole frames of the "data" payload present in the file
    std::uint8_t rootKey = 0;
    std::string path;

    // Where the bytes come from: the open stream, or a memory image.
    MByteReader reader;
    const void* memoryData = nullptr;
    std::size_t memorySize = 0;
};
