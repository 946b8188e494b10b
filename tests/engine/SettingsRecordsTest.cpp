#include "MGroupParams.h"
#include "MInstrumentParams.h"
#include "MZoneParams.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
// A record read from a file is a raw copy of its bytes.
template <typename Record, size_t N> Record fromBytes(const std::array<uint8_t, N>& bytes)
{
    static_assert(N == sizeof(Record));
    Record record;
    std::memcpy(&record, bytes.data(), N);
    return record;
}

template <typename Record> std::array<uint8_t, sizeof(Record)> toBytes(const Record& record)
{
    std::array<uint8_t, sizeof(Record)> bytes;
    std::memcpy(bytes.data(), &record, sizeof(Record));
    return bytes;
}

template <size_t N> void putU32(std::array<uint8_t, N>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}
} // namespace

TEST(SettingsRecords, NewInstrumentHasTheDefaultSettings)
{
    const MInstrumentParams p{};
    EXPECT_EQ(p.chunkFrames, 44100);
    EXPECT_EQ(p.chunkFramesRequested, 44100);
    EXPECT_EQ(p.sixteenBitSamples, 1);
    EXPECT_EQ(p.sixteenBitSamplesRequested, 1);
    EXPECT_EQ(p.diskStreaming, 1);
    EXPECT_EQ(p.diskStreamingRequested, 1);
    EXPECT_EQ(p.polyphony, 32);
    EXPECT_EQ(p.polyphonyRequested, 32);
    EXPECT_EQ(p.interpolation, 2);
    EXPECT_EQ(p.velocityCurve, 0);
    EXPECT_EQ(p.voiceMode, 0);
    EXPECT_EQ(p.lfoShape, 0);
    EXPECT_EQ(p.lfoTarget, 1);
    EXPECT_EQ(p.lfoDepthSource, 1);
    EXPECT_EQ(p.lfoRate, 3.0f);
    EXPECT_EQ(p.velocityRangeDb, -48);
    EXPECT_EQ(p.filterType, 0);
    EXPECT_EQ(p.filterCutoff, 0.0f);
    EXPECT_EQ(p.backgroundColour, 0u);
    EXPECT_EQ(p.clipOutput, 1);
    EXPECT_EQ(p.distortionDrive, 1.0f);
    EXPECT_EQ(p.distortionGain, 0.7f);
    EXPECT_EQ(p.distortionMix, 0.5f);
    EXPECT_EQ(p.delayTime, 0.25f);
    EXPECT_EQ(p.delayFeedback, 0.01f);
    EXPECT_EQ(p.delayMix, 0.5f);
    EXPECT_EQ(p.chorusFrequency, 0.5f);
    EXPECT_EQ(p.chorusMod, 0.5f);
    EXPECT_EQ(p.chorusMix, 0.5f);
    EXPECT_EQ(p.reverbSize, 0.6f);
    EXPECT_EQ(p.reverbDamping, 1.0f);
    EXPECT_EQ(p.reverbWidth, 0.7f);
    EXPECT_EQ(p.reverbMix, 0.5f);
    for (uint8_t b : p.reserved88)
        EXPECT_EQ(b, 0);
    for (uint8_t b : p.reserved192)
        EXPECT_EQ(b, 0);
}

// Zeroing the record, setting the engine pairs and applying the defaults is the constructor's
// recipe; it must give exactly the value-initialised record.
TEST(SettingsRecords, ApplyingDefaultsToAZeroedRecordMatchesANewOne)
{
    MInstrumentParams p = fromBytes<MInstrumentParams>(std::array<uint8_t, sizeof(MInstrumentParams)>{});
    p.chunkFrames = p.chunkFramesRequested = 44100;
    p.sixteenBitSamples = p.sixteenBitSamplesRequested = 1;
    p.diskStreaming = p.diskStreamingRequested = 1;
    p.polyphony = p.polyphonyRequested = 32;
    WUDApplyDefaultSettings(p);
    EXPECT_EQ(toBytes(p), toBytes(MInstrumentParams{}));
}

TEST(SettingsRecords, DefaultSettingsTouchNoOtherField)
{
    std::array<uint8_t, sizeof(MInstrumentParams)> bytes;
    bytes.fill(0xA5);
    MInstrumentParams p = fromBytes<MInstrumentParams>(bytes);
    WUDApplyDefaultSettings(p);
    EXPECT_EQ(p.reverbMix, 0.5f);
    const auto after = toBytes(p);
    // Engine pairs, voice mode, glide, cc91, filter, colour, switches, fixed velocity, delay
    // divisions and the reserved bytes keep what they held.
    for (size_t offset :
         {0, 28, 40, 44, 76, 88, 92, 96, 100, 108, 124, 128, 132, 136, 144, 156, 172, 192, 591})
        EXPECT_EQ(after[offset], 0xA5) << "offset " << offset;
}

