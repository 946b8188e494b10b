// Damaged state blocks through a real host. A flipped bit in a project file or a hostile file must
// never take the host down: a damaged envelope around the plug-in's data is refused and the
// plug-in plays on as it was; damaged private data inside a sound envelope is ignored and the
// plug-in's own data restores.
#include "CComponentState.h"
#include "CTwoSinesFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// The address space the host runs in: room for what it needs here, but not for the gigabytes a
// damaged count asks for, which then fail at once instead of taking the machine's memory.
constexpr juce::int64 hostAddressSpace = juce::int64(3) << 29; // 1.5 GiB
// Long enough for a host that loads and plays; a damaged count that makes it spin runs past it.
constexpr int hostTimeoutMs = 90000;
// Deeper than any stack holds when each level costs a call.
constexpr int deepNesting = 200000;
constexpr int hugeCount = 0x7fffffff;
// As many children as the framework's arrays can grow to ask for room without overflowing.
constexpr int manyChildren = 1 << 30;
constexpr int arrayMarker = 7;  // the framework's stream marker of an array value
constexpr int binaryMarker = 8; // and of a binary value

const char* const privateType = "JUCEPrivateData";
// A property the framework does not read: values that are not a switch's do not bypass the
// plug-in through "Bypass".
const char* const otherProperty = "Other";

// A private-data tree of the framework's type whose remaining bytes `body` writes.
juce::MemoryBlock privateTree(const std::function<void(juce::MemoryOutputStream&)>& body)
{
    juce::MemoryOutputStream out;
    out.writeString(privateType);
    body(out);
    return out.getMemoryBlock();
}

// A private-data tree with one property, `Other`, whose value (its length first) and what follows
// it `body` writes.
juce::MemoryBlock privateTreeWithOther(const std::function<void(juce::MemoryOutputStream&)>& body)
{
    return privateTree(
        [&](juce::MemoryOutputStream& out)
        {
            out.writeCompressedInt(1);
            out.writeString(otherProperty);
            body(out);
        });
}

juce::MemoryBlock treeNestedDeep()
{
    return privateTree(
        [](juce::MemoryOutputStream& out)
        {
            for (int level = 0; level < deepNesting; ++level)
            {
                out.writeCompressedInt(0); // no properties
                out.writeCompressedInt(1); // one child
                out.writeString("t");
            }
            out.writeCompressedInt(0);
            out.writeCompressedInt(0);
        });
}

juce::MemoryBlock arraysNestedDeep()
{
    // Each array holds the next; its value's length counts its marker, its count and the inner
    // value, so the lengths are summed from the innermost, empty array outwards.
    const auto compressedBytes = [](int value)
    {
        juce::MemoryOutputStream out;
        out.writeCompressedInt(value);
        return static_cast<int>(out.getDataSize());
    };
    std::vector<int> lengths(deepNesting);
    int inner = compressedBytes(2) + 2; // the innermost: length 2, marker, count 0
    lengths[0] = 2;
    for (int level = 1; level < deepNesting; ++level)
    {
        lengths[(size_t)level] = 1 + compressedBytes(1) + inner;
        inner = compressedBytes(lengths[(size_t)level]) + lengths[(size_t)level];
    }
    return privateTreeWithOther(
        [&](juce::MemoryOutputStream& out)
        {
            for (int level = deepNesting; --level > 0;)
            {
                out.writeCompressedInt(lengths[(size_t)level]);
                out.writeByte(arrayMarker);
                out.writeCompressedInt(1);
            }
            out.writeCompressedInt(lengths[0]);
            out.writeByte(arrayMarker);
            out.writeCompressedInt(0);
            out.writeCompressedInt(0); // no children
        });
}

// A damaged block and what it is, for a test's table.
struct Damage
{
    const char* what;
    juce::MemoryBlock bytes;
};

juce::MemoryBlock withPrivateData(const CComponentState& saved, const juce::MemoryBlock& privateData)
{
    auto damaged = saved;
    damaged.privateData = privateData;
    return damaged.compose();
}

// What an instance is after a restore.
struct Restored
{
    const char* state;     // it saves the state of the render of this name
    double frequency;      // and plays key 69 at this frequency
    const char* otherwise; // said when it saves another state
};

