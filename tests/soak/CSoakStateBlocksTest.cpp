// The soak's state makers: each kind of damage does what its name says and nothing else, the
// framework's envelope is read and written as its VST3 client writes it, and a seed makes the
// same states again.
#include "CSoakTestStates.h"
#include "WUDUtf8.h"

#include <gtest/gtest.h>

namespace
{
// The size of the "JUCEPrivateData" tag at the very end of an envelope, as checked below.
constexpr std::size_t tagBytes = 15;
// The damage functions place their paths under this folder, which the tests expect to be absent.
const std::string missingFolder = "/tmp/soak-missing";

// Reads the 8-byte size field low byte first. For example, bytes 10 00 00 00 00 00 00 00 read as
// 16.
std::uint64_t sizeField(const CSoakBytes& component)
{
    std::uint64_t size = 0;
    const std::size_t at = stateEnvelopeSizeOffset(component);
    for (std::size_t i = 0; i < 8; ++i)
        size |= static_cast<std::uint64_t>(component[at + i]) << (8 * i);
    return size;
}

// Writes the field in the same low-byte-first order that sizeField reads.
void setSizeField(CSoakBytes& component, std::uint64_t size)
{
    const std::size_t at = stateEnvelopeSizeOffset(component);
    for (std::size_t i = 0; i < 8; ++i)
        component[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

// The plug-in's own test of a state's path.
bool isValidUtf8(const std::string& text)
{
    return WUDIsWellFormedUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// EXPECT records a failed split, but the function still returns whatever block it got, so the test
// goes on and reports the other checks.
CSoakBlock blockOf(const CSoakBytes& component)
{
    StateEnvelope envelope;
    CSoakBlock block;
    EXPECT_TRUE(splitStateEnvelope(component, envelope));
    EXPECT_TRUE(CSoakSplitBlock(envelope.block, block));
    return block;
}
} // namespace

TEST(SoakStateBlocks, TheEnvelopeIsTheBlockAZeroThePrivateDataItsSizeAndTheTag)
{
    const CSoakTestState state;
    const CSoakBytes block = CSoakJoinBlock({state.path, state.rest()});
    const CSoakBytes component = state.component();

    // The layout is block, 8 zero bytes, private data, an 8-byte size, then the 15-byte tag.
    ASSERT_EQ(component.size(), block.size() + 8 + state.privateData.size() + 8 + tagBytes);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), component.begin()));
    EXPECT_EQ(std::string(component.end() - tagBytes, component.end()), "JUCEPrivateData");
    EXPECT_EQ(sizeField(component), state.privateData.size());
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(component[block.size() + i], 0) << "the zero int64 after the block";

    StateEnvelope envelope;
    ASSERT_TRUE(splitStateEnvelope(component, envelope));
    EXPECT_EQ(envelope.block, block);
    EXPECT_EQ(envelope.privateData, state.privateData);
}

TEST(SoakStateBlocks, AnEnvelopeWithoutTagOrWithASizePastItsStartIsNotRead)
{
    CSoakBytes component = CSoakTestState().component();
    StateEnvelope envelope;

    CSoakBytes untagged = component;
    // Changing only the last tag byte is enough to make the envelope unreadable.
    untagged.back() = 'x';
    EXPECT_FALSE(splitStateEnvelope(untagged, envelope));

    // The private data may take everything between the zero int64 at the start and its size.
    const std::size_t room = stateEnvelopeSizeOffset(component) - 8;
    CSoakBytes whole = component;
    setSizeField(whole, room);
    ASSERT_TRUE(splitStateEnvelope(whole, envelope));
    EXPECT_TRUE(envelope.block.empty());
    CSoakBytes oversized = component;
    setSizeField(oversized, room + 1);
    EXPECT_FALSE(splitStateEnvelope(oversized, envelope));

    // Ten bytes cannot hold the size field and the tag together.
    EXPECT_FALSE(splitStateEnvelope(CSoakBytes(10, 0), envelope));
}

