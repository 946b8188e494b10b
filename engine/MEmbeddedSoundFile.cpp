/*
 * Reads one block of sample data embedded in a container stream that other sources also move. open
 * checks the header at the given offset and that the frames fit after it, committing header,
 * offset and reader only when every check passes. seek turns a frame number into a byte position
 * within the data. readFrames then reads whole frames of the header's sample type from there,
 * never past the data's end. readShort and readFloat differ only in the type they ask for.
 */
#include "MEmbeddedSoundFile.h"

#include <algorithm>

namespace
{
constexpr std::uint64_t headerBytes = sizeof(MEmbeddedSoundHeader);

bool isValid(const MEmbeddedSoundHeader& header)
{
    return (header.sampleType == MSoundFile::sampleTypeShort ||
            header.sampleType == MSoundFile::sampleTypeFloat) &&
           (header.channels == 1 || header.channels == 2) && header.frames >= 1 && header.sampleRate > 0;
}
} // namespace

std::uint64_t MEmbeddedSoundFile::frameBytes() const
{
    // The sample type serves as the sample's width in bytes, as getBytesPerSample also returns it.
    return static_cast<std::uint64_t>(header.channels) * static_cast<std::uint64_t>(header.sampleType);
}

bool MEmbeddedSoundFile::open(const std::string&, std::FILE* newContainer, std::int64_t offset)
{
    opened = false;
    if (newContainer == nullptr || offset < 0)
        return false;
    MByteReader candidate(newContainer);
    MEmbeddedSoundHeader candidateHeader;
    if (!candidate.seek(static_cast<std::uint64_t>(offset)) ||
        !candidate.readExact(&candidateHeader, sizeof candidateHeader) || !isValid(candidateHeader))
        return false;
    // frames x (channels x type) fits in 64 bits when it fits in what follows the header.
    const std::uint64_t bytesPerFrame = static_cast<std::uint64_t>(candidateHeader.channels) *
                                        static_cast<std::uint64_t>(candidateHeader.sampleType);
    if (!candidate.fits(static_cast<std::uint64_t>(candidateHeader.frames), bytesPerFrame))
        return false;

    // Nothing is replaced until every check has passed, so a failed open keeps the old header and
    // reader but marks the source closed.
    headerOffset = offset;
    header = candidateHeader;
    reader = candidate;
    opened = true;
    return true;
}

std::int64_t MEmbeddedSoundFile::getStoredSize() const
{
    return static_cast<std::int64_t>(headerBytes + static_cast<std::uint64_t>(header.frames) * frameBytes());
}

void MEmbeddedSoundFile::seek(std::int64_t frame)
{
    if (!opened)
        return;
    const auto frames = static_cast<std::uint64_t>(header.frames);
    // A negative frame, or one past the end, lands at the end of the data: with 100 frames,
    // seek(250) puts the reader there and the next read gives 0.
    const std::uint64_t index = frame < 0 ? frames : std::min(static_cast<std::uint64_t>(frame), frames);
    reader.seek(static_cast<std::uint64_t>(headerOffset) + headerBytes + index * frameBytes());
}

std::int64_t MEmbeddedSoundFile::readFrames(void* destination, std::int64_t frames, std::int32_t sampleType)
{
    if (!opened || header.sampleType != sampleType || destination == nullptr || frames <= 0)
        return 0;
    const std::uint64_t begin = static_cast<std::uint64_t>(headerOffset) + headerBytes;
    const std::uint64_t end = begin + static_cast<std::uint64_t>(header.frames) * frameBytes();
    const std::uint64_t position = reader.position();
    if (position < begin || position >= end)
        return 0;
    // Other sources of the same instrument move the shared stream: put it back where this one was.
    if (!reader.seek(position))
        return 0;
    // Only whole frames that remain are read: with 10 frames left and 64 asked for, 10 are read.
    const std::uint64_t wanted =
        std::min(static_cast<std::uint64_t>(frames), (end - position) / frameBytes());
    const std::size_t got = reader.read(destination, static_cast<std::size_t>(wanted * frameBytes()));
    // A short read drops any trailing partial frame.
    return static_cast<std::int64_t>(got / frameBytes());
}

std::int64_t MEmbeddedSoundFile::readShort(std::int16_t* destination, std::int64_t frames)
{
    return readFrames(destination, frames, sampleTypeShort);
}

std::int64_t MEmbeddedSoundFile::readFloat(float* destination, std::int64_t frames)
{
    return readFrames(destination, frames, sampleTypeFloat);
}
