// The source of one sample's frames: a zone opens it once, reads the whole sample or its first
// chunk, and when streaming reopens it for every further chunk. Frames come out interleaved
// (left, right) as 16-bit integers or as floats, from the current position onward.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class MSoundFile
{
public:
    // Sample types of embedded data: the bytes of one sample.
    static constexpr std::int32_t sampleTypeShort = 2; // 16-bit signed integer
    static constexpr std::int32_t sampleTypeFloat = 4; // 32-bit IEEE float

    MSoundFile() = default;
    MSoundFile(const MSoundFile&) = delete;
    MSoundFile& operator=(const MSoundFile&) = delete;
    virtual ~MSoundFile() = default;

    // A WAV source opens the file at path; an embedded source reads the header at offset in
    // container. False leaves the source closed.
    virtual bool open(const std::string& path, std::FILE* container, std::int64_t offset) = 0;
    // Opens again after close, as the last open did.
    virtual void reopen() = 0;
    // Gives up the stream between reads.
    virtual void close() = 0;
    // Writes the source as embedded sample data (header and samples) of the given type. False,
    // having written nothing, for another type or a source that cannot be opened; false too when
    // a read or write fails part-way.
    bool writeEmbedded(std::FILE* out, std::int32_t sampleType);
    // Read interleaved frames from the current position; the result is the frames read, fewer
    // than asked at the end of the data, 0 when closed or when the source cannot give that type.
    virtual std::int64_t readShort(std::int16_t* destination, std::int64_t frames) = 0;
    virtual std::int64_t readFloat(float* destination, std::int64_t frames) = 0;
    // Moves to a frame; only while open.
    virtual void seek(std::int64_t frame) = 0;
    virtual bool isOpen() const = 0;
    virtual std::int32_t getSampleRate() const = 0;
    virtual std::int32_t getNumChannels() const = 0; // 1 or 2
    virtual std::int64_t getNumFrames() const = 0;
    virtual std::int64_t getStoredSize() const = 0;
    virtual std::int32_t getBytesPerSample() const = 0;
    virtual const std::string& getPath() const = 0;
    // The part of the path after its last separator ('/' or '\'), or the whole path when it has
    // none.
    const std::string& getFileName();
    virtual bool hasSampleChunk() const = 0;
    virtual bool hasLoop() const = 0;
    virtual std::int64_t getLoopStart() const = 0;
    virtual std::int64_t getLoopEnd() const = 0;
    virtual std::int32_t getRootKey() const = 0; // 0 to 255 as stored

protected:
    std::string fileName;
};
