/*
 * Tests for MInstrumentReader, mostly through MInstrument::loadFile, which turns a serialized
 * instrument file into groups and zones. Each test builds a WudInstrument with the helpers below,
 * serializes it with writeWudInstrument into the fixture's temp folder, and loads it. The checks
 * cover fields, sample data, group activation, progress and prompt callbacks, and open file
 * descriptors. Each sample's data is a ramp of its own, so the frames a zone reads show which
 * sample it reached. A failed load is expected to leave the instrument cleared when the file opens
 * but holds bad content, and unchanged when the file cannot be opened at all.
 */
#include "MInstrumentReader.h"

#include "InstrumentWriter.h"
#include "MGroup.h"
#include "MInstrument.h"
#include "MZone.h"
#include "TestTempFolder.h"
#include "WUDDelegate.h"
#include "WaveWriter.h"

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Frames in every generated sample, so the loop points 1000 and 2000 fall inside it and frame 2999
// is the last one checked.
constexpr std::int64_t sampleFrames = 3000;

// Frame f of sample s: a distinct ramp per sample, so zones can tell which data they read.
float sampleValue(int s, std::int64_t frame, int channel)
{
    // Example: sample 1, frame 5, left channel gives (5 + 1000) / 8192 ≈ 0.1227, and the right
    // channel is the negation. The largest value used, (999 + 2000) / 8192 ≈ 0.366, stays below 1,
    // so 16-bit conversion never clips.
    return static_cast<float>((frame % 1000) + 1000 * s) / 8192.0f * (channel == 0 ? 1.0f : -1.0f);
}

// Builds an embedded sample of the given type at 44100 Hz whose frames come from sampleValue,
// stereo unless channels says otherwise.
WudEmbeddedSample embedded(int s, std::int32_t type, int channels = 2)
{
    return makeEmbeddedSample(type, 44100, channels, sampleFrames,
                              [s](std::int64_t f, int c) { return sampleValue(s, f, c); });
}

WudZone zone(const std::string& sampleName, int keyLow, int keyHigh, std::optional<WudEmbeddedSample> data)
{
    WudZone z;
    z.sampleName = sampleName;
    // The fifth argument is the midpoint of the key range; for keys 60 to 127 it is (60 + 127) / 2
    // = 93. The load test reads velocityLow 1 and the loop points 1000 and 2000 back from these
    // values.
    z.params = makeZoneParams(keyLow, keyHigh, 1, 127, (keyLow + keyHigh) / 2, sampleFrames, 1000, 2000);
    // A zone left with nullopt carries no data of its own. The loader must then find the sample by
    // sampleName, either as an embedded sample of the same name or as a file.
    z.sample = std::move(data);
    return z;
}

// Two groups, the second a key switch, three zones of which two share one embedded sample.
WudInstrument embeddedInstrument(std::int32_t type = MSoundFile::sampleTypeShort)
{
    WudInstrument file;
    file.samplesEmbedded = 1;
    // The requested bit depth matches the embedded type. A sample stored in the other type is
    // refused, as the test of mixed types shows.
    file.params.sixteenBitSamplesRequested = type == MSoundFile::sampleTypeShort ? 1 : 0;
    file.params.diskStreamingRequested = 0;
    WudGroup sustain;
    sustain.name = "Sustain";
    sustain.zones.push_back(zone("low", 0, 59, embedded(0, type)));
    sustain.zones.push_back(zone("high", 60, 127, embedded(1, type)));
    WudGroup staccato;
    staccato.name = "Staccato";
    staccato.params.trigger = WUDGroupTriggerNote;
    // The staccato group is triggered by note 24, which makes it a key switch.
    staccato.params.triggerKey = 24;
    // Same name as the sustain group's first zone and no data, so it reads the embedded "low"
    // sample; the sharing test checks that both zones read the same frames.
    staccato.zones.push_back(zone("low", 0, 127, std::nullopt));
    file.groups = {sustain, staccato};
    return file;
}

