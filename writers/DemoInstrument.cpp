/*
 * Synthesises ten stereo tones (five root keys, each with a soft and a loud layer) and packs them
 * into an instrument description with two key-switched groups, a generated PNG background and a
 * patched player layout. synthesise feeds either makeEmbeddedSample inside makeDemoInstrument or
 * the WAV writer in writeDemoInstrumentExternal, and both paths use the same loop points derived
 * from the frame constants. zoneParams turns each root into a sustained looping zone or a short
 * staccato one, with a fine tune that undoes the rounding loopedHz applies to each pitch. The
 * writers then hand the assembled record to writeWudInstrument and writeFileBytes.
 */
#include "DemoInstrument.h"

#include "PngWriter.h"
#include "WUDDefaultLayout.h"
#include "WaveWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr int sampleRate = 44100;
constexpr std::int64_t headFrames = sampleRate / 4; // attack and decay before the loop
constexpr std::int64_t loopFrames = sampleRate;     // one second, a whole number of cycles
constexpr std::int64_t tailFrames = 16;             // so that the loop ends before the end frame
// 55141 frames at 44100 Hz: 11025 of head, 44100 of loop and 16 of tail, so the sustain loop ends
// at frame 55125, before the zone's last frame 55140.
constexpr std::int64_t sampleFrames = headFrames + loopFrames + tailFrames;
// Staccato zones end here, 8820 frames (0.2 s) in, inside the head's decay.
constexpr std::int64_t staccatoFrames = sampleRate / 5;
constexpr float sustainLevel = 0.6f;
constexpr float tremoloDepth = 0.06f;
constexpr float tremoloHz = 2.0f; // whole cycles per loop, so the loop is seamless
constexpr float highestPartialHz = 16000.0f;
// Velocities 1 to 89 play the soft layer and 90 to 127 the loud one.
constexpr int softVelocityTop = 89;

struct Root
{
    int key;
    int keyLow;
    int keyHigh;
};
// Each key is the sampled root; its zone covers keyLow to keyHigh, and the ranges join without
// gaps from 28 to 108.
constexpr std::array<Root, 5> roots = {
    {{36, 28, 41}, {48, 42, 53}, {60, 54, 65}, {72, 66, 77}, {84, 78, 108}}};

// Also the stem of the WAV file names: key 60, loud, gives tone60-loud.
std::string sampleName(int key, bool loud)
{
    return "tone" + std::to_string(key) + (loud ? "-loud" : "-soft");
}

double keyHz(int key)
{
    // Equal temperament with key 69 at 440 Hz; key 60 gives about 261.63 Hz.
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// The tone's fundamental is rounded to a whole number of cycles per loop; the zone's fine tune
// gives back the difference.
double loopedHz(int key)
{
    const double loopSeconds = static_cast<double>(loopFrames) / sampleRate;
    // With a one-second loop this is the pitch rounded to whole hertz, at least 1: key 60's 261.63
    // Hz becomes 262 Hz, so every partial completes whole cycles between the loop points.
    return std::max(1.0, std::round(keyHz(key) * loopSeconds)) / loopSeconds;
}

// Interleaved stereo frames in -1 to 1: partials 1/k (loud) or 1/k^2 (soft), each channel with
// its own partial phases, a quick attack, a decay onto the sustain level at the loop start, then
// a gentle tremolo of whole cycles per loop.
std::vector<float> synthesise(int key, bool loud)
{
    const double hz = loopedHz(key);
    // Partials stay below 16 kHz, but for all five roots the cap of 14 (loud) or 6 (soft) is what
    // binds: even key 84 at 1047 Hz allows 15.
    const int partials = std::clamp(static_cast<int>(highestPartialHz / hz), 1, loud ? 14 : 6);
    std::vector<double> amplitude(static_cast<std::size_t>(partials));
    double sum = 0.0;
    for (int k = 1; k <= partials; ++k)
    {
        amplitude[static_cast<std::size_t>(k - 1)] = loud ? 1.0 / k : 1.0 / (k * k);
        sum += amplitude[static_cast<std::size_t>(k - 1)];
    }
    // Because |x| never exceeds sum and the envelope peaks at 1, output peaks stay under 0.85 /
    // 1.06, about 0.80, leaving headroom before any clamping.
    const double scale = 0.85 / (sum * (1.0 + tremoloDepth));
    constexpr double twoPi = 2.0 * std::numbers::pi;
    // 220 frames, about 5 ms, since 44100 / 200 truncates.
    constexpr std::int64_t attackFrames = sampleRate / 200;

    std::vector<float> frames(static_cast<std::size_t>(sampleFrames) * 2);
    for (std::int64_t f = 0; f < sampleFrames; ++f)
    {
        double envelope;
        if (f < attackFrames)
            envelope = static_cast<double>(f) / attackFrames;
        else if (f < headFrames)
        {
            // rest falls from 1 to 0 across the decay, so the envelope drops quadratically from 1
            // to exactly sustainLevel at headFrames, where the tremolo branch also starts at 0.6,
            // leaving no step.
            const double rest = 1.0 - static_cast<double>(f - attackFrames) / (headFrames - attackFrames);
            envelope = sustainLevel + (1.0 - sustainLevel) * rest * rest;
        }
        else
        {
            const double t = static_cast<double>(f - headFrames) / sampleRate;
            // Tremolo time restarts at the loop start; 2 Hz over one second is two whole cycles,
            // so the envelope matches at both loop points.
            envelope = sustainLevel * (1.0 + tremoloDepth * std::sin(twoPi * tremoloHz * t));
        }
        // Oscillator time runs from frame 0; with hz a whole number and a one-second loop, the
        // phase at the loop end equals the phase at the loop start.
        const double t = static_cast<double>(f) / sampleRate;
        for (int c = 0; c < 2; ++c)
        {
            double x = 0.0;
            for (int k = 1; k <= partials; ++k)
                x += amplitude[static_cast<std::size_t>(k - 1)] * std::sin(twoPi * k * hz * t + c * 0.7 * k);
            frames[static_cast<std::size_t>(f * 2 + c)] = static_cast<float>(x * scale * envelope);
        }
    }
    return frames;
}

MZoneParams zoneParams(const Root& root, bool loud, bool staccato)
{
    // Sustained zones loop over [headFrames, headFrames + loopFrames); staccato zones pass an
    // empty loop, which makeZoneParams turns into normal play.
    MZoneParams p = makeZoneParams(root.keyLow, root.keyHigh, loud ? softVelocityTop + 1 : 1,
                                   loud ? 127 : softVelocityTop, root.key, sampleFrames,
                                   staccato ? 0 : headFrames, staccato ? 0 : headFrames + loopFrames);
    // Cents between the true pitch and the looped one: key 60 gives 1200 × log2(261.63 / 262),
    // about -2.5 cents, so playback sounds at the true pitch.
    p.fineTune = static_cast<float>(1200.0 * std::log2(keyHz(root.key) / loopedHz(root.key)));
    p.attack = 2.0f;
    p.release = staccato ? 80.0f : 300.0f;
    if (staccato)
        p.end = staccatoFrames;
    return p;
}

// A 3 x 5 pixel font for the captions of the background.
struct Glyph
{
    char letter;
    std::array<std::uint8_t, 5> rows; // three bits each, the left pixel highest
};
constexpr Glyph glyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}},
    {'I', {7, 2, 2, 2, 7}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}},
    {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'Y', {5, 5, 2, 2, 2}},
};

