// The AVX2 voice loop against the scalar loop, the reference: the same notes played on both give
// the same output, within 1e-6, for every interpolation kind, sample format and channel count, over
// loops, envelopes, glides, pitch bend, LFO, gain glides, take-overs and the edges of the data.
#include "EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Largest difference allowed between any sample of the two loops.
constexpr float tolerance = 1e-6f;
// Default zone length; several scenarios set their start and loop points relative to it.
constexpr std::int64_t sampleFrames = 6000;
// The three kinds, and one that interpolates to silence.
constexpr int unknownKind = 7;
// unknownKind matches none of the three interpolation constants, so both loops are checked for
// treating an unrecognised kind alike.
constexpr int allKinds[] = {WUDInterpolationLow, WUDInterpolationMid, WUDInterpolationHigh, unknownKind};

// No two neighbouring frames alike, none silent, both channels different.
float busy(std::int64_t frame, int channel)
{
    // The sine steps 0.37 radians a frame, and the 1.3 phase per channel keeps left and right
    // apart. The frame % 5 term adds an uneven ramp. Frame 1 of channel 0 is 0.9·sin(0.37) + 0.05
    // ≈ 0.375.
    return 0.9f * std::sin(0.37f * static_cast<float>(frame) + 1.3f * static_cast<float>(channel)) +
           0.05f * static_cast<float>(frame % 5);
}

// One point in the grid of interpolation kind, sample width and channel count that the zones are
// made with.
struct Format
{
    int kind;
    bool sixteenBit;
    int channels;
};

std::string describe(const Format& format)
{
    return "kind " + std::to_string(format.kind) + (format.sixteenBit ? ", 16-bit" : ", float") + ", " +
           std::to_string(format.channels) + " channel(s)";
}

// An instrument playing zones of the format on one voice loop, and its output since the last
// scenario began (left, right interleaved). It lives through every scenario: building an
// instrument costs more than playing one, and the two loops' players go through the same history.
class Player
{
public:
    // The settings are captured after preparing, so every begin() restores this same starting
    // point, interpolation kind included.
    Player(const Format& format, WUDVoiceLoop loop) : format(format), loop(loop)
    {
        prepareTestInstrument(instrument, format.sixteenBit);
        instrument.params.interpolation = format.kind;
        settings = instrument.params;
    }

    // Silences what the last scenario left playing, then starts from the first settings without
    // zones.
    void begin()
    {
        // cc120, cc121 and a centred bend (data2 64) clear what the last scenario left sounding or
        // bent.
        midi(0xB0, 120, 0);
        midi(0xB0, 121, 0);
        midi(0xE0, 0, 64);
        render(300);
        // The zones go only after the silencing render. Then the settings and the voices are
        // rebuilt, so a scenario's change to polyphony or voice mode does not carry into the next.
        instrument.getGroup(0)->deleteZones();
        instrument.params = settings;
        instrument.buildVoices();
        // Because out is cleared here, each comparison covers only the scenario's own output and
        // not the silencing render.
        out.clear();
    }
    MZone* addZone(std::int64_t frames = sampleFrames, const std::function<void(MZoneParams&)>& edit = {},
                   int sampleRate = 44100)
    {
        // The factory fills the sample with busy() at the format's channel count. A null zone is
        // handed back as it is and never added.
        MZone* zone = factory.make(instrument, frames, format.channels, busy, sampleRate);
        if (zone == nullptr)
            return nullptr;
        if (edit)
        {
            edit(zone->params);
            // Runs only after an edit, which may have moved the start or the loop points.
            zone->clampLoopPoints();
        }
        instrument.getGroup(0)->addZone(zone);
        instrument.getGroup(0)->updateZones();
        return zone;
    }
    void midi(int status, int data1, int data2, int offset = 0)
    {
        instrument.addMidiEvent(status, 0, data1, data2, offset);
    }
    // Renders in blocks of an uneven size, so that runs and batches end anywhere.
    void render(int samples)
    {
        // The loop is set only for this render and restored afterwards. The reference and the
        // vector player can therefore take turns without either's loop leaking into the other's
        // output.
        const ScopedVoiceLoop scoped(loop);
        // Blocks of 301 split 3000 samples into nine blocks of 301 and a last block of 291.
        constexpr int block = 301;
        while (samples > 0)
        {
            const int n = std::min(samples, block);
            const auto pair = renderTestBlock(instrument, 2, n);
            for (int i = 0; i < n; ++i)
            {
                out.push_back(pair[0][static_cast<std::size_t>(i)]);
                out.push_back(pair[1][static_cast<std::size_t>(i)]);
            }
            samples -= n;
            // The clock advances 5 ms per block whatever the block's length, so both players see
            // the same sequence of clock values.
            testClockMs += 5.0;
        }
    }

    const Format format;
    const WUDVoiceLoop loop;
    TestZoneFactory factory; // before the instrument: its zones read the factory's files
    MInstrument instrument;
    // The parameters as first prepared; begin() puts them back before every scenario.
    MInstrumentParams settings;
    std::vector<float> out;
};

