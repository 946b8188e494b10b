/*
 * Writes the soak's instrument library to disk from generated sines: WUD instruments with embedded
 * samples held in memory or streamed, a ten-group instrument with one group per trigger condition,
 * and instruments whose zones name WAV files written beside them. write() produces the files in a
 * fixed order, keeps only the first error, then adds the demo instruments and records the library
 * folder in the settings below `home`. The volatile instrument's WAV files are remembered with
 * their bytes, so that takeSamplesAway can delete or cut them and putSamplesBack can rewrite them.
 * Both of these, and samplesAway, hold volatileLock around the shared `away` flag.
 */
#include "CSoakLibrary.h"

#include "CQRVSettingsFile.h"
#include "DemoInstrument.h"
#include "InstrumentWriter.h"
#include "MSoundFile.h"

#include <cmath>
#include <filesystem>
#include <juce_data_structures/juce_data_structures.h>

namespace
{
// The one rate of every generated sample; loopFrames and both sine shapes divide by it.
constexpr int sampleRate = 48000;
constexpr double twoPi = 6.283185307179586;
constexpr int groupCount = 10;
// The same two keys CSoakMidi sends as key switches, so that random notes reach the note-triggered
// groups.
constexpr int keySwitchLow = 24;
constexpr int keySwitchHigh = 26;
// Controller 1, which is also in CSoakMidi's list, so that the two controller-range groups get
// switched.
constexpr int modWheel = 1;
// The unity note of every zone and every WAV file.
constexpr int middleA = 69;
// Short chunks, so that streamed voices ask the streaming thread for data all the time.
constexpr std::int32_t smallChunkFrames = 2048;

// The WAV files of the wave instruments, one per key range: the file and its zone are made from
// the same row.
struct WaveFile
{
    const char* name;
    int keyLow;
    int keyHigh;
    double frequency;
    int bits;
    int channels;
};
// The three key ranges meet without gaps or overlap over 0..127; the rows mix 16 and 24 bits and
// mono and stereo.
constexpr WaveFile waveFiles[] = {{"low.wav", 0, 47, 130.0, 16, 2},
                                  {"middle.wav", 48, 83, 440.0, 24, 1},
                                  {"high.wav", 84, 127, 1200.0, 16, 2}};

// Streamed waves are longer, so that a voice streams for a while.
double waveSeconds(bool streamed)
{
    return streamed ? 3.0 : 1.0;
}

// A whole number of cycles of a sine near `frequency`, so that a loop over all of it is seamless.
std::int64_t loopFrames(double frequency, double seconds)
{
    // At least one cycle even when frequency times seconds rounds to 0. For example, 130 Hz over 3
    // s gives 390 cycles and 390 * 48000 / 130 = 144000 frames; 220 Hz over 1.5 s gives 330 cycles
    // and 72000 frames.
    const auto cycles = std::max<std::int64_t>(1, std::llround(frequency * seconds));
    return std::llround(static_cast<double>(cycles) * sampleRate / frequency);
}

WudEmbeddedSample embeddedSine(double frequency, double seconds, std::int32_t sampleType)
{
    // Always two channels at amplitude 0.4; adding the channel number shifts the second channel's
    // phase by one radian.
    return makeEmbeddedSample(
        sampleType, sampleRate, 2, loopFrames(frequency, seconds),
        [frequency](std::int64_t frame, int channel)
        { return static_cast<float>(0.4 * std::sin(twoPi * frequency * frame / sampleRate + channel)); });
}

FileBytes waveSine(double frequency, double seconds, int bits, int channels, bool looped)
{
    WaveShape shape;
    shape.channels = channels;
    shape.bits = bits;
    shape.sampleRate = sampleRate;
    shape.frames = loopFrames(frequency, seconds);
    // The largest positive value of a `bits`-bit sample: 32767 for 16 bits, 8388607 for 24. The
    // peak written is 0.4 of it.
    const double full = std::ldexp(1.0, bits - 1) - 1.0;
    shape.value = [frequency, full](std::int64_t frame, int channel)
    {
        // Falls to 1/e after two seconds; at one second it is about 0.61.
        const double decay = std::exp(-static_cast<double>(frame) / (2.0 * sampleRate));
        return static_cast<std::int32_t>(
            std::lround(0.4 * full * decay * std::sin(twoPi * frequency * frame / sampleRate + channel)));
    };
    shape.unityNote = middleA;
    // The loop spans the whole file, from frame 0 to `frames`, and is written only for looped
    // waves.
    if (looped)
        shape.loops = {{0, static_cast<std::uint32_t>(shape.frames)}};
    return makeWave(shape);
}

WudZone zoneOver(const std::string& sampleName, int keyLow, int keyHigh, std::int64_t frames, bool looped)
{
    WudZone zone;
    zone.sampleName = sampleName;
    const auto length = static_cast<std::uint64_t>(frames);
    // The zone length is the full frame count; a looped zone passes that length again in place of
    // the last 0.
    zone.params = makeZoneParams(keyLow, keyHigh, 0, 127, middleA, length, 0, looped ? length : 0);
    zone.params.attack = 2.0f;
    zone.params.decay = 50.0f;
    return zone;
}

void requestEngine(MInstrumentParams& params, bool streamed, bool sixteenBit)
{
    params.diskStreamingRequested = streamed ? 1 : 0;
    params.sixteenBitSamplesRequested = sixteenBit ? 1 : 0;
    // Every instrument asks for the same small chunk size, memory ones included.
    params.chunkFramesRequested = smallChunkFrames;
}

// One group over the whole keyboard of embedded sines, split at middle C.
WudInstrument embeddedInstrument(const std::string& name, bool streamed)
{
    WudInstrument instrument;
    instrument.name = name;
    instrument.vendor = "Vollmarch";
    instrument.samplesEmbedded = 1;
    // The streamed variant also asks for 16-bit samples and stores shorts, while the memory one
    // stores floats, so that both sample types are played.
    requestEngine(instrument.params, streamed, streamed);
    const std::int32_t type = streamed ? MSoundFile::sampleTypeShort : MSoundFile::sampleTypeFloat;
    WudGroup group;
    group.name = "Sines";
    group.params.active = 1;
    const double low = 220.0, high = 660.0;
    // Keys 0..59 play 220 Hz and 60..127 play 660 Hz; both are 1.5 s long and looped.
    auto lowZone = zoneOver(name + " low", 0, 59, loopFrames(low, 1.5), true);
    lowZone.sample = embeddedSine(low, 1.5, type);
    auto highZone = zoneOver(name + " high", 60, 127, loopFrames(high, 1.5), true);
    highZone.sample = embeddedSine(high, 1.5, type);
    group.zones = {lowZone, highZone};
    instrument.groups.push_back(group);
    return instrument;
}

// Ten groups, one per kind of condition, each on an output of its own.
WudInstrument groupsInstrument()
{
    WudInstrument instrument;
    instrument.name = "Groups";
    instrument.vendor = "Vollmarch";
    instrument.samplesEmbedded = 1;
    // Held in memory with 16-bit samples, matching the short samples embedded below.
    requestEngine(instrument.params, false, true);
    instrument.params.voiceMode = WUDVoiceModePoly;
    struct Condition
    {
        std::int32_t trigger;
        std::int32_t value;
        std::int32_t low;
        std::int32_t high;
    };
    // One row per group, in order: trigger, its value, and a controller range used only by the
    // controller rows. Rows 0 and 9 are both Always; group 9 differs from group 0 by being the
    // release-triggered one.
    const Condition conditions[groupCount] = {{WUDGroupTriggerAlways, 0, 0, 0},
                                              {WUDGroupTriggerChannel, 1, 0, 0},
                                              {WUDGroupTriggerNote, keySwitchLow, 0, 0},
                                              {WUDGroupTriggerNote, keySwitchHigh, 0, 0},
                                              {WUDGroupTriggerController, modWheel, 0, 63},
                                              {WUDGroupTriggerController, modWheel, 64, 127},
                                              {WUDGroupTriggerProgram, 0, 0, 0},
                                              {WUDGroupTriggerProgram, 1, 0, 0},
                                              {WUDGroupTriggerManual, 0, 0, 0},
                                              {WUDGroupTriggerAlways, 0, 0, 0}};
    for (int g = 0; g < groupCount; ++g)
    {
        WudGroup group;
        group.name = "Group " + std::to_string(g + 1);
        auto& p = group.params;
        p.trigger = conditions[g].trigger;
        // A field that the group's trigger does not use is 0, except the controller number, which
        // falls back to 1.
        p.triggerChannel = conditions[g].trigger == WUDGroupTriggerChannel ? conditions[g].value : 0;
        p.triggerKey = conditions[g].trigger == WUDGroupTriggerNote ? conditions[g].value : 0;
        p.triggerController = conditions[g].trigger == WUDGroupTriggerController ? conditions[g].value : 1;
        p.triggerControllerLow = conditions[g].low;
        p.triggerControllerHigh = conditions[g].high;
        p.triggerProgram = conditions[g].trigger == WUDGroupTriggerProgram ? conditions[g].value : 0;
        // Cycles through 0..4, so that each selection order is used by two groups.
        p.zoneSelection = g % 5;
        p.output = g;
        // Spreads the groups from -1 (group 0) through 0 (group 5) to 0.8 (group 9).
        p.pan = static_cast<float>(g - 5) / 5.0f;
        p.tune = static_cast<float>(g) * 0.5f;
        // Only the last group is release-triggered.
        p.releaseTrigger = g == groupCount - 1 ? 1 : 0;
        p.releaseDecay = 300.0f;
        // Only group 0 starts active.
        p.active = g == 0 ? 1 : 0;
        // 220 Hz for group 0 up to 1210 Hz for group 9; layer 1 plays an octave above layer 0.
        const double frequency = 110.0 * (g + 2);
        // Two zones over the same keys, for the zone-selection orders to choose between.
        for (int layer = 0; layer < 2; ++layer)
        {
            const std::string name = "g" + std::to_string(g) + "l" + std::to_string(layer);
            auto zone = zoneOver(name, 0, 127, loopFrames(frequency * (layer + 1), 0.5), layer == 0);
            zone.sample = embeddedSine(frequency * (layer + 1), 0.5, MSoundFile::sampleTypeShort);
            // Only the zones of group 3, the group triggered by keySwitchHigh, share exclusive
            // group 1.
            zone.params.exclusiveGroup = g == 3 ? 1 : 0;
            group.zones.push_back(zone);
        }
        instrument.groups.push_back(group);
    }
    return instrument;
}

// Zones that name WAV files in `folder` (relative to the instrument): a low, a middle and a high
// range.
WudInstrument waveInstrument(const std::string& name, const std::string& folder, bool streamed)
{
    WudInstrument instrument;
    instrument.name = name;
    instrument.vendor = "Vollmarch";
    // With no embedded samples, each zone's name is the WAV file's path relative to the
    // instrument.
    instrument.samplesEmbedded = 0;
    requestEngine(instrument.params, streamed, true);
    WudGroup group;
    group.name = "Waves";
    group.params.active = 1;
    for (const auto& wave : waveFiles)
        group.zones.push_back(zoneOver(folder + "/" + wave.name, wave.keyLow, wave.keyHigh,
                                       loopFrames(wave.frequency, waveSeconds(streamed)), !streamed));
    instrument.groups.push_back(group);
    return instrument;
}
} // namespace