TEST(SettingsRecords, NewGroupHasTheDefaultSettings)
{
    const MGroupParams g{};
    EXPECT_EQ(g.trigger, 0);
    EXPECT_EQ(g.triggerController, 1);
    EXPECT_EQ(g.attack, 1.0f);
    EXPECT_EQ(g.decay, 1.0f);
    EXPECT_EQ(g.sustain, 1.0f);
    EXPECT_EQ(g.release, 1.0f);
    EXPECT_EQ(g.keyLow, 0);
    EXPECT_EQ(g.keyHigh, 127);
    EXPECT_EQ(g.velocityHigh, 127);
    EXPECT_EQ(g.velocityLow, 0);
    EXPECT_EQ(g.gain, 0.0f);
    EXPECT_EQ(g.active, 0);
    EXPECT_EQ(g.tune, 0.0f);
    for (uint8_t b : g.reserved96)
        EXPECT_EQ(b, 0);
}

TEST(SettingsRecords, NewZoneIsAllZero)
{
    const auto bytes = toBytes(MZoneParams{});
    for (uint8_t b : bytes)
        EXPECT_EQ(b, 0);
}

// Fields land where a stored little-endian block puts them, and reserved bytes survive a read
// and a write unchanged.
TEST(SettingsRecords, StoredBlocksReadFieldsAtTheirOffsetsAndKeepReservedBytes)
{
    std::array<uint8_t, sizeof(MInstrumentParams)> inst{};
    putU32(inst, 96, 0x3F000000); // 0.5f
    putU32(inst, 100, 0xFF102030);
    putU32(inst, 188, 0x3F800000); // 1.0f
    inst[88] = 0x11;
    inst[191 + 1] = 0x22;
    inst[591] = 0x33;
    const auto p = fromBytes<MInstrumentParams>(inst);
    EXPECT_EQ(p.filterCutoff, 0.5f);
    EXPECT_EQ(p.backgroundColour, 0xFF102030u);
    EXPECT_EQ(p.reverbMix, 1.0f);
    EXPECT_EQ(toBytes(p), inst);

    std::array<uint8_t, sizeof(MGroupParams)> group{};
    putU32(group, 56, 100);
    putU32(group, 60, 20);
    putU32(group, 92, 0xBF000000); // -0.5f
    group[96] = 0x44;
    group[579] = 0x55;
    const auto g = fromBytes<MGroupParams>(group);
    EXPECT_EQ(g.velocityHigh, 100);
    EXPECT_EQ(g.velocityLow, 20);
    EXPECT_EQ(g.tune, -0.5f);
    EXPECT_EQ(toBytes(g), group);

    std::array<uint8_t, sizeof(MZoneParams)> zone{};
    putU32(zone, 32, 0x89ABCDEF);
    putU32(zone, 36, 0x01234567);
    putU32(zone, 96, 1);
    zone[100] = 0x66;
    zone[607] = 0x77;
    const auto z = fromBytes<MZoneParams>(zone);
    EXPECT_EQ(z.end, 0x0123456789ABCDEFull);
    EXPECT_EQ(z.loopCrossfade, 1);
    EXPECT_EQ(toBytes(z), zone);
}

// A state save copies the live records field by field: the bytes are those of a plain copy, the
// reserved bytes and a signalling NaN stored in a float field included.
TEST(SettingsRecords, AFieldByFieldCopyHasTheRecordsBytes)
{
    std::array<uint8_t, sizeof(MInstrumentParams)> inst{};
    for (size_t i = 0; i < inst.size(); ++i)
        inst[i] = uint8_t(i * 7 + 3);
    putU32(inst, 48, 0x7F800001); // gain: a signalling NaN
    const auto p = fromBytes<MInstrumentParams>(inst);
    EXPECT_EQ(toBytes(WUDLoadRecord(p)), inst);

    std::array<uint8_t, sizeof(MGroupParams)> group{};
    for (size_t i = 0; i < group.size(); ++i)
        group[i] = uint8_t(i * 11 + 5);
    putU32(group, 72, 0xFFC00001); // gain: a quiet NaN with a payload
    const auto g = fromBytes<MGroupParams>(group);
    EXPECT_EQ(toBytes(WUDLoadRecord(g)), group);
}
