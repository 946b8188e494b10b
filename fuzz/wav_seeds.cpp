// Writes the WAV reader's seed corpus into the folder given as the first argument: well-formed
// files of every depth and channel count with sampler loops, and malformed variants of each part
// of the format.
#include "WaveWriter.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    // Every seed is written under this folder, so it is required.
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::pair<std::string, FileBytes>> seeds;

    // Four depths times two channel counts make eight well-formed seeds, each 37 frames long.
    for (const int bits : {8, 16, 24, 32})
        for (const int channels : {1, 2})
        {
            WaveShape shape;
            shape.channels = channels;
            shape.bits = bits;
            shape.frames = 37;
            shape.value = [bits](std::int64_t frame, int channel)
            {
                // top is the largest positive sample of the depth: 127 at 8 bits, 32767 at 16 and
                // 8388607 at 24.
                const std::int64_t top = bits == 32 ? 0x7FFFFFFF : (std::int64_t{1} << (bits - 1)) - 1;
                // The modulus 2 * top + 1 keeps every value in -top..top. For example, at 8 bits
                // frame 1 of channel 0 gives 977 % 255 = 212, and 212 - 127 = 85.
                return static_cast<std::int32_t>((frame * 977 + channel * 131) % (2 * top + 1) - top);
            };
            // Unity notes run 61, 62, 63 and 64 for 8, 16, 24 and 32 bits.
            shape.unityNote = 60 + bits / 8;
            // One loop from frame 4 to frame 30, inside the 37 frames.
            shape.loops = {{4, 30}};
            // Names such as "pcm16-2" give the depth and then the channel count.
            seeds.emplace_back("pcm" + std::to_string(bits) + "-" + std::to_string(channels),
                               makeWave(shape));
        }

    // Eight short samples shared by the malformed seeds.
    const std::vector<std::int32_t> pcm = {1, -2, 3, -4, 5, -6, 7, -8};
    FileBytes notRiff = WaveWriter().format(1, 16, 8000).samples(16, pcm).bytes();
    // Changing the first byte means the file no longer starts with "RIFF".
    notRiff[0] = 'R' + 1;
    // Each entry bends one part of the format: the fmt chunk's size, tag, channel count, block
    // align or rate; data that is missing, empty, late or longer than the file; odd-length data
    // with and without padding; inst, smpl and cue chunks whose bodies are short or whose counts
    // overstate them; a RIFF size too large or too small; a chunk header cut off after three
    // bytes; and a chunk size running past the file.
    const std::pair<std::string, FileBytes> malformed[] = {
        {"not-riff", notRiff},
        {"fmt-18", WaveWriter().format(2, 16, 8000, 1, 18).samples(16, pcm).bytes()},
        {"fmt-40", WaveWriter().format(2, 24, 8000, 1, 40).samples(24, pcm).bytes()},
        {"fmt-short", WaveWriter().format(1, 16, 8000, 1, 10).samples(16, pcm).bytes()},
        {"float-tag", WaveWriter().format(1, 32, 8000, 3).samples(32, pcm).bytes()},
        {"extensible-tag", WaveWriter().format(2, 16, 8000, 0xFFFE, 40).samples(16, pcm).bytes()},
        {"three-channels", WaveWriter().format(3, 16, 8000).samples(16, pcm).bytes()},
        {"odd-block-align", WaveWriter().format(2, 16, 8000, 1, 16, 3).samples(16, pcm).bytes()},
        {"zero-block-align", WaveWriter().format(2, 16, 8000, 1, 16, 0).samples(16, pcm).bytes()},
        {"rate-zero", WaveWriter().format(1, 16, 0).samples(16, pcm).bytes()},
        {"no-data", WaveWriter().format(1, 16, 8000).sampler(60, {{0, 1}}).bytes()},
        {"empty-data", WaveWriter().format(1, 16, 8000).samples(16, {}).bytes()},
        {"data-first", WaveWriter().samples(16, pcm).format(1, 16, 8000).bytes()},
        {"data-too-long",
         WaveWriter().format(1, 16, 8000).chunk("data", encodeWaveSamples(16, pcm), 0xFFFFFFF0).bytes()},
        {"odd-data-then-smpl",
         WaveWriter().format(1, 8, 8000).samples(8, {1, 2, 3}).sampler(61, {{0, 2}}).bytes()},
        {"padded-odd-data",
         WaveWriter().format(1, 8, 8000).chunk("data", {1, 2, 3}, -1, true).sampler(61, {}).bytes()},
        {"inst-7",
         WaveWriter().format(1, 16, 8000).chunk("inst", FileBytes(8, 60), 7).samples(16, pcm).bytes()},
        {"smpl-many-loops",
         WaveWriter().format(1, 16, 8000).samples(16, pcm).sampler(60, {{1, 5}}, 0x7FFFFFFF).bytes()},
        {"smpl-negative-count",
         WaveWriter().format(1, 16, 8000).samples(16, pcm).sampler(60, {}, -1).bytes()},
        {"smpl-short",
         WaveWriter().format(1, 16, 8000).samples(16, pcm).chunk("smpl", FileBytes(20, 0x40)).bytes()},
        {"cue-lying",
         WaveWriter().format(1, 16, 8000).chunk("cue ", {0xFF, 0xFF, 0xFF, 0xFF}).samples(16, pcm).bytes()},
        {"cue-real", WaveWriter().format(1, 16, 8000).cue(2).samples(16, pcm).bytes()},
        {"riff-huge", WaveWriter().format(1, 16, 8000).samples(16, pcm).bytes(0xFFFFFFFF)},
        {"riff-small", WaveWriter().format(1, 16, 8000).samples(16, pcm).bytes(4)},
        {"torn-header", WaveWriter().format(1, 16, 8000).samples(16, pcm).raw({'L', 'I', 'S'}).bytes()},
        {"chunk-size-huge",
         WaveWriter().format(1, 16, 8000).chunk("LIST", {1, 2}, 0xFFFFFFFF).samples(16, pcm).bytes()},
    };
    // The malformed seeds follow the well-formed ones and are written by the same loop.
    for (const auto& seed : malformed)
        seeds.push_back(seed);

    // Files are written as folder/name.wav. The first one that fails stops the program with status
    // 1, so later seeds are not written.
    for (const auto& [name, bytes] : seeds)
        if (!writeFileBytes(folder + "/" + name + ".wav", bytes))
        {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    return 0;
}