int openDescriptors()
{
    int count = 0;
    // Counts the entries of this process's descriptor folder. Callers compare only differences
    // between two counts, so the fixed extra entries cancel out. The result is -1 if the folder
    // cannot be opened.
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return -1;
    while (readdir(folder) != nullptr)
        ++count;
    closedir(folder);
    return count;
}

// Answers prompts from a list (an empty entry answers nothing) and cancels at a chosen zone.
class RecordingDelegate : public WUDDelegate
{
public:
    bool loadProgress(float fraction, const char* groupName, const char* sampleName) override
    {
        progress.push_back(fraction);
        names.push_back(std::string(groupName) + "/" + sampleName);
        // Returns true to continue the load. With cancelAtZone 1, the first call has size 1 ≤ 1
        // and continues; the second has size 2 and cancels, so the load stops at the second zone.
        return cancelAtZone < 0 || static_cast<int>(progress.size()) <= cancelAtZone;
    }
    void locateSampleFolder(const char* missingPath, char* answer) override
    {
        prompts.push_back(missingPath);
        // With no answers left, the answer buffer is left as the loader passed it.
        if (answers.empty())
            return;
        // Copies at most answerSize - 1 bytes. Answers are consumed in order, one per prompt.
        std::strncpy(answer, answers.front().c_str(), WUDDelegate::answerSize - 1);
        answers.erase(answers.begin());
    }

    std::vector<float> progress;
    std::vector<std::string> names;
    std::vector<std::string> prompts;
    std::vector<std::string> answers;
    // -1 never cancels; n cancels on the progress call that reports zone n + 1.
    int cancelAtZone = -1;
};

class MInstrumentReaderTest : public ::testing::Test
{
protected:
    std::string write(const WudInstrument& file, const std::string& name = "i.wud")
    {
        const std::string path = folder.path(name);
        // EXPECT rather than ASSERT, so a write failure is reported and the load that follows
        // fails in its own turn.
        EXPECT_TRUE(writeFileBytes(path, writeWudInstrument(file)));
        return path;
    }

    // A 16-bit stereo WAV of sample s in the folder.
    std::string writeWave(const std::string& name, int s)
    {
        WaveShape shape;
        shape.frames = sampleFrames;
        shape.value = [s](std::int64_t f, int c)
        { return static_cast<std::int32_t>(std::lround(sampleValue(s, f, c) * 32767.0f)); };
        const std::string path = folder.path(name);
        EXPECT_TRUE(writeFileBytes(path, makeWave(shape)));
        return path;
    }

    static float leftAt(const MZone& z, std::int64_t frame)
    {
        float left = 0.0f, right = 0.0f;
        // Only the left value is returned, since the right channel is always the negated left one.
        z.getFrame(frame, left, right);
        return left;
    }

    int zonesIn(int group) const
    {
        MGroup* g = instrument.getGroup(group);
        // -1 for a missing group, so it cannot be mistaken for a group with no zones.
        return g != nullptr ? g->getNumZones() : -1;
    }

    TestTempFolder folder;
    MInstrument instrument;
};

