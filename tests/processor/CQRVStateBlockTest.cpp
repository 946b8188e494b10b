/*
 * Tests the helpers that split and rebuild the plug-in's state block, which is a zero-terminated
 * absolute UTF-8 instrument path followed by a binary rest. The rest holds MInstrumentParams, an
 * int32 group count, an int32 selected group and that many MGroupParams records. The tests check
 * how a long path is cut, which paths the splitter accepts, which group counts make the reader
 * ignore the records, and how saved settings are laid over a freshly loaded instrument's field by
 * field, keeping loaded values wherever a saved one is out of range or not finite.
 */
#include "CQRVStateBlock.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Writes the rest in the order the reader expects. recordsPresent lets a test write fewer records
// than the count claims, and each record's gain is its own index, so a test can tell which record
// landed where.
juce::MemoryBlock makeRest(const MInstrumentParams& params, int32_t groupCount, int32_t selected,
                           int recordsPresent = -1)
{
    juce::MemoryBlock rest;
    rest.append(&params, sizeof(params));
    rest.append(&groupCount, sizeof(groupCount));
    rest.append(&selected, sizeof(selected));
    // The default of −1 writes exactly groupCount records. A negative groupCount with no override
    // writes none.
    const int records = recordsPresent < 0 ? groupCount : recordsPresent;
    for (int i = 0; i < records; ++i)
    {
        MGroupParams group;
        group.gain = static_cast<float>(i);
        rest.append(&group, sizeof(group));
    }
    return rest;
}
} // namespace

TEST(CQRVStateBlock, PathIsCutAtACharacterBoundaryAndEndsWithAZero)
{
    juce::MemoryBlock block;
    // A two-byte UTF-8 character repeated 3000 times gives more than 6000 bytes, so the path has
    // to be cut to fit 4096 bytes. The cut must fall between characters, and the last byte must
    // still be a zero.
    CQRVAppendStatePath(block,
                        "/x/" + juce::String::repeatedString(juce::String::fromUTF8("\xc3\xbc"), 3000));
    ASSERT_LE(block.getSize(), 4096u);
    EXPECT_EQ(static_cast<const char*>(block.getData())[block.getSize() - 1], 0);
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(static_cast<const char*>(block.getData()),
                                                      (int)block.getSize() - 1));
    juce::MemoryBlock empty;
    // An empty path still writes its zero byte, so the block is one byte long.
    CQRVAppendStatePath(empty, {});
    EXPECT_EQ(empty.getSize(), 1u);
}

TEST(CQRVStateBlock, RefusesBlocksWithoutAnAbsolutePathInside)
{
    juce::String path;
    juce::MemoryBlock rest;
    const char noTerminator[] = {'/', 'a', '.', 'w', 'u', 'd'};
    EXPECT_FALSE(CQRVSplitState(noTerminator, sizeof(noTerminator), path, rest));
    // The zero in the first byte makes the path empty.
    const char emptyPath[] = {0, 1, 2};
    EXPECT_FALSE(CQRVSplitState(emptyPath, sizeof(emptyPath), path, rest));
    const char relative[] = "Piano/p.wud";
    EXPECT_FALSE(CQRVSplitState(relative, sizeof(relative), path, rest));
    EXPECT_FALSE(CQRVSplitState(nullptr, 10, path, rest));
    // A negative size is refused even though the data is readable.
    EXPECT_FALSE(CQRVSplitState(relative, -5, path, rest));

    const char good[] = "/lib/p.wud\0abc";
    // sizeof − 1 drops the literal's own trailing zero, so the rest is exactly "abc".
    ASSERT_TRUE(CQRVSplitState(good, sizeof(good) - 1, path, rest));
    EXPECT_EQ(path, "/lib/p.wud");
    EXPECT_EQ(rest.toString(), "abc");
}