TEST(SoakStateBlocks, EnvelopeSizeDamageChangesOnlyTheSizeField)
{
    const CSoakBytes component = CSoakTestState().component();
    const struct
    {
        CSoakDamage damage;
        std::uint64_t size;
    } cases[] = {{CSoakDamage::envelopeSizeHuge, 1ull << 30},
                 {CSoakDamage::envelopeSizeMinus, ~0ull},
                 {CSoakDamage::envelopeSizePast, component.size() + 1}};
    std::mt19937_64 random(1);
    for (const auto& c : cases)
    {
        const CSoakBytes damaged = CSoakDamageState(component, c.damage, missingFolder, random);
        ASSERT_EQ(damaged.size(), component.size()) << CSoakDamageName(c.damage);
        EXPECT_EQ(sizeField(damaged), c.size) << CSoakDamageName(c.damage);
        CSoakBytes expected = component;
        setSizeField(expected, c.size);
        // Comparing with a copy whose size field alone was rewritten shows that nothing else
        // changed.
        EXPECT_EQ(damaged, expected) << CSoakDamageName(c.damage);
    }
}

TEST(SoakStateBlocks, PathDamageKeepsTheRecordsAndTheEnvelope)
{
    const CSoakTestState state;
    const CSoakBytes component = state.component();
    std::mt19937_64 random(2);
    // Fifty rounds of random draws must each keep the path under the folder, damage only the path,
    // and leave the rest untouched.
    for (int round = 0; round < 50; ++round)
    {
        const CSoakBlock notUtf8 =
            blockOf(CSoakDamageState(component, CSoakDamage::pathNotUtf8, missingFolder, random));
        EXPECT_EQ(notUtf8.path.rfind(missingFolder + "/", 0), 0u) << notUtf8.path;
        EXPECT_FALSE(isValidUtf8(notUtf8.path)) << notUtf8.path;
        EXPECT_EQ(notUtf8.rest, state.rest());

        const CSoakBlock relative =
            blockOf(CSoakDamageState(component, CSoakDamage::pathRelative, missingFolder, random));
        EXPECT_FALSE(relative.path.empty());
        EXPECT_NE(relative.path.front(), '/');
        EXPECT_EQ(relative.rest, state.rest());

        const CSoakBlock missing =
            blockOf(CSoakDamageState(component, CSoakDamage::pathMissing, missingFolder, random));
        // The missing path stays well-formed UTF-8 but names a file under the absent folder.
        EXPECT_EQ(missing.path.rfind(missingFolder + "/Gone ", 0), 0u) << missing.path;
        EXPECT_TRUE(isValidUtf8(missing.path));
        EXPECT_EQ(missing.rest, state.rest());
    }
}

TEST(SoakStateBlocks, TruncationCutsTheStateOrOnlyTheBlockInsideAnIntactEnvelope)
{
    const CSoakTestState state;
    const CSoakBytes component = state.component();
    const CSoakBytes block = CSoakJoinBlock({state.path, state.rest()});
    std::mt19937_64 random(3);
    for (int round = 0; round < 50; ++round)
    {
        const CSoakBytes cut = CSoakDamageState(component, CSoakDamage::truncated, missingFolder, random);
        EXPECT_LT(cut.size(), component.size());
        // A plain truncation keeps a strict prefix of the component, which breaks the envelope's
        // tail.
        EXPECT_TRUE(std::equal(cut.begin(), cut.end(), component.begin()));

        StateEnvelope envelope;
        const CSoakBytes inside =
            CSoakDamageState(component, CSoakDamage::blockTruncated, missingFolder, random);
        // blockTruncated shortens only the block, so the envelope still splits and its private
        // data is unchanged.
        ASSERT_TRUE(splitStateEnvelope(inside, envelope));
        EXPECT_LT(envelope.block.size(), block.size());
        EXPECT_TRUE(std::equal(envelope.block.begin(), envelope.block.end(), block.begin()));
        EXPECT_EQ(envelope.privateData, state.privateData);
    }
}

