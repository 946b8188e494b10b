/*
 * Builds WAVE images in a byte buffer. Each chunk method encodes its payload and passes it to
 * chunk, which appends the id, a 32-bit little-endian size and the payload to body. bytes then
 * wraps body in the RIFF header, so chunks appear in the order they were called. makeWave drives
 * the writer for well-formed files, and writeFileBytes saves any image.
 */
#include "WaveWriter.h"

#include <cstdio>
#include <cstring>

namespace
{
// Writes the low 16 bits little-endian and drops any higher bits; put32 is two of these calls, low
// half first.
void put16(FileBytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(FileBytes& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Pads a short tag with spaces and cuts a longer one to 4 bytes.
void putTag(FileBytes& out, const std::string& tag)
{
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(i < tag.size() ? static_cast<std::uint8_t>(tag[i]) : ' ');
}
} // namespace

WaveWriter& WaveWriter::format(int channels, int bits, int sampleRate, std::uint16_t formatTag,
                               std::uint32_t payloadBytes, int blockAlign)
{
    FileBytes payload;
    // For 2 channels at 24 bits, frameBytes is 6, so the byte rate at 48000 Hz is 288000.
    const int frameBytes = channels * bits / 8;
    put16(payload, formatTag);
    put16(payload, static_cast<std::uint32_t>(channels));
    put32(payload, static_cast<std::uint32_t>(sampleRate));
    put32(payload, static_cast<std::uint32_t>(sampleRate * frameBytes));
    put16(payload, static_cast<std::uint32_t>(blockAlign < 0 ? frameBytes : blockAlign));
    put16(payload, static_cast<std::uint32_t>(bits));
    // A value of 18 adds two zero bytes, and a value below 16 cuts the PCM fields short.
    payload.resize(payloadBytes, 0);
    return chunk("fmt ", payload);
}

WaveWriter& WaveWriter::samples(int bits, const std::vector<std::int32_t>& values)
{
    return chunk("data", encodeWaveSamples(bits, values));
}

WaveWriter& WaveWriter::sampler(int unityNote, const std::vector<WaveLoop>& loops, std::int64_t declaredLoops)
{
    // The 36-byte header is all zeros except the unity note, a single byte at offset 12, and the
    // loop count at offset 28, which is copied in host byte order. Each loop then adds 24 bytes,
    // so two loops give 84 bytes.
    FileBytes payload(36, 0);
    payload[12] = static_cast<std::uint8_t>(unityNote);
    const auto count = static_cast<std::uint32_t>(declaredLoops < 0 ? loops.size() : declaredLoops);
    std::memcpy(payload.data() + 28, &count, 4);
    for (std::size_t i = 0; i < loops.size(); ++i)
    {
        put32(payload, static_cast<std::uint32_t>(i)); // cue point id
        put32(payload, 0);                             // forward loop
        put32(payload, loops[i].start);
        put32(payload, loops[i].end);
        put32(payload, 0); // fraction
        put32(payload, 0); // play count: endless
    }
    return chunk("smpl", payload);
}

WaveWriter& WaveWriter::cue(std::uint32_t points)
{
    FileBytes payload;
    put32(payload, points);
    // Each point is 24 bytes: its index followed by five zero fields. Three points give 4 + 72 =
    // 76 bytes.
    for (std::uint32_t i = 0; i < points; ++i)
        for (int field = 0; field < 6; ++field)
            put32(payload, field == 0 ? i : 0);
    return chunk("cue ", payload);
}

WaveWriter& WaveWriter::chunk(const std::string& id, const FileBytes& payload, std::int64_t declaredSize,
                              bool padOdd)
{
    putTag(body, id);
    // A declared size that differs from the payload still writes the whole payload, which produces
    // a malformed file on purpose.
    put32(body, static_cast<std::uint32_t>(declaredSize < 0 ? static_cast<std::int64_t>(payload.size())
                                                            : declaredSize));
    body.insert(body.end(), payload.begin(), payload.end());
    // The pad byte is not counted in the declared size.
    if (padOdd && payload.size() % 2 == 1)
        body.push_back(0);
    return *this;
}

WaveWriter& WaveWriter::raw(const FileBytes& bytes)
{
    body.insert(body.end(), bytes.begin(), bytes.end());
    return *this;
}

FileBytes WaveWriter::bytes(std::int64_t riffSize) const
{
    FileBytes out;
    putTag(out, "RIFF");
    put32(out,
          static_cast<std::uint32_t>(riffSize < 0 ? static_cast<std::int64_t>(body.size() + 4) : riffSize));
    putTag(out, "WAVE");
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

FileBytes encodeWaveSamples(int bits, const std::vector<std::int32_t>& values)
{
    FileBytes out;
    const int width = bits / 8;
    out.reserve(values.size() * static_cast<std::size_t>(width));
    for (const std::int32_t value : values)
    {
        // 8-bit samples are stored unsigned, with -128 becoming 0 and 127 becoming 255. Other
        // depths keep the low bytes of the two's complement, so -1 at 24 bits becomes FF FF FF.
        const auto stored = static_cast<std::uint32_t>(bits == 8 ? value + 128 : value);
        for (int i = 0; i < width; ++i)
            out.push_back(static_cast<std::uint8_t>(stored >> (8 * i)));
    }
    return out;
}

FileBytes makeWave(const WaveShape& shape)
{
    std::vector<std::int32_t> values;
    values.reserve(static_cast<std::size_t>(shape.frames * shape.channels));
    for (std::int64_t frame = 0; frame < shape.frames; ++frame)
        for (int channel = 0; channel < shape.channels; ++channel)
            values.push_back(shape.value ? shape.value(frame, channel) : 0);
    WaveWriter writer;
    writer.format(shape.channels, shape.bits, shape.sampleRate).samples(shape.bits, values);
    if (shape.unityNote >= 0 || !shape.loops.empty())
        writer.sampler(shape.unityNote < 0 ? 60 : shape.unityNote, shape.loops);
    return writer.bytes();
}

bool writeFileBytes(const std::string& path, const FileBytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and the result is true only if both the write
    // and the close succeed.
    return std::fclose(file) == 0 && written;
}
