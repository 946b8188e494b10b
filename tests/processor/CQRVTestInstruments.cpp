/*
 * Builds in-memory instruments for the processor tests: one group per requested group, each with a
 * single zone over every key and velocity and an embedded generated sample, with group g routed to
 * output g. The prompting variant takes those instruments, removes the samples and renames them,
 * so that loading has to look for files that are not there.
 */
#include "CQRVTestInstruments.h"

WudInstrument makeProcessorTestInstrument(const std::string& name, int groups)
{
    WudInstrument instrument;
    instrument.name = name;
    instrument.vendor = "Test Vendor";
    instrument.samplesEmbedded = 1;
    for (int g = 0; g < groups; ++g)
    {
        WudGroup group;
        group.name = "G" + std::to_string(g);
        // Only group 0 starts active, so a test that wants sound from every bus must switch the
        // other groups on.
        group.params.active = g == 0 ? 1 : 0;
        group.params.output = g;
        WudZone zone;
        zone.sampleName = name + std::to_string(g) + ".wav";
        zone.params = makeZoneParams(0, 127, 0, 127, 60, 4800, 0, 4800);
        zone.sample =
            makeEmbeddedSample(2, 48000, 2, 4800, [](std::int64_t f, int) { return (f % 100) / 100.0f; });
        group.zones.push_back(zone);
        instrument.groups.push_back(group);
    }
    return instrument;
}

WudInstrument makePromptingTestInstrument(const std::string& name, int groups)
{
    auto instrument = makeProcessorTestInstrument(name, groups);
    // With samplesEmbedded cleared and each sample reset, nothing in the file supplies audio, and
    // the prefixed names point to files that are absent.
    instrument.samplesEmbedded = 0;
    for (auto& group : instrument.groups)
        for (auto& zone : group.zones)
        {
            zone.sampleName = "missing-" + zone.sampleName;
            zone.sample.reset();
        }
    return instrument;
}
