#include "MInstrumentReader.h"

#include "MEmbeddedSoundFile.h"
#include "MGroup.h"
#include "MInstrument.h"
#include "MZone.h"
#include "WUDDelegate.h"
#include "WUDFiles.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace
{
// A prompt that finds nothing counts as failed; after this many in one load missing samples are
// left out without asking.
constexpr int maxFailedPrompts = 3;
// The least bytes a group or zone record can take, for checking declared counts: an empty name
// (its terminator), the settings record and, for a group, its zone count.
constexpr std::uint64_t leastGroupBytes = 1 + sizeof(MGroupParams) + sizeof(std::int32_t);
constexpr std::uint64_t leastZoneBytes = 1 + sizeof(MZoneParams);
// A string of the list takes at least its terminator.
constexpr std::uint64_t leastStringBytes = 1;

bool isSampleType(std::int32_t type)
{
    return type == MSoundFile::sampleTypeShort || type == MSoundFile::sampleTypeFloat;
}
} // namespace

bool MInstrument::loadFile(const std::string& path)
{
    WUDFileHandle file(WUDOpenFile(path));
    if (file == nullptr)
        return false;
    return MInstrumentReader(*this).load(std::move(file), path);
}

std::uint32_t MInstrument::peekFile(const std::string& path, std::string& text, bool wantVendor)
{
    const WUDFileHandle file(WUDOpenFile(path));
    if (file == nullptr)
        return 0;
    MByteReader reader(file.get());
    char magic[sizeof WUDFileMagic] = {};
    if (!reader.readExact(magic, sizeof magic) || std::memcmp(magic, WUDFileMagic, sizeof magic) != 0)
        return 0;
    try
    {
        std::int32_t version = 0;
        std::uint8_t embedded = 0;
        reader.readI32(version);
        reader.readU8(embedded);
        std::string name = WUDReadString(reader, WUDMaxNameBytes);
        std::string vendor = WUDReadString(reader, WUDMaxNameBytes);
        // A short file leaves the rest of the record zero.
        std::uint8_t record[sizeof(MInstrumentParams)] = {};
        reader.read(record, sizeof record);
        std::uint32_t colour = 0;
        std::memcpy(&colour, record + offsetof(MInstrumentParams, backgroundColour), sizeof colour);
        text = wantVendor ? std::move(vendor) : std::move(name);
        return colour;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

MInstrumentReader::MInstrumentReader(MInstrument& owner) : instrument(owner) {}

bool MInstrumentReader::load(WUDFileHandle newFile, const std::string& newPath)
{
    if (newFile == nullptr)
        return false;
    file = std::move(newFile);
    reader = MByteReader(file.get());
    path = newPath;
    // The streaming thread leaves the instrument alone from the clear until the new pool and
    // zones exist.
    struct LoadScope
    {
        explicit LoadScope(MInstrument& loading) : instrument(loading) { instrument.beginLoad(); }
        ~LoadScope() { instrument.endLoad(); }
        MInstrument& instrument;
    } loadScope(instrument);
    Outcome outcome = Outcome::refused;
    try
    {
        outcome = readFile();
    }
    catch (const std::bad_alloc&)
    {
        outcome = Outcome::refused;
    }

    if (outcome == Outcome::refused)
    {
        refuse();
        return false;
    }
    // Embedded zones read from this file for as long as they live; without one it is done with.
    if (samplesEmbedded && zonesAdded)
        instrument.keepContainerFile(std::move(file));
    else
        file.reset();
    return outcome == Outcome::read;
}

void MInstrumentReader::refuse()
{
    // The groups go first: the zones among them may read from the file.
    instrument.clear();
    file.reset();
}

MInstrumentReader::Outcome MInstrumentReader::readFile()
{
    // The previous instrument's zones, and the file they read from, go before anything is read.
    instrument.clear();
    instrument.resetControllers();
    if (!readHeader())
        return Outcome::refused;

    instrument.applyEngineSettings();
    instrument.buildVoices();

    std::int32_t groupCount = 0;
    if (!readCount(groupCount, leastGroupBytes))
        return Outcome::refused;
    for (std::int32_t g = 0; g < groupCount; ++g)
    {
        const Outcome outcome = readGroup(g, groupCount);
        if (outcome != Outcome::read)
            return outcome;
    }

    if (instrument.getActiveGroups().empty() && instrument.getNumGroups() > 0)
        instrument.activateGroup(instrument.getGroup(0));
    instrument.selectGroup(0);
    instrument.updateParameters();
    return Outcome::read;
}

bool MInstrumentReader::readHeader()
{
    char magic[sizeof WUDFileMagic] = {};
    if (!reader.readExact(magic, sizeof magic) || std::memcmp(magic, WUDFileMagic, sizeof magic) != 0)
        return false;
    std::int32_t version = 0;
    if (!reader.readI32(version) || version < WUDMinimumFileVersion)
        return false;

    std::uint8_t embedded = 1;
    reader.readU8(embedded);
    samplesEmbedded = embedded != 0;
    instrument.name = WUDReadString(reader, WUDMaxNameBytes);
    instrument.vendor = WUDReadString(reader, WUDMaxNameBytes);
    readRecord(&instrument.params, sizeof instrument.params);
    instrument.extraText = WUDReadString(reader, WUDMaxNameBytes);

    std::int32_t imageBytes = 0;
    reader.readI32(imageBytes);
    if (imageBytes < 0 || !reader.fits(static_cast<std::uint64_t>(imageBytes), 1))
        return false;
    if (imageBytes > 0)
    {
        auto image = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(imageBytes));
        if (!reader.readExact(image.get(), static_cast<std::size_t>(imageBytes)))
            return false;
        instrument.imageData = std::move(image);
        instrument.imageSize = imageBytes;
    }
    instrument.layoutXml = WUDReadString(reader, WUDMaxLayoutBytes);

    // The string list is not used: only stepped over.
    std::int32_t stringCount = 0;
    if (!readCount(stringCount, leastStringBytes))
        return false;
    for (std::int32_t i = 0; i < stringCount; ++i)
        WUDReadString(reader, WUDMaxNameBytes);
    return true;
}

MInstrumentReader::Outcome MInstrumentReader::readGroup(std::int32_t groupIndex, std::int32_t groupCount)
{
    MGroup* group = instrument.addGroup(WUDReadString(reader, WUDMaxNameBytes));
    if (group == nullptr)
        return Outcome::refused;
    readRecord(&group->params, sizeof group->params);
    // The stored flag says whether to activate the group; activation itself sets it again.
    const bool storedActive = group->params.active == 1;
    group->params.active = 0;

    std::int32_t zoneCount = 0;
    if (!readCount(zoneCount, leastZoneBytes))
        return Outcome::refused;
    for (std::int32_t z = 0; z < zoneCount; ++z)
    {
        // In single precision and in this order, as the owner's progress display expects.
        const float progress =
            static_cast<float>(z) / static_cast<float>(zoneCount) / static_cast<float>(groupCount) +
            static_cast<float>(groupIndex) / static_cast<float>(groupCount);
        const Outcome outcome = readZone(*group, progress);
        if (outcome != Outcome::read)
            return outcome;
    }

    group->updateZones();
    if (storedActive)
        instrument.activateGroup(group);
    return Outcome::read;
}

MInstrumentReader::Outcome MInstrumentReader::readZone(MGroup& group, float progress)
{
    const std::string sampleName = WUDReadString(reader, WUDMaxNameBytes);
    std::string samplePath = WUDResolveSamplePath(sampleName, path);

    std::unique_ptr<MZone> zone;
    if (samplesEmbedded)
    {
        EmbeddedSample sample;
        if (!locateEmbedded(sampleName, sample))
            return Outcome::refused;
        const std::uint64_t recordOffset = reader.position();
        zone = makeZone(samplePath, &sample);
        // The zone's reads moved the shared stream.
        reader.seek(recordOffset);
    }
    else
    {
        zone = makeZone(samplePath, nullptr);
    }

    WUDDelegate* delegate = instrument.getDelegate();
    if (delegate != nullptr && !delegate->loadProgress(progress, group.name.c_str(), sampleName.c_str()))
        return Outcome::cancelled; // the zone in hand goes with it

    if (zone != nullptr && zone->isLoaded())
    {
        addLoadedZone(group, std::move(zone));
        return Outcome::read;
    }
    zone.reset();

    if (delegate == nullptr || failedPrompts >= maxFailedPrompts)
    {
        skipRecord(sizeof(MZoneParams));
        return Outcome::read;
    }
    const std::string answer = WUDAskSampleLocation(delegate, samplePath);
    if (!answer.empty())
    {
        zone = makeZone(answer, nullptr);
        if (zone != nullptr && zone->isLoaded())
        {
            addLoadedZone(group, std::move(zone));
            return Outcome::read;
        }
    }
    skipRecord(sizeof(MZoneParams));
    ++failedPrompts;
    return Outcome::read;
}

bool MInstrumentReader::locateEmbedded(const std::string& sampleName, EmbeddedSample& sample)
{
    const auto found = embeddedSamples.find(sampleName);
    if (found != embeddedSamples.end())
    {
        // Later zones of the same sample carry no data: they share the first one's.
        sample = found->second;
        return true;
    }
    sample.headerOffset = reader.position();
    MEmbeddedSoundHeader header;
    if (!reader.readExact(&header, sizeof header))
        return false;
    // The data's length follows from the header's own type, whatever the instrument's format.
    if (!isSampleType(header.sampleType) || (header.channels != 1 && header.channels != 2) ||
        header.frames < 0)
        return false;
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(header.channels) * static_cast<std::uint64_t>(header.sampleType);
    const auto frames = static_cast<std::uint64_t>(header.frames);
    if (!reader.fits(frames, frameBytes) || !reader.skip(frames * frameBytes))
        return false;
    // Data of the other sample type than the instrument holds would play as silence.
    const std::int32_t wantedType =
        instrument.params.sixteenBitSamples != 0 ? MSoundFile::sampleTypeShort : MSoundFile::sampleTypeFloat;
    sample.usable = header.sampleType == wantedType;
    embeddedSamples.emplace(sampleName, sample);
    return true;
}

std::unique_ptr<MZone> MInstrumentReader::makeZone(const std::string& samplePath,
                                                   const EmbeddedSample* sample)
{
    if (sample == nullptr)
        return std::make_unique<MZone>(&instrument, samplePath, nullptr, 0);
    if (!sample->usable)
        return nullptr;
    return std::make_unique<MZone>(&instrument, std::string(), file.get(),
                                   static_cast<std::int64_t>(sample->headerOffset));
}

void MInstrumentReader::addLoadedZone(MGroup& group, std::unique_ptr<MZone> zone)
{
    readRecord(&zone->params, sizeof zone->params);
    const std::uint64_t next = reader.position();
    zone->clampLoopPoints();
    reader.seek(next);
    if (group.addZone(std::move(zone)))
        zonesAdded = true;
}

void MInstrumentReader::readRecord(void* record, std::size_t bytes)
{
    if (!reader.readExact(record, bytes))
        reader.seek(reader.size());
}

void MInstrumentReader::skipRecord(std::size_t bytes)
{
    if (!reader.skip(bytes))
        reader.seek(reader.size());
}

bool MInstrumentReader::readCount(std::int32_t& count, std::uint64_t leastBytes)
{
    count = 0;
    if (!reader.readI32(count))
    {
        count = 0;
        return true;
    }
    return count >= 0 && reader.fits(static_cast<std::uint64_t>(count), leastBytes);
}