TEST(CQRVStateBlock, PathsAbsoluteOnEitherSystemAreTakenAsSaved)
{
    // A project saved on Windows, opened here: its path does not open, but names its instrument.
    for (const std::string taken :
         {"C:\\Lib\\p.wud", "c:/Lib/p.wud", "\\\\server\\lib\\p.wud", "\\Lib\\p.wud"})
    {
        const std::string block = taken + std::string(1, '\0') + "abc";
        juce::String path;
        juce::MemoryBlock rest;
        ASSERT_TRUE(CQRVSplitState(block.data(), (int)block.size(), path, rest)) << taken;
        EXPECT_EQ(path, juce::String(taken));
        EXPECT_EQ(rest.toString(), "abc");
    }
    // A drive-relative path, a bare drive, a digit in place of a drive letter, and a relative
    // backslash path are all refused.
    for (const std::string refused : {"C:p.wud", "C:", "1:\\p.wud", "Lib\\p.wud"})
    {
        const std::string block = refused + std::string(1, '\0') + "abc";
        juce::String path;
        juce::MemoryBlock rest;
        EXPECT_FALSE(CQRVSplitState(block.data(), (int)block.size(), path, rest)) << refused;
    }
}

TEST(CQRVStateBlock, RefusesPathsThatAreNotWellFormedUtf8)
{
    // Each is a path followed by its zero byte and a rest.
    const std::string refused[] = {
        "/lib/\xc3",             // a sequence cut at the end of the path
        "/lib/\xe2\x82",         // the same, one byte further
        "/lib/\xf0\x9f\x8e",     // and a four-byte one
        "/lib/\x80.wud",         // a continuation byte with no lead
        "/lib/\xc0\xaf.wud",     // an overlong "/"
        "/lib/\xe0\x80\xaf.wud", // another
        "/lib/\xed\xa0\x80.wud", // a surrogate
        "/lib/\xf4\x90\x80\x80", // past U+10FFFF
        "/lib/\xff.wud",         // a byte UTF-8 never uses
    };
    for (const auto& text : refused)
    {
        const std::string block = text + std::string(1, '\0') + "rest";
        juce::String path;
        juce::MemoryBlock rest;
        EXPECT_FALSE(CQRVSplitState(block.data(), (int)block.size(), path, rest))
            << juce::String::toHexString(text.data(), (int)text.size());
    }
    // Two-, three- and four-byte sequences together must pass, and the path must come back byte
    // for byte.
    const std::string accepted = "/lib/\xc3\xbc\xe2\x82\xac\xf0\x9f\x8e\xb9.wud";
    const std::string block = accepted + std::string(1, '\0');
    juce::String path;
    juce::MemoryBlock rest;
    ASSERT_TRUE(CQRVSplitState(block.data(), (int)block.size(), path, rest));
    EXPECT_EQ(path.toStdString(), accepted);
}

TEST(CQRVStateBlock, GroupRecordsAreReadOnlyWhenTheyAllFit)
{
    CQRVSavedState saved;
    MInstrumentParams params;
    // A zeroed block of 599 bytes is refused outright.
    EXPECT_FALSE(CQRVReadSavedState(juce::MemoryBlock(599), saved));

    ASSERT_TRUE(CQRVReadSavedState(makeRest(params, 2, 1), saved));
    EXPECT_TRUE(saved.hasGroups);
    ASSERT_EQ(saved.groups.size(), 2u);
    EXPECT_EQ(saved.groups[1].gain, 1.0f);
    EXPECT_EQ(saved.selectedGroup, 1);

    struct Case
    {
        int32_t count;
        int present;
    };
    // A count larger than the records present, a negative count, the largest int32 and the
    // smallest int32 all leave the instrument settings readable but drop every group record.
    for (const auto& c :
         {Case{3, 2}, Case{-1, 0}, Case{0x7fffffff, 1}, Case{static_cast<int32_t>(0x80000000), 0}})
    {
        CQRVSavedState partial;
        ASSERT_TRUE(CQRVReadSavedState(makeRest(params, c.count, 0, c.present), partial)) << c.count;
        EXPECT_FALSE(partial.hasGroups) << c.count;
        EXPECT_TRUE(partial.groups.empty());
    }
}

