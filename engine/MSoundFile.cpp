/*
 * Writes a sound source out as embedded sample data and derives a file name from its path.
 * writeEmbedded writes a fixed header of sample type, rate, channel count and frame count,
 * rewinds, then streams every frame through copyFrames in fixed-size steps, read as 16-bit
 * integers or floats. A source that was closed on entry is opened only for the copy and closed
 * again afterward, so the caller's open state is kept.
 */
#include "MSoundFile.h"

#include "MEmbeddedSoundFile.h"

#include <memory>
#include <new>

namespace
{
// Frames converted and written per step, so that a sample of any length needs a small buffer.
constexpr std::int64_t writeStepFrames = 16384;

// read fills the block with step interleaved frames and returns how many it read. Any shortfall
// returns false, because the header already announced every frame; 40000 frames go as 16384, 16384
// and 7232.
template <typename Sample, typename Read>
bool copyFrames(std::FILE* out, std::int64_t frames, std::int32_t channels, Read read)
{
    // One step of all channels: 16384 × 2 = 32768 samples for stereo. A failed allocation returns
    // false instead of throwing.
    std::unique_ptr<Sample[]> block(new (std::nothrow)
                                        Sample[static_cast<std::size_t>(writeStepFrames * channels)]);
    if (block == nullptr)
        return false;
    for (std::int64_t done = 0; done < frames;)
    {
        const std::int64_t step = frames - done < writeStepFrames ? frames - done : writeStepFrames;
        const std::int64_t got = read(block.get(), step);
        if (got != step)
            return false;
        const auto count = static_cast<std::size_t>(step * channels);
        if (std::fwrite(block.get(), sizeof(Sample), count, out) != count)
            return false;
        done += step;
    }
    return true;
}
} // namespace

bool MSoundFile::writeEmbedded(std::FILE* out, std::int32_t sampleType)
{
    if (out == nullptr || (sampleType != sampleTypeShort && sampleType != sampleTypeFloat))
        return false;
    const bool openedHere = !isOpen();
    if (openedHere && !open(getPath(), nullptr, 0))
        return false;

    MEmbeddedSoundHeader header;
    header.sampleType = sampleType;
    header.sampleRate = getSampleRate();
    header.channels = getNumChannels();
    header.frames = getNumFrames();
    bool written = std::fwrite(&header, sizeof header, 1, out) == 1;
    if (written)
    {
        // The header counts every frame, so the copy starts at frame 0 whatever position an
        // earlier read left.
        seek(0);
        if (sampleType == sampleTypeShort)
            written =
                copyFrames<std::int16_t>(out, header.frames, header.channels,
                                         [this](std::int16_t* d, std::int64_t n) { return readShort(d, n); });
        else
            written = copyFrames<float>(out, header.frames, header.channels,
                                        [this](float* d, std::int64_t n) { return readFloat(d, n); });
    }
    // Reached on success and failure alike once the header step ran, so a source opened here is
    // closed again.
    if (openedHere)
        close();
    return written;
}

const std::string& MSoundFile::getFileName()
{
    const std::string& path = getPath();
    const std::size_t separator = path.find_last_of("/\\");
    // Kept in the member so that the returned reference outlives the call.
    fileName = separator == std::string::npos ? path : path.substr(separator + 1);
    return fileName;
}