// The library always lives in "Library" below home.
CSoakLibrary::CSoakLibrary(const juce::File& homeFolder)
    : home(homeFolder), root(homeFolder.getChildFile("Library"))
{
}

juce::String CSoakLibrary::write()
{
    if (!root.createDirectory())
        return "cannot make the library folder " + root.getFullPathName();
    juce::String error;
    // After the first error, later calls write nothing, though their bytes are still built because
    // arguments are evaluated before the call.
    auto add = [&](const juce::String& name, const FileBytes& bytes)
    {
        if (error.isEmpty())
            error = addInstrument(name, bytes);
    };
    auto addWaves = [&](const juce::String& folder, bool streamed, bool isVolatile)
    {
        for (const auto& wave : waveFiles)
            if (error.isEmpty())
                error = addWave(
                    folder + "/" + wave.name,
                    waveSine(wave.frequency, waveSeconds(streamed), wave.bits, wave.channels, !streamed),
                    isVolatile);
    };

    add("Sine Memory.wud", writeWudInstrument(embeddedInstrument("Sine Memory", false)));
    add("Sine Streamed.wud", writeWudInstrument(embeddedInstrument("Sine Streamed", true)));
    add("Groups.wud", writeWudInstrument(groupsInstrument()));
    // Each wave folder is written before the instrument that names it. The volatile files are
    // streamed, three seconds long and unlooped, and only they are kept for taking away.
    addWaves("Wave Samples", false, false);
    add("Wave Memory.wud", writeWudInstrument(waveInstrument("Wave Memory", "Wave Samples", false)));
    addWaves("Volatile Samples", true, true);
    add("Volatile.wud", writeWudInstrument(waveInstrument("Volatile", "Volatile Samples", true)));
    if (error.isNotEmpty())
        return error;
    const std::string folder = root.getFullPathName().toStdString();
    // The external demo is written only when the first one succeeded.
    if (!writeDemoInstrument(folder) || !writeDemoInstrumentExternal(folder))
        return "cannot write the demo instruments into " + root.getFullPathName();
    // The demo files are listed only after both were written.
    instruments.add(root.getChildFile(demoFileName).getFullPathName());
    instruments.add(root.getChildFile(demoExternalFileName).getFullPathName());
    // The settings file names the library folder; its error text, or empty, is write()'s result.
    return CQRVWriteLibrarySetting(home, root.getFullPathName());
}