void drawText(RgbImage& image, int x, int y, int scale, const std::string& text)
{
    for (const char letter : text)
    {
        for (const Glyph& glyph : glyphs)
        {
            if (glyph.letter != letter)
                continue;
            for (int row = 0; row < 5; ++row)
                for (int column = 0; column < 3; ++column)
                    if ((glyph.rows[static_cast<std::size_t>(row)] >> (2 - column) & 1) != 0)
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                image.set(x + column * scale + dx, y + row * scale + dy, 210, 220, 232);
        }
        // Three glyph columns plus one blank column per character; characters without a glyph,
        // such as the space, draw nothing but still advance.
        x += 4 * scale;
    }
}

void fillRect(RgbImage& image, int left, int top, int right, int bottom, std::uint8_t r, std::uint8_t g,
              std::uint8_t b)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            image.set(x, y, r, g, b);
}

// The player's background, sized to the layout: a dark gradient, the title, a panel for the
// instrument and group names, wells and captions for the six knobs and a bed for the keyboard.
FileBytes backgroundPng()
{
    RgbImage image;
    image.width = 593;
    image.height = 242;
    // Three bytes per pixel, 593 × 242 × 3 = 430518 bytes, all painted by the gradient below.
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height * 3));
    for (int y = 0; y < image.height; ++y)
    {
        const double t = static_cast<double>(y) / image.height;
        // Rows darken linearly from (44, 56, 76) at the top to about (18, 24, 34) on the bottom
        // row.
        fillRect(image, 0, y, image.width, y + 1, static_cast<std::uint8_t>(44 - 26 * t),
                 static_cast<std::uint8_t>(56 - 32 * t), static_cast<std::uint8_t>(76 - 42 * t));
    }
    drawText(image, 20, 18, 3, "CORVALA DEMO");
    fillRect(image, 140, 56, 470, 110, 70, 86, 110);
    // Drawn inside the previous rectangle, leaving a two-pixel lighter border around the name
    // panel.
    fillRect(image, 142, 58, 468, 108, 30, 38, 52);
    fillRect(image, 5, 178, 588, 242, 12, 14, 18);

    const std::array<std::pair<int, const char*>, 6> knobs = {
        {{95, "ATTACK"}, {168, "DECAY"}, {242, "SUSTAIN"}, {329, "RELEASE"}, {413, "VOLUME"}, {497, "PAN"}}};
    for (const auto& [centre, caption] : knobs)
    {
        const int cy = 144;
        for (int y = cy - 24; y <= cy + 24; ++y)
            for (int x = centre - 24; x <= centre + 24; ++x)
            {
                const double d = std::hypot(x - centre, y - cy);
                // Pixels 20.5 to 22.5 from the centre form a ring about two pixels thick inside
                // the 49 × 49 square scanned.
                if (d >= 20.5 && d <= 22.5)
                    image.set(x, y, 96, 118, 150);
            }
        // Eight pixels per character at scale 2, minus the trailing 2-pixel gap: PAN is 22 wide,
        // so it starts at 486 to centre under 497.
        const int width = static_cast<int>(std::string(caption).size()) * 8 - 2;
        drawText(image, centre - width / 2, 167, 2, caption);
    }
    return encodePng(image);
}