TEST_F(MInstrumentReaderTest, LoadsEveryFieldInPlace)
{
    WudInstrument file = embeddedInstrument();
    file.name = "Grand";
    file.vendor = "Makers";
    file.extraText = "notes";
    file.image = {0x89, 'P', 'N', 'G', 1, 2, 3};
    file.layout = "<player width=\"600\" height=\"250\"/>";
    file.strings = {"one", "two"};
    file.params.backgroundColour = 0xFF203040u;
    file.params.gain = -6.0f;
    // Reserved bytes set at scattered offsets must come back unchanged at the same offsets.
    file.params.reserved88[1] = 0x5A;
    file.params.reserved192[399] = 0xA5;
    // Values in force that differ from the requested ones: the requested ones win.
    file.params.chunkFrames = 4096;
    // Each value in force differs from its requested value; the checks below expect the requested
    // values to be what the load keeps.
    file.params.chunkFramesRequested = 8192;
    file.params.polyphony = 64;
    file.params.polyphonyRequested = 12;
    file.params.diskStreaming = 1;
    file.params.sixteenBitSamples = 0;
    file.groups[0].params.gain = -3.0f;
    file.groups[0].params.reserved96[483] = 0x33;
    // Only the second group is marked active in the file.
    file.groups[1].params.active = 1;
    file.groups[0].zones[1].params.fineTune = 12.5f;
    file.groups[0].zones[1].params.reserved100[507] = 0x77;

    ASSERT_TRUE(instrument.loadFile(write(file)));
    EXPECT_EQ(instrument.name, "Grand");
    EXPECT_EQ(instrument.vendor, "Makers");
    EXPECT_EQ(instrument.extraText, "notes");
    ASSERT_EQ(instrument.imageSize, 7);
    EXPECT_EQ(std::memcmp(instrument.imageData.get(), file.image.data(), file.image.size()), 0);
    EXPECT_EQ(instrument.layoutXml, file.layout);
    EXPECT_EQ(instrument.params.backgroundColour, 0xFF203040u);
    EXPECT_EQ(instrument.params.gain, -6.0f);
    EXPECT_EQ(instrument.params.reserved88[1], 0x5A);
    EXPECT_EQ(instrument.params.reserved192[399], 0xA5);
    EXPECT_EQ(instrument.params.chunkFrames, 8192);
    EXPECT_EQ(instrument.params.polyphony, 12);
    EXPECT_EQ(instrument.params.diskStreaming, 0);
    EXPECT_EQ(instrument.params.sixteenBitSamples, 1);
    EXPECT_EQ(instrument.getNumVoices(), 12);

    ASSERT_EQ(instrument.getNumGroups(), 2);
    MGroup* sustain = instrument.getGroup(0);
    MGroup* staccato = instrument.getGroup(1);
    EXPECT_EQ(sustain->name, "Sustain");
    EXPECT_EQ(staccato->name, "Staccato");
    EXPECT_EQ(sustain->params.gain, -3.0f);
    EXPECT_EQ(sustain->params.reserved96[483], 0x33);
    EXPECT_EQ(staccato->params.trigger, WUDGroupTriggerNote);
    EXPECT_EQ(staccato->params.triggerKey, 24);
    // Active as stored: only the second group.
    EXPECT_EQ(instrument.getActiveGroups(), std::vector<MGroup*>{staccato});
    EXPECT_EQ(sustain->params.active, 0);
    // Selection falls on the first group even though it is inactive.
    EXPECT_EQ(instrument.getSelectedGroup(), sustain);

    ASSERT_EQ(sustain->getNumZones(), 2);
    ASSERT_EQ(staccato->getNumZones(), 1);
    const MZone& high = *sustain->getZone(1);
    EXPECT_EQ(high.params.keyLow, 60);
    EXPECT_EQ(high.params.keyHigh, 127);
    EXPECT_EQ(high.params.velocityLow, 1);
    EXPECT_EQ(high.params.loopStart, 1000u);
    EXPECT_EQ(high.params.loopEnd, 2000u);
    EXPECT_EQ(high.params.playMode, WUDPlayModeLoop);
    EXPECT_EQ(high.params.fineTune, 12.5f);
    EXPECT_EQ(high.params.reserved100[507], 0x77);
    EXPECT_EQ(high.group, sustain);
    // The derived values follow the group's gain.
    EXPECT_NEAR(high.getDerived().zoneGain, std::pow(10.0f, -3.0f / 20.0f), 1e-6f);
    // The expectation scales by 32767 / 32768, the ratio this check assumes between how 16-bit
    // frames are written and how they are read.
    EXPECT_NEAR(leftAt(high, 5), sampleValue(1, 5, 0) * 32767.0f / 32768.0f, 1e-4f);
}

