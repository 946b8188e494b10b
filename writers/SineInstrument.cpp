/*
 * Builds a one-group, one-zone instrument holding an embedded, seamlessly looping stereo sine
 * sample routed to the given output bus.
 */
#include "SineInstrument.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr int sineRate = 48000;
}

WudInstrument makeSineInstrument(const std::string& name, double frequency, int rootKey, int bus)
{
    // A whole number of cycles, so that the loop over all of it is seamless.
    const auto cycles = static_cast<std::int64_t>(frequency);
    // Length of floor(frequency) cycles at 48 kHz: 440 Hz gives 48000 frames, and 441.5 Hz gives
    // 441 cycles in 47946 frames.
    const auto frames = static_cast<std::int64_t>(std::llround(cycles * sineRate / frequency));
    WudInstrument instrument;
    instrument.name = name;
    instrument.samplesEmbedded = 1;
    WudGroup group;
    group.name = "Sine";
    group.params.output = bus;
    group.params.active = 1;
    WudZone zone;
    zone.sampleName = name + ".wav";
    zone.params = makeZoneParams(0, 127, 0, 127, rootKey, (std::uint64_t)frames, 0, (std::uint64_t)frames);
    zone.sample = makeEmbeddedSample(
        2, sineRate, 2, frames,
        [&](std::int64_t frame, int) {
            // The channel is ignored, so both channels carry the same sine at half scale.
            return 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * frame / sineRate));
        });
    group.zones.push_back(zone);
    instrument.groups.push_back(group);
    return instrument;
}
