#include "MWaveFile.h"

#include "WUDFiles.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace
{
// Sizes of the chunk headers and records this reader looks at.
constexpr std::uint64_t chunkHeaderBytes = 8;
constexpr std::uint64_t riffHeaderBytes = 12; // "RIFF", size, "WAVE"
constexpr std::uint64_t fmtFieldBytes = 16;   // the PCM fields of "fmt "
constexpr std::uint64_t smplHeaderBytes = 36; // sampler data before the loop records
constexpr std::uint64_t smplLoopBytes = 24;   // one loop record
constexpr std::size_t smplUnityNoteByte = 12; // low byte of the MIDI unity note
constexpr std::size_t smplLoopCountByte = 28; // number of loop records
constexpr std::size_t smplLoopStartByte = 8;  // in a loop record
constexpr std::size_t smplLoopEndByte = 12;   // in a loop record
constexpr std::uint16_t formatIntegerPcm = 1;

bool isTag(const char (&bytes)[4], const char* tag)
{
    return std::memcmp(bytes, tag, 4) == 0;
}

std::uint32_t u32At(const std::uint8_t* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// What one walk of the chunks found; committed to the source only when the file is playable.
struct WaveLayout
{
    std::uint64_t riffSize = 0;
    bool formatFound = false;
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t bytesPerSample = 0;
    std::uint64_t blockAlign = 0;
    bool dataFound = false;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
    bool sampleChunkFound = false;
    bool loopFound = false;
    std::uint8_t rootKey = 0;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
};

// Integer PCM, 8 to 32 bits in whole bytes, mono or stereo, with a consistent frame size.
bool readFormat(MByteReader& reader, std::uint64_t size, WaveLayout& layout)
{
    std::uint16_t tag = 0, channels = 0, align = 0, bits = 0;
    std::uint32_t rate = 0, byteRate = 0;
    if (size < fmtFieldBytes || !reader.readU16(tag) || !reader.readU16(channels) || !reader.readU32(rate) ||
        !reader.readU32(byteRate) || !reader.readU16(align) || !reader.readU16(bits))
        return false;
    if (tag != formatIntegerPcm || channels < 1 || channels > 2 || rate == 0 || rate > INT32_MAX)
        return false;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const std::uint64_t frameBytes = std::uint64_t{channels} * bits / 8;
    // A zero block align is taken as the frame size, as older writers leave it.
    if (align != 0 && align != frameBytes)
        return false;
    layout.formatFound = true;
    layout.channels = channels;
    layout.sampleRate = static_cast<std::int32_t>(rate);
    layout.bytesPerSample = bits / 8;
    layout.blockAlign = frameBytes;
    return true;
}

// Takes the unity note and the first loop; loop records that the chunk cannot hold are not read.
void readSampler(MByteReader& reader, std::uint64_t size, WaveLayout& layout)
{
    std::uint8_t header[smplHeaderBytes];
    if (size < smplHeaderBytes || !reader.readExact(header, sizeof header))
        return;
    layout.sampleChunkFound = true;
    layout.rootKey = header[smplUnityNoteByte];
    const std::uint64_t declared = u32At(header + smplLoopCountByte);
    const std::uint64_t held = (size - smplHeaderBytes) / smplLoopBytes;
    std::uint8_t loop[smplLoopBytes];
    if (declared > 0 && held > 0 && reader.readExact(loop, sizeof loop))
    {
        layout.loopFound = true;
        layout.loopStart = u32At(loop + smplLoopStartByte);
        layout.loopEnd = u32At(loop + smplLoopEndByte);
    }
}

bool parseWave(MByteReader& reader, WaveLayout& layout)
{
    char riff[4], wave[4];
    std::uint32_t riffSize = 0;
    if (!reader.seek(0) || !reader.readExact(riff, 4) || !reader.readU32(riffSize) ||
        !reader.readExact(wave, 4) || !isTag(riff, "RIFF") || !isTag(wave, "WAVE"))
        return false;
    layout.riffSize = riffSize;

    // The walk ends where the RIFF size says or where the file does, whichever comes first, and
    // at the first chunk whose header is not whole. Each chunk is left at the end of its payload
    // as its size gives it: odd sizes are not padded.
    const std::uint64_t walkEnd = std::min<std::uint64_t>(chunkHeaderBytes + riffSize, reader.size());
    std::uint64_t position = riffHeaderBytes;
    while (position + chunkHeaderBytes <= walkEnd && reader.seek(position))
    {
        char id[4];
        std::uint32_t size32 = 0;
        if (!reader.readExact(id, 4) || !reader.readU32(size32))
            break;
        std::uint64_t size = size32;
        const std::uint64_t payload = position + chunkHeaderBytes;
        if (isTag(id, "fmt "))
        {
            if (!readFormat(reader, size, layout))
                return false;
        }
        else if (isTag(id, "data"))
        {
            layout.dataFound = true;
            layout.dataOffset = payload;
            layout.dataSize = size;
        }
        else if (isTag(id, "smpl"))
        {
            readSampler(reader, size, layout);
        }
        else if (isTag(id, "inst") && size == 7)
        {
            size = 8; // such "inst" chunks carry their pad byte in the walk
        }
        position = payload + size;
    }

    if (!layout.formatFound || !layout.dataFound || layout.dataOffset > reader.size())
        return false;
    // A "data" size beyond the end of the file (a truncated recording) gives the frames present.
    const std::uint64_t present = std::min(layout.dataSize, reader.size() - layout.dataOffset);
    layout.dataSize = present / layout.blockAlign * layout.blockAlign;
    return layout.dataSize > 0;
}

// Each thread that converts gets its own scratch area, made on its first conversion, so that the
// loading thread and the streaming thread never share one. Null when it cannot be allocated.
std::uint8_t* WUDWaveScratch()
{
    thread_local std::unique_ptr<std::uint8_t[]> area(new (std::nothrow)
                                                          std::uint8_t[MWaveFile::scratchBytes]);
    return area.get();
}

template <typename Value> Value load(const std::uint8_t* bytes)
{
    Value value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Conversions of n samples from file bytes. Scales are powers of two: 2^-7, 2^-15, 2^-31.
constexpr float scale8 = 0.0078125f;
constexpr float scale16 = 1.0f / 32768.0f;
constexpr float scale32 = 1.0f / 2147483648.0f;

void convert8ToShort(const std::uint8_t* in, std::int16_t* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::int16_t>((in[i] - 128) * 256);
}

void convert8ToFloat(const std::uint8_t* in, float* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(in[i] - 128) * scale8;
}

void convert16ToFloat(const std::uint8_t* in, float* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(load<std::int16_t>(in + 2 * i)) * scale16;
}

// The 24-bit value sits in the top three bytes of a 32-bit one: s x 256.
std::int32_t widen24(const std::uint8_t* in)
{
    return static_cast<std::int32_t>(std::uint32_t{in[2]} << 24 | std::uint32_t{in[1]} << 16 |
                                     std::uint32_t{in[0]} << 8);
}

void convert24ToShort(const std::uint8_t* in, std::int16_t* out, std::size_t n)
{
    // s / 256 rounded toward zero, which is (s x 256) / 65536 rounded the same way.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::int16_t>(widen24(in + 3 * i) / 65536);
}

void convert24ToFloat(const std::uint8_t* in, float* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(widen24(in + 3 * i)) * scale32;
}

void convert32ToShort(const std::uint8_t* in, std::int16_t* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::int16_t>(load<std::int32_t>(in + 4 * i) / 65536);
}

void convert32ToFloat(const std::uint8_t* in, float* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(load<std::int32_t>(in + 4 * i)) * scale32;
}

void convert(const std::uint8_t* in, std::int16_t* out, std::size_t n, std::int32_t bytesPerSample)
{
    switch (bytesPerSample)
    {
    case 1:
        convert8ToShort(in, out, n);
        break;
    case 2:
        std::memcpy(out, in, n * sizeof(std::int16_t));
        break;
    case 3:
        convert24ToShort(in, out, n);
        break;
    case 4:
        convert32ToShort(in, out, n);
        break;
    default:
        break;
    }
}

void convert(const std::uint8_t* in, float* out, std::size_t n, std::int32_t bytesPerSample)
{
    switch (bytesPerSample)
    {
    case 1:
        convert8ToFloat(in, out, n);
        break;
    case 2:
        convert16ToFloat(in, out, n);
        break;
    case 3:
        convert24ToFloat(in, out, n);
        break;
    case 4:
        convert32ToFloat(in, out, n);
        break;
    default:
        break;
    }
}
} // namespace

MWaveFile::~MWaveFile()
{
    release();
}

void MWaveFile::release()
{
    if (stream != nullptr)
        std::fclose(stream);
    stream = nullptr;
    reader = MByteReader();
    opened = false;
}

bool MWaveFile::open(const std::string& newPath, std::FILE*, std::int64_t)
{
    // reopen passes this source's own path, which release must not disturb.
    const std::string wanted = newPath;
    std::FILE* file = WUDOpenFile(wanted);
    if (file == nullptr)
        return false;
    release();
    memoryData = nullptr;
    memorySize = 0;
    stream = file;
    reader = MByteReader(stream);
    path = wanted;
    if (!parse())
    {
        release();
        return false;
    }
    return true;
}

bool MWaveFile::openMemory(const void* data, std::size_t size)
{
    release();
    path.clear();
    memoryData = data;
    memorySize = size;
    reader = MByteReader(data, size);
    if (!parse())
    {
        release();
        return false;
    }
    return true;
}

bool MWaveFile::parse()
{
    WaveLayout layout;
    if (!parseWave(reader, layout))
        return false;
    dataOffset = static_cast<std::int64_t>(layout.dataOffset);
    sampleRate = layout.sampleRate;
    numChannels = layout.channels;
    sampleChunkFound = layout.sampleChunkFound;
    loopFound = layout.loopFound;
    bytesPerSample = layout.bytesPerSample;
    loopStart = layout.loopStart;
    loopEnd = layout.loopEnd;
    blockAlign = layout.blockAlign;
    riffSize = layout.riffSize;
    numFrames = layout.dataSize / layout.blockAlign;
    rootKey = layout.rootKey;
    opened = reader.seek(layout.dataOffset);
    return opened;
}

void MWaveFile::reopen()
{
    if (opened)
        return;
    if (memoryData != nullptr)
        openMemory(memoryData, memorySize);
    else
        open(path, nullptr, 0);
}

void MWaveFile::close()
{
    if (opened)
        release();
}

void MWaveFile::seek(std::int64_t frame)
{
    if (!opened)
        return;
    // Frames outside the data leave the position at its end, where reads return nothing.
    const std::uint64_t index =
        frame < 0 ? numFrames : std::min(static_cast<std::uint64_t>(frame), numFrames);
    reader.seek(static_cast<std::uint64_t>(dataOffset) + index * blockAlign);
}

template <typename Sample> std::int64_t MWaveFile::readFrames(Sample* destination, std::int64_t frames)
{
    if (!opened || destination == nullptr || frames <= 0)
        return 0;
    const std::uint64_t begin = static_cast<std::uint64_t>(dataOffset);
    const std::uint64_t end = begin + numFrames * blockAlign;
    const std::uint64_t position = reader.position();
    if (position < begin || position >= end)
        return 0;
    // Reads stop at the end of the "data" payload, never running on into the chunks after it.
    std::uint64_t wanted = std::min(static_cast<std::uint64_t>(frames), (end - position) / blockAlign);
    const std::size_t samplesPerFrame = numChannels == 1 ? 1 : 2;

    if constexpr (std::is_same_v<Sample, std::int16_t>)
    {
        if (bytesPerSample == 2)
        {
            const std::size_t got = reader.read(destination, static_cast<std::size_t>(wanted * blockAlign));
            return static_cast<std::int64_t>(got / blockAlign);
        }
    }

    std::uint8_t* scratch = WUDWaveScratch();
    if (scratch == nullptr)
        return 0;
    const std::uint64_t stepFrames = scratchBytes / blockAlign;
    std::int64_t done = 0;
    while (wanted > 0)
    {
        const std::uint64_t step = std::min(wanted, stepFrames);
        const std::size_t got = reader.read(scratch, static_cast<std::size_t>(step * blockAlign));
        const std::uint64_t gotFrames = got / blockAlign;
        convert(scratch, destination, static_cast<std::size_t>(gotFrames) * samplesPerFrame, bytesPerSample);
        destination += gotFrames * samplesPerFrame;
        done += static_cast<std::int64_t>(gotFrames);
        if (gotFrames < step)
            break;
        wanted -= step;
    }
    return done;
}

std::int64_t MWaveFile::readShort(std::int16_t* destination, std::int64_t frames)
{
    return readFrames(destination, frames);
}

std::int64_t MWaveFile::readFloat(float* destination, std::int64_t frames)
{
    return readFrames(destination, frames);
}
