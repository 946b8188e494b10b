// The demo instrument as the generator writes it: both variants load whole, the loops are
// seamless, and notes sound through the key-switched groups.
#include "DemoInstrument.h"
#include "MGroup.h"
#include "MInstrument.h"
#include "MZone.h"
#include "TestTempFolder.h"
#include "TestZones.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
// The largest magnitude over all channels of a rendered block, or 0 for an empty block.
float peak(const std::vector<std::vector<float>>& block)
{
    float most = 0.0f;
    for (const auto& channel : block)
        for (const float x : channel)
            most = std::max(most, std::fabs(x));
    return most;
}

TEST(DemoInstrument, BothVariantsLoadWhole)
{
    TestTempFolder folder;
    // The generator writes both variants, the embedded one and the external one, into the same
    // folder.
    ASSERT_TRUE(writeDemoInstrument(folder.root()));
    ASSERT_TRUE(writeDemoInstrumentExternal(folder.root()));
    const struct
    {
        const char* file;
        const char* name;
    } variants[] = {{demoFileName, "Demo"}, {demoExternalFileName, "Demo External"}};
    for (const auto& [file, name] : variants)
    {
        MInstrument instrument;
        // Each variant must load with its own display name, an image whose first eight bytes match
        // the signature string, a player layout, and two groups of ten zones.
        ASSERT_TRUE(instrument.loadFile(folder.path(file))) << file;
        EXPECT_EQ(instrument.name, name);
        ASSERT_GT(instrument.imageSize, 8);
        EXPECT_EQ(std::memcmp(instrument.imageData.get(), "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_NE(instrument.layoutXml.find("<player"), std::string::npos);
        ASSERT_EQ(instrument.getNumGroups(), 2);
        EXPECT_EQ(instrument.getGroup(0)->getNumZones(), 10) << file;
        EXPECT_EQ(instrument.getGroup(1)->getNumZones(), 10) << file;
        // After loading, only the first group is active.
        EXPECT_EQ(instrument.getActiveGroups(), std::vector<MGroup*>{instrument.getGroup(0)});
        std::string vendor;
        // With true as the last argument, peekFile fills in the vendor and returns the value
        // checked here.
        EXPECT_EQ(MInstrument::peekFile(folder.path(file), vendor, true), 0xFF1E2A38u);
        EXPECT_EQ(vendor, "Vollmarch");
    }
}

// A library lists its programs by the names its files carry: two programs named alike could not
// be told apart.
TEST(DemoInstrument, TheVariantsCarryNamesOfTheirOwn)
{
    TestTempFolder folder;
    ASSERT_TRUE(writeDemoInstrument(folder.root()));
    ASSERT_TRUE(writeDemoInstrumentExternal(folder.root()));
    std::string embeddedName, externalName;
    // With false, peekFile fills the string with the name the file carries instead of the vendor.
    MInstrument::peekFile(folder.path(demoFileName), embeddedName, false);
    MInstrument::peekFile(folder.path(demoExternalFileName), externalName, false);
    EXPECT_FALSE(embeddedName.empty());
    EXPECT_FALSE(externalName.empty());
    EXPECT_NE(embeddedName, externalName);
}

TEST(DemoInstrument, LoopsJoinWithoutAStep)
{
    TestTempFolder folder;
    MInstrument instrument;
    // Whole samples in memory, to read across the loop end.
    WudInstrument file = makeDemoInstrument(true);
    // Turning off disk streaming keeps each sample whole in memory, so getFrame can read the
    // frames past the loop end.
    file.params.diskStreamingRequested = 0;
    ASSERT_TRUE(writeFileBytes(folder.path("memory.wud"), writeWudInstrument(file)));
    ASSERT_TRUE(instrument.loadFile(folder.path("memory.wud")));
    const MGroup& sustain = *instrument.getGroup(0);
    for (int z = 0; z < sustain.getNumZones(); ++z)
    {
        const MZone& zone = *sustain.getZone(z);
        ASSERT_EQ(zone.params.playMode, WUDPlayModeLoop);
        const auto end = static_cast<std::int64_t>(zone.params.loopEnd);
        const auto start = static_cast<std::int64_t>(zone.params.loopStart);
        // The frame after the loop end continues the sample exactly as the loop start does.
        for (int offset = 0; offset < 4; ++offset)
        {
            float afterL, afterR, wrappedL, wrappedR;
            zone.getFrame(end + offset, afterL, afterR);
            zone.getFrame(start + offset, wrappedL, wrappedR);
            // The tolerance is two steps of a 16-bit sample, so a join within that counts as
            // seamless.
            EXPECT_NEAR(afterL, wrappedL, 2.0f / 32768.0f) << z;
            EXPECT_NEAR(afterR, wrappedR, 2.0f / 32768.0f) << z;
        }
    }
}

TEST(DemoInstrument, KeySwitchesChooseTheGroupThatSounds)
{
    TestTempFolder folder;
    ASSERT_TRUE(writeDemoInstrument(folder.root()));
    MInstrument instrument;
    ASSERT_TRUE(instrument.loadFile(folder.path(demoFileName)));
    instrument.addMidiEvent(0x90, 0, 60, 100, 0);
    // Note 60 sounds through the first group, the one active after loading.
    EXPECT_GT(peak(renderTestBlock(instrument, 2, 4096)), 0.05f);
    instrument.addMidiEvent(0x80, 0, 60, 0, 0);
    instrument.addMidiEvent(0x90, 0, demoStaccatoKeySwitch, 100, 0);
    // The key switch takes effect during a render, so a short block is rendered before the active
    // groups are checked.
    renderTestBlock(instrument, 2, 64);
    EXPECT_EQ(instrument.getActiveGroups(), std::vector<MGroup*>{instrument.getGroup(1)});
}
} // namespace
