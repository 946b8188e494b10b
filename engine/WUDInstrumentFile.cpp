#include "WUDInstrumentFile.h"

#include <algorithm>
#include <cstring>

namespace
{
// Strings are scanned a block at a time and the reader put back just past the terminator.
constexpr std::size_t stringBlockBytes = 256;

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}
} // namespace

std::string WUDReadString(MByteReader& reader, std::int32_t max)
{
    std::string text;
    if (max <= 0)
        return text;
    const auto room = static_cast<std::uint64_t>(max);
    const std::uint64_t start = reader.position();
    std::uint64_t consumed = 0;
    char block[stringBlockBytes];
    while (consumed < room)
    {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(stringBlockBytes, room - consumed));
        const std::size_t got = reader.read(block, wanted);
        if (got == 0)
            return text; // the end of the input ends the string
        const void* zero = std::memchr(block, 0, got);
        if (zero != nullptr)
        {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(zero) - block);
            text.append(block, length);
            // Give back what was read past the terminator.
            reader.seek(start + consumed + length + 1);
            return text;
        }
        text.append(block, got);
        consumed += got;
    }
    // max bytes without a terminator: the field is used up and the text cut to max - 1 bytes.
    text.resize(static_cast<std::size_t>(room - 1));
    return text;
}

std::string WUDResolveSamplePath(std::string name, const std::string& instrumentPath)
{
    const bool absolute = !name.empty() && (isSeparator(name[0]) || (name.size() > 1 && name[1] == ':'));
    if (name.empty() || absolute || (!instrumentPath.empty() && instrumentPath[0] == '.'))
        return name;

    const std::size_t lastSeparator = instrumentPath.find_last_of("\\/");
    const char separator = lastSeparator == std::string::npos ? '/' : instrumentPath[lastSeparator];
    std::replace_if(name.begin(), name.end(), isSeparator, separator);

    // Each "..<separator>" climbs one folder; the text before the last one is dropped, not
    // resolved.
    const std::string up = std::string("..") + separator;
    std::size_t climbs = 0;
    std::size_t keepFrom = 0;
    for (std::size_t at = name.find(up); at != std::string::npos; at = name.find(up, at + up.size()))
    {
        ++climbs;
        keepFrom = at + up.size();
    }
    name.erase(0, keepFrom);

    // An instrument path without a folder names a file in the current folder: so does the result.
    if (lastSeparator == std::string::npos)
        return name;
    std::string folder = instrumentPath.substr(0, lastSeparator);
    for (std::size_t i = 0; i < climbs; ++i)
    {
        const std::size_t cut = folder.find_last_of("\\/");
        if (cut == std::string::npos)
            break;
        folder.erase(cut);
    }
    return folder + separator + name;
}
