/*
 * Describes in words how two component states differ and finds non-finite floats in one, reading
 * the records field by field. Two tables list each named field of the instrument record and of a
 * group record, with its offset and whether it holds a float. placeOf maps a byte offset of the
 * rest to a record and a field, and valueAt prints the four bytes found there.
 * CSoakDescribeDifference compares paths, then lengths, then the records byte by byte, skipping
 * the bytes a restore takes from the loaded file, and finally compares the private data.
 * CSoakFindNonFinite checks the instrument record, then as many group records as the count word
 * names and the bytes hold.
 */
#include "CSoakStateFields.h"

#include "MGroupParams.h"
#include "MInstrumentParams.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <sstream>

namespace
{
// One four-byte field of a record: its offset from the record's start, and whether its bits are
// read as a float or as an int32.
struct Field
{
    const char* name;
    std::size_t offset;
    bool isFloat;
};

// offsetof keeps the tables in step with the record types: a moved member needs no change here,
// and a renamed one stops the build.
#define SOAK_FLOAT(record, field)                                                                            \
    Field                                                                                                    \
    {                                                                                                        \
#field, offsetof(record, field), true                                                                \
    }
#define SOAK_INT(record, field)                                                                              \
    Field                                                                                                    \
    {                                                                                                        \
#field, offsetof(record, field), false                                                               \
    }

// Words that no entry here covers, such as the reserved ones, get no field name, and a difference
// in them is reported as a raw byte.
const Field instrumentFields[] = {
    SOAK_INT(MInstrumentParams, chunkFrames),
    SOAK_INT(MInstrumentParams, chunkFramesRequested),
    SOAK_INT(MInstrumentParams, sixteenBitSamples),
    SOAK_INT(MInstrumentParams, sixteenBitSamplesRequested),
    SOAK_INT(MInstrumentParams, diskStreaming),
    SOAK_INT(MInstrumentParams, diskStreamingRequested),
    SOAK_INT(MInstrumentParams, polyphony),
    SOAK_INT(MInstrumentParams, polyphonyRequested),
    SOAK_INT(MInstrumentParams, interpolation),
    SOAK_INT(MInstrumentParams, velocityCurve),
    SOAK_INT(MInstrumentParams, voiceMode),
    SOAK_FLOAT(MInstrumentParams, glideTime),
    SOAK_FLOAT(MInstrumentParams, gain),
    SOAK_FLOAT(MInstrumentParams, pan),
    SOAK_INT(MInstrumentParams, lfoShape),
    SOAK_INT(MInstrumentParams, lfoTarget),
    SOAK_INT(MInstrumentParams, lfoDepthSource),
    SOAK_FLOAT(MInstrumentParams, lfoRate),
    SOAK_FLOAT(MInstrumentParams, lfoDepth),
    SOAK_FLOAT(MInstrumentParams, cc91Value),
    SOAK_INT(MInstrumentParams, velocityRangeDb),
    SOAK_INT(MInstrumentParams, velocityOffsetDb),
    SOAK_INT(MInstrumentParams, filterType),
    SOAK_FLOAT(MInstrumentParams, filterCutoff),
    SOAK_INT(MInstrumentParams, backgroundColour),
    SOAK_INT(MInstrumentParams, clipOutput),
    SOAK_INT(MInstrumentParams, distortionEnable),
    SOAK_FLOAT(MInstrumentParams, distortionDrive),
    SOAK_FLOAT(MInstrumentParams, distortionGain),
    SOAK_FLOAT(MInstrumentParams, distortionMix),
    SOAK_INT(MInstrumentParams, fixedVelocity),
    SOAK_INT(MInstrumentParams, cabinetEnable),
    SOAK_INT(MInstrumentParams, delaySyncRight),
    SOAK_INT(MInstrumentParams, delayEnable),
    SOAK_FLOAT(MInstrumentParams, delayTime),
    SOAK_INT(MInstrumentParams, delaySyncLeft),
    SOAK_FLOAT(MInstrumentParams, delayFeedback),
    SOAK_FLOAT(MInstrumentParams, delayMix),
    SOAK_INT(MInstrumentParams, chorusEnable),
    SOAK_FLOAT(MInstrumentParams, chorusFrequency),
    SOAK_FLOAT(MInstrumentParams, chorusMod),
    SOAK_FLOAT(MInstrumentParams, chorusMix),
    SOAK_INT(MInstrumentParams, reverbEnable),
    SOAK_FLOAT(MInstrumentParams, reverbSize),
    SOAK_FLOAT(MInstrumentParams, reverbDamping),
    SOAK_FLOAT(MInstrumentParams, reverbWidth),
    SOAK_FLOAT(MInstrumentParams, reverbMix),
};

const Field groupFields[] = {
    SOAK_INT(MGroupParams, trigger),
    SOAK_INT(MGroupParams, triggerChannel),
    SOAK_INT(MGroupParams, triggerKey),
    SOAK_INT(MGroupParams, triggerController),
    SOAK_INT(MGroupParams, triggerControllerLow),
    SOAK_INT(MGroupParams, triggerControllerHigh),
    SOAK_INT(MGroupParams, triggerProgram),
    SOAK_INT(MGroupParams, zoneSelection),
    SOAK_FLOAT(MGroupParams, attack),
    SOAK_FLOAT(MGroupParams, decay),
    SOAK_FLOAT(MGroupParams, sustain),
    SOAK_FLOAT(MGroupParams, release),
    SOAK_INT(MGroupParams, keyLow),
    SOAK_INT(MGroupParams, keyHigh),
    SOAK_INT(MGroupParams, velocityHigh),
    SOAK_INT(MGroupParams, velocityLow),
    SOAK_INT(MGroupParams, releaseTrigger),
    SOAK_FLOAT(MGroupParams, releaseDecay),
    SOAK_FLOAT(MGroupParams, gain),
    SOAK_INT(MGroupParams, muted),
    SOAK_INT(MGroupParams, output),
    SOAK_FLOAT(MGroupParams, pan),
    SOAK_INT(MGroupParams, active),
    SOAK_FLOAT(MGroupParams, tune),
};

#undef SOAK_FLOAT
#undef SOAK_INT

// The layout of rest is the instrument record, the int32 group count, the int32 selected group,
// then group records of groupBytes each. For example, with a 400-byte instrument record the count
// sits at 400, the selected group at 404 and group 0 at 408.
constexpr std::size_t instrumentBytes = sizeof(MInstrumentParams);
constexpr std::size_t groupBytes = sizeof(MGroupParams);
constexpr std::size_t countOffset = instrumentBytes;
constexpr std::size_t selectedOffset = instrumentBytes + sizeof(std::int32_t);
constexpr std::size_t groupsOffset = instrumentBytes + 2 * sizeof(std::int32_t);

// Bytes of the instrument record that a restore leaves at the loaded file's values, by the state's
// own rules: the engine settings, controller 91's value, the reserved word, the colour, the clip
// switch and the reserved block. A round trip that reloads the file brings them back from the file,
// so they take no part in the comparison.
bool restoreLeavesAsLoaded(std::size_t offset)
{
    // within tests offset against the half-open range from first to first + size.
    auto within = [offset](std::size_t first, std::size_t size)
    { return offset >= first && offset < first + size; };
    // Every offset at or past instrumentBytes fails each test here, so no byte of the count, the
    // selected group or any group record is ever skipped.
    return offset < offsetof(MInstrumentParams, interpolation) ||
           within(offsetof(MInstrumentParams, cc91Value), sizeof(float)) ||
           within(offsetof(MInstrumentParams, reserved88), sizeof(std::int32_t)) ||
           within(offsetof(MInstrumentParams, backgroundColour), sizeof(std::int32_t)) ||
           within(offsetof(MInstrumentParams, clipOutput), sizeof(std::int32_t)) ||
           (offset >= offsetof(MInstrumentParams, reverbMix) + sizeof(float) && offset < instrumentBytes);
}

// Where an offset of the rest (the bytes after the path's zero byte) lies, in words.
struct Place
{
    std::string record;      // "instrument record", "group 3 record", "group count", ...
    std::size_t recordStart; // where the record starts in the rest
    const Field* field;      // null where no field is named
};

// Every field is taken as four bytes wide, so an offset in padding or in an unlisted word yields
// null.
template <std::size_t n> const Field* fieldAt(const Field (&fields)[n], std::size_t offset)
{
    for (const auto& field : fields)
        if (offset >= field.offset && offset < field.offset + sizeof(std::int32_t))
            return &field;
    return nullptr;
}

Place placeOf(std::size_t offset)
{
    if (offset < instrumentBytes)
        return {"instrument record", 0, fieldAt(instrumentFields, offset)};
    if (offset < selectedOffset)
        return {"group count", countOffset, nullptr};
    if (offset < groupsOffset)
        return {"selected group", selectedOffset, nullptr};
    // For example, with groupBytes 96, offset groupsOffset + 200 falls in group 2 (200 / 96). That
    // record starts at groupsOffset + 192, and the field is looked up at 8 within it.
    const std::size_t group = (offset - groupsOffset) / groupBytes;
    const std::size_t start = groupsOffset + group * groupBytes;
    return {"group " + std::to_string(group) + " record", start, fieldAt(groupFields, offset - start)};
}

std::string valueAt(const CSoakBytes& rest, std::size_t at, bool isFloat)
{
    // The four bytes must fit inside rest; otherwise the value reads as absent instead of being
    // read past the end.
    if (at + sizeof(std::int32_t) > rest.size())
        return "(absent)";
    std::int32_t word = 0;
    // memcpy reads a word that may be unaligned, in the machine's byte order. bit_cast then reads
    // float fields as floats, so NaN and the infinities print as such.
    std::memcpy(&word, rest.data() + at, sizeof(word));
    std::ostringstream text;
    if (isFloat)
        text << std::bit_cast<float>(word);
    else
        text << word;
    return text.str();
}

bool splitComponent(const CSoakBytes& component, CSoakBlock& block, CSoakBytes& privateData)
{
    StateEnvelope envelope;
    // Fails when the envelope cannot be opened or its block has no zero byte; privateData is
    // written only on success.
    if (!splitStateEnvelope(component, envelope) || !CSoakSplitBlock(envelope.block, block))
        return false;
    privateData = envelope.privateData;
    return true;
}

template <std::size_t n>
std::string firstNonFinite(const Field (&fields)[n], const CSoakBytes& rest, std::size_t start,
                           const std::string& record)
{
    for (const auto& field : fields)
    {
        // Integer fields are skipped, and so is any float that would run past rest, so a short
        // record is checked only as far as it reaches.
        if (!field.isFloat || start + field.offset + sizeof(float) > rest.size())
            continue;
        float value = 0.0f;
        std::memcpy(&value, rest.data() + start + field.offset, sizeof(value));
        if (!std::isfinite(value))
        {
            std::ostringstream text;
            // The printed offset is within the record, not within rest.
            text << record << ": " << field.name << " (offset " << field.offset << ") is " << value;
            return text.str();
        }
    }
    return {};
}
std::string describePrivateDifference(const CSoakBytes& before, const CSoakBytes& after)
{
    // Equal private data yields empty, meaning no difference to report.
    if (before == after)
        return {};
    return "the framework's private data differs (" + std::to_string(before.size()) + " and " +
           std::to_string(after.size()) + " bytes)";
}
} // namespace