struct Scenario
{
    const char* name;
    std::function<void(Player&)> play;
};

const Scenario scenarios[] = {
    {"a semitone up",
     [](Player& p)
     {
         p.addZone();
         p.midi(0x90, 61, 100);
         p.render(3000);
     }},
    {"root key: whole positions",
     [](Player& p)
     {
         p.addZone();
         p.midi(0x90, 60, 127);
         p.render(3000);
     }},
    {"three octaves up into the end frame",
     [](Player& p)
     {
         p.addZone();
         // Key 96 is three octaves above the root 60, so reading advances eight frames a sample.
         // 1200 samples would cover 9600 frames, which passes the 6000-frame end.
         p.midi(0x90, 96, 127, 17);
         p.render(1200);
     }},
    {"a start near the end, read to the last frame",
     [](Player& p)
     {
         // The read starts 150 frames before the end. Key 55, five semitones down, reads about
         // 0.75 frames a sample, so the last frame is reached after about 200 samples.
         p.addZone(sampleFrames, [](MZoneParams& z) { z.start = sampleFrames - 150; });
         p.midi(0x90, 55, 90);
         p.render(600);
     }},
    {"loop 100..200 at 1.5 frames a sample",
     [](Player& p)
     {
         // A 66150 Hz sample at its root key advances 1.5 frames a sample. Starting at 199, the
         // read crosses loopEnd 200 on its first steps and wraps into 100..200.
         p.addZone(
             1000,
             [](MZoneParams& z)
             {
                 z.playMode = WUDPlayModeLoop;
                 z.start = 199;
                 z.loopStart = 100;
                 z.loopEnd = 200;
             },
             66150);
         p.midi(0x90, 60, 127);
         p.render(3000);
     }},
    {"a loop shorter than the increment",
     [](Player& p)
     {
         // Key 97 is 37 semitones up, about 8.48 frames a sample. That is wider than the
         // three-frame loop 10..13, so one step wraps past the loop more than once.
         p.addZone(sampleFrames,
                   [](MZoneParams& z)
                   {
                       z.playMode = WUDPlayModeLoop;
                       z.loopStart = 10;
                       z.loopEnd = 13;
                   });
         p.midi(0x90, 97, 127);
         p.render(1000);
     }},
    {"a loop that runs to the last frame",
     [](Player& p)
     {
         // Key 64 reads about 1.26 frames a sample, so 8000 samples cover roughly 10000 frames and
         // pass through the 5000..6000 loop several times.
         p.addZone(sampleFrames,
                   [](MZoneParams& z)
                   {
                       z.playMode = WUDPlayModeLoop;
                       z.loopStart = 5000;
                       z.loopEnd = sampleFrames;
                   });
         p.midi(0x90, 64, 127);
         p.render(8000);
     }},
    {"attack, decay, sustain and release",
     [](Player& p)
     {
         p.addZone(sampleFrames,
                   [](MZoneParams& z)
                   {
                       z.attack = 10.0f;
                       z.decay = 40.0f;
                       z.sustain = -9.0f;
                       z.release = 20.0f;
                   });
         p.midi(0x90, 58, 110);
         p.render(2500);
         // The note-off lands 33 samples into the block, so the release begins mid-block.
         p.midi(0x80, 58, 0, 33);
         p.render(2000);
     }},
    {"fast release",
     [](Player& p)
     {
         p.addZone(sampleFrames, [](MZoneParams& z) { z.release = 500.0f; });
         p.midi(0x90, 62, 127);
         // The second note-on comes 5 samples in, and the later cc120 at offset 70 stops the notes
         // mid-block, where the 500 release applies.
         p.midi(0x90, 67, 127, 5);
         p.render(1500);
         p.midi(0xB0, 120, 0, 70);
         p.render(400);
     }},
    {"glide in mono mode",
     [](Player& p)
     {
         p.instrument.params.voiceMode = WUDVoiceModeMono;
         p.instrument.params.glideTime = 30.0f;
         p.addZone();
         p.midi(0x90, 60, 127);
         p.render(700);
         p.midi(0x90, 67, 127, 3);
         p.render(2500);
     }},
    {"legato",
     [](Player& p)
     {
         p.instrument.params.voiceMode = WUDVoiceModeLegato;
         p.instrument.params.glideTime = 20.0f;
         p.addZone();
         p.midi(0x90, 60, 127);
         p.render(500);
         p.midi(0x90, 64, 127, 100);
         p.render(900);
         p.midi(0x90, 55, 127);
         p.render(1500);
     }},
    {"take-overs of the one voice",
     [](Player& p)
     {
         // With one voice, each new note must take over the voice of the note before it. The
         // 20-sample render puts two take-overs close together.
         p.instrument.params.polyphony = p.instrument.params.polyphonyRequested = 1;
         p.instrument.buildVoices();
         p.addZone(sampleFrames, [](MZoneParams& z) { z.release = 100.0f; });
         p.midi(0x90, 60, 127);
         p.render(900);
         p.midi(0x90, 62, 127, 11);
         p.render(20);
         p.midi(0x90, 64, 127, 2);
         p.render(700);
         p.midi(0x90, 59, 127, 40);
         p.render(1000);
     }},
    {"pitch bend",
     [](Player& p)
     {
         p.addZone();
         p.midi(0x90, 63, 127);
         p.render(400);
         p.midi(0xE0, 0, 100, 7);
         p.render(700);
         // Data2 100 and then 20 bend above and then below the centre of 64, each at an offset
         // within its block.
         p.midi(0xE0, 0, 20, 250);
         p.render(1500);
     }},
    {"LFO on pitch",
     [](Player& p)
     {
         p.instrument.params.lfoTarget = WUDLfoTargetPitch;
         p.instrument.params.lfoDepth = 0.5f;
         p.instrument.params.lfoRate = 7.0f;
         p.addZone();
         p.midi(0x90, 61, 127);
         p.render(4000);
     }},
    {"an ignore-velocity zone glides its gain",
     [](Player& p)
     {
         p.addZone(sampleFrames, [](MZoneParams& z) { z.ignoreVelocity = 1; });
         // Velocity 1 is the extreme case for a zone set to ignore velocity.
         p.midi(0x90, 61, 1);
         p.render(1000);
     }},
    {"gain and pan changed while the note plays",
     [](Player& p)
     {
         MZone* zone = p.addZone();
         p.midi(0x90, 61, 127);
         p.render(1000);
         zone->params.gain = -12.0f;
         zone->params.pan = -0.6f;
         // updateZones runs after the playing zone's gain and pan are edited, so the new values
         // apply while the note plays.
         p.instrument.getGroup(0)->updateZones();
         p.render(1500);
     }},
    {"a sample of three frames",
     [](Player& p)
     {
         p.addZone(3);
         p.midi(0x90, 49, 127);
         p.render(100);
     }},
};

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    // A length mismatch counts as an infinite difference, so it fails the check instead of only a
    // prefix being compared.
    if (a.size() != b.size())
        return INFINITY;
    float largest = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}

