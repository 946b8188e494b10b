#include "MByteReader.h"

#include "WUDFiles.h"

#include <bit>
#include <cstring>
#include <sys/types.h>

// The typed reads copy file bytes straight into host integers.
static_assert(std::endian::native == std::endian::little,
              "the engine reads little-endian files on a little-endian host");

MByteReader::MByteReader(std::FILE* file)
{
    if (file == nullptr)
        return;
    // Measured by seeking rather than fstat so that memory streams (fmemopen) work too.
    const off_t start = ::ftello(file);
    if (start < 0 || ::fseeko(file, 0, SEEK_END) != 0)
        return;
    const off_t end = ::ftello(file);
    if (end < 0 || ::fseeko(file, start, SEEK_SET) != 0)
        return;
    stream = file;
    total = static_cast<std::uint64_t>(end);
    offset = start <= end ? static_cast<std::uint64_t>(start) : total;
}

MByteReader::MByteReader(const void* data, std::size_t size)
    : memory(static_cast<const std::uint8_t*>(data)), total(data != nullptr ? size : 0)
{
}

bool MByteReader::fits(std::uint64_t count, std::uint64_t elementSize) const
{
    if (elementSize == 0 || count == 0)
        return true;
    return count <= remaining() / elementSize;
}

bool MByteReader::seek(std::uint64_t newOffset)
{
    if (newOffset > total)
        return false;
    offset = newOffset;
    return true;
}

bool MByteReader::skip(std::uint64_t count)
{
    return count <= remaining() && seek(offset + count);
}

std::size_t MByteReader::read(void* destination, std::size_t count)
{
    const std::size_t wanted = count < remaining() ? count : static_cast<std::size_t>(remaining());
    if (wanted == 0)
        return 0;
    std::size_t got = 0;
    if (memory != nullptr)
    {
        std::memcpy(destination, memory + offset, wanted);
        got = wanted;
    }
    else if (stream != nullptr)
    {
        got = readStream(destination, wanted);
    }
    offset += got;
    return got;
}

std::size_t MByteReader::readStream(void* destination, std::size_t count)
{
    const std::int64_t got = WUDReadAt(stream, destination, count, offset);
    if (got >= 0)
        return static_cast<std::size_t>(got);
    // A stream over memory has no file to read at an offset: it reads where a seek puts it.
    // total came from ftello, so every offset up to it fits in off_t.
    if (::fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(destination, 1, count, stream);
}

bool MByteReader::readExact(void* destination, std::size_t count)
{
    if (count > remaining())
        return false;
    return read(destination, count) == count;
}