// The default player's layout, with the keyboard starting at the key switches.
std::string demoLayout()
{
    std::string layout = defaultPlayerLayout;
    const std::string range = "4=\"36,95\"";
    // Rewrites the entry from 36,95 to 24,96 so the keyboard includes the key switches at 24 and
    // 26.
    layout.replace(layout.find(range), range.size(), "4=\"24,96\"");
    return layout;
}

bool makeFolder(const std::string& path)
{
    // True when the folder is created or already exists; a missing parent folder makes it fail.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}
} // namespace

WudInstrument makeDemoInstrument(bool embedded)
{
    WudInstrument file;
    file.samplesEmbedded = embedded ? 1 : 0;
    file.name = embedded ? demoName : demoExternalName;
    file.vendor = "Vollmarch";
    file.params.backgroundColour = 0xFF1E2A38u;
    file.params.sixteenBitSamplesRequested = 1;
    file.params.diskStreamingRequested = 1;
    file.image = backgroundPng();
    file.layout = demoLayout();

    WudGroup sustain;
    sustain.name = "Sustain";
    sustain.params.trigger = WUDGroupTriggerNote;
    sustain.params.triggerKey = demoSustainKeySwitch;
    // Only the sustain group is marked active; the staccato group keeps its default, and notes 24
    // and 26 switch between them.
    sustain.params.active = 1;
    WudGroup staccato;
    staccato.name = "Staccato";
    staccato.params.trigger = WUDGroupTriggerNote;
    staccato.params.triggerKey = demoStaccatoKeySwitch;

    for (const Root& root : roots)
    {
        for (const bool loud : {false, true})
        {
            WudZone zone;
            // Embedded zones use the bare name; external zones give a path relative to the
            // instrument file, such as Demo Samples/tone36-soft.wav.
            zone.sampleName = embedded
                                  ? sampleName(root.key, loud)
                                  : std::string(demoSampleFolder) + "/" + sampleName(root.key, loud) + ".wav";
            if (embedded)
            {
                const std::vector<float> frames = synthesise(root.key, loud);
                // Stores the synthesised floats inside the file as 16-bit integers.
                zone.sample = makeEmbeddedSample(MSoundFile::sampleTypeShort, sampleRate, 2, sampleFrames,
                                                 [&frames](std::int64_t f, int c)
                                                 { return frames[static_cast<std::size_t>(f * 2 + c)]; });
            }
            zone.params = zoneParams(root, loud, false);
            sustain.zones.push_back(zone);
            // The staccato zones share the sustained zones' samples (stored once).
            zone.sample.reset();
            zone.params = zoneParams(root, loud, true);
            staccato.zones.push_back(zone);
        }
    }
    // Group order is file order: the ten sustained zones, then the ten staccato zones.
    file.groups = {sustain, staccato};
    return file;
}

bool writeDemoInstrument(const std::string& folder)
{
    // The folder must already exist; false if the file can't be written.
    return writeFileBytes(folder + "/" + demoFileName, writeWudInstrument(makeDemoInstrument(true)));
}

bool writeDemoInstrumentExternal(const std::string& folder)
{
    const std::string samples = folder + "/" + demoSampleFolder;
    if (!makeFolder(samples))
        return false;
    for (const Root& root : roots)
    {
        for (const bool loud : {false, true})
        {
            // Synthesised afresh for each file, giving the same frames as the embedded variant.
            const std::vector<float> frames = synthesise(root.key, loud);
            WaveShape shape;
            shape.frames = sampleFrames;
            shape.value = [&frames](std::int64_t f, int c) {
                // Same 16-bit scaling as makeEmbeddedSample, without its clamp; the synthesised
                // peaks stay under 0.81, so the values fit.
                return static_cast<std::int32_t>(
                    std::lround(frames[static_cast<std::size_t>(f * 2 + c)] * 32767.0f));
            };
            shape.unityNote = root.key;
            // The WAV loop matches the sustained zones' loop points.
            shape.loops = {{static_cast<std::uint32_t>(headFrames),
                            static_cast<std::uint32_t>(headFrames + loopFrames)}};
            // Stops at the first failed write; WAV files already written stay in the folder.
            if (!writeFileBytes(samples + "/" + sampleName(root.key, loud) + ".wav", makeWave(shape)))
                return false;
        }
    }
    // The instrument file is written last, only once all its samples exist.
    return writeFileBytes(folder + "/" + demoExternalFileName, writeWudInstrument(makeDemoInstrument(false)));
}