TEST_F(MInstrumentReaderTest, ZonesSharingAnEmbeddedSampleReadTheSameData)
{
    for (const std::int32_t type : {MSoundFile::sampleTypeShort, MSoundFile::sampleTypeFloat})
    {
        const WudInstrument file = embeddedInstrument(type);
        const FileBytes bytes = writeWudInstrument(file);
        // The shared sample is stored once: two samples' data in the whole file.
        const std::size_t dataBytes =
            static_cast<std::size_t>(sampleFrames) * 2 * static_cast<std::size_t>(type);
        EXPECT_LT(bytes.size(), 3 * dataBytes);
        ASSERT_TRUE(instrument.loadFile(write(file)));
        const MZone& first = *instrument.getGroup(0)->getZone(0);
        const MZone& shared = *instrument.getGroup(1)->getZone(0);
        // Frames at the start, at the ramp's wrap from 999 to 1000, and at the last frame.
        for (const std::int64_t frame : {0, 1, 999, 2999})
        {
            EXPECT_EQ(leftAt(first, frame), leftAt(shared, frame)) << frame;
            EXPECT_NEAR(leftAt(shared, frame), sampleValue(0, frame, 0), 1e-3f) << frame;
        }
        // Neither group stored as active: the first becomes active.
        EXPECT_EQ(instrument.getActiveGroups(), std::vector<MGroup*>{instrument.getGroup(0)});
    }
}

TEST_F(MInstrumentReaderTest, LoadsExternalSamplesRelativeToTheFile)
{
    writeWave("Samples_low.wav", 0);
    // The sample for the high zone sits in a subfolder so that the backslash in its stored name
    // must be resolved to a path separator.
    ASSERT_EQ(mkdir(folder.path("Samples").c_str(), 0700), 0);
    writeWave("Samples/high.wav", 1);
    for (const int streaming : {0, 1})
    {
        WudInstrument file;
        file.params.diskStreamingRequested = streaming;
        file.params.chunkFramesRequested = 1024;
        WudGroup group;
        group.name = "Main";
        group.zones.push_back(zone("Samples_low.wav", 0, 59, std::nullopt));
        group.zones.push_back(zone("Samples\\high.wav", 60, 127, std::nullopt));
        file.groups = {group};
        ASSERT_TRUE(instrument.loadFile(write(file)));
        ASSERT_EQ(zonesIn(0), 2);
        EXPECT_FALSE(instrument.hasContainerFile());
        const MZone& high = *instrument.getGroup(0)->getZone(1);
        // When streaming, only chunkFramesRequested frames are held in memory; otherwise all 3000
        // are.
        EXPECT_EQ(high.getDataFrames(), streaming != 0 ? 1024u : static_cast<std::uint64_t>(sampleFrames));
        EXPECT_NEAR(leftAt(high, 10), sampleValue(1, 10, 0), 1e-4f);
    }
}

TEST_F(MInstrumentReaderTest, ZeroGroupsLoadWithNoneActiveOrSelected)
{
    WudInstrument file;
    ASSERT_TRUE(instrument.loadFile(write(file)));
    EXPECT_EQ(instrument.getNumGroups(), 0);
    EXPECT_TRUE(instrument.getActiveGroups().empty());
    EXPECT_EQ(instrument.getSelectedGroupIndex(), -1);
}

TEST_F(MInstrumentReaderTest, FieldsPastTheEndReadEmpty)
{
    WudInstrument file = embeddedInstrument();
    file.name = "Cut";
    FileBytes bytes = writeWudInstrument(file);
    // Up to the middle of the vendor: the rest reads as empty strings and zero counts.
    bytes.resize(4 + 4 + 1 + 4 + 3);
    ASSERT_TRUE(writeFileBytes(folder.path("cut.wud"), bytes));
    ASSERT_TRUE(instrument.loadFile(folder.path("cut.wud")));
    EXPECT_EQ(instrument.name, "Cut");
    EXPECT_EQ(instrument.vendor, "Tes");
    EXPECT_EQ(instrument.getNumGroups(), 0);
}