TEST(CQRVStateBlock, RestoresTheListedFieldsAndKeepsTheRest)
{
    MInstrumentParams saved;
    saved.gain = -12.0f;
    saved.reverbMix = 0.9f;
    saved.filterType = WUDFilterTypeHighPass;
    saved.chunkFrames = 2048;
    saved.backgroundColour = 0xff112233;
    saved.clipOutput = 0;
    saved.cc91Value = 0.5f;
    saved.reserved192[0] = 7;

    MInstrumentParams loaded;
    loaded.backgroundColour = 0xff445566;
    // loaded starts from defaults apart from its colour, so each check shows whether a field was
    // copied from saved or kept.
    CQRVLaySavedSettings(saved, loaded);
    EXPECT_EQ(loaded.gain, -12.0f);
    EXPECT_EQ(loaded.reverbMix, 0.9f);
    EXPECT_EQ(loaded.filterType, WUDFilterTypeHighPass);
    // chunkFrames, the colour, clipOutput, cc91Value and the reserved bytes all keep the loaded
    // value, so only the listed fields travel with a saved state.
    EXPECT_EQ(loaded.chunkFrames, 44100);
    EXPECT_EQ(loaded.backgroundColour, 0xff445566u);
    EXPECT_EQ(loaded.clipOutput, 1);
    EXPECT_EQ(loaded.cc91Value, 0.0f);
    EXPECT_EQ(loaded.reserved192[0], 0);
}

TEST(CQRVStateBlock, OutOfRangeChoicesAndNonFiniteNumbersKeepTheLoadedValues)
{
    MInstrumentParams saved;
    // Each choice below lies outside the range the layer accepts, so the loaded default must
    // survive.
    saved.interpolation = 7;
    saved.lfoShape = -1;
    saved.delayEnable = 2;
    saved.delaySyncLeft = 14;
    saved.fixedVelocity = 128;
    // NaN and infinity are refused the same way, while the finite pan of 0.25 is copied.
    saved.gain = std::nanf("");
    saved.delayTime = INFINITY;
    saved.pan = 0.25f;
    MInstrumentParams loaded;
    loaded.interpolation = WUDInterpolationMid;
    CQRVLaySavedSettings(saved, loaded);
    EXPECT_EQ(loaded.interpolation, WUDInterpolationMid);
    EXPECT_EQ(loaded.lfoShape, WUDLfoShapeTriangle);
    EXPECT_EQ(loaded.delayEnable, 0);
    EXPECT_EQ(loaded.delaySyncLeft, 0);
    EXPECT_EQ(loaded.fixedVelocity, 0);
    EXPECT_EQ(loaded.gain, 0.0f);
    EXPECT_EQ(loaded.delayTime, 0.25f);
    EXPECT_EQ(loaded.pan, 0.25f);

    MGroupParams savedGroup;
    // A trigger of 9 is out of range, so the loaded default of Always stays.
    savedGroup.trigger = 9;
    savedGroup.tune = std::nanf("");
    savedGroup.gain = -3.0f;
    savedGroup.active = 1;
    savedGroup.reserved96[5] = 9;
    MGroupParams loadedGroup;
    loadedGroup.tune = 2.5f;
    CQRVLaySavedGroup(savedGroup, loadedGroup);
    EXPECT_EQ(loadedGroup.trigger, WUDGroupTriggerAlways);
    EXPECT_EQ(loadedGroup.tune, 2.5f);
    EXPECT_EQ(loadedGroup.gain, -3.0f);
    EXPECT_EQ(loadedGroup.active, 1);
    // Unlike the instrument's reserved bytes, a group's reserved bytes are copied along with the
    // rest of the record.
    EXPECT_EQ(loadedGroup.reserved96[5], 9) << "a group record is restored whole";
}