juce::String CSoakLibrary::addInstrument(const juce::String& name, const FileBytes& bytes)
{
    const auto file = root.getChildFile(name);
    // Replaces any file already there; the path is listed only when the write succeeded.
    if (!file.replaceWithData(bytes.data(), bytes.size()))
        return "cannot write " + file.getFullPathName();
    instruments.add(file.getFullPathName());
    return {};
}

juce::String CSoakLibrary::addWave(const juce::String& relativePath, const FileBytes& bytes, bool isVolatile)
{
    const auto file = root.getChildFile(relativePath);
    // The parent folder is made for every wave, including ones that already exist.
    if (!file.getParentDirectory().createDirectory() || !file.replaceWithData(bytes.data(), bytes.size()))
        return "cannot write " + file.getFullPathName();
    // The bytes are kept so that putSamplesBack can write the file back exactly.
    if (isVolatile)
        volatileFiles.push_back({file, bytes});
    return {};
}

juce::StringArray CSoakLibrary::instrumentPaths() const
{
    return instruments;
}

bool CSoakLibrary::takeSamplesAway(bool truncate, std::mt19937_64& random)
{
    std::lock_guard<std::mutex> lock(volatileLock);
    // Nothing happens while the files are already away, or when no volatile file was added, so
    // repeated takes without a put return false.
    if (away || volatileFiles.empty())
        return false;
    for (const auto& volatileFile : volatileFiles)
    {
        if (!truncate)
        {
            volatileFile.file.deleteFile();
            continue;
        }
        // Cut in place, anywhere: inside the header, inside the data, or to nothing at all. A
        // voice streaming from the file reads past its new end; a deleted file stays readable
        // through the descriptors already open on it.
        const auto keep = static_cast<std::uintmax_t>(random() % (volatileFile.bytes.size() + 1));
        // A resize that fails is ignored; the files still count as away.
        std::error_code ignored;
        std::filesystem::resize_file(volatileFile.file.getFullPathName().toStdString(), keep, ignored);
    }
    away = true;
    return true;
}

void CSoakLibrary::putSamplesBack()
{
    std::lock_guard<std::mutex> lock(volatileLock);
    // Without an earlier take there is nothing to restore.
    if (!away)
        return;
    // Written in place, so that descriptors open on a truncated file see the data again.
    for (const auto& volatileFile : volatileFiles)
        writeFileBytes(volatileFile.file.getFullPathName().toStdString(), volatileFile.bytes);
    away = false;
}

bool CSoakLibrary::samplesAway() const
{
    std::lock_guard<std::mutex> lock(volatileLock);
    return away;
}