std::string CSoakDescribeDifference(const CSoakBytes& saved, const CSoakBytes& restored)
{
    // Identical bytes return at once. Past this point an empty result can still come back when
    // every difference lies in skipped bytes and the private data match.
    if (saved == restored)
        return {};
    CSoakBlock before, after;
    CSoakBytes privateBefore, privateAfter;
    // With either side unsplittable there is no structure to name, so only the two sizes are
    // reported.
    if (!splitComponent(saved, before, privateBefore) || !splitComponent(restored, after, privateAfter))
        return "the states differ (" + std::to_string(saved.size()) + " and " +
               std::to_string(restored.size()) + " bytes) and one of them is not a readable state";
    // A path difference outranks any record difference and is reported alone.
    if (before.path != after.path)
        return "the instrument path differs: saved \"" + before.path + "\", restored \"" + after.path + "\"";
    // A block of a path alone (saved while a program change was pending, and kept as it came when
    // its instrument did not load) restores no settings: what comes back is the loaded file's own.
    if (before.rest.empty())
        return describePrivateDifference(privateBefore, privateAfter);
    // before.rest is non-empty here, so a restored rest of any other length, an empty one
    // included, is reported by its size.
    if (before.rest.size() != after.rest.size())
        return "the records differ in length: saved " + std::to_string(before.rest.size()) +
               " bytes, restored " + std::to_string(after.rest.size());
    // The walk stops at the first differing byte that is not skipped and names only that one.
    for (std::size_t at = 0; at < before.rest.size(); ++at)
    {
        if (before.rest[at] == after.rest[at] || restoreLeavesAsLoaded(at))
            continue;
        const Place place = placeOf(at);
        std::ostringstream text;
        text << place.record;
        // A named field prints both values read from the field's start, not from the byte that
        // differs. A change in the third byte of gain still prints the two whole gains.
        if (place.field != nullptr)
        {
            const std::size_t start = place.recordStart + place.field->offset;
            text << ": " << place.field->name << " (offset " << place.field->offset << "): saved "
                 << valueAt(before.rest, start, place.field->isFloat) << ", restored "
                 << valueAt(after.rest, start, place.field->isFloat);
        }
        else if (at >= countOffset && at < groupsOffset)
            text << ": saved " << valueAt(before.rest, place.recordStart, false) << ", restored "
                 << valueAt(after.rest, place.recordStart, false);
        else
            text << ": byte " << at - place.recordStart << " saved " << int{before.rest[at]} << ", restored "
                 << int{after.rest[at]};
        return text.str();
    }
    // No byte that matters differs in the records, so the private data decide.
    return describePrivateDifference(privateBefore, privateAfter);
}

std::string CSoakFindNonFinite(const CSoakBytes& component)
{
    CSoakBlock block;
    CSoakBytes privateData;
    // An unreadable state reports nothing, so only readable states are searched.
    if (!splitComponent(component, block, privateData))
        return {};
    if (auto found = firstNonFinite(instrumentFields, block.rest, 0, "instrument record"); !found.empty())
        return found;
    // Without both the count word and the selected group word there are no group records to read.
    if (block.rest.size() < groupsOffset)
        return {};
    std::int32_t groups = 0;
    std::memcpy(&groups, block.rest.data() + countOffset, sizeof(groups));
    // A count of zero or less runs no group. A count larger than the bytes hold, such as the
    // extreme values scrambleRecords writes, is cut short by the check below at the first group
    // record that does not fit.
    for (std::int32_t g = 0; g >= 0 && g < groups; ++g)
    {
        const std::size_t start = groupsOffset + static_cast<std::size_t>(g) * groupBytes;
        if (start + groupBytes > block.rest.size())
            break;
        if (auto found =
                firstNonFinite(groupFields, block.rest, start, "group " + std::to_string(g) + " record");
            !found.empty())
            return found;
    }
    return {};
}