TEST(SoakStateBlocks, BitFlipsAndScrambledRecordsKeepTheLength)
{
    const CSoakTestState state;
    const CSoakBytes component = state.component();
    std::mt19937_64 random(4);
    for (int round = 0; round < 50; ++round)
    {
        const CSoakBytes flipped =
            CSoakDamageState(component, CSoakDamage::bitFlipped, missingFolder, random);
        ASSERT_EQ(flipped.size(), component.size());
        int bits = 0;
        for (std::size_t i = 0; i < component.size(); ++i)
            bits += std::popcount(static_cast<unsigned>(flipped[i] ^ component[i]));
        EXPECT_LE(bits, 8);

        const CSoakBlock scrambled =
            blockOf(CSoakDamageState(component, CSoakDamage::recordsScrambled, missingFolder, random));
        EXPECT_EQ(scrambled.path, state.path);
        EXPECT_EQ(scrambled.rest.size(), state.rest().size());
        // Scrambling keeps the path and the rest's length but must change the rest's contents.
        EXPECT_NE(scrambled.rest, state.rest());
    }
}

TEST(SoakStateBlocks, ForeignStatesNameNoAbsolutePath)
{
    // Over many seeds: noise in an envelope starts with '/' now and then.
    const CSoakBytes privateData = CSoakTestState().privateData;
    for (unsigned seed = 0; seed < 64; ++seed)
    {
        std::mt19937_64 random(seed);
        for (int round = 0; round < 30; ++round)
        {
            // round % soakForeignKinds cycles through every foreign kind, so all 64 seeds meet
            // each kind.
            const auto foreign = static_cast<CSoakForeign>(round % soakForeignKinds);
            const CSoakBytes state = CSoakForeignState(foreign, privateData, random);
            const std::string path = CSoakStatePath(state);
            EXPECT_TRUE(path.empty() || path.front() != '/')
                << CSoakForeignName(foreign) << " (seed " << seed << "): " << path;
            if (foreign == CSoakForeign::otherPlugin)
            {
                StateEnvelope envelope;
                ASSERT_TRUE(splitStateEnvelope(state, envelope));
                const std::string text(envelope.block.begin(), envelope.block.end());
                // The other plug-in's block must start with the four-byte marker the test names
                // and carry a <PARAMETERS> element.
                EXPECT_EQ(text.substr(0, 4), "VC2!");
                EXPECT_NE(text.find("<PARAMETERS>"), std::string::npos);
            }
        }
    }
}

TEST(SoakStateBlocks, RetargetingChangesOnlyThePath)
{
    const CSoakTestState state;
    const CSoakBytes moved = CSoakRetarget(state.component(), "/library/Organ.wud");
    StateEnvelope envelope;
    ASSERT_TRUE(splitStateEnvelope(moved, envelope));
    EXPECT_EQ(envelope.privateData, state.privateData);
    const CSoakBlock block = blockOf(moved);
    EXPECT_EQ(block.path, "/library/Organ.wud");
    EXPECT_EQ(block.rest, state.rest());
    // Three bytes are not an envelope, so retargeting gives back nothing.
    EXPECT_TRUE(CSoakRetarget(CSoakBytes{1, 2, 3}, "/x.wud").empty());
}

TEST(SoakStateBlocks, TheSameSeedMakesTheSameStates)
{
    const CSoakBytes component = CSoakTestState().component();
    for (int kind = 0; kind < soakDamageKinds; ++kind)
    {
        // Two separate generators with the same seed must produce identical bytes for every damage
        // kind.
        std::mt19937_64 first(77), second(77);
        const auto damage = static_cast<CSoakDamage>(kind);
        EXPECT_EQ(CSoakDamageState(component, damage, missingFolder, first),
                  CSoakDamageState(component, damage, missingFolder, second))
            << CSoakDamageName(damage);
    }
    for (int kind = 0; kind < soakForeignKinds; ++kind)
    {
        // The same holds for every foreign kind, using a small fixed private data.
        std::mt19937_64 first(78), second(78);
        const auto foreign = static_cast<CSoakForeign>(kind);
        EXPECT_EQ(CSoakForeignState(foreign, {1, 2}, first), CSoakForeignState(foreign, {1, 2}, second))
            << CSoakForeignName(foreign);
    }
}
