// Reads a ".wud" instrument file into an instrument: texts, settings, image, layout, then the
// groups with their zones, each zone naming a WAV file or carrying its sample data inside the
// file. Every count and length the file declares is checked against what remains of it before
// anything is allocated or looped on, so a damaged or hostile file is refused, never followed.
// The same code reads a file on disk or a memory stream (fmemopen), which the fuzzer uses.
#pragma once

#include "MByteReader.h"
#include "WUDInstrumentFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class MGroup;
class MInstrument;
class MZone;

class MInstrumentReader
{
public:
    explicit MInstrumentReader(MInstrument& instrument);
    MInstrumentReader(const MInstrumentReader&) = delete;
    MInstrumentReader& operator=(const MInstrumentReader&) = delete;

    // Reads the instrument file open in file, found at path (external samples are resolved
    // against it). The file is closed, or kept by the instrument as the container of the
    // embedded zones it added. False, with the instrument left cleared, for a file that is not an
    // instrument file or declares more than it holds; false, keeping the zones read so far, when
    // the progress callback cancels.
    bool load(WUDFileHandle file, const std::string& path);

private:
    enum class Outcome
    {
        read,
        refused,
        cancelled,
    };
    // Where a sample embedded in the file lies, and whether it is in the instrument's format.
    struct EmbeddedSample
    {
        std::uint64_t headerOffset = 0;
        bool usable = false;
    };

    Outcome readFile();
    bool readHeader();
    Outcome readGroup(std::int32_t groupIndex, std::int32_t groupCount);
    Outcome readZone(MGroup& group, float progress);
    // Finds or reads the embedded sample of a name at the current position and moves past its
    // data; false for a header whose counts the file cannot hold.
    bool locateEmbedded(const std::string& sampleName, EmbeddedSample& sample);
    std::unique_ptr<MZone> makeZone(const std::string& path, const EmbeddedSample* sample);
    // Reads the zone's stored record, clamps it and adds the zone to the group.
    void addLoadedZone(MGroup& group, std::unique_ptr<MZone> zone);
    // Reads a raw record; a record cut short by the end of the file is left as it was and the
    // rest of the file counts as read.
    void readRecord(void* record, std::size_t bytes);
    void skipRecord(std::size_t bytes);
    // A count field: 0 past the end of the file; false when negative or when count records of at
    // least leastBytes each cannot fit in what remains.
    bool readCount(std::int32_t& count, std::uint64_t leastBytes);
    void refuse();

    MInstrument& instrument;
    WUDFileHandle file;
    MByteReader reader;
    std::string path;
    bool samplesEmbedded = true;
    bool zonesAdded = false;
    int failedPrompts = 0;
    std::unordered_map<std::string, EmbeddedSample> embeddedSamples;
};
