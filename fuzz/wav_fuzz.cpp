// Feeds arbitrary bytes to the WAV reader as a memory image: it must refuse them or read them
// without touching memory outside its buffers, and never report more frames than asked for.
#include "MWaveFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr std::int64_t stepFrames = 4096;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MWaveFile wave;
    if (!wave.openMemory(data, size))
    {
        check(!wave.isOpen());
        return 0;
    }
    const std::int64_t frames = wave.getNumFrames();
    const std::int32_t channels = wave.getNumChannels();
    check(frames >= 1 && (channels == 1 || channels == 2) && wave.getSampleRate() > 0);
    check(static_cast<std::uint64_t>(frames) * channels * wave.getBytesPerSample() <= size);

    // Exactly the room asked for, so that ASan sees any write past it.
    std::vector<std::int16_t> shorts(static_cast<std::size_t>(stepFrames * channels));
    std::vector<float> floats(static_cast<std::size_t>(stepFrames * channels));
    std::int64_t total = 0;
    wave.seek(0);
    for (std::int64_t got; (got = wave.readShort(shorts.data(), stepFrames)) > 0;)
    {
        check(got <= stepFrames);
        total += got;
    }
    check(total == frames);
    total = 0;
    wave.seek(0);
    for (std::int64_t got; (got = wave.readFloat(floats.data(), stepFrames)) > 0;)
        total += got;
    check(total == frames);

    for (const std::int64_t at : {frames - 1, frames / 2, frames, frames + 7, std::int64_t{-1}, INT64_MAX})
    {
        wave.seek(at);
        const std::int64_t got = wave.readFloat(floats.data(), 3);
        const bool outside = at < 0 || at >= frames;
        check(got == (outside ? 0 : std::min<std::int64_t>(3, frames - at)));
    }
    wave.close();
    check(wave.readShort(shorts.data(), 1) == 0);
    wave.reopen();
    check(wave.isOpen() && wave.getNumFrames() == frames);
    return 0;
}