TEST_F(MInstrumentReaderTest, RefusesWhatTheFileCannotHoldAndLeavesTheInstrumentCleared)
{
    struct Case
    {
        const char* what;
        std::function<void(WudInstrument&)> change;
    };
    // Each case corrupts one declared value. With 2^62 frames, multiplying by the bytes per frame
    // overflows a 64-bit length, which must not wrap into a small size.
    const Case cases[] = {
        {"fourth magic byte", [](WudInstrument& f) { f.magic = "WUDX"; }},
        {"magic without its space", [](WudInstrument& f) { f.magic = "WUD"; }},
        {"version 199", [](WudInstrument& f) { f.version = 199; }},
        {"negative image length", [](WudInstrument& f) { f.declaredImageLength = -1; }},
        {"image longer than the file", [](WudInstrument& f) { f.declaredImageLength = 0x7FFFFFFF; }},
        {"string count beyond the file", [](WudInstrument& f) { f.declaredStringCount = 1 << 30; }},
        {"negative string count", [](WudInstrument& f) { f.declaredStringCount = -5; }},
        {"group count beyond the file", [](WudInstrument& f) { f.declaredGroupCount = 1000000; }},
        {"negative group count", [](WudInstrument& f) { f.declaredGroupCount = -1; }},
        {"zone count beyond the file", [](WudInstrument& f) { f.groups[1].declaredZoneCount = 50000; }},
        {"negative zone count", [](WudInstrument& f) { f.groups[0].declaredZoneCount = -2; }},
        {"three channels", [](WudInstrument& f) { f.groups[0].zones[1].sample->header.channels = 3; }},
        {"sample type 3", [](WudInstrument& f) { f.groups[0].zones[1].sample->header.sampleType = 3; }},
        {"negative frames", [](WudInstrument& f) { f.groups[0].zones[1].sample->header.frames = -1; }},
        {"frames beyond the file",
         [](WudInstrument& f) { f.groups[0].zones[1].sample->header.frames = INT64_C(1) << 40; }},
        {"frames that overflow the data length",
         [](WudInstrument& f) { f.groups[0].zones[1].sample->header.frames = INT64_C(1) << 62; }},
        {"missing sample data", [](WudInstrument& f) { f.groups[0].zones[1].sample.reset(); }},
    };
    // Starts from a loaded embedded instrument, so the previous container must be closed too;
    // the default instrument holds none.
    const std::string good = write(embeddedInstrument(), "good.wud");
    // Baseline taken before any load. Each case first opens good.wud's container, so a failing
    // load must close it to get back to this count.
    const int descriptors = openDescriptors();
    for (const Case& c : cases)
    {
        ASSERT_TRUE(instrument.loadFile(good)) << c.what;
        ASSERT_TRUE(instrument.hasContainerFile());
        WudInstrument file = embeddedInstrument();
        // A non-empty image and string list, so the check that imageSize is 0 shows the failed
        // load cleared them.
        file.image = {1, 2, 3};
        file.strings = {"a"};
        c.change(file);
        EXPECT_FALSE(instrument.loadFile(write(file))) << c.what;
        EXPECT_EQ(instrument.getNumGroups(), 0) << c.what;
        EXPECT_TRUE(instrument.getActiveGroups().empty()) << c.what;
        EXPECT_EQ(instrument.getSelectedGroup(), nullptr) << c.what;
        EXPECT_EQ(instrument.imageSize, 0) << c.what;
        EXPECT_FALSE(instrument.hasContainerFile()) << c.what;
        EXPECT_EQ(openDescriptors(), descriptors) << c.what;
    }
}

