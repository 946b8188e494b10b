// Pieces of the ".wud" instrument file format shared by the reader, the header peek and the
// writers used by tests and tools: the fixed values, string fields and the resolution of an
// external sample's name against the instrument file's path.
#pragma once

#include "MByteReader.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The first four bytes of every instrument file.
inline constexpr char WUDFileMagic[4] = {'W', 'U', 'D', ' '};
// Files older than this are not read.
inline constexpr std::int32_t WUDMinimumFileVersion = 200;
// Room of a string field, terminator included: names, vendor, extra text, list strings, group
// and sample names.
inline constexpr std::int32_t WUDMaxNameBytes = 1024;
// Room of the layout text field, terminator included (50 MiB).
inline constexpr std::int32_t WUDMaxLayoutBytes = 52428800;

// Closes a stream owned through a std::unique_ptr.
struct WUDFileCloser
{
    void operator()(std::FILE* file) const
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
using WUDFileHandle = std::unique_ptr<std::FILE, WUDFileCloser>;

// Reads a zero-terminated string field of room max bytes: up to and including the first zero
// byte, or max bytes when none comes first. The result holds at most max - 1 bytes (a longer run
// is cut); at the end of the input the string simply ends.
std::string WUDReadString(MByteReader& reader, std::int32_t max);

// The path of an external sample named in an instrument file. Both '\' and '/' separate folders;
// the result uses the instrument path's own separator. A name that is empty or absolute ('\' or
// '/' first, or a drive letter's ':' second), or any name when the instrument path begins with a
// dot, is returned unchanged. Otherwise the name is taken relative to the instrument's folder,
// each "..<separator>" in it going up one folder and only the part after the last of them kept.
std::string WUDResolveSamplePath(std::string sampleName, const std::string& instrumentPath);