class PluginDamagedState : public CTwoSinesFixture
{
protected:
    void SetUp() override
    {
        addressSpace = hostAddressSpace;
        timeoutMs = hostTimeoutMs;
        CTwoSinesFixture::SetUp();
        // A fresh instance starts on A; the saved one is on B (program 1) and turned down.
        ASSERT_EQ(render("fresh", {}).exitCode, 0);
        ASSERT_EQ(render("saved", {"--program", "1", "--param-text", "Gain=-6"}).exitCode, 0);
        saved = CComponentState::read(file("saved.state"));
        ASSERT_TRUE(saved.has_value()) << "the saved component state lacks the framework's envelope";
    }

    // Restores the saved state file with `component` in place of its component state, then
    // renders and saves into NAME.wav and NAME.state.
    CRenderResult restore(const juce::String& name, const juce::MemoryBlock& component) const
    {
        EXPECT_TRUE(CComponentState::write(file("saved.state"), component, file(name + ".in")));
        return render(name, {"--state-in", name + ".in"});
    }

    // Restores `component` as NAME and expects the instance to be as `expected` says.
    void expectRestoredAs(const juce::String& name, const juce::MemoryBlock& component,
                          const Restored& expected) const
    {
        if (restore(name, component).exitCode != 0)
            return; // render() has said so
        EXPECT_TRUE(sameState(name, expected.state)) << expected.otherwise;
        EXPECT_NEAR(audio(name).frequency(0, 0.1, 0.4), expected.frequency, 2.0);
    }

    std::optional<CComponentState> saved;
};
} // namespace

TEST_F(PluginDamagedState, TheEnvelopeAsTheFrameworkWritesItRestores)
{
    // The fixture's own check: the envelope put together again is taken whole.
    const auto result = restore("rebuilt", saved->compose());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(sameState("rebuilt", "saved"));
    EXPECT_NEAR(audio("rebuilt").frequency(0, 0.1, 0.4), frequencyB, 2.0);
}

TEST_F(PluginDamagedState, ADamagedEnvelopeIsRefusedAndThePluginPlaysOnAsItWas)
{
    const auto length = static_cast<juce::uint64>(saved->compose().getSize());
    const auto privateSize = static_cast<juce::uint64>(saved->privateData.getSize());
    const auto identifierAndSize = juce::uint64(std::strlen(privateType) + sizeof(juce::int64));
    const Restored stayedAsItWas{"fresh", frequencyA, "the instance did not stay as it was"};
    const Damage cases[] = {
        {"private-data size of 1 GiB", saved->compose(juce::uint64(1) << 30)},
        {"private-data size of all ones (-1)", saved->compose(~juce::uint64(0))},
        {"private-data size of the block's length + 1", saved->compose(length + 1)},
        {"private-data size that leaves no room for the zero before it",
         saved->compose(length - identifierAndSize)},
        {"private-data size four bytes short, so that the zero is not where it belongs",
         saved->compose(privateSize - 4)},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        expectRestoredAs("damaged" + juce::String(index++), c.bytes, stayedAsItWas);
    }
}

TEST_F(PluginDamagedState, DamagedPrivateDataIsIgnoredAndThePluginsOwnDataRestores)
{
    const Restored ownDataRestored{"saved", frequencyB, "the plug-in's own data did not restore"};
    // The private data alone, each put into the saved block in place of its own.
    const Damage cases[] = {
        {"trees nested 200000 deep", treeNestedDeep()},
        {"arrays nested 200000 deep", arraysNestedDeep()},
        {"2^31 properties claimed", privateTree([](auto& out) { out.writeCompressedInt(hugeCount); })},
        {"2^30 children claimed, one there", privateTree(
                                                 [](auto& out)
                                                 {
                                                     out.writeCompressedInt(0);
                                                     out.writeCompressedInt(manyChildren);
                                                     out.writeString("t");
                                                     out.writeCompressedInt(0);
                                                     out.writeCompressedInt(0);
                                                 })},
        {"an array of 2^31 elements claimed", privateTreeWithOther(
                                                  [](auto& out)
                                                  {
                                                      out.writeCompressedInt(8);
                                                      out.writeByte(arrayMarker);
                                                      out.writeCompressedInt(hugeCount);
                                                  })},
        {"a binary value of 2 GiB claimed", privateTreeWithOther(
                                                [](auto& out)
                                                {
                                                    out.writeCompressedInt(hugeCount);
                                                    out.writeByte(binaryMarker);
                                                    out.writeInt(1);
                                                })},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        expectRestoredAs("private" + juce::String(index++), withPrivateData(*saved, c.bytes),
                         ownDataRestored);
    }
}