TEST_F(MInstrumentReaderTest, AnEmbeddedSampleOfTheOtherTypeLeavesItsZonesUnloaded)
{
    WudInstrument file = embeddedInstrument(MSoundFile::sampleTypeShort);
    // The first sample is stored as floats in a 16-bit instrument; the next one is still found.
    file.groups[0].zones[0].sample = embedded(0, MSoundFile::sampleTypeFloat, 1);
    ASSERT_TRUE(instrument.loadFile(write(file)));
    ASSERT_EQ(zonesIn(0), 1);
    EXPECT_EQ(zonesIn(1), 0); // shares the unusable sample
    EXPECT_NEAR(leftAt(*instrument.getGroup(0)->getZone(0), 7), sampleValue(1, 7, 0), 1e-3f);
}

TEST_F(MInstrumentReaderTest, StopsPromptingAfterThreeFailedPrompts)
{
    const std::string found = writeWave("found.wav", 2);
    WudInstrument file;
    WudGroup group;
    group.name = "Main";
    for (int i = 0; i < 6; ++i)
        group.zones.push_back(zone("missing" + std::to_string(i) + ".wav", i, i, std::nullopt));
    file.groups = {group};
    const std::string path = write(file);

    RecordingDelegate delegate;
    // Two failures, one found (not counted), a path that does not open (a failure), then no more.
    delegate.answers = {"", "", found, folder.path("nowhere.wav")};
    instrument.setDelegate(&delegate);
    ASSERT_TRUE(instrument.loadFile(path));
    instrument.setDelegate(nullptr);
    ASSERT_EQ(delegate.prompts.size(), 4u);
    EXPECT_EQ(delegate.prompts[0], folder.path("missing0.wav"));
    EXPECT_EQ(delegate.prompts[3], folder.path("missing3.wav"));
    ASSERT_EQ(zonesIn(0), 1);
    const MZone& z = *instrument.getGroup(0)->getZone(0);
    // The found sample got the record of the zone that was missing.
    EXPECT_EQ(z.params.keyLow, 2);
    EXPECT_NEAR(leftAt(z, 3), sampleValue(2, 3, 0), 1e-4f);
}

