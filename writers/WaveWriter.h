// Builds RIFF/WAVE images for tests, benchmarks, fuzz seeds and tools: well-formed files of every bit
// depth with sampler loops, and malformed ones (wrong sizes, odd chunks, missing parts), chunk by
// chunk in the order given. Never part of the plug-in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using FileBytes = std::vector<std::uint8_t>;

struct WaveLoop
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

class WaveWriter
{
public:
    // "fmt " with the PCM fields; payloadBytes above 16 appends zero bytes (18, 40 and so on).
    // blockAlign -1 writes channels x bits / 8.
    WaveWriter& format(int channels, int bits, int sampleRate, std::uint16_t formatTag = 1,
                       std::uint32_t payloadBytes = 16, int blockAlign = -1);
    // "data" holding the values, signed, little-endian in bits / 8 bytes (8-bit offset by 128).
    WaveWriter& samples(int bits, const std::vector<std::int32_t>& values);
    // "smpl" with a unity note and loop records; declaredLoops -1 writes the number of records.
    WaveWriter& sampler(int unityNote, const std::vector<WaveLoop>& loops, std::int64_t declaredLoops = -1);
    // "cue " with the given number of 24-byte points.
    WaveWriter& cue(std::uint32_t points);
    // Any chunk; declaredSize -1 writes the payload's size. No pad byte is added unless asked.
    WaveWriter& chunk(const std::string& id, const FileBytes& payload, std::int64_t declaredSize = -1,
                      bool padOdd = false);
    // Raw bytes appended between chunks.
    WaveWriter& raw(const FileBytes& bytes);
    // The file: "RIFF", riffSize (-1: the true size), "WAVE" and the chunks.
    FileBytes bytes(std::int64_t riffSize = -1) const;

private:
    FileBytes body;
};

// Encodes signed sample values as a WAV stores them at the bit depth.
FileBytes encodeWaveSamples(int bits, const std::vector<std::int32_t>& values);

// A well-formed WAV: value(frame, channel) gives each sample in the depth's signed range; a
// unity note of 0 or more (or any loop) adds an "smpl" chunk after "data".
struct WaveShape
{
    int channels = 2;
    int bits = 16;
    int sampleRate = 44100;
    std::int64_t frames = 0;
    std::function<std::int32_t(std::int64_t frame, int channel)> value;
    int unityNote = -1;
    std::vector<WaveLoop> loops;
};
FileBytes makeWave(const WaveShape& shape);

// Writes bytes to a file; false on failure.
bool writeFileBytes(const std::string& path, const FileBytes& bytes);