// Plays the scenario on the scalar and on the AVX2 player of a format, and compares.
void compare(Player& reference, Player& vector, const Scenario& scenario)
{
    SCOPED_TRACE(std::string(scenario.name) + ", " + describe(reference.format));
    // Both players go through begin() and the same scenario calls, so their outputs cover exactly
    // the same events.
    for (Player* player : {&reference, &vector})
    {
        player->begin();
        scenario.play(*player);
    }
    EXPECT_LE(largestDifference(vector.out, reference.out), tolerance);
    // Something played (an unknown kind plays only whole positions).
    if (reference.format.kind != unknownKind)
    {
        EXPECT_TRUE(
            std::any_of(reference.out.begin(), reference.out.end(), [](float x) { return x != 0.0f; }));
    }
}

class VoiceLoopTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // Without AVX2 there is nothing to hold against the reference, so the whole suite is
        // skipped.
        if (!WUDHasVoiceLoop(WUDVoiceLoop::avx2))
            GTEST_SKIP() << "this processor has no AVX2";
        EngineTest::SetUp();
    }
};
} // namespace

TEST_F(VoiceLoopTest, TheAvx2LoopPlaysWhatTheScalarLoopPlays)
{
    // Four kinds, two sample widths and two channel counts make sixteen formats. Each gets a fresh
    // pair of players that runs all seventeen scenarios in order.
    for (const int kind : allKinds)
        for (const bool sixteenBit : {false, true})
            for (const int channels : {1, 2})
            {
                const Format format{kind, sixteenBit, channels};
                Player reference(format, WUDVoiceLoop::scalar);
                Player vector(format, WUDVoiceLoop::avx2);
                for (const Scenario& scenario : scenarios)
                    compare(reference, vector, scenario);
            }
}

TEST_F(VoiceLoopTest, PositionsPastTwoMillionFramesAreReadInSinglePrecisionOnBothLoops)
{
    // Past 2^21 frames single precision keeps quarters of a frame: both loops read there.
    constexpr std::int64_t frames = 2100000;
    // The start is 2097000, just below 2^21 = 2097152. At about 1.12 frames a sample (key 62), the
    // read crosses 2^21 within about 136 samples and ends near 2099245, short of the 2100000-frame
    // end.
    const Scenario far{"far from the start", [](Player& p)
                       {
                           p.addZone(frames, [](MZoneParams& z) { z.start = frames - 3000; });
                           p.midi(0x90, 62, 127);
                           p.render(2000);
                       }};
    // Only the three known kinds, in 16-bit mono.
    for (const int kind : {0, 1, 2})
    {
        const Format format{kind, true, 1};
        Player reference(format, WUDVoiceLoop::scalar);
        Player vector(format, WUDVoiceLoop::avx2);
        compare(reference, vector, far);
    }
}