TEST_F(MInstrumentReaderTest, ReportsProgressPerZone)
{
    RecordingDelegate delegate;
    instrument.setDelegate(&delegate);
    WudInstrument file = embeddedInstrument();
    // A fourth zone sharing the embedded "high" sample, so progress goes over four zones.
    file.groups[1].zones.push_back(zone("high", 0, 127, std::nullopt));
    ASSERT_TRUE(instrument.loadFile(write(file)));
    instrument.setDelegate(nullptr);
    // Each fraction is the zone's index over 4, reported before that zone is read.
    EXPECT_EQ(delegate.progress, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(delegate.names,
              (std::vector<std::string>{"Sustain/low", "Sustain/high", "Staccato/low", "Staccato/high"}));
}

TEST_F(MInstrumentReaderTest, ACancelledLoadKeepsItsZonesAndTheirContainer)
{
    RecordingDelegate delegate;
    delegate.cancelAtZone = 1; // the second zone
    instrument.setDelegate(&delegate);
    EXPECT_FALSE(instrument.loadFile(write(embeddedInstrument())));
    instrument.setDelegate(nullptr);
    ASSERT_EQ(instrument.getNumGroups(), 1);
    ASSERT_EQ(zonesIn(0), 1);
    EXPECT_TRUE(instrument.hasContainerFile());
    // The kept zone still reads from the file.
    MZone& kept = *instrument.getGroup(0)->getZone(0);
    // Reads the sound file directly rather than through the zone. Frame 5 of sample 0 gives 5 /
    // 8192 × 32767 ≈ 19.999, which rounds to 20.
    kept.getSoundFile()->seek(5);
    std::int16_t frame[2] = {};
    ASSERT_EQ(kept.getSoundFile()->readShort(frame, 1), 1);
    EXPECT_EQ(frame[0], static_cast<std::int16_t>(std::lround(sampleValue(0, 5, 0) * 32767.0f)));
}

TEST_F(MInstrumentReaderTest, ClosesTheContainerWhenNoZoneReadsFromIt)
{
    const int before = openDescriptors();
    {
        MInstrument other;
        ASSERT_TRUE(other.loadFile(write(embeddedInstrument(), "a.wud")));
        // One descriptor stays open for the container while the embedded instrument is loaded.
        EXPECT_EQ(openDescriptors(), before + 1);
        // The next load closes it, and keeps its own.
        ASSERT_TRUE(other.loadFile(write(embeddedInstrument(), "b.wud")));
        EXPECT_EQ(openDescriptors(), before + 1);
        // An external-sample file keeps none.
        ASSERT_TRUE(other.loadFile(write(WudInstrument{}, "c.wud")));
        EXPECT_EQ(openDescriptors(), before);
        ASSERT_TRUE(other.loadFile(write(embeddedInstrument(), "d.wud")));
        EXPECT_EQ(openDescriptors(), before + 1);
    }
    // Destruction closes it.
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(MInstrumentReaderTest, UnopenableFileLeavesTheInstrumentUnchanged)
{
    EXPECT_FALSE(instrument.loadFile(folder.path("absent.wud")));
    // The folder's root is a directory, which cannot be loaded either.
    EXPECT_FALSE(instrument.loadFile(folder.root()));
    // The instrument still has the one "Default Group" it had before either load.
    ASSERT_EQ(instrument.getNumGroups(), 1);
    EXPECT_EQ(instrument.getGroup(0)->name, "Default Group");
}

TEST_F(MInstrumentReaderTest, MemoryStreamsLoadLikeFiles)
{
    const FileBytes bytes = writeWudInstrument(embeddedInstrument());
    // fmemopen takes a non-const buffer, hence the const_cast; the stream is opened for reading
    // only.
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
    ASSERT_NE(stream, nullptr);
    // The path stands in for the file's location and is used to resolve sample names; this
    // instrument's samples are all embedded.
    ASSERT_TRUE(MInstrumentReader(instrument).load(WUDFileHandle(stream), "/memory/i.wud"));
    EXPECT_EQ(zonesIn(0), 2);
    EXPECT_EQ(zonesIn(1), 1);
    // bytes is destroyed at the end of this body, while the fixture's instrument outlives it and
    // still holds the stream.
    instrument.clear(); // the stream reads the buffer: close it first
}

TEST(MInstrumentPeek, ReadsNameOrVendorAndColour)
{
    TestTempFolder folder;
    WudInstrument file;
    file.name = "Organ";
    file.vendor = "Pipes";
    file.params.backgroundColour = 0x80112233u;
    ASSERT_TRUE(writeFileBytes(folder.path("p.wud"), writeWudInstrument(file)));

    std::string text = "unchanged";
    // Returns the background colour; with true the text gets the vendor, with false the name.
    EXPECT_EQ(MInstrument::peekFile(folder.path("p.wud"), text, true), 0x80112233u);
    EXPECT_EQ(text, "Pipes");
    EXPECT_EQ(MInstrument::peekFile(folder.path("p.wud"), text, false), 0x80112233u);
    EXPECT_EQ(text, "Organ");

    // A short record reads as zeros beyond the end.
    FileBytes cut = writeWudInstrument(file);
    // Cut before the colour, so the colour reads as 0 while the vendor, earlier in the file, is
    // still found.
    cut.resize(4 + 4 + 1 + 6 + 6 + 100); // up to the colour
    ASSERT_TRUE(writeFileBytes(folder.path("cut.wud"), cut));
    EXPECT_EQ(MInstrument::peekFile(folder.path("cut.wud"), text, true), 0u);
    EXPECT_EQ(text, "Pipes");

    file.magic = "WUDX";
    ASSERT_TRUE(writeFileBytes(folder.path("bad.wud"), writeWudInstrument(file)));
    text = "unchanged";
    EXPECT_EQ(MInstrument::peekFile(folder.path("bad.wud"), text, true), 0u);
    // An absent file or bad magic returns 0 and leaves text as it was.
    EXPECT_EQ(MInstrument::peekFile(folder.path("absent.wud"), text, true), 0u);
    EXPECT_EQ(text, "unchanged");
}
} // namespace
