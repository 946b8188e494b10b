// Feeds arbitrary bytes to the instrument-file reader as a memory stream: it must refuse them or
// load them without touching memory outside its buffers, leave a refused instrument without
// groups, and leak nothing. Missing samples are prompted for and answered with nothing.
#include "MGroup.h"
#include "MInstrument.h"
#include "MInstrumentReader.h"
#include "MZone.h"
#include "WUDDelegate.h"
#include "WUDInstrumentFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Voice pools and chunks stay small so that each input runs quickly; the engine's own limits on
// them are tested elsewhere.
constexpr std::uint32_t chunkFramesSpread = 3072;
constexpr std::uint32_t polyphonySpread = 8;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

class QuietDelegate : public WUDDelegate
{
public:
    bool loadProgress(float fraction, const char*, const char*) override
    {
        check(fraction >= 0.0f && fraction <= 1.0f);
        return true;
    }
};

// Holds the requested chunk size and polyphony of the settings record, where the input has one,
// to small values.
void holdEngineSettings(std::vector<std::uint8_t>& bytes)
{
    MByteReader reader(bytes.data(), bytes.size());
    if (!reader.skip(sizeof WUDFileMagic + sizeof(std::int32_t) + 1))
        return;
    WUDReadString(reader, WUDMaxNameBytes);
    WUDReadString(reader, WUDMaxNameBytes);
    if (!reader.fits(1, sizeof(MInstrumentParams)))
        return;
    MInstrumentParams params;
    std::uint8_t* record = bytes.data() + reader.position();
    std::memcpy(&params, record, sizeof params);
    params.chunkFramesRequested =
        MInstrument::minChunkFrames +
        static_cast<std::int32_t>(static_cast<std::uint32_t>(params.chunkFramesRequested) %
                                  chunkFramesSpread);
    params.polyphonyRequested =
        1 +
        static_cast<std::int32_t>(static_cast<std::uint32_t>(params.polyphonyRequested) % polyphonySpread);
    std::memcpy(record, &params, sizeof params);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MInstrument* instrument = new MInstrument();
    static QuietDelegate delegate;
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    holdEngineSettings(bytes);
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    if (stream == nullptr)
        return 0;
    instrument->setDelegate(&delegate);
    const bool loaded = MInstrumentReader(*instrument).load(WUDFileHandle(stream), "/fuzz/instrument.wud");
    // Nothing cancels here, so a failed load is a refused file.
    if (!loaded)
        check(instrument->getNumGroups() == 0 && !instrument->hasContainerFile());
    for (int g = 0; g < instrument->getNumGroups(); ++g)
    {
        const MGroup* group = instrument->getGroup(g);
        for (int z = 0; z < group->getNumZones(); ++z)
        {
            const MZoneParams& p = group->getZone(z)->params;
            check(p.start < p.end && p.loopStart < p.loopEnd && p.loopEnd <= p.end);
        }
    }
    // The stream reads this input's buffer: its zones and the stream go before the buffer does.
    instrument->clear();
    return 0;
}
